#include "database/core/read_stop.h"

#include <sqlite3.h>
#include <thread>

#include "database/core/write_turns.h"

static_assert(ReadStop::kInterrupted == SQLITE_INTERRUPT);

namespace {
thread_local const std::atomic<bool>* t_stop = nullptr;
thread_local int t_givesWay = 0;
} // namespace

ReadStop::ReadStop(const std::atomic<bool>& stop) : m_outer(t_stop) { t_stop = &stop; }

ReadStop::~ReadStop() { t_stop = m_outer; }

bool ReadStop::stopAsked() { return t_stop && t_stop->load(std::memory_order_relaxed); }

ReadGivesWay::ReadGivesWay() { ++t_givesWay; }

ReadGivesWay::~ReadGivesWay() { --t_givesWay; }

bool ReadGivesWay::active() { return t_givesWay > 0; }

namespace {
// A long write (a repair's own step) slows the read rather than stopping it.
constexpr auto kMostGivenWay = std::chrono::milliseconds(100);
constexpr auto kLookAgain = std::chrono::microseconds(200);
thread_local quint64 t_lastWrite = 0; // the write last given way to, by its turn's number
thread_local std::chrono::microseconds t_givenToLast{0};
thread_local int t_waysGiven = 0;
} // namespace

bool ReadGivesWay::giveWay() {
    if (t_givesWay <= 0 || !WriteTurns::heldByAnotherThread()) return !ReadStop::stopAsked();
    // The write holding the turn now, given at most kMostGivenWay in all however often it is met.
    const quint64 write = WriteTurns::turnsTaken();
    if (write == t_lastWrite && t_givenToLast >= kMostGivenWay) return !ReadStop::stopAsked();
    if (write != t_lastWrite) {
        t_lastWrite = write;
        t_givenToLast = std::chrono::microseconds(0);
        ++t_waysGiven;
    }
    const auto from = std::chrono::steady_clock::now();
    while (WriteTurns::heldByAnotherThread() && WriteTurns::turnsTaken() == write &&
           std::chrono::steady_clock::now() - from + t_givenToLast < kMostGivenWay) {
        if (ReadStop::stopAsked()) return false;
        std::this_thread::sleep_for(kLookAgain);
    }
    t_givenToLast += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - from);
    return !ReadStop::stopAsked();
}

int ReadGivesWay::waysGiven() { return t_waysGiven; }
