/*
 * Tests navigation at three levels: the redirect rule as a plain function over a table, a bare
 * router with routes made up for the test, and the application's window driven through sign-in,
 * pushes and key presses. The window tests share a fixture that owns a context and a window, and
 * the window must exist before its router is asked for anything. Where a test changes the session
 * on a worker thread, it runs the event loop before looking at the location or the stack.
 */
#include <QApplication>
#include <QScreen>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "models/party.h"
#include "providers/auth_notifier.h"
#include "providers/navigation_provider.h"
#include "screens/catalogue/low_stock_screen.h"
#include "screens/home/home_screen.h"
#include "screens/ledger/ledger_screen.h"
#include "screens/settings/settings_screen.h"
#include "support/named_child.h"
#include "support/app_context_fixture.h"
#include "screens/session/login_screen.h"
#include "support/log_capture.h"
#include "services/session/app_version_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "app/halvane_app.h"
#include "cloud_standin_server.h"
#include "screens/customers/customers_routes.h"
#include "screens/invoices/invoices_routes.h"
#include "screens/returns/sales_returns_routes.h"
#include "screens/session/session_routes.h"

namespace {

// The screen class of a page.
QString screenName(const QWidget* screen) {
    // className() names the most derived class that has Q_OBJECT, so a screen without the macro
    // would appear under its base's name. A null page gives an empty string, which makes a
    // comparison fail instead of crashing.
    return screen ? QString::fromLatin1(screen->metaObject()->className()) : QString();
}

// Lists the view's pages from index 0 up, which the tests read as the stack from its root: a
// customer's detail page gives HomeScreen, CustomersScreen, CustomerDetailScreen.
QStringList stackScreens(const AppRouter& router) {
    QStringList names;
    for (int i = 0; i < router.view()->count(); ++i) names << screenName(router.view()->widget(i));
    return names;
}

TEST(Redirect, LeadsByTheUpdateFlagThenTheSession) {
    struct Case {
        const char* location;
        bool signedIn;
        bool updateRequired;
        std::optional<QString> expected;
    };
    // An empty optional means that the location stands, so a row can tell "no redirect" from a
    // redirect to some path.
    const std::optional<QString> stay;
    // The update flag outranks the session: /login leads to /force-update signed in or not, while
    // /force-update itself stays, or the redirect would never settle. With the flag down, a
    // signed-out user keeps the sign-in, registration and password pages and is sent to /login
    // from the rest; a signed-in one is sent from /login and /verify-email to the home page.
    const std::vector<Case> cases{
        {"/login", false, true, QStringLiteral("/force-update")},
        {"/login", true, true, QStringLiteral("/force-update")},
        {"/", true, true, QStringLiteral("/force-update")},
        {"/force-update", false, true, stay},
        {"/force-update", true, true, stay},
        {"/customers", false, false, QStringLiteral("/login")},
        {"/", false, false, QStringLiteral("/login")},
        {"/force-update", false, false, QStringLiteral("/login")},
        {"/reset-password", false, false, stay},
        {"/register", false, false, stay},
        {"/verify-email", false, false, stay},
        {"/verify-existing-email", false, false, stay},
        {"/forgot-password", false, false, stay},
        {"/login", false, false, stay},
        {"/login/", false, false, QStringLiteral("/login")}, // exact comparison only
        {"/verify-email", true, false, QStringLiteral("/")},
        {"/login", true, false, QStringLiteral("/")},
        {"/force-update", true, false, stay},
        {"/customers/detail", true, false, stay},
        {"/", true, false, stay},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(appRedirect(QString::fromLatin1(c.location), c.signedIn, c.updateRequired), c.expected)
            << c.location << " signedIn=" << c.signedIn << " update=" << c.updateRequired;
    }
}

// The application's window over a context of its own.
class AppShell : public ::testing::Test {
protected:
    // Brings up the window in the order most tests need. The seed goes in with the context, ahead
    // of init() and run(), so stored preferences are in place before the first screen is chosen.
    // The wait for activation comes last because focus and key presses depend on an active window.
    void start(const std::function<void(Preferences&)>& seed = {}, std::optional<QUrl> cloud = std::nullopt) {
        ctx = std::make_unique<TestAppContext>(cloud, seed);
        (*ctx)->appVersion().init();
        window = std::make_unique<HalvaneApp>();
        window->run(**ctx);
        window->showAndFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The window goes first because it was run on a reference to the context. Widgets given to
    // deleteLater() may still be queued then, and no event loop runs between tests to remove them,
    // so their deletion is delivered here.
    void TearDown() override {
        window.reset();
        ctx.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Dereferences without a check, so it may be called only after start(), or after the test has
    // made and run a window itself.
    AppRouter& router() { return *window->router(); }
    void signInOnAWorker() {
        onWorker([this] { (*ctx)->auth().setCurrentUser(testUser()); });
    }
    void pressEscape() {
        // The key goes to the focused widget, as a real press would, and has to travel from there
        // to whatever closes the screen. The window gets it only when nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Escape);
    }

    // Declared before the window: members are destroyed in reverse order, so the window goes
    // before its context even without TearDown().
    std::unique_ptr<TestAppContext> ctx;
    std::unique_ptr<HalvaneApp> window;
};

// Without a window manager to maximize it, the first frame is what a small screen shows.
TEST_F(AppShell, TheFirstFrameFitsTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Guards the premise of the test: on a screen 1280 wide or more, the preferred frame might fit
    // without being reduced, and the check below would prove nothing.
    ASSERT_LT(available.width(), 1280) << "the test screen is smaller than the preferred frame";
    // This window is neither run nor shown, so its frame must already fit when the constructor
    // returns.
    HalvaneApp app;
    EXPECT_TRUE(available.contains(app.frameGeometry())) << app.frameGeometry().x() << "," << app.frameGeometry().y()
                                                         << " " << app.width() << "x" << app.height();
}

TEST_F(AppShell, TheSessionMovesTheUserBetweenSignInAndHome) {
    start();
    EXPECT_EQ(router().location(), QStringLiteral("/login"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quarno Terminal"));

    // The session changes on another thread, so the location cannot be expected to have moved when
    // this returns; the event loop has to run first.
    signInOnAWorker();
    ASSERT_TRUE(processEventsUntil([&] { return router().location() == QStringLiteral("/"); }));
    EXPECT_EQ(stackScreens(router()), QStringList{"HomeScreen"});

    // Puts a second screen over home so that signing out has a deeper stack to clear. Afterwards
    // LoginScreen must be the only page, with nothing of the old session left beneath it.
    router().push(QStringLiteral("/customers"));
    onWorker([this] { (*ctx)->auth().setCurrentUser(std::nullopt); });
    ASSERT_TRUE(processEventsUntil([&] { return router().location() == QStringLiteral("/login"); }));
    EXPECT_EQ(stackScreens(router()), QStringList{"LoginScreen"});
}

// Typing at once signs in: whether the session's restore puts the screens in before the window
// shows or after, the first field of the sign-in screen has the focus.
TEST_F(AppShell, TheSignInScreenOpensWithItsFirstFieldFocused) {
    for (const bool screensFirst : {true, false}) {
        SCOPED_TRACE(screensFirst ? "screens before the window shows" : "the window shows first");
        // On the second round the previous window still refers to the previous context, so it has
        // to go before the next line replaces that context.
        window.reset();
        ctx = std::make_unique<TestAppContext>();
        (*ctx)->appVersion().init();
        window = std::make_unique<HalvaneApp>();
        // start() cannot serve here, as it fixes the order to run() and then show. This test needs
        // both orders, so run() stands on either side of showAndFocus().
        if (screensFirst) window->run(**ctx);
        window->showAndFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (!screensFirst) window->run(**ctx);
        ASSERT_EQ(router().location(), QStringLiteral("/login"));
        auto* login = qobject_cast<LoginScreen*>(router().currentScreen());
        ASSERT_NE(login, nullptr);
        // The focus is polled while events are processed, since it may settle only after the
        // window is active. The field is looked up again on each try.
        EXPECT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == namedChild<QLineEdit>(login, QStringLiteral("identifierField")); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
}

TEST_F(AppShell, ASignInAgainstTheCloudThroughTheContextLandsOnHome) {
    CloudStandinServer cloud;
    // The server has to be up and seeded before start(), which hands its address to the context.
    ASSERT_NE(cloud.start(), 0);
    const auto demo = cloud.seedDemo();
    start({}, cloud.baseUrl());
    // login() runs on a worker and its result is handed back here; the move to the home page is a
    // separate effect, awaited below.
    const LoginResult result = onWorker([&] { return (*ctx)->auth().login(demo.userId, demo.password); });
    ASSERT_TRUE(result.success) << qPrintable(result.message);
    ASSERT_TRUE(processEventsUntil([&] { return router().location() == QStringLiteral("/"); }));
    // Signing in must also select the vendor's database. The wait that follows lets background
    // work end while the server, a local of this test, still exists; TearDown() runs only after
    // the body has returned and would be too late.
    EXPECT_EQ((*ctx)->database().currentVendorId(), demo.vendorId);
    (*ctx)->auth().waitForBackgroundWork();
}

TEST_F(AppShell, ARequiredUpdateArrivingAfterTheFirstScreenLeadsToForceUpdate) {
    // The minimum version is stored before the window runs, yet the redirect is awaited, because
    // it may come only after the first screen has been shown.
    start([](Preferences& p) { p.setString(AppVersionService::kMinVersionKey, QStringLiteral("2.0.0")); });
    ASSERT_TRUE(processEventsUntil([&] { return router().location() == QStringLiteral("/force-update"); }));
    signInOnAWorker();
    // A fixed number of event rounds, not a wait for a condition, because the expected outcome is
    // that nothing moves. Waiting for /force-update would succeed at once, before the sign-in had
    // any chance to lead to the home page.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(router().location(), QStringLiteral("/force-update"));
    // Asking for a page outright must be redirected as well, not just the move that a sign-in
    // triggers.
    router().go(QStringLiteral("/customers"));
    EXPECT_EQ(router().location(), QStringLiteral("/force-update"));
}

TEST_F(AppShell, EscapeClosesAPushedScreenButNeverTheRoot) {
    start();
    signInOnAWorker();
    ASSERT_TRUE(processEventsUntil([&] { return router().location() == QStringLiteral("/"); }));

    router().push(QStringLiteral("/customers"));
    EXPECT_EQ(router().depth(), 2);
    pressEscape();
    EXPECT_EQ(router().stackLocations(), QStringList{"/"});
    // Only the root is left, so this press must change nothing. The shown page is checked besides
    // the locations, since the list alone would not reveal a view that had lost its widget.
    pressEscape();
    EXPECT_EQ(router().stackLocations(), QStringList{"/"});
    EXPECT_EQ(screenName(router().view()->currentWidget()), QStringLiteral("HomeScreen"));

    // A nested route opens over its parents; Escape goes back one level at a time.
    router().go(QStringLiteral("/customers/detail"));
    // go() builds a page for each level of the path, so a stack of three comes from one call,
    // where push() above added a single page.
    EXPECT_EQ(router().stackLocations(), (QStringList{"/", "/customers", "/customers/detail"}));
    pressEscape();
    EXPECT_EQ(router().location(), QStringLiteral("/customers"));
    EXPECT_EQ(screenName(router().view()->currentWidget()), QStringLiteral("CustomersScreen"));
}

TEST_F(AppShell, AScreenThatFocusedAFieldWhileBeingBuiltTakesTypingThere) {
    start();
    signInOnAWorker();
    ASSERT_TRUE(processEventsUntil([&] { return router().location() == QStringLiteral("/"); }));

    // A search page puts the focus in its query as it is built, before the router parents it.
    QPointer<QLineEdit> query;
    router().addRoute(QStringLiteral("/focus-probe"), [&](const RouteRequest&) -> QWidget* {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        // The button comes before the field, so a router that simply focused the page's first
        // control would land on the button and the typed text would never reach the query.
        column->addWidget(new QPushButton(QStringLiteral("Back"), page));
        query = new QLineEdit(page);
        column->addWidget(query);
        // The page has no parent and is not shown yet, so this cannot take the keyboard focus. Qt
        // only remembers the field as the page's focus widget, and the router has to respect that
        // when it shows the page.
        query->setFocus();
        return page;
    });
    router().push(QStringLiteral("/focus-probe"));
    // The builder runs within push(), so the field exists by now. The QPointer would be null again
    // if the page had already been deleted.
    ASSERT_TRUE(query);
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == query.data(); }));
    // Types into whatever has the focus and not into the field directly, so the text arrives only
    // if the focus is right.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ceti"));
    EXPECT_EQ(query->text(), QStringLiteral("Ceti"));
}

// A route opened as a plain location, without the argument its key names, builds its fallback
// screen; given the argument, the screen the argument is for.
TEST_F(AppShell, RoutesBuildTheirFallbackScreenWithoutTheirArgument) {
    start();
    struct Case {
        bool signedIn;
        RouteTarget target;
        QStringList stack;
    };
    Customer customer(QDateTime::fromMSecsSinceEpoch(1765800000000LL));
    customer.customerId = QStringLiteral("C1");
    // Stacks are written root first. A detail route without its argument builds the list screen in
    // the detail's place, which is why CustomersScreen appears twice: once as the parent, once as
    // the fallback. An argument that is present but empty counts as none: an empty optional
    // customer gives the list, and an empty string for kVerifyExistingEmailRoute gives
    // LoginScreen. The last row shows that a query string does not keep /login from matching.
    const std::vector<Case> cases{
        {true, kCustomerDetailRoute, {"HomeScreen", "CustomersScreen", "CustomersScreen"}},
        {true, {kCustomerDetailRoute, customer}, {"HomeScreen", "CustomersScreen", "CustomerDetailScreen"}},
        {true, {kCustomerDetailRoute, std::optional<Customer>()}, {"HomeScreen", "CustomersScreen", "CustomersScreen"}},
        {true, kInvoiceDetailRoute, {"HomeScreen", "InvoicesScreen", "InvoicesScreen"}},
        {true, kSalesReturnDetailRoute, {"HomeScreen", "SalesReturnsScreen", "SalesReturnsScreen"}},
        {true, kTransactionRecordingRoute, {"HomeScreen", "HomeScreen"}},
        {true, QStringLiteral("/dashboard"), {"HomeScreen", "DashboardScreen"}},
        {false, kRegisterRoute, {"EmailVerificationScreen"}},
        {false, {kRegisterRoute, RegistrationExtra{"a@b.in", "t"}}, {"RegisterScreen"}},
        {false, kResetPasswordRoute, {"ForgotPasswordScreen"}},
        {false, {kResetPasswordRoute, ResetExtra{"t"}}, {"ResetPasswordScreen"}},
        {false, {kVerifyExistingEmailRoute, QString()}, {"LoginScreen"}},
        {false, {kVerifyExistingEmailRoute, QStringLiteral("asha")}, {"VerifyExistingEmailScreen"}},
        {false, QStringLiteral("/login?next=%2Fsync"), {"LoginScreen"}},
    };
    for (const Case& c : cases) {
        // Each change of session lets the screens it opens or closes start and settle their background
        // loads before the next route is asked for, so a late answer cannot land in the middle of a case.
        (*ctx)->auth().setCurrentUser(c.signedIn ? std::optional<User>(testUser()) : std::nullopt);
        // The service has the new user at once, but the router goes by the session state, so the
        // route is not asked for until that state agrees.
        ASSERT_TRUE(processEventsUntil([&] { return (*ctx)->authState().isSignedIn() == c.signedIn; }));
        (*ctx)->auth().waitForBackgroundWork();
        QThreadPool::globalInstance()->waitForDone();
        // Delivers what the finished pool work posted back. It has to follow waitForDone(): an
        // answer posted after this call would still be queued when go() runs.
        QCoreApplication::sendPostedEvents();
        router().go(c.target);
        EXPECT_TRUE(processEventsUntil([&] { return stackScreens(router()) == c.stack; }))
            << qPrintable(c.target.location()) << ": " << qPrintable(stackScreens(router()).join(QLatin1Char(',')));
        // A fallback screen does not change the location: /customers/detail without a customer
        // shows the list but still reports the detail path.
        EXPECT_EQ(router().location(), c.target.location());
    }
}

TEST_F(AppShell, TheStockAndReminderScreensOpenOnTheirRoutes) {
    start();
    (*ctx)->auth().setCurrentUser(testUser());
    // Pairs each path with the class expected directly above home. As go() rebuilds the stack, the
    // screen of one round must not remain under that of the next.
    const std::pair<const char*, const char*> routes[] = {{"/low-stock", "LowStockScreen"},
                                                          {"/inventory-loss", "InventoryLossScreen"},
                                                          {"/refill-alerts", "RefillAlertsScreen"}};
    for (const auto& [path, screen] : routes) {
        router().go(QString::fromLatin1(path));
        EXPECT_EQ(stackScreens(router()), (QStringList{"HomeScreen", QString::fromLatin1(screen)})) << path;
    }
    router().go(QStringLiteral("/low-stock"));
    auto* lowStock = qobject_cast<LowStockScreen*>(router().currentScreen());
    ASSERT_TRUE(lowStock);
    // click() runs the connected slots before it returns, so the new location can be read on the
    // next line without processing events.
    lowStock->smartReorderButton()->click();
    EXPECT_EQ(router().location(), QStringLiteral("/smart-reorder"));
    // Lets loads still running on the shared pool finish before the fixture takes down the window
    // and the context.
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(AppShell, EveryRouteOfTheApplicationIsRegistered) {
    start();
    // Kept by hand as the full list of routes: adding, removing or renaming one in the application
    // means changing it here too, or the comparison below fails.
    const QStringList paths{"/",
                            "/dashboard",
                            "/customers",
                            "/customers/add",
                            "/customers/edit",
                            "/customers/detail",
                            "/suppliers",
                            "/suppliers/add",
                            "/products",
                            "/products/detail",
                            "/add-product",
                            "/ai-product-scan",
                            "/barcode-scanner",
                            "/vendor-taxonomy",
                            "/invoices",
                            "/invoices/detail",
                            "/purchases",
                            "/purchases/detail",
                            "/purchase-returns",
                            "/purchase-returns/detail",
                            "/purchase-returns/create",
                            "/purchase-returns/create/suppliers",
                            "/sales-returns",
                            "/sales-returns/detail",
                            "/sales-returns/create",
                            "/sales-returns/create/invoices",
                            "/billing/product-search",
                            "/billing/customer-search",
                            "/smart-reorder",
                            "/create-invoice",
                            "/create-invoice/ai-scan",
                            "/purchase-entry",
                            "/purchase-entry/products",
                            "/purchase-entry/suppliers",
                            "/scan-barcode",
                            "/ai-purchase-scan",
                            "/sync",
                            "/settings",
                            "/profile",
                            "/users",
                            "/permissions",
                            "/chat",
                            "/guide",
                            "/support-tickets",
                            "/product-suggestions",
                            "/low-stock",
                            "/inventory-loss",
                            "/refill-alerts",
                            "/transaction-recording",
                            "/dues",
                            "/ledger",
                            "/chart-of-accounts",
                            "/journal",
                            "/trial-balance",
                            "/balance-sheet",
                            "/income-statement",
                            "/cashbook",
                            "/account-ledger",
                            "/expenses",
                            "/attendance",
                            "/staff",
                            "/payroll",
                            "/reports/daily-sales",
                            "/reports/user-performance",
                            "/login",
                            "/verify-email",
                            "/verify-existing-email",
                            "/register",
                            "/forgot-password",
                            "/reset-password",
                            "/update",
                            "/edit-vendor",
                            "/force-update"};
    // Names each absent path on its own, which is easier to read than the comparison of whole
    // lists further down.
    for (const QString& path : paths) EXPECT_TRUE(router().hasRoute(path)) << qPrintable(path);
    // Each domain registers its own routes: none may register a path twice (the second would never
    // be reached) or one the application does not know.
    QStringList registered = router().routePaths();
    EXPECT_EQ(registered.size(), paths.size());
    // Both lists are sorted because the order of registration does not matter. Comparing lists and
    // not sets keeps duplicates visible: a path registered twice passes hasRoute() but makes the
    // lists differ.
    registered.sort();
    QStringList expected = paths;
    expected.sort();
    EXPECT_EQ(registered, expected);
    router().go(QStringLiteral("/no-such-page"));
    EXPECT_EQ(router().location(), QStringLiteral("/login")); // signed out: the redirect comes first
    (*ctx)->auth().setCurrentUser(testUser());
    router().go(QStringLiteral("/no-such-page"));
    // With a user signed in, no redirect hides the unknown path, so the router has to show its own
    // error page, recognised by its object name.
    EXPECT_EQ(router().currentScreen()->objectName(), QStringLiteral("routerErrorPage"));
}

// Every page of the home screen, every card of the settings hub that opens a screen and every tool
// of the ledger shows the screen it names, and none of them reports a screen missing.
TEST_F(AppShell, EveryHomePageSettingsCardAndLedgerToolOpensTheScreenItNames) {
    start();
    // Capturing starts before the sign-in, so messages logged while the home screen is being built
    // are included in the check at the end.
    LogCapture log;
    (*ctx)->auth().setCurrentUser(testUser());
    ASSERT_TRUE(
        processEventsUntil([&] { return screenName(router().currentScreen()) == QStringLiteral("HomeScreen"); }));
    auto* home = qobject_cast<HomeScreen*>(router().currentScreen());
    ASSERT_TRUE(home);
    for (int i = 0; i < HomeScreen::kPageCount; ++i) {
        (*ctx)->navigationIndex().set(i);
        // An empty name must stop the test here: screenName() gives an empty string for a null
        // page, so two empty strings would compare equal and a missing page would pass.
        ASSERT_FALSE(HomeScreen::screenNameOf(i).isEmpty()) << i;
        EXPECT_EQ(screenName(home->page(i)), HomeScreen::screenNameOf(i)) << "page " << i;
    }
    // The index just past the end must have no name. If a page were named there without raising
    // kPageCount, the loop above would skip it, and this line would tell.
    EXPECT_TRUE(HomeScreen::screenNameOf(HomeScreen::kPageCount).isEmpty());

    // Closes screens until one is left. It gives up as soon as a screen refuses to close, which
    // keeps the loop from running forever.
    const auto backHome = [&] {
        while (router().depth() > 1)
            if (!router().maybePop()) return false;
        // Compares the object and not the class: a rebuilt home screen would leave `home`, and the
        // pages taken from it, pointing at deleted widgets.
        return router().currentScreen() == home;
    };
    (*ctx)->navigationIndex().set(6);
    auto* settings = qobject_cast<SettingsScreen*>(home->page(6));
    ASSERT_TRUE(settings);
    int opened = 0;
    for (const SettingsCard& card : settingsCards()) {
        // Cards with another action are passed over and do not count towards the total checked
        // after the loop.
        if (card.action != CardAction::open) continue;
        SCOPED_TRACE(card.title);
        SettingsCardWidget* widget = settings->card(QString::fromUtf8(card.title));
        ASSERT_TRUE(widget);
        ASSERT_TRUE(widget->isEnabled()) << "an administrator may use every card";
        // Opens the card from the keyboard, so this also covers that a card responds to Return and
        // not only to the mouse.
        QTest::keyClick(widget, Qt::Key_Return);
        EXPECT_EQ(screenName(router().currentScreen()), QString::fromLatin1(card.screenName));
        // One screen over home: a card must push its screen, not replace the stack or open two.
        EXPECT_EQ(router().depth(), 2);
        ASSERT_TRUE(backHome());
        ++opened;
    }
    // A fixed total, because the loop cannot notice a card that was dropped from the list or no
    // longer has the open action. Adding or removing such a card means changing this number.
    EXPECT_EQ(opened, 21);

    (*ctx)->navigationIndex().set(5);
    auto* ledger = qobject_cast<LedgerScreen*>(home->page(5));
    ASSERT_TRUE(ledger);
    // tools() and openTool() must share one order, since the same index picks the expected name
    // and the tool to open.
    for (int i = 0; i < int(LedgerScreen::tools().size()); ++i) {
        const LedgerScreen::Tool& tool = LedgerScreen::tools()[size_t(i)];
        ledger->openTool(i);
        EXPECT_EQ(screenName(router().currentScreen()), tool.screenName) << tool.title.toStdString();
        ASSERT_TRUE(backHome()) << tool.title.toStdString();
    }
    // These fragments have to match the wording the screens log. If a message is reworded there,
    // this check still passes but no longer detects anything.
    for (const char* missing : {"HomeScreen: page", "SettingsScreen: no screen", "LedgerScreen: the tool"})
        EXPECT_FALSE(log.contains(QLatin1String(missing))) << log.joined().toStdString();
    QThreadPool::globalInstance()->waitForDone();
}

// A screen that holds unsaved work.
class GuardedScreen : public QWidget, public PopGuard {
public:
    bool allowPop() const override { return allow; }
    // Refuses by default, so a test has to allow the pop explicitly; the router has to ask again
    // at each attempt to see the change.
    bool allow = false;
};

TEST(AppRouterStack, AScreenThatRefusesStaysAndRedirectLoopsEndOnTheErrorPage) {
    // Two locations that redirect to each other, so following them never ends: /ping, /pong, /ping
    // and so on. Other locations stay as they are.
    AppRouter router([](const QString& location) -> std::optional<QString> {
        if (location == QStringLiteral("/ping")) return QStringLiteral("/pong");
        if (location == QStringLiteral("/pong")) return QStringLiteral("/ping");
        return std::nullopt;
    });
    // Set by the /edit builder when the route is pushed. The screen then belongs to the router's
    // stack, so this pointer must not be used once a pop has succeeded.
    GuardedScreen* guarded = nullptr;
    router.addRoute(QStringLiteral("/"), [](const RouteRequest&) { return new QWidget; });
    router.addRoute(QStringLiteral("/edit"), [&](const RouteRequest&) { return guarded = new GuardedScreen; });
    router.addRoute(QStringLiteral("/ping"), [](const RouteRequest&) { return new QWidget; });
    router.addRoute(QStringLiteral("/pong"), [](const RouteRequest&) { return new QWidget; });
    router.go(QStringLiteral("/"));

    const Route<void, QString> edit{QStringLiteral("/edit")};
    std::vector<std::optional<QString>> results;
    // The callback collects each result it is given, so the test can tell a result that never came
    // from one delivered twice.
    router.push(edit, [&](std::optional<QString> r) { results.push_back(r); });
    // A refused pop must leave everything as it was: the screen stays on top and "saved" is not
    // passed to the callback, which the empty results confirm.
    EXPECT_FALSE(router.pop(edit, QStringLiteral("saved")));
    EXPECT_FALSE(router.maybePop());
    EXPECT_EQ(router.location(), QStringLiteral("/edit"));
    EXPECT_TRUE(results.empty());
    // The same screen is still on the stack after two refusals, so changing its flag is enough for
    // the next pop to go through.
    guarded->allow = true;
    EXPECT_TRUE(router.pop(edit, QStringLiteral("saved")));
    EXPECT_EQ(router.location(), QStringLiteral("/"));
    // Exactly one entry: the value from the refused attempt was dropped, not kept and delivered
    // along with this one.
    EXPECT_EQ(results, std::vector<std::optional<QString>>{QStringLiteral("saved")});
    // Only the root is left, and it must not be popped even though it has no guard to refuse.
    EXPECT_FALSE(router.maybePop());

    // Both paths have routes, so the error page can only come from the endless redirect and not
    // from an unknown location.
    router.go(QStringLiteral("/ping"));
    EXPECT_EQ(router.currentScreen()->objectName(), QStringLiteral("routerErrorPage"));
    // The error page replaces the stack, leaving no earlier screen beneath it.
    EXPECT_EQ(router.depth(), 1);
    // This test has no fixture to clean up after it, so it delivers pending deletions itself while
    // the router still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
