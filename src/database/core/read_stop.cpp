#include "database/core/read_stop.h"

#include <sqlite3.h>

static_assert(ReadStop::kInterrupted == SQLITE_INTERRUPT);

namespace {
thread_local const std::atomic<bool>* t_stop = nullptr;
} // namespace

ReadStop::ReadStop(const std::atomic<bool>& stop) : m_outer(t_stop) { t_stop = &stop; }

ReadStop::~ReadStop() { t_stop = m_outer; }

bool ReadStop::stopAsked() { return t_stop && t_stop->load(std::memory_order_relaxed); }
