#include "database/core/database.h"
#include "database/core/row_view.h"
#include "database/core/read_stop.h"
#include "database/core/read_watch.h"
#include "database/core/write_turns.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <string>

#include "utils/ordered_json.h"

QString SqlValue::toText() const {
    switch (type()) {
    case Type::Null: return QString();
    case Type::Integer: return QString::number(integer());
    case Type::Real: return OrderedJson::formatDouble(real());
    case Type::Text: return text();
    case Type::Blob: return QString::fromUtf8(bytes());
    }
    return QString();
}

ResultRow ResultRow::fromPairs(const std::vector<std::pair<QString, SqlValue>>& pairs) {
    auto columns = std::make_shared<ResultColumns>();
    std::vector<SqlValue> values;
    for (const auto& [label, value] : pairs) {
        columns->index.insert(label, int(columns->labels.size()));
        columns->labels.append(label);
        values.push_back(value);
    }
    return ResultRow(std::move(columns), std::move(values));
}

bool ResultRow::labelsInOrder(const void* layout, const std::function<bool(const QStringList&)>& matches) const {
    if (!m_columns) return false;
    if (m_columns->layoutInOrder.load(std::memory_order_acquire) == layout) return true;
    if (!matches(m_columns->labels)) return false;
    m_columns->layoutInOrder.store(layout, std::memory_order_release);
    return true;
}

const SqlValue* ResultRow::find(const QString& label) const {
    if (!m_columns) return nullptr;
    const auto it = m_columns->index.constFind(label);
    if (it == m_columns->index.constEnd()) return nullptr;
    return &m_values[std::size_t(it.value())];
}

namespace {
QString quoteLiteral(const QString& text) {
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

SqlValue fromSqliteValue(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return SqlValue(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return SqlValue(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return SqlValue(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    case SQLITE_BLOB:
        return SqlValue::blob(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default: return SqlValue();
    }
}

// One call into the engine per cell: each column call of a serialized connection takes its mutex,
// and the cell's type, text and length would be three. The value is unprotected, which is sound
// because every statement runs under this connection's own lock.
SqlValue readColumn(sqlite3_stmt* stmt, int i) { return fromSqliteValue(sqlite3_column_value(stmt, i)); }

void setResult(sqlite3_context* ctx, const SqlValue& value) {
    switch (value.type()) {
    case SqlValue::Type::Null: sqlite3_result_null(ctx); break;
    case SqlValue::Type::Integer: sqlite3_result_int64(ctx, value.integer()); break;
    case SqlValue::Type::Real: sqlite3_result_double(ctx, value.real()); break;
    case SqlValue::Type::Text: {
        const QByteArray utf8 = value.text().toUtf8();
        sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    case SqlValue::Type::Blob:
        sqlite3_result_blob(ctx, value.bytes().constData(), int(value.bytes().size()), SQLITE_TRANSIENT);
        break;
    }
}

void callScalar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* fn = static_cast<ScalarFunction*>(sqlite3_user_data(ctx));
    std::vector<SqlValue> args;
    args.reserve(std::size_t(argc));
    for (int i = 0; i < argc; ++i) args.push_back(fromSqliteValue(argv[i]));
    try {
        setResult(ctx, (*fn)(args));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void deleteScalar(void* p) { delete static_cast<ScalarFunction*>(p); }

// How long a write transaction waits for its turn behind the other connections of this process
// writing the same file before it tries the write lock regardless: far past any bill's wait.
constexpr std::chrono::milliseconds kWriteTurnPatience(60000);

// A read-only connection never writes; a memory database is a file of its own connection.
bool takesWriteTurns(const Database& db) {
    return !db.isReadOnly() && !db.path().isEmpty() && !db.path().startsWith(u":memory:");
}

// How often a read-only connection's statement looks whether it is to stop or give way, in the
// engine's steps: a look costs nothing beside the statement's own work.
constexpr int kReadLookSteps = 2000;

void takeWriteTurn(const Database& db) {
    if (takesWriteTurns(db)) WriteTurns::forFile(db.path()).take(&db, kWriteTurnPatience);
}

void giveWriteTurn(const Database& db) {
    if (takesWriteTurns(db)) WriteTurns::forFile(db.path()).giveIfHeld(&db);
}

// A read-only connection's look every few thousand steps: stop (ReadStop), or give way to a write
// another thread is making (ReadGivesWay).
int onReadProgress(void*) { return ReadGivesWay::giveWay() ? 0 : 1; }

// The engine counts every allocation of every connection under one process-wide lock: a long
// report's reads on the readers had each bill's allocations queue behind theirs. Nothing here asks
// the engine how much memory it holds, so the count is off. It can be turned off only before the
// engine starts: at the program's start, and again before the first connection should another
// static object have started the engine earlier (the engine then refuses, and keeps counting).
void configureEngine() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}
[[maybe_unused]] const bool g_engineConfigured = (configureEngine(), true);

bool isWriteAction(int action) {
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE: return true;
    default: return false;
    }
}
} // namespace

Database::Database(QString path) : m_path(std::move(path)) {}

std::unique_ptr<Database> Database::openUnkeyed(const QString& path, bool readOnly) {
    configureEngine();
    std::unique_ptr<Database> db(new Database(path));
    db->m_readOnly = readOnly;
    const QByteArray file = path.toUtf8();
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // Through the file layer that tells a ReadWatch of the reads: a check's progress and its stop.
    const int rc = sqlite3_open_v2(file.constData(), &db->m_db, flags, ReadWatch::fileLayerName());
    if (rc != SQLITE_OK) {
        const QString message =
            db->m_db ? QString::fromUtf8(sqlite3_errmsg(db->m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        throw DatabaseException(rc, message);
    }
    sqlite3_extended_result_codes(db->m_db, 1);
    // Another connection's commit or checkpoint holds the file for a moment: wait rather than fail.
    sqlite3_busy_timeout(db->m_db, kBusyTimeoutMs);
    sqlite3_update_hook(db->m_db, &Database::onRowChange, db.get());
    sqlite3_set_authorizer(db->m_db, &Database::onAuthorize, db.get());
    // A long job's reads end soon after the job is told to stop (ReadStop), and give way to a bill.
    if (readOnly) sqlite3_progress_handler(db->m_db, kReadLookSteps, &onReadProgress, nullptr);
    return db;
}

void Database::onRowChange(void* self, int, const char*, const char* table, long long rowId) {
    auto* db = static_cast<Database*>(self);
    ++db->m_reportedRows; // under the connection: the hook runs inside a statement
    std::lock_guard lock(db->m_observerMutex);
    for (RowChangeObserver* o : db->m_observers) o->rowChanged(table, rowId);
}

namespace {
// The engine's own threshold for folding the log in a commit.
constexpr int kEngineLogFoldPages = 1000;
} // namespace

void Database::setLogHandOff(int frames, std::function<bool(int)> handOff, std::function<void(int)> folded) {
    std::lock_guard lock(m_mutex);
    m_handOffFrames = frames;
    m_logHandOff = std::move(handOff);
    m_logFolded = std::move(folded);
    if (!m_db) return;
    if (m_logHandOff)
        sqlite3_wal_hook(m_db, &Database::onLogCommit, this);
    else
        sqlite3_wal_autocheckpoint(m_db, kEngineLogFoldPages);
}

int Database::onLogCommit(void* self, sqlite3* db, const char* database, int frames) {
    auto* d = static_cast<Database*>(self);
    if ((d->m_logHandOff && d->m_logHandOff(frames)) || frames < d->m_handOffFrames) return SQLITE_OK;
    // What the engine's own folding does here; its failure does not undo the commit.
    int logFrames = 0, foldedFrames = 0;
    if (sqlite3_wal_checkpoint_v2(db, database, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &foldedFrames) == SQLITE_OK &&
        d->m_logFolded)
        d->m_logFolded(foldedFrames);
    return SQLITE_OK;
}

bool Database::foldLog(int* logFrames, int* foldedFrames) {
    std::lock_guard lock(m_mutex);
    if (!m_db) return false;
    return sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, logFrames, foldedFrames) == SQLITE_OK;
}

void Database::notifyObservers(bool committed) {
    std::lock_guard lock(m_observerMutex);
    for (RowChangeObserver* o : m_observers) {
        if (committed)
            o->committed();
        else
            o->rolledBack();
    }
}

// Only watches: every action is allowed. Statements the engine prepares again by itself arrive with
// nothing being collected and are ignored (what they write was learnt the first time).
int Database::onAuthorize(void* self, int action, const char* a, const char* b, const char*, const char*) {
    auto* db = static_cast<Database*>(self);
    // Writes refused: a script's statement that would write is denied while it is prepared.
    if (db->m_writesRefused && isWriteAction(action)) return SQLITE_DENY;
    StatementWrites* writes = db->m_collecting;
    if (!writes || !a) return SQLITE_OK;
    if (action != SQLITE_INSERT && action != SQLITE_UPDATE && action != SQLITE_DELETE) return SQLITE_OK;
    if (std::strncmp(a, "sqlite_", 7) == 0) return SQLITE_OK; // the engine's own schema tables
    const QString table = QString::fromUtf8(a);
    if (!writes->tables.contains(table)) writes->tables.append(table);
    if (action == SQLITE_UPDATE && b) writes->updatedColumns.emplace_back(table, QString::fromUtf8(b));
    return SQLITE_OK;
}

void Database::settleWrites(StatementWrites& writes, const QByteArray& sql) {
    for (const auto& [table, column] : writes.updatedColumns) {
        const char* type = nullptr;
        int primaryKey = 0;
        // "rowid" and the INTEGER PRIMARY KEY both come back as an INTEGER key column.
        if (sqlite3_table_column_metadata(m_db, nullptr, table.toUtf8().constData(), column.toUtf8().constData(), &type,
                                          nullptr, nullptr, &primaryKey, nullptr) == SQLITE_OK &&
            primaryKey && type && qstricmp(type, "INTEGER") == 0)
            writes.assignsRowIds = true;
    }
    writes.updatedColumns = {};
    // Conflict resolution is not shown to the authorizer; the text says it. A REPLACE that only
    // looks like one (in a literal) costs the observers a needless refresh, nothing more.
    static const QRegularExpression replace(QStringLiteral("\\bOR\\s+REPLACE\\b|(^|;)\\s*REPLACE\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    writes.replaces = replace.match(QString::fromUtf8(sql)).hasMatch();
}

Database::ChangeMark Database::changeMark() const { return {unsigned(sqlite3_total_changes(m_db)), m_reportedRows}; }

void Database::checkUnreported(const StatementWrites* writes, const ChangeMark& before) {
    if (!writes || !m_db) return;
    const ChangeMark now = changeMark();
    const unsigned changed = now.total - before.total;
    if (changed == 0) return;
    if (quint64(changed) <= now.reported - before.reported && !writes->assignsRowIds && !writes->replaces) return;
    std::lock_guard lock(m_observerMutex);
    for (const QString& table : writes->tables)
        for (RowChangeObserver* o : m_observers) o->unreportedChanges(table);
}

void Database::addRowChangeObserver(RowChangeObserver* observer) {
    std::lock_guard lock(m_observerMutex);
    m_observers.push_back(observer);
}

void Database::removeRowChangeObserver(RowChangeObserver* observer) {
    std::lock_guard lock(m_observerMutex);
    std::erase(m_observers, observer);
}

void Database::applyKey(const QString& passphrase) {
    // The key statement is the only setup: the engine's default key derivation applies.
    const QByteArray keyStatement = (QStringLiteral("PRAGMA key = ") + quoteLiteral(passphrase) + u';').toUtf8();
    execPlain(keyStatement.constData(), false); // its text holds the passphrase
}

void Database::applyDerivedKey(const QByteArray& hexKey) {
    QByteArray keyStatement = "PRAGMA key = \"x'" + hexKey + "'\";";
    execPlain(keyStatement.constData(), false); // its text holds the key
    keyStatement.fill('\0');
}

void Database::probe() { execPlain("SELECT count(*) FROM sqlite_master;"); }

std::unique_ptr<Database> Database::open(const QString& path, const QString& passphrase) {
    std::unique_ptr<Database> db = openUnkeyed(path);
    if (!passphrase.isNull()) db->applyKey(passphrase);
    db->probe();
    return db;
}

Database::~Database() { close(); }

bool Database::isOpen() const {
    std::lock_guard lock(m_mutex);
    return m_db != nullptr;
}

void Database::close() {
    std::lock_guard lock(m_mutex);
    if (!m_db) return;
    for (sqlite3_stmt* stmt : std::as_const(m_statements)) finalize(stmt);
    m_statements.clear();
    for (auto& [key, stmt] : m_keyed) finalize(stmt);
    m_keyed.clear();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    giveWriteTurn(*this); // closed inside a transaction: the engine rolled it back
}

namespace {
const QString& readOnlyMessage() {
    static const QString text =
        QStringLiteral("The connection is read-only: the write was refused and nothing was written");
    return text;
}
} // namespace

void Database::noteFailure(int rc) {
    const int primary = rc & 0xFF;
    if ((primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) && m_damageHook) m_damageHook();
    if (primary == SQLITE_AUTH && m_writesRefused) throw DamagedDatabaseException(SQLITE_CORRUPT, m_refusalMessage);
}

void Database::setDamageHook(std::function<void()> hook) {
    std::lock_guard lock(m_mutex);
    m_damageHook = std::move(hook);
}

void Database::refuseWrites(const QString& message) {
    std::lock_guard lock(m_mutex);
    if (m_writesRefused) return;
    m_refusalMessage = message;
    m_writesRefused = true;
}

void Database::fail(int rc, const QString& sql) {
    noteFailure(rc);
    if (m_readOnly && m_db && (rc & 0xFF) == SQLITE_READONLY) throw DatabaseException(rc, readOnlyMessage(), sql);
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database is closed");
    throw DatabaseException(rc, message, sql);
}

void Database::refuseWrite(sqlite3_stmt* stmt, const QString& sql) const {
    // A statement prepared before writes were refused was never shown to the authorizer since.
    if (m_writesRefused && !sqlite3_stmt_readonly(stmt))
        throw DamagedDatabaseException(SQLITE_CORRUPT, m_refusalMessage,
                                       sql.isEmpty() ? QString::fromUtf8(sqlite3_sql(stmt)) : sql);
    // Refused before the first step, so a write meant for the other connection never half-runs here.
    if (m_readOnly && !sqlite3_stmt_readonly(stmt))
        throw DatabaseException(SQLITE_READONLY, readOnlyMessage(),
                                sql.isEmpty() ? QString::fromUtf8(sqlite3_sql(stmt)) : sql);
}

void Database::execPlain(const char* sql, bool showSql) {
    std::lock_guard lock(m_mutex);
    if (!m_db) throw DatabaseException(SQLITE_MISUSE, QStringLiteral("database is closed"));
    if (rehearsingOnThisThread()) lookBeforeRehearsedStatement(showSql ? QString::fromUtf8(sql) : QString());
    char* error = nullptr;
    StatementWrites writes;
    const ChangeMark before = changeMark();
    m_collecting = &writes;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    m_collecting = nullptr;
    // Statements of a script that ran before a failing one stay done: check them either way.
    if (!writes.tables.isEmpty()) {
        settleWrites(writes, QByteArray(sql));
        checkUnreported(&writes, before);
    }
    if (rc != SQLITE_OK) {
        QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        if (m_readOnly && (rc & 0xFF) == SQLITE_READONLY) message = readOnlyMessage();
        sqlite3_free(error);
        noteFailure(rc);
        throw DatabaseException(rc, message, showSql ? QString::fromUtf8(sql) : QString());
    }
}

void Database::execSavepoint(const QByteArray& sql) {
    std::lock_guard lock(m_mutex);
    // A merge opens and releases savepoints by the hundred thousand: each text is prepared once.
    sqlite3_stmt* stmt = prepare(QString::fromLatin1(sql));
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_reset(stmt);
        noteFailure(rc);
        throw DatabaseException(rc, message, QString::fromLatin1(sql));
    }
    sqlite3_reset(stmt);
}

void Database::executeScript(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    execPlain(utf8.constData());
}

sqlite3_stmt* Database::prepare(const QString& sql) {
    if (!m_db) throw DatabaseException(SQLITE_MISUSE, QStringLiteral("database is closed"), sql);
    if (sqlite3_stmt* cached = m_statements.value(sql, nullptr)) return cached;
    sqlite3_stmt* stmt = compile(sql.toUtf8());
    // Statements are cached by text; texts built for IN lists of many sizes must not pile up.
    if (m_statements.size() >= 512) {
        for (sqlite3_stmt* old : std::as_const(m_statements)) finalize(old);
        m_statements.clear();
    }
    m_statements.insert(sql, stmt);
    return stmt;
}

sqlite3_stmt* Database::compile(const QByteArray& utf8) {
    StatementWrites writes;
    m_collecting = &writes;
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    m_collecting = nullptr;
    if (rc != SQLITE_OK) fail(rc, QString::fromUtf8(utf8));
    if (!writes.tables.isEmpty()) {
        settleWrites(writes, utf8);
        m_writes.emplace(stmt, std::move(writes));
    }
    return stmt;
}

void Database::finalize(sqlite3_stmt* stmt) {
    m_writes.erase(stmt);
    m_resultColumns.erase(stmt);
    sqlite3_finalize(stmt);
}

namespace {
// A text bound as the engine keeps it, in UTF-8, which it copies at once. Nearly every text a
// shop writes is ASCII: those go through a buffer the thread keeps rather than a new array per
// value, which a bulk write otherwise makes and frees for every text of every row.
int bindText(sqlite3_stmt* stmt, int place, const QString& text) {
    thread_local std::string ascii;
    const qsizetype size = text.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    ascii.resize(std::size_t(size));
    for (qsizetype i = 0; i < size; ++i) {
        if (units[i] >= 0x80) {
            const QByteArray utf8 = text.toUtf8();
            return sqlite3_bind_text(stmt, place, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        ascii[std::size_t(i)] = char(units[i]);
    }
    return sqlite3_bind_text(stmt, place, ascii.data(), int(size), SQLITE_TRANSIENT);
}
} // namespace

void Database::bindAll(sqlite3_stmt* stmt, const SqlParams& params, const QString& sql) {
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != int(params.size()))
        throw DatabaseException(
            SQLITE_RANGE,
            QStringLiteral("statement expects %1 values, %2 given: %3").arg(expected).arg(params.size()).arg(sql));
    for (int i = 0; i < expected; ++i) {
        const SqlValue& v = params[std::size_t(i)];
        int rc = SQLITE_OK;
        switch (v.type()) {
        case SqlValue::Type::Null: rc = sqlite3_bind_null(stmt, i + 1); break;
        case SqlValue::Type::Integer: rc = sqlite3_bind_int64(stmt, i + 1, v.integer()); break;
        case SqlValue::Type::Real: rc = sqlite3_bind_double(stmt, i + 1, v.real()); break;
        case SqlValue::Type::Text: rc = bindText(stmt, i + 1, v.text()); break;
        case SqlValue::Type::Blob:
            rc = sqlite3_bind_blob(stmt, i + 1, v.bytes().constData(), int(v.bytes().size()), SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK) fail(rc, sql);
    }
}

namespace {
// Resets a cached statement however the run ends, so it can be used again, adding the engine's
// steps of the run to the connection's count.
struct StatementReset {
    sqlite3_stmt* stmt;
    std::atomic<quint64>& steps;
    ~StatementReset() {
        steps += quint64(sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1));
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};
} // namespace

ExecResult Database::execute(const QString& sql, const SqlParams& params, const QString& writtenTable,
                             ChangeKind kind) {
    std::unique_lock lock(m_mutex);
    return run(prepare(sql), params, sql, writtenTable, kind, lock);
}

ExecResult Database::executeCached(const StatementKey& key, const std::function<QString()>& buildSql,
                                   const SqlParams& params, const QString& writtenTable, ChangeKind kind) {
    std::unique_lock lock(m_mutex);
    if (!m_db) throw DatabaseException(SQLITE_MISUSE, QStringLiteral("database is closed"));
    sqlite3_stmt* stmt = nullptr;
    const auto it = m_keyed.find(key);
    if (it != m_keyed.end()) {
        stmt = it->second;
    } else {
        stmt = compile(buildSql().toUtf8());
        m_keyed.emplace(key, stmt);
    }
    return run(stmt, params, QString(), writtenTable, kind, lock);
}

ExecResult Database::run(sqlite3_stmt* stmt, const SqlParams& params, const QString& sql, const QString& writtenTable,
                         ChangeKind kind, std::unique_lock<ConnectionLock>& lock) {
    ExecResult result;
    lookBeforeRehearsedStatement(sql);
    refuseWrite(stmt, sql);
    {
        StatementReset reset{stmt, m_steps};
        bindAll(stmt, params, sql);
        const ChangeMark before = changeMark();
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) fail(rc, sql.isEmpty() ? QString::fromUtf8(sqlite3_sql(stmt)) : sql);
        result.changes = sqlite3_changes(m_db);
        result.lastInsertRowId = sqlite3_last_insert_rowid(m_db);
        checkUnreported(writesOf(stmt), before);
    }
    if (!writtenTable.isEmpty() && result.changes > 0) recordChange(writtenTable, kind);
    flushOutsideTransaction(lock);
    return result;
}

std::vector<ResultRow> Database::query(const QString& sql, const SqlParams& params) {
    std::lock_guard lock(m_mutex);
    lookBeforeRehearsedStatement(sql);
    sqlite3_stmt* stmt = prepare(sql);
    refuseWrite(stmt, sql);
    StatementReset reset{stmt, m_steps};
    bindAll(stmt, params, sql);
    std::vector<ResultRow> rows;
    const ChangeMark before = changeMark();
    // The engine compiles a statement again at its first step when the schema changed under it, so
    // its columns are read after that step.
    int rc = sqlite3_step(stmt);
    const int n = sqlite3_column_count(stmt);
    // The labels are made once per compiled statement: the engine's name texts stay where they are
    // until the statement is compiled again, so a moved name means new labels.
    StatementColumns& known = m_resultColumns[stmt];
    bool same = known.columns && int(known.names.size()) == n;
    for (int i = 0; same && i < n; ++i) same = known.names[std::size_t(i)] == sqlite3_column_name(stmt, i);
    if (!same) {
        auto made = std::make_shared<ResultColumns>();
        known.names.clear();
        for (int i = 0; i < n; ++i) {
            const char* name = sqlite3_column_name(stmt, i);
            known.names.push_back(name);
            const QString label = QString::fromUtf8(name);
            made->labels.append(label);
            if (!made->index.contains(label)) made->index.insert(label, i);
        }
        known.columns = std::move(made);
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        std::vector<SqlValue> values;
        values.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i) values.push_back(readColumn(stmt, i));
        rows.emplace_back(known.columns, std::move(values));
    }
    if (rc != SQLITE_DONE) fail(rc, sql);
    checkUnreported(writesOf(stmt), before);
    return rows;
}

void Database::queryEach(const QString& sql, const SqlParams& params,
                         const std::function<void(const RowView&)>& onRow) {
    std::lock_guard lock(m_mutex);
    lookBeforeRehearsedStatement(sql);
    sqlite3_stmt* stmt = prepare(sql);
    refuseWrite(stmt, sql);
    StatementReset reset{stmt, m_steps};
    bindAll(stmt, params, sql);
    const ChangeMark before = changeMark();
    const RowView row(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) onRow(row);
    if (rc != SQLITE_DONE) fail(rc, sql);
    checkUnreported(writesOf(stmt), before);
}

SqlValue Database::queryScalar(const QString& sql, const SqlParams& params) {
    const auto rows = query(sql, params);
    if (rows.empty() || rows.front().size() == 0) return SqlValue();
    return rows.front().at(0);
}

int Database::userVersion() {
    const SqlValue v = queryScalar(QStringLiteral("PRAGMA user_version;"));
    return v.type() == SqlValue::Type::Integer ? int(v.integer()) : 0;
}

void Database::setUserVersion(int version) { executeScript(QStringLiteral("PRAGMA user_version = %1;").arg(version)); }

void Database::registerFunction(const QString& name, int argumentCount, ScalarFunction function, bool deterministic) {
    std::lock_guard lock(m_mutex);
    if (!m_db) throw DatabaseException(SQLITE_MISUSE, QStringLiteral("database is closed"));
    auto* holder = new ScalarFunction(std::move(function));
    const QByteArray utf8 = name.toUtf8();
    int flags = SQLITE_UTF8;
    if (deterministic) flags |= SQLITE_DETERMINISTIC;
    const int rc = sqlite3_create_function_v2(m_db, utf8.constData(), argumentCount, flags, holder, callScalar, nullptr,
                                              nullptr, deleteScalar);
    if (rc != SQLITE_OK) fail(rc, name);
}

bool Database::inTransaction() const {
    std::lock_guard lock(m_mutex);
    return !m_levels.empty();
}

void Database::beginLevel(LevelKind kind) {
    // The other connections of this process writing the file go first, in the order they came.
    // The turn is waited for before the connection is held, so that a turn's holder can still
    // use this connection meanwhile.
    const bool outermost = m_txThread.load() != std::this_thread::get_id();
    if (outermost) takeWriteTurn(*this);
    std::unique_lock lock(m_mutex);
    Level level;
    if (m_levels.empty()) {
        // Lowered before the BEGIN (the engine keeps a transaction's sync level from its start),
        // with the connection held until the level is put back, so no other thread's transaction
        // ever commits at it.
        if (kind == LevelKind::unsynced && !m_readOnly) level.syncAfter = lowerSyncForOneCommit();
        // The write lock is taken at the start: a transaction that first reads and then writes
        // could otherwise meet another connection's commit between the two and fail at once
        // ("database is locked") instead of waiting its turn. A read-only connection's transaction
        // only reads, from one snapshot of the file.
        try {
            execPlain(m_readOnly ? "BEGIN TRANSACTION" : "BEGIN IMMEDIATE TRANSACTION");
        } catch (...) {
            putBackSync(level.syncAfter);
            giveWriteTurn(*this);
            throw;
        }
        m_txLock = std::move(lock); // the connection stays ours until the outermost level ends
        m_txThread = std::this_thread::get_id();
        if (!t_uncounted) ++m_transactionsBegun;
        level.flatInside = kind == LevelKind::allOrNothing;
    } else {
        // Inside another transaction its commit is that one's.
        if (kind == LevelKind::unsynced) kind = LevelKind::plain;
        const Level& outer = m_levels.back();
        level.ownSavepoint = kind != LevelKind::plain || !outer.flatInside;
        level.flatInside = kind == LevelKind::allOrNothing || outer.flatInside;
        if (level.ownSavepoint) execSavepoint("SAVEPOINT sp_" + QByteArray::number(qsizetype(m_levels.size())));
    }
    m_levels.push_back(std::move(level));
}

int Database::lowerSyncForOneCommit() {
    // Without the log a commit that is not synced can leave the file torn by a power cut; with it,
    // at most the commits since the last sync are undone, whole.
    if (queryScalar(QStringLiteral("PRAGMA journal_mode")).toText().compare(u"wal", Qt::CaseInsensitive) != 0) return -1;
    const int level = int(queryScalar(QStringLiteral("PRAGMA synchronous")).integer());
    if (level <= 1) return -1;
    execPlain("PRAGMA synchronous = NORMAL");
    return level;
}

void Database::putBackSync(int level) {
    if (level < 0 || !m_db) return;
    const QByteArray sql = "PRAGMA synchronous = " + QByteArray::number(level);
    try {
        execPlain(sql.constData());
    } catch (const std::exception& e) {
        // Outside a transaction the pragma has nothing to fail on; left lowered, the next commit
        // would not be synced, so it is said loudly.
        qCritical() << "Database: the sync level could not be put back:" << e.what();
    }
}

void Database::afterCommit(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_levels.empty()) {
            m_levels.back().afterCommit.push_back(std::move(work));
            return;
        }
    }
    std::vector<std::function<void()>> now;
    now.push_back(std::move(work));
    runAfterCommit(now);
}

void Database::runAfterCommit(std::vector<std::function<void()>>& work) {
    for (auto& piece : work) {
        try {
            piece();
        } catch (const std::exception& e) {
            qDebug() << "Database: ✗ after-commit work failed:" << e.what();
        } catch (...) {
            qDebug() << "Database: ✗ after-commit work failed";
        }
    }
}

void Database::commitLevel() {
    TableChangeSet committed;
    std::vector<std::function<void()>> afterwards;
    {
        std::lock_guard lock(m_mutex);
        // A part without a savepoint failed and its writes are still there: the caller's rollback,
        // once this throws, is the only way on.
        if (m_doomed)
            throw DatabaseException(SQLITE_ABORT,
                                    QStringLiteral("A part of this transaction failed: it can only be rolled back"));
        if (m_levels.size() > 1) {
            if (m_levels.back().ownSavepoint)
                execSavepoint("RELEASE sp_" + QByteArray::number(qsizetype(m_levels.size() - 1)));
            TableChangeSet inner = std::move(m_levels.back().changes);
            std::vector<std::function<void()>> innerWork = std::move(m_levels.back().afterCommit);
            m_levels.pop_back();
            for (auto& w : innerWork) m_levels.back().afterCommit.push_back(std::move(w));
            for (const TableChange& c : inner)
                for (ChangeKind k : {ChangeKind::Insert, ChangeKind::Update, ChangeKind::Delete})
                    if (c.has(k)) recordChange(c.table, k);
            return;
        }
        // A failing COMMIT throws here; the caller's rollback then ends the transaction.
        QElapsedTimer committing;
        committing.start();
        execPlain("COMMIT TRANSACTION");
        m_lastCommitNs = committing.nsecsElapsed();
        putBackSync(m_levels.back().syncAfter);
        giveWriteTurn(*this);
        notifyObservers(true);
        committed = std::move(m_levels.back().changes);
        afterwards = std::move(m_levels.back().afterCommit);
        m_levels.clear();
        m_txThread = std::thread::id();
        std::unique_lock<ConnectionLock> held = std::move(m_txLock);
    }
    // Listeners run without the connection held, so they may query it.
    if (!committed.empty()) fire(committed);
    runAfterCommit(afterwards);
}

void Database::rollbackLevel() {
    std::lock_guard lock(m_mutex);
    if (m_levels.empty()) return;
    if (m_levels.size() == 1) {
        const int syncAfter = m_levels.back().syncAfter;
        m_levels.clear();
        m_doomed.reset();
        if (m_db && !sqlite3_get_autocommit(m_db)) {
            try {
                execPlain("ROLLBACK TRANSACTION");
            } catch (const std::exception& e) {
                qDebug() << "Database: rollback failed:" << e.what();
            }
        }
        putBackSync(syncAfter);
        giveWriteTurn(*this);
        notifyObservers(false);
        m_txThread = std::thread::id();
        std::unique_lock<ConnectionLock> held = std::move(m_txLock);
        return;
    }
    const std::size_t index = m_levels.size() - 1;
    const bool own = m_levels.back().ownSavepoint;
    m_levels.pop_back();
    if (own) {
        if (m_doomed && *m_doomed >= index) m_doomed.reset();
        const QByteArray n = QByteArray::number(qsizetype(index));
        try {
            execSavepoint("ROLLBACK TO sp_" + n);
            execSavepoint("RELEASE sp_" + n);
        } catch (const std::exception& e) {
            qDebug() << "Database: savepoint rollback failed:" << e.what();
        }
    } else {
        // Nothing was undone: the nearest level that can undo it must roll back.
        std::size_t owner = index - 1;
        while (owner > 0 && !m_levels[owner].ownSavepoint) --owner;
        m_doomed = m_doomed ? std::min(*m_doomed, owner) : owner;
    }
    notifyObservers(false);
}
