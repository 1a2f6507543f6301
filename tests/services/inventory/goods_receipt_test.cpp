// Goods receipts: batch numbers, merging into a batch or under a numbered variant, the tax split,
// and the purchase with its money and journal effects, all or nothing.

#include <cmath>
#include <limits>

#include "services/books/journal_rebuild_service.h"
#include "services/inventory/batch_fixture.h"
#include "support/log_capture.h"
#include "utils/app_exception.h"

namespace batch_test {
namespace {

// Every test starts with a fresh counter holding product P1 and supplier S1, which the default
// receipts refer to. The expected figures follow from such a receipt: ten units at 50 are 500 of
// goods, 12 % tax adds 60, and the supplier is owed 560.
class GoodsReceiptTest : public ::testing::Test {
protected:
    void SetUp() override {
        k7q.product(QStringLiteral("P1"));
        k7q.supplier(QStringLiteral("S1"));
    }
    Counter k7q;
};

// Each case takes away the source the one before it used, so the table shows the order of
// fallback: expiry day, then manufacturing day, then the cost with two decimals.
TEST_F(GoodsReceiptTest, ABlankNumberIsMadeFromExpiryThenManufactureThenCost) {
    struct Case {
        std::optional<QDateTime> expiry;
        std::optional<QDateTime> made;
        double cost;
        const char* number;
    };
    // The times lie close to midnight on purpose. The number must carry the local day, and a
    // conversion to UTC on the way could turn 23:30 or 00:05 into a neighbouring day.
    const Case cases[] = {
        {local(2026, 5, 31, 23, 30), local(2025, 1, 1), 12.5, "2026-05-31"},
        {std::nullopt, local(2025, 1, 1, 0, 5), 12.5, "2025-01-01"},
        {std::nullopt, std::nullopt, 12.5, "12.50"},
    };
    for (const Case& c : cases) {
        // Three spaces must count as no number at all, so the typed text is trimmed before it is
        // judged empty.
        auto r = k7q.receipt(QStringLiteral("   "), 1, c.cost);
        r.expiryDate = c.expiry;
        r.manufacturingDate = c.made;
        const ProductBatch b = k7q.batches.addBatch(r);
        EXPECT_EQ(b.batchNumber, QString::fromLatin1(c.number));
        EXPECT_EQ(k7q.batch(b.batchId).batchNumber, QString::fromLatin1(c.number));
    }
}

// The second receipt differs from the first in case and surrounding blanks only, so it has to find
// the same batch. What it leaves at zero or blank must not wipe out what the first receipt stored.
TEST_F(GoodsReceiptTest, AMatchingReceiptTopsUpTheBatchUnderItsOwnLedgerKey) {
    auto first = k7q.receipt(QStringLiteral("AB12"));
    first.invoiceNumber = QStringLiteral("INV-1");
    const ProductBatch a = k7q.batches.addBatch(first);
    EXPECT_TRUE(a.batchId.startsWith(QStringLiteral("V1-BATCH-K7Q-U1-")));
    // The first receipt's ledger row is keyed by the batch id alone. A merge cannot use that key
    // again, so the loop further down expects a longer one for it.
    EXPECT_EQ(k7q.ledger(a.batchId, QStringLiteral("RCV_") + a.batchId)->appliedDelta, 10);

    auto second = k7q.receipt(QStringLiteral(" ab12 "), 5);
    // Neither the zero MRP nor the blank invoice number counts as a new value: the row still has
    // 80 and INV-1 afterwards, while the quantity goes from 10 to 15.
    second.mrp = 0;
    second.invoiceNumber = QStringLiteral("  ");
    const ProductBatch b = k7q.batches.addBatch(second);

    EXPECT_EQ(b.batchId, a.batchId);
    const ProductBatchRow row = k7q.batch(a.batchId);
    EXPECT_EQ(row.batchNumber, QStringLiteral("AB12"));
    EXPECT_EQ(row.quantityReceived, 15);
    EXPECT_EQ(row.quantityAvailable, 15);
    EXPECT_EQ(row.mrp, 80);
    EXPECT_EQ(row.invoiceNumber, std::optional<QString>(QStringLiteral("INV-1")));
    EXPECT_EQ(k7q.productRow(QStringLiteral("P1")).totalStock, 15);

    int mergeRows = 0;
    for (const StockLedgerRow& l :
         sql::select<StockLedgerRow>(k7q.conn(), QStringLiteral("WHERE \"batch_id\" = ?"), {a.batchId})) {
        // Leaves out the first receipt's own row, so that mergeRows counts what the merge added
        // and nothing else.
        if (l.transactionId == QStringLiteral("RCV_") + a.batchId) continue;
        ++mergeRows;
        const QString prefix = QStringLiteral("RCV_") + a.batchId + u'_';
        // An assertion rather than an expectation, because the length check below only means
        // something once the key is known to begin with this prefix.
        ASSERT_TRUE(l.transactionId.startsWith(prefix)) << l.transactionId.toStdString();
        EXPECT_EQ(l.transactionId.size() - prefix.size(), 36);
        EXPECT_EQ(l.appliedDelta, 5);
    }
    EXPECT_EQ(mergeRows, 1);

    // Each receipt is its own purchase of the batch, the merge named after the stored number.
    const auto purchases = k7q.purchases(a.batchId);
    // Stops the test before purchases[1] is read when the merge recorded no purchase of its own.
    ASSERT_EQ(purchases.size(), 2u);
    EXPECT_EQ(purchases[1].description, QStringLiteral("Stock Purchase (merge) - AB12"));
}

// A merge needs the same cost, expiry day and tax rate. A cost 0.004 away still counts as the same
// and one 0.005 away does not; an undated receipt matches an undated batch but not a dated one.
// Whatever fails to merge becomes AB12-2.
TEST_F(GoodsReceiptTest, OnlyTheSameCostAndExpiryDayMerge) {
    struct Case {
        const char* name;
        double cost;
        std::optional<QDateTime> firstExpiry;
        std::optional<QDateTime> secondExpiry;
        bool merges;
        // Cases that leave this out keep the product at 12 %; the last one sets 5, so the rate is
        // the only thing that differs between its two receipts.
        double secondRate = 12; // the product's rate when the second receipt comes
    };
    // Ten in the morning leaves room for the case one hour later to stay on the same day, so it
    // differs in time but not in date.
    const QDateTime expiry = local(2026, 12, 31, 10);
    const Case cases[] = {
        {"cost 0.004 apart", 50.004, expiry, expiry, true},       {"cost 0.005 apart", 50.005, expiry, expiry, false},
        {"another hour", 50, expiry, expiry.addSecs(3600), true}, {"next day", 50, expiry, expiry.addDays(1), false},
        {"both undated", 50, std::nullopt, std::nullopt, true},   {"one undated", 50, expiry, std::nullopt, false},
        {"the rate changed between", 50, expiry, expiry, false, 5},
    };
    int product = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A product of its own for each case keeps earlier AB12 batches from being matched and
        // lets the stock total start from zero.
        const QString id = QStringLiteral("Q%1").arg(++product);
        k7q.product(id);
        auto first = k7q.receipt(QStringLiteral("AB12"));
        first.productId = id;
        first.expiryDate = c.firstExpiry;
        const ProductBatch a = k7q.batches.addBatch(first);
        // Changes the rate between the two receipts by plain SQL, past the catalogue service. For
        // the cases at 12 % it writes the value that is there already.
        k7q.conn().execute(QStringLiteral("UPDATE products SET gst_rate = ? WHERE product_id = ?"), {c.secondRate, id});
        auto second = k7q.receipt(QStringLiteral("AB12"), 3, c.cost);
        second.productId = id;
        second.expiryDate = c.secondExpiry;
        const ProductBatch b = k7q.batches.addBatch(second);
        EXPECT_EQ(b.batchId == a.batchId, c.merges);
        // The stored rate is optional; -1 stands in when it is missing, so a batch without a rate
        // fails here instead of passing by chance.
        EXPECT_DOUBLE_EQ(k7q.batch(b.batchId).gstRate.value_or(-1), c.secondRate);
        EXPECT_EQ(b.batchNumber, c.merges ? QStringLiteral("AB12") : QStringLiteral("AB12-2"));
        // Ten and three units make 13 for the product whether they share one batch or lie in two.
        EXPECT_EQ(k7q.productRow(id).totalStock, 13);
    }
}

// An expired, cancelled or deleted batch must not take in new units, yet its number stays used.
// Giving AB12 out again would leave two batches of the product under one number.
TEST_F(GoodsReceiptTest, ABatchThatCannotAbsorbKeepsItsNumberTakenForTheNextSuffix) {
    struct Case {
        const char* name;
        const char* status;
        bool deleted;
    };
    const Case cases[] = {{"expired", "expired", false}, {"cancelled", "cancelled", true}, {"deleted", "active", true}};
    int product = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("Q%1").arg(++product);
        k7q.product(id);
        auto r = k7q.receipt(QStringLiteral("AB12"));
        r.productId = id;
        const ProductBatch old = k7q.batches.addBatch(r);
        ProductBatchesCompanion change;
        // Puts the batch into the state under test directly through the DAO, so the case does not
        // depend on how a service would expire, cancel or delete it.
        change.batchId = old.batchId;
        change.vendorId = kVendor;
        change.status = QString::fromLatin1(c.status);
        change.isDeleted = c.deleted;
        k7q.app.productDao().upsertBatch(change);

        EXPECT_EQ(k7q.batches.addBatch(r).batchNumber, QStringLiteral("AB12-2"));
        // AB12 still cannot absorb, and AB12-2 is taken whatever becomes of it.
        const ProductBatch third = k7q.batches.addBatch(r);
        EXPECT_EQ(third.batchNumber, QStringLiteral("AB12-3"));
        // Ten units, not twenty: the third receipt did not join AB12-2, although that batch has
        // the same cost and expiry. The search for a match goes by the typed number AB12.
        EXPECT_EQ(k7q.batch(third.batchId).quantityAvailable, 10);
    }
}

// The tax on 500 at 12 % is 60. Within the shop's state it is halved into CGST and SGST of 30
// each; from another state all 60 is IGST. A supplier without a state is treated as local.
TEST_F(GoodsReceiptTest, TheTaxIsSplitByTheSuppliersStateAndStoredWithTheBatch) {
    struct Case {
        const char* name;
        std::optional<QString> supplierState;
        double cgst, sgst, igst;
    };
    const Case cases[] = {
        {"same state", QStringLiteral("Karnataka"), 30, 30, 0},
        {"case and blanks only", QStringLiteral("  KARNATAKA "), 30, 30, 0},
        {"no state", std::nullopt, 30, 30, 0},
        {"another state", QStringLiteral("Kerala"), 0, 0, 60},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new supplier and a batch number made from it keep the cases from merging into one
        // another, which would add up their taxes.
        const QString supplier = QStringLiteral("T%1").arg(++n);
        k7q.supplier(supplier, c.supplierState);
        auto r = k7q.receipt(QStringLiteral("GST") + supplier);
        r.supplierId = supplier;
        const ProductBatch b = k7q.batches.addBatch(r);
        const ProductBatchRow row = k7q.batch(b.batchId);
        // The returned batch and the stored row are compared with each other first, so a split
        // that is worked out but not saved shows up.
        for (const auto& [given, stored] : {std::pair{b.cgst, row.cgst}, {b.sgst, row.sgst}, {b.igst, row.igst}})
            EXPECT_DOUBLE_EQ(given, stored);
        EXPECT_DOUBLE_EQ(row.cgst, c.cgst);
        EXPECT_DOUBLE_EQ(row.sgst, c.sgst);
        EXPECT_DOUBLE_EQ(row.igst, c.igst);
        EXPECT_EQ(row.gstRate, std::optional<double>(12));
        // The state is stored just as the supplier has it, blanks and capitals included. Only the
        // comparison with the shop's state ignores them.
        EXPECT_EQ(row.supplierState, c.supplierState);
    }

    // A merge adds its split to the stored one.
    const ProductBatch merged = k7q.batches.addBatch(k7q.receipt(QStringLiteral("GSTT1"), 5));
    // GSTT1 is the first case's batch, with 30 of CGST. Five more units at 50 are 250, their tax
    // is 30 and half of that is 15, which makes 45.
    EXPECT_DOUBLE_EQ(k7q.batch(merged.batchId).cgst, 45);
}

// Follows one receipt through all its effects: the purchase, the supplier's balance, the product's
// preferred supplier and the journal entry found by the purchase's transaction id.
TEST_F(GoodsReceiptTest, TheReceiptOwesTheSupplierTheGoodsAndTheirTaxAndPostsThemAfterCommit) {
    const ProductBatch b = k7q.batches.addBatch(k7q.receipt(QStringLiteral("AB12")));

    const auto purchases = k7q.purchases(b.batchId);
    ASSERT_EQ(purchases.size(), 1u);
    EXPECT_DOUBLE_EQ(purchases[0].creditAmount, 560);
    EXPECT_EQ(purchases[0].referenceId, std::optional<QString>(b.batchId));
    EXPECT_EQ(purchases[0].referenceNo, QStringLiteral("AB12"));
    EXPECT_EQ(purchases[0].description, QStringLiteral("Stock Purchase - AB12"));
    EXPECT_EQ(purchases[0].transactionEntityName, QStringLiteral("Supplier S1"));
    EXPECT_DOUBLE_EQ(k7q.supplierBalance(QStringLiteral("S1")), 560);
    EXPECT_EQ(k7q.productRow(QStringLiteral("P1")).preferredSupplierId, std::optional<QString>(QStringLiteral("S1")));

    const auto entries = k7q.entries(QStringLiteral("purchase"), purchases[0].transactionId);
    ASSERT_EQ(entries.size(), 1u);
    // Journal amounts are in paise. The debits of 50000 for the goods and 6000 for the tax equal
    // the credit of 56000, the 560 owed to the supplier.
    EXPECT_EQ(posted(entries[0]),
              (std::vector<Posted>{{"1201", 'D', 50000}, {"2105", 'D', 6000}, {"2001", 'C', 56000}}));
    // Asks for at least one nudge to the other terminals and leaves open how many a receipt sends.
    EXPECT_GE(k7q.gateway.nudges(), 1);

    // A supplier without a GSTIN is owed the same, but its tax is part of what the stock cost.
    k7q.supplier(QStringLiteral("S9"), QStringLiteral("Karnataka"), std::nullopt);
    auto unregistered = k7q.receipt(QStringLiteral("CD34"));
    unregistered.supplierId = QStringLiteral("S9");
    const ProductBatch c = k7q.batches.addBatch(unregistered);
    const auto bought = k7q.purchases(c.batchId);
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_DOUBLE_EQ(bought[0].creditAmount, 560);
    EXPECT_DOUBLE_EQ(k7q.supplierBalance(QStringLiteral("S9")), 560);
    const auto costed = k7q.entries(QStringLiteral("purchase"), bought[0].transactionId);
    ASSERT_EQ(costed.size(), 1u);
    // With no input credit there is no line for the tax on 2105. The whole 56000 goes to the stock
    // account, and the entry still balances.
    EXPECT_EQ(posted(costed[0]), (std::vector<Posted>{{"1201", 'D', 56000}, {"2001", 'C', 56000}}));
}

// The cost kept with a batch is what the shop really bears for a unit. If the tax can be claimed
// back it is 50; if not, the 12 % stays in it and 50 becomes 56.
TEST_F(GoodsReceiptTest, AUnitCostsItsTaxTooWhenTheSupplierGivesNoCredit) {
    // A GSTIN whose check digit fails.
    k7q.supplier(QStringLiteral("S8"), QStringLiteral("Karnataka"), QStringLiteral("29ABCDE1234F1ZX"));
    k7q.supplier(QStringLiteral("S9"), QStringLiteral("Karnataka"), std::nullopt);
    k7q.product(QStringLiteral("P0"), 0);
    struct Case {
        const char* name;
        QString supplierId;
        QString productId;
        double stockCost;
    };
    // Input credit needs a GSTIN that passes its check, so a missing one, a malformed one and no
    // supplier at all come out alike. On a product without tax there is nothing to add, and the
    // cost stays at 50.
    const Case cases[] = {
        {"a valid GSTIN: the tax is input credit", QStringLiteral("S1"), QStringLiteral("P1"), 50},
        {"no GSTIN", QStringLiteral("S9"), QStringLiteral("P1"), 56},
        {"a GSTIN that fails its check", QStringLiteral("S8"), QStringLiteral("P1"), 56},
        {"no supplier chosen", QString(), QStringLiteral("P1"), 56},
        {"no GSTIN, no tax on the product", QStringLiteral("S9"), QStringLiteral("P0"), 50},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbers run from C1 to C5, one batch per case. C2, the receipt from the supplier without
        // a GSTIN, is used again after the loop.
        auto r = k7q.receipt(QStringLiteral("C%1").arg(++n));
        r.supplierId = c.supplierId;
        r.productId = c.productId;
        const ProductBatch b = k7q.batches.addBatch(r);
        EXPECT_DOUBLE_EQ(b.costPrice, c.stockCost);
        EXPECT_DOUBLE_EQ(k7q.batch(b.batchId).costPrice, c.stockCost);
        // The entry puts the same cost of the ten units into the stock.
        const auto entries = k7q.entries(QStringLiteral("purchase"), k7q.purchases(b.batchId).at(0).transactionId);
        ASSERT_EQ(entries.size(), 1u);
        // For a unit cost of 56 this is 56 × 10 × 100 = 56000 paise. Rounding keeps a product that
        // falls a hair short in floating point from being cut to a paisa less.
        EXPECT_EQ(posted(entries[0]).at(0), (Posted{"1201", 'D', qint64(std::llround(c.stockCost * 10 * 100))}));
    }
    // Typed again at the supplier's own cost, the units join the batch at their cost with the tax.
    auto again = k7q.receipt(QStringLiteral("C2"), 4);
    again.supplierId = QStringLiteral("S9");
    const ProductBatch merged = k7q.batches.addBatch(again);
    EXPECT_EQ(merged.batchNumber, QStringLiteral("C2"));
    EXPECT_EQ(k7q.batch(merged.batchId).quantityAvailable, 14);
}

TEST_F(GoodsReceiptTest, EachReceiptsPurchaseAndEntryAreDatedWhenItsGoodsCameIn) {
    struct Case {
        const char* name;
        std::optional<QDateTime> received;
        QDateTime dated;
    };
    // The counter's clock stands still, so all three receipts are typed at this one moment and any
    // other date must come from the receipt itself.
    const QDateTime typed = k7q.clock.now();
    const Case cases[] = {
        {"typed a month after the goods came", local(2026, 2, 10, 18, 30), local(2026, 2, 10, 18, 30)},
        {"merged into that batch, received later", local(2026, 2, 25), local(2026, 2, 25)},
        {"no received date: when typed", std::nullopt, typed},
    };
    QString batchId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = k7q.receipt(QStringLiteral("AB12"));
        r.receivedDate = c.received;
        const ProductBatch b = k7q.batches.addBatch(r);
        // Remembers the batch the first receipt opened; the assertion below then holds the later
        // receipts to it.
        if (batchId.isEmpty()) batchId = b.batchId;
        ASSERT_EQ(b.batchId, batchId) << "every receipt tops up the one batch";
        const auto purchases = k7q.purchases(batchId);
        // Reads the purchase just made, which relies on the list ending with the latest one. The
        // reference is good only while this pass's purchases list lives.
        const FinancialTransactionRow& last = purchases.back();
        EXPECT_EQ(last.date, c.dated);
        // Backdating moves the date of the purchase but not the record of when it was typed.
        EXPECT_EQ(last.createdAt, typed);
        const auto entries = k7q.entries(QStringLiteral("purchase"), last.transactionId);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].entryDate, c.dated);
    }
    EXPECT_EQ(k7q.purchases(batchId).size(), 3u);
    // Later merges, one of them dated after the first, must not move the day the batch first came
    // in.
    EXPECT_EQ(k7q.batch(batchId).receivedDate, local(2026, 2, 10, 18, 30))
        << "the batch keeps its first receipt's date";
}

TEST_F(GoodsReceiptTest, AReceiptWithoutSupplierKeepsThePreferredOneAndNamesAnUnknownSupplier) {
    k7q.batches.addBatch(k7q.receipt(QStringLiteral("AB12")));
    auto r = k7q.receipt(QStringLiteral("CD34"));
    // The receipt before this one made S1 the preferred supplier of P1. An empty supplier must not
    // overwrite that, and the purchase still needs a name to show.
    r.supplierId = QString();
    const ProductBatch b = k7q.batches.addBatch(r);
    EXPECT_EQ(k7q.productRow(QStringLiteral("P1")).preferredSupplierId, std::optional<QString>(QStringLiteral("S1")));
    EXPECT_EQ(k7q.purchases(b.batchId).at(0).transactionEntityName, QStringLiteral("Unknown Supplier"));
}

TEST_F(GoodsReceiptTest, AFailingLedgerSeedLeavesNothingBehind) {
    // The trigger makes the insert of a receipt's ledger row fail in the middle of addBatch.
    // Anything written earlier in the same transaction must then be undone along with it.
    k7q.conn().execute(
        QStringLiteral("CREATE TRIGGER refuse_receipts BEFORE INSERT ON stock_ledgers "
                       "WHEN NEW.transaction_id LIKE 'RCV%' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    // Taken before the attempt, because setting up the fixture may already have sent nudges; the
    // test compares against this number instead of zero.
    const int nudges = k7q.gateway.nudges();
    EXPECT_ANY_THROW(k7q.batches.addBatch(k7q.receipt(QStringLiteral("AB12"))));
    // Postings run in the background. Without this wait a stray journal entry could arrive after
    // the tables were counted, and the test would pass wrongly.
    k7q.bridge.waitForPostings();

    EXPECT_EQ(k7q.countRows(QStringLiteral("product_batches")), 0);
    EXPECT_EQ(k7q.countRows(QStringLiteral("financial_transactions")), 0);
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entries")), 0);
    EXPECT_EQ(k7q.countRows(QStringLiteral("expiry_alerts")), 0);
    EXPECT_DOUBLE_EQ(k7q.supplierBalance(QStringLiteral("S1")), 0);
    EXPECT_EQ(k7q.productRow(QStringLiteral("P1")).preferredSupplierId, std::nullopt);
    EXPECT_EQ(k7q.gateway.nudges(), nudges);
}

// Refusal must come before any write, so the tables are counted once after the loop and cover all
// the cases together.
TEST_F(GoodsReceiptTest, AReceiptOfNoUnitsOrAtANegativeCostIsRefusedAndWritesNothing) {
    struct Case {
        const char* name;
        int quantity;
        double cost;
    };
    // NaN needs a case of its own: every ordered comparison with it is false, so a check for a
    // cost below zero alone would let it through.
    const Case cases[] = {
        {"no units", 0, 50},
        {"units taken away", -10, 50},
        {"a negative cost", 10, -3},
        {"a cost that is no number", 10, std::nan("")},
        {"an endless cost", 10, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(k7q.batches.addBatch(k7q.receipt(QStringLiteral("AB12"), c.quantity, c.cost)),
                     ValidationException)
            << c.name;
    }
    // Gives any posting that was queued by mistake time to finish before the counts.
    k7q.bridge.waitForPostings();
    EXPECT_EQ(k7q.countRows(QStringLiteral("product_batches")), 0);
    EXPECT_EQ(k7q.countRows(QStringLiteral("financial_transactions")), 0);
    EXPECT_EQ(k7q.countRows(QStringLiteral("stock_ledgers")), 0);
    EXPECT_DOUBLE_EQ(k7q.supplierBalance(QStringLiteral("S1")), 0);
    EXPECT_EQ(k7q.productRow(QStringLiteral("P1")).totalStock, 0);
}

// Goods at no cost still make a batch and a purchase, but an entry of zero has nothing to post.
// The test makes sure this is neither logged as a failed posting nor taken later for a missing
// one.
TEST_F(GoodsReceiptTest, FreeGoodsAreStockWithNoEntryToPostNowOrOnARebuild) {
    // Created before the receipt, so it also catches what is logged while the batch is being
    // added.
    LogCapture log;
    const ProductBatch b = k7q.batches.addBatch(k7q.receipt(QStringLiteral("FREE"), 10, 0));
    EXPECT_EQ(k7q.batch(b.batchId).quantityAvailable, 10);
    EXPECT_DOUBLE_EQ(k7q.supplierBalance(QStringLiteral("S1")), 0);
    // The purchase row is there even at zero, which is why a rebuild meets it and has to know that
    // no entry is due.
    ASSERT_EQ(k7q.purchases(b.batchId).size(), 1u);
    EXPECT_TRUE(k7q.entries(QStringLiteral("purchase"), k7q.purchases(b.batchId)[0].transactionId).empty());
    EXPECT_FALSE(log.contains(QStringLiteral("not posted"))) << log.joined().toStdString();

    // Nothing is missing from the journal, so a rebuild posts nothing and tries nothing.
    JournalRebuildService rebuild{k7q.session(), k7q.bridge, k7q.preferences};
    EXPECT_EQ(rebuild.reconcileJournal(), 0);
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entries")), 0);
    EXPECT_FALSE(log.contains(QStringLiteral("not posted"))) << log.joined().toStdString();
}

TEST_F(GoodsReceiptTest, AReceiptSoonToExpireGetsItsAlert) {
    auto r = k7q.receipt(QStringLiteral("AB12"));
    // Counted from the fixed clock, not from today, so the twenty days and the critical level stay
    // the same whenever the test runs.
    r.expiryDate = k7q.clock.now().addDays(20);
    const ProductBatch b = k7q.batches.addBatch(r);
    const auto alert = k7q.app.miscDao().getExpiryAlertByBatchId(kVendor, b.batchId);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertLevel, QStringLiteral("critical"));
    EXPECT_EQ(alert->quantityAvailable, 10);
}

TEST(GoodsReceiptWithoutDatabase, IsRefusedWithTheDatabaseMessage) {
    Counter k7q;
    BooksSession s = k7q.session();
    // Replaces only the database callback in a copy of the session; everything else still comes
    // from the working counter.
    s.database = []() -> std::shared_ptr<AppDatabase> {
        throw AppException(
            QStringLiteral("DatabaseService: Database not initialized. Call initialize(vendorId) first."));
    };
    // Built outside the try block, so the constructor itself must not ask for the database. The
    // exception is expected from addBatch.
    BatchExpiryService closed{s,         k7q.financial,  k7q.moneyReconciler, k7q.bridge, k7q.accounting,
                              k7q.stock, k7q.preferences};
    try {
        closed.addBatch(k7q.receipt(QStringLiteral("AB12")));
        // Reached only when addBatch returns normally, which would mean the failure was swallowed.
        FAIL() << "no failure";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("DatabaseService: Database not initialized. Call initialize(vendorId) first."));
    }
}

} // namespace
} // namespace batch_test
