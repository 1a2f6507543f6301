// The batch lists billing and the screens read, and the voiding of an untouched receipt.

#include "services/inventory/batch_fixture.h"
#include "utils/app_exception.h"

namespace batch_test {
namespace {

// Keeps the order of the list, so one comparison checks both which batches were returned and how
// they were sorted.
QStringList numbers(const std::vector<ProductBatch>& batches) {
    QStringList out;
    for (const ProductBatch& b : batches) out << b.batchNumber;
    return out;
}

// Provides the product and the supplier that the receipts of the cancellation tests refer to. List
// tests store their batches directly, because a receipt through the service could not set status,
// dates and stock freely.
class BatchListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        k7q.product(QStringLiteral("P1"));
        k7q.supplier(QStringLiteral("S1"));
    }
    // A batch of P1 stored as given.
    void stored(const QString& id, std::optional<QDateTime> expiry, const QDateTime& received, int available = 5,
                const QString& status = QStringLiteral("active"), double cost = 50) {
        ProductBatchesCompanion b;
        b.batchId = id;
        b.vendorId = kVendor;
        b.productId = QStringLiteral("P1");
        // The id doubles as the batch number, so the expected lists can name batches by their ids.
        b.batchNumber = id;
        b.expiryDate = expiry;
        b.receivedDate = received;
        b.quantityReceived = qint64(10);
        b.quantityAvailable = qint64(available);
        b.costPrice = cost;
        b.status = status;
        k7q.app.productDao().upsertBatch(b);
    }
    Counter k7q;
};

// Sorting is by expiry date, then by the time received, and undated batches come last. FEB-B is
// stored before FEB-A yet listed after it, so a full tie is not settled by the order of insertion.
TEST_F(BatchListsTest, BatchesForAProductComeFirstExpiryFirstUndatedLast) {
    const QDateTime received = local(2026, 1, 5);
    stored(QStringLiteral("MAR"), local(2026, 3, 1), received);
    stored(QStringLiteral("NONE"), std::nullopt, received);
    stored(QStringLiteral("FEB-LATE"), local(2026, 2, 1), received.addDays(1));
    stored(QStringLiteral("FEB-B"), local(2026, 2, 1), received);
    stored(QStringLiteral("FEB-A"), local(2026, 2, 1), received);
    // Expired yet not written off, and empty: still listed; others are not.
    stored(QStringLiteral("EMPTY"), local(2026, 1, 1), received, 0);
    // Its expiry of 1 January would put it near the top, so its absence shows that the status
    // keeps it out.
    stored(QStringLiteral("GONE"), local(2026, 1, 1), received, 5, QStringLiteral("expired"));

    EXPECT_EQ(numbers(k7q.batches.getBatchesForProduct(QStringLiteral("P1"))),
              (QStringList{"EMPTY", "FEB-A", "FEB-B", "FEB-LATE", "MAR", "NONE"}));
}

TEST_F(BatchListsTest, SearchFiltersByWholeDaysStockBandAndCost) {
    // Received one second before the searched day begins; MAR2 comes in at the very moment after
    // it ends. Both must be left out.
    stored(QStringLiteral("FEB28"), std::nullopt, local(2026, 2, 28, 23, 59, 59));
    stored(QStringLiteral("MAR1-0000"), std::nullopt, local(2026, 3, 1, 0, 0, 0));
    // Half a second after 23:59:59, so an upper bound of that whole second would lose it.
    stored(QStringLiteral("MAR1-2359"), std::nullopt, QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59, 500)));
    stored(QStringLiteral("MAR2"), std::nullopt, local(2026, 3, 2, 0, 0, 0));

    BatchExpiryService::BatchSearch range;
    // The same date at both ends means that one whole day, from midnight up to the next midnight.
    range.receivedRange = std::pair{QDate(2026, 3, 1), QDate(2026, 3, 1)};
    range.ascending = true;
    EXPECT_EQ(numbers(k7q.batches.searchBatches(range)), (QStringList{"MAR1-0000", "MAR1-2359"}));

    const QDateTime r = local(2026, 3, 5);
    stored(QStringLiteral("LOW0"), std::nullopt, r, 0, QStringLiteral("active"), 10);
    stored(QStringLiteral("LOW1"), std::nullopt, r, 1, QStringLiteral("active"), 20);
    stored(QStringLiteral("LOW9"), std::nullopt, r, 9, QStringLiteral("expired"), 30);
    stored(QStringLiteral("LOW10"), std::nullopt, r, 10, QStringLiteral("active"), 40);
    BatchExpiryService::BatchSearch low;
    // The band excludes both ends: 0 is empty and 10 is no longer low, so of 0, 1, 9 and 10 only 1
    // and 9 remain. LOW9 is marked expired and still found, as this search sets no status.
    low.lowStock = true;
    // Written in lower case to show that case does not matter. It also keeps out the March
    // batches, whose 5 units fall within the band.
    low.query = QStringLiteral("low");
    low.sortBy = QStringLiteral("costPrice");
    low.ascending = true;
    EXPECT_EQ(numbers(k7q.batches.searchBatches(low)), (QStringList{"LOW1", "LOW9"}));

    // A sort field the list does not know orders by the received date; it never reaches the SQL.
    BatchExpiryService::BatchSearch odd;
    odd.query = QStringLiteral("LOW");
    odd.sortBy = QStringLiteral("cost_price; DROP TABLE product_batches");
    // Both cost bounds are inclusive: 20, 30 and 40 are found and only LOW0 at 10 drops out.
    odd.minCost = 20;
    odd.maxCost = 40;
    EXPECT_EQ(numbers(k7q.batches.searchBatches(odd)).size(), 3);
    // Four batches from the date part and four from the stock part: the table still holds them
    // all.
    EXPECT_EQ(k7q.countRows(QStringLiteral("product_batches")), 8);
}

// A batch is listed if it has stock and is either past its date or marked expired. MARKED
// qualifies by status although its date is five days ahead, WRITTEN-OFF fails for want of stock,
// and FRESH meets neither condition. The earlier expiry comes first.
TEST_F(BatchListsTest, TheExpiredPageHoldsBatchesWithStockPastExpiry) {
    const QDateTime now = k7q.clock.now();
    stored(QStringLiteral("YESTERDAY"), now.addDays(-1), now.addDays(-100));
    stored(QStringLiteral("WRITTEN-OFF"), now.addDays(-2), now.addDays(-100), 0, QStringLiteral("expired"));
    stored(QStringLiteral("MARKED"), now.addDays(5), now.addDays(-100), 3, QStringLiteral("expired"));
    stored(QStringLiteral("FRESH"), now.addDays(30), now.addDays(-100));
    EXPECT_EQ(numbers(k7q.batches.getExpiredBatches()), (QStringList{"YESTERDAY", "MARKED"}));
}

// ---- Purchase cancellation ---------------------------------------------------------------------

class CancelPurchaseTest : public BatchListsTest {};

// Follows one receipt through all the places it left a trace in, namely batch, product total,
// ledger, purchase, supplier balance and journal, and expects each to be undone. Rows are marked
// and not removed.
TEST_F(CancelPurchaseTest, AnUntouchedReceiptIsUndoneWhole) {
    const ProductBatch b = k7q.batches.addBatch(k7q.receipt(QStringLiteral("AB12")));
    // The journal refers to the purchase transaction and not to the batch, so its id is needed to
    // find the entry.
    const QString txn = k7q.purchases(b.batchId).at(0).transactionId;
    ASSERT_EQ(k7q.entries(QStringLiteral("purchase"), txn).size(), 1u);
    EXPECT_EQ(k7q.productRow(QStringLiteral("P1")).totalStock, 10);

    k7q.batches.cancelPurchase(b.batchId);

    const ProductBatchRow row = k7q.batch(b.batchId);
    EXPECT_EQ(row.status, QStringLiteral("cancelled"));
    EXPECT_TRUE(row.isDeleted);
    EXPECT_EQ(row.quantityAvailable, 0);
    // The received quantity stays as history; only the available stock goes to zero.
    EXPECT_EQ(row.quantityReceived, 10);
    EXPECT_EQ(row.deletedBy, std::optional<QString>(QStringLiteral("U1")));
    EXPECT_EQ(k7q.productRow(QStringLiteral("P1")).totalStock, 0);
    // The key is built from the batch id, so a batch can be given back just once under it.
    EXPECT_EQ(k7q.ledger(b.batchId, QStringLiteral("PCANCEL_") + b.batchId)->appliedDelta, -10);
    EXPECT_TRUE(k7q.purchases(b.batchId).at(0).isDeleted);
    EXPECT_DOUBLE_EQ(k7q.supplierBalance(QStringLiteral("S1")), 0);
    EXPECT_TRUE(k7q.entries(QStringLiteral("purchase"), txn).empty());
    EXPECT_TRUE(k7q.batches.getBatchesForProduct(QStringLiteral("P1")).empty());

    // Once more: nothing happens, nobody is told.
    const int nudges = k7q.gateway.nudges();
    // A batch already cancelled and one that never existed are treated alike: no exception, no
    // change and no message to the peers.
    k7q.batches.cancelPurchase(b.batchId);
    k7q.batches.cancelPurchase(QStringLiteral("NO-SUCH-BATCH"));
    EXPECT_EQ(k7q.gateway.nudges(), nudges);
    // Still -10 and not -20 after the second call.
    EXPECT_EQ(k7q.ledger(b.batchId, QStringLiteral("PCANCEL_") + b.batchId)->appliedDelta, -10);

    // Its number stays taken.
    EXPECT_EQ(k7q.batches.addBatch(k7q.receipt(QStringLiteral("AB12"))).batchNumber, QStringLiteral("AB12-2"));
}

// Two receipts with the same batch number, from different suppliers, end up in one batch with a
// purchase each. Cancelling the batch has to reverse both, not only the one that created it.
TEST_F(CancelPurchaseTest, AMergedBatchGivesBackEveryReceiptsPurchase) {
    const ProductBatch b = k7q.batches.addBatch(k7q.receipt(QStringLiteral("AB12")));
    k7q.supplier(QStringLiteral("S2"));
    auto second = k7q.receipt(QStringLiteral("AB12"), 5);
    second.supplierId = QStringLiteral("S2");
    k7q.batches.addBatch(second);
    // With 12 percent tax, 10 units at 50 come to 560 and the second supplier's 5 units to 280.
    EXPECT_DOUBLE_EQ(k7q.supplierBalance(QStringLiteral("S1")), 560);
    EXPECT_DOUBLE_EQ(k7q.supplierBalance(QStringLiteral("S2")), 280);

    k7q.batches.cancelPurchase(b.batchId);

    EXPECT_DOUBLE_EQ(k7q.supplierBalance(QStringLiteral("S1")), 0);
    EXPECT_DOUBLE_EQ(k7q.supplierBalance(QStringLiteral("S2")), 0);
    // The lookup returns deleted purchases as well, so the loop sees both after the cancellation.
    for (const FinancialTransactionRow& t : k7q.purchases(b.batchId)) {
        EXPECT_TRUE(t.isDeleted);
        EXPECT_TRUE(k7q.entries(QStringLiteral("purchase"), t.transactionId).empty());
    }
    // One ledger row covers the 10 and the 5 units of the merged batch.
    EXPECT_EQ(k7q.ledger(b.batchId, QStringLiteral("PCANCEL_") + b.batchId)->appliedDelta, -15);
}

// A receipt can be cancelled only while its full quantity is still available and none is sold or
// reserved. Each case breaks one of these conditions and expects the refusal to state the figures.
TEST_F(CancelPurchaseTest, ATouchedReceiptIsRefusedWithItsFigures) {
    struct Case {
        const char* name;
        int available, sold, reserved;
        const char* figures;
    };
    // The second case has all 10 units available and fails on the reservation alone. The third has
    // nothing sold or reserved and fails only because a unit is gone.
    const Case cases[] = {
        {"one sold", 9, 1, 0, "received 10, available 9, sold 1, reserved 0"},
        {"one reserved", 10, 0, 1, "received 10, available 10, sold 0, reserved 1"},
        {"one written off", 9, 0, 0, "received 10, available 9, sold 0, reserved 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A number of its own for each case, so the receipt starts a new batch instead of merging
        // into the last one.
        const ProductBatch b = k7q.batches.addBatch(k7q.receipt(QStringLiteral("T-") + QString::fromLatin1(c.name)));
        // Carries only the ids and the three quantities. The received quantity is left out and
        // remains 10, as the messages show.
        ProductBatchesCompanion touched;
        touched.batchId = b.batchId;
        touched.vendorId = kVendor;
        touched.quantityAvailable = qint64(c.available);
        touched.quantitySold = qint64(c.sold);
        touched.quantityReserved = qint64(c.reserved);
        k7q.app.productDao().upsertBatch(touched);
        try {
            k7q.batches.cancelPurchase(b.batchId);
            ADD_FAILURE() << "not refused";
        } catch (const InsufficientStockException& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("This purchase cannot be cancelled because some of its stock has already been "
                                     "sold, reserved, or written off (%1). Use a purchase return or stock adjustment "
                                     "instead.")
                          .arg(QString::fromLatin1(c.figures)));
        }
        EXPECT_EQ(k7q.batch(b.batchId).status, QStringLiteral("active"));
        // No ledger row and a live purchase: the refusal comes before anything is written.
        EXPECT_FALSE(k7q.ledger(b.batchId, QStringLiteral("PCANCEL_") + b.batchId));
        EXPECT_FALSE(k7q.purchases(b.batchId).at(0).isDeleted);
    }
}

TEST_F(CancelPurchaseTest, NeedsTheRightToDeletePurchases) {
    const ProductBatch b = k7q.batches.addBatch(k7q.receipt(QStringLiteral("AB12")));
    // Cleared after the receipt, so the missing right can affect only the cancellation of a batch
    // that would otherwise qualify.
    k7q.permissions.clear();
    EXPECT_THROW(k7q.batches.cancelPurchase(b.batchId), AppException);
    EXPECT_EQ(k7q.batch(b.batchId).status, QStringLiteral("active"));
}

} // namespace
} // namespace batch_test
