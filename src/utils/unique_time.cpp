/*
 * Turns clock readings into strictly rising milliseconds, using one atomic that holds the last
 * value given out.
 */
#include "utils/unique_time.h"

#include <limits>

qint64 UniqueMillis::next(qint64 nowMs) {
    qint64 last = m_last.load(std::memory_order_relaxed);
    for (;;) {
        const qint64 candidate = (last != std::numeric_limits<qint64>::min() && nowMs <= last) ? last + 1 : nowMs;
        // A failed exchange reloads `last`, so the next round works from the newest value: with
        // 100 already taken, a reading of 100 yields 101.
        if (m_last.compare_exchange_weak(last, candidate, std::memory_order_relaxed)) return candidate;
    }
}

UniqueMillis& UniqueMillis::process() {
    static UniqueMillis source;
    return source;
}
