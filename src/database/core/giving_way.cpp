// A statement that gives way to every other use of the connection: an index the file lacks built
// while the counter is quiet, and given up the moment a bill asks for the writer.
#include "database/core/database.h"
#include "database/core/write_turns.h"

#include <mutex>
#include <sqlite3.h>

static_assert(Database::kGaveWay == SQLITE_INTERRUPT);

namespace {

// Steps of the engine between two looks: a few microseconds of work, a look costs two atomic reads.
constexpr int kStepsBetweenLooks = 1000;

struct GivingWay {
    const Database* db; // none: it gives way only when stopped
    const std::function<bool()>* stop;
};

int giveWayWhenAsked(void* p) {
    const auto* g = static_cast<const GivingWay*>(p);
    return (g->db && g->db->othersWaiting()) || (*g->stop && (*g->stop)()) ? 1 : 0;
}

bool takesTurns(const Database& db) {
    return !db.isReadOnly() && !db.path().isEmpty() && !db.path().startsWith(u":memory:");
}

} // namespace

thread_local bool Database::t_uncounted = false;

void Database::uncountThisThread() { t_uncounted = true; }

bool Database::othersWaiting() const {
    if (m_mutex.waiting() > 0) return true;
    return takesTurns(*this) && WriteTurns::forFile(m_path).waiting() > 0;
}

void Database::executeGivingWay(const QString& sql, const std::function<bool()>& stop, bool toOtherUses) {
    // Cut short, the engine undoes the whole transaction, not only the statement: inside a caller's
    // transaction that would leave the caller writing on with nothing open.
    if (inTransactionOnThisThread())
        throw DatabaseException(SQLITE_MISUSE, QStringLiteral("A statement that gives way must be a transaction of its own"),
                                sql);
    if (m_readOnly) throw DatabaseException(SQLITE_READONLY, QStringLiteral("The connection is read-only"), sql);
    // In turn behind the other connections' writes, as a transaction would be; the turn is held
    // until the statement has ended and the connection is free again.
    WriteTurns* turns = takesTurns(*this) ? &WriteTurns::forFile(m_path) : nullptr;
    if (turns) turns->take(this, std::chrono::milliseconds(60000));
    struct TurnBack {
        WriteTurns* turns;
        const Database* db;
        ~TurnBack() {
            if (turns) turns->giveIfHeld(db);
        }
    } turnBack{turns, this};
    std::lock_guard lock(m_mutex);
    if (!m_db) throw DatabaseException(SQLITE_MISUSE, QStringLiteral("database is closed"), sql);
    // Another thread's transaction on this connection ended before the lock came to us; one may
    // not be open now, or the statement would run inside it.
    if (!m_levels.empty())
        throw DatabaseException(SQLITE_MISUSE, QStringLiteral("A transaction is open on the connection"), sql);
    const GivingWay giving{toOtherUses ? this : nullptr, &stop};
    sqlite3_progress_handler(m_db, kStepsBetweenLooks, giveWayWhenAsked, const_cast<GivingWay*>(&giving));
    struct HandlerOff {
        sqlite3* db;
        ~HandlerOff() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
    } handlerOff{m_db};
    const QByteArray utf8 = sql.toUtf8();
    execPlain(utf8.constData());
}
