#include "database/core/write_turns.h"

#include <QHash>
#include <QList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {
std::atomic<int> s_turnsHeld{0};     // by every thread of the process
std::atomic<quint64> s_turnsTaken{0};
thread_local int t_turnsHeld = 0;    // by this one
} // namespace

struct WriteTurns::State {
    std::mutex mutex; // a leaf: nothing else is locked while it is held
    std::condition_variable wake;
    quint64 nextTicket = 0; // the ticket the next caller draws
    quint64 serving = 0;    // the ticket whose turn it is
    // Tickets whose callers stopped waiting: their turn is passed on as soon as it comes.
    QList<quint64> abandoned;
    const void* owner = nullptr; // whose turn it is, while one is taken
    std::thread::id thread;      // and on which thread it was taken
    std::atomic<int> waiting{0}; // callers inside take() now

    void passOn() {
        ++serving;
        while (abandoned.removeOne(serving)) ++serving;
    }
};

WriteTurns::WriteTurns() : m_state(new State) {}
WriteTurns::~WriteTurns() { delete m_state; }

WriteTurns& WriteTurns::forFile(const QString& path) {
    // Never destroyed: a connection that a thread of its own closes while the process ends (the
    // log's fold, whose shop a static held) still takes and gives its turn after the statics are gone.
    static auto* registryMutex = new std::mutex;
    static auto* registry = new QHash<QString, std::shared_ptr<WriteTurns>>;
    std::lock_guard lock(*registryMutex);
    std::shared_ptr<WriteTurns>& turns = (*registry)[path];
    if (!turns) turns = std::make_shared<WriteTurns>();
    return *turns;
}

bool WriteTurns::take(const void* owner, std::chrono::milliseconds patience) {
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    if (s.owner && s.thread == std::this_thread::get_id()) return false;
    const quint64 ticket = s.nextTicket++;
    ++s.waiting;
    const bool taken = s.wake.wait_for(lock, patience, [&] { return s.serving == ticket && !s.owner; });
    --s.waiting;
    if (taken) {
        s.owner = owner;
        s.thread = std::this_thread::get_id();
        ++t_turnsHeld;
        ++s_turnsHeld;
        ++s_turnsTaken;
        return true;
    }
    if (s.serving == ticket) {
        s.passOn();
    } else {
        s.abandoned.append(ticket);
    }
    lock.unlock();
    s.wake.notify_all();
    return false;
}

int WriteTurns::waiting() const { return m_state->waiting.load(); }

bool WriteTurns::heldByAnotherThread() { return s_turnsHeld.load(std::memory_order_relaxed) > t_turnsHeld; }

quint64 WriteTurns::turnsTaken() { return s_turnsTaken.load(std::memory_order_relaxed); }

void WriteTurns::giveIfHeld(const void* owner) {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        if (!owner || s.owner != owner) return;
        // Given on the thread that took it (a transaction's end on its own thread).
        --t_turnsHeld;
        --s_turnsHeld;
        s.owner = nullptr;
        s.thread = std::thread::id();
        s.passOn();
    }
    s.wake.notify_all();
}
