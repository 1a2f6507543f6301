// The catalogue and the stock reconciler as the application context hands them out: one of each per
// context, working on the signed-in user's shop and the prune's recorded cut.

#include "database/core/table_ops.h"
#include "database/daos/product_dao.h"
#include "providers/inventory_services.h"
#include "services/inventory/product_service.h"
#include "services/inventory/stock_reconciler.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "utils/preferences.h"

namespace {

TEST(InventoryContext, OneOfEachPerContextOverTheSignedInShop) {
    TestAppContext a, b;
    EXPECT_EQ(&a->inventory().products(), &a->inventory().products());
    EXPECT_EQ(&a->inventory().stockReconciler(), &a->inventory().stockReconciler());
    EXPECT_NE(&a->inventory().products(), &b->inventory().products());

    a->auth().setCurrentUser(testUser());
    onWorker([&] {
        EXPECT_TRUE(a->inventory().products().getAllProducts(10).empty()); // no database yet
        a->database().initialize(QStringLiteral("V1"));
        ProductService::NewProduct p;
        p.name = QStringLiteral("Paracetamol 500");
        p.costPrice = 80;
        p.sellingPrice = 100;
        const Product made = a->inventory().products().createProduct(p);
        EXPECT_TRUE(made.productId.startsWith(QStringLiteral("V1-PRD-")));
        EXPECT_EQ(a->inventory().products().getProductCount(), 1);
    });
}

TEST(InventoryContext, TheReconcilerKeepsToThePrunesRecordedCut) {
    TestAppContext a;
    a->auth().setCurrentUser(testUser());
    a->preferences().setInt(QStringLiteral("V1_pruned_before"), 1765000000000LL);
    onWorker([&] {
        a->database().initialize(QStringLiteral("V1"));
        StockDocument sale;
        sale.id = QStringLiteral("V1-INV-M2X-1");
        sale.vendorId = QStringLiteral("V1");
        sale.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(1764000000000LL);
        sale.lines.push_back(StockLine{QStringLiteral("B-NOT-HERE"), QStringLiteral("P1"), QString(), 2});
        // Applied before its rows were pruned: nothing to do, nothing deferred.
        EXPECT_TRUE(a->inventory().stockReconciler().reconcileItems(sale));
        sale.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(1765000000001LL);
        EXPECT_FALSE(a->inventory().stockReconciler().reconcileItems(sale));
    });
}

} // namespace
