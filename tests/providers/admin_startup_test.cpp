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
#include "providers/inventory_services.h"
#include "providers/session_services.h"
#include "providers/settings_services.h"
#include "services/books/financial_maintenance_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/books/journal_rebuild_service.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/inventory/stock_maintenance_service.h"
#include "services/merge/change_application.h"
#include "services/merge/catalogue_fixture.h"
#include "services/settings/maintenance_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "utils/preferences.h"

namespace {

// Shared ground for the tests here: openShop signs a user in and fills a small shop, runStartup
// runs the start-up to its end, and count looks at what it left. openShop has to come first, since
// it sets the current user and opens the database that the other two use. Work on the services and
// the database goes through onWorker.
struct AdminStartupTest : ::testing::Test {
    TestAppContext ctx;

    // A shop with an unposted sale and a batch that expired two weeks ago.
    void openShop(const QString& role) {
        ctx->auth().setCurrentUser(testUser(QStringLiteral("V1"), role));
        onWorker([&] {
            ctx->database().initialize(QStringLiteral("V1"));
            Database& db = ctx->database().db()->connection();
            // The rows are inserted directly and not through a service, so nothing posts the sale
            // to the journal. That leaves the backfill exactly one invoice to find.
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
            // Fourteen days past expiry with five units still available, which is what the daily
            // check looks for.
            b.expiryDate = ctx.clock->now().addDays(-14);
            b.quantityReceived = qint64(5);
            b.quantityAvailable = qint64(5);
            b.costPrice = 20.0;
            sql::insert(db, b);
        });
    }
    // Starting the jobs does not wait for them, so two waits follow. The first covers the jobs
    // themselves, the second the journal postings they hand to the bridge; counting journal
    // entries before the second could miss the write-off's entry.
    void runStartup() {
        onWorker([&] { ctx->home().runAdministratorStartup(ctx->auth().currentUser()); });
        ctx->home().waitForJobs();
        onWorker([&] { ctx->books().journalBridge().waitForPostings(); });
    }
    // The argument is pasted after FROM, so it may carry a WHERE clause as well as a table name.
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
    // The mark must stay unset: were it set here, a later administrator's start would take the
    // backfill as done and skip it.
    EXPECT_FALSE(ctx->preferences().contains(JournalRebuildService::backfillDoneKey(QStringLiteral("V1"))));
}

// The role is written "Admin" here and "admin" in other tests, and both must start the jobs.
TEST_F(AdminStartupTest, AnAdministratorsSeedsThenBackfillsAndWritesOffOnce) {
    openShop(QStringLiteral("Admin"));
    runStartup();
    EXPECT_EQ(count(QStringLiteral("accounts")), 25);
    EXPECT_EQ(count(QStringLiteral("journal_entries WHERE reference_type = 'invoice' AND is_deleted = 0")), 1);
    EXPECT_EQ(count(QStringLiteral("damage_records WHERE damage_id = 'EXP_B1'")), 1);
    // The write-off of B1 is posted too, so the journal holds one entry for the sale and one for
    // the damage.
    EXPECT_EQ(count(QStringLiteral("journal_entries WHERE reference_type = 'damage' AND is_deleted = 0")), 1);
    EXPECT_EQ(ctx->preferences().getBool(JournalRebuildService::backfillDoneKey(QStringLiteral("V1"))),
              std::optional<bool>(true));

    // A second start the same day: the backfill is done for good and the day's check has run.
    onWorker([&] {
        // INV-2 is also inserted without a posting, so a backfill that ran again would find it and
        // raise the invoice count to 2.
        InvoicesCompanion i;
        i.invoiceId = QStringLiteral("INV-2");
        i.vendorId = QStringLiteral("V1");
        i.status = InvoiceStatus::completed;
        i.totalAmount = 80.0;
        sql::insert(ctx->database().db()->connection(), i);
    });
    runStartup();
    // Still one entry, because the stored mark keeps the walk from starting again. The damage
    // count below likewise stays at one.
    EXPECT_EQ(count(QStringLiteral("journal_entries WHERE reference_type = 'invoice'")), 1);
    EXPECT_EQ(count(QStringLiteral("damage_records")), 1);
}

// The jobs must not touch the shop until the prerequisite has returned. The test holds it open,
// looks at the database, adds a batch and then lets it go.
TEST_F(AdminStartupTest, TheJobsWaitForTheRegisteredPrerequisite) {
    openShop(QStringLiteral("admin"));
    std::promise<void> release;
    // A shared future, because more than one job may call the prerequisite and each call has to be
    // able to wait for the same release.
    const std::shared_future<void> released = release.get_future().share();
    // Atomic because the jobs raise it on their own threads while the test reads it here.
    std::atomic<int> waiting{0};
    ctx->home().setStartupPrerequisite([&] {
        ++waiting;
        released.wait();
    });
    onWorker([&] { ctx->home().runAdministratorStartup(ctx->auth().currentUser()); });
    // Waits up to 5 seconds (500 turns of 10 ms) for a job to arrive at the prerequisite. Without
    // this the zero count below could merely mean that no job had started yet.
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
    // This has to come before waitForJobs, which would otherwise wait for jobs that are themselves
    // waiting for the release.
    release.set_value();
    ctx->home().waitForJobs();
    onWorker([&] { ctx->books().journalBridge().waitForPostings(); });
    // B1 expired fourteen days ago and B2 one day ago. B2 was written while the jobs were held, so
    // finding both shows that the check read the batches after the release.
    EXPECT_EQ(count(QStringLiteral("damage_records WHERE damage_id IN ('EXP_B1', 'EXP_B2')")), 2);
}

// Follows one batch from the dashboard's alerts to its write-off, and requires the dashboard to
// load itself again when the check has done its work.
TEST_F(AdminStartupTest, ABatchWrittenOffLeavesTheDashboardsExpiryWatchAtOnce) {
    openShop(QStringLiteral("admin"));
    onWorker([&] {
        AppDatabase& db = *ctx->database().db();
        // The alert is written by hand so that the first load has something to show. The batch can
        // be dereferenced because openShop has just inserted B1.
        db.miscDao().writeExpiryAlert(*db.productDao().getBatchById(QStringLiteral("V1"), QStringLiteral("B1")),
                                      ctx.clock->now());
    });
    DashboardNotifier& dashboard = ctx->home().dashboard();
    // The list is also empty when the dashboard has no value, so the phase is checked beside it;
    // otherwise a failed load could pass for a cleared watch.
    const auto watched = [&] {
        QStringList batches;
        if (dashboard.value())
            for (const ExpiryAlert& a : dashboard.value()->alerts) batches << a.batchId;
        return batches;
    };
    // The spy is attached before the load is requested, so the signal cannot come before anyone
    // listens.
    QSignalSpy loaded(&dashboard, &DashboardNotifier::loaded);
    dashboard.ensureLoaded();
    ASSERT_TRUE(loaded.wait(10000));
    ASSERT_EQ(dashboard.phase(), DashboardNotifier::Phase::data);
    ASSERT_EQ(watched(), QStringList{QStringLiteral("B1")});

    runStartup();
    // Confirms the write-off first, so that a missing reload below points to the notification and
    // not to the check.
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

// The window's close while each long job runs: the long start-up walks over a history big enough
// to run a while, and the repairs, held at one of their steps until the close has come. Each stops
// at its next step without marking its work done (a walk keeps its place for the next start), and
// the shop's file is closed cleanly (its mark written).
struct CloseCue {
    // Both flags are atomic because two threads share them: the repair sets reached and the test
    // sets closed.
    std::atomic<bool> reached = false, closed = false;
    // A repair's own word that it stopped rather than finished.
    std::future<bool> stopped;
    // Where a repair waits for the close (at most half a minute, so a fault fails rather than hangs).
    void holdUntilClosed() {
        // Set before the wait begins, since the test watches this flag to learn that the repair is
        // in the middle of its work.
        reached = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!closed && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// One row of the table below. The test calls the members in order: fill adds data to the open
// shop, start sets the job going, underWay is polled until it is true, and notDone reads the
// stored preferences after the close.
struct LongJob {
    const char* name;
    std::function<void(AdminStartupTest&, Database&)> fill; // inside one transaction
    std::function<void(AdminStartupTest&, CloseCue&)> start;
    std::function<bool(AdminStartupTest&, CloseCue&)> underWay;
    // Read once the context has ended: the job's work is not marked done, and a walk kept a place.
    std::function<void(Preferences&)> notDone;
};

// The parameter interface is mixed in so that each row runs on the same fixture as the plain tests
// above.
struct CloseDuringLongJobTest : AdminStartupTest, ::testing::WithParamInterface<LongJob> {};

// The order carries the test: fill, start, wait until the job is under way, stop the jobs, let a
// held repair go, end the context, and then read what was left on disk.
TEST_P(CloseDuringLongJobTest, TheJobStopsWithoutFinishingAndTheFileClosesCleanly) {
    const LongJob& job = GetParam();
    openShop(QStringLiteral("Admin"));
    onWorker([&] {
        Database& db = ctx->database().db()->connection();
        // One transaction for all the rows, which spares a commit for each of the thousands of
        // inserts.
        db.transaction([&] { job.fill(*this, db); });
    });
    // Fetched now because the database object is gone by the time the mark is looked for.
    const QString closedMark = ctx->database().db()->cleanCloseMarkPath();
    CloseCue cue;
    job.start(*this, cue);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!job.underWay(*this, cue) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Asked again because the loop ends either when the job is under way or when the minute has
    // passed.
    ASSERT_TRUE(job.underWay(*this, cue)) << "the job never began";

    // The stop has to be requested before the cue is given. A repair released first could take its
    // next step, or even finish, without having seen the request.
    ctx->stopLongJobs();
    cue.closed = true;
    // Only the jobs started through std::async set this future; the start-up walks leave it
    // invalid. Calling get also waits for the repair's thread to end, so it no longer uses the
    // context when that is reset below.
    if (cue.stopped.valid()) {
        EXPECT_TRUE(cue.stopped.get()) << "the repair did not say it stopped";
    }
    // Ending the context is the close itself. The preferences are then read by a new object from
    // the same folder, so the checks see what was stored and not what a live object still
    // remembers. The folder belongs to the fixture's ctx and outlasts the context.
    ctx.context.reset();
    Preferences preferences(ctx.folder.path());
    job.notDone(preferences);
    EXPECT_TRUE(QFile::exists(closedMark)) << "the file was not closed cleanly";
}

// A walk the administrators' start-up begins.
std::function<void(AdminStartupTest&, CloseCue&)> startupWalk() {
    // The cue goes unused because these walks are not held at a step; their row must supply enough
    // data for the close to come while they run.
    return [](AdminStartupTest& t, CloseCue&) {
        onWorker([&] { t.ctx->home().runAdministratorStartup(t.ctx->auth().currentUser()); });
    };
}

// Parties whose stored balances are off their money rows, many steps' worth.
void partiesOff(AdminStartupTest&, Database& db) {
    // Four steps' worth of customers, each with a stored balance of 1.0 and no transaction to
    // account for it. A repair held after its first step therefore still has work left when it is
    // let go.
    for (int n = 0; n < 4 * FinancialMaintenanceService::kPartiesPerStep; ++n) {
        CustomersCompanion c;
        c.customerId = QStringLiteral("C%1").arg(n);
        c.vendorId = QStringLiteral("V1");
        c.name = QStringLiteral("Customer %1").arg(n);
        c.outstandingBalance = 1.0;
        sql::insert(db, c);
    }
}

// For the repairs, being under way means having arrived at the hook that holds them.
bool held(AdminStartupTest&, CloseCue& cue) { return cue.reached; }

const LongJob kLongJobs[] = {
    {"JournalBackfill",
     [](AdminStartupTest& t, Database& db) {
         // Starts at 2 because openShop has already written INV-1, which makes 3000 invoices in
         // all.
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
     startupWalk(),
     [](AdminStartupTest& t, CloseCue&) {
         // 150 of 3000 invoices posted shows that the walk is moving while most of it is still
         // ahead.
         return t.count(QStringLiteral("journal_entries WHERE reference_type = 'invoice'")) >= 150;
     },
     [](Preferences& p) {
         // The done mark would keep later starts from resuming, so a walk cut short must not set
         // it. The place stored beside it lets the next start go on from there.
         EXPECT_FALSE(p.contains(JournalRebuildService::backfillDoneKey(QStringLiteral("V1"))))
             << "the walk went on to its end after the close";
         EXPECT_TRUE(p.contains(JournalRebuildService::backfillPlaceKey(QStringLiteral("V1"))))
             << "the walk kept no place";
     }},
    {"DailyExpiryCheck",
     [](AdminStartupTest& t, Database& db) {
         // Many steps' worth of expired batches, each written off with its journal entry.
         for (int n = 2; n <= 40 * int(BatchExpiryService::kRowsPerStep); ++n) {
             ProductBatchesCompanion b;
             b.batchId = QStringLiteral("B%1").arg(n);
             b.productId = QStringLiteral("P1");
             b.vendorId = QStringLiteral("V1");
             // The remainder spreads the expiry dates over the last 30 days: n = 30 gives one day
             // ago and n = 59 gives thirty. All of them have expired, so the check has each batch
             // to write off.
             b.expiryDate = t.ctx.clock->now().addDays(-1 - n % 30);
             b.quantityReceived = qint64(2);
             b.quantityAvailable = qint64(2);
             b.costPrice = 5.0;
             sql::insert(db, b);
         }
     },
     startupWalk(),
     [](AdminStartupTest& t, CloseCue&) {
         // The stored place serves as the sign of progress: once it exists, the walk has begun and
         // has something to resume from.
         return t.ctx->preferences().contains(BatchExpiryService::checkPlaceKey(QStringLiteral("V1")));
     },
     [](Preferences& p) {
         // A recorded check would make a later start on the same day skip it, leaving the
         // remaining batches until another day.
         EXPECT_FALSE(p.contains(BatchExpiryService::lastCheckKey(QStringLiteral("V1"))))
             << "the walk went on to its end after the close";
         EXPECT_TRUE(p.contains(BatchExpiryService::checkPlaceKey(QStringLiteral("V1")))) << "the walk kept no place";
     }},
    {"RecalculateBalances", partiesOff,
     [](AdminStartupTest& t, CloseCue& cue) {
         // The hook has to be in place before the repair starts, or the repair could run past the
         // point where it should be held. It may refer to the cue because the test waits for the
         // repair before the cue goes out of scope.
         t.ctx->books().financialMaintenance().setAfterStep([&cue] { cue.holdUntilClosed(); });
         // The launch policy matters: a deferred call would not run until get, so the repair would
         // never reach its hook and the test would give up waiting.
         cue.stopped = std::async(std::launch::async,
                                  [&t] { return t.ctx->settings().maintenance().recalculateBalances().stopped; });
     },
     held, [](Preferences&) {}},
    {"RecalculateStock",
     [](AdminStartupTest&, Database& db) {
         // No row written here accounts for a reserved unit, so the stored figure is off and the
         // repair has something to put right.
         db.execute(QStringLiteral("UPDATE product_batches SET quantity_reserved = 1"));
     },
     [](AdminStartupTest& t, CloseCue& cue) {
         // This repair is held once it has taken its snapshot, not after a step as the balance
         // repair is.
         t.ctx->inventory().stockMaintenance().setAfterSnapshot([&cue] { cue.holdUntilClosed(); });
         cue.stopped = std::async(std::launch::async,
                                  [&t] { return t.ctx->settings().maintenance().recalculateStock().stopped; });
     },
     held, [](Preferences&) {}},
    {"MergeBalanceRecalculation", partiesOff,
     [](AdminStartupTest& t, CloseCue& cue) {
         t.ctx->books().financialMaintenance().setAfterStep([&cue] { cue.holdUntilClosed(); });
         // A terminal that had dropped the money records applies its first ones.
         t.ctx->preferences().setBool(ChangeApplication::recalculationKey(QStringLiteral("V1")), true);
         cue.stopped = std::async(std::launch::async, [&t] {
             // The sale is for C0, one of the customers partiesOff has written, and is given this
             // shop's vendor id.
             const QJsonObject sale = merge_test::with(merge_test::txn(QStringLiteral("T-1"), 10, 5, "C0"),
                                                       {{"vendorId", QStringLiteral("V1")}});
             t.ctx->session().syncMerge().applyChangesFrom(QJsonObject{{"transactions", QJsonArray{sale}}},
                                                           MergeSource::fromTheCloud(), false);
             // Applying changes gives no word here on whether it stopped, so the mark stands in
             // for one: still set means the recalculation was owed when the call returned.
             return t.ctx->preferences().getBool(ChangeApplication::recalculationKey(QStringLiteral("V1")))
                 .value_or(false);
         });
     },
     held,
     [](Preferences& p) {
         // Looked at once more after the close, from the stored file. The mark has to survive so
         // that the recalculation is still known to be owed.
         EXPECT_TRUE(p.getBool(ChangeApplication::recalculationKey(QStringLiteral("V1"))).value_or(false))
             << "a stopped recalculation let go of its mark";
     }},
};

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(LongJobs, CloseDuringLongJobTest, ::testing::ValuesIn(kLongJobs),
                         [](const ::testing::TestParamInfo<LongJob>& info) { return std::string(info.param.name); });

} // namespace
