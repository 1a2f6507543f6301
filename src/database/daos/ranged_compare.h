#pragma once

#include <QString>
#include <functional>
#include <limits>
#include <optional>

#include "database/core/sql_value.h"

class AppDatabase;
class Database;

// A kept store compared with the whole history it is summed from, read as short ranges of that
// history, each range one statement of its own snapshot, on the caller's connection (the long
// jobs' own reader, which the caller holds with no transaction open). One read of minutes would
// hold the log's beginning as long: the bills' pages pile up behind it, hundreds of megabytes, and
// are copied into the file beside the bills once it ends. Between two ranges a log grown long is
// let begin again, and each range is kept near a few tens of milliseconds by the time the last
// one took.
//
// A range compares both sides within its own snapshot, so a store that agrees agrees in every
// range; a bill landing between two ranges moves its store and its history together (the
// triggers), and so is read whole by whichever range holds it.
namespace ranged_compare {

// Beyond any key: the last range runs to it.
constexpr qint64 kNoEnd = std::numeric_limits<qint64>::max();

// Source rows by row id, first..last (both included); the first range starts at the lowest key
// there can be, the last one runs to kNoEnd.
struct Rows {
    qint64 first = 0;
    qint64 last = kNoEnd;
};

// Source rows dated in [fromMs, toMs), whole local days as the engine reads the zone, whose day
// keys (YYYYMMDD) are firstDay..lastDay: the first range has no lower bound (fromMs and firstDay
// the lowest there can be), the last none above (toMs and lastDay kNoEnd).
struct Days {
    qint64 fromMs = std::numeric_limits<qint64>::min();
    qint64 toMs = kNoEnd;
    qint64 firstDay = std::numeric_limits<qint64>::min();
    qint64 lastDay = kNoEnd;
};

// The rows kept near this long each: a range's read holds back the log's beginning as long.
constexpr double kRangeMs = 40;
// The log's pages it may grow by behind the ranges before the next range waits for it to begin
// again (about 4 MiB), and the longest that wait.
constexpr int kLogGrowthPages = 4000;
constexpr int kLogWaitMs = 400;

// One range read: whether it agrees, and whether it was the last.
struct Step {
    bool agrees = true;
    bool last = true;
};
// Whether every range `range` reads agrees, each asked for about `rows` rows (moved after each by
// the time it took), the log let begin again between two; stops at the first that does not.
bool everyRange(AppDatabase& db, const std::function<Step(qint64 rows)>& range);

// Whether `agrees` holds in every range of `table`'s row ids, up to the last row there is once the
// ranges reach it; stops at the first range that does not.
bool everyRowRange(AppDatabase& db, const QString& table, const std::function<bool(const Rows&)>& agrees);

// Whether `agrees` holds in every range of whole local days of `table`'s rows by `dateColumn`
// (integer milliseconds, with an index that leads with it); stops at the first that does not.
bool everyDayRange(AppDatabase& db, const QString& table, const QString& dateColumn,
                   const std::function<bool(const Days&)>& agrees);

// While one lives, the ranges read on its thread take at most `most` rows each, and `between`
// runs between two of them: a small file read in several ranges, with writes between them.
class RangesOnThisThread {
public:
    explicit RangesOnThisThread(qint64 most, std::function<void()> between = {});
    ~RangesOnThisThread();
    RangesOnThisThread(const RangesOnThisThread&) = delete;
    RangesOnThisThread& operator=(const RangesOnThisThread&) = delete;

    qint64 most() const { return m_most; }
    void between() const {
        if (m_between) m_between();
    }
    static const RangesOnThisThread* current();

private:
    qint64 m_most;
    std::function<void()> m_between;
    const RangesOnThisThread* m_outer;
};

// The row `n` rows on from the start of `inKeyOrder`, a statement that reads from a key in the
// key's order and takes its limit as its last parameter (after `params`); none when there are not
// that many.
std::optional<SqlParams> rowOn(Database& db, const QString& inKeyOrder, SqlParams params, qint64 n);

// Whether `table` has an index named `index` (without it a range would read the whole table).
bool hasIndex(AppDatabase& db, const QString& index);

} // namespace ranged_compare
