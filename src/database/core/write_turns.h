#pragma once

#include <QString>
#include <chrono>

// Turns at writing one file, first come first served, for the connections of this process.
// The engine's own wait for the write lock polls with growing sleeps, while a connection that just
// committed takes the lock again within microseconds: under load, a connection writing bill after
// bill could keep another one out past its busy timeout and make that one's bill fail with
// "database is locked". Taking a turn here before the write lock hands the lock over in order.
// Other processes still meet the engine's busy timeout.
class WriteTurns {
public:
    // The turns of the file at `path`, kept for the life of the process (one small set per file).
    static WriteTurns& forFile(const QString& path);

    // Waits for the turn of `owner` (a connection), at most `patience`; says whether it holds the
    // turn. A caller whose wait ran out goes on without a turn, as it would without this (the
    // engine's busy timeout decides), and a thread whose turn it already is through another
    // connection does so at once rather than wait for itself.
    bool take(const void* owner, std::chrono::milliseconds patience);
    // Ends the turn of `owner` when it holds one, letting the next caller in.
    void giveIfHeld(const void* owner);
    // How many callers wait for a turn now (read without the turns' lock: a moment's view).
    int waiting() const;
    // Whether a thread other than the calling one holds a turn of any file now (a moment's view,
    // read without a lock).
    static bool heldByAnotherThread();
    // How many turns have been taken in the process so far: which write holds the turn now.
    static quint64 turnsTaken();

    WriteTurns();
    ~WriteTurns();
    WriteTurns(const WriteTurns&) = delete;
    WriteTurns& operator=(const WriteTurns&) = delete;

private:
    struct State;
    State* m_state;
};
