// The queue of undelivered AI-scan usage reports: stamped by the server-corrected clock, read back
// oldest first per shop, removed one by one.

#include "database/daos/pending_ai_usage_dao.h"
#include "support/document_dao_fixture.h"
#include "utils/preferences.h"
#include "utils/system_time.h"

namespace {

using namespace document_daos;

// Runs the queue against a real database from the fixture, with one test for how a report gets its
// time and one for order and removal.
class PendingAiUsageDaoTest : public DocumentDaoTest {
protected:
    PendingAiUsageDao& queue() { return db.pendingAiUsageDao(); }
    // Inserts a row directly with a chosen time, because insertPending takes only the vendor and
    // sets the time itself.
    qint64 queued(const QString& vendor, const QDateTime& at) {
        return sql::insert(conn(), PendingAiUsagesCompanion::insert(vendor, at));
    }
    // Keeps the order in which the queue returns the rows, so comparisons check it.
    QList<qint64> rowIdsOf(const QString& vendor) {
        QList<qint64> ids;
        for (const PendingAiUsageRow& r : queue().getPendingForVendor(vendor)) ids << r.id;
        return ids;
    }
};

TEST_F(PendingAiUsageDaoTest, ReportIsStampedByTheServerCorrectedClockNotTheDevicesOwn) {
    // A server-corrected clock far from the device's: the stamp follows it, as every stamp does.
    FixedClock farClock(local(2001, 1, 1, 9, 30, 15));
    Preferences preferences(folder.path());
    SystemTime serverTime(preferences, farClock);
    // The current clock is a static setting that outlives this test, so the previous one is kept
    // to be put back.
    SystemTime* previous = SystemTime::setCurrent(&serverTime);

    const qint64 row = queue().insertPending(kVendor);
    // Restored before any assertion: a failing ASSERT returns at once and would leave the setting
    // pointing at a destroyed local.
    SystemTime::setCurrent(previous);

    const auto rows = queue().getPendingForVendor(kVendor);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().id, row);
    EXPECT_EQ(rows.front().vendorId, kVendor);
    EXPECT_EQ(rows.front().retryCount, 0);
    EXPECT_EQ(rows.front().scannedAt, local(2001, 1, 1, 9, 30, 15));
}

TEST_F(PendingAiUsageDaoTest, QueueComesOldestFirstPerShopAndDeletesOneRowAtATime) {
    const QDateTime t = local(2025, 7, 1, 9, 0, 0);
    const qint64 late = queued(kVendor, t.addSecs(120));
    const qint64 early = queued(kVendor, t);
    const qint64 sameSecondFirst = queued(kVendor, t.addSecs(60));
    // 400 milliseconds after the row before it, within the same second, and expected right behind
    // it.
    const qint64 sameSecondSecond = queued(kVendor, t.addSecs(60).addMSecs(400));
    const qint64 theirs = queued(kOtherVendor, t.addSecs(-60));

    EXPECT_EQ(rowIdsOf(kVendor), QList<qint64>({early, sameSecondFirst, sameSecondSecond, late}));
    EXPECT_EQ(rowIdsOf(kOtherVendor), QList<qint64>({theirs}));

    // Gives the number of rows removed, so repeating the call or naming an unknown id gives 0 and
    // is no error.
    EXPECT_EQ(queue().deletePending(sameSecondFirst), 1);
    EXPECT_EQ(queue().deletePending(sameSecondFirst), 0);
    EXPECT_EQ(queue().deletePending(987654), 0);
    EXPECT_EQ(rowIdsOf(kVendor), QList<qint64>({early, sameSecondSecond, late}));
}

} // namespace
