#pragma once

#include <QDate>
#include <QDateTime>
#include <QtGlobal>

// Reading a figure kept per local day over a range of instants: the whole days inside the range
// come from the kept days, each part day at either end from the bills of that part, or as its kept
// day less the bills of the hours outside, whichever reads fewer hours. `T` adds and subtracts.
namespace kept_day_ranges {

// A local day as the kept stores key it: YYYYMMDD.
inline qint64 dayKeyOf(const QDate& d) { return qint64(d.year()) * 10000 + d.month() * 100 + d.day(); }

// `keptDays(first, last)` sums the kept days (first <= last); `billed(a, b)` sums the bills dated in
// [a, b] (a <= b). Both ends of [fromMs, toMs] are included; a backwards range holds nothing.
template <class T, class KeptDays, class Billed>
T overRange(qint64 fromMs, qint64 toMs, KeptDays&& keptDays, Billed&& billed) {
    if (fromMs > toMs) return T{};
    const auto bills = [&](qint64 a, qint64 b) { return a > b ? T{} : billed(a, b); };
    const auto partOfDay = [&](const QDate& d, qint64 a, qint64 b) -> T {
        const qint64 start = d.startOfDay().toMSecsSinceEpoch();
        const qint64 end = d.addDays(1).startOfDay().toMSecsSinceEpoch() - 1;
        if ((b - a + 1) * 2 <= end - start + 1) return bills(a, b);
        T out = keptDays(d, d);
        out -= bills(start, a - 1);
        out -= bills(b + 1, end);
        return out;
    };
    const QDate first = QDateTime::fromMSecsSinceEpoch(fromMs).date();
    const QDate last = QDateTime::fromMSecsSinceEpoch(toMs).date();
    if (first == last) return partOfDay(first, fromMs, toMs);
    T out = partOfDay(first, fromMs, first.addDays(1).startOfDay().toMSecsSinceEpoch() - 1);
    if (first.addDays(1) <= last.addDays(-1)) out += keptDays(first.addDays(1), last.addDays(-1));
    out += partOfDay(last, last.startOfDay().toMSecsSinceEpoch(), toMs);
    return out;
}

} // namespace kept_day_ranges
