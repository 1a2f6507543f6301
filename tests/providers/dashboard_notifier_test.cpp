// The dashboard's figures over a keyed database of one shop, with settable device and server clocks.

#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <future>

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/background_fill.h"
#include "database/daos/customer_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/party_mapper.h"
#include "database/mappers/product_mapper.h"
#include "providers/dashboard_notifier.h"
#include "providers/home_services.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "utils/system_time.h"

namespace {

// The signed-in user and every row the helpers add carry this id, so nothing is left out for
// belonging to another shop.
const QString kVendor = QStringLiteral("V1");

class RecordingAnalytics : public SalesAnalytics {
public:
    SalesSummary getSalesSummary(const QDateTime& from, const QDateTime& to) override {
        ranges.push_back({from, to});
        return SalesSummary{321.5, 40.0};
    }
    std::vector<std::pair<QDateTime, QDateTime>> ranges;
};

// A signed-in shop whose clock stands still. The database is left closed by SetUp, so a test can
// see a load fail without it; the others call openDatabase before they add rows. Figures are read
// either straight from loadAll, through load(), or from the notifier, whose result is waited for
// with settled().
class DashboardNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal.clock->set(deviceNow);
        terminal->auth().setCurrentUser(testUser(kVendor));
    }
    // Runs before the fixture's members are destroyed, so a load still on the pool ends while the
    // context it uses is alive.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    void openDatabase() {
        onWorker([&] { terminal->database().initialize(kVendor); });
    }
    // Usable only after openDatabase.
    std::shared_ptr<AppDatabase> db() { return terminal->database().db(); }

    // An upsert, so adding the same id again replaces the row. Stock is set directly on the
    // product, not summed from batches.
    void addProduct(const QString& id, int stock, bool active = true, bool deleted = false) {
        Product p(deviceNow);
        p.productId = id;
        p.vendorId = kVendor;
        p.name = id;
        p.totalStock = stock;
        p.isActive = active;
        p.isDeleted = deleted;
        db()->productDao().upsertProduct(ProductMapper::toCompanion(p));
    }
    void addBatch(const QString& id, int quantity, const QDateTime& expiry, const QString& status = "active") {
        ProductBatch b(deviceNow);
        b.batchId = id;
        // No test adds a product of this id, so batches change the expiry figure and leave the low
        // and out of stock counts alone.
        b.productId = QStringLiteral("P-BATCHED");
        b.batchNumber = id;
        b.vendorId = kVendor;
        b.quantityAvailable = quantity;
        b.expiryDate = expiry;
        b.status = status;
        db()->productDao().upsertBatch(ProductBatchMapper::toCompanion(b));
    }
    // The total is set as given, with no lines behind it. The date decides which day and month the
    // bill falls in, the status and the deleted flag whether it counts at all.
    void addInvoice(const QString& id, const QDateTime& date, double total, InvoiceStatus status,
                    bool deleted = false) {
        Invoice inv(deviceNow);
        inv.invoiceId = id;
        inv.vendorId = kVendor;
        inv.invoiceDate = date;
        inv.totalAmount = total;
        inv.status = status;
        inv.isDeleted = deleted;
        db()->invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(inv));
    }
    // A positive balance is owed by the customer, a negative one is credit the shop owes back.
    void addCustomer(const QString& id, double balance) {
        Customer c(deviceNow);
        c.customerId = id;
        c.vendorId = kVendor;
        c.name = id;
        c.outstandingBalance = balance;
        db()->customerDao().upsertCustomer(CustomerMapper::toCompanion(c));
    }
    // The sign turns round here: a positive balance is owed by the shop, a negative one is an
    // advance the supplier holds.
    void addSupplier(const QString& id, double balance) {
        Supplier s(deviceNow);
        s.supplierId = id;
        s.vendorId = kVendor;
        s.name = id;
        s.outstandingBalance = balance;
        db()->supplierDao().upsertSupplier(SupplierMapper::toCompanion(s));
    }

    // The kept totals as the opening of a file from an earlier version leaves them: empty, each
    // with its table's rows still to fill.
    void keptTotalsToFill() {
        Database& writer = db()->connection();
        // One transaction for all the stores, so no reader finds some emptied and others still
        // full.
        writer.transaction([&] {
            for (const background_fill::Store& s : KeptTotalsDao::backgroundFills()) background_fill::restart(writer, s);
        });
    }
    // A shop of a few of everything the page shows.
    void aShopsDay() {
        // Beside the rows that count stand some that must not: the inactive product, whose 9 would
        // be low stock, the February bill, the draft and the deleted bill. Today's sales come to
        // 79.5 and the month's to 79.5 + 120.25 = 199.75, so the two figures cannot be mistaken
        // for each other.
        addProduct(QStringLiteral("P-LOW"), 4);
        addProduct(QStringLiteral("P-OK"), 40);
        addProduct(QStringLiteral("P-OUT"), 0);
        addProduct(QStringLiteral("P-INACTIVE"), 9, false);
        addBatch(QStringLiteral("B-EXPIRED"), 3, deviceNow.addDays(-2));
        addCustomer(QStringLiteral("C-OWES"), 500);
        addCustomer(QStringLiteral("C-IN-CREDIT"), -200);
        addSupplier(QStringLiteral("S-OWED"), 700);
        addInvoice(QStringLiteral("I-TODAY"), deviceNow.addSecs(-600), 79.5, InvoiceStatus::completed);
        addInvoice(QStringLiteral("I-1ST"), QDateTime(QDate(2026, 3, 1), QTime(0, 0)), 120.25, InvoiceStatus::delivered);
        addInvoice(QStringLiteral("I-FEB"), QDateTime(QDate(2026, 2, 20), QTime(9, 0)), 60, InvoiceStatus::completed);
        addInvoice(QStringLiteral("I-DRAFT"), deviceNow.addSecs(-60), 1000, InvoiceStatus::draft);
        addInvoice(QStringLiteral("I-DELETED"), deviceNow.addSecs(-60), 4000, InvoiceStatus::completed, true);
    }
    // What the page shows at once, and what it shows once the history is read.
    static auto shownAtOnce(const DashboardState& s) {
        // Packed in a tuple so that one comparison covers them all. Alerts are compared by number
        // only.
        return std::make_tuple(s.products(), s.todayRevenue, s.totalReceivables, s.totalPayables, s.lowStockCount,
                               s.outOfStockCount, s.expiredCount, s.alerts.size());
    }
    static auto readOverTheHistory(const DashboardState& s) {
        // A missing summary becomes -1, which keeps it apart from a summary of no sales.
        return std::make_tuple(s.monthRevenue, s.stats, s.salesSummary ? s.salesSummary->totalRevenue : -1.0,
                               s.historyPending);
    }

    // Loads on a worker and waits for the result, past the notifier and its phases. The range is
    // the default one ending at the context's present time.
    DashboardState load() {
        return onWorker(
            [&] { return DashboardNotifier::loadAll(*terminal, DashboardState::defaults(terminal->clock().now())); });
    }

    // Waits for the notifier's load to end.
    bool settled(DashboardNotifier& notifier) {
        // An error ends the wait as well as data does, so callers check the phase afterwards. Call
        // it once a new load has begun: the end of an earlier one would satisfy it at once.
        return processEventsUntil([&] {
            return notifier.phase() == DashboardNotifier::Phase::data ||
                   notifier.phase() == DashboardNotifier::Phase::error;
        });
    }

    // Mid-month and mid-morning, so a bill some minutes old is still today's and the 1st is in
    // this month but not today.
    const QDateTime deviceNow{QDate(2026, 3, 15), QTime(10, 0)};
    TestAppContext terminal;
};

TEST_F(DashboardNotifierTest, StockFiguresCountLowOutAndExpiredAsTheThresholdsSay) {
    openDatabase();
    // Ten is low and eleven is not; zero and below are out of stock and not low as well. With the
    // inactive and the deleted product left out, that makes one low (P10) and two out (P0 and
    // PNEG).
    addProduct(QStringLiteral("P10"), 10);
    addProduct(QStringLiteral("P11"), 11);
    addProduct(QStringLiteral("P0"), 0);
    addProduct(QStringLiteral("PNEG"), -3);
    addProduct(QStringLiteral("P-INACTIVE"), 0, false);
    addProduct(QStringLiteral("P-DELETED"), 5, true, true);
    // Sixty batches, expired 1 to 60 days ago and all with stock, yet the figure expected below is
    // 50: the count stops there.
    for (int i = 0; i < 60; ++i) addBatch(QStringLiteral("B%1").arg(i), 4, deviceNow.addDays(-1 - i));
    addBatch(QStringLiteral("B-EMPTY"), 0, deviceNow.addDays(-3));
    addBatch(QStringLiteral("B-FRESH"), 9, deviceNow.addDays(200));

    const DashboardState state = load();
    EXPECT_EQ(state.lowStockCount, 1);
    EXPECT_EQ(state.outOfStockCount, 2);
    EXPECT_EQ(state.expiredCount, 50);
    EXPECT_GT(state.products(), 0);
    ASSERT_TRUE(state.salesSummary.has_value()); // the reports' analytics, none registered over them
    EXPECT_DOUBLE_EQ(state.salesSummary->totalRevenue, 0);
}

TEST_F(DashboardNotifierTest, TheReportsAnalyticsGiveTheMonthsRevenueAsTheDashboardCountsIt) {
    openDatabase();
    addInvoice(QStringLiteral("I-1ST"), QDateTime(QDate(2026, 3, 1), QTime(0, 0)), 120.25, InvoiceStatus::completed);
    addInvoice(QStringLiteral("I-TODAY"), deviceNow.addSecs(-600), 79.5, InvoiceStatus::delivered);
    addInvoice(QStringLiteral("I-DELETED"), deviceNow.addSecs(-600), 4000, InvoiceStatus::completed, true);
    addInvoice(QStringLiteral("I-DRAFT"), deviceNow.addSecs(-600), 1000, InvoiceStatus::draft);
    DashboardState base = DashboardState::defaults(deviceNow);
    // The default range starts 30 days back, on 13 February. Moved to the 1st, the analytics cover
    // the same days as the month's revenue and the two can be compared.
    base.startDate = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    const DashboardState state = onWorker([&] { return DashboardNotifier::loadAll(*terminal, base); });
    ASSERT_TRUE(state.salesSummary.has_value());
    // 120.25 + 79.5; a bill dated at the very start of the range is included.
    EXPECT_DOUBLE_EQ(state.salesSummary->totalRevenue, 199.75);
    EXPECT_DOUBLE_EQ(state.salesSummary->totalRevenue, state.monthRevenue);
}

TEST_F(DashboardNotifierTest, SalesCountWhatIsSoldByTheClockThatDatesTheBills) {
    openDatabase();
    // The server's clock runs 120 s ahead of this device's; bills carry the server's time.
    terminal->systemTime().syncWithServer(deviceNow.addSecs(120));
    const QDateTime midnight(deviceNow.date(), QTime(0, 0));
    // The first instant of the day belongs to today.
    addInvoice(QStringLiteral("I-MIDNIGHT"), midnight, 100, InvoiceStatus::confirmed);
    // Ahead of this device's clock by 100 s but behind the server's by 20 s, so it counts only if
    // the present is taken from the server's time.
    addInvoice(QStringLiteral("I-SERVER-NOW"), deviceNow.addSecs(100), 7, InvoiceStatus::completed);
    addInvoice(QStringLiteral("I-RETURNED"), deviceNow.addSecs(-60), 20, InvoiceStatus::returned);
    addInvoice(QStringLiteral("I-MONTH"), QDateTime(QDate(2026, 3, 1), QTime(0, 0)), 50, InvoiceStatus::delivered);
    // One millisecond before the month starts; its large total would show at once in a sum that
    // let it in. The rows below have sums of their own for the same reason.
    addInvoice(QStringLiteral("I-LAST-MONTH"), QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59, 999)), 9000,
               InvoiceStatus::completed);
    addInvoice(QStringLiteral("I-DRAFT"), deviceNow, 1000, InvoiceStatus::draft);
    addInvoice(QStringLiteral("I-CANCELLED"), deviceNow, 2000, InvoiceStatus::cancelled);
    addInvoice(QStringLiteral("I-DELETED"), deviceNow, 4000, InvoiceStatus::completed, true);
    // In the future by either clock.
    addInvoice(QStringLiteral("I-FUTURE"), deviceNow.addSecs(3600), 8000, InvoiceStatus::completed);

    const DashboardState state = load();
    // 100 + 7 + 20: a returned bill still counts as sold. The month adds the 50 of the 1st, which
    // makes 177.
    EXPECT_DOUBLE_EQ(state.todayRevenue, 127);
    EXPECT_DOUBLE_EQ(state.monthRevenue, 177);
}

TEST_F(DashboardNotifierTest, MoneyOwedAddsBothSidesOfCustomersAndSuppliers) {
    openDatabase();
    addCustomer(QStringLiteral("C-OWES"), 500);
    addCustomer(QStringLiteral("C-IN-CREDIT"), -200);
    addSupplier(QStringLiteral("S-OWED"), 700);
    addSupplier(QStringLiteral("S-ADVANCE"), -300);
    const DashboardState state = load();
    // The 500 a customer owes and the 300 advanced to a supplier. Payables are the 700 owed to a
    // supplier and the 200 a customer has in credit. Balances are split by sign and never netted:
    // netting would give 300 and 400.
    EXPECT_DOUBLE_EQ(state.totalReceivables, 800);
    EXPECT_DOUBLE_EQ(state.totalPayables, 900);
}

TEST_F(DashboardNotifierTest, AFailedLoadReportsTheFailureAndARefreshRecovers) {
    DashboardNotifier& notifier = terminal->home().dashboard();
    // No database is open yet, which is what makes this load fail.
    notifier.ensureLoaded();
    EXPECT_EQ(notifier.phase(), DashboardNotifier::Phase::loading);
    ASSERT_TRUE(settled(notifier));
    EXPECT_EQ(notifier.phase(), DashboardNotifier::Phase::error);
    EXPECT_EQ(notifier.errorMessage(), DatabaseService::kNotInitialized);
    EXPECT_FALSE(notifier.value().has_value());

    openDatabase();
    // The notifier does not retry by itself here; the refresh starts the load that finds the
    // database open.
    notifier.refresh();
    ASSERT_TRUE(settled(notifier));
    EXPECT_EQ(notifier.phase(), DashboardNotifier::Phase::data);
    ASSERT_TRUE(notifier.value().has_value());
    EXPECT_EQ(notifier.value()->endDate, deviceNow);
}

TEST_F(DashboardNotifierTest, ARefreshKeepsTheRangeAndAnInvalidationMovesIt) {
    RecordingAnalytics analytics;
    terminal->home().setSalesAnalytics(&analytics);
    openDatabase();
    DashboardNotifier& notifier = terminal->home().dashboard();
    notifier.ensureLoaded();
    ASSERT_TRUE(settled(notifier));
    ASSERT_EQ(notifier.phase(), DashboardNotifier::Phase::data);
    EXPECT_EQ(notifier.value()->startDate, deviceNow.addDays(-30));
    ASSERT_TRUE(notifier.value()->salesSummary.has_value());
    EXPECT_DOUBLE_EQ(notifier.value()->salesSummary->totalRevenue, 321.5);

    // The clock moves an hour and the new bill is dated half an hour on, past the end of the
    // loaded range but before the present.
    terminal.clock->set(deviceNow.addSecs(3600));
    addInvoice(QStringLiteral("I-NEW"), deviceNow.addSecs(1800), 40, InvoiceStatus::completed);
    notifier.refresh();
    EXPECT_EQ(notifier.phase(), DashboardNotifier::Phase::loading);
    // Unlike an invalidation, a refresh gives up the shown figures and goes back to loading.
    EXPECT_FALSE(notifier.isReloadingShown());
    ASSERT_TRUE(settled(notifier));
    // The range still ends at the old time, yet today's revenue has the new bill: that figure
    // follows the clock, not the range.
    EXPECT_EQ(notifier.value()->endDate, deviceNow);
    EXPECT_DOUBLE_EQ(notifier.value()->todayRevenue, 40);

    notifier.invalidate();
    // What was shown stays on screen until the new load ends.
    EXPECT_TRUE(notifier.isReloadingShown());
    EXPECT_EQ(notifier.shownPhase(), DashboardNotifier::Phase::data);
    ASSERT_TRUE(settled(notifier));
    EXPECT_EQ(notifier.value()->endDate, deviceNow.addSecs(3600));
    // One request for each load: the first, the refresh with the same range, and the invalidation
    // with a range ending an hour later.
    ASSERT_EQ(analytics.ranges.size(), 3u);
    EXPECT_EQ(analytics.ranges[1], analytics.ranges[0]);
    EXPECT_EQ(analytics.ranges[2].second, deviceNow.addSecs(3600));
}

// The sign-in's own writer (the demo shop's seeding) fills an empty shop while the dashboard
// opens: its figures are read once it is done, and meanwhile it says it is loading, never zero.
TEST_F(DashboardNotifierTest, TheFiguresWaitForTheSignInsWriterAndAreNeverItsEmptyStart) {
    openDatabase();
    std::promise<void> release;
    // Once released it stays ready, so a later load that runs the prerequisite again passes
    // straight through.
    const std::shared_future<void> released = release.get_future().share();
    // Raised on the load's thread and read on this one.
    std::atomic<int> waiting{0};
    terminal->home().setStartupPrerequisite([&] {
        ++waiting;
        released.wait();
    });
    DashboardNotifier& notifier = terminal->home().dashboard();
    notifier.ensureLoaded();
    // The load must be inside the prerequisite before the bill is added. Only then do the 250
    // below prove that the figures were read after the release.
    ASSERT_TRUE(processEventsUntil([&] { return waiting.load() > 0; }));
    addInvoice(QStringLiteral("I-SEEDED"), deviceNow.addSecs(-600), 250, InvoiceStatus::completed);
    // Events run for 100 ms, so a result published too early would arrive and be caught by the two
    // checks below.
    QTest::qWait(100);
    EXPECT_EQ(notifier.phase(), DashboardNotifier::Phase::loading);
    EXPECT_FALSE(notifier.value().has_value());
    release.set_value();
    ASSERT_TRUE(settled(notifier));
    ASSERT_EQ(notifier.phase(), DashboardNotifier::Phase::data);
    EXPECT_DOUBLE_EQ(notifier.value()->todayRevenue, 250);

    // Once it is done, a reload does not wait.
    addInvoice(QStringLiteral("I-LATER"), deviceNow.addSecs(-60), 50, InvoiceStatus::completed);
    notifier.refresh();
    ASSERT_TRUE(settled(notifier));
    EXPECT_DOUBLE_EQ(notifier.value()->todayRevenue, 300);
    // The prerequisite is asked again by the second load, but has nothing left to wait for.
    EXPECT_EQ(waiting.load(), 2);
}

TEST_F(DashboardNotifierTest, OnlyTheLoadStartedLastPublishes) {
    openDatabase();
    DashboardNotifier& notifier = terminal->home().dashboard();
    notifier.ensureLoaded();
    // Moved between the two loads so that the end of the range tells which of them was published.
    terminal.clock->set(deviceNow.addSecs(60));
    notifier.invalidate();
    int published = 0;
    // No events have run since the first load began, so a result queued for this thread cannot
    // have been missed.
    QObject::connect(&notifier, &DashboardNotifier::loaded, [&] { ++published; });
    ASSERT_TRUE(settled(notifier));
    // The overtaken load may be the slower one. Waiting for the pool and then processing events
    // gives it the chance to publish, which would make the count two.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(published, 1);
    EXPECT_EQ(notifier.value()->endDate, deviceNow.addSecs(60));
}

// A file whose kept totals are being filled: the page's figures but those read over the history
// come at once, exact, and say the rest is being counted; the whole load then brings those, equal
// to what the filled stores give, and only then is the load over.
TEST_F(DashboardNotifierTest, WhileTheKeptTotalsAreFilledThePageHasItsFiguresAtOnceAndTheRestOnceCounted) {
    openDatabase();
    aShopsDay();
    // Taken while the stores are full; everything read during the filling is measured against it.
    const DashboardState filled = load();
    ASSERT_GT(filled.monthRevenue, filled.todayRevenue) << "the month must hold more than today to mean anything";
    ASSERT_GT(filled.products(), 0);
    ASSERT_GT(filled.totalReceivables, 0);
    EXPECT_FALSE(filled.historyPending);
    // An empty result means there is no first part to show ahead of the rest, so the page is
    // published once.
    EXPECT_FALSE(onWorker([&] { return DashboardNotifier::loadBeforeTheHistory(*terminal, filled).has_value(); }))
        << "a file whose stores are filled loads its figures in one go";
    keptTotalsToFill();
    ASSERT_FALSE(KeptTotalsDao(*db()).allFilled());

    DashboardNotifier& notifier = terminal->home().dashboard();
    std::vector<DashboardState> published;
    int loads = 0;
    QObject::connect(&notifier, &DashboardNotifier::changed, [&] {
        // The signal also comes for the change to loading, when there are no figures to keep. The
        // state is copied because the next load replaces it.
        if (notifier.phase() == DashboardNotifier::Phase::data) published.push_back(*notifier.value());
    });
    QObject::connect(&notifier, &DashboardNotifier::loaded, [&] { ++loads; });
    notifier.ensureLoaded();
    // Waits for loaded and not for settled(), which would already be content with the first,
    // partial figures.
    ASSERT_TRUE(processEventsUntil([&] { return loads == 1; }));
    ASSERT_EQ(published.size(), 2u);
    const DashboardState& first = published.front();
    const DashboardState& last = published.back();
    EXPECT_TRUE(first.historyPending);
    // The figures over the history are not compared for the first state, as they are still pending
    // there.
    EXPECT_EQ(shownAtOnce(first), shownAtOnce(filled));
    EXPECT_EQ(shownAtOnce(last), shownAtOnce(filled));
    EXPECT_EQ(readOverTheHistory(last), readOverTheHistory(filled));
    EXPECT_EQ(last.stats.size(), filled.stats.size()) << "every count, not only the one the page shows";
}

// Whatever the fill has reached, the figures are those of the filled stores.
TEST_F(DashboardNotifierTest, AFigureReadMidFillIsTheOneReadOnceFilled) {
    openDatabase();
    aShopsDay();
    const DashboardState filled = load();
    keptTotalsToFill();
    background_fill::Pace pace;
    pace.firstRows = 1;
    // With no time to spend and one row to begin with, the fill advances as little as it can,
    // which gives the most points to read at.
    pace.targetMs = 0; // a row a step
    int steps = 0;
    // Each round reads first and steps afterwards. The empty stores are therefore read before any
    // row is filled, and the full ones once more before the step that finds no work ends the loop.
    for (bool more = true; more; ++steps) {
        SCOPED_TRACE(steps);
        const DashboardState now = load();
        EXPECT_EQ(shownAtOnce(now), shownAtOnce(filled));
        EXPECT_EQ(readOverTheHistory(now), readOverTheHistory(filled));
        const std::optional<DashboardState> before =
            onWorker([&] { return DashboardNotifier::loadBeforeTheHistory(*terminal, filled); });
        // The early figures are offered exactly as long as some store is unfilled, and stop with
        // the last one.
        EXPECT_EQ(before.has_value(), !KeptTotalsDao(*db()).allFilled());
        if (before) {
            EXPECT_EQ(shownAtOnce(*before), shownAtOnce(filled));
        }
        more = background_fill::step(db()->connection(), pace).worked;
    }
    EXPECT_GT(steps, 6) << "the stores must fill in several steps for the middle to be read";
}

} // namespace
