// The invoice service as the application context hands it out: one per context, over the signed-in
// shop, numbering with this terminal's own key, and asking the hub only while the shop's LAN key is
// held.

#include "database/core/table_ops.h"
#include "database/daos/product_dao.h"
#include "providers/billing_services.h"
#include "services/billing/billing_fixture.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "utils/app_exception.h"
#include "utils/security_utils.h"
#include "utils/terminal_id.h"

namespace {

TEST(BillingContext, SellsOnTheLocalCheckUntilTheShopHasALanKey) {
    TestAppContext a;
    EXPECT_EQ(&a->billing().invoices(), &a->billing().invoices());
    billing_test::RecordingHub hub;
    hub.refuse.insert(QStringLiteral("B1")); // were it asked, it would refuse
    a->billing().setHubReservation(&hub);
    a->auth().setCurrentUser(testUser());
    onWorker([&] {
        a->database().initialize(QStringLiteral("V1"));
        Database& db = a->database().db()->connection();
        ProductsCompanion p;
        p.productId = QStringLiteral("P1");
        p.vendorId = QStringLiteral("V1");
        p.name = QStringLiteral("Product P1");
        sql::insert(db, p);
        ProductBatchesCompanion b;
        b.batchId = QStringLiteral("B1");
        b.vendorId = QStringLiteral("V1");
        b.productId = QStringLiteral("P1");
        b.batchNumber = QStringLiteral("NO-B1");
        b.quantityReceived = qint64(10);
        b.quantityAvailable = qint64(10);
        sql::insert(db, b);

        billing_test::Counter shape; // only for its line and bill forms
        const InvoiceService::NewInvoice bill = shape.bill({shape.line(QStringLiteral("B1"), 2, 100, 5)},
                                                           InvoiceStatus::completed, 210,
                                                           InvoiceService::kWalkInCustomerId);
        const Invoice sold = a->billing().invoices().createInvoice(bill);
        // The terminal key was loaded for the number: no bill carries "UNK".
        const QString key = a->terminalId().keyOrUnknown();
        EXPECT_NE(key, QStringLiteral("UNK"));
        EXPECT_TRUE(sold.invoiceNo.startsWith(key + QStringLiteral("/")));
        EXPECT_TRUE(hub.reserved.empty());
        EXPECT_EQ(a->database()
                      .db()
                      ->productDao()
                      .getBatchById(QStringLiteral("V1"), QStringLiteral("B1"))
                      ->quantityAvailable,
                  8);

        a->security().setLanSyncSecret(QStringLiteral("shop-lan-key"));
        InvoiceService::NewInvoice again = bill;
        for (InvoiceLineItem& l : again.items) l.lineItemId += QStringLiteral("-again");
        EXPECT_THROW(a->billing().invoices().createInvoice(again), InsufficientStockException);
        EXPECT_EQ(hub.reserved.size(), 1u);
        EXPECT_TRUE(hub.held().isEmpty());
    });
    a->billing().setHubReservation(nullptr);
}

} // namespace
