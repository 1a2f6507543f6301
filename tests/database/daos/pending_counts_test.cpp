// The sync status's pending counts: two index ranges per table that add up to what the one
// statement over the whole table counted, read on a reader while the writer is busy.

#include <gtest/gtest.h>

#include <future>
#include <latch>

#include "database/app_database.h"
#include "database/daos/pending_counts.h"
#include "support/fixtures.h"

namespace {

const QString kVendor = QStringLiteral("V1");
constexpr qint64 kSince = 1790000000000;

class PendingCountsTest : public ::testing::Test {
protected:
    Database& db() { return app.connection(); }

    // A row of `table` for `vendor`, changed before or after the backup's time, synced or not.
    void row(const char* table, const char* key, const QString& vendor, bool after, bool synced) {
        const int n = ++rows;
        const QString t = QString::fromLatin1(table);
        if (t.startsWith(QLatin1String("vendor_"))) {
            db().execute(QStringLiteral("INSERT INTO \"%1\" (vendor_id, name, is_synced) VALUES (?, ?, ?)").arg(t),
                         {vendor, QStringLiteral("N%1").arg(n), synced ? 1 : 0});
            return;
        }
        db().execute(QStringLiteral("INSERT INTO \"%1\" (\"%2\", vendor_id, last_modified_at, is_synced) "
                                    "VALUES (?, ?, ?, ?)")
                         .arg(t, QString::fromLatin1(key)),
                     {QStringLiteral("K%1").arg(n), vendor, kSince + (after ? 1 : -1) * (1000 + n), synced ? 1 : 0});
    }
    // Each kind of row in each kind of table, for two vendors.
    void mixedRows() {
        struct Table {
            const char* name;
            const char* key;
        };
        for (const Table t :
             {Table{"products", "product_id"}, Table{"invoices", "invoice_id"}, Table{"chat_messages", "message_id"},
              Table{"vendor_categories", nullptr}, Table{"users", "user_id"}})
            for (const QString& vendor : {kVendor, QStringLiteral("V2")})
                for (const bool after : {false, true})
                    for (const bool synced : {false, true})
                        for (int copies = 0; copies < (after ? 2 : 1); ++copies)
                            row(t.name, t.key, vendor, after, synced);
    }
    // What the one statement over each whole table counts.
    qint64 byWholeTables(bool administrative) {
        const auto scalar = [&](const QString& sql, SqlParams p) {
            return db().queryScalar(sql, std::move(p)).integer();
        };
        const QString changed = QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE vendor_id = ? AND "
                                               "(last_modified_at > ? OR is_synced = 0)");
        qint64 n =
            scalar(changed.arg(QStringLiteral("products")), {kVendor, kSince}) +
            scalar(changed.arg(QStringLiteral("invoices")), {kVendor, kSince}) +
            scalar(QStringLiteral("SELECT COUNT(*) FROM chat_messages WHERE vendor_id = ? AND last_modified_at > ?"),
                   {kVendor, kSince}) +
            scalar(QStringLiteral("SELECT COUNT(*) FROM vendor_categories WHERE vendor_id = ? AND is_synced = 0"),
                   {kVendor});
        if (administrative) n += scalar(changed.arg(QStringLiteral("users")), {kVendor, kSince});
        return n;
    }

    TempFolder folder;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; }};
    int rows = 0;
};

TEST_F(PendingCountsTest, TheTwoRangesCountWhatTheWholeTableStatementCounted) {
    mixedRows();
    for (const bool administrative : {false, true}) {
        SCOPED_TRACE(administrative ? "an owner" : "a cashier");
        const qint64 expected = byWholeTables(administrative);
        EXPECT_EQ(pending_counts::count(db(), kVendor, kSince, administrative), expected);
        // products, invoices: 1 unsynced before + 4 after; chat: 4 after; categories: 3 unsynced.
        EXPECT_EQ(expected, administrative ? 5 + 5 + 4 + 3 + 5 : 5 + 5 + 4 + 3);
    }
}

TEST_F(PendingCountsTest, EachCountIsAnIndexRangeAndTheUnsyncedIndexHoldsOnlyUnsyncedRows) {
    mixedRows();
    const auto plan = [&](const QString& sql) {
        QStringList out;
        for (const ResultRow& r : db().query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, {kVendor, kSince}))
            out << r.at(3).toText();
        return out.join(QStringLiteral("; "));
    };
    // The forms the counts take, as the planner sees them.
    const QString after = plan(QStringLiteral("SELECT COUNT(*) FROM invoices WHERE vendor_id = ? AND "
                                              "(\"last_modified_at\" IS NOT NULL) = 1 AND last_modified_at > ?"));
    EXPECT_TRUE(after.contains(QLatin1String("idx_invoices_changed"))) << after.toStdString();
    // A look-up of the vendor's rows in order of change that does not name the index's expression
    // is not given it.
    const QString ordered = plan(QStringLiteral("SELECT * FROM invoices WHERE vendor_id = ? AND customer_id = ? "
                                                "ORDER BY last_modified_at DESC LIMIT 2"));
    EXPECT_FALSE(ordered.contains(QLatin1String("idx_invoices_changed"))) << ordered.toStdString();
    EXPECT_FALSE(ordered.contains(QLatin1String("idx_invoices_unsynced"))) << ordered.toStdString();
    const QString unsynced = plan(QStringLiteral(
        "SELECT COUNT(*) FROM invoices WHERE vendor_id = ? AND is_synced = 0 AND last_modified_at <= ?"));
    EXPECT_TRUE(unsynced.contains(QLatin1String("idx_invoices_unsynced"))) << unsynced.toStdString();
    // A partial index: the synced rows are not in it.
    EXPECT_EQ(db().queryScalar(QStringLiteral("SELECT COUNT(*) FROM invoices INDEXED BY idx_invoices_unsynced "
                                              "WHERE vendor_id = ? AND is_synced = 0 AND last_modified_at <= ?"),
                               {kVendor, kSince + 1000000})
                  .integer(),
              3);
}

TEST_F(PendingCountsTest, CountsOnAReaderEndWhileABillHoldsTheWriter) {
    mixedRows();
    const qint64 expected = byWholeTables(true);
    std::latch billOpen(1);
    std::promise<void> countDone;
    std::future<void> counted = countDone.get_future();
    // A bill's transaction stays open until the count has ended: a count on the writer would wait
    // for it, and neither would end.
    std::future<bool> bill = std::async(std::launch::async, [&] {
        return app.writerConnection().transaction([&] {
            row("invoices", "invoice_id", kVendor, true, false);
            billOpen.count_down();
            return counted.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        });
    });
    billOpen.wait();
    qint64 n = -1;
    {
        const ReportReads reads;
        n = pending_counts::count(app.connection(), kVendor, kSince, true);
    }
    countDone.set_value();
    EXPECT_TRUE(bill.get()) << "the count waited for the bill";
    EXPECT_EQ(n, expected) << "the count saw the bill's rows before their commit";
    EXPECT_EQ(pending_counts::count(db(), kVendor, kSince, true), expected + 1);
}

} // namespace
