/*
 * Drives the dashboard page through the application's own router, over a test context whose clock
 * stands at 10:00 on 5 March 2026 unless a test moves it. A test signs in, usually opens the
 * database, stores bills or products straight through the DAOs and then opens the page. The
 * context's dashboard notifier holds the figures and the page draws them, so the tests wait for
 * the page's view or the notifier's phase before they read a label. Because the notifier does not
 * belong to the page, a test can refresh or invalidate it while the page is shown. Arranging the
 * cards by width is tested on a grid alone.
 */
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "app/app_routes.h"
#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/background_fill.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/product_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/product_mapper.h"
#include "providers/auth_notifier.h"
#include "providers/dashboard_notifier.h"
#include "providers/home_services.h"
#include "providers/navigation_provider.h"
#include "screens/dashboard/ai_console_card.h"
#include "screens/dashboard/dashboard_screen.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/named_child.h"
#include "support/app_context_fixture.h"
#include "support/home_fakes.h"
#include "widgets/loading_pane.h"

namespace {

const QString kVendor = QStringLiteral("V1");

class DashboardScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal.clock->set(now);
        terminal->home().setSync(&sync);
    }
    void TearDown() override {
        // Workers may still be using the context, so they are waited for first. The window goes
        // before the router: its layout made it the parent of the router's view, which is
        // destroyed with it. The second wait is for work that closing the page may have left
        // behind.
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // The admin role reaches the figures with an empty permission list; the other roles used here
    // see only what their list grants. A failed ASSERT_TRUE leaves this helper, not the test that
    // called it.
    void signIn(const QString& role = QStringLiteral("admin"), const QStringList& permissions = {}) {
        User user = testUser(kVendor, role);
        user.permissions = permissions;
        terminal->auth().setCurrentUser(user);
        ASSERT_TRUE(processEventsUntil([&] { return terminal->authState().isSignedIn(); }));
    }
    // Signing in does not open the database, so a test can leave this call out to see a load fail.
    void openDatabase() {
        onWorker([&] { terminal->database().initialize(kVendor); });
    }
    void addInvoice(const QString& id, double total) {
        Invoice inv(now);
        inv.invoiceId = id;
        inv.vendorId = kVendor;
        // One minute before the fixed clock, 09:59 on the same day, so the bill belongs to today's
        // sales as well as to the month's.
        inv.invoiceDate = now.addSecs(-60);
        inv.totalAmount = total;
        inv.status = InvoiceStatus::completed;
        terminal->database().db()->invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(inv));
    }
    void addProduct(const QString& id, int stock) {
        Product p(now);
        p.productId = id;
        p.vendorId = kVendor;
        p.name = id;
        p.totalStock = stock;
        terminal->database().db()->productDao().upsertProduct(ProductMapper::toCompanion(p));
    }

    // The application's router at "/dashboard".
    DashboardScreen* openDashboard(int width = 1280) {
        // A test may call this more than once. The earlier router and window are destroyed here,
        // so a screen pointer from an earlier call must not be used afterwards.
        router = createAppRouter(*terminal);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(width, 800);
        window->show();
        router->go(QStringLiteral("/dashboard"));
        // The cast gives null when the router shows some other screen, so a null result means the
        // page was not reached.
        return qobject_cast<DashboardScreen*>(router->currentScreen());
    }

    bool shows(DashboardScreen* screen, DashboardScreen::View view) {
        return processEventsUntil([&] { return screen->view() == view; });
    }

    QDateTime now{QDate(2026, 3, 5), QTime(10, 0)};
    CallLog log;
    // Declared before terminal, which is given its address in SetUp. Members are destroyed in
    // reverse order, so it is still there while terminal goes.
    RecordingHomeSync sync{log};
    TestAppContext terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
};

TEST_F(DashboardScreenTest, GreetingFollowsTheHourOfTheDeviceClock) {
    struct Case {
        QTime time;
        QString greeting;
    };
    signIn();
    openDatabase();
    // The times stand on both sides of each limit: 11:59 and 12:00 part morning from afternoon,
    // 16:59 and 17:00 afternoon from evening, and 00:00 and 23:59 are the ends of the day.
    for (const Case& c :
         {Case{QTime(0, 0), QStringLiteral("Good Morning")}, Case{QTime(11, 59), QStringLiteral("Good Morning")},
          Case{QTime(12, 0), QStringLiteral("Good Afternoon")}, Case{QTime(16, 59), QStringLiteral("Good Afternoon")},
          Case{QTime(17, 0), QStringLiteral("Good Evening")}, Case{QTime(23, 59), QStringLiteral("Good Evening")}}) {
        // Only the time moves and the date stays, so one expected date serves all the cases. The
        // clock is set before the refresh and the opening, so that both work with the new hour.
        terminal.clock->set(QDateTime(now.date(), c.time));
        terminal->home().dashboard().refresh();
        DashboardScreen* screen = openDashboard();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(shows(screen, DashboardScreen::View::data));
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("dashboardGreeting"))->text(), c.greeting + QStringLiteral(", Asha Rao"));
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("dashboardDate"))->text(), QStringLiteral("MARCH 05, 2026"));
        // The next turn replaces the router and the window, so work started by this page is let
        // finish first.
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST_F(DashboardScreenTest, WithoutThePermissionNothingIsRead) {
    signIn(QStringLiteral("delivery_person"), {QStringLiteral("sales_view")});
    openDatabase();
    DashboardScreen* screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->view(), DashboardScreen::View::accessDenied);
    auto* message = screen->findChild<QLabel*>(QStringLiteral("deniedText"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("You do not have permission to view the dashboard."));
    // The database is open and a read could have succeeded, so this phase shows that the page did
    // not begin one.
    EXPECT_EQ(terminal->home().dashboard().phase(), DashboardNotifier::Phase::notRead);
}

TEST_F(DashboardScreenTest, MoneyIsShownInRupeesWithIndianGrouping) {
    terminal.clock->set(now);
    signIn();
    openDatabase();
    addInvoice(QStringLiteral("I-1"), 1234567.5);
    DashboardScreen* screen = openDashboard();
    ASSERT_TRUE(shows(screen, DashboardScreen::View::data));
    ASSERT_EQ(screen->moneyAmounts().size(), 4);
    // Indian grouping takes the last three digits together and then pairs: 1234567.5 becomes
    // 12,34,567.50, where grouping by thousands would give 1,234,567.50. The one bill shows in
    // both today's amount and the month's.
    EXPECT_EQ(screen->moneyAmounts()[0]->text(), QStringLiteral("₹12,34,567.50"));
    EXPECT_EQ(screen->moneyAmounts()[1]->text(), QStringLiteral("₹12,34,567.50"));
    EXPECT_EQ(screen->moneyAmounts()[2]->text(), QStringLiteral("₹0.00"));
}

TEST_F(DashboardScreenTest, TheRingIsEmptyWithoutProductsAndCountsThemOtherwise) {
    terminal.clock->set(now);
    signIn();
    openDatabase();
    DashboardScreen* screen = openDashboard();
    ASSERT_TRUE(shows(screen, DashboardScreen::View::data));
    EXPECT_TRUE(screen->ringIsEmpty());
    // An empty ring still gets one section, of value 1. One healthy product would give the same
    // values, so ringIsEmpty is what tells the two apart.
    EXPECT_EQ(screen->ringValues(), std::vector<double>{1});
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("alertChip")) == nullptr);

    addProduct(QStringLiteral("P-OK"), 50);
    addProduct(QStringLiteral("P-OK2"), 30);
    addProduct(QStringLiteral("P-LOW"), 4);
    // The products were written past the notifier, which has to be told to read again.
    terminal->home().dashboard().refresh();
    // The loading view may come and go between two looks; what counts is the new figures shown.
    ASSERT_TRUE(
        processEventsUntil([&] { return screen->view() == DashboardScreen::View::data && !screen->ringIsEmpty(); }));
    // Healthy and low stock; no section for the count of 0.
    EXPECT_EQ(screen->ringValues(), (std::vector<double>{2, 1}));
    // The rows keep the zero that the ring leaves out. Stocks of 50 and 30 count as healthy and 4
    // as low, which gives 2, 1 and 0.
    EXPECT_EQ(screen->healthRows(), (QStringList{QStringLiteral("Healthy 2"), QStringLiteral("Low Stock 1"),
                                                 QStringLiteral("Out/Expired 0")}));
}

TEST_F(DashboardScreenTest, AFailedLoadShowsItsTextAndRetryLoadsAgain) {
    signIn();
    // The database is still closed here, so the first load fails with the database service's own
    // message.
    DashboardScreen* screen = openDashboard();
    ASSERT_TRUE(shows(screen, DashboardScreen::View::error));
    EXPECT_EQ(namedChild<LoadingPane>(screen, QStringLiteral("dashboardPane"))->failureText(), DatabaseService::kNotInitialized);
    openDatabase();
    namedChild<QPushButton>(screen, QStringLiteral("retry"))->setFocus();
    QTest::keyClick(namedChild<QPushButton>(screen, QStringLiteral("retry")), Qt::Key_Space);
    // Looked at before the event loop is turned again, so the key press itself must have switched
    // the view.
    EXPECT_EQ(screen->view(), DashboardScreen::View::loading);
    ASSERT_TRUE(shows(screen, DashboardScreen::View::data));
}

TEST_F(DashboardScreenTest, AnInvalidationKeepsTheShownPageUntilTheNewFiguresArrive) {
    signIn();
    openDatabase();
    DashboardScreen* screen = openDashboard();
    ASSERT_TRUE(shows(screen, DashboardScreen::View::data));
    // The label's address stands for the page that is shown: the same pointer after the
    // invalidation means that the page was not rebuilt. Once the new figures arrive the label may
    // be gone, so the pointer is not used after that.
    QLabel* shownAmount = screen->moneyAmounts()[0];
    addInvoice(QStringLiteral("I-2"), 10);
    DashboardNotifier& notifier = terminal->home().dashboard();
    notifier.invalidate();
    EXPECT_EQ(screen->view(), DashboardScreen::View::data);
    EXPECT_EQ(screen->moneyAmounts()[0], shownAmount);
    ASSERT_TRUE(processEventsUntil([&] { return notifier.phase() == DashboardNotifier::Phase::data; }, 20000));
    // The page takes the notifier's news on its own turn of the event loop.
    processEventsUntil([&] { return screen->moneyAmounts()[0]->text() == QStringLiteral("₹10.00"); }, 20000);
    EXPECT_EQ(screen->moneyAmounts()[0]->text(), QStringLiteral("₹10.00"));

    // A refresh asked for on the page puts the progress indicator in its place until it ends.
    addInvoice(QStringLiteral("I-3"), 5);
    QTest::keyClick(screen->refreshButton(), Qt::Key_Space);
    EXPECT_EQ(screen->view(), DashboardScreen::View::loading);
    ASSERT_TRUE(shows(screen, DashboardScreen::View::data));
    // The result of this wait is not asserted; if it runs out, the comparison below fails and
    // prints the text that was found. The expected 15 is the 10 of I-2 and the 5 of I-3.
    processEventsUntil([&] { return screen->moneyAmounts()[0]->text() == QStringLiteral("₹15.00"); }, 20000);
    EXPECT_EQ(screen->moneyAmounts()[0]->text(), QStringLiteral("₹15.00"));
}

// A page replaced in the same turn of the event loop as it was put up, before the layout's own
// showing of it came, leaves with nothing of it shown: the application's window keeps the focus,
// and no window of the old page appears and goes, leaving none active.
TEST_F(DashboardScreenTest, APageReplacedAsSoonAsItCameTakesNoFocusFromTheWindow) {
    signIn();
    openDatabase();
    DashboardScreen* screen = openDashboard();
    // The focus is compared at the end, which says something only if the window was active to
    // begin with.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(shows(screen, DashboardScreen::View::data));
    DashboardNotifier& notifier = terminal->home().dashboard();
    // Two tellings of the figures before the event loop turns: each puts up a page of its own.
    Q_EMIT notifier.changed();
    Q_EMIT notifier.changed();
    // The turns of the old pages: the layout's showing, the deletion.
    QTest::qWait(100);
    // A widget shown without a parent becomes a top-level window, so a leftover of the replaced
    // page would turn up in this list, and the message names its class.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_TRUE(top == window.get() || !top->isVisible()) << top->metaObject()->className();
    EXPECT_EQ(QGuiApplication::focusWindow(), window->windowHandle());
}

TEST_F(DashboardScreenTest, ConsolesArrangeByTheirWidth) {
    struct Case {
        int width;
        std::vector<int> rows; // the row index of each card
    };
    // The limits are 650 and 950: below the first each card has its own row, from 650 two share
    // one, and from 950 all three do.
    for (const Case& c : {Case{649, {0, 1, 2}}, Case{650, {0, 0, 1}}, Case{949, {0, 0, 1}}, Case{950, {0, 0, 0}}}) {
        CardGrid grid(&DashboardScreen::consoleCardsPerRow, false);
        for (int i = 0; i < 3; ++i) {
            auto* card = new QWidget;
            card->setMinimumHeight(100);
            grid.addCard(card);
        }
        // The height is asked for at the same width, because the number of rows, and so the
        // height, depends on it.
        grid.resize(c.width, grid.heightForWidth(c.width));
        grid.show();
        QCoreApplication::processEvents();
        std::vector<int> tops;
        for (QWidget* card : grid.cards()) tops.push_back(card->y());
        for (int i = 0; i < 3; ++i) {
            const int expectedRow = c.rows[std::size_t(i)];
            // Each card is compared with the top of the first one, and the two must be equal
            // exactly when row 0 is expected. At 650 card 1 shares that top and card 2 does not.
            EXPECT_EQ(tops[std::size_t(i)] == tops[0], expectedRow == 0) << c.width << " card " << i;
        }
        // A row's cards share its whole width, less the gaps.
        const QWidget* last = grid.cards().back();
        EXPECT_LE(last->x() + last->width(), c.width);
        // Sharing the width out in whole pixels may leave one or two over, hence the 3. At 650 the
        // last card is alone in its row and must still reach the right edge.
        EXPECT_GT(last->x() + last->width(), c.width - 3);
    }
    EXPECT_EQ(DashboardScreen::moneyCardsPerRow(1199, false), 2);
    EXPECT_EQ(DashboardScreen::moneyCardsPerRow(1200, false), 4);
    // With the second argument true the count stays at two, although 1600 is well past the limit
    // of 1200.
    EXPECT_EQ(DashboardScreen::moneyCardsPerRow(1600, true), 2);
}

TEST_F(DashboardScreenTest, CardsRunFromTheKeyboard) {
    signIn();
    openDatabase();
    DashboardScreen* screen = openDashboard();
    ASSERT_TRUE(shows(screen, DashboardScreen::View::data));
    QPointer<DashboardScreen> guard(screen);
    const QList<AiConsoleCard*> cards = screen->consoleCards();
    ASSERT_EQ(cards.size(), 6);
    // SYSTEM SETTINGS switches the home shell's page and pushes nothing.
    const int depth = router->depth();
    cards[5]->setFocus();
    QTest::keyClick(cards[5], Qt::Key_Return);
    EXPECT_EQ(terminal->navigationIndex().value(), 6);
    EXPECT_EQ(router->depth(), depth);
    // RECEIVABLES pushes the dues.
    QWidget* receivables = screen->moneyCards()[2];
    receivables->setFocus();
    QTest::keyClick(receivables, Qt::Key_Space);
    EXPECT_EQ(router->location(), QStringLiteral("/dues"));
    // The dues are taken off again, so that the dashboard is the current page for the cards that
    // follow.
    ASSERT_TRUE(router->maybePop());
    // TODAY'S REVENUE does nothing.
    screen->moneyCards()[0]->setFocus();
    QTest::keyClick(screen->moneyCards()[0], Qt::Key_Return);
    EXPECT_EQ(router->location(), QStringLiteral("/dashboard"));
    // COLLABORATION HUB opens the chat.
    QTest::keyClick(cards[3], Qt::Key_Space);
    EXPECT_EQ(router->location(), QStringLiteral("/chat"));
}

} // namespace

namespace {

// A file from an earlier version whose kept sales are being filled: the page comes with the month's
// sales still being counted from the bills, and says so rather than show an amount it has not read.
TEST_F(DashboardScreenTest, TheMonthsSalesSayTheyAreBeingCountedUntilTheirFigureIsIn) {
    signIn();
    openDatabase();
    addInvoice(QStringLiteral("I-1"), 250);
    Database& writer = terminal->database().db()->connection();
    // The bill is already stored when the kept totals are restarted, so its month has to be
    // counted again. One transaction restarts all the stores, so no other connection sees only
    // some of them restarted.
    writer.transaction([&] {
        for (const background_fill::Store& s : KeptTotalsDao::backgroundFills()) background_fill::restart(writer, s);
    });
    DashboardNotifier& notifier = terminal->home().dashboard();
    DashboardScreen* screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    // Filled by the handler below, which is connected after the page was opened: Qt calls slots in
    // the order of their connection.
    QStringList whileCounting;
    // After the page's own handler, which has drawn the state by then. The page may be drawn more
    // than once while the month is counted (the fill's own changes land meanwhile): the last counts.
    QObject::connect(&notifier, &DashboardNotifier::changed, screen, [&] {
        // Once the month's figure is in, historyPending is false and the handler leaves the last
        // counting state in place for the comparison.
        if (notifier.phase() != DashboardNotifier::Phase::data || !notifier.value()->historyPending) return;
        whileCounting.clear();
        for (QLabel* amount : screen->moneyAmounts()) whileCounting << amount->text();
    });
    // Set up before the event loop is turned, so the first loaded signal cannot be missed.
    QSignalSpy loaded(&notifier, &DashboardNotifier::loaded);
    ASSERT_TRUE(processEventsUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(whileCounting, (QStringList{QStringLiteral("₹250.00"), DashboardScreen::kCounting, QStringLiteral("₹0.00"),
                                          QStringLiteral("₹0.00")}));
    // The page may be redrawn during the wait, so the size is tested before the second amount is
    // read.
    ASSERT_TRUE(processEventsUntil([&] { return screen->moneyAmounts().size() == 4 &&
                                                screen->moneyAmounts()[1]->text() == QStringLiteral("₹250.00"); }));
}

TEST_F(DashboardScreenTest, AUserWithProductRightsIsToldHowManyProductsCarryARateNoLongerInForce) {
    signIn();
    openDatabase();
    // The rates 12 and 28 count as no longer in force and 5 does not, which gives the 2 in the
    // expected line.
    for (const auto& [id, rate] : {std::pair{"OLD-12", 12.0}, std::pair{"OLD-28", 28.0}, std::pair{"NOW-5", 5.0}}) {
        Product p(now);
        p.productId = QString::fromLatin1(id);
        p.vendorId = kVendor;
        p.name = p.productId;
        p.gstRate = rate;
        terminal->database().db()->productDao().upsertProduct(ProductMapper::toCompanion(p));
    }
    DashboardScreen* screen = openDashboard();
    ASSERT_TRUE(shows(screen, DashboardScreen::View::data));
    ASSERT_TRUE(processEventsUntil([&] { return screen->staleRatesLine() && !screen->staleRatesLine()->isHidden(); }));
    EXPECT_EQ(screen->staleRatesLine()->text(), QStringLiteral("⚠ 2 products carry a GST rate no longer in force"));

    // Without product rights the line is never shown (nor counted).
    signIn(QStringLiteral("cashier"), {QStringLiteral("dashboard_view")});
    screen = openDashboard();
    ASSERT_TRUE(shows(screen, DashboardScreen::View::data));
    // The condition cannot hold, so this only lets events run for the whole time given, long
    // enough for a line that comes late to show itself.
    processEventsUntil([] { return false; }, 300);
    // The label has to exist and be hidden; a missing one would fail here rather than pass as
    // hidden.
    ASSERT_TRUE(screen->staleRatesLine());
    EXPECT_TRUE(screen->staleRatesLine()->isHidden());
}

} // namespace
