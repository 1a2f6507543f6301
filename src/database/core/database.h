#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "database/core/database_error.h"
#include "database/core/result_row.h"
#include "database/core/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;
class RowView;

// What a write did to a table, for the change notifications.
enum class ChangeKind { Insert = 1, Update = 2, Delete = 4 };

struct TableChange {
    QString table;
    int kinds = 0; // bit set of ChangeKind
    bool has(ChangeKind k) const { return (kinds & int(k)) != 0; }
};

// One notification: every table written by one committed transaction (or one statement outside a
// transaction), each named once.
using TableChangeSet = std::vector<TableChange>;
using ChangeListener = std::function<void(const TableChangeSet&)>;

// Told of every row a statement inserts, updates or deletes, while the statement runs (under the
// connection), and of every rollback, after which rows read during the transaction may be stale.
// Some writes change rows the engine's row-change hook does not name: a DELETE without WHERE
// empties the table at once, an UPDATE that assigns row ids names only the new id, and a REPLACE
// deletes the row it conflicts with silently. After such a statement, still under the connection,
// `unreportedChanges` names each table it wrote: anything read of those tables may be stale.
class RowChangeObserver {
public:
    virtual ~RowChangeObserver() = default;
    virtual void rowChanged(const char* table, qint64 rowId) = 0;
    virtual void unreportedChanges(const QString& table) = 0;
    virtual void rolledBack() = 0;
    virtual void committed() = 0;
};

using ScalarFunction = std::function<SqlValue(const std::vector<SqlValue>& args)>;

struct ExecResult {
    qint64 changes = 0;
    qint64 lastInsertRowId = 0;
};

// One SQLite connection (SQLCipher). Every statement goes through it, serialised: a statement holds
// the connection for its run, a transaction for its whole body on the thread that opened it, so
// statements of other threads wait until it ends.
class Database {
public:
    // Opens read-write, creating the file when missing. With a passphrase the key statement runs
    // first and a probe proves the key fits; a probe failure throws the engine's error.
    static std::unique_ptr<Database> open(const QString& path, const QString& passphrase = QString());
    // Opens without the key statement and without the probe; the caller keys and probes itself.
    // Read-write opening creates a missing file; a read-only one never writes the file, not even
    // to fold a write-ahead log into it when it closes, and refuses every write statement with
    // kReadOnly before it runs.
    static std::unique_ptr<Database> openUnkeyed(const QString& path, bool readOnly = false);
    // How long a statement waits for a lock another connection holds before it fails.
    static constexpr int kBusyTimeoutMs = 5000;
    // Runs the key statement. Must come before any other statement on the connection.
    void applyKey(const QString& passphrase);
    // The file's key as derived already (derived_key::of): no derivation of its own.
    void applyDerivedKey(const QByteArray& hexKey);
    // The probe: a read of the schema, which fails when the key does not fit the file.
    void probe();
    ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return m_path; }
    bool isReadOnly() const { return m_readOnly; }
    bool isOpen() const;
    void close();

    // Runs SQL text of one or more statements with no parameters and announces nothing
    // (schema creation and upgrade steps).
    void executeScript(const QString& sql);

    // Told, on the failing statement's thread and under the connection, each time the engine says
    // the file's bytes are wrong (corrupt, or not a database). It must only take note and return.
    void setDamageHook(std::function<void()> hook);
    // From now on every statement that would write fails with DamagedDatabaseException(message)
    // before it changes anything; reads go on. Waits for a statement or transaction under way.
    void refuseWrites(const QString& message);
    bool writesRefused() const { return m_writesRefused.load(); }

    // Runs one statement with bound values. A write that names `writtenTable` and changes rows is
    // announced to the listeners with `kind`.
    ExecResult execute(const QString& sql, const SqlParams& params = {}, const QString& writtenTable = QString(),
                       ChangeKind kind = ChangeKind::Update);

    // As execute(), for a statement the caller names by a key instead of by its text: the text is
    // built (by `buildSql`) and prepared only the first time the key is seen.
    struct StatementKey {
        const void* owner = nullptr;
        quint64 a = 0;
        quint64 b = 0;
        int op = 0;
        bool operator==(const StatementKey& o) const { return owner == o.owner && a == o.a && b == o.b && op == o.op; }
    };
    ExecResult executeCached(const StatementKey& key, const std::function<QString()>& buildSql, const SqlParams& params,
                             const QString& writtenTable, ChangeKind kind);

    // Runs one query and returns all of its rows.
    std::vector<ResultRow> query(const QString& sql, const SqlParams& params = {});
    // Runs one query and hands each row to `onRow` in place, as it is stepped, without copying it
    // (see RowView): for readers of many rows that keep only a little of each. An exception from
    // `onRow` ends the query and goes on. The connection is held meanwhile.
    void queryEach(const QString& sql, const SqlParams& params, const std::function<void(const RowView&)>& onRow);
    // Runs a query that yields one value in its first column (NULL when there is no row).
    SqlValue queryScalar(const QString& sql, const SqlParams& params = {});
    // The engine's steps of every statement run with bound values on the connection so far: what
    // reads cost in rows visited, the same on every machine and under any load.
    quint64 stepsRun() const { return m_steps.load(); }

    int userVersion();
    void setUserVersion(int version);

    // Registers a scalar SQL function on this connection.
    void registerFunction(const QString& name, int argumentCount, ScalarFunction function, bool deterministic = true);

    // Runs `body` in a transaction: BEGIN/COMMIT at the outermost level, a savepoint inside another
    // transaction. A throwing body rolls back its own level and the exception goes on.
    template <class F>
    auto transaction(F&& body) -> decltype(body()) {
        return runLevel(LevelKind::plain, std::forward<F>(body));
    }

    // As transaction(), for a body that is kept whole or not at all: the transaction() levels inside
    // it open no savepoint of their own, since each would copy every page it then writes once more
    // (encrypted) only to be undone with the whole. One of them failing leaves its writes in place
    // and dooms the body: nothing inside commits after that, and only the body's rollback ends it.
    // A part whose failure is caught and gone on from uses savepoint().
    template <class F>
    auto allOrNothing(F&& body) -> decltype(body()) {
        return runLevel(LevelKind::allOrNothing, std::forward<F>(body));
    }

    // As transaction(), but its own savepoint (or the transaction) even inside allOrNothing(): for a
    // part whose failure its caller catches and lets pass.
    template <class F>
    auto savepoint(F&& body) -> decltype(body()) {
        return runLevel(LevelKind::savepoint, std::forward<F>(body));
    }

    // As transaction(), for an outermost transaction that writes only what can be made again from
    // the file (a background fill's step, whose progress moves in the same transaction): with the
    // write-ahead log its commit does not wait for the log's sync. A power cut may undo it and the
    // like of it after it, never a commit synced later, whose sync takes the frames before it too;
    // and a disk slow to sync holds nobody behind such a step. Inside another transaction, or
    // without the log, it is transaction().
    template <class F>
    auto unsyncedTransaction(F&& body) -> decltype(body()) {
        return runLevel(LevelKind::unsynced, std::forward<F>(body));
    }

    // Runs one statement of its own (no transaction may be open on this thread) that gives way to
    // any other use of the connection: a long build the file can do without for a while. Looked at
    // every thousand or so of the engine's steps, it ends with a DatabaseException of code
    // kGaveWay as soon as `stop` says so or (with `toOtherUses`) another thread waits for this
    // connection or another connection of this process for the file's write turn; the engine then
    // undoes the statement whole. Only this statement is ever cut: the look is in place only while
    // it runs.
    void executeGivingWay(const QString& sql, const std::function<bool()>& stop, bool toOtherUses = true);
    static constexpr int kGaveWay = 9; // the engine's code of an interrupted statement

    // Runs `body` as a write that is never kept: a transaction of its own (none may be open on this
    // thread), always rolled back at its end, so nothing it wrote reaches the file or its log and
    // none of its after-commit work or change notifications happen. What it leaves is only what it
    // read and compiled, in this connection's own caches: what a write to come needs warm. It gives
    // way: each of its statements first looks whether `stop` says so, or another thread waits for
    // this connection or for the file's write turn, and if so fails with a DatabaseException of code
    // kGaveWay instead of running; a statement that would find no transaction open fails too. Not
    // counted in transactionsBegun. True when `body` ran to its end, false when it gave way; any
    // other failure of `body` goes on once all is undone.
    bool rehearse(const std::function<void()>& body, const std::function<bool()>& stop);
    // Whether the calling thread's transaction on this connection is a rehearsal.
    bool rehearsingOnThisThread() const { return m_rehearsalThread.load() == std::this_thread::get_id(); }
    // Whether another thread waits for this connection, or another connection of this process for
    // the file's write turn (a moment's view).
    bool othersWaiting() const;
    // How many outermost transactions this connection has begun, ever, on threads other than
    // those marked by uncountThisThread (a background job's own): such a job sees by it whether
    // anyone else wrote since it last looked.
    quint64 transactionsBegun() const { return m_transactionsBegun.load(); }
    static void uncountThisThread();
    // How long the last outermost COMMIT took, in ms (the log's sync is most of it): what of a
    // background step's time was its commit rather than its work.
    double lastCommitMs() const { return double(m_lastCommitNs.load()) / 1e6; }

    bool inTransaction() const;
    // Whether the calling thread has a transaction open on this connection.
    bool inTransactionOnThisThread() const { return m_txThread.load() == std::this_thread::get_id(); }

    // Runs `work` once the outermost transaction open on this connection commits, or at once when
    // none is open. Work registered inside a level that rolls back is dropped with it. Work runs in
    // the order it was registered, without the connection held, on the committing thread; a failure
    // of one piece is logged and the rest still run.
    void afterCommit(std::function<void()> work);

    // After each commit `handOff` is told the pages the write-ahead log now holds, instead of the
    // engine folding the log into the file inside that commit: on the committing thread, with the
    // connection held, so it only passes the work on; returning false has a commit that leaves the
    // log at `frames` pages or more fold it itself, as without this, and then tells `folded` how many
    // of the log's pages are in the file. An empty `handOff` gives the folding back to the engine.
    void setLogHandOff(int frames, std::function<bool(int logFrames)> handOff,
                       std::function<void(int foldedFrames)> folded = {});
    // Folds into the file what of the write-ahead log no reader still needs, waiting for no one
    // (the engine's passive checkpoint); false when the engine refused. Gives, when asked, the
    // pages the log holds and how many of them are now in the file.
    bool foldLog(int* logFrames = nullptr, int* foldedFrames = nullptr);

    int addChangeListener(ChangeListener listener);
    void removeChangeListener(int id);

    // Observers of row changes; an observer must outlive its registration.
    void addRowChangeObserver(RowChangeObserver* observer);
    void removeRowChangeObserver(RowChangeObserver* observer);

    // Marks a table as written by the statement just run (for writes run through execute() without
    // naming a table, or several tables by one statement).
    void announce(const QString& table, ChangeKind kind);

private:
    explicit Database(QString path);

    // The connection's lock, counting the threads that wait for it (what a statement that gives
    // way looks at). Taking it again on the thread that holds it never counts.
    class ConnectionLock {
    public:
        void lock() {
            if (m_mutex.try_lock()) return;
            ++m_waiting;
            m_mutex.lock();
            --m_waiting;
        }
        bool try_lock() { return m_mutex.try_lock(); }
        void unlock() { m_mutex.unlock(); }
        int waiting() const { return m_waiting.load(); }

    private:
        std::recursive_mutex m_mutex;
        std::atomic<int> m_waiting{0};
    };

    enum class LevelKind { plain, allOrNothing, savepoint, unsynced };
    struct Level {
        TableChangeSet changes;
        std::vector<std::function<void()>> afterCommit;
        bool ownSavepoint = true; // BEGIN or a SAVEPOINT was run for it
        bool flatInside = false;  // plain levels inside open no savepoint
        int syncAfter = -1;       // the connection's sync level to put back once it ends, if lowered
    };
    template <class F>
    auto runLevel(LevelKind kind, F&& body) -> decltype(body()) {
        beginLevel(kind);
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                commitLevel();
            } else {
                auto result = body();
                commitLevel();
                return result;
            }
        } catch (...) {
            rollbackLevel();
            throw;
        }
    }
    static void runAfterCommit(std::vector<std::function<void()>>& work);

    sqlite3_stmt* prepare(const QString& sql);
    sqlite3_stmt* compile(const QByteArray& utf8);
    void finalize(sqlite3_stmt* stmt);
    ExecResult run(sqlite3_stmt* stmt, const SqlParams& params, const QString& sql, const QString& writtenTable,
                   ChangeKind kind, std::unique_lock<ConnectionLock>& lock);
    void bindAll(sqlite3_stmt* stmt, const SqlParams& params, const QString& sql);
    [[noreturn]] void fail(int rc, const QString& sql);
    // Throws kReadOnly for a statement that would write, on a read-only connection.
    void refuseWrite(sqlite3_stmt* stmt, const QString& sql) const;
    void execPlain(const char* sql, bool showSql = true);
    // For an unsynced transaction about to begin (the connection held): the sync level lowered to
    // the log's own when it is above it, and the level to put back (-1: none lowered).
    int lowerSyncForOneCommit();
    void putBackSync(int level);
    // SAVEPOINT, RELEASE and ROLLBACK TO by a prepared statement kept for the text.
    void execSavepoint(const QByteArray& sql);
    // Before each statement of a rehearsal on its thread: the transaction still open, and no one to
    // give way to.
    void lookBeforeRehearsedStatement(const QString& sql);

    void beginLevel(LevelKind kind);
    void commitLevel();
    void rollbackLevel();
    void recordChange(const QString& table, ChangeKind kind);
    void flushOutsideTransaction(std::unique_lock<ConnectionLock>& lock);
    void fire(const TableChangeSet& changes);

    QString m_path;
    sqlite3* m_db = nullptr;
    bool m_readOnly = false;
    std::atomic<bool> m_writesRefused = false;
    QString m_refusalMessage; // set once, before m_writesRefused
    std::function<void()> m_damageHook;
    int m_handOffFrames = 0;
    std::function<bool(int)> m_logHandOff; // read by the commit's hook, under the connection
    std::function<void(int)> m_logFolded;
    // Tells the damage hook when `rc` says the bytes are wrong; throws the refusal for a write
    // the authorizer denied because writes are refused.
    void noteFailure(int rc);
    mutable ConnectionLock m_mutex;
    std::unique_lock<ConnectionLock> m_txLock;       // held by the outermost transaction
    std::atomic<std::thread::id> m_txThread;         // the thread of the outermost transaction
    std::vector<Level> m_levels;                     // open transaction levels
    // The level, by index, that a failed level without a savepoint dooms: it may only roll back.
    std::optional<std::size_t> m_doomed;
    TableChangeSet m_pendingOutside;                 // a statement run outside any transaction
    QHash<QString, sqlite3_stmt*> m_statements;
    struct KeyHash {
        std::size_t operator()(const StatementKey& k) const {
            return std::hash<const void*>{}(k.owner) ^ (k.a * 0x9e3779b97f4a7c15ULL) ^ (k.b * 31) ^ std::size_t(k.op);
        }
    };
    std::unordered_map<StatementKey, sqlite3_stmt*, KeyHash> m_keyed;

    static void onRowChange(void* self, int op, const char* database, const char* table, long long rowId);
    static int onLogCommit(void* self, sqlite3* db, const char* database, int frames);
    void notifyObservers(bool committed);

    // What a statement writes, learnt from the engine's authorizer while it is prepared.
    struct StatementWrites {
        QStringList tables;
        bool assignsRowIds = false; // sets a table's INTEGER PRIMARY KEY (its row id)
        bool replaces = false;      // OR REPLACE / REPLACE INTO
        std::vector<std::pair<QString, QString>> updatedColumns;
    };
    static int onAuthorize(void* self, int action, const char* a, const char* b, const char* database,
                           const char* trigger);
    void settleWrites(StatementWrites& writes, const QByteArray& sql);
    // Where rows counted as changed outnumber the rows the hook named, or the statement is of a kind
    // whose changes the hook misreports, the observers hear of each table it wrote.
    struct ChangeMark {
        unsigned total = 0;
        quint64 reported = 0;
    };
    ChangeMark changeMark() const;
    void checkUnreported(const StatementWrites* writes, const ChangeMark& before);
    const StatementWrites* writesOf(sqlite3_stmt* stmt) const {
        const auto it = m_writes.find(stmt);
        return it == m_writes.end() ? nullptr : &it->second;
    }

    StatementWrites* m_collecting = nullptr; // the statement being prepared
    std::unordered_map<sqlite3_stmt*, StatementWrites> m_writes;
    // The labels of each prepared statement's result, shared by the rows it gives, and the engine's
    // name texts they were made from.
    struct StatementColumns {
        std::vector<const char*> names;
        std::shared_ptr<const ResultColumns> columns;
    };
    std::unordered_map<sqlite3_stmt*, StatementColumns> m_resultColumns;
    quint64 m_reportedRows = 0; // rows named by the row-change hook, ever
    std::atomic<quint64> m_steps = 0;
    std::atomic<quint64> m_transactionsBegun = 0;
    std::atomic<qint64> m_lastCommitNs = 0;
    static thread_local bool t_uncounted;
    std::atomic<std::thread::id> m_rehearsalThread;         // the thread of a rehearsal under way
    const std::function<bool()>* m_rehearsalStop = nullptr; // its stop, read on that thread only
    bool m_rehearsalGaveWay = false;                        // one of its statements gave way

    std::mutex m_observerMutex;
    std::vector<RowChangeObserver*> m_observers;

    std::mutex m_listenerMutex;
    std::vector<std::pair<int, ChangeListener>> m_listeners;
    int m_nextListenerId = 1;
};
