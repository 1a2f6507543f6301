// The batch service as the application context hands it out: one per context, over the signed-in
// shop, remembering its daily check in the context's preferences.

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/product_dao.h"
#include "providers/inventory_services.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "utils/preferences.h"

namespace {

// Two contexts prove that the service is one object per context, not shared between them. The
// first context then runs the check twice, before and after a user is signed in, and only the
// second run may change stock or remember a day.
TEST(BatchContext, TheDailyCheckRunsForTheSignedInShopOnly) {
    TestAppContext a, b;
    EXPECT_EQ(&a->inventory().batchExpiry(), &a->inventory().batchExpiry());
    EXPECT_NE(&a->inventory().batchExpiry(), &b->inventory().batchExpiry());

    onWorker([&] {
        // Nobody signed in: nothing is checked, nothing remembered.
        a->inventory().batchExpiry().runDailyExpiryCheckIfDue();
        // The stored key ends in the shop's id, as the V1 assertion below shows, so the bare
        // prefix is what a run without a shop could have left behind.
        EXPECT_FALSE(a->preferences().contains(QStringLiteral("lastExpiryCheck_")));
    });

    a->auth().setCurrentUser(testUser());
    onWorker([&] {
        a->database().initialize(QStringLiteral("V1"));
        const auto db = a->database().db();
        ProductBatchesCompanion batch;
        batch.batchId = QStringLiteral("B1");
        batch.vendorId = QStringLiteral("V1");
        batch.productId = QStringLiteral("P1");
        // One day before the context's own clock, so the batch is already past its date when the
        // check runs.
        batch.expiryDate = std::optional<QDateTime>(a.clock->now().addDays(-1));
        batch.quantityReceived = qint64(3);
        batch.quantityAvailable = qint64(3);
        batch.status = QStringLiteral("active");
        sql::insert(db->connection(), batch);

        a->inventory().batchExpiry().runDailyExpiryCheckIfDue();
        EXPECT_EQ(db->productDao().getBatchById(QStringLiteral("V1"), QStringLiteral("B1"))->status,
                  QStringLiteral("expired"));
        // The value is the clock's date and not a mere flag, which lets a later day be told from
        // this one.
        EXPECT_EQ(a->preferences().getString(QStringLiteral("lastExpiryCheck_V1")),
                  std::optional<QString>(BatchExpiryService::fmtYmd(a.clock->now())));
    });
}

} // namespace
