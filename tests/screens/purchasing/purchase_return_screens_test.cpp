/*
 * Drives the purchase return list and detail screens against a real local database and checks what
 * they load, total and display. Each test signs in, writes its returns through the DAO and then
 * opens the screen, because the rows have to exist before the first load. The helpers wait on the
 * screens' loading flags, so the expectations read settled state.
 */
#include <QScrollArea>
#include <QScrollBar>

#include "database/daos/returns_dao.h"
#include "database/mappers/returns_mapper.h"
#include "purchasing_screen_fixture.h"
#include "screens/purchasing/purchase_return_detail_screen.h"
#include "screens/purchasing/purchase_returns_screen.h"
#include "screens/purchasing/purchasing_routes.h"

using namespace purchasing_screens;

namespace {

class PurchaseReturnScreensTest : public PurchasingScreenTest {
protected:
    // Writes one return and hands back the model, so a caller can change it and upsert it again
    // under the same id. A larger n gives an older return: n = 0 is dated now and n = 49 is 49
    // seconds earlier, which fixes the order in the list.
    PurchaseReturn stored(int n, double total, std::optional<QString> invoice = QStringLiteral("INV-1")) {
        PurchaseReturn r(ctx().systemTime().now().addSecs(-n));
        r.returnId = QStringLiteral("PR%1").arg(n, 3, 10, QLatin1Char('0'));
        r.returnNo = QStringLiteral("V1-PR-%1").arg(n, 3, 10, QLatin1Char('0'));
        r.vendorId = kVendor;
        r.supplierId = QStringLiteral("S1");
        r.supplierName = QStringLiteral("Ramesh Traders");
        r.originalInvoiceNo = std::move(invoice);
        r.subtotal = total;
        r.totalAmount = total;
        db().returnsDao().upsertPurchaseReturn(PurchaseReturnMapper::toCompanion(r));
        return r;
    }
    PurchaseReturnsScreen* list() {
        auto* screen = open<PurchaseReturnsScreen>(QStringLiteral("/purchase-returns"));
        EXPECT_TRUE(screen);
        EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    void scrollToEnd(PurchaseReturnsScreen* screen) {
        // Pending layout work has to run first, or the scroll bar's maximum may not yet cover the
        // loaded cards.
        QCoreApplication::processEvents();
        QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        processEventsUntil([&] { return !screen->isLoadingMore(); });
    }
};

TEST_F(PurchaseReturnScreensTest, AFullPageKeepsTheSpinnerRowUntilAnEmptyPageEndsThePaging) {
    signIn();
    // Exactly one page of rows: a full first page cannot tell the list that nothing follows, so a
    // second request is needed to find out.
    for (int i = 0; i < 50; ++i) stored(i, 10);
    PurchaseReturnsScreen* screen = list();
    EXPECT_EQ(screen->returns().size(), 50u);
    EXPECT_TRUE(screen->showsMoreRow());
    scrollToEnd(screen);
    EXPECT_EQ(screen->requestCount(), 2);
    EXPECT_EQ(screen->returns().size(), 50u);
    EXPECT_FALSE(screen->showsMoreRow());
    // Once the empty page has come back, another scroll must leave the request count at 2.
    scrollToEnd(screen);
    EXPECT_EQ(screen->requestCount(), 2);
}

TEST_F(PurchaseReturnScreensTest, ExportsCoverTheLoadedPagesOnly) {
    signIn();
    // The ten oldest returns carry 1000 each, so a total that reached past the first page would
    // stand out. The fifty loaded ones give 50 × 10.5 = 525.00.
    for (int i = 0; i < 60; ++i) stored(i, i < 50 ? 10.5 : 1000, i == 0 ? std::nullopt : std::optional<QString>("INV"));
    PurchaseReturnsScreen* screen = list();
    EXPECT_EQ(screen->footer(), QStringLiteral("Total Returns: 50  |  Total Amount: Rs. 525.00"));
    // The newest return has no supplier bill.
    EXPECT_TRUE(screen->cardReference(0).startsWith(QStringLiteral("Ref: Manual Selection • ")));
    EXPECT_EQ(screen->pdfRows()[0][2], QString());
}

TEST_F(PurchaseReturnScreensTest, TheDetailShowsAnInterStateReturnsTaxOnlyInItsTotal) {
    signIn();
    // The first write has a total of 0; the second upsert below replaces it with the taxed
    // figures.
    PurchaseReturn r = stored(1, 0, std::nullopt);
    r.subtotal = 100;
    r.igst = 12;
    r.totalAmount = 112;
    db().returnsDao().upsertPurchaseReturn(PurchaseReturnMapper::toCompanion(r));
    PurchaseReturnLineItem line(ctx().systemTime().now());
    line.returnId = r.returnId;
    line.vendorId = kVendor;
    line.productName = QStringLiteral("Product P1");
    line.batchNumber = QStringLiteral("B1");
    line.quantity = 5;
    line.unit = QStringLiteral("strip");
    line.costRate = 20;
    line.amount = 100;
    db().returnsDao().upsertPurchaseReturnLineItem(PurchaseReturnLineItemMapper::toCompanion(line));

    auto* screen = open<PurchaseReturnDetailScreen>(kPurchaseReturnDetailRoute, r);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
    ASSERT_EQ(screen->lines().size(), 1u);
    EXPECT_EQ(screen->lineQuantity(0), QStringLiteral("5.0 strip"));
    EXPECT_EQ(screen->referenceText(), QStringLiteral("N/A"));
    // 100 of goods plus 12 of IGST makes 112. No row names the IGST, so the rows shown add up to
    // 12 less than the total.
    const std::vector<std::pair<QString, QString>> expected{{QStringLiteral("Subtotal"), QStringLiteral("₹100.00")},
                                                            {QStringLiteral("CGST"), QStringLiteral("₹0.00")},
                                                            {QStringLiteral("SGST"), QStringLiteral("₹0.00")},
                                                            {QStringLiteral("TOTAL DEBIT"), QStringLiteral("₹112.00")}};
    EXPECT_EQ(screen->summaryRows(), expected);
}

} // namespace
