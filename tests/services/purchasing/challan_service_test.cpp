/*
 * Tests saving a challan: its number, the replacement of its items, its total, rollback, and what
 * it leaves alone. A test builds a record with challan() and item(), passes both to saveChallan,
 * then checks the caller's own objects, which the save fills in, and the rows read back through
 * the DAO. Because the save writes into its arguments, a second save of the same object starts
 * from what the first left in it.
 */
#include <gtest/gtest.h>

#include "services/purchasing/purchasing_fixture.h"
#include "utils/app_exception.h"

using namespace purchasing_test;

namespace {

class ChallanServiceTest : public PurchasingTest {
protected:
    // The id is fixed, so two records built here are the same challan to the service; a test that
    // needs another must set its own challanId.
    ProcurementChallan challan(const QString& supplierName = QStringLiteral("Ramesh Traders")) {
        ProcurementChallan c(k7q.clock.now());
        c.challanId = QStringLiteral("CHL-1741150800000-S1");
        c.challanNo = QStringLiteral("V1-K7Q-CHL/2503/00001");
        c.supplierId = QStringLiteral("S1");
        c.supplierName = supplierName;
        return c;
    }
    // challanId and vendorId stay unset because the save fills in both.
    ChallanItem item(const QString& productId, int quantity, double cost) {
        ChallanItem i(k7q.clock.now());
        i.productId = productId;
        i.productName = QStringLiteral("Product ") + productId;
        i.orderQuantity = quantity;
        i.suggestedQuantity = quantity;
        i.lastCostPrice = cost;
        return i;
    }
    QStringList storedProducts(const QString& challanId) {
        QStringList out;
        for (const ChallanItemRow& row : k7q.app.challanDao().getChallanItems(kVendor, challanId)) out << row.productId;
        return out;
    }
};

} // namespace

TEST_F(ChallanServiceTest, ANewChallanTakesTheNextNumberOfTheTerminalsSeriesOfTheYear) {
    std::vector<ChallanItem> none;
    ProcurementChallan first = challan();
    first.challanNo.clear();
    k7q.challans.saveChallan(first, none);
    EXPECT_EQ(first.challanNo, QStringLiteral("K7Q/DC2425/00001"));
    // Saved again, it keeps its number; the number the caller held is not taken.
    first.challanNo = QStringLiteral("anything");
    k7q.challans.saveChallan(first, none);
    EXPECT_EQ(first.challanNo, QStringLiteral("K7Q/DC2425/00001"));
    // A deleted challan of the series still holds its number.
    ProcurementChallansCompanion deleted;
    deleted.challanId = QStringLiteral("CHL-2");
    deleted.vendorId = kVendor;
    deleted.challanNo = QStringLiteral("K7Q/DC2425/00007");
    deleted.isDeleted = true;
    sql::insert(k7q.conn(), deleted);
    // This record still holds the preset number from challan(), which the save replaces. The new
    // number follows the highest of the series, 7 + 1 = 8; counting the two stored rows would give
    // 3.
    ProcurementChallan second = challan();
    second.challanId = QStringLiteral("CHL-3");
    k7q.challans.saveChallan(second, none);
    EXPECT_EQ(second.challanNo, QStringLiteral("K7Q/DC2425/00008"));
    EXPECT_EQ(k7q.app.challanDao().getChallanById(kVendor, QStringLiteral("CHL-3"))->challanNo, second.challanNo);
    // The next financial year starts its series at 1.
    k7q.clock.set(QDateTime(QDate(2025, 4, 1), QTime(9, 0)));
    ProcurementChallan third = challan();
    third.challanId = QStringLiteral("CHL-4");
    k7q.challans.saveChallan(third, none);
    EXPECT_EQ(third.challanNo, QStringLiteral("K7Q/DC2526/00001"));
}

TEST_F(ChallanServiceTest, ASaveStoresExactlyTheGivenItemsAndCompletesTheCallersRecords) {
    ProcurementChallan c = challan();
    c.vendorId = QStringLiteral("OTHER");
    // 3 × 10.5 + 2 × 0 + 1 × 4 = 35.5: an item without a cost is stored but adds nothing.
    std::vector<ChallanItem> items{item("P1", 3, 10.5), item("P2", 2, 0), item("P3", 1, 4)};
    items[0].challanId = QStringLiteral("stale");
    k7q.challans.saveChallan(c, items);

    EXPECT_EQ(c.totalEstimatedValue, 35.5);
    EXPECT_EQ(c.vendorId, kVendor);
    for (const ChallanItem& i : items) {
        EXPECT_EQ(i.challanId, c.challanId);
        EXPECT_EQ(i.vendorId, kVendor);
    }
    EXPECT_EQ(storedProducts(c.challanId), QStringList({"P1", "P2", "P3"}));
    EXPECT_EQ(k7q.app.challanDao().getChallanById(kVendor, c.challanId)->totalEstimatedValue, 35.5);
    EXPECT_EQ(k7q.gateway.nudges(), 1);

    // Saving the same challanId again replaces its items: P3 goes, the total drops by its 4 to
    // 31.5, and the header stays one row.
    std::vector<ChallanItem> fewer{item("P1", 3, 10.5), item("P2", 2, 0)};
    k7q.challans.saveChallan(c, fewer);
    EXPECT_EQ(c.totalEstimatedValue, 31.5);
    EXPECT_EQ(storedProducts(c.challanId), QStringList({"P1", "P2"}));
    EXPECT_EQ(k7q.countRows("procurement_challans"), 1);

    // An empty list clears the items; it does not mean "leave them as they are".
    std::vector<ChallanItem> empty;
    k7q.challans.saveChallan(c, empty);
    EXPECT_EQ(c.totalEstimatedValue, 0.0);
    EXPECT_TRUE(storedProducts(c.challanId).isEmpty());
}

TEST_F(ChallanServiceTest, AFailedSaveChangesNothingAndTellsNobody) {
    ProcurementChallan c = challan();
    std::vector<ChallanItem> items{item("P1", 3, 10.5), item("P2", 2, 0)};
    k7q.challans.saveChallan(c, items);
    // Taken after the good save, so the last check sees only what the failed one adds.
    const int nudges = k7q.gateway.nudges();
    // Only P9 is refused. P5 stands before it, so the failure can come after other writes of the
    // save, and the old name with P1 and P2 survives only if the whole save is rolled back.
    k7q.conn().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON challan_items "
                                      "WHEN NEW.product_id = 'P9' BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));

    ProcurementChallan renamed = challan(QStringLiteral("Someone Else"));
    std::vector<ChallanItem> other{item("P5", 1, 1), item("P9", 1, 1)};
    EXPECT_THROW(k7q.challans.saveChallan(renamed, other), std::exception);

    EXPECT_EQ(k7q.app.challanDao().getChallanById(kVendor, c.challanId)->supplierName, "Ramesh Traders");
    EXPECT_EQ(storedProducts(c.challanId), QStringList({"P1", "P2"}));
    EXPECT_EQ(k7q.gateway.nudges(), nudges);
}

TEST_F(ChallanServiceTest, AChallanMovesNoStockAndNoMoney) {
    k7q.batch("B1", 10);
    ProcurementChallan c = challan();
    c.status = QStringLiteral("received");
    std::vector<ChallanItem> items{item("P1", 4, 50)};
    k7q.challans.saveChallan(c, items);
    // Journal entries are posted apart from the save, so counting them without this wait could
    // miss one still on its way.
    k7q.bridge.waitForPostings();
    EXPECT_EQ(k7q.available("B1"), 10);
    EXPECT_EQ(k7q.countRows("stock_ledgers"), 0);
    EXPECT_EQ(k7q.countRows("financial_transactions"), 0);
    EXPECT_EQ(k7q.countRows("journal_entries"), 0);
}
