// The sync engine in the application context: what it serves once the session is restored.

#include "cloud_standin_server.h"
#include "providers/billing_services.h"
#include "providers/session_services.h"
#include "providers/sync_engine.h"
#include "database/app_database.h"
#include "database/core/database.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/sync/sync_scheduler.h"
#include "services/sync/sync_service.h"
#include "providers/connectivity_notifier.h"
#include "utils/security_utils.h"
#include "support/app_context_fixture.h"
#include "database/core/table_ops.h"
#include "database/daos/customer_dao.h"
#include "services/merge/change_application.h"
#include "services/merge/catalogue_fixture.h"
#include "utils/preferences.h"

namespace {

// Walks one context through three states: before the session is restored, after it, and after a
// sign-in. The order matters, because the first two expectations hold only before restoreSession
// and the later steps go through ctx->session(). The demo shop is seeded before the login that
// uses its user id and password.
TEST(SyncEngineRegistration, OnceRestoredTheEngineTakesTheSessionsPushesAndTheLookups) {
    CloudStandinServer server;
    ASSERT_NE(server.start(), 0);
    const auto demo = server.seedDemo();
    TestAppContext ctx(server.baseUrl());
    EXPECT_EQ(ctx->syncGateway(), nullptr);
    EXPECT_EQ(ctx->cloudLookups(), nullptr);

    onWorker([&] { ctx->restoreSession(); });
    ASSERT_NE(ctx->syncGateway(), nullptr);
    EXPECT_NE(ctx->syncLifecycle(), nullptr);
    // Compares addresses after converting to the interface type, so it proves the lookups are this
    // session's own sync service and not merely some object that isn't null.
    EXPECT_EQ(ctx->cloudLookups(), static_cast<CloudLookups*>(&ctx->session().sync()));
    // Bills reserve through the engine's LAN side once the shop's LAN key is held.
    EXPECT_EQ(ctx->billing().hubReservation(), nullptr);
    // Nothing is restored again between the null check and the next one, so storing the key must
    // by itself be enough for billing to find the reservation.
    onWorker([&] { ctx->security().setLanSyncSecret(QStringLiteral("shop-lan-key")); });
    EXPECT_EQ(ctx->billing().hubReservation(), static_cast<HubReservation*>(&ctx->session().syncEngine()));

    // Signing in pushes the signed-in user through the engine.
    const LoginResult signedIn = onWorker([&] { return ctx->auth().login(demo.userId, demo.password); });
    ASSERT_TRUE(signedIn.success) << signedIn.message.toStdString();
    // Asks the server and not the local database, so a user row that was stored but never pushed
    // fails here.
    EXPECT_TRUE(server.backedUpRecord(demo.vendorId, QStringLiteral("users"), demo.userId));

    // A context whose LAN side never started prunes nothing.
    onWorker([&] {
        const auto db = ctx->database().db();
        // The row is marked synced, has no balance left and carries the time 0, so that none of
        // these can be the reason it is kept. The insert goes straight to the table, past the
        // services.
        db->connection().execute(
            QStringLiteral("INSERT INTO invoices (invoice_id, vendor_id, last_modified_at, is_synced, balance_amount) "
                           "VALUES ('INV-OLD', ?, 0, 1, 0)"),
            {demo.vendorId});
        ctx->session().sync().pruneOldSyncedLocalTransactions();
        EXPECT_EQ(db->connection()
                      .queryScalar(QStringLiteral("SELECT COUNT(*) FROM invoices WHERE invoice_id = 'INV-OLD'"))
                      .integer(),
                  1);
    });
}

TEST(SyncEngineRegistration, TheFirstMoneyAnAdministratorAppliesOnACashiersCounterIsRecalculated) {
    CloudStandinServer server;
    ASSERT_NE(server.start(), 0);
    const auto demo = server.seedDemo();
    TestAppContext ctx(server.baseUrl());
    const LoginResult signedIn = onWorker([&] { return ctx->auth().login(demo.userId, demo.password); });
    ASSERT_TRUE(signedIn.success) << signedIn.message.toStdString();

    const double balance = onWorker([&] {
        // What a cashier's applications left: the customer's balance taken from a set, and the
        // mark that the money records were dropped.
        const auto db = ctx->database().db();
        // Inserted directly, so the customer owes 1000 with no transaction on this device to
        // account for it.
        CustomersCompanion c;
        c.customerId = QStringLiteral("C-OWES");
        c.vendorId = demo.vendorId;
        c.name = QStringLiteral("Owes a thousand");
        c.outstandingBalance = 1000.0;
        c.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
        sql::insert(db->connection(), c);
        ctx->preferences().setBool(ChangeApplication::recalculationKey(demo.vendorId), true);

        // The administrator's first application brings the sale behind that balance.
        const QJsonObject sale = merge_test::with(merge_test::txn(QStringLiteral("T-OWES"), 1000, 5, "C-OWES"),
                                                  {{"vendorId", demo.vendorId}});
        // The sale is for the same 1000 the customer already owes. Adding it to the stored balance
        // would give 2000, while working the balance out again from the records gives 1000, the
        // value expected below.
        ctx->session().syncMerge().applyChangesFrom(QJsonObject{{"transactions", QJsonArray{sale}}},
                                                    MergeSource::fromTheCloud(), false);
        return db->customerDao().getCustomerById(demo.vendorId, QStringLiteral("C-OWES"))->outstandingBalance;
    });
    EXPECT_EQ(balance, 1000.0);
    // Passes whether the mark was removed or set to false. If it stayed true, the recalculation
    // would still count as due.
    EXPECT_FALSE(ctx->preferences().getBool(ChangeApplication::recalculationKey(demo.vendorId)).value_or(false));
}

TEST(SyncEngineRegistration, TheScheduleFollowsTheConnectivityFromItsStart) {
    TestAppContext ctx;
    // Offline before the schedule exists: it starts offline.
    ctx->connectivity().report(ConnectivityKind::None);
    // The same reference serves the checks below, so each reported change has to reach a scheduler
    // that already exists.
    SyncScheduler& scheduler = ctx->session().syncScheduler();
    EXPECT_FALSE(scheduler.isOnline());
    ctx->connectivity().report(ConnectivityKind::Wifi);
    EXPECT_TRUE(scheduler.isOnline());
    ctx->connectivity().report(ConnectivityKind::None);
    EXPECT_FALSE(scheduler.isOnline());
    // Stops the schedule while the context it was reached through is still alive; ctx is destroyed
    // when the body ends.
    scheduler.shutdown();
}

} // namespace
