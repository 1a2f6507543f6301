// The long comparisons' ranges: together they take every row of the history once, whole local
// days each (so a store's day is never split between two reads), rows written between two ranges
// included.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

#include "database/app_database.h"
#include "database/core/row_view.h"
#include "database/daos/ranged_compare.h"
#include "support/fixtures.h"

namespace {

constexpr qint64 kDay = 86400000;
constexpr qint64 kStart = 1790000000000; // Sep 2026

class RangedCompareTest : public ::testing::Test {
protected:
    void SetUp() override {
        db().executeScript(QStringLiteral("CREATE TABLE dated (id INTEGER PRIMARY KEY, d INTEGER NOT NULL); "
                                          "CREATE INDEX idx_dated_d ON dated (d);"));
    }
    Database& db() { return app.connection(); }
    void add(qint64 ms) { db().execute(QStringLiteral("INSERT INTO dated (d) VALUES (?)"), {ms}); }
    qint64 dayKey(qint64 ms) {
        return db()
            .queryScalar(
                QStringLiteral("SELECT CAST(strftime('%Y%m%d', ? / 1000, 'unixepoch', 'localtime') AS INTEGER)"), {ms})
            .integer();
    }
    // Midnight of the local day of `ms` as the engine reads the zone.
    qint64 midnight(qint64 ms) {
        return db().queryScalar(
                       QStringLiteral("SELECT CAST(strftime('%s', ? / 1000, 'unixepoch', 'localtime', 'start of "
                                      "day', 'utc') AS INTEGER)"),
                       {ms})
                   .integer() *
               1000;
    }
    std::vector<qint64> dates() {
        std::vector<qint64> out;
        db().queryEach(QStringLiteral("SELECT d FROM dated ORDER BY id"), {},
                       [&](const RowView& r) { out.push_back(r.integer(0)); });
        return out;
    }

    TempFolder folder;
    AppDatabase app{QStringLiteral("V1"), folder.path(), [](const QString&) { return kTestPassphrase; }};
};

TEST_F(RangedCompareTest, DayRangesTakeEveryRowOnceInWholeDaysWithRowsWrittenBetweenThem) {
    struct Case {
        const char* name;
        std::vector<qint64> dates;
        qint64 most; // rows a range takes at most
    };
    const qint64 day3 = midnight(kStart + 3 * kDay);
    const std::vector<Case> cases{
        {"no row", {}, 2},
        {"one row", {kStart}, 2},
        {"many rows of one day, at its first and last millisecond",
         {day3, day3 + 1, day3 + 5000, day3 + kDay / 2, day3 + kDay - 1, day3 + kDay / 3},
         2},
        {"days apart, years apart and before the epoch's year 2000",
         {kStart, kStart + kDay, kStart + 9 * kDay, kStart + 400 * kDay, 946684800000, 946684800000 + 3 * kDay},
         1},
        {"a range larger than the table", {kStart, kStart + 2 * kDay, kStart + 2 * kDay + 7}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().executeScript(QStringLiteral("DELETE FROM dated;"));
        for (qint64 ms : c.dates) add(ms);
        // Between two ranges (the first three) a row lands before every range so far and one after
        // all of them.
        int between = 0;
        const ranged_compare::RangesOnThisThread small(c.most, [&] {
            if (between == 3) return;
            ++between;
            add(100000000000 - between);          // 1973: before every date of the cases
            add(kStart + (800 + between) * kDay); // a day after every range read so far
        });
        std::vector<ranged_compare::Days> ranges;
        std::map<qint64, int> taken; // row id -> ranges that took it
        ASSERT_TRUE(ranged_compare::everyDayRange(
            app, QStringLiteral("dated"), QStringLiteral("d"), [&](const ranged_compare::Days& r) {
                ranges.push_back(r);
                db().queryEach(QStringLiteral("SELECT id, d FROM dated WHERE d >= ? AND d < ?"), {r.fromMs, r.toMs},
                               [&](const RowView& row) {
                                   ++taken[row.integer(0)];
                                   EXPECT_GE(dayKey(row.integer(1)), r.firstDay);
                                   EXPECT_LE(dayKey(row.integer(1)), r.lastDay);
                               });
                return true;
            }));
        ASSERT_FALSE(ranges.empty());
        EXPECT_EQ(ranges.front().fromMs, std::numeric_limits<qint64>::min());
        EXPECT_EQ(ranges.front().firstDay, std::numeric_limits<qint64>::min());
        EXPECT_EQ(ranges.back().toMs, ranged_compare::kNoEnd);
        EXPECT_EQ(ranges.back().lastDay, ranged_compare::kNoEnd);
        for (std::size_t i = 1; i < ranges.size(); ++i) {
            EXPECT_EQ(ranges[i].fromMs, ranges[i - 1].toMs) << "range " << i;
            EXPECT_EQ(ranges[i].fromMs, midnight(ranges[i].fromMs)) << "a day split between two ranges";
            EXPECT_GT(ranges[i].firstDay, ranges[i - 1].lastDay) << "range " << i;
        }
        if (c.dates.size() > std::size_t(c.most)) {
            EXPECT_GT(ranges.size(), 1u);
        }
        // Every row there is once the walk ends was taken once, but those written between two
        // ranges dated before the ranges read so far (the stores move with them: nothing to read).
        for (const auto& [id, times] : taken) EXPECT_EQ(times, 1) << "row " << id;
        EXPECT_EQ(taken.size() + std::size_t(between), dates().size())
            << "a row dated after the ranges read so far was missed";
    }
}

TEST_F(RangedCompareTest, RowRangesTakeEveryRowOnceWithRowsWrittenBetweenThem) {
    for (int i = 0; i < 30; ++i) add(kStart + i);
    // Row ids with gaps, as deletions leave them.
    db().executeScript(
        QStringLiteral("DELETE FROM dated WHERE id % 4 = 0; INSERT INTO dated (id, d) VALUES (500, 0);"));
    const ranged_compare::RangesOnThisThread small(3, [&] { add(kStart); });
    std::map<qint64, int> taken;
    std::vector<ranged_compare::Rows> ranges;
    ASSERT_TRUE(ranged_compare::everyRowRange(app, QStringLiteral("dated"), [&](const ranged_compare::Rows& r) {
        ranges.push_back(r);
        db().queryEach(QStringLiteral("SELECT id FROM dated WHERE id BETWEEN ? AND ?"), {r.first, r.last},
                       [&](const RowView& row) { ++taken[row.integer(0)]; });
        return true;
    }));
    ASSERT_GT(ranges.size(), 3u);
    EXPECT_EQ(ranges.front().first, std::numeric_limits<qint64>::min());
    EXPECT_EQ(ranges.back().last, ranged_compare::kNoEnd);
    for (std::size_t i = 1; i < ranges.size(); ++i) EXPECT_EQ(ranges[i].first, ranges[i - 1].last + 1);
    for (const auto& [id, times] : taken) EXPECT_EQ(times, 1) << "row " << id;
    EXPECT_EQ(taken.size(), dates().size()) << "a row written between two ranges was missed";
}

TEST_F(RangedCompareTest, TheWalkEndsAtTheFirstRangeFoundOff) {
    for (int i = 0; i < 20; ++i) add(kStart + i * kDay);
    const ranged_compare::RangesOnThisThread small(2);
    int read = 0;
    EXPECT_FALSE(ranged_compare::everyDayRange(app, QStringLiteral("dated"), QStringLiteral("d"),
                                               [&](const ranged_compare::Days&) { return ++read < 3; }));
    EXPECT_EQ(read, 3);
}

} // namespace
