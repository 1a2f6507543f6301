/*
 * Keeps at most one vendor database open, remembers its vendor for the next start and refuses
 * access until one is open.
 */
#include "services/database_service.h"

#include <QDebug>

#include "utils/secure_storage_wrapper.h"

DatabaseService::DatabaseService(SecureStorageWrapper& secureStorage, PassphraseProvider passphrase, QString folder)
    : m_secureStorage(secureStorage), m_passphrase(std::move(passphrase)), m_folder(std::move(folder)) {}

DatabaseService::~DatabaseService() = default;

void DatabaseService::initialize(std::optional<QString> vendorId) {
    // Only "none" falls back to the last vendor; an empty text given by the caller does not.
    if (!vendorId) vendorId = m_secureStorage.read(kLastActiveVendorKey);
    if (!vendorId || vendorId->isEmpty()) {
        qDebug() << "DatabaseService: No vendor ID available. Initialization deferred.";
        return;
    }
    // The vendor is noted before its database opens, so m_db is tested as well: after a failed
    // opening, the same vendor is tried again.
    if (m_db && m_currentVendorId == vendorId) return;
    // Switching vendors destroys the old database, and references obtained from db() end with it.
    if (m_db) {
        m_db->close();
        m_db.reset();
    }
    m_currentVendorId = vendorId;
    m_db = std::make_unique<AppDatabase>(*vendorId, m_folder, m_passphrase);
    if (m_hook) m_hook(*m_db);
    m_secureStorage.write(kLastActiveVendorKey, *vendorId);
    qDebug().noquote() << "DatabaseService: Initialized and referenced isolated database for vendor: " + *vendorId;
}

AppDatabase& DatabaseService::db() const {
    if (!m_db) throw AppException(kNotInitialized);
    return *m_db;
}
