// The queue of undelivered scan usage reports: its shape and its whole-second scan time.

#include <gtest/gtest.h>

#include "database/core/table_ops.h"
#include "database/tables/ai_usage_tables.h"
#include "support/fixtures.h"
#include "support/table_shape.h"

using namespace table_shape;

namespace {

// Checks how a pending usage report is stored, from its exact create statement to the precision of
// its scan time. Times enter in milliseconds, are kept in seconds and come back in milliseconds,
// so the tests look at the raw column, the typed row and the JSON in turn.
class AiUsageTablesTest : public KeyedDatabaseTest {
protected:
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        db->executeScript(PendingAiUsageRow::schema().createStatement());
    }

    // Reads the column directly, so the number is seen before the row type turns it back into a
    // date.
    qint64 storedSeconds(qint64 id) {
        return db
            ->queryScalar(QStringLiteral("SELECT \"scanned_at\" FROM \"pending_ai_usages\" WHERE \"id\" = ?"),
                          {SqlValue(id)})
            .integer();
    }
};

TEST_F(AiUsageTablesTest, TableHasTheDeclaredColumns) {
    expectShape(*db, {PendingAiUsageRow::schema(),
                      {rowId(),
                       {"vendor_id", "vendorId", "TEXT", true, nullptr},
                       {"scanned_at", "scannedAt", "INTEGER", true, nullptr},
                       {"retry_count", "retryCount", "INTEGER", true, "0"}},
                      {}});
    EXPECT_EQ(PendingAiUsageRow::schema().createStatement(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"pending_ai_usages\" ("
                             "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                             "\"vendor_id\" TEXT NOT NULL, "
                             "\"scanned_at\" INTEGER NOT NULL, "
                             "\"retry_count\" INTEGER NOT NULL DEFAULT 0);"));
    // Both columns are NOT NULL without a default, while retry_count falls back to 0.
    EXPECT_EQ(missingOnInsert<PendingAiUsagesTable>(),
              (QStringList{QStringLiteral("vendorId"), QStringLiteral("scannedAt")}));
}

TEST_F(AiUsageTablesTest, ScanTimeIsStoredInWholeSecondsWithTheRemainderDropped) {
    struct Case {
        qint64 millis;
        qint64 seconds;
    };
    // The first time is 1740824130750 ms. Both .750 and .999 must give 1740824130, which rules out
    // rounding; the last case is the next exact second.
    const std::vector<Case> cases = {
        {QDateTime(QDate(2025, 3, 1), QTime(10, 15, 30, 750), Qt::UTC).toMSecsSinceEpoch(), 1740824130},
        {1740824130999LL, 1740824130},
        {1740824131000LL, 1740824131},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.millis);
        const auto record = PendingAiUsagesCompanion::insert(QStringLiteral("V1"),
                                                             QDateTime::fromMSecsSinceEpoch(c.millis, Qt::LocalTime));
        // Unset fields leave the row id and the retry count to the database.
        EXPECT_FALSE(record.id.present());
        EXPECT_FALSE(record.retryCount.present());
        const qint64 id = sql::insert(*db, record);
        EXPECT_EQ(storedSeconds(id), c.seconds);

        const auto row = sql::selectSingle<PendingAiUsageRow>(*db, QStringLiteral("WHERE \"id\" = ?"), {SqlValue(id)});
        ASSERT_TRUE(row);
        // The dropped milliseconds do not return: 1740824130999 reads back as 1740824130000, and
        // the JSON carries this same value in milliseconds.
        EXPECT_EQ(row->scannedAt.toMSecsSinceEpoch(), c.seconds * 1000);
        EXPECT_EQ(row->scannedAt.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(row->retryCount, 0);
        EXPECT_EQ(row->toJson().find(QStringLiteral("scannedAt"))->toInteger(), c.seconds * 1000);
    }
    // Comparisons in SQL work on seconds: two reports of the same second are not told apart.
    const auto sameSecond =
        db->query(QStringLiteral("SELECT \"id\" FROM \"pending_ai_usages\" WHERE \"scanned_at\" = ?"),
                  {SqlValue(qint64(1740824130))});
    // Rows stay between the cases, so the first two match here and the third, one second later,
    // does not.
    EXPECT_EQ(sameSecond.size(), 2u);
}

} // namespace
