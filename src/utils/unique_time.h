#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <atomic>
#include <limits>

// A millisecond time that never repeats and never goes back within one source: each reading is
// max(now, last + 1). Ids that end in a millisecond time take that time from process(), so two ids
// made in the same millisecond, or after the device clock was set back, still differ.
class UniqueMillis {
public:
    UniqueMillis() = default;
    UniqueMillis(const UniqueMillis&) = delete;
    UniqueMillis& operator=(const UniqueMillis&) = delete;

    // Safe to call from any thread.
    qint64 next(qint64 nowMs);
    qint64 next(const QDateTime& now) { return next(now.toMSecsSinceEpoch()); }

    // The one source of the process.
    static UniqueMillis& process();

private:
    std::atomic<qint64> m_last{std::numeric_limits<qint64>::min()};
};
