#include "database/daos/ranged_compare.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <thread>

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/core/result_row.h"
#include "database/core/row_view.h"

namespace ranged_compare {

namespace {

// How many rows a range takes, moved after each by the time it took.
class Pace {
public:
    qint64 rows() const { return m_rows; }
    void took(double ms) {
        const double wanted = double(m_rows) * kRangeMs / std::max(ms, 1.0);
        m_rows = std::clamp<qint64>(qint64(wanted), std::max<qint64>(kLeast, m_rows / 2), m_rows * 2);
        m_rows = std::min(m_rows, kMost);
    }

private:
    static constexpr qint64 kLeast = 128;
    static constexpr qint64 kMost = qint64(1) << 22;
    qint64 m_rows = 2048;
};

// Between two ranges: once the bills have grown the log by kLogGrowthPages since it was last seen
// short, waits up to kLogWaitMs for it to begin again (the folder copies it while no range holds
// its pages, and the next bill starts it over), so that it never piles up behind the ranges.
class LogGivenWay {
public:
    explicit LogGivenWay(AppDatabase& db) : m_db(db), m_lowest(db.logPages()) {}
    void between() {
        const int now = m_db.logPages();
        m_lowest = std::min(m_lowest, now);
        if (now - m_lowest < kLogGrowthPages) return;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kLogWaitMs && m_db.logPages() >= now)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_lowest = m_db.logPages();
    }

private:
    AppDatabase& m_db;
    int m_lowest;
};

QString quoted(const QString& name) { return u'"' + name + u'"'; }

double msOf(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

namespace {
thread_local const RangesOnThisThread* t_ranges = nullptr;
} // namespace

RangesOnThisThread::RangesOnThisThread(qint64 most, std::function<void()> between)
    : m_most(std::max<qint64>(1, most)), m_between(std::move(between)), m_outer(t_ranges) {
    t_ranges = this;
}
RangesOnThisThread::~RangesOnThisThread() { t_ranges = m_outer; }
const RangesOnThisThread* RangesOnThisThread::current() { return t_ranges; }

bool everyRange(AppDatabase& db, const std::function<Step(qint64 rows)>& range) {
    Pace pace;
    LogGivenWay log(db);
    const RangesOnThisThread* limit = RangesOnThisThread::current();
    for (;;) {
        QElapsedTimer t;
        t.start();
        const Step step = range(limit ? std::min(limit->most(), pace.rows()) : pace.rows());
        if (!step.agrees) return false;
        if (step.last) return true;
        pace.took(msOf(t));
        log.between();
        if (limit) limit->between();
    }
}

std::optional<SqlParams> rowOn(Database& db, const QString& inKeyOrder, SqlParams params, qint64 n) {
    // Read as the n + 1 keys from the start in their order: no statement steps over rows unread.
    params.push_back(n + 1);
    qint64 read = 0;
    SqlParams lastRow;
    db.queryEach(inKeyOrder, params, [&](const RowView& row) {
        ++read;
        lastRow.clear();
        for (int i = 0; i < row.size(); ++i) lastRow.push_back(row.value(i));
    });
    if (read <= n) return std::nullopt;
    return lastRow;
}

bool everyRowRange(AppDatabase& db, const QString& table, const std::function<bool(const Rows&)>& agrees) {
    Database& reader = db.connection();
    const QString highest = QStringLiteral("SELECT max(rowid) FROM ") + quoted(table);
    const SqlValue lowest = reader.queryScalar(QStringLiteral("SELECT min(rowid) FROM ") + quoted(table));
    qint64 next = lowest.type() == SqlValue::Type::Integer ? lowest.integer() : 0;
    Rows range;
    range.first = std::numeric_limits<qint64>::min();
    return everyRange(db, [&](qint64 rows) {
        const SqlValue top = reader.queryScalar(highest);
        const qint64 last = top.type() == SqlValue::Type::Integer ? top.integer() : 0;
        // The range that reaches the last row takes whatever comes after it too.
        const qint64 end = next + rows - 1;
        range.last = end >= last ? kNoEnd : end;
        const Step step{agrees(range), range.last == kNoEnd};
        range.first = next = range.last == kNoEnd ? kNoEnd : range.last + 1;
        return step;
    });
}

bool everyDayRange(AppDatabase& db, const QString& table, const QString& dateColumn,
                   const std::function<bool(const Days&)>& agrees) {
    Database& reader = db.connection();
    // The `rows`th row on from `?1` in the date's order, read from the date's index alone, and the
    // start of the local day after its date.
    const QString dates = QStringLiteral("SELECT ") + quoted(dateColumn) + QStringLiteral(" FROM ") + quoted(table) +
                          QStringLiteral(" WHERE ") + quoted(dateColumn) + QStringLiteral(" >= ?1 ORDER BY ") +
                          quoted(dateColumn) + QStringLiteral(" LIMIT ?2");
    const QString dayAfter = QStringLiteral(
        "SELECT CAST(strftime('%s', ?1 / 1000, 'unixepoch', 'localtime', 'start of day', '+1 day', 'utc') AS "
        "INTEGER) * 1000");
    const QString dayKeys =
        QStringLiteral("SELECT CAST(strftime('%Y%m%d', ?1 / 1000, 'unixepoch', 'localtime') AS INTEGER), "
                       "CAST(strftime('%Y%m%d', (?2 - 1) / 1000, 'unixepoch', 'localtime') AS INTEGER)");
    Days range;
    bool first = true;
    return everyRange(db, [&](qint64 rows) {
        const std::optional<SqlParams> nth = rowOn(reader, dates, {range.fromMs}, std::max<qint64>(0, rows - 1));
        const SqlValue to = nth && nth->at(0).type() == SqlValue::Type::Integer
                                ? reader.queryScalar(dayAfter, {nth->at(0)})
                                : SqlValue();
        const bool last = !(to.type() == SqlValue::Type::Integer && to.integer() > range.fromMs);
        range.toMs = last ? kNoEnd : to.integer();
        const ResultRow keys = reader.query(dayKeys, {range.fromMs, last ? range.fromMs + 1 : range.toMs}).at(0);
        if (!first) range.firstDay = keys.at(0).integer();
        range.lastDay = last ? kNoEnd : keys.at(1).integer();
        const Step step{agrees(range), last};
        first = false;
        range.fromMs = range.toMs;
        return step;
    });
}

bool hasIndex(AppDatabase& db, const QString& index) {
    return db.connection()
               .queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                            {index})
               .integer() > 0;
}

} // namespace ranged_compare
