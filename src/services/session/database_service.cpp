/*
 * Keeps one open database handle for the current vendor and swaps it when the vendor changes or a
 * damaged file is set aside. Handle, vendor ID, hooks and event settings are shared between
 * threads under one mutex. Methods copy what they need under the lock, then do file work and run
 * the initialized hook after releasing it. Handles are shared pointers, so work begun on an old
 * one can finish while new requests get its replacement.
 */
#include "services/session/database_service.h"

#include <QDebug>

#include "database/core/database_error.h"
#include "database/daos/challan_dao.h"
#include "database/daos/customer_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/user_dao.h"
#include "utils/secure_storage_wrapper.h"

DatabaseService::DatabaseService(SecureStorageWrapper& secureStorage, PassphraseProvider passphrase, QString folder)
    : m_secureStorage(secureStorage), m_passphrase(std::move(passphrase)), m_folder(std::move(folder)) {}

DatabaseService::~DatabaseService() = default;

void DatabaseService::initialize(std::optional<QString> vendorId) {
    // Only "none" falls back to the last vendor; an empty text given by the caller does not.
    if (!vendorId) vendorId = m_secureStorage.read(kLastActiveVendorKey);
    // An empty ID passed by the caller also ends here, without a look at the stored one, and any
    // handle already installed stays in use.
    if (!vendorId || vendorId->isEmpty()) {
        qDebug() << "DatabaseService: No vendor ID available. Initialization deferred.";
        return;
    }
    std::shared_ptr<AppDatabase> previous;
    std::shared_ptr<AppDatabase> installed;
    InitializedHook hook;
    {
        std::lock_guard lock(m_mutex);
        // Repeating the current vendor changes nothing: the handle is kept, the hook does not run
        // again and the stored key is not rewritten.
        if (m_db && m_currentVendorId == vendorId) return;
        previous = std::move(m_db);
        installed = makeHandle(*vendorId);
        m_db = installed;
        m_currentVendorId = vendorId;
        hook = m_hook;
    }
    // Outside the lock: when nobody else holds the old handle, its file is closed right here.
    previous.reset();
    // The hook was copied under the lock but runs without it, so it can call db() without waiting
    // on a mutex its own thread holds.
    if (hook) hook(installed);
    m_secureStorage.write(kLastActiveVendorKey, *vendorId);
    qDebug().noquote() << "DatabaseService: Initialized and referenced isolated database for vendor: " + *vendorId;
}

// Takes no lock itself: call it with m_mutex held, because it reads the event settings and the
// unclean-run flag.
std::shared_ptr<AppDatabase> DatabaseService::makeHandle(const QString& vendorId) const {
    auto handle = std::make_shared<AppDatabase>(vendorId, m_folder, m_passphrase);
    handle->setEvents(eventsFor(vendorId));
    handle->setPreviousRunEndedUncleanly(m_previousRunUnclean);
    return handle;
}

// Damage may show only when the file is opened, so an unflagged handle is tried with connection().
// The flag is read again afterwards for damage recorded without an exception.
bool DatabaseService::isShopFileDamaged() const {
    std::shared_ptr<AppDatabase> db;
    {
        std::lock_guard lock(m_mutex);
        db = m_db;
    }
    if (!db) return false;
    if (db->isDamaged()) return true;
    try {
        db->connection();
    } catch (const DamagedDatabaseException&) {
        return true;
    } catch (const std::exception&) {
        return false; // another failure (the key, the disk) is told where the file is used
    }
    return db->isDamaged();
}

// Throws unless the current file proves damaged. The handle is closed before its file is
// discarded, and the returned text tells where the old file was kept.
QString DatabaseService::setAsideDamagedFile() {
    std::shared_ptr<AppDatabase> damaged;
    {
        std::lock_guard lock(m_mutex);
        damaged = m_db;
    }
    if (!damaged || !isShopFileDamaged())
        throw AppException(QStringLiteral("DatabaseService: only a damaged shop file is set aside"));
    damaged->close();
    const QString kept = damaged->discardDamagedFile();
    std::shared_ptr<AppDatabase> installed;
    InitializedHook hook;
    {
        std::lock_guard lock(m_mutex);
        // Jobs still holding the damaged handle finish on it; everything asked from now on reaches
        // the new file.
        if (m_db == damaged) {
            // Reached only if no vendor switch replaced the handle meanwhile. Otherwise the newer
            // handle stays, installed remains null and the hook is skipped.
            installed = makeHandle(damaged->vendorId());
            m_db = installed;
            hook = m_hook;
        }
    }
    damaged.reset();
    if (hook && installed) hook(installed);
    qDebug().noquote() << "DatabaseService: the damaged shop file was kept as " + kept + "; a new file is made";
    return kept;
}

// The caller shares ownership, so the handle outlives a later vendor switch for as long as the
// caller keeps it.
std::shared_ptr<AppDatabase> DatabaseService::db() const {
    std::lock_guard lock(m_mutex);
    if (!m_db) throw AppException(kNotInitialized);
    return m_db;
}

bool DatabaseService::hasDatabase() const {
    std::lock_guard lock(m_mutex);
    return m_db != nullptr;
}

std::optional<QString> DatabaseService::currentVendorId() const {
    std::lock_guard lock(m_mutex);
    return m_currentVendorId;
}

void DatabaseService::setDatabaseInitializedHook(InitializedHook hook) {
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

// Call with m_mutex held. The shared events are copied so that each handle's opened callback can
// carry its own vendor: a handle made for A still reports A after a switch to B.
std::shared_ptr<const ShopFileEvents> DatabaseService::eventsFor(const QString& vendorId) const {
    if (!m_fileEvents) return nullptr;
    auto events = std::make_shared<ShopFileEvents>(*m_fileEvents);
    if (m_openedHook)
        events->opened = [hook = m_openedHook, vendorId](PagesDue due) { hook(vendorId, due); };
    return events;
}

void DatabaseService::setFileEvents(std::shared_ptr<const ShopFileEvents> events, OpenedHook opened) {
    std::lock_guard lock(m_mutex);
    m_fileEvents = std::move(events);
    m_openedHook = std::move(opened);
    // A handle that already exists gets the new events too, so this may be called before or after
    // initialize.
    if (m_db && m_currentVendorId) m_db->setEvents(eventsFor(*m_currentVendorId));
}

void DatabaseService::setPreviousRunEndedUncleanly(bool unclean) {
    std::lock_guard lock(m_mutex);
    // Read when a handle is made, so a handle already installed keeps the value it was given.
    m_previousRunUnclean = unclean;
}

std::vector<std::pair<QString, qint64>> DatabaseService::getDatabaseStats(const QString& signedInVendorId) const {
    std::shared_ptr<AppDatabase> db;
    QString vendorId;
    {
        std::lock_guard lock(m_mutex);
        db = m_db;
        // The open vendor wins over the argument: with A current and B passed in, the counts are
        // A's.
        vendorId = m_currentVendorId ? *m_currentVendorId : signedInVendorId;
    }
    if (vendorId.isEmpty() || !db) return {};
    // Every count from the one file taken above, even when the vendor is switched meanwhile: its
    // kept counts, so a third-year shop's ten counts cost what a new shop's do.
    std::vector<std::pair<QString, qint64>> stats = KeptTotalsDao(*db).rowCounts(vendorId);
    return stats;
}
