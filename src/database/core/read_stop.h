#pragma once

#include <atomic>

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
