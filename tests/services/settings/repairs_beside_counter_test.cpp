// The counter beside each long job of the shop's file (the settings' repairs, the journal's rebuild,
// the start's pending counts): wherever the job reads beside the writer, held there, a bill commits
// and a screen's one-row read answers before the job goes on, and the screen's read is given a reader
// other than the job's.

#include <chrono>
#include <functional>
#include <future>

#include "database/app_database.h"
#include "database/core/read_watch.h"
#include "database/core/table_ops.h"
#include "database/daos/customer_dao.h"
#include "database/report_reads.h"
#include "providers/billing_services.h"
#include "providers/session_services.h"
#include "providers/settings_services.h"
#include "services/billing/billing_fixture.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/settings/maintenance_service.h"
#include "services/sync/sync_service.h"
#include "support/app_context_fixture.h"

namespace {

struct LongJob {
    const char* name;
    std::function<void(AppContext&)> run;
    // A long read takes a reader outside the screens' pool; a short one (the counts) one of the pool.
    bool ownReader;
};

const LongJob kJobs[] = {
    {"RecalculateBalances", [](AppContext& c) { c.settings().maintenance().recalculateBalances(); }, true},
    {"RebuildJournal", [](AppContext& c) { c.settings().maintenance().rebuildJournal(); }, true},
    {"RecalculateStock", [](AppContext& c) { c.settings().maintenance().recalculateStock(); }, true},
    {"StartsPendingCounts", [](AppContext& c) { c.session().sync().refreshSyncStatus(true); }, false},
};

// Far longer than any step here: past it, the counter is taken to be queued behind the job.
constexpr auto kQueued = std::chrono::seconds(20);
// The job is held at most this many times, each time it begins to read beside the writer anew.
constexpr int kMostHolds = 6;

struct RepairsBesideCounterTest : ::testing::TestWithParam<LongJob> {
    TestAppContext ctx;
    billing_test::Counter shape; // only for its line and bill forms
    std::shared_ptr<AppDatabase> db;

    // A shop with stock, a customer and a few bills already, so that every job has rows to read.
    void openShop() {
        ctx->auth().setCurrentUser(testUser());
        onWorker([&] {
            ctx->database().initialize(QStringLiteral("V1"));
            db = ctx->database().db();
            Database& w = db->writerConnection();
            w.transaction([&] {
                ProductsCompanion p;
                p.productId = QStringLiteral("P1");
                p.vendorId = QStringLiteral("V1");
                p.name = QStringLiteral("Product P1");
                sql::insert(w, p);
                ProductBatchesCompanion b;
                b.batchId = QStringLiteral("B1");
                b.vendorId = QStringLiteral("V1");
                b.productId = QStringLiteral("P1");
                b.batchNumber = QStringLiteral("NO-B1");
                b.quantityReceived = qint64(100);
                b.quantityAvailable = qint64(100);
                sql::insert(w, b);
                CustomersCompanion c;
                c.customerId = QStringLiteral("C1");
                c.vendorId = QStringLiteral("V1");
                c.name = QStringLiteral("Customer C1");
                sql::insert(w, c);
            });
            for (int i = 0; i < 3; ++i) sell();
        });
    }
    void sell() {
        ctx->billing().invoices().createInvoice(
            shape.bill({shape.line(QStringLiteral("B1"), 1, 100, 5)}, InvoiceStatus::completed, 105));
    }
    qint64 bills() {
        return onWorker([&] {
            return db->writerConnection().queryScalar(QStringLiteral("SELECT COUNT(*) FROM invoices")).integer();
        });
    }
};

TEST_P(RepairsBesideCounterTest, ABillAndAScreensReadGoWhileTheJobReadsBesideTheWriter) {
    const LongJob& job = GetParam();
    if (!job.ownReader && AppDatabase::readerPoolSize() < 2)
        GTEST_SKIP() << "a machine of one core has one reader for the screens and the counts";
    openShop();
    const qint64 before = bills();

    int holds = 0, billsQueued = 0, readsQueued = 0, jobsReadersInThePool = 0;
    std::vector<int> jobsSlots;
    // Let go of only once the job has ended: one queued behind the job ends after it.
    std::vector<std::future<void>> billsMade;
    std::vector<std::future<int>> readsMade;
    onWorker([&] {
        bool wasBeside = false;
        // Told of each read of the file the job's thread makes, before it is made.
        const ReadWatch watch([&](qint64) {
            const int slot = db->readerSlotOfThisThread();
            const bool beside = slot >= 0 && !db->writerConnection().inTransactionOnThisThread();
            const bool begins = beside && !wasBeside;
            wasBeside = beside;
            if (!begins || holds >= kMostHolds) return true;
            ++holds;
            jobsSlots.push_back(slot);
            if (slot < AppDatabase::readerPoolSize()) ++jobsReadersInThePool;
            // The counter's bill and a screen's read, each on a thread of its own, while the job is
            // held inside its read: neither may need the job to go on first.
            billsMade.push_back(std::async(std::launch::async, [&] { sell(); }));
            if (billsMade.back().wait_for(kQueued) != std::future_status::ready) ++billsQueued;
            readsMade.push_back(std::async(std::launch::async, [&] {
                const ReportReads screen;
                const bool found =
                    db->customerDao().getCustomerById(QStringLiteral("V1"), QStringLiteral("C1")).has_value();
                return found ? db->readerSlotOfThisThread() : -2;
            }));
            if (readsMade.back().wait_for(kQueued) != std::future_status::ready) ++readsQueued;
            return true;
        });
        job.run(*ctx);
    });
    for (std::future<void>& bill : billsMade) bill.get();
    int readsOnTheJobsReader = 0;
    for (std::size_t i = 0; i < readsMade.size(); ++i) {
        const int readSlot = readsMade[i].get();
        EXPECT_NE(readSlot, -2) << "a screen's read did not find its row";
        if (readSlot == jobsSlots[i]) ++readsOnTheJobsReader;
    }

    EXPECT_GE(holds, 1) << "the job never read beside the writer";
    EXPECT_EQ(billsQueued, 0) << "a bill waited for the job's read";
    EXPECT_EQ(readsQueued, 0) << "a screen's read waited for the job's read";
    EXPECT_EQ(readsOnTheJobsReader, 0) << "a screen's read was given the reader the job was busy on";
    if (job.ownReader) {
        EXPECT_EQ(jobsReadersInThePool, 0) << "the long read took a reader of the screens' pool";
    }
    // Every bill made while the job was held was written, none lost to the job's own writes.
    EXPECT_EQ(bills(), before + holds);
}

INSTANTIATE_TEST_SUITE_P(LongJobs, RepairsBesideCounterTest, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<LongJob>& info) { return std::string(info.param.name); });

} // namespace
