// The purchasing services as the application context hands them out: one of each per context,
// working on the signed-in user's shop and rights.

#include "database/app_database.h"
#include "database/daos/supplier_dao.h"
#include "providers/purchasing_services.h"
#include "services/purchasing/challan_service.h"
#include "services/purchasing/purchase_return_service.h"
#include "services/purchasing/supplier_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

namespace {

// Addresses are compared, not contents: two calls on one context must give the very same object,
// while a second context must hold a supplier service of its own.
TEST(PurchasingContext, OneOfEachPerContextOverTheSignedInShop) {
    TestAppContext a, b;
    EXPECT_EQ(&a->purchasing().suppliers(), &a->purchasing().suppliers());
    EXPECT_EQ(&a->purchasing().purchaseReturns(), &a->purchasing().purchaseReturns());
    EXPECT_EQ(&a->purchasing().challans(), &a->purchasing().challans());
    EXPECT_NE(&a->purchasing().suppliers(), &b->purchasing().suppliers());

    a->auth().setCurrentUser(testUser());
    onWorker([&] {
        EXPECT_THROW(a->purchasing().suppliers().ensureWalkInSupplier(), AppException); // no database yet
        a->database().initialize(QStringLiteral("V1"));
        // The first call stores the walk-in supplier and the second must find it again, which is
        // why the count for V1 below is 1 and not 2.
        a->purchasing().suppliers().ensureWalkInSupplier();
        const Supplier walkIn = a->purchasing().suppliers().ensureWalkInSupplier();
        EXPECT_EQ(walkIn.vendorId, "V1");
        EXPECT_EQ(walkIn.createdBy, "U1");
        EXPECT_EQ(a->database().db()->supplierDao().getSupplierCount(QStringLiteral("V1")), 1);
    });
}

TEST(PurchasingContext, ACashierWithoutTheRightsIsRefused) {
    TestAppContext a;
    a->auth().setCurrentUser(testUser(QStringLiteral("V1"), QStringLiteral("cashier")));
    onWorker([&] {
        a->database().initialize(QStringLiteral("V1"));
        // A cashier may still have the walk-in supplier made, and its id names a stored row, so
        // the refusal below is about rights and not about an unknown supplier.
        const Supplier walkIn = a->purchasing().suppliers().ensureWalkInSupplier();
        // Caught by hand because the message matters as well as the type. Without the ADD_FAILURE
        // a deletion that went through would leave the test green.
        try {
            a->purchasing().suppliers().deleteSupplier(walkIn.id);
            ADD_FAILURE() << "a cashier deleted a supplier";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), AppErrorHandler::kForbidden);
        }
        EXPECT_THROW(a->purchasing().purchaseReturns().deletePurchaseReturn(QStringLiteral("R1")), AppException);
    });
}

} // namespace
