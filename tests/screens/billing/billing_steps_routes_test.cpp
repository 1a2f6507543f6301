/*
 * Runs the billing steps against a router filled by registerAppRoutes(), so each step has to land
 * on the page type the application itself builds. Two routers share one window: the base
 * fixture's, whose view is hidden, and the application's, which carries the bill. The test opens
 * one page at a time, checks its type and leaves it before the next step starts.
 */
#include "billing_flows_fixture.h"

#include "app/app_routes.h"
#include "screens/billing/customer_search_delegate.h"
#include "screens/billing/product_search_delegate.h"
#include "screens/purchasing/barcode_scanner_page.h"
#include "screens/customers/add_customer_screen.h"

namespace billing_tests {
namespace {

// The steps over the application's own routes: the camera page, the customer form and the search
// pages they open are the ones the application registers.
class StepsOverTheApplicationRoutes : public BillingFlowsTest {
protected:
    void SetUp() override {
        BillingFlowsTest::SetUp();
        appRouter = std::make_unique<AppRouter>(RedirectRule{});
        registerAppRoutes(*appRouter, ctx());
        window->layout()->addWidget(appRouter->view());
        router->view()->hide();
        window->resize(900, 800); // a tablet: the scan goes through the camera page
        appRouter->push(QStringLiteral("/create-invoice"));
        // The inherited pointer now names the application's bill, not the one the base fixture
        // opened.
        screen = appRouter->currentScreen();
        ASSERT_TRUE(processEventsUntil([&] { return screen->isVisible(); }));
    }
    void TearDown() override {
        // The order matters: pool work ends first, then the flows go, then the router whose pages
        // were built with ctx(), and last the base fixture.
        QThreadPool::globalInstance()->waitForDone();
        flows.reset();
        appRouter.reset();
        BillingFlowsTest::TearDown();
    }
    std::unique_ptr<AppRouter> appRouter;
};

TEST_F(StepsOverTheApplicationRoutes, EachStepOpensTheApplicationsPage) {
    const Product p = product(QStringLiteral("P1"), [](Product& x) { x.barcode = QStringLiteral("8901234"); });
    batch(p, QStringLiteral("B1"), std::nullopt, 4);

    steps().scanBarcode();
    auto* camera = qobject_cast<BarcodeScannerPage*>(appRouter->currentScreen());
    ASSERT_NE(camera, nullptr);
    QTest::keyClicks(camera->codeField(), QStringLiteral("8901234"));
    QTest::keyClick(camera->codeField(), Qt::Key_Return);
    // The code belongs to P1, which has one batch of 4, so the scan ends in the batch sheet.
    auto* sheet = dialog<billing::BatchSheet>();
    ASSERT_NE(sheet, nullptr);
    sheet->reject();

    steps().addProduct();
    EXPECT_NE(qobject_cast<billing::ProductSearchDelegate*>(appRouter->currentScreen()), nullptr);
    ASSERT_TRUE(appRouter->maybePop());

    steps().selectCustomer();
    EXPECT_NE(qobject_cast<billing::CustomerSearchDelegate*>(appRouter->currentScreen()), nullptr);
    ASSERT_TRUE(appRouter->maybePop());

    steps().newCustomer();
    EXPECT_NE(qobject_cast<AddCustomerScreen*>(appRouter->currentScreen()), nullptr);
    ASSERT_TRUE(appRouter->maybePop());
    // Every page was left without a result, so the bill still has the walk-in id.
    EXPECT_EQ(bill().customerId, QStringLiteral("CUST000"));
}

} // namespace
} // namespace billing_tests
