// A bill sold on another counter, as the sync engine fetches it from the (stand-in) cloud: the
// return is checked against the cloud's lines and refused without an answer.

#include "services/billing/sales_return_fixture.h"
#include "services/sync/sync_cloud_fixture.h"

namespace {

class SalesReturnCloudTest : public sync_cloud_test::SyncCloudTest {};

TEST_F(SalesReturnCloudTest, TheCloudsCopyOfABillSoldElsewhereIsWhatTheReturnIsCheckedAgainst) {
    sales_return_test::Shop shop;
    shop.lookups = sync.get();
    shop.sellThree(); // B1 7/3: the batch's counts as the other counter's sale left them here too
    Invoice::CreateArgs a;
    a.invoiceId = QStringLiteral("V1-INV-XYZ-1");
    a.invoiceNo = QStringLiteral("V1-XYZ-PH/2612/0001");
    a.vendorId = sales_return_test::kVendor;
    a.customerId = QStringLiteral("C1");
    a.customerName = QStringLiteral("Customer C1");
    Invoice remote = Invoice::create(a, shop.c.clock.now());
    remote.status = InvoiceStatus::completed;
    remote.paymentMode = QStringLiteral("Cash");
    InvoiceLineItem sold = shop.line(QStringLiteral("B1"), 1);
    sold.invoiceId = remote.invoiceId;
    sold.vendorId = sales_return_test::kVendor;
    sold.deliveredQuantity = 1;
    backUpElsewhere(QStringLiteral("invoices"),
                    ChangeSetEncoders::invoiceWithItemsToJson(remote, {sold}).toJsonValue().toObject());

    ASSERT_EQ(shop.returns.getInvoiceItems(remote.invoiceId).size(), 1u);
    const auto attempt = [&](double quantity) -> QString {
        try {
            shop.returns.processReturn(remote.invoiceId, remote.invoiceNo, remote.customerId, remote.customerName,
                                       {SalesReturnService::lineFor(sold, quantity, shop.c.clock.now())}, QString());
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    };
    EXPECT_EQ(attempt(2), QStringLiteral("Cannot return 2 of Product P1: only 1 unit(s) still returnable on this "
                                         "invoice (delivered 1, already returned 0)."));
    token.reset(); // the engine has no session: the cloud gives nothing
    EXPECT_EQ(attempt(1),
              QStringLiteral("Invoice V1-XYZ-PH/2612/0001 is not on this device. Sync this device and try again."));
    EXPECT_EQ(shop.c.countRows(QStringLiteral("sales_returns")), 0);
    token = server.issueAccessToken(demo.userId, QStringLiteral("COUNTER-1"), 3600);
    EXPECT_EQ(attempt(1), QStringLiteral("(no failure)"));
    EXPECT_EQ(shop.stock(QStringLiteral("B1")), QStringLiteral("8/2"));
}

} // namespace
