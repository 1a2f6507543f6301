// The daily sales report and the user performance screen, offscreen over a keyed database of shop V1
// with its users and bills, the device clock fixed at 10 June 2025 14:30.

#include <QHeaderView>
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QRegularExpression>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <future>
#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/user_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/user_mapper.h"
#include "screens/reports/daily_sales_report_screen.h"
#include "screens/reports/user_performance_figures.h"
#include "screens/reports/user_performance_screen.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "support/pdf_tools.h"
#include "support/recording_file_services.h"
#include "utils/app_exception.h"
#include "widgets/snack_bar.h"

namespace {

// Drives the two report screens, and the figures behind one of them, through their public methods
// and named child widgets, over a real database opened for one shop. A screen test stores users
// and bills, shows the screen and pumps the event loop until loading ends before it reads
// anything, because the loads run on worker threads. Where a test needs a failure, a delay or a
// captured printout, it copies the screen's default backend and replaces one function of it. The
// fixed clock keeps today, the start of the month and the expected labels constant.
const QString kVendor = QStringLiteral("V1");
// The time of day matters as well as the date: the performance period is expected to end at
// exactly 14:30 and not at midnight.
const QDateTime kNow(QDate(2025, 6, 10), QTime(14, 30));

class ReportScreensTest : public ::testing::Test {
protected:
    // The clock and the signed-in user are set before a screen exists, so a screen built by a test
    // starts on the fixed day and in the right shop. The window is shown here because isVisible()
    // is true only when the ancestors are shown too, and several tests check it.
    void SetUp() override {
        terminal.clock->set(kNow);
        terminal->auth().setCurrentUser(testUser(kVendor));
        onWorker([&] { terminal->database().initialize(kVendor); });
        window = std::make_unique<QWidget>();
        layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window->resize(1280, 800);
        window->show();
    }
    // The order matters. A load may still be blocked on the gate, so it is released first, or
    // waitForDone() would not return. Workers are drained before the window and its screens go,
    // and once more for work still queued after that. The file services are reset last: a test's
    // recorder is a local of its body, already gone by now, so the context must not keep the
    // pointer.
    void TearDown() override {
        release();
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
        terminal->setFileServices(nullptr);
    }

    AppContext& ctx() { return *terminal; }
    // Dereferences the open database directly, so it is valid only after initialize() in SetUp.
    AppDatabase& db() { return *ctx().database().db(); }

    // Writes the user through the DAO. The password hash only fills its field: the fixture sets
    // the current user itself and no test signs in with a password.
    void addUser(const QString& id, const QString& name, const QString& role = QStringLiteral("cashier")) {
        User::CreateArgs a;
        a.userId = id;
        a.vendorId = kVendor;
        a.role = role;
        a.fullName = name;
        a.passwordHash = QStringLiteral("$2b$10$x");
        db().userDao().upsertUser(UserMapper::toCompanion(User::create(a, kNow)));
    }
    // Stores the bill row alone, past the billing service: no line items, stock or tax are
    // written, so the figures a test expects here rest on totalAmount. The id doubles as the bill
    // number and must differ between bills, since an upsert on an existing id replaces that row.
    void addBill(const QString& id, const QDateTime& at, double total, const QString& userId,
                 const QString& mode = QStringLiteral("Cash")) {
        Invoice inv(at);
        inv.invoiceId = id;
        inv.invoiceNo = id;
        inv.vendorId = kVendor;
        inv.invoiceDate = at;
        inv.totalAmount = total;
        inv.userId = userId;
        inv.paymentMode = mode;
        inv.status = InvoiceStatus::completed;
        db().invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(inv));
    }

    // Adding the screen to the layout makes it a child of the window, which then owns it. Tests
    // keep the raw pointer and must not delete it; window.reset() in TearDown does.
    template <class S>
    S* show(S* screen) {
        layout->addWidget(screen);
        return screen;
    }
    // Returns false when loading has not ended within 10 seconds. It relies on the screen already
    // being in its loading state when the call that starts a load returns; otherwise the wait
    // would end at once and the test would read the old rows.
    template <class S>
    bool settled(S* screen) {
        return processEventsUntil([screen] { return !screen->isLoading(); }, 10000);
    }
    // A promise gives out its future once and throws on a second call, so a test takes the gate a
    // single time and passes copies of the shared future to its loads.
    std::shared_future<void> gate() { return m_gate.get_future().share(); }
    // exchange() lets only the first call set the promise. A second set_value() would throw, and
    // TearDown calls this again after a test that has released the gate itself.
    void release() {
        if (!m_released.exchange(true)) m_gate.set_value();
    }

    TestAppContext terminal;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;

private:
    std::promise<void> m_gate;
    std::atomic<bool> m_released{false};
};

// ---- daily sales report ----

using DailySalesScreen = ReportScreensTest;

// A cell without an item reads as an empty string, so a column left unfilled shows up in the
// comparison, where a zero amount is expected as a dash.
QStringList rowTexts(QTableWidget* table, int row) {
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c) texts << (table->item(row, c) ? table->item(row, c)->text() : "");
    return texts;
}

// Asha has 100.00 in cash and 50.00 on credit, Ravi 1,234.50 by UPI. Ravi's row stands first
// through his larger total, although Asha was added first and comes first by name. The last row
// adds both: 150.00 + 1,234.50 = 1,384.50 over three bills.
TEST_F(DailySalesScreen, TodaysBillsStandUnderWhoBilledThemAndThePreviousDayHasItsOwn) {
    addUser(QStringLiteral("U1"), QStringLiteral("Asha Rao"));
    addUser(QStringLiteral("U2"), QStringLiteral("Ravi K"));
    addBill(QStringLiteral("A1"), QDateTime(kNow.date(), QTime(9, 0)), 100, QStringLiteral("U1"));
    addBill(QStringLiteral("A2"), QDateTime(kNow.date(), QTime(10, 0)), 50, QStringLiteral("U1"),
            QStringLiteral("Credit"));
    // The mode is stored with spaces around it and must still land in the UPI column, not under
    // Other.
    addBill(QStringLiteral("R1"), QDateTime(kNow.date(), QTime(11, 0)), 1234.5, QStringLiteral("U2"),
            QStringLiteral(" UPI "));
    // Two days back, so one step reaches an empty 9 June and a second step reaches 8 June with
    // this single bill.
    addBill(QStringLiteral("Y1"), QDateTime(kNow.date().addDays(-2), QTime(11, 0)), 70, QStringLiteral("U2"));

    auto* screen = show(new DailySalesReportScreen(ctx()));
    ASSERT_TRUE(settled(screen));
    auto* table = screen->findChild<QTableWidget*>(QStringLiteral("salesTable"));
    ASSERT_TRUE(table->isVisible());
    // TOTAL is an ordinary table row, so the table has one row more than there are staff, while
    // rows() holds the staff alone.
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(rowTexts(table, 0), QStringList({"Ravi K", "—", "₹1,234.50", "—", "—", "—", "₹1,234.50", "1"}));
    EXPECT_EQ(rowTexts(table, 1), QStringList({"Asha Rao", "₹100.00", "—", "—", "₹50.00", "—", "₹150.00", "2"}));
    EXPECT_EQ(rowTexts(table, 2),
              QStringList({"TOTAL", "₹100.00", "₹1,234.50", "—", "₹50.00", "—", "₹1,384.50", "3"}));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("grandTotal"))->text(), QStringLiteral("₹1,384.50"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("staffCount"))->text(), QStringLiteral("2"));
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("todayBadge"))->isVisible());
    auto* next = screen->findChild<QAbstractButton*>(QStringLiteral("nextDay"));
    // Days after today cannot be reached: the button is off on 10 June and comes on after one step
    // back.
    EXPECT_FALSE(next->isEnabled());

    screen->findChild<QAbstractButton*>(QStringLiteral("previousDay"))->click();
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen->selectedDate(), kNow.date().addDays(-1));
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("todayBadge"))->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("emptyText"))->text(), QStringLiteral("No sales on 09 Jun 2025"));
    EXPECT_FALSE(screen->findChild<QAbstractButton*>(QStringLiteral("exportPdf"))->isEnabled());
    EXPECT_FALSE(screen->findChild<QAbstractButton*>(QStringLiteral("exportExcel"))->isEnabled());

    screen->previousDay();
    ASSERT_TRUE(settled(screen));
    ASSERT_EQ(screen->rows().size(), 1u);
    EXPECT_EQ(screen->rows()[0].name, QStringLiteral("Ravi K"));
}

// Money reads as on every other screen, in lakhs; every column is as wide as what it holds, the
// staff names too, so no column takes the window's spare width.
TEST_F(DailySalesScreen, AmountsAreGroupedInLakhsAndEveryColumnIsAsWideAsItsContents) {
    addUser(QStringLiteral("U1"), QStringLiteral("Asha Rao"));
    // Indian grouping puts the first comma after three digits and the next after two, so 123456.5
    // reads 1,23,456.50 and not 123,456.50.
    addBill(QStringLiteral("A1"), QDateTime(kNow.date(), QTime(9, 0)), 123456.5, QStringLiteral("U1"));
    auto* screen = show(new DailySalesReportScreen(ctx()));
    ASSERT_TRUE(settled(screen));
    // Wider than the 1280 of SetUp, to give a stretching column spare width to take. The events
    // must run before the widths are read, or the table could still have its old layout.
    screen->window()->resize(1400, 800);
    QCoreApplication::processEvents();
    auto* table = screen->findChild<QTableWidget*>(QStringLiteral("salesTable"));
    ASSERT_TRUE(table->isVisible());
    EXPECT_EQ(rowTexts(table, 1), QStringList({"TOTAL", "₹1,23,456.50", "—", "—", "—", "—", "₹1,23,456.50", "1"}));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("grandTotal"))->text(), QStringLiteral("₹1,23,456.50"));
    // Column 7 is Bills, the last one, which would grow far past 150 if the header stretched its
    // last section.
    EXPECT_LT(table->columnWidth(7), 150);
    for (int c = 0; c < table->columnCount(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_LT(table->columnWidth(c), 300);
        // The lower bound: a column fitted to short cells must still leave room for its heading.
        EXPECT_GE(table->columnWidth(c), table->horizontalHeader()->sectionSizeHint(c));
    }
    EXPECT_LT(table->columnWidth(0), table->columnWidth(1) * 2) << "the names no longer take the spare width";
}

// Exports through a recorder set in the context before the screen is built, writes the shared
// bytes to a file and reads them back as text, so the check covers the finished PDF and not the
// rows handed to it.
TEST_F(DailySalesScreen, ThePdfHasAColumnForEveryBucket) {
    RecordingFileServices files(terminal.folder.path());
    ctx().setFileServices(&files);
    addUser(QStringLiteral("U1"), QStringLiteral("Asha Rao"));
    addBill(QStringLiteral("A1"), QDateTime(kNow.date(), QTime(9, 0)), 100, QStringLiteral("U1"));
    addBill(QStringLiteral("A2"), QDateTime(kNow.date(), QTime(9, 5)), 40, QStringLiteral("U1"), QStringLiteral("Cheque"));
    auto* screen = show(new DailySalesReportScreen(ctx()));
    ASSERT_TRUE(settled(screen));
    bool done = false;
    // exportPdf() only starts the work, so the end is taken from the signal, with up to 15 seconds
    // for it to come.
    QObject::connect(screen, &DailySalesReportScreen::exportFinished, [&] { done = true; });
    screen->exportPdf();
    ASSERT_TRUE(processEventsUntil([&] { return done; }, 15000));
    ASSERT_EQ(files.shared.size(), 1u);
    const QString text =
        PdfTools::text(PdfTools::write(QDir(terminal.folder.path()).filePath(QStringLiteral("daily.pdf")), files.shared[0].bytes));
    // One header line, each bucket with its column.
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("Staff Name\\s+Cash\\s+UPI\\s+Card\\s+Credit\\s+Other\\s+Total\\s+Bills"))))
        << qPrintable(text);
    // The screen's rupee sign, never "Rs.".
    EXPECT_TRUE(text.contains(QStringLiteral("₹40.00"))) << qPrintable(text); // the cheque, under Other
    // 100 in cash plus 40 by cheque: the total has to include the Other column.
    EXPECT_TRUE(text.contains(QStringLiteral("Total Sales: ₹140.00"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("Rs."))) << qPrintable(text);
}

// A failed load must also clear what the good day left behind. If the old rows stayed, 10 June's
// sales would stand under 9 June's date and could be exported as that day's.
TEST_F(DailySalesScreen, AFailedLoadAfterAGoodDayShowsTheFailureAndNoRows) {
    addUser(QStringLiteral("U1"), QStringLiteral("Asha Rao"));
    addBill(QStringLiteral("A1"), QDateTime(kNow.date(), QTime(9, 0)), 100, QStringLiteral("U1"));
    DailySalesBackend backend = DailySalesBackend::of(ctx());
    // Copied out before load is replaced, so the new function can still reach the real one without
    // calling itself.
    const auto real = backend.load;
    // Atomic because the test's thread sets it while the load reads it on a worker.
    std::atomic<bool> fail{false};
    backend.load = [&fail, real](const QDate& day) {
        if (fail) throw AppException(QStringLiteral("The shop's file could not be read."));
        return real(day);
    };
    auto* screen = show(new DailySalesReportScreen(ctx(), backend));
    ASSERT_TRUE(settled(screen));
    ASSERT_EQ(screen->rows().size(), 1u);

    fail = true;
    screen->previousDay();
    ASSERT_TRUE(settled(screen));
    EXPECT_TRUE(screen->rows().empty());
    EXPECT_EQ(screen->failure(), QStringLiteral("The shop's file could not be read."));
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("failureText"))->isVisible());
    EXPECT_FALSE(screen->findChild<QTableWidget*>(QStringLiteral("salesTable"))->isVisible());
    EXPECT_FALSE(screen->findChild<QAbstractButton*>(QStringLiteral("exportPdf"))->isEnabled());
}

// ---- user performance ----

using PerformanceScreen = ReportScreensTest;

// Built in memory, without a database. Figures left out are 0, so a case names just what it needs.
UserPerformanceReport report(const QString& id, double revenue = 0, double profit = 0, int invoices = 0,
                             int customers = 0) {
    User u(kNow);
    u.userId = id;
    u.fullName = id + QStringLiteral(" Name");
    u.role = QStringLiteral("cashier");
    UserPerformanceReport r(u);
    r.totalRevenue = revenue;
    r.totalProfit = profit;
    r.invoicesCreated = invoices;
    r.customersCreated = customers;
    return r;
}

TEST(UserPerformanceFigures, NumbersAbbreviateInLakhsAndThousands) {
    // The unit is chosen before rounding: 99999 is under a lakh, so it stays in thousands, and
    // 99.999 rounds to 100.0K. Below a thousand the fraction is cut, 999.9 giving 999, and a
    // negative amount is not abbreviated.
    const std::pair<double, const char*> cases[] = {
        {250000, "2.5L"}, {1500, "1.5K"}, {99999, "100.0K"}, {999.9, "999"}, {-5000, "-5000"}, {0, "0"}};
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(UserPerformanceFigures::formatNumber(amount), QString::fromLatin1(text)) << amount;
}

TEST(UserPerformanceFigures, TheFirstInsightThatHoldsWins) {
    using K = UserPerformanceFigures::InsightKind;
    struct Case {
        UserPerformanceReport r;
        K kind;
    };
    // LOW earns 5400 of 60000, 9%, and STEADY exactly 10%, which is no longer low. STAR and VOLUME
    // share a 15% margin and differ in bills and new customers. Without revenue a plain division
    // gives NaN for 0/0, which no less-than or greater-than test matches, and minus infinity for
    // -10/0, which does count as low. NONE has a profit but no bills, and the missing sales win.
    const Case cases[] = {
        {report("NONE", 0, 500, 0, 4), K::noSales},
        {report("LOW", 60000, 5400, 10, 2), K::lowMargin},
        {report("STEADY", 60000, 6000, 10, 2), K::steady},
        {report("STAR", 60000, 9000, 10, 2), K::outstanding},
        {report("VOLUME", 60000, 9000, 25, 1), K::lowAcquisition},
        {report("NAN", 0, 0, 3, 5), K::steady},
        {report("LOSS", 0, -10, 3, 5), K::lowMargin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserPerformanceFigures::insightFor(c.r).kind, c.kind) << qPrintable(c.r.user.userId);
    // Picks LOW by its position, so reordering the table would break this check.
    EXPECT_TRUE(UserPerformanceFigures::insightFor(cases[1].r).text.startsWith(QStringLiteral("Low profit margin (9.0%).")));
}

TEST_F(PerformanceScreen, ThreeOfFiveAreChosenAndWithNoneChosenThePdfHasAll) {
    for (int i = 1; i <= 5; ++i) addUser(QStringLiteral("U%1").arg(i), QStringLiteral("User %1").arg(i));
    UserPerformanceBackend backend = UserPerformanceBackend::of(ctx());
    std::vector<std::size_t> printed;
    std::pair<QDate, QDate> printedPeriod;
    // Only print is replaced; the load stays real. It records how many reports arrive and for
    // which days, and the test waits for exportFinished after each export before it goes on.
    backend.print = [&](const QDate& first, const QDate& last, const std::vector<UserPerformanceReport>& reports,
                        const std::optional<Vendor>&) {
        printed.push_back(reports.size());
        printedPeriod = {first, last};
    };
    auto* screen = show(new UserPerformanceScreen(ctx(), backend));
    ASSERT_TRUE(settled(screen));
    // The period a new screen starts with runs from midnight on the first of the clock's month up
    // to the present moment, not to the end of the day.
    EXPECT_EQ(screen->startDate(), QDateTime(QDate(2025, 6, 1), QTime(0, 0)));
    EXPECT_EQ(screen->endDate(), kNow);
    ASSERT_EQ(screen->reports().size(), 5u);
    ASSERT_EQ(screen->selectedUserIds().size(), 3);
    ASSERT_TRUE(screen->chart());
    const auto* view = qobject_cast<QChartView*>(screen->chart());
    ASSERT_TRUE(view);
    // value(0) gives a null pointer on an empty list, so a chart without series fails the
    // assertion below instead of reading out of range.
    const auto* series = qobject_cast<QBarSeries*>(view->chart()->series().value(0));
    ASSERT_TRUE(series);
    ASSERT_EQ(series->barSets().size(), 2);
    // One bar for each chosen user, not for each of the five loaded.
    EXPECT_EQ(series->barSets()[0]->count(), 3);
    int cards = 0;
    // Goes through all five reports, so a card drawn for a user who is not chosen would be counted
    // too.
    for (const UserPerformanceReport& r : screen->reports())
        if (screen->findChild<QWidget*>(QStringLiteral("card_") + r.user.userId)) ++cards;
    EXPECT_EQ(cards, 3);

    bool done = false;
    QObject::connect(screen, &UserPerformanceScreen::exportFinished, [&] { done = true; });
    screen->exportPdf();
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    // Switches the three off one by one. With nobody chosen the chart goes, yet the next export
    // covers all five, hence the sizes 3 and 5 below.
    for (const QString& id : screen->selectedUserIds()) screen->toggleUser(id);
    EXPECT_FALSE(screen->chart());
    // Cleared first, or the second wait would end at once on the first export's signal.
    done = false;
    screen->exportPdf();
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    EXPECT_EQ(printed, (std::vector<std::size_t>{3, 5}));
    EXPECT_EQ(printedPeriod, std::make_pair(QDate(2025, 6, 1), kNow.date()));
}

TEST_F(PerformanceScreen, AnOlderPeriodAnsweringLateNeverReplacesTheNewerOne) {
    addUser(QStringLiteral("U1"), QStringLiteral("Asha Rao"));
    UserPerformanceBackend backend = UserPerformanceBackend::of(ctx());
    const auto real = backend.load;
    const std::shared_future<void> held = gate();
    backend.load = [real, held](const QDateTime& start, const QDateTime& end,
                                const UserPerformanceService::Progress& progress) {
        if (start.date().month() == 5) held.wait(); // May's answer comes late
        UserPerformanceBackend::Loaded loaded = real(start, end, progress);
        // Marks each answer with the month it was asked for, 4 for April and 5 for May, so the
        // last check can tell whose rows are shown.
        for (UserPerformanceReport& r : loaded.reports) r.totalRevenue = start.date().month();
        return loaded;
    };
    auto* screen = show(new UserPerformanceScreen(ctx(), backend));
    ASSERT_TRUE(settled(screen));
    screen->selectPeriod(QDate(2025, 5, 1), QDate(2025, 5, 31));
    screen->selectPeriod(QDate(2025, 4, 1), QDate(2025, 4, 30));
    // April settles while May is still blocked, so the loading state has to follow the newest
    // request and not the number of loads still running.
    ASSERT_TRUE(settled(screen));
    // Release, drain, then deliver: May's load must finish and its answer must reach the event
    // loop before the checks, or they would pass without a late answer ever having come.
    release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->startDate(), QDateTime(QDate(2025, 4, 1), QTime(0, 0)));
    // The last chosen day counts in full: the period ends one millisecond before 1 May, at
    // 23:59:59.999 on 30 April.
    EXPECT_EQ(screen->endDate(), QDateTime(QDate(2025, 5, 1), QTime(0, 0)).addMSecs(-1));
    ASSERT_EQ(screen->reports().size(), 1u);
    EXPECT_DOUBLE_EQ(screen->reports()[0].totalRevenue, 4);
}

TEST_F(PerformanceScreen, ALoadShowsHowFarItIsAndCancelGoesBackToThePeriodShown) {
    addUser(QStringLiteral("U1"), QStringLiteral("Asha Rao"));
    // 2 June lies within the opening period of 1 to 10 June, so 250 is the figure that must be
    // back after the cancel.
    addBill(QStringLiteral("JUNE"), QDateTime(QDate(2025, 6, 2), QTime(11, 0)), 250, QStringLiteral("U1"));
    UserPerformanceBackend backend = UserPerformanceBackend::of(ctx());
    const auto real = backend.load;
    std::atomic<bool> stopped{false};
    backend.load = [real, &stopped](const QDateTime& start, const QDateTime& end,
                                    const UserPerformanceService::Progress& progress) {
        if (start.date().month() == 5) {
            // A long audit: part way, it waits to be stopped.
            progress.advanced(3, 8);
            while (!progress.cancelled()) QThread::msleep(2);
            // Set only after the worker has seen cancelled(), which shows that the button stopped
            // the load itself and not just the screen's waiting.
            stopped = true;
        }
        return real(start, end, progress);
    };
    auto* screen = show(new UserPerformanceScreen(ctx(), backend));
    ASSERT_TRUE(settled(screen));
    ASSERT_EQ(screen->reports().size(), 1u);
    EXPECT_DOUBLE_EQ(screen->reports()[0].totalRevenue, 250);

    screen->selectPeriod(QDate(2025, 5, 1), QDate(2025, 5, 31));
    auto* bar = screen->findChild<QProgressBar*>(QStringLiteral("auditProgress"));
    auto* cancel = screen->findChild<QAbstractButton*>(QStringLiteral("cancelAudit"));
    ASSERT_TRUE(bar && cancel);
    // Both numbers come from advanced(3, 8) on the worker and reach the bar through the event
    // loop, hence the wait.
    ASSERT_TRUE(processEventsUntil([bar] { return bar->maximum() == 8 && bar->value() == 3; }, 10000));
    EXPECT_TRUE(screen->isLoading());
    EXPECT_TRUE(cancel->isVisible());
    cancel->click();
    ASSERT_TRUE(settled(screen));
    EXPECT_TRUE(stopped);
    // The period goes back together with the rows; otherwise June's 250 would stand under May's
    // dates. A cancel is not a failure, so the failure text stays empty.
    EXPECT_EQ(screen->startDate(), QDateTime(QDate(2025, 6, 1), QTime(0, 0)));
    EXPECT_EQ(screen->endDate(), kNow);
    ASSERT_EQ(screen->reports().size(), 1u);
    EXPECT_DOUBLE_EQ(screen->reports()[0].totalRevenue, 250);
    EXPECT_TRUE(screen->failure().isEmpty());
}

} // namespace
