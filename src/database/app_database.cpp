#include "database/app_database.h"

#include <optional>
#include "database/core/read_stop.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <optional>
#include <thread>

#include "database/core/read_stop.h"
#include "database/daos/vendor_dao.h"
#include "database/daos/user_dao.h"
#include "database/daos/customer_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/challan_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/staff_dao.h"
#include "database/daos/payroll_dao.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/expenses_dao.h"
#include "database/daos/product_suggestion_dao.h"
#include "database/daos/pending_ai_usage_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "database/daos/unreconciled_transaction_dao.h"
#include "database/daos/product_search_index.h"
#include "database/core/derived_key.h"
#include "database/core/log_folder.h"
#include "database/schema_migration.h"
#include "database/shop_file_marks.h"
#include "utils/system_time.h"

namespace {

// The cipher's pages are 1024 bytes: a file of another length was cut, whatever key it is given.
bool holdsWholePages(const QString& path) {
    constexpr qint64 kCipherPageBytes = 1024;
    return QFileInfo(path).size() % kCipherPageBytes == 0;
}

bool hasContent(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.size() > 0;
}

// A failure of the engine that says the bytes are wrong, as opposed to a lock, a full disk or a
// missing permission.
bool isDamage(const DatabaseException& e) {
    return e.code() == DatabaseException::kCorrupt || e.code() == DatabaseException::kNotADatabase;
}

QString damagedInUseText(const QString& vendorId) {
    return QStringLiteral("The shop's database file is damaged, so nothing more is written into it (vendor ") +
           vendorId + QStringLiteral(").");
}

DamagedDatabaseException damaged(const QString& vendorId) {
    return DamagedDatabaseException(DatabaseException::kCorrupt,
                                    QStringLiteral("The shop's database file is damaged, so it was not opened and "
                                                   "nothing was written into it (vendor ") +
                                        vendorId + QStringLiteral(")."));
}

// The key statement and the probe. Refuses a damaged file with its own message and a key that does
// not fit with the decryption message.
void unlock(Database& db, const QString& passphrase, const QString& vendorId, const CreationMarker& marker) {
    db.applyKey(passphrase);
    try {
        db.probe();
    } catch (const DatabaseException& e) {
        if (!isDamage(e)) throw;
        // The same key that opened this file before: the file, not the key, is at fault. So it is
        // when the engine read the header with this key and found the rest wrong (a file cut on a
        // page boundary reads as malformed; a key that does not fit reads as no database at all).
        if (marker.provesKey(passphrase, vendorId) || !holdsWholePages(db.path()) ||
            e.code() == DatabaseException::kCorrupt)
            throw damaged(vendorId);
        throw DatabaseException(e.extendedCode(),
                                QStringLiteral("Database decryption failed for vendor ") + vendorId +
                                    QStringLiteral(". The master key is likely invalid or corrupted."));
    }
}

// The engine's own count of the file's pages agrees with its size: a file cut or grown on a page
// boundary by something else does not. Another connection's commits in the log may count pages the
// file does not hold yet: then there is nothing to compare.
bool pageCountAgrees(Database& db) {
    const qint64 pages = db.queryScalar(QStringLiteral("PRAGMA page_count;")).integer();
    if (hasContent(db.path() + QStringLiteral("-wal"))) return true;
    return pages * ShopFileFacts::kPageBytes == QFileInfo(db.path()).size();
}

// With a log left, the file may lack pages the log holds, but not more of them than the log has
// frames: a file cut short by more than that is missing committed pages.
bool logCoversFile(Database& db) {
    const qint64 pages = db.queryScalar(QStringLiteral("PRAGMA page_count;")).integer();
    // The log's header, then each frame's header and page.
    constexpr qint64 kLogHeader = 32, kFrameHeader = 24;
    const qint64 logBytes = QFileInfo(db.path() + QStringLiteral("-wal")).size();
    const qint64 frames = std::max<qint64>(0, (logBytes - kLogHeader) / (kFrameHeader + ShopFileFacts::kPageBytes));
    return QFileInfo(db.path()).size() / ShopFileFacts::kPageBytes + frames >= pages;
}

// How many ReportReads this thread holds, and the reader it was given for the length of the
// outermost one (the handle's serial and the slot), so that its reads keep to one connection; the
// slot counts this thread among its holders until then.
thread_local int t_reportReads = 0;
// The writer's page cache (see the opening).
constexpr int kWriterCacheKibibytes = 32 * 1024;

thread_local bool t_ownReader = false;
// A long job's own reader gives way to the file's writes, so a bill does not queue behind its reads.
thread_local std::optional<ReadGivesWay> t_givingWay;
thread_local quint64 t_readerOwner = 0;
thread_local int t_readerSlot = -1;
thread_local std::shared_ptr<std::array<std::atomic<int>, 12>> t_readerHolders;

std::atomic<quint64> s_nextSerial = 1;

void letGoOfReader() {
    if (t_readerHolders && t_readerSlot >= 0) --(*t_readerHolders)[std::size_t(t_readerSlot)];
    t_readerHolders.reset();
    t_readerOwner = 0;
    t_readerSlot = -1;
}

} // namespace

ReportReads::ReportReads() { ++t_reportReads; }

ReportReads::ReportReads(OwnReader) {
    // Asked before the thread was given a reader; inside a read already under way it keeps that one.
    if (t_readerSlot < 0) {
        t_ownReader = true;
        if (!t_givingWay) t_givingWay.emplace();
    }
    ++t_reportReads;
}

ReportReads::~ReportReads() {
    if (--t_reportReads == 0) {
        letGoOfReader();
        t_ownReader = false;
        t_givingWay.reset();
    }
}

bool ReportReads::held() { return t_reportReads > 0; }

AppDatabase::AppDatabase(QString vendorId, QString folder, PassphraseProvider passphrase, DatabaseClock clock)
    : m_vendorId(std::move(vendorId)), m_folder(std::move(folder)), m_passphrase(std::move(passphrase)),
      m_clock(std::move(clock)), m_serial(s_nextSerial++) {}

QDateTime AppDatabase::now() const { return m_clock ? m_clock() : SystemTime::currentNow(); }

AppDatabase::~AppDatabase() {
    // The last holder is letting go: no other thread uses the handle any more.
    close();
    // Each index watches a connection: the indexes go first.
    m_searchIndex.reset();
    m_replacedIndexes.clear();
}

#define QUARNO_DAO_GETTER(getter, Type)                                                                                \
    Type& AppDatabase::getter() {                                                                                      \
        std::lock_guard lock(m_daoMutex);                                                                              \
        if (!m_##getter) m_##getter = std::make_unique<Type>(*this);                                                   \
        return *m_##getter;                                                                                            \
    }
QUARNO_DAO_GETTER(vendorDao, VendorDao)
QUARNO_DAO_GETTER(userDao, UserDao)
QUARNO_DAO_GETTER(customerDao, CustomerDao)
QUARNO_DAO_GETTER(supplierDao, SupplierDao)
QUARNO_DAO_GETTER(productDao, ProductDao)
QUARNO_DAO_GETTER(invoiceDao, InvoiceDao)
QUARNO_DAO_GETTER(financialDao, FinancialDao)
QUARNO_DAO_GETTER(returnsDao, ReturnsDao)
QUARNO_DAO_GETTER(challanDao, ChallanDao)
QUARNO_DAO_GETTER(miscDao, MiscDao)
QUARNO_DAO_GETTER(staffDao, StaffDao)
QUARNO_DAO_GETTER(payrollDao, PayrollDao)
QUARNO_DAO_GETTER(accountingDao, AccountingDao)
QUARNO_DAO_GETTER(expensesDao, ExpensesDao)
QUARNO_DAO_GETTER(productSuggestionDao, ProductSuggestionDao)
QUARNO_DAO_GETTER(pendingAiUsageDao, PendingAiUsageDao)
QUARNO_DAO_GETTER(vendorTaxonomyDao, VendorTaxonomyDao)
QUARNO_DAO_GETTER(unreconciledTransactionDao, UnreconciledTransactionDao)
#undef QUARNO_DAO_GETTER

QString AppDatabase::fileNameFor(const QString& vendorId) {
    QString sanitised = vendorId;
    // QString works in UTF-16 code units, so a character outside the BMP becomes two "_".
    for (qsizetype i = 0; i < sanitised.size(); ++i) {
        const QChar c = sanitised.at(i);
        const bool keep =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!keep) sanitised[i] = u'_';
    }
    return QStringLiteral("quarno_") + sanitised + QStringLiteral(".sqlite");
}

QString AppDatabase::filePath() const { return QDir(m_folder).filePath(fileNameFor(m_vendorId)); }

QString AppDatabase::markerPath() const { return filePath() + QStringLiteral(".created"); }

QString AppDatabase::cleanCloseMarkPath() const { return filePath() + QStringLiteral(".closed"); }

PagesDue AppDatabase::pagesDue() const { return m_pagesDue.load(); }

void AppDatabase::setEvents(std::shared_ptr<const ShopFileEvents> events) {
    std::lock_guard lock(m_eventsMutex);
    m_events = std::move(events);
}

std::shared_ptr<const ShopFileEvents> AppDatabase::events() const {
    std::lock_guard lock(m_eventsMutex);
    return m_events;
}

void AppDatabase::setPreviousRunEndedUncleanly(bool unclean) {
    std::lock_guard lock(m_openMutex);
    m_previousRunUnclean = unclean;
}

bool AppDatabase::isOpened() const {
    std::lock_guard lock(m_openMutex);
    return m_connection != nullptr;
}

int AppDatabase::logFoldsByWriter() const {
    std::lock_guard lock(m_openMutex);
    return m_logFolder ? m_logFolder->writerFolds() : 0;
}

void AppDatabase::waitForLongLogFold(std::chrono::milliseconds atMost) {
    // Twice what a fold is asked for at: the steps' log stays near the folder's pace.
    constexpr int kLong = 2 * LogFolder::kFoldPages;
    const auto until = std::chrono::steady_clock::now() + atMost;
    for (;;) {
        {
            std::lock_guard lock(m_openMutex);
            if (!m_logFolder || !m_logFolder->foldingALongLog(kLong)) return;
        }
        if (std::chrono::steady_clock::now() >= until) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Database* AppDatabase::openedConnection() {
    std::lock_guard lock(m_openMutex);
    return m_connection.get();
}

ProductSearchIndex& AppDatabase::productSearchIndex() {
    Database& c = writerConnection();
    std::lock_guard lock(m_daoMutex);
    if (!m_searchIndex || &m_searchIndex->database() != &c) {
        // A search on another thread may still be running on the old one.
        if (m_searchIndex) m_replacedIndexes.push_back(std::move(m_searchIndex));
        m_searchIndex = makeSearchIndex(c);
    }
    return *m_searchIndex;
}

int AppDatabase::readerPoolSize() {
    static const int size = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    return size;
}

bool AppDatabase::isReaderOpen() const { return openReaders() > 0; }

int AppDatabase::openReaders() const {
    std::lock_guard lock(m_readerMutex);
    return int(std::count_if(m_readers.begin(), m_readers.end(), [](const ReaderSlot& s) { return s.reader != nullptr; }));
}

void AppDatabase::closeReader() {
    for (ReaderSlot& slot : m_readers) {
        Database* open = nullptr;
        {
            std::lock_guard lock(m_readerMutex);
            open = slot.reader.get();
        }
        if (!open) continue;
        // Waits for a report's statement or read transaction; m_readerMutex is not held meanwhile,
        // as that report's next statement takes it on its way to this same connection.
        open->close();
        std::lock_guard lock(m_readerMutex);
        if (slot.reader.get() != open) continue; // another close got here first
        std::lock_guard openLock(m_openMutex);
        m_closedConnections.push_back(std::move(slot.reader));
    }
}

void AppDatabase::stopChecks() {
    std::unique_lock lock(m_checkMutex);
    m_stopChecks = true;
    m_checkEnded.wait(lock, [this] { return m_checksRunning == 0; });
    m_stopChecks = false;
}

void AppDatabase::close() {
    bool writeAheadLog = false;
    {
        // No new reader opens beside a writer being closed (a report's next statement goes to the
        // writer instead and meets its close), so the writer is the last to let go of the file and
        // folds the log in and removes it.
        std::lock_guard lock(m_openMutex);
        writeAheadLog = m_writeAheadLog;
        m_writeAheadLog = false;
    }
    Database* open = nullptr;
    {
        std::lock_guard lock(m_openMutex);
        open = m_connection.get();
    }
    ProductSearchIndex* index = nullptr;
    {
        std::lock_guard daoLock(m_daoMutex);
        if (open && m_searchIndex && &m_searchIndex->database() == open) index = m_searchIndex.get();
    }
    // A packed copy of the search index being written is let finish, or written when the index is
    // in and the file's copy lies behind it, so the next opening reads it instead of every product;
    // a load is stopped first, before the readers it reads on close. Indexes are freed only with
    // the handle: `index` stays valid.
    if (index && !open->inTransaction() && !m_damaged) index->settle();
    // A background check's connection would keep the log from being folded in.
    stopChecks();
    closeReader();
    if (!open) return;
    {
        // The writer folds the rest of the log as it closes, the file's last connection.
        std::unique_ptr<LogFolder> folder;
        {
            std::lock_guard lock(m_openMutex);
            if (m_connection.get() == open) folder = std::move(m_logFolder);
        }
    }
    // A damaged file is let go of as it is: folding its log in would write pages the engine has
    // already found wrong over the file, and whoever restores or examines it wants both as found.
    // The writer folds only as the file's last connection, so a read-only one is held open across
    // its close; that one, being read-only, folds nothing when it goes.
    std::unique_ptr<Database> holder;
    if (m_damaged && writeAheadLog) holder = logHolder();
    // Waits for another thread's statement or transaction; m_openMutex is not held meanwhile, as
    // that thread's next statement takes it on its way to this same connection. `open` stays
    // valid: connections are freed only with the handle.
    open->close();
    holder.reset();
    std::lock_guard lock(m_openMutex);
    if (m_connection.get() != open) return; // another close got here first
    {
        // A search on another thread may still hold the index; its loader's next statement fails
        // on the closed connection and it waits, idle, to be freed with the handle.
        std::lock_guard daoLock(m_daoMutex);
        if (m_searchIndex) m_replacedIndexes.push_back(std::move(m_searchIndex));
    }
    m_closedConnections.push_back(std::move(m_connection));
    m_writeAheadLog = false;
    writeCleanCloseMark();
}

std::unique_ptr<Database> AppDatabase::logHolder() {
    try {
        std::unique_ptr<Database> holder = Database::openUnkeyed(filePath(), true);
        holder->applyKey(m_passphrase(m_vendorId));
        // Its first read takes the shared hold on the file that it keeps while it is open.
        holder->queryScalar(QStringLiteral("PRAGMA schema_version;"));
        return holder;
    } catch (const std::exception& e) {
        qWarning().noquote() << "AppDatabase: no read-only hold on the damaged file could be had (" +
                                    QString::fromUtf8(e.what()) + "); its log is folded in as it closes";
        return nullptr;
    }
}

// Under m_openMutex, the writer just closed. Only when it was the file's last connection (the log
// folded in and gone) and the file was never found damaged.
void AppDatabase::writeCleanCloseMark() {
    const QString path = filePath();
    if (m_damaged || m_keyCheck.isEmpty() || QFile::exists(path + QStringLiteral("-wal"))) return;
    if (const std::optional<ShopFileFacts> facts = ShopFileFacts::of(path))
        CleanCloseMark::write(cleanCloseMarkPath(), *facts, m_keyCheck);
}

Database& AppDatabase::connection() {
    if (ReportReads::held())
        if (Database* reader = reportReader()) return *reader;
    return writerConnection();
}

Database* AppDatabase::reportReader() {
    {
        // Inside its own write transaction a thread reads what it has written, not yet committed.
        std::lock_guard lock(m_openMutex);
        if (m_connection && m_connection->inTransactionOnThisThread()) return nullptr;
    }
    // A thread keeps the reader it was given for the length of its ReportReads, so that a read
    // transaction's statements all reach it; the threads that read side by side are each given
    // the reader fewest others hold.
    if (t_readerOwner != m_serial || t_readerSlot < 0) {
        letGoOfReader();
        t_readerSlot = takeReaderSlot(t_ownReader);
        t_readerOwner = m_serial;
        t_readerHolders = m_readerHolders;
    }
    return openReaderIn(t_readerSlot);
}

int AppDatabase::takeReaderSlot(bool own) {
    static_assert(std::tuple_size_v<decltype(t_readerHolders)::element_type> == kReaderSlots);
    const int first = own ? readerPoolSize() : 0;
    const int end = own ? readerPoolSize() + kLongReaders : readerPoolSize();
    auto& holders = *m_readerHolders;
    for (;;) {
        int best = first;
        int fewest = holders[std::size_t(first)].load();
        for (int slot = first + 1; slot < end && fewest > 0; ++slot) {
            const int held = holders[std::size_t(slot)].load();
            if (held < fewest) {
                best = slot;
                fewest = held;
            }
        }
        // Another thread may take the same one meanwhile: then it is looked for again.
        if (holders[std::size_t(best)].compare_exchange_strong(fewest, fewest + 1)) return best;
    }
}

int AppDatabase::readerSlotOfThisThread() const { return t_readerOwner == m_serial ? t_readerSlot : -1; }

Database* AppDatabase::openReaderIn(int slotIndex) {
    ReaderSlot& slot = m_readers[std::size_t(slotIndex)];
    {
        std::lock_guard lock(m_readerMutex);
        if (slot.reader) return slot.reader.get();
    }
    // Opened under the slot's own lock: the key's derivation is slow, and the other slots' readers
    // open meanwhile.
    std::lock_guard slotLock(slot.mutex);
    {
        std::lock_guard lock(m_readerMutex);
        if (slot.reader) return slot.reader.get();
    }
    // The writer opens first, so a reader only ever meets a checked file of the current schema.
    writerConnection();
    std::shared_future<QByteArray> derived;
    {
        std::lock_guard openLock(m_openMutex);
        if (!m_writeAheadLog) return nullptr;
        derived = m_readerKey;
    }
    std::unique_ptr<Database> reader = openKeyedReader(derived);
    // Besides the read-only opening: not even the temporary store is written.
    reader->executeScript(QStringLiteral("PRAGMA query_only = 1;"));
    reader->setDamageHook([this] { onDamageReported(); });
    {
        std::lock_guard lock(m_readerMutex);
        // A close that ran meanwhile turned the log off: this reader would outlive the writer.
        std::lock_guard openLock(m_openMutex);
        if (m_writeAheadLog) {
            slot.reader = std::move(reader);
            return slot.reader.get();
        }
    }
    return nullptr; // the reader closes here, with no lock held
}

void AppDatabase::deriveReaderKey(const QString& passphrase) {
    try {
        m_readerKey = std::async(std::launch::async, [passphrase, path = filePath()] {
                          try {
                              return derived_key::of(passphrase, path);
                          } catch (const std::exception&) {
                              return QByteArray(); // the readers derive it themselves
                          }
                      }).share();
    } catch (const std::system_error&) {
        m_readerKey = {};
    }
}

std::unique_ptr<Database> AppDatabase::openKeyedReader(const std::shared_future<QByteArray>& derived) {
    if (derived.valid() && !m_readerKeyRefused) {
        const QByteArray key = derived.get();
        if (!key.isEmpty()) {
            std::unique_ptr<Database> reader = Database::openUnkeyed(filePath(), true);
            reader->applyDerivedKey(key);
            try {
                reader->probe();
                return reader;
            } catch (const DatabaseException&) {
                // Not the key this file's cipher derives: each reader derives its own, as before,
                // and one that fails tells why.
                m_readerKeyRefused = true;
            }
        }
    }
    std::unique_ptr<Database> reader = Database::openUnkeyed(filePath(), true);
    reader->applyKey(m_passphrase(m_vendorId));
    reader->probe();
    return reader;
}

void AppDatabase::onDamageReported() {
    if (m_damaged || m_damageReported.exchange(true)) return;
    if (const auto e = events(); e && e->damageReported) e->damageReported();
}

void AppDatabase::markDamaged() {
    if (m_damaged.exchange(true)) return;
    Database* writer = nullptr;
    {
        std::lock_guard lock(m_openMutex);
        writer = m_connection.get();
    }
    // Connections are freed only with the handle: `writer` stays valid.
    if (writer) writer->refuseWrites(damagedInUseText(m_vendorId));
    qDebug().noquote() << "AppDatabase: " + filePath() + " was found damaged; nothing more is written into it";
    if (const auto e = events(); e && e->damaged) e->damaged();
}

Database& AppDatabase::writerConnection() {
    Database* opened = nullptr;
    {
        std::lock_guard lock(m_openMutex);
        if (m_connection) return *m_connection;
        if (const auto e = events(); e && e->opening) e->opening();
        try {
            openWriter();
        } catch (const AppException& failure) {
            if (const auto e = events(); e && e->failed) e->failed(failure.message());
            throw;
        }
        opened = m_connection.get();
    }
    // Told once the lock is let go; `opened` stays valid, as connections are freed only with the handle.
    if (const auto e = events(); e && e->opened) e->opened(m_pagesDue.load());
    return *opened;
}

// Under m_openMutex: the passphrase, the file's checks, the key, the schema.
void AppDatabase::openWriter() {
    if (m_damaged) throw damaged(m_vendorId);
    const QString passphrase = m_passphrase(m_vendorId);
    QDir().mkpath(m_folder);
    const QString path = filePath();
    const CreationMarker marker = CreationMarker::read(markerPath());
    // Made here before: an empty or missing file is a lost one, never a new shop.
    if (marker.exists && !hasContent(path)) throw damaged(m_vendorId);
    const bool made = hasContent(path);
    if (made && !holdsWholePages(path)) throw damaged(m_vendorId);
    // The readers' key is worked out while the writer derives its own.
    m_readerKeyRefused = false;
    if (made) deriveReaderKey(passphrase);
    else m_readerKey = {};

    // A clean end: the program's last close got to its end, and nothing has touched the file since.
    // Otherwise (the folder's lock left behind, no mark, a log left) the file's check runs at once
    // after the first screen: the log, synced at each commit, holds every committed page until a
    // fold has completed, and the cipher proves each page it reads, so what an unclean end can have
    // torn is met by the first read that reaches it and by that check.
    const bool logLeft = hasContent(path + QStringLiteral("-wal"));
    const std::optional<ShopFileFacts> facts = made ? ShopFileFacts::of(path) : std::nullopt;
    const bool cleanEnd = made && !logLeft && !m_previousRunUnclean && facts && marker.provesKey(passphrase, m_vendorId) &&
                          CleanCloseMark::matches(cleanCloseMarkPath(), *facts, marker.keyCheck);
    // A log left by an unclean end would be folded into the file when a refused opening closes the
    // connection: the key and the probe are tried without the right to write first.
    if (logLeft) {
        const std::unique_ptr<Database> reader = Database::openUnkeyed(path, true);
        unlock(*reader, passphrase, m_vendorId, marker);
        if (!logCoversFile(*reader)) throw damaged(m_vendorId);
    }
    std::unique_ptr<Database> db = Database::openUnkeyed(path);
    unlock(*db, passphrase, m_vendorId, marker);
    if (made && !logLeft && !pageCountAgrees(*db)) throw damaged(m_vendorId);
    // From here the file may change: only a close that gets to its end vouches for it again.
    CleanCloseMark::remove(cleanCloseMarkPath());
    m_pagesDue = !made ? PagesDue::none : cleanEnd ? PagesDue::whenDue : PagesDue::now;
    // What an earlier opening's check proved says nothing of the file as this one finds it.
    m_pagesProven = 0;
    m_previousRunUnclean = false;
    // Each commit syncs the log before it is acknowledged, so a power cut cannot undo it. Where
    // the log cannot be used (no shared memory), the rollback journal's removal is synced too.
    m_writeAheadLog =
        db->queryScalar(QStringLiteral("PRAGMA journal_mode = WAL;")).toText().compare(u"wal", Qt::CaseInsensitive) == 0;
    if (m_writeAheadLog)
        db->executeScript(QStringLiteral("PRAGMA synchronous = FULL; PRAGMA journal_size_limit = %1;")
                              .arg(LogFolder::kLogFileLimitBytes));
    else
        db->executeScript(QStringLiteral("PRAGMA synchronous = EXTRA;"));
    // A bill reads a few hundred pages of the indexes of the history's tables, which the engine's
    // small default cache cannot keep from one bill to the next: read again from the system's
    // cache each time, they are at the disk's mercy once a long read beside (a repair's walk of the
    // history, a report) has pushed them out of it. The writer keeps room for them itself.
    db->executeScript(QStringLiteral("PRAGMA cache_size = -%1;").arg(kWriterCacheKibibytes));
    SchemaMigration::run(*db, m_vendorId);
    // The screens' indexes a big table lacks are built after the first screen (StoreFill).
    SchemaMigration::createIndexes(*db, true);
    if (!marker.provesKey(passphrase, m_vendorId)) CreationMarker::write(markerPath(), passphrase, m_vendorId, now());
    m_keyCheck = keyCheckOf(passphrase, m_vendorId);
    // A file made just now has its salt written only by now.
    if (!m_readerKey.valid()) deriveReaderKey(passphrase);
    db->setDamageHook([this] { onDamageReported(); });
    m_connection = std::move(db);
    if (m_writeAheadLog)
        m_logFolder = std::make_unique<LogFolder>(*m_connection, [this, path] {
            std::unique_ptr<Database> folder = Database::openUnkeyed(path);
            folder->applyKey(m_passphrase(m_vendorId));
            folder->probe();
            folder->executeScript(QStringLiteral("PRAGMA synchronous = FULL;"));
            return folder;
        }, &m_logPages);
    {
        // The catalogue search's index starts loading now, in the background, so that the first
        // search at the counter need not load it inside the caller's transaction.
        std::lock_guard daoLock(m_daoMutex);
        if (m_searchIndex) m_replacedIndexes.push_back(std::move(m_searchIndex));
        m_searchIndex = makeSearchIndex(*m_connection);
    }
}

std::unique_ptr<ProductSearchIndex> AppDatabase::makeSearchIndex(Database& writer) {
    return std::make_unique<ProductSearchIndex>(writer, [this](const std::function<void(Database&)>& read) {
        // A reader of its own for each of the loader's threads, so the products are read side by
        // side and no screen's read is dealt to a connection the load keeps busy.
        const ReportReads own{ReportReads::OwnReader{}};
        Database* reader = reportReader();
        if (!reader) return false;
        read(*reader);
        return true;
    });
}

QString AppDatabase::discardDamagedFile() {
    std::lock_guard readerLock(m_readerMutex);
    std::lock_guard lock(m_openMutex);
    const bool readerOpen =
        std::any_of(m_readers.begin(), m_readers.end(), [](const ReaderSlot& s) { return s.reader != nullptr; });
    if (m_connection || readerOpen) throw AppException(QStringLiteral("AppDatabase: an open database is not discarded"));
    const QString path = filePath();
    const QString kept = path + QStringLiteral(".damaged-") +
                         now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // The damaged file and its log are kept under another name, for whoever may still read them.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        if (QFile::exists(path + suffix) && !QFile::rename(path + suffix, kept + suffix))
            throw AppException(QStringLiteral("The damaged database file could not be moved aside: ") + path + suffix);
    }
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(markerPath());
    QFile::remove(cleanCloseMarkPath());
    m_damaged = false;
    syncFolder(m_folder);
    return kept;
}

const std::vector<const TableSchema*>& AppDatabase::allTables() {
#define QUARNO_TABLE_SCHEMA(name, Type) &Type::Row::schema(),
    static const std::vector<const TableSchema*> tables = {QUARNO_APP_TABLES(QUARNO_TABLE_SCHEMA)};
#undef QUARNO_TABLE_SCHEMA
    return tables;
}
