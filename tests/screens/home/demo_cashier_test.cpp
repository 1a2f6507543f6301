// The demo shop's cashier, signed in against the stand-in cloud as a new shop's cashier would be on
// a second counter: the cashier's own keys arrive with the sign-in, the home screen opens on pages
// the cashier may see, and a bill is made from the keyboard to the end.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/mappers/product_mapper.h"
#include "models/permissions.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "providers/billing_services.h"
#include "screens/billing/create_invoice_screen.h"
#include "widgets/finalize_invoice_dialog.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_screen_fixture.h"
#include "services/billing/invoice_service.h"
#include "services/session/database_service.h"

namespace {

// Puts stock in the database of whichever shop is signed in, so stockedProduct can run only after
// openHomeAs has succeeded.
class DemoCashier : public HomeScreenFixture {
protected:
    // The shop's stock on this counter: one product with a batch of ten.
    std::pair<Product, ProductBatch> stockedProduct() {
        // Both records take the application's clock, so product and batch carry the same moment.
        const QDateTime now = context().clock().now();
        Product p(now);
        p.productId = QStringLiteral("P-DEMO-1");
        p.vendorId = demo.vendorId;
        p.name = QStringLiteral("Paracetamol 500");
        p.sellingPrice = 112;
        p.mrp = 112;
        p.gstRate = 5;
        p.unit = QStringLiteral("strip");
        p.totalStock = 10;
        p.scheduleType = QStringLiteral("OTC");
        ProductBatch b(now);
        b.batchId = QStringLiteral("B-DEMO-1");
        b.vendorId = demo.vendorId;
        b.productId = p.productId;
        b.batchNumber = QStringLiteral("PCM01");
        b.mrp = 112;
        b.quantityReceived = 10;
        b.quantityAvailable = 10;
        // The values written here are also the ones returned. A caller can put them in a cart
        // without reading them back, and the ids there match the stored rows when the bill is
        // saved.
        AppDatabase& db = *context().database().db();
        db.productDao().upsertProduct(ProductMapper::toCompanion(p));
        db.productDao().upsertBatch(ProductBatchMapper::toCompanion(b));
        return {p, b};
    }
};

// Each step starts from the state the one before it left, so the checks that later steps depend on
// are ASSERTs, which end the test at the first failure.
TEST_F(DemoCashier, SignsInWithTheCashiersKeysAndCompletesABillFromTheBillingScreen) {
    openHomeAs(demo.cashierId, demo.cashierPassword);
    const std::optional<User> cashier = context().auth().currentUser();
    ASSERT_TRUE(cashier);
    EXPECT_EQ(cashier->role, QStringLiteral("cashier"));
    EXPECT_EQ(cashier->permissions, permissions::roleDefaults(QStringLiteral("cashier")));
    // The dashboard is the cashier's to see.
    ASSERT_TRUE(waitUntil([&] { return home()->page(0) != nullptr; }));
    // Only labels on show count, because a hidden one with this text would not block the cashier.
    for (QLabel* label : home()->page(0)->findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible() && label->text() == QStringLiteral("Access Denied"));

    const auto [product, batch] = stockedProduct();
    home()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(home(), Qt::Key_I, Qt::ControlModifier);
    CreateInvoiceScreen* billing = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (billing = qobject_cast<CreateInvoiceScreen*>(router->currentScreen())); }));
    // addItem answers with a message, and an empty one means the line was accepted. Two strips are
    // asked for out of the ten in the batch.
    ASSERT_TRUE(billing->cart().addItem(product, batch, 2).isEmpty());
    QCoreApplication::processEvents();
    billing->saveInvoice(false);
    FinalizeInvoiceDialog* finalize = nullptr;
    // The dialog is looked up again on each poll, since it may appear some time after saveInvoice
    // returns. A hidden dialog is passed over.
    ASSERT_TRUE(waitUntil([&] {
        for (FinalizeInvoiceDialog* d : window->findChildren<FinalizeInvoiceDialog*>())
            if (d->isVisible()) finalize = d;
        return finalize != nullptr;
    }));
    // Return is pressed only after the bank list has loaded, so the key meets a dialog that is
    // ready to finish the bill.
    ASSERT_TRUE(waitUntil([&] { return !finalize->isLoadingBanks(); }));
    QTest::keyClick(finalize->amountField(), Qt::Key_Return);

    std::vector<Invoice> stored;
    // Saving may end after the key press returns, so the invoices are read on a worker again and
    // again until one is there.
    ASSERT_TRUE(waitUntil([&] {
        stored = onWorker([&] { return context().billing().invoices().getAllInvoices(); });
        return !stored.empty();
    }));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].status, InvoiceStatus::completed);
    // Two strips at 112 make 224. The rate of 5 adds nothing on top, so the selling price already
    // holds the tax.
    EXPECT_EQ(stored[0].totalAmount, 224);
    EXPECT_EQ(stored[0].paymentStatus, PaymentStatus::paid);
    EXPECT_EQ(stored[0].createdBy, demo.cashierId);
    EXPECT_TRUE(waitUntil([&] { return router->currentScreen() == home(); })) << "the billing screen closed";
}

} // namespace
