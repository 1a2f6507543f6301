#include "database/app_database.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>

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
#include "database/schema_migration.h"
#include "utils/system_time.h"

namespace {

const char* const kKeyCheckField = "key-check=";

// Proves, without holding the passphrase, that a later opening is given the same one: a file that
// then fails its probe is damaged, not locked with another key.
QByteArray keyCheckOf(const QString& passphrase, const QString& vendorId) {
    return QMessageAuthenticationCode::hash(QByteArrayLiteral("quarno database key check\n") + vendorId.toUtf8(),
                                            passphrase.toUtf8(), QCryptographicHash::Sha256)
        .toHex();
}

// What the marker beside the file says: that this terminal finished making the vendor's database,
// and the key check of its passphrase.
struct CreationMarker {
    bool exists = false;
    QByteArray keyCheck;

    static CreationMarker read(const QString& path) {
        CreationMarker marker;
        QFile file(path);
        if (!file.exists()) return marker;
        marker.exists = true;
        if (!file.open(QIODevice::ReadOnly)) return marker;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith(kKeyCheckField)) marker.keyCheck = line.mid(qsizetype(qstrlen(kKeyCheckField)));
        return marker;
    }

    bool provesKey(const QString& passphrase, const QString& vendorId) const {
        return !keyCheck.isEmpty() && keyCheck == keyCheckOf(passphrase, vendorId);
    }
};

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Written once the file has been made and opened whole; synced with its folder so that it is
// there whenever the file it vouches for is.
void writeMarker(const QString& path, const QString& passphrase, const QString& vendorId, const QDateTime& now) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug().noquote() << "AppDatabase: could not write " + path + ": " + file.errorString();
        return;
    }
    file.write("created=" + now.toUTC().toString(Qt::ISODate).toUtf8() + '\n');
    file.write(kKeyCheckField + keyCheckOf(passphrase, vendorId) + '\n');
    if (!file.commit()) {
        qDebug().noquote() << "AppDatabase: could not write " + path + ": " + file.errorString();
        return;
    }
    syncFolder(QFileInfo(path).absolutePath());
}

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

DamagedDatabaseException damaged(const QString& vendorId) {
    return DamagedDatabaseException(DatabaseException::kCorrupt,
                                    QStringLiteral("The shop's database file is damaged, so it was not opened and "
                                                   "nothing was written into it (vendor ") +
                                        vendorId + QStringLiteral(")."));
}

// The key statement, the probe and, unless told otherwise, the check of every page. Refuses a
// damaged file with its own message and a key that does not fit with the decryption message.
void unlockAndCheck(Database& db, const QString& passphrase, const QString& vendorId, const CreationMarker& marker,
                    bool checkPages) {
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
    if (!checkPages) return;
    try {
        const auto rows = db.query(QStringLiteral("PRAGMA quick_check;"));
        if (rows.size() == 1 && rows.front().at(0).toText() == QStringLiteral("ok")) return;
        // The check's first findings are enough to tell what happened; a damaged file has hundreds.
        QStringList findings;
        for (const ResultRow& row : rows) findings += row.at(0).toText().split(u'\n');
        qDebug().noquote() << "AppDatabase: " + db.path() + " failed its check: " + findings.mid(0, 4).join(u"; ");
    } catch (const DatabaseException& e) {
        if (!isDamage(e)) throw;
        qDebug().noquote() << "AppDatabase: " + db.path() + " failed its check: " + e.message();
    }
    throw damaged(vendorId);
}

// How many ReportReads this thread holds.
thread_local int t_reportReads = 0;

} // namespace

ReportReads::ReportReads() { ++t_reportReads; }

ReportReads::~ReportReads() { --t_reportReads; }

bool ReportReads::held() { return t_reportReads > 0; }

AppDatabase::AppDatabase(QString vendorId, QString folder, PassphraseProvider passphrase, DatabaseClock clock)
    : m_vendorId(std::move(vendorId)), m_folder(std::move(folder)), m_passphrase(std::move(passphrase)),
      m_clock(std::move(clock)) {}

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

bool AppDatabase::isOpened() const {
    std::lock_guard lock(m_openMutex);
    return m_connection != nullptr;
}

ProductSearchIndex& AppDatabase::productSearchIndex() {
    Database& c = writerConnection();
    std::lock_guard lock(m_daoMutex);
    if (!m_searchIndex || &m_searchIndex->database() != &c) {
        // A search on another thread may still be running on the old one.
        if (m_searchIndex) m_replacedIndexes.push_back(std::move(m_searchIndex));
        m_searchIndex = std::make_unique<ProductSearchIndex>(c);
    }
    return *m_searchIndex;
}

bool AppDatabase::isReaderOpen() const {
    std::lock_guard lock(m_readerMutex);
    return m_reader != nullptr;
}

void AppDatabase::closeReader() {
    Database* open = nullptr;
    {
        std::lock_guard lock(m_readerMutex);
        open = m_reader.get();
    }
    if (!open) return;
    // Waits for a report's statement or read transaction; m_readerMutex is not held meanwhile, as
    // that report's next statement takes it on its way to this same connection.
    open->close();
    std::lock_guard lock(m_readerMutex);
    if (m_reader.get() != open) return; // another close got here first
    std::lock_guard openLock(m_openMutex);
    m_closedConnections.push_back(std::move(m_reader));
}

void AppDatabase::close() {
    {
        // No new reader opens beside a writer being closed (a report's next statement goes to the
        // writer instead and meets its close), so the writer is the last to let go of the file and
        // folds the log in and removes it.
        std::lock_guard lock(m_openMutex);
        m_writeAheadLog = false;
    }
    closeReader();
    Database* open = nullptr;
    {
        std::lock_guard lock(m_openMutex);
        open = m_connection.get();
    }
    if (!open) return;
    ProductSearchIndex* index = nullptr;
    {
        std::lock_guard daoLock(m_daoMutex);
        if (m_searchIndex && &m_searchIndex->database() == open) index = m_searchIndex.get();
    }
    // A packed copy of the search index being written is let finish, so the next opening reads it
    // instead of every product. Indexes are freed only with the handle: `index` stays valid.
    if (index && !open->inTransaction()) index->settle();
    // Waits for another thread's statement or transaction; m_openMutex is not held meanwhile, as
    // that thread's next statement takes it on its way to this same connection. `open` stays
    // valid: connections are freed only with the handle.
    open->close();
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
    std::lock_guard lock(m_readerMutex);
    if (m_reader) return m_reader.get();
    // The writer opens first, so the reader only ever meets a checked file of the current schema.
    writerConnection();
    {
        std::lock_guard openLock(m_openMutex);
        if (!m_writeAheadLog) return nullptr;
    }
    std::unique_ptr<Database> reader = Database::openUnkeyed(filePath(), true);
    reader->applyKey(m_passphrase(m_vendorId));
    reader->probe();
    // Besides the read-only opening: not even the temporary store is written.
    reader->executeScript(QStringLiteral("PRAGMA query_only = 1;"));
    m_reader = std::move(reader);
    return m_reader.get();
}

Database& AppDatabase::writerConnection() {
    std::lock_guard lock(m_openMutex);
    if (m_connection) return *m_connection;

    const QString passphrase = m_passphrase(m_vendorId);
    QDir().mkpath(m_folder);
    const QString path = filePath();
    const CreationMarker marker = CreationMarker::read(markerPath());
    // Made here before: an empty or missing file is a lost one, never a new shop.
    if (marker.exists && !hasContent(path)) throw damaged(m_vendorId);

    // A log left by an unclean end would be folded into the file when a failed check closes the
    // connection: that file is checked without the right to write first.
    const bool logLeft = hasContent(path + QStringLiteral("-wal"));
    if (logLeft) unlockAndCheck(*Database::openUnkeyed(path, true), passphrase, m_vendorId, marker, true);

    std::unique_ptr<Database> db = Database::openUnkeyed(path);
    unlockAndCheck(*db, passphrase, m_vendorId, marker, !logLeft);
    // Each commit syncs the log before it is acknowledged, so a power cut cannot undo it. Where
    // the log cannot be used (no shared memory), the rollback journal's removal is synced too.
    m_writeAheadLog =
        db->queryScalar(QStringLiteral("PRAGMA journal_mode = WAL;")).toText().compare(u"wal", Qt::CaseInsensitive) == 0;
    if (m_writeAheadLog)
        db->executeScript(QStringLiteral("PRAGMA synchronous = FULL;"));
    else
        db->executeScript(QStringLiteral("PRAGMA synchronous = EXTRA;"));
    SchemaMigration::run(*db, m_vendorId);
    SchemaMigration::createIndexes(*db);
    if (!marker.provesKey(passphrase, m_vendorId)) writeMarker(markerPath(), passphrase, m_vendorId, now());
    m_connection = std::move(db);
    {
        // The catalogue search's index starts loading now, in the background, so that the first
        // search at the counter need not load it inside the caller's transaction.
        std::lock_guard daoLock(m_daoMutex);
        if (m_searchIndex) m_replacedIndexes.push_back(std::move(m_searchIndex));
        m_searchIndex = std::make_unique<ProductSearchIndex>(*m_connection);
    }
    return *m_connection;
}

QString AppDatabase::discardDamagedFile() {
    std::lock_guard readerLock(m_readerMutex);
    std::lock_guard lock(m_openMutex);
    if (m_connection || m_reader) throw AppException(QStringLiteral("AppDatabase: an open database is not discarded"));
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
    syncFolder(m_folder);
    return kept;
}

const std::vector<const TableSchema*>& AppDatabase::allTables() {
#define QUARNO_TABLE_SCHEMA(name, Type) &Type::Row::schema(),
    static const std::vector<const TableSchema*> tables = {QUARNO_APP_TABLES(QUARNO_TABLE_SCHEMA)};
#undef QUARNO_TABLE_SCHEMA
    return tables;
}
