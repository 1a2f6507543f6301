// A write rehearsed and never kept: what the counter's first bill would otherwise compile and read
// for the first time, done once beforehand while the counter is quiet, and given up the moment
// anyone else wants the connection.
#include "database/core/database.h"

#include <sqlite3.h>

bool Database::rehearse(const std::function<void()>& body, const std::function<bool()>& stop) {
    if (inTransactionOnThisThread())
        throw DatabaseException(SQLITE_MISUSE, QStringLiteral("A rehearsal must be a transaction of its own"));
    if (m_readOnly) throw DatabaseException(SQLITE_READONLY, QStringLiteral("The connection is read-only"));
    // Nobody else's write: the background jobs that wait for a quiet spell see it unbroken.
    const bool wasUncounted = t_uncounted;
    t_uncounted = true;
    try {
        beginLevel(LevelKind::allOrNothing);
    } catch (...) {
        t_uncounted = wasUncounted;
        throw;
    }
    t_uncounted = wasUncounted;
    {
        std::lock_guard lock(m_mutex);
        // Whatever the body runs, the engine never commits: a commit asked for turns into a rollback.
        sqlite3_commit_hook(
            m_db, [](void*) { return 1; }, nullptr);
        m_rehearsalStop = &stop;
        m_rehearsalGaveWay = false;
        m_rehearsalThread = std::this_thread::get_id();
    }
    bool gaveWay = false;
    const auto undo = [&] {
        std::lock_guard lock(m_mutex);
        gaveWay = m_rehearsalGaveWay;
        m_rehearsalThread = std::thread::id();
        m_rehearsalStop = nullptr;
        // Every level the body opened has ended with it; the rollback of the outermost one undoes
        // whatever is left regardless, its after-commit work and notifications dropped with it.
        if (m_levels.size() > 1) m_levels.erase(m_levels.begin() + 1, m_levels.end());
        rollbackLevel();
        if (m_db) sqlite3_commit_hook(m_db, nullptr, nullptr);
    };
    try {
        body();
    } catch (const DatabaseException& e) {
        undo();
        if (e.code() == kGaveWay && gaveWay) return false;
        throw;
    } catch (...) {
        undo();
        throw;
    }
    undo();
    // A part of the body may have caught the statement that gave way and gone on.
    return !gaveWay;
}

void Database::lookBeforeRehearsedStatement(const QString& sql) {
    if (!rehearsingOnThisThread()) return;
    // The engine ends a transaction by itself after some failures: what came after would be
    // written for good.
    if (!m_db || sqlite3_get_autocommit(m_db))
        throw DatabaseException(SQLITE_MISUSE, QStringLiteral("A rehearsal's transaction has ended"), sql);
    if ((m_rehearsalStop && *m_rehearsalStop && (*m_rehearsalStop)()) || othersWaiting()) {
        m_rehearsalGaveWay = true;
        throw DatabaseException(kGaveWay, QStringLiteral("The rehearsal gave way"), sql);
    }
}
