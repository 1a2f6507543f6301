// The sales return service as the application context hands it out: one per context, asking the
// cloud the sync engine registered, and only while the platform reports a connection.

#include "providers/billing_services.h"
#include "providers/connectivity_notifier.h"
#include "services/billing/sales_return_fixture.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"

namespace {

// Looks up one invoice held by a fake cloud three times through a context's sales return service:
// connected, disconnected, and connected again with no cloud registered. The fetch counter stays
// at 1 after the first lookup, so the two later misses come without asking the cloud. The miss
// while disconnected also shows that the first fetch left no copy in the local database.
TEST(SalesReturnContext, OnePerContextOverTheEnginesCloudWhileOnline) {
    TestAppContext a, b;
    EXPECT_EQ(&a->billing().salesReturns(), &a->billing().salesReturns());
    EXPECT_NE(&a->billing().salesReturns(), &b->billing().salesReturns());

    sales_return_test::InvoiceCloud cloud;
    Invoice elsewhere(a->clock().now());
    elsewhere.invoiceId = QStringLiteral("INV-ELSEWHERE");
    elsewhere.invoiceNo = QStringLiteral("V1-XYZ-PH/2612/0001");
    elsewhere.vendorId = QStringLiteral("V1");
    elsewhere.customerId = QStringLiteral("C1");
    elsewhere.customerName = QStringLiteral("Customer C1");
    elsewhere.status = InvoiceStatus::completed;
    cloud.hold(elsewhere, {});
    a->setCloudLookups(&cloud);
    a->auth().setCurrentUser(testUser());
    const auto lookUp = [&] {
        return onWorker([&] {
            a->database().initialize(QStringLiteral("V1"));
            return a->billing().salesReturns().getInvoice(QStringLiteral("INV-ELSEWHERE")).has_value();
        });
    };
    EXPECT_TRUE(lookUp());
    EXPECT_EQ(cloud.fetches, 1);
    a->connectivity().report(ConnectivityKind::None);
    EXPECT_FALSE(lookUp());
    EXPECT_EQ(cloud.fetches, 1);
    a->connectivity().report(ConnectivityKind::Wifi);
    // Besides setting up the last case, this ends the context's use of a local object that is
    // destroyed before the contexts, being declared after them.
    a->setCloudLookups(nullptr);
    EXPECT_FALSE(lookUp());
    EXPECT_EQ(cloud.fetches, 1);
    EXPECT_TRUE(onWorker([&] { return a->billing().salesReturns().getAllReturns().empty(); }));
}

} // namespace
