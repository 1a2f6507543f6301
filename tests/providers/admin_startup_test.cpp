// The administrators' part of the home screen's first start-up, over a context's own services:
// the accounts are seeded first, then the journal backfill and the daily expiry check run once.

#include <QFile>
#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/product_dao.h"
#include "providers/books_services.h"
#include "providers/dashboard_notifier.h"
#include "providers/home_services.h"
#include "services/books/journal_bridge_service.h"
#include "services/books/journal_rebuild_service.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "utils/preferences.h"

namespace {

struct AdminStartupTest : ::testing::Test {
    TestAppContext ctx;

    // A shop with an unposted sale and a batch that expired two weeks ago.
    void openShop(const QString& role) {
        ctx->auth().setCurrentUser(testUser(QStringLiteral("V1"), role));
        onWorker([&] {
            ctx->database().initialize(QStringLiteral("V1"));
            Database& db = ctx->database().db()->connection();
            InvoicesCompanion i;
            i.invoiceId = QStringLiteral("INV-1");
            i.vendorId = QStringLiteral("V1");
            i.status = InvoiceStatus::completed;
            i.totalAmount = 150.0;
            i.createdAt = ctx.clock->now();
            sql::insert(db, i);
            ProductsCompanion p;
            p.productId = QStringLiteral("P1");
            p.vendorId = QStringLiteral("V1");
            p.name = QStringLiteral("Cough Syrup");
            sql::insert(db, p);
            ProductBatchesCompanion b;
            b.batchId = QStringLiteral("B1");
            b.productId = QStringLiteral("P1");
            b.vendorId = QStringLiteral("V1");
            b.expiryDate = ctx.clock->now().addDays(-14);
            b.quantityReceived = qint64(5);
            b.quantityAvailable = qint64(5);
            b.costPrice = 20.0;
            sql::insert(db, b);
        });
    }
    void runStartup() {
        onWorker([&] { ctx->home().runAdministratorStartup(ctx->auth().currentUser()); });
        ctx->home().waitForJobs();
        onWorker([&] { ctx->books().journalBridge().waitForPostings(); });
    }
    qint64 count(const QString& from) {
        return onWorker([&] {
            return ctx->database()
                .db()
                ->connection()
                .queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + from)
                .integer();
        });
    }
};

TEST_F(AdminStartupTest, ACashiersSignInStartsNothing) {
    openShop(QStringLiteral("cashier"));
    runStartup();
    EXPECT_EQ(count(QStringLiteral("accounts")), 0);
    EXPECT_EQ(count(QStringLiteral("journal_entries")), 0);
    EXPECT_EQ(count(QStringLiteral("damage_records")), 0);
    EXPECT_FALSE(ctx->preferences().contains(JournalRebuildService::backfillDoneKey(QStringLiteral("V1"))));
}

TEST_F(AdminStartupTest, AnAdministratorsSeedsThenBackfillsAndWritesOffOnce) {
    openShop(QStringLiteral("Admin"));
    runStartup();
    EXPECT_EQ(count(QStringLiteral("accounts")), 25);
    EXPECT_EQ(count(QStringLiteral("journal_entries WHERE reference_type = 'invoice' AND is_deleted = 0")), 1);
    EXPECT_EQ(count(QStringLiteral("damage_records WHERE damage_id = 'EXP_B1'")), 1);
    EXPECT_EQ(count(QStringLiteral("journal_entries WHERE reference_type = 'damage' AND is_deleted = 0")), 1);
    EXPECT_EQ(ctx->preferences().getBool(JournalRebuildService::backfillDoneKey(QStringLiteral("V1"))),
              std::optional<bool>(true));

    // A second start the same day: the backfill is done for good and the day's check has run.
    onWorker([&] {
        InvoicesCompanion i;
        i.invoiceId = QStringLiteral("INV-2");
        i.vendorId = QStringLiteral("V1");
        i.status = InvoiceStatus::completed;
        i.totalAmount = 80.0;
        sql::insert(ctx->database().db()->connection(), i);
    });
    runStartup();
    EXPECT_EQ(count(QStringLiteral("journal_entries WHERE reference_type = 'invoice'")), 1);
    EXPECT_EQ(count(QStringLiteral("damage_records")), 1);
}

TEST_F(AdminStartupTest, TheJobsWaitForTheRegisteredPrerequisite) {
    openShop(QStringLiteral("admin"));
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> waiting{0};
    ctx->home().setStartupPrerequisite([&] {
        ++waiting;
        released.wait();
    });
    onWorker([&] { ctx->home().runAdministratorStartup(ctx->auth().currentUser()); });
    for (int i = 0; i < 500 && waiting.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(waiting.load(), 0);
    EXPECT_EQ(count(QStringLiteral("damage_records")), 0);

    // What the prerequisite writes meanwhile, as the demo seeding does, is there for the day's check.
    onWorker([&] {
        ProductBatchesCompanion b;
        b.batchId = QStringLiteral("B2");
        b.productId = QStringLiteral("P1");
        b.vendorId = QStringLiteral("V1");
        b.expiryDate = ctx.clock->now().addDays(-1);
        b.quantityReceived = qint64(3);
        b.quantityAvailable = qint64(3);
        b.costPrice = 10.0;
        sql::insert(ctx->database().db()->connection(), b);
    });
    release.set_value();
    ctx->home().waitForJobs();
    onWorker([&] { ctx->books().journalBridge().waitForPostings(); });
    EXPECT_EQ(count(QStringLiteral("damage_records WHERE damage_id IN ('EXP_B1', 'EXP_B2')")), 2);
}

TEST_F(AdminStartupTest, ABatchWrittenOffLeavesTheDashboardsExpiryWatchAtOnce) {
    openShop(QStringLiteral("admin"));
    onWorker([&] {
        AppDatabase& db = *ctx->database().db();
        db.miscDao().writeExpiryAlert(*db.productDao().getBatchById(QStringLiteral("V1"), QStringLiteral("B1")),
                                      ctx.clock->now());
    });
    DashboardNotifier& dashboard = ctx->home().dashboard();
    const auto watched = [&] {
        QStringList batches;
        if (dashboard.value())
            for (const ExpiryAlert& a : dashboard.value()->alerts) batches << a.batchId;
        return batches;
    };
    QSignalSpy loaded(&dashboard, &DashboardNotifier::loaded);
    dashboard.ensureLoaded();
    ASSERT_TRUE(loaded.wait(10000));
    ASSERT_EQ(dashboard.phase(), DashboardNotifier::Phase::data);
    ASSERT_EQ(watched(), QStringList{QStringLiteral("B1")});

    runStartup();
    ASSERT_EQ(count(QStringLiteral("damage_records WHERE damage_id = 'EXP_B1'")), 1);
    // No reload asked for: the check's own word brings the figures again.
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(dashboard.phase(), DashboardNotifier::Phase::data);
    EXPECT_TRUE(watched().isEmpty());
}

TEST_F(AdminStartupTest, AManagerRunsThemToo) {
    openShop(QStringLiteral("manager"));
    runStartup();
    EXPECT_EQ(count(QStringLiteral("accounts")), 25);
    EXPECT_EQ(count(QStringLiteral("damage_records")), 1);
}

// The window's close while each long start-up job walks a history big enough to run a while: the
// walk stops at its next step, keeps its place for the next start without marking its work done,
// and the shop's file is closed cleanly (its mark written).
struct LongStartupJob {
    const char* name;
    std::function<void(AdminStartupTest&, Database&)> fill; // inside one transaction
    std::function<bool(AdminStartupTest&)> underWay;
    std::function<QString(const QString&)> doneKey, placeKey;
};

struct CloseDuringLongJobTest : AdminStartupTest, ::testing::WithParamInterface<LongStartupJob> {};

TEST_P(CloseDuringLongJobTest, TheJobStopsKeepingItsPlaceAndTheFileClosesCleanly) {
    const LongStartupJob& job = GetParam();
    const QString v1 = QStringLiteral("V1");
    openShop(QStringLiteral("Admin"));
    onWorker([&] {
        Database& db = ctx->database().db()->connection();
        db.transaction([&] { job.fill(*this, db); });
    });
    const QString closedMark = ctx->database().db()->cleanCloseMarkPath();
    onWorker([&] { ctx->home().runAdministratorStartup(ctx->auth().currentUser()); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!job.underWay(*this) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(job.underWay(*this)) << "the job never began";

    ctx->stopLongJobs();
    ctx.context.reset();
    Preferences preferences(ctx.folder.path());
    EXPECT_FALSE(preferences.contains(job.doneKey(v1))) << "the walk went on to its end after the close";
    EXPECT_TRUE(preferences.contains(job.placeKey(v1))) << "the walk kept no place";
    EXPECT_TRUE(QFile::exists(closedMark)) << "the file was not closed cleanly";
}

const LongStartupJob kLongStartupJobs[] = {
    {"JournalBackfill",
     [](AdminStartupTest& t, Database& db) {
         for (int n = 2; n <= 3000; ++n) {
             InvoicesCompanion i;
             i.invoiceId = QStringLiteral("INV-%1").arg(n);
             i.vendorId = QStringLiteral("V1");
             i.status = InvoiceStatus::completed;
             i.totalAmount = 150.0;
             i.invoiceDate = t.ctx.clock->now().addSecs(-n);
             i.createdAt = t.ctx.clock->now();
             sql::insert(db, i);
         }
     },
     [](AdminStartupTest& t) {
         return t.count(QStringLiteral("journal_entries WHERE reference_type = 'invoice'")) >= 150;
     },
     &JournalRebuildService::backfillDoneKey, &JournalRebuildService::backfillPlaceKey},
    {"DailyExpiryCheck",
     [](AdminStartupTest& t, Database& db) {
         // Many steps' worth of expired batches, each written off with its journal entry.
         for (int n = 2; n <= 40 * int(BatchExpiryService::kRowsPerStep); ++n) {
             ProductBatchesCompanion b;
             b.batchId = QStringLiteral("B%1").arg(n);
             b.productId = QStringLiteral("P1");
             b.vendorId = QStringLiteral("V1");
             b.expiryDate = t.ctx.clock->now().addDays(-1 - n % 30);
             b.quantityReceived = qint64(2);
             b.quantityAvailable = qint64(2);
             b.costPrice = 5.0;
             sql::insert(db, b);
         }
     },
     [](AdminStartupTest& t) {
         return t.ctx->preferences().contains(BatchExpiryService::checkPlaceKey(QStringLiteral("V1")));
     },
     &BatchExpiryService::lastCheckKey, &BatchExpiryService::checkPlaceKey},
};

INSTANTIATE_TEST_SUITE_P(LongStartupJobs, CloseDuringLongJobTest, ::testing::ValuesIn(kLongStartupJobs),
                         [](const ::testing::TestParamInfo<LongStartupJob>& info) { return std::string(info.param.name); });

} // namespace
