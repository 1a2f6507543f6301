#include "database/app_database.h"

#include <QDir>

#include "database/schema_migration.h"

AppDatabase::AppDatabase(QString vendorId, QString folder, PassphraseProvider passphrase)
    : m_vendorId(std::move(vendorId)), m_folder(std::move(folder)), m_passphrase(std::move(passphrase)) {}

AppDatabase::~AppDatabase() { close(); }

QString AppDatabase::fileNameFor(const QString& vendorId) {
    QString sanitised = vendorId;
    // QString works in UTF-16 code units, so a character outside the BMP becomes two "_".
    for (qsizetype i = 0; i < sanitised.size(); ++i) {
        const QChar c = sanitised.at(i);
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                          c == u'_' || c == u'-';
        if (!keep) sanitised[i] = u'_';
    }
    return QStringLiteral("quarno_") + sanitised + QStringLiteral(".sqlite");
}

QString AppDatabase::filePath() const { return QDir(m_folder).filePath(fileNameFor(m_vendorId)); }

bool AppDatabase::isOpened() const {
    std::lock_guard lock(m_openMutex);
    return m_connection != nullptr;
}

void AppDatabase::close() {
    std::lock_guard lock(m_openMutex);
    if (m_connection) m_connection->close();
    m_connection.reset();
}

Database& AppDatabase::connection() {
    std::lock_guard lock(m_openMutex);
    if (m_connection) return *m_connection;

    const QString passphrase = m_passphrase(m_vendorId);
    QDir().mkpath(m_folder);
    std::unique_ptr<Database> db = Database::openUnkeyed(filePath());
    db->applyKey(passphrase);
    try {
        db->probe();
    } catch (const DatabaseException& e) {
        throw DatabaseException(e.extendedCode(), QStringLiteral("Database decryption failed for vendor ") + m_vendorId +
                                                      QStringLiteral(". The master key is likely invalid or corrupted."));
    }
    SchemaMigration::run(*db, m_vendorId);
    m_connection = std::move(db);
    return *m_connection;
}

const std::vector<const TableSchema*>& AppDatabase::allTables() {
#define QUARNO_TABLE_SCHEMA(name, Type) &Type::Row::schema(),
    static const std::vector<const TableSchema*> tables = {QUARNO_APP_TABLES(QUARNO_TABLE_SCHEMA)};
#undef QUARNO_TABLE_SCHEMA
    return tables;
}
