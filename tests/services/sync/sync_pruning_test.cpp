// Local retention: what goes after 540 days, what stays however old, and that a run is all or
// nothing.

#include <map>

#include "database/daos/sync_pruning.h"
#include "support/log_capture.h"
#include "services/sync/sync_cloud_fixture.h"

namespace {

using namespace sync_cloud_test;

// Typed qint64 so that day counts multiply in 64 bits: 900 * kDayMs is 77,760,000,000, far beyond
// a 32-bit int.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// Writes its rows with plain SQL, so a test picks the age and the sync flag of a row directly
// instead of going through the app's own save paths. Each test fills the tables through seed()
// before it prunes.
class SyncPruningTest : public SyncCloudTest {
protected:
    // Counts back from the fixture's clock rather than the system time. The exact comparison with
    // the recorded cut holds only while that clock is not moved between the run and the check.
    qint64 ago(qint64 ms) const { return clock.now().toMSecsSinceEpoch() - ms; }
    // Table and column names are pasted into the statement, while the values are bound.
    // `extraColumns` must begin with a comma and name as many columns as `extra` has values: ",
    // balance_amount" with {0.0} gives five columns and five placeholders.
    void row(const QString& table, const QString& keyColumn, const QString& key, qint64 modifiedMs, bool synced,
             const QString& extraColumns = QString(), const SqlParams& extra = {}) {
        SqlParams params{key, demo.vendorId, modifiedMs, synced ? 1 : 0};
        params.insert(params.end(), extra.begin(), extra.end());
        QString placeholders;
        for (size_t i = 0; i < extra.size(); ++i) placeholders += QStringLiteral(", ?");
        conn().execute(QStringLiteral("INSERT INTO \"%1\" (\"%2\", vendor_id, last_modified_at, is_synced%3) "
                                      "VALUES (?, ?, ?, ?%4)")
                           .arg(table, keyColumn, extraColumns, placeholders),
                       params);
    }
    // A child row is given neither a time nor a sync flag, so whether it goes or stays has to
    // follow from its parent.
    void line(const QString& table, const QString& keyColumn, const QString& key, const QString& parentColumn,
              const QString& parent) {
        conn().execute(QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"%3\", vendor_id) VALUES (?, ?, ?)")
                           .arg(table, keyColumn, parentColumn),
                       {key, parent, demo.vendorId});
    }
    bool has(const QString& table, const QString& keyColumn, const QString& key) {
        return conn()
                   .queryScalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"%2\" = ?").arg(table, keyColumn),
                                {key})
                   .integer() > 0;
    }
    // Counts the whole table without a vendor filter, so a row lost for another vendor would show
    // up too.
    qint64 rowsIn(const QString& table) {
        return conn().queryScalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).integer();
    }

    // One shop's history around the 540-day line.
    void seed() {
        // One day past the limit. With a balance of 0 and the synced flag set, nothing holds
        // INV-PAID back, and its two lines must go with it.
        const qint64 old = ago(541 * kDayMs);
        row(QStringLiteral("invoices"), QStringLiteral("invoice_id"), QStringLiteral("INV-PAID"), old, true,
            QStringLiteral(", balance_amount"), {0.0});
        line(QStringLiteral("invoice_line_items"), QStringLiteral("line_item_id"), QStringLiteral("L-1"),
             QStringLiteral("invoice_id"), QStringLiteral("INV-PAID"));
        line(QStringLiteral("invoice_line_items"), QStringLiteral("line_item_id"), QStringLiteral("L-2"),
             QStringLiteral("invoice_id"), QStringLiteral("INV-PAID"));
        // Far older than INV-PAID and synced as well, yet it stays: the open balance of 10
        // outweighs the age, and its line is kept with it.
        row(QStringLiteral("invoices"), QStringLiteral("invoice_id"), QStringLiteral("INV-DUE"), ago(900 * kDayMs),
            true, QStringLiteral(", balance_amount"), {10.0});
        line(QStringLiteral("invoice_line_items"), QStringLiteral("line_item_id"), QStringLiteral("L-DUE"),
             QStringLiteral("invoice_id"), QStringLiteral("INV-DUE"));
        // A payment is judged by its own age and flag. This one goes although the invoice it
        // belongs to stays.
        row(QStringLiteral("payments"), QStringLiteral("payment_id"), QStringLiteral("PAY-OLD"), ago(600 * kDayMs),
            true, QStringLiteral(", invoice_id"), {QStringLiteral("INV-DUE")});
        // The two expenses differ only in the sync flag, so the pair shows that a row not yet
        // uploaded is kept at an age where its synced twin is deleted.
        row(QStringLiteral("expenses"), QStringLiteral("expense_id"), QStringLiteral("EXP-UNSYNCED"), ago(600 * kDayMs),
            false);
        row(QStringLiteral("expenses"), QStringLiteral("expense_id"), QStringLiteral("EXP-SYNCED"), ago(600 * kDayMs),
            true);
        // No sync flag is set on either ledger row and both share a batch, so age is what
        // separates them: 600 days goes, 10 days stays.
        conn().execute(QStringLiteral("INSERT INTO stock_ledgers (batch_id, transaction_id, vendor_id, "
                                      "last_modified_at) VALUES ('B-1', 'T-OLD', ?, ?), ('B-1', 'T-NEW', ?, ?)"),
                       {demo.vendorId, ago(600 * kDayMs), demo.vendorId, ago(10 * kDayMs)});
        // The two journal entries close in on the limit from both sides: this one is 540 days and
        // one hour old, JE-RECENT is 539 days old.
        row(QStringLiteral("journal_entries"), QStringLiteral("entry_id"), QStringLiteral("JE-OLD"),
            ago(540 * kDayMs + 3600 * 1000), true);
        line(QStringLiteral("journal_entry_lines"), QStringLiteral("line_id"), QStringLiteral("JL-OLD"),
             QStringLiteral("entry_id"), QStringLiteral("JE-OLD"));
        row(QStringLiteral("journal_entries"), QStringLiteral("entry_id"), QStringLiteral("JE-RECENT"),
            ago(539 * kDayMs), true);
        line(QStringLiteral("journal_entry_lines"), QStringLiteral("line_id"), QStringLiteral("JL-RECENT"),
             QStringLiteral("entry_id"), QStringLiteral("JE-RECENT"));
        // Both messages were modified only a day ago but carry a `timestamp` 600 days back.
        // CHAT-SYNCED is still deleted, so chat age is read from `timestamp` and not from
        // last_modified_at.
        for (const auto& [id, synced] : {std::pair{"CHAT-UNSYNCED", false}, std::pair{"CHAT-SYNCED", true}})
            row(QStringLiteral("chat_messages"), QStringLiteral("message_id"), QString::fromLatin1(id), ago(kDayMs),
                synced, QStringLiteral(", timestamp"), {ago(600 * kDayMs)});
    }
};

TEST_F(SyncPruningTest, SyncedHistoryOlderThanTheRetentionGoesAndEverythingElseStays) {
    seed();
    sync->pruneOldSyncedLocalTransactions();
    struct Expect {
        const char* table;
        const char* keyColumn;
        const char* key;
        bool kept;
    };
    const Expect expected[] = {
        {"invoices", "invoice_id", "INV-PAID", false},          {"invoice_line_items", "line_item_id", "L-1", false},
        {"invoice_line_items", "line_item_id", "L-2", false},   {"invoices", "invoice_id", "INV-DUE", true},
        {"invoice_line_items", "line_item_id", "L-DUE", true},  {"payments", "payment_id", "PAY-OLD", false},
        {"expenses", "expense_id", "EXP-UNSYNCED", true},       {"expenses", "expense_id", "EXP-SYNCED", false},
        {"stock_ledgers", "transaction_id", "T-OLD", false},    {"stock_ledgers", "transaction_id", "T-NEW", true},
        {"journal_entries", "entry_id", "JE-OLD", false},       {"journal_entry_lines", "line_id", "JL-OLD", false},
        {"journal_entries", "entry_id", "JE-RECENT", true},     {"journal_entry_lines", "line_id", "JL-RECENT", true},
        {"chat_messages", "message_id", "CHAT-UNSYNCED", true}, {"chat_messages", "message_id", "CHAT-SYNCED", false},
    };
    for (const auto& e : expected)
        EXPECT_EQ(has(QLatin1String(e.table), QLatin1String(e.keyColumn), QLatin1String(e.key)), e.kept)
            << e.table << " " << e.key;
    // The repairs learn where the local history now begins.
    EXPECT_EQ(preferences.getInt(demo.vendorId + QStringLiteral("_pruned_before")),
              ago(SyncService::kLocalRetentionSecs * 1000));
}

TEST_F(SyncPruningTest, TheRecordedCutOnlyEverRises) {
    const QString key = demo.vendorId + QStringLiteral("_pruned_before");
    // A cut one day ahead of the clock. The run would record a point 540 days back, which is
    // lower, so the stored value has to survive.
    const qint64 later = ago(0) + kDayMs;
    preferences.setInt(key, later);
    seed();
    sync->pruneOldSyncedLocalTransactions();
    // Shows that the run really pruned; otherwise an unchanged cut could just mean that nothing
    // happened.
    EXPECT_FALSE(has(QStringLiteral("invoices"), QStringLiteral("invoice_id"), QStringLiteral("INV-PAID")));
    EXPECT_EQ(preferences.getInt(key), later);
}

TEST_F(SyncPruningTest, AFailingStepLeavesEveryTableAsItWas) {
    seed();
    // The trigger fires per deleted row, so it needs CHAT-SYNCED from seed() to have something to
    // refuse. RAISE(ABORT) undoes only the statement that hit it; deletes already made in other
    // tables come back only when the whole run is rolled back. A TEMP trigger is seen only by the
    // connection that created it.
    conn().executeScript(QStringLiteral(
        "CREATE TEMP TRIGGER refuse_chat BEFORE DELETE ON chat_messages BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    std::map<QString, qint64> before;
    for (const QString& table : sync_pruning::prunedTables()) before[table] = rowsIn(table);
    LogCapture capture;
    // The call must return normally: the failure ends up in the log and not with the caller.
    sync->pruneOldSyncedLocalTransactions();
    EXPECT_TRUE(capture.contains(QStringLiteral("SyncService: Error pruning old synced local transactions: ")));
    for (const QString& table : sync_pruning::prunedTables())
        EXPECT_EQ(rowsIn(table), before[table]) << table.toStdString();
    // Pins the size of the list, so adding or dropping a pruned table fails here until the number
    // is changed on purpose.
    EXPECT_EQ(sync_pruning::prunedTables().size(), 22);
    // A cut recorded after a rolled-back run would claim that history starts later than it does.
    EXPECT_FALSE(preferences.getInt(demo.vendorId + QStringLiteral("_pruned_before")));
}

TEST_F(SyncPruningTest, NothingIsPrunedWhileTheLanSideIsOffOrPaused) {
    seed();
    // The only difference from a run that does delete INV-PAID and T-OLD, so their survival comes
    // from this flag.
    lanActive = false;
    sync->pruneOldSyncedLocalTransactions();
    EXPECT_TRUE(has(QStringLiteral("invoices"), QStringLiteral("invoice_id"), QStringLiteral("INV-PAID")));
    EXPECT_TRUE(has(QStringLiteral("stock_ledgers"), QStringLiteral("transaction_id"), QStringLiteral("T-OLD")));
}

TEST_F(SyncPruningTest, AnAcceptedUploadPrunesThroughThePostSyncHook) {
    seed();
    addUnsyncedInvoice(QStringLiteral("INV-NEW"));
    ASSERT_EQ(sync->backupToServer().message, SyncService::kBackupSuccessful);
    // Pruning happens in the background after the upload has been answered. Checking before this
    // wait would race with it.
    sync->waitForBackgroundWork();
    EXPECT_FALSE(has(QStringLiteral("invoices"), QStringLiteral("invoice_id"), QStringLiteral("INV-PAID")));
    EXPECT_TRUE(has(QStringLiteral("invoices"), QStringLiteral("invoice_id"), QStringLiteral("INV-NEW")));
}

} // namespace
