// The money ledger, the stock ledger and the reconciliation queue over a real vendor database.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSet>

#include "database/app_database.h"
#include "database/daos/financial_dao.h"
#include "database/daos/unreconciled_transaction_dao.h"
#include "support/fixtures.h"

namespace {

// Checks three kinds of records in one vendor database: financial transactions and stock ledger
// entries through one access object, and markers for unreconciled documents through another. The
// tests write a record, write it again under the same key and compare row ids, which shows whether
// the row was rewritten or added. They also repeat calls under a second vendor to pin down what
// one vendor can see, change or delete. Explicit times make paging, change sets and queue order
// predictable.
const QString kVendor = QStringLiteral("V1");
const QString kOther = QStringLiteral("V2");
const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
QDateTime atMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

class FinancialDaoTest : public ::testing::Test {
protected:
    // Constructing the database object does not open the database; the id list test depends on
    // this.
    void SetUp() override {
        app = std::make_unique<AppDatabase>(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    }
    FinancialDao& dao() { return app->financialDao(); }
    UnreconciledTransactionDao& queue() { return app->unreconciledTransactionDao(); }

    // Each transaction gets the same date and debit, while the description carries the id. Tests
    // that depend on order or modification time must set those fields themselves.
    static FinancialTransactionsCompanion txn(const QString& id, const QString& vendor = kVendor) {
        FinancialTransactionsCompanion c;
        c.transactionId = id;
        c.vendorId = vendor;
        c.type = FinancialTransactionType::sale;
        c.date = kBase;
        c.debitAmount = 100.0;
        c.description = QStringLiteral("Sale ") + id;
        return c;
    }
    // A table name cannot be bound as an SQL parameter, so it is joined into the text. The count
    // covers the rows of all vendors.
    qint64 rowCount(const char* table) {
        return app->connection()
            .queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table))
            .integer();
    }

    // The folder must be declared before the database, because members are destroyed in reverse
    // order and the database has to go while its folder still exists.
    TempFolder folder;
    std::unique_ptr<AppDatabase> app;
};

TEST_F(FinancialDaoTest, UpsertTransactionUpdatesOnlyPresentFieldsOfTheVendorsRow) {
    const qint64 rowId = dao().upsertTransaction(txn(QStringLiteral("T1")));

    // Only the key and the credit are present, so the debit of 100 and the description have to
    // come from the stored row.
    FinancialTransactionsCompanion change;
    change.transactionId = QStringLiteral("T1");
    change.vendorId = kVendor;
    change.creditAmount = 40.0;
    EXPECT_EQ(dao().upsertTransaction(change), rowId);

    const auto row = dao().getTransactionById(kVendor, QStringLiteral("T1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, rowId);
    EXPECT_EQ(row->creditAmount, 40.0);
    EXPECT_EQ(row->debitAmount, 100.0); // absent in the change: kept
    EXPECT_EQ(row->description, QStringLiteral("Sale T1"));
    // One row in the whole table confirms that the second write changed the first row instead of
    // adding another.
    EXPECT_EQ(rowCount("financial_transactions"), 1);

    // Without its vendor the record is inserted, and the unique transaction id refuses it.
    FinancialTransactionsCompanion noVendor;
    noVendor.transactionId = QStringLiteral("T1");
    try {
        dao().upsertTransaction(noVendor);
        FAIL() << "a second row of T1 was accepted";
    } catch (const DatabaseException& e) {
        // The code separates a refusal by the unique constraint from other database errors, which
        // would also arrive as a DatabaseException.
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
    }
    // Another vendor's transaction of the same id is not overwritten either.
    EXPECT_THROW(dao().upsertTransaction(txn(QStringLiteral("T1"), kOther)), DatabaseException);
    // Both refused writes must leave the first vendor's row in place and add nothing for the other
    // vendor.
    EXPECT_EQ(dao().getTransactionById(kVendor, QStringLiteral("T1"))->vendorId, kVendor);
    EXPECT_FALSE(dao().getTransactionById(kOther, QStringLiteral("T1")));
}

TEST_F(FinancialDaoTest, ReferenceLookupTellsTypesApart) {
    auto sale = txn(QStringLiteral("T-sale"));
    // Both transactions point to the same invoice, so the reference alone is ambiguous and the
    // type has to decide.
    sale.referenceId = std::optional<QString>(QStringLiteral("INV-1"));
    auto payment = txn(QStringLiteral("T-pay"));
    payment.referenceId = std::optional<QString>(QStringLiteral("INV-1"));
    payment.type = FinancialTransactionType::paymentReceived;
    dao().upsertTransaction(sale);
    dao().upsertTransaction(payment);

    struct Case {
        QString vendor, reference;
        FinancialTransactionType type;
        std::optional<QString> expected;
    };
    // The last three cases each change one part of the search, namely the type, the reference or
    // the vendor, and each must find nothing.
    const std::vector<Case> cases{
        {kVendor, "INV-1", FinancialTransactionType::sale, QStringLiteral("T-sale")},
        {kVendor, "INV-1", FinancialTransactionType::paymentReceived, QStringLiteral("T-pay")},
        {kVendor, "INV-1", FinancialTransactionType::refundGiven, std::nullopt},
        {kVendor, "INV-2", FinancialTransactionType::sale, std::nullopt},
        {kOther, "INV-1", FinancialTransactionType::sale, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto row = dao().getTransactionByReferenceAndType(c.vendor, c.reference, c.type);
        // Reducing the row to an optional id lets one comparison cover both a hit and a miss.
        EXPECT_EQ(row ? std::optional<QString>(row->transactionId) : std::nullopt, c.expected)
            << c.vendor.toStdString() << " " << c.reference.toStdString() << " " << int(c.type);
    }
}

TEST_F(FinancialDaoTest, IdListFindsEveryRowPastTheBoundValueLimitAndOnlyTheVendors) {
    // This has to run before anything is written, since the writes below open the database and the
    // check on isOpened would then say nothing about the empty list.
    EXPECT_TRUE(dao().getTransactionsByIds(kVendor, {}).empty());
    EXPECT_FALSE(app->isOpened()) << "an empty id list must not reach the database";

    QStringList ids;
    app->connection().transaction([&] {
        for (int i = 0; i < 1001; ++i) {
            ids << QStringLiteral("T%1").arg(i);
            dao().upsertTransaction(txn(ids.back()));
        }
        dao().upsertTransaction(txn(QStringLiteral("FOREIGN"), kOther));
    });
    // The list now has 1005 entries: 1001 own ids, one foreign id, two repeats and one unknown. T0
    // stands at positions 0 and 1002, so if a long list is read in parts, the repeat can fall into
    // a different part from the first and must still not yield the row twice.
    ids << QStringLiteral("FOREIGN") << QStringLiteral("T0") << QStringLiteral("T999") << QStringLiteral("MISSING");

    const auto rows = dao().getTransactionsByIds(kVendor, ids);
    QSet<QString> found;
    for (const auto& r : rows) {
        EXPECT_EQ(r.vendorId, kVendor);
        found.insert(r.transactionId);
    }
    // The row count and the count of distinct ids are both needed: a row returned twice would
    // raise only the first, and a missing row would lower both.
    EXPECT_EQ(rows.size(), 1001u) << "each row once, repeats included";
    EXPECT_EQ(found.size(), 1001);
    EXPECT_TRUE(found.contains(QStringLiteral("T1000")));
}

TEST_F(FinancialDaoTest, AllTransactionsPageNewestFirstWithDeletedRows) {
    for (int i = 0; i < 5; ++i) {
        auto c = txn(QStringLiteral("T%1").arg(i));
        c.date = kBase.addDays(i);
        // T3 is deleted but still expected on the first page, unlike in the expense pages, which
        // leave deletions out.
        c.isDeleted = i == 3;
        dao().upsertTransaction(c);
    }
    // This has the same date as T0, so only the vendor keeps it off the second page.
    dao().upsertTransaction(txn(QStringLiteral("X"), kOther));

    // Each page begins after the last row of the one before.
    struct Case {
        int limit;
        QStringList expected;
    };
    // The limit may change between pages. Two of the five rows are taken first, the limit of 10
    // then returns the remaining three, and the page after T0 is empty.
    const std::vector<Case> cases{
        {2, {"T4", "T3"}},
        {10, {"T2", "T1", "T0"}},
        {10, {}},
    };
    std::optional<PageKey> after;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QStringList got;
        const auto page = dao().getAllTransactions(kVendor, cases[i].limit, after);
        for (const auto& r : page) got << r.transactionId;
        EXPECT_EQ(got, cases[i].expected) << i;
        // The key is the date followed by the numeric row id, not the transaction id. An empty
        // page has no last row to take a key from, so the old key stays.
        if (!page.empty()) after = PageKey{{page.back().date, page.back().id}};
    }
}

TEST_F(FinancialDaoTest, ChangeSetTakesNewerRowsAndUnsyncedOnes) {
    const qint64 since = kBase.toMSecsSinceEpoch();
    struct Case {
        const char* id;
        QString vendor;
        qint64 modifiedOffsetMs;
        bool synced, deleted, expected;
    };
    // The pair at the exact time shows that the comparison is strict and that an unsynced row is
    // taken regardless of its time. The other vendor's row is both newer and unsynced, so only its
    // vendor can keep it out.
    const std::vector<Case> cases{
        {"at-since-unsynced", kVendor, 0, false, false, true}, {"at-since-synced", kVendor, 0, true, false, false},
        {"newer-synced", kVendor, 1, true, false, true},       {"older-unsynced", kVendor, -1000, false, false, true},
        {"older-synced", kVendor, -1000, true, false, false},  {"deleted-newer", kVendor, 5, true, true, true},
        {"other-vendor", kOther, 5, false, false, false},
    };
    for (const Case& c : cases) {
        auto r = txn(QString::fromLatin1(c.id), c.vendor);
        r.lastModifiedAt = kBase.addMSecs(c.modifiedOffsetMs);
        r.isSynced = c.synced;
        r.isDeleted = c.deleted;
        dao().upsertTransaction(r);
    }
    QSet<QString> got;
    for (const auto& r : dao().getTransactionsModifiedSince(kVendor, since)) got.insert(r.transactionId);
    // Each case is checked for presence or absence by its id, so a failure names the rule that
    // broke.
    for (const Case& c : cases) EXPECT_EQ(got.contains(QString::fromLatin1(c.id)), c.expected) << c.id;
}

TEST_F(FinancialDaoTest, LedgerEntryIsRewrittenInPlaceAndDeletedByItsKey) {
    StockLedgersCompanion entry;
    entry.vendorId = kVendor;
    entry.batchId = QStringLiteral("B1");
    entry.transactionId = QStringLiteral("INV-1");
    entry.appliedDelta = qint64(-3);
    entry.appliedAmount = 30.0;
    const qint64 id = dao().upsertLedgerEntry(entry);

    // Vendor, batch and transaction together form the key. The amount is absent here, so the delta
    // moves from -3 to -5 while the stored 30.0 stays.
    StockLedgersCompanion again;
    again.vendorId = kVendor;
    again.batchId = QStringLiteral("B1");
    again.transactionId = QStringLiteral("INV-1");
    again.appliedDelta = qint64(-5);
    EXPECT_EQ(dao().upsertLedgerEntry(again), id);
    auto stored = dao().getLedgerEntry(kVendor, QStringLiteral("B1"), QStringLiteral("INV-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->appliedDelta, -5);
    EXPECT_EQ(stored->appliedAmount, 30.0);

    // A record without its batch names the empty batch, a different entry.
    StockLedgersCompanion noBatch;
    noBatch.vendorId = kVendor;
    noBatch.transactionId = QStringLiteral("INV-1");
    EXPECT_NE(dao().upsertLedgerEntry(noBatch), id);
    EXPECT_EQ(rowCount("stock_ledgers"), 2);

    EXPECT_FALSE(dao().getLedgerEntry(kOther, QStringLiteral("B1"), QStringLiteral("INV-1")));
    // The other vendor's delete removes nothing, the owner's removes one row, and repeating it
    // gives 0 without an error.
    EXPECT_EQ(dao().deleteLedgerEntry(kOther, QStringLiteral("B1"), QStringLiteral("INV-1")), 0);
    EXPECT_EQ(dao().deleteLedgerEntry(kVendor, QStringLiteral("B1"), QStringLiteral("INV-1")), 1);
    EXPECT_EQ(dao().deleteLedgerEntry(kVendor, QStringLiteral("B1"), QStringLiteral("INV-1")), 0);
    EXPECT_FALSE(dao().getLedgerEntry(kVendor, QStringLiteral("B1"), QStringLiteral("INV-1")));
}

// Where the test above leaves a field out, this one rewrites all fields outside the key and
// compares the complete row.
TEST_F(FinancialDaoTest, LedgerUpsertRewritesTheRowOfItsKeyInPlace) {
    StockLedgersCompanion sale;
    sale.vendorId = QStringLiteral("V1");
    sale.batchId = QStringLiteral("B1");
    sale.transactionId = QStringLiteral("INV-1");
    sale.appliedAt = atMs(1000);
    sale.lastModifiedAt = atMs(1000);
    sale.appliedDelta = qint64(-2);
    sale.appliedAmount = 2.0;
    const qint64 id = dao().upsertLedgerEntry(sale);

    // Copying the sale keeps its key. The two new times differ, 5000 and 4000, so a mix-up of the
    // two columns would show in the comparison.
    StockLedgersCompanion newer = sale;
    newer.appliedAt = atMs(5000);
    newer.lastModifiedAt = atMs(4000);
    newer.appliedDelta = qint64(-3);
    newer.appliedAmount = 3.0;
    EXPECT_EQ(dao().upsertLedgerEntry(newer), id);

    StockLedgerRow expected{
        id, QStringLiteral("B1"), QStringLiteral("INV-1"), QStringLiteral("V1"), atMs(5000), atMs(4000), -3, 3.0};
    // The select has no filter, so equality with a one-element list proves both the contents and
    // that no second row exists.
    EXPECT_EQ(sql::select<StockLedgerRow>(app->connection()), std::vector<StockLedgerRow>{expected});

    // Only the batch differs from the first entry, and that is enough to make it a separate row.
    StockLedgersCompanion otherBatch = sale;
    otherBatch.batchId = QStringLiteral("B2");
    EXPECT_NE(dao().upsertLedgerEntry(otherBatch), id);
    EXPECT_EQ(rowCount("stock_ledgers"), 2);
}

TEST_F(FinancialDaoTest, QueueKeepsOneMarkerPerDocumentAndKindOldestFirst) {
    // The markers are queued out of time order, at 50, 20 and 30 seconds, so a list in insertion
    // order would not pass.
    queue().addUnreconciled(QStringLiteral("INV-1"), QStringLiteral("invoice"), kVendor, kBase.addSecs(50));
    queue().addUnreconciled(QStringLiteral("INV-1"), QStringLiteral("transaction"), kVendor, kBase.addSecs(20));
    queue().addUnreconciled(QStringLiteral("RET-1"), QStringLiteral("salesReturn"), kVendor, kBase.addSecs(30));
    queue().addUnreconciled(QStringLiteral("X"), QStringLiteral("invoice"), kOther, kBase);
    // Queued again: the one marker moves to the later time, and so to the end.
    queue().addUnreconciled(QStringLiteral("INV-1"), QStringLiteral("transaction"), kVendor, kBase.addSecs(90));

    // The lambda reads the queue anew on each call, so it can be used before and after the
    // removals.
    const auto listed = [&] {
        QStringList out;
        for (const auto& m : queue().getUnreconciled(kVendor)) out << m.transactionId + u'/' + m.entityType;
        return out;
    };
    // The move to 90 seconds puts the transaction marker behind the return at 30 and the invoice
    // at 50. Had it kept its 20 seconds, it would come first.
    EXPECT_EQ(listed(), (QStringList{"RET-1/salesReturn", "INV-1/invoice", "INV-1/transaction"}));
    EXPECT_EQ(queue().getUnreconciled(kVendor).back().lastModifiedAt, kBase.addSecs(90));

    // The same document and kind under another vendor does not take over this vendor's marker.
    EXPECT_THROW(queue().addUnreconciled(QStringLiteral("INV-1"), QStringLiteral("invoice"), kOther, kBase),
                 DatabaseException);

    // Removal needs the matching vendor: the wrong one removes 0 markers, the owner 1, and a
    // repeat 0.
    EXPECT_EQ(queue().removeUnreconciled(QStringLiteral("INV-1"), QStringLiteral("invoice"), kOther), 0);
    EXPECT_EQ(queue().removeUnreconciled(QStringLiteral("INV-1"), QStringLiteral("invoice"), kVendor), 1);
    EXPECT_EQ(queue().removeUnreconciled(QStringLiteral("INV-1"), QStringLiteral("invoice"), kVendor), 0);
    // Removing the invoice marker leaves the transaction marker of the same document, since the
    // kind is part of what identifies a marker.
    EXPECT_EQ(listed(), (QStringList{"RET-1/salesReturn", "INV-1/transaction"}));
}

} // namespace
