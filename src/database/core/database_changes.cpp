// Which tables a connection's writes changed, told to its listeners once each write is
// committed (or at once outside a transaction).
#include "database/core/database.h"

#include <QDebug>
#include <algorithm>
#include <mutex>

void Database::recordChange(const QString& table, ChangeKind kind) {
    // Inside a transaction the change stays with the innermost open level; outside one it waits in
    // m_pendingOutside for flushOutsideTransaction().
    TableChangeSet& target = m_levels.empty() ? m_pendingOutside : m_levels.back().changes;
    for (TableChange& c : target) {
        if (c.table == table) {
            // Kinds add up as bits: an Insert (1) followed by a Delete (4) leaves one entry with
            // 5.
            c.kinds |= int(kind);
            return;
        }
    }
    target.push_back({table, int(kind)});
}

void Database::announce(const QString& table, ChangeKind kind) {
    std::unique_lock lock(m_mutex);
    recordChange(table, kind);
    flushOutsideTransaction(lock);
}

void Database::flushOutsideTransaction(std::unique_lock<ConnectionLock>& lock) {
    if (!m_levels.empty() || m_pendingOutside.empty()) return;
    TableChangeSet changes = std::move(m_pendingOutside);
    m_pendingOutside.clear();
    // Listeners run without this lock, so the pending set is emptied first; the caller gets its
    // lock back released.
    lock.unlock();
    fire(changes);
}

void Database::fire(const TableChangeSet& changes) {
    std::vector<std::pair<int, ChangeListener>> listeners;
    {
        std::lock_guard l(m_listenerMutex);
        // Called from a copy, since m_listenerMutex is not recursive and a listener may add or
        // remove listeners. One removed meanwhile can still get this notification.
        listeners = m_listeners;
    }
    for (auto& [id, listener] : listeners) {
        try {
            listener(changes);
        } catch (const std::exception& e) {
            qDebug() << "Database: change listener failed:" << e.what();
        }
    }
}

int Database::addChangeListener(ChangeListener listener) {
    std::lock_guard l(m_listenerMutex);
    const int id = m_nextListenerId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void Database::removeChangeListener(int id) {
    std::lock_guard l(m_listenerMutex);
    // An unknown id removes nothing.
    std::erase_if(m_listeners, [id](const auto& p) { return p.first == id; });
}
