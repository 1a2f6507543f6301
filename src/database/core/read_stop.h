#pragma once

#include <atomic>
#include <chrono>

// Cuts a long job's reads short once the job is told to stop. While a ReadStop lives, a statement
// that a read-only connection runs on this thread fails with kInterrupted within a few thousand of
// the engine's steps after `stop` is set, however long the statement would otherwise read; the
// writer's statements are never cut, as they are a job's steps, each whole or not at all. Scopes
// nest: the innermost one's flag is looked at.
class ReadStop {
public:
    explicit ReadStop(const std::atomic<bool>& stop);
    ~ReadStop();
    ReadStop(const ReadStop&) = delete;
    ReadStop& operator=(const ReadStop&) = delete;

    // The primary code a cut statement fails with (DatabaseException::code()).
    static constexpr int kInterrupted = 9;

    // For the engine's progress callback of a read-only connection: whether this thread's job was
    // told to stop.
    static bool stopAsked();

private:
    const std::atomic<bool>* m_outer;
};

// Has a long job's reads on this thread give way to the file's writes: while one lives, a read of
// the file from this thread (and every few thousand of a read-only connection's steps) waits while
// another thread holds a write turn (a bill being written), so that a bill's reads of the disk and
// its commit do not queue behind the job's. Each write is given a moment at most: a long one (a
// repair's own step, a restore) slows the job by that much only. The job's read keeps its place
// and its snapshot; only its pace gives. Scopes nest.
class ReadGivesWay {
public:
    ReadGivesWay();
    ~ReadGivesWay();
    ReadGivesWay(const ReadGivesWay&) = delete;
    ReadGivesWay& operator=(const ReadGivesWay&) = delete;

    // Whether one lives on this thread.
    static bool active();
    // Where one lives: waits while another thread holds a write turn, at most a moment; false when
    // the thread's job was told to stop meanwhile (ReadStop).
    static bool giveWay();
    // How many writes this thread's reads have given way to so far.
    static int waysGiven();
};
