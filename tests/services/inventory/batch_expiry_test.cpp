// Expiry alerts, the daily write-off of expired stock and the write-off of damaged units.

#include <thread>

#include "services/inventory/batch_fixture.h"
#include "utils/app_exception.h"

namespace batch_test {
namespace {

// Each test gets a new Counter that knows one product, P1. Batches are stored straight through the
// DAO and not received through the service, so they bring no purchase and no journal entry, and
// whatever the books hold afterwards comes from the write-offs under test.
class ExpiryTest : public ::testing::Test {
protected:
    // The name matters: the damage records and the journal narrations below are expected to repeat
    // it.
    void SetUp() override { k7q.product(QStringLiteral("P1"), 12, QStringLiteral("Cough Syrup")); }
    // A batch of P1 as a receipt left it.
    static ProductBatchesCompanion batchRow(const QString& id, const std::optional<QDateTime>& expiry, int available,
                                            double cost = 8, const QString& number = QStringLiteral("LOT7")) {
        // The defaults feed the expected figures: at cost 8, writing off 12 units loses 96, and
        // LOT7 is the number a narration shows in brackets. Received and available start equal, as
        // if nothing had been sold.
        ProductBatchesCompanion b;
        b.batchId = id;
        b.vendorId = kVendor;
        b.productId = QStringLiteral("P1");
        b.batchNumber = number;
        b.expiryDate = expiry;
        b.quantityReceived = qint64(available);
        b.quantityAvailable = qint64(available);
        b.costPrice = cost;
        b.status = QStringLiteral("active");
        return b;
    }
    static void store(Counter& c, const ProductBatchesCompanion& b) { c.app.productDao().upsertBatch(b); }
    std::optional<ExpiryAlertRow> alert(const QString& batchId) {
        return k7q.app.miscDao().getExpiryAlertByBatchId(kVendor, batchId);
    }
    Counter k7q;
};

// Each case stores its own batch and asks for its alert directly, without the daily check. The
// bounds are exclusive at the top: below 30 days is critical, below 90 warning, below 180 info,
// and from 180 on there is no alert.
TEST_F(ExpiryTest, TheAlertLevelFollowsTheWholeDaysLeft) {
    struct Case {
        qint64 secondsLeft;
        const char* level; // nullptr: no alert
        int days;
    };
    const qint64 day = 86400;
    // Part days are cut off, not rounded: 29 days and 23 hours count as 29 and stay critical,
    // while exactly 30 days is already a warning. A batch an hour past its expiry counts as 0 days
    // left, not as a negative number.
    const Case cases[] = {
        {29 * day + 23 * 3600, "critical", 29},
        {30 * day, "warning", 30},
        {89 * day, "warning", 89},
        {90 * day, "info", 90},
        {179 * day, "info", 179},
        {180 * day, nullptr, 0},
        {-3600, "critical", 0},
    };
    // Numbers the batches B1 to B7 and afterwards serves as the count of cases.
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("B%1").arg(++n);
        SCOPED_TRACE(c.secondsLeft);
        store(k7q, batchRow(id, k7q.clock.now().addSecs(c.secondsLeft), 4));
        k7q.batches.checkAndCreateExpiryAlert(ProductBatchRowMapper::toModel(k7q.batch(id)));
        const auto a = alert(id);
        // Stops the test if an alert is there when none is expected or the other way round, so the
        // lines below read an alert only where there is one.
        ASSERT_EQ(a.has_value(), c.level != nullptr);
        if (!a) continue;
        EXPECT_EQ(a->alertLevel, QString::fromLatin1(c.level));
        EXPECT_EQ(a->daysToExpiry, c.days);
        EXPECT_EQ(a->quantityAvailable, 4);
        EXPECT_FALSE(a->isAcknowledged);
    }
    // Without stock or without an expiry date: nothing.
    store(k7q, batchRow(QStringLiteral("EMPTY"), k7q.clock.now().addDays(3), 0));
    store(k7q, batchRow(QStringLiteral("UNDATED"), std::nullopt, 4));
    for (const char* id : {"EMPTY", "UNDATED"})
        k7q.batches.checkAndCreateExpiryAlert(ProductBatchRowMapper::toModel(k7q.batch(QString::fromLatin1(id))));
    // Seven cases make six alerts, since the one with 180 days left makes none. EMPTY and UNDATED
    // must not add to that.
    EXPECT_EQ(k7q.countRows(QStringLiteral("expiry_alerts")), n - 1);
}

// The alert starts as a warning at 45 days, is acknowledged by hand, and is then raised to
// critical by the daily check. The check has to update the row's level and days and leave the
// acknowledgement alone.
TEST_F(ExpiryTest, AnAcknowledgementSurvivesALevelChange) {
    store(k7q, batchRow(QStringLiteral("B1"), k7q.clock.now().addDays(45), 4));
    k7q.batches.checkAndCreateExpiryAlert(ProductBatchRowMapper::toModel(k7q.batch(QStringLiteral("B1"))));
    // Only the id and the two acknowledgement fields are set. The id has to be looked up because
    // the service created the alert.
    ExpiryAlertsCompanion ack;
    ack.id = alert(QStringLiteral("B1"))->id;
    ack.isAcknowledged = true;
    ack.acknowledgedBy = std::optional<QString>(QStringLiteral("U1"));
    k7q.app.miscDao().updateExpiryAlert(ack);

    // 45 days less 20 leaves 25, which is under the 30 day bound, so the level has to change from
    // warning to critical.
    k7q.clock.set(k7q.clock.now().addDays(20));
    k7q.batches.runDailyExpiryCheckIfDue();
    const auto a = alert(QStringLiteral("B1"));
    EXPECT_EQ(a->alertLevel, QStringLiteral("critical"));
    EXPECT_EQ(a->daysToExpiry, 25);
    EXPECT_TRUE(a->isAcknowledged);
    EXPECT_EQ(a->acknowledgedBy, std::optional<QString>(QStringLiteral("U1")));
    // Still one row: the check found the batch's alert and changed it instead of adding a second.
    EXPECT_EQ(k7q.countRows(QStringLiteral("expiry_alerts")), 1);
}

// ---- The daily check ---------------------------------------------------------------------------

TEST_F(ExpiryTest, TheDailyCheckWritesOffExpiredStockOncePerDay) {
    // Four batches cover the branches of the check: expired with stock, expired but empty, expired
    // without a batch number, and still ten days from expiry. The expected dates below follow from
    // this clock, which starts on 10 March 2026 at 10:00.
    const QDateTime now = k7q.clock.now();
    // Expired an hour ago on the same calendar day: the check goes by the time, not by the date
    // alone.
    store(k7q, batchRow(QStringLiteral("B1"), now.addSecs(-3600), 12));
    store(k7q, batchRow(QStringLiteral("EMPTY"), now.addDays(-2), 0));
    store(k7q, batchRow(QStringLiteral("NONUM"), now.addDays(-2), 2, 5, QString()));
    store(k7q, batchRow(QStringLiteral("SOON"), now.addDays(10), 3));

    k7q.batches.runDailyExpiryCheckIfDue();

    const ProductBatchRow b1 = k7q.batch(QStringLiteral("B1"));
    EXPECT_EQ(b1.status, QStringLiteral("expired"));
    EXPECT_EQ(b1.quantityAvailable, 0);
    // The ledger row is keyed by EXP_ and the batch id, the same string that serves as damage id
    // and journal reference. As it follows from the batch alone, a repeated write-off finds the
    // earlier one.
    EXPECT_EQ(k7q.ledger(QStringLiteral("B1"), QStringLiteral("EXP_B1"))->appliedDelta, -12);
    // An empty batch changes its status too, although it has nothing to write off and so gets no
    // damage record.
    EXPECT_EQ(k7q.batch(QStringLiteral("EMPTY")).status, QStringLiteral("expired"));
    EXPECT_EQ(k7q.batch(QStringLiteral("SOON")).status, QStringLiteral("active"));
    EXPECT_EQ(alert(QStringLiteral("SOON"))->alertLevel, QStringLiteral("critical"));
    // Only the 3 units of SOON remain: the 12 of B1 and the 2 of NONUM have left the product's
    // total.
    EXPECT_EQ(k7q.productRow(QStringLiteral("P1")).totalStock, 3);

    const auto records = k7q.damages();
    ASSERT_EQ(records.size(), 2u); // none for the empty batch
    // Looked up by id, so the test does not depend on the order in which the records are listed.
    const auto b1Record = std::find_if(records.begin(), records.end(),
                                       [](const DamageRecordRow& r) { return r.damageId == QStringLiteral("EXP_B1"); });
    ASSERT_NE(b1Record, records.end());
    EXPECT_EQ(b1Record->reason, QStringLiteral("Expired"));
    EXPECT_EQ(b1Record->quantity, 12);
    // 12 units at cost 8.
    EXPECT_DOUBLE_EQ(b1Record->lossAmount, 96);
    EXPECT_EQ(b1Record->productName, QStringLiteral("Cough Syrup"));

    const auto entries = k7q.entries(QStringLiteral("damage"), QStringLiteral("EXP_B1"));
    ASSERT_EQ(entries.size(), 1u);
    // The loss of 96 appears as 9600 because posted amounts are compared in hundredths. Debit and
    // credit are equal, so the entry balances.
    EXPECT_EQ(posted(entries[0]), (std::vector<Posted>{{"5204", 'D', 9600}, {"1201", 'C', 9600}}));
    EXPECT_EQ(entries[0].narration, QStringLiteral("Inventory write-off (Expired) — Cough Syrup [LOT7]"));
    // Without a batch number the expiry narration drops the brackets altogether.
    EXPECT_EQ(k7q.entries(QStringLiteral("damage"), QStringLiteral("EXP_NONUM")).at(0).narration,
              QStringLiteral("Inventory write-off (Expired) — Cough Syrup"));
    EXPECT_EQ(k7q.preferences.getString(BatchExpiryService::lastCheckKey(kVendor)),
              std::optional<QString>(QStringLiteral("2026-03-10")));

    // Later the same day a batch expires: it waits for tomorrow's check.
    store(k7q, batchRow(QStringLiteral("B2"), now.addSecs(60), 5));
    // B2 expired at 10:01, but the day was marked by the first run, so even a second before
    // midnight the check returns without touching it.
    k7q.clock.set(local(2026, 3, 10, 23, 59, 59));
    k7q.batches.runDailyExpiryCheckIfDue();
    EXPECT_EQ(k7q.batch(QStringLiteral("B2")).quantityAvailable, 5);

    // Two seconds later the date is a new one, and that alone makes the check due again. It need
    // not be 24 hours since the last run.
    k7q.clock.set(local(2026, 3, 11, 0, 0, 1));
    k7q.batches.runDailyExpiryCheckIfDue();
    EXPECT_EQ(k7q.batch(QStringLiteral("B2")).quantityAvailable, 0);
    // B1 and NONUM from the first day and B2 from the second. The batches written off earlier get
    // no further record.
    EXPECT_EQ(k7q.damages().size(), 3u);
}

// The check walks the batches a range of rows at a time and keeps its place: a check the close
// stopped marks no day, and the next one of the same day resumes after the last range it finished,
// while a place left from another day is walked again from the first row.
TEST_F(ExpiryTest, AStoppedCheckResumesTheSameDayAfterItsLastStep) {
    const QDateTime now = k7q.clock.now();
    const int steps = 3;
    // Fills exactly three ranges of expired batches, so the number of finished ranges can be read
    // off the number of batches written off. Deriving it from the constant keeps the test valid
    // when the step size changes.
    for (int n = 1; n <= steps * int(BatchExpiryService::kRowsPerStep); ++n)
        store(k7q, batchRow(QStringLiteral("B%1").arg(n), now.addDays(-1), 2));
    const QString place = BatchExpiryService::checkPlaceKey(kVendor);
    // Counts by status, which the test can set back between cases.
    const auto writtenOff = [&] {
        return k7q.countRows(QStringLiteral("product_batches"), QStringLiteral("status = 'expired'"));
    };

    struct Case {
        const char* name;
        const char* day; // of the place left behind
    };
    // Yesterday's place is no place today: every row is walked.
    const Case cases[] = {{"today's place", "2026-03-10"}, {"yesterday's place", "2026-03-09"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the batches back to active with stock for the next case. Ledger rows and damage
        // records of an earlier case are not removed, so the cases compare the batches' state
        // only.
        k7q.conn().execute(QStringLiteral("UPDATE product_batches SET status = 'active', quantity_available = 2"));
        // Without this the day would still count as done from the case before, and the check would
        // not run.
        k7q.preferences.remove(BatchExpiryService::lastCheckKey(kVendor));
        // The place is the day, a space and the number of rows already walked. With one step's
        // worth of rows, the first range counts as finished.
        k7q.preferences.setString(place, QString::fromLatin1(c.day) + QStringLiteral(" ") +
                                             QString::number(BatchExpiryService::kRowsPerStep));
        ASSERT_EQ(writtenOff(), 0);
        k7q.batches.runDailyExpiryCheckIfDue();
        const bool resumed = QString::fromLatin1(c.day) == QStringLiteral("2026-03-10");
        // Resuming today's place walks two of the three ranges; yesterday's place is dropped and
        // all three are walked.
        EXPECT_EQ(writtenOff(), resumed ? (steps - 1) * BatchExpiryService::kRowsPerStep
                                        : steps * BatchExpiryService::kRowsPerStep);
        // The rows before the place were left as they were.
        EXPECT_EQ(k7q.batch(QStringLiteral("B1")).status, resumed ? QStringLiteral("active") : QStringLiteral("expired"));
        // The last batch of the last range shows that the walk reached the end in both cases.
        EXPECT_EQ(k7q.batch(QStringLiteral("B%1").arg(steps * BatchExpiryService::kRowsPerStep)).status,
                  QStringLiteral("expired"));
        EXPECT_FALSE(k7q.preferences.contains(place)) << "a finished walk leaves no place";
        EXPECT_EQ(k7q.preferences.getString(BatchExpiryService::lastCheckKey(kVendor)),
                  std::optional<QString>(QStringLiteral("2026-03-10")));
    }

    // Stopped for the close: it ends before its first step, marking no day.
    k7q.conn().execute(QStringLiteral("UPDATE product_batches SET status = 'active', quantity_available = 2"));
    k7q.preferences.remove(BatchExpiryService::lastCheckKey(kVendor));
    // Comes last in the test because nothing here starts the service again after stop().
    k7q.batches.stop();
    k7q.batches.runDailyExpiryCheckIfDue();
    EXPECT_EQ(writtenOff(), 0);
    // With the day unmarked, the check is still due the next time it is asked for.
    EXPECT_FALSE(k7q.preferences.contains(BatchExpiryService::lastCheckKey(kVendor)));
}

// The write-off of a batch is all or nothing. If its damage record cannot be stored, the stock,
// the status and the ledger row have to stay as they were, and the caller sees no exception.
TEST_F(ExpiryTest, AFailedCheckLeavesTheDayOpenAndWritesNothing) {
    store(k7q, batchRow(QStringLiteral("B1"), k7q.clock.now().addDays(-1), 12));
    // The trigger makes SQLite refuse each insert into damage_records, so the failure strikes in
    // the middle of the write-off and not before it.
    k7q.conn().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON damage_records "
                                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    k7q.batches.runDailyExpiryCheckIfDue();
    EXPECT_EQ(k7q.batch(QStringLiteral("B1")).quantityAvailable, 12);
    EXPECT_EQ(k7q.batch(QStringLiteral("B1")).status, QStringLiteral("active"));
    EXPECT_FALSE(k7q.ledger(QStringLiteral("B1"), QStringLiteral("EXP_B1")));
    // An unmarked day is what lets the check below run again without moving the clock.
    EXPECT_FALSE(k7q.preferences.contains(BatchExpiryService::lastCheckKey(kVendor)));
    EXPECT_TRUE(k7q.entries(QStringLiteral("damage"), QStringLiteral("EXP_B1")).empty());

    k7q.conn().execute(QStringLiteral("DROP TRIGGER refuse"));
    // Same day, same batch: once the insert is possible again, the retry completes the whole
    // write-off.
    k7q.batches.runDailyExpiryCheckIfDue();
    EXPECT_EQ(k7q.batch(QStringLiteral("B1")).quantityAvailable, 0);
}

// Both threads call the same service object. Which of them does the work is left open, so only the
// joint result is checked after both have ended.
TEST_F(ExpiryTest, TwoChecksAtOnceWriteOffOnce) {
    store(k7q, batchRow(QStringLiteral("B1"), k7q.clock.now().addDays(-1), 12));
    std::thread a([&] { k7q.batches.runDailyExpiryCheckIfDue(); });
    std::thread b([&] { k7q.batches.runDailyExpiryCheckIfDue(); });
    a.join();
    b.join();
    EXPECT_EQ(k7q.damages().size(), 1u);
    EXPECT_EQ(k7q.entries(QStringLiteral("damage"), QStringLiteral("EXP_B1")).size(), 1u);
    // Counts the whole table, not just this reference, so an entry posted under any other
    // reference would show as well.
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entries")), 1);
    EXPECT_EQ(k7q.batch(QStringLiteral("B1")).quantityAvailable, 0);
}

// Two counters that know nothing of each other write off the same batch, then swap records.
// Because damage id, ledger key and entry id derive from the batch, both arrive at the same ones,
// and the swap merges instead of adding.
TEST_F(ExpiryTest, TwoCountersWritingOffOneBatchHoldOneRecordAndOneEntry) {
    // A second counter with its own folder, database and clock. It needs its own P1, since SetUp
    // gives the product to the first counter only.
    Counter m2x(QStringLiteral("M2X"));
    m2x.product(QStringLiteral("P1"), 12, QStringLiteral("Cough Syrup"));
    const auto b = batchRow(QStringLiteral("B1"), k7q.clock.now().addDays(-1), 12);
    store(k7q, b);
    store(m2x, b);
    k7q.batches.runDailyExpiryCheckIfDue();
    // Both clocks start at the same time, so this makes M2X's record five seconds newer. The swap
    // then covers both outcomes: M2X keeps its own copy, and K7Q takes over the one from M2X.
    m2x.clock.advanceMs(5000);
    m2x.batches.runDailyExpiryCheckIfDue();

    // Each receives the other's record, as the merge hands it on.
    auto exchange = [](Counter& from, Counter& to) {
        for (const DamageRecordRow& row : from.damages()) {
            const DamageRecord record = DamageRecordRowMapper::toModel(row);
            // The newer copy of a record wins.
            const auto held = to.app.miscDao().getDamagesByDamageIds(kVendor, {record.damageId});
            if (held.empty() || held[0].lastModifiedAt < record.lastModifiedAt)
                to.app.miscDao().upsertDamageRecord(DamageRecordMapper::toCompanion(record));
            // Reconciled even if the copy was not stored. Each counter's ledger already holds -12
            // under EXP_B1, so the stock must not move again.
            EXPECT_TRUE(to.stock.reconcileDamage(record));
        }
    };
    exchange(k7q, m2x);
    exchange(m2x, k7q);

    for (Counter* c : {&k7q, &m2x}) {
        EXPECT_EQ(c->batch(QStringLiteral("B1")).quantityAvailable, 0);
        EXPECT_EQ(c->damages().size(), 1u);
        const auto entries = c->entries(QStringLiteral("damage"), QStringLiteral("EXP_B1"));
        ASSERT_EQ(entries.size(), 1u);
        // The id is computed from shop, reference type and reference id, so equal ids on both
        // counters need no exchange between them.
        EXPECT_EQ(entries[0].entryId,
                  JournalBridgeService::entryIdFor(kVendor, QStringLiteral("damage"), QStringLiteral("EXP_B1")));
    }
}

// Starts at 12 units. The other counter's record takes 5 and leaves 7, and the check then writes
// off those 7 under the same damage id, so the existing record grows from 5 to 12 instead of
// gaining a neighbour.
TEST_F(ExpiryTest, ARecordFromElsewhereIsGrownNotDoubled) {
    // The other counter wrote off 5 units of this batch, while 7 more were received here.
    store(k7q, batchRow(QStringLiteral("B1"), k7q.clock.now().addDays(-1), 12));
    // Dated a minute back, so the record is older than the check that later extends it.
    DamageRecord theirs(k7q.clock.now().addSecs(-60));
    theirs.damageId = QStringLiteral("EXP_B1");
    theirs.productId = QStringLiteral("P1");
    theirs.batchId = QStringLiteral("B1");
    theirs.vendorId = kVendor;
    theirs.quantity = 5;
    theirs.reason = QStringLiteral("Expired");
    theirs.lossAmount = 40;
    k7q.app.miscDao().upsertDamageRecord(DamageRecordMapper::toCompanion(theirs));
    // Storing the record does not by itself take the units out; this call applies it to the batch
    // and the ledger.
    ASSERT_TRUE(k7q.stock.reconcileDamage(theirs));
    ASSERT_EQ(k7q.batch(QStringLiteral("B1")).quantityAvailable, 7);

    k7q.batches.runDailyExpiryCheckIfDue();

    const auto records = k7q.damages();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].quantity, 12);
    // 40 from the record that came in plus 7 units at cost 8 makes 96.
    EXPECT_DOUBLE_EQ(records[0].lossAmount, 96);
    EXPECT_EQ(k7q.ledger(QStringLiteral("B1"), QStringLiteral("EXP_B1"))->appliedDelta, -12);
    EXPECT_EQ(k7q.batch(QStringLiteral("B1")).quantityAvailable, 0);
    // The entry carries the full 96 and not just the 56 that the check added, so the books agree
    // with the grown record.
    EXPECT_EQ(posted(k7q.entries(QStringLiteral("damage"), QStringLiteral("EXP_B1")).at(0)),
              (std::vector<Posted>{{"5204", 'D', 9600}, {"1201", 'C', 9600}}));
}

// ---- Damage ------------------------------------------------------------------------------------

TEST_F(ExpiryTest, ADamageWriteOffTakesOnlyWhatTheBatchHolds) {
    // Far from expiry, so the stock on hand is the only limit the refusals can hit.
    store(k7q, batchRow(QStringLiteral("B1"), k7q.clock.now().addDays(100), 4));
    struct Refusal {
        const char* batch;
        int quantity;
        const char* message;
    };
    const Refusal refusals[] = {
        {"B1", 5, "Only 4 units available in this batch"},
        {"NOPE", 1, "Batch not found"},
    };
    for (const Refusal& r : refusals) {
        try {
            k7q.batches.markAsDamaged(QString::fromLatin1(r.batch), r.quantity, QStringLiteral("damaged"));
            // Reached only if the call did not throw; otherwise a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << r.batch << " not refused";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(r.message));
        }
    }
    // The loop above catches the base class and compares the text; this pins the exact type for a
    // quantity above the stock.
    EXPECT_THROW(k7q.batches.markAsDamaged(QStringLiteral("B1"), 5, QStringLiteral("damaged")),
                 InsufficientStockException);
    // Zero and negative quantities have a refusal of their own. Comparing with the stock would not
    // stop them, as both are below 4.
    for (int q : {0, -1})
        EXPECT_THROW(k7q.batches.markAsDamaged(QStringLiteral("B1"), q, QStringLiteral("damaged")),
                     ValidationException);
    EXPECT_EQ(k7q.batch(QStringLiteral("B1")).quantityAvailable, 4);
    EXPECT_TRUE(k7q.damages().empty());

    // The session asks for the permission at the time of the call, so clearing the list works at
    // once. One unit is in stock, which leaves the missing right as the only ground for refusal.
    k7q.permissions.clear();
    EXPECT_THROW(k7q.batches.markAsDamaged(QStringLiteral("B1"), 1, QStringLiteral("damaged")), AppException);
    EXPECT_TRUE(k7q.damages().empty());
}

// Writes off all 4 units, checks each trace this leaves, then feeds the resulting record back in
// as a sync would. The ledger row is what makes the second application count for nothing.
TEST_F(ExpiryTest, ADamageWriteOffEmptiesTheBatchOnceAndItsEchoChangesNothing) {
    ProductBatchesCompanion stored = batchRow(QStringLiteral("B1"), k7q.clock.now().addDays(100), 4, 8, QString());
    const QDateTime edited = k7q.clock.now().addSecs(-3600);
    // Version, editor and sync flag are set by hand so that the checks below can tell what the
    // write-off changes from what it leaves alone.
    stored.lastModifiedAt = edited;
    stored.lastModifiedBy = QStringLiteral("U9");
    stored.isSynced = true;
    store(k7q, stored);
    k7q.clock.advanceMs(60000);
    k7q.batches.markAsDamaged(QStringLiteral("B1"), 4, QStringLiteral("broken"));

    const ProductBatchRow b = k7q.batch(QStringLiteral("B1"));
    EXPECT_EQ(b.quantityAvailable, 0);
    // The write-off moves a figure only: the batch keeps its version and goes up again.
    EXPECT_EQ(b.lastModifiedAt, edited);
    EXPECT_EQ(b.lastModifiedBy, QStringLiteral("U9"));
    EXPECT_FALSE(b.isSynced);
    // Damage empties the batch without closing it. The expiry check, in contrast, also sets the
    // status.
    EXPECT_EQ(b.status, QStringLiteral("active"));
    EXPECT_EQ(k7q.productRow(QStringLiteral("P1")).totalStock, 0);
    const auto records = k7q.damages();
    ASSERT_EQ(records.size(), 1u);
    const DamageRecord record = DamageRecordRowMapper::toModel(records[0]);
    EXPECT_EQ(record.quantity, 4);
    EXPECT_EQ(record.reason, QStringLiteral("broken"));
    // 4 units at cost 8.
    EXPECT_DOUBLE_EQ(record.lossAmount, 32);
    // The damage id is not known beforehand here, so the key is derived from the stored record.
    EXPECT_EQ(k7q.ledger(QStringLiteral("B1"), StockReconciler::damageKey(record))->appliedDelta, -4);
    const auto entries = k7q.entries(QStringLiteral("damage"), record.damageId);
    ASSERT_EQ(entries.size(), 1u);
    // A damage narration keeps the brackets even when the batch has no number, unlike the expiry
    // narration.
    EXPECT_EQ(entries[0].narration, QStringLiteral("Inventory write-off (broken) — Cough Syrup []"));

    // The record comes back from the cloud or a peer.
    EXPECT_TRUE(k7q.stock.reconcileDamage(record));
    EXPECT_EQ(k7q.batch(QStringLiteral("B1")).quantityAvailable, 0);
}

TEST_F(ExpiryTest, AWriteOffOfAMissingProductNamesItUnknown) {
    ProductBatchesCompanion b = batchRow(QStringLiteral("B1"), k7q.clock.now().addDays(100), 4);
    // No such product is stored. The write-off must still go through, with a placeholder for the
    // name.
    b.productId = QStringLiteral("GONE");
    store(k7q, b);
    k7q.batches.markAsDamaged(QStringLiteral("B1"), 1, QStringLiteral("lost"));
    EXPECT_EQ(k7q.damages().at(0).productName, QStringLiteral("Unknown"));
}

} // namespace
} // namespace batch_test
