// The settings' repair jobs as the context hands them out: only the signed-in active
// administrator runs them; anyone else is refused before anything is read or written.

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/customer_dao.h"
#include "providers/settings_services.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/settings/maintenance_service.h"
#include "support/app_context_fixture.h"
#include "utils/app_exception.h"

namespace {

// Holds one customer, C1 of shop V1, whose stored balance of 250.0 serves as the marker: it stays
// while the jobs are refused and drops to 0 once the balances are recalculated.
struct MaintenanceServiceTest : ::testing::Test {
    TestAppContext ctx;

    // A customer whose stored balance no transaction explains.
    void openShop(User user) {
        // The user is set before the shop's database is opened; tests may switch the user later
        // without seeding again.
        ctx->auth().setCurrentUser(user);
        onWorker([&] {
            ctx->database().initialize(QStringLiteral("V1"));
            CustomersCompanion c;
            c.customerId = QStringLiteral("C1");
            c.vendorId = QStringLiteral("V1");
            c.name = QStringLiteral("Meena");
            c.outstandingBalance = 250.0;
            sql::insert(ctx->database().db()->connection(), c);
        });
    }
    // Dereferences the row without a check, so openShop must have run first.
    double balance() {
        return onWorker([&] {
            return ctx->database()
                .db()
                ->customerDao()
                .getCustomerById(QStringLiteral("V1"), QStringLiteral("C1"))
                ->outstandingBalance;
        });
    }
};

TEST_F(MaintenanceServiceTest, AnyoneButAnActiveAdministratorIsRefusedBeforeAnyWrite) {
    // Has the right role and fails only by the blocked flag, as the next user fails only by being
    // inactive. Each condition is thus tested alone.
    User blocked = testUser(QStringLiteral("V1"), QStringLiteral("admin"));
    blocked.isBlocked = true;
    User inactive = testUser(QStringLiteral("V1"), QStringLiteral("ADMIN"));
    inactive.isActive = false;
    openShop(testUser(QStringLiteral("V1"), QStringLiteral("manager")));
    for (const User& user : {testUser(QStringLiteral("V1"), QStringLiteral("manager")), blocked, inactive}) {
        SCOPED_TRACE(user.role.toStdString());
        // Replaces the user on the same open database, so the three users meet the same seeded
        // customer.
        ctx->auth().setCurrentUser(user);
        MaintenanceService& jobs = ctx->settings().maintenance();
        for (const auto& job :
             std::vector<std::function<void()>>{[&] { jobs.recalculateBalances(); }, [&] { jobs.recalculateStock(); },
                                                [&] { jobs.rebuildJournal(); }}) {
            try {
                // The job throws on the worker; onWorker has to carry the exception back to this
                // thread for the catch below to see it.
                onWorker(job);
                ADD_FAILURE() << "the job ran";
            } catch (const AppException& e) {
                EXPECT_EQ(e.message(), QStringLiteral("You do not have permission to perform this action."));
            }
        }
        // Checked after all three jobs, since a balance repair that had run would have left 0.0.
        EXPECT_EQ(balance(), 250.0);
    }
}

TEST_F(MaintenanceServiceTest, AnActiveAdministratorRunsThem) {
    // "Admin" here against "admin" elsewhere: the spelling of the role in upper or lower case does
    // not matter.
    openShop(testUser(QStringLiteral("V1"), QStringLiteral("Admin")));
    MaintenanceService& jobs = ctx->settings().maintenance();
    EXPECT_EQ(onWorker([&] { return jobs.recalculateBalances(); }), (BalanceHealResult{1, 0}));
    EXPECT_EQ(balance(), 0.0);
    // The shop has no products, batches or bills, so the stock job reports an empty result and the
    // journal job 0.
    EXPECT_EQ(onWorker([&] { return jobs.recalculateStock(); }), StockHealResult{});
    EXPECT_EQ(onWorker([&] { return jobs.rebuildJournal(); }), 0);
}

} // namespace
