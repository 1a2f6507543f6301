/*
 * Each lane's thread sleeps on one condition variable shared with waitIdle(), takes work from the
 * front of its deque under the shared mutex, and runs it unlocked.
 */
#include "services/books/posting_queue.h"

#include <QDebug>

PostingQueue::~PostingQueue() {
    {
        std::unique_lock lock(m_mutex);
        for (auto& [db, lane] : m_lanes) lane->stopping = true;
        m_changed.notify_all();
    }
    // Joined with the mutex released, since a lane needs it to drain its deque and return.
    for (auto& [db, lane] : m_lanes)
        if (lane->thread.joinable()) lane->thread.join();
}

void PostingQueue::post(const std::shared_ptr<AppDatabase>& db, std::function<void()> work) {
    std::unique_lock lock(m_mutex);
    auto& lane = m_lanes[db.get()];
    if (!lane) {
        lane = std::make_unique<Lane>();
        // The lane lives on the heap and stays in the map until destruction, so this pointer
        // outlasts later insertions.
        Lane* raw = lane.get();
        raw->thread = std::thread([this, raw] { run(*raw); });
    }
    lane->work.push_back([db, work = std::move(work)] { work(); });
    // Wakes all waiters: notify_one could pick another lane or waitIdle() and leave this work
    // asleep.
    m_changed.notify_all();
}

void PostingQueue::waitIdle() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] {
        // An empty deque is not enough, as running work has already been popped. Called from
        // inside a posting, this would wait forever on its own lane.
        for (const auto& [db, lane] : m_lanes)
            if (lane->busy || !lane->work.empty()) return false;
        return true;
    });
}

void PostingQueue::run(Lane& lane) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return lane.stopping || !lane.work.empty(); });
        // Work already handed in still runs at shutdown: each posting is a record's only chance
        // before the journal rebuild.
        if (lane.work.empty()) return;
        std::function<void()> next = std::move(lane.work.front());
        lane.work.pop_front();
        lane.busy = true;
        // Unlocked so that other lanes run meanwhile and the work itself may call post().
        lock.unlock();
        try {
            next();
        } catch (const std::exception& e) {
            qDebug() << "PostingQueue: ✗ posting failed:" << e.what();
        } catch (...) {
            qDebug() << "PostingQueue: ✗ posting failed";
        }
        next = nullptr; // lets go of the database handle before the lane counts as idle
        lock.lock();
        lane.busy = false;
        m_changed.notify_all();
    }
}
