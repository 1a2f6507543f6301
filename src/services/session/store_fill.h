#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class AppDatabase;
class DatabaseService;

// Fills the derived stores an opening left to the background (background_fill), once the first
// screen is drawn: a step at a time on the file's writer, each one short write transaction with a
// pause after it, so a bill waits at most for one step; and the screens' indexes the opening left,
// first, each built in such steps too (index_steps). A close or a kill leaves the committed steps;
// the next opening's fill goes on from there.
class StoreFill {
public:
    explicit StoreFill(DatabaseService& database);
    // Stops the fill after its step under way and waits for its thread.
    ~StoreFill();
    StoreFill(const StoreFill&) = delete;
    StoreFill& operator=(const StoreFill&) = delete;

    // A file opened: its stores are filled once the first screen is shown (at once if it was).
    void fileOpened();
    void firstScreenShown();
    // Waits until no fill runs nor is waiting to start (tests and benchmarks).
    void waitUntilIdle();
    // The longest step this fill has taken so far, in ms.
    double longestStepMs() const { return m_longestStepMs.load(); }
    // How long no one else must have begun a write on the file's writer before an index the
    // opening left is built (a few seconds; tests make it short).
    void setQuietSpell(std::chrono::milliseconds quiet);

private:
    void work();
    bool mayStart() const;
    void fill(AppDatabase& db);
    // Whether the fill is to end (a close, or another file opened): an index's build gives way.
    bool leaveAsked();

    DatabaseService& m_database;
    // Guards everything below; never held while a step runs.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_firstScreenShown = false;
    bool m_pending = false;
    bool m_running = false;
    bool m_stopping = false;
    std::chrono::milliseconds m_quietSpell{3000};
    std::atomic<double> m_longestStepMs{0};
    std::thread m_thread; // made at the first fill asked for, ended by the destructor
};
