#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "providers/auth_notifier.h"
#include "providers/connectivity_notifier.h"
#include "providers/navigation_provider.h"
#include "screens/billing/billing_routes.h"
#include "screens/catalogue/products_screen.h"
#include "screens/customers/transaction_recording_screen.h"
#include "screens/accounting/journal_screen.h"
#include "screens/accounting/ledger_account_screen.h"
#include "screens/accounting/trial_balance_screen.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/guide/guide_module_card.h"
#include "screens/guide/guide_screen.h"
#include "screens/ledger/ledger_screen.h"
#include "widgets/home_page_arguments.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_screen_fixture.h"
#include "screens/home/user_panel.h"
#include "screens/invoices/invoices_screen.h"
#include "screens/staff/payroll_run_screen.h"
#include "services/session/database_service.h"
#include "support/log_capture.h"
#include "support/named_child.h"
#include "support/sign_in_fixture.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"

namespace {

class HomeScreenTest : public HomeScreenFixture {
protected:

    // A user of the demo shop in the stand-in, with these permissions.
    void addShopUser(const QString& userId, const QString& role, const QStringList& permissions) {
        // Each user added here has the same password, which the tests repeat when they call
        // openHomeAs. The id is what tells users apart, so a test with several users needs a new
        // id for each.
        CloudStandinServer::User user;
        user.userId = userId;
        user.password = QStringLiteral("pass1234");
        user.vendorId = demo.vendorId;
        // The server holds the role in capitals, so "cashier" is sent to the application as
        // "CASHIER" and sign-in has to cope with that form.
        user.role = role.toUpper();
        user.fullName = QStringLiteral("Ravi Kumar");
        user.permissions = permissions;
        server.addUser(user);
    }

    void openHomeAsAdmin(int width = 1280) { openHomeAs(demo.userId, demo.password, width); }

    // Reads the selected index, not the widget on show. Tests that care about the widget ask
    // home()->page(n) as well.
    int page() { return context().navigationIndex().value(); }

    // Sends the key where a user's key press would land: to the focused widget or, when nothing
    // has focus, to the screen on top. A test that has typed in a field must move the focus itself
    // if the key is meant for the home screen.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : router->currentScreen();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        // Lets queued work that the key caused run before the caller checks the result.
        QCoreApplication::processEvents();
    }

    void search(const QString& text) {
        QLineEdit* box = namedChild<QLineEdit>(home(), QStringLiteral("globalSearch"));
        box->setFocus(Qt::OtherFocusReason);
        // The text replaces what the box held, and the search runs only on the Return that
        // follows. Spaces around the text are passed on as given.
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Answers the next confirmation dialog with `confirm` once it is up.
    void answerNextDialog(bool confirm) {
        // Call this before the action that opens the dialog. A modal dialog holds up the caller
        // until it is answered, so the click has to come from a timer that runs inside the
        // dialog's own event loop.
        QTimer::singleShot(0, [confirm] {
            QTimer* poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, [poll, confirm] {
                auto* dialog = qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget());
                // Until a confirmation dialog is the active modal widget, the timer simply tries
                // again 10 ms later.
                if (!dialog) return;
                // The timer is stopped before the click, because events handled during the click
                // could otherwise fire it again. It is running its own timeout here, so it is
                // deleted later and not at once.
                poll->stop();
                poll->deleteLater();
                QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
            });
            poll->start(10);
        });
    }
};

// Page 4 has no shortcut, so the number on the key and the page index part ways: Ctrl+4 gives page
// 3, but Ctrl+5 gives page 5.
TEST_F(HomeScreenTest, PageShortcutsSelectTheirPagesAndNoneReachesRefillAlerts) {
    openHomeAsAdmin();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int page;
    };
    // The table starts with Ctrl+3, so the Ctrl+1 after it has to move from page 2 back to 0 and
    // cannot pass merely because page 0 was already selected.
    const Case cases[] = {
        {Qt::Key_3, Qt::ControlModifier, 2}, {Qt::Key_1, Qt::ControlModifier, 0},
        {Qt::Key_2, Qt::ControlModifier, 1}, {Qt::Key_4, Qt::ControlModifier, 3},
        {Qt::Key_5, Qt::ControlModifier, 5}, {Qt::Key_Comma, Qt::ControlModifier, 6},
        {Qt::Key_F1, Qt::NoModifier, 7},
    };
    for (const Case& c : cases) {
        press(c.key, c.modifiers);
        EXPECT_EQ(page(), c.page) << "key " << c.key;
        // The heading is compared with titleOf for the same page, so index and title must change
        // together.
        EXPECT_EQ(namedChild<QLabel>(home(), QStringLiteral("homeTitle"))->text(), home()->titleOf(c.page));
    }
    // Keys near the page shortcuts with other modifiers select nothing, page 4 least of all.
    press(Qt::Key_1, Qt::ControlModifier);
    // Ctrl+1 has just selected page 0, so the expected 0 means that the key changed nothing. Page
    // 4 would be the natural slip for Ctrl+5 with an extra or different modifier.
    const Case strays[] = {{Qt::Key_6, Qt::ControlModifier, 0},
                           {Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier, 0},
                           {Qt::Key_5, Qt::AltModifier, 0},
                           {Qt::Key_F1, Qt::ControlModifier, 0}};
    for (const Case& c : strays) {
        press(c.key, c.modifiers);
        EXPECT_EQ(page(), c.page) << "key " << c.key;
    }
}

TEST_F(HomeScreenTest, F1ShowsTheUserGuideWhoseSearchFiltersItsModules) {
    openHomeAsAdmin();
    press(Qt::Key_F1);
    ASSERT_EQ(page(), 7);
    auto* guide = qobject_cast<GuideScreen*>(home()->page(7));
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    EXPECT_EQ(namedChild<QLabel>(guide, QStringLiteral("guideTitle"))->text(), QStringLiteral("Quarno User Guide"));
    EXPECT_EQ(namedChild<QLabel>(home(), QStringLiteral("homeTitle"))->text(), QStringLiteral("USER GUIDE"));
    // The text is typed key by key, as a user would do it, and the single card left is waited for,
    // as the filter need not finish with the last key.
    QTest::keyClicks(namedChild<QLineEdit>(guide, QStringLiteral("guideSearch")), QStringLiteral("FEFO"));
    ASSERT_TRUE(waitUntil([&] { return guide->shownCards().size() == 1; }));
}

TEST_F(HomeScreenTest, AVisitedPageKeepsItsTypedTextAcrossASwitch) {
    openHomeAsAdmin();
    press(Qt::Key_F1);
    auto* guide = qobject_cast<GuideScreen*>(home()->page(7));
    ASSERT_NE(guide, nullptr);
    QTest::keyClicks(namedChild<QLineEdit>(guide, QStringLiteral("guideSearch")), QStringLiteral("batch"));
    // Without this the search box would keep the focus, and press would send Ctrl+1 to the box
    // instead of the home screen.
    home()->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_1, Qt::ControlModifier);
    ASSERT_EQ(page(), 0);
    EXPECT_FALSE(guide->isVisible());
    press(Qt::Key_F1);
    // The same pointer as before shows that the page was kept and hidden, not built again. The
    // typed text survives for that reason.
    EXPECT_EQ(home()->page(7), guide);
    EXPECT_EQ(namedChild<QLineEdit>(guide, QStringLiteral("guideSearch"))->text(), QStringLiteral("batch"));
}

TEST_F(HomeScreenTest, MoneyShortcutsOpenTheirOwnTransactionKind) {
    openHomeAsAdmin();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString kind;
    };
    // Shift turns a payment into a refund, and the letter gives the direction. Ctrl+R is money
    // received from a payment, while Ctrl+Shift+D is a refund given.
    const Case cases[] = {
        {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("refundReceived")},
        {Qt::Key_R, Qt::ControlModifier, QStringLiteral("paymentReceived")},
        {Qt::Key_D, Qt::ControlModifier, QStringLiteral("paymentMade")},
        {Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("refundGiven")},
    };
    for (const Case& c : cases) {
        press(c.key, c.modifiers);
        ASSERT_EQ(router->location(), QStringLiteral("/transaction-recording")) << c.kind.toStdString();
        auto* recording = qobject_cast<TransactionRecordingScreen*>(router->currentScreen());
        ASSERT_NE(recording, nullptr);
        EXPECT_EQ(storedEnumName(recording->type()), c.kind);
        // Each case must leave the home screen on top again, or the next key would go to the
        // recording screen.
        ASSERT_TRUE(router->maybePop());
        home()->setFocus(Qt::OtherFocusReason);
    }
    press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(router->location(), QStringLiteral("/dues"));
}

// The home screen still exists beneath the pushed screen, so its shortcuts must depend on it being
// the screen on top.
TEST_F(HomeScreenTest, AScreenPushedOverTheHomeTakesItsShortcutsAway) {
    openHomeAsAdmin();
    press(Qt::Key_1, Qt::ControlModifier);
    router->push(QStringLiteral("/dues"));
    QCoreApplication::processEvents();
    press(Qt::Key_2, Qt::ControlModifier);
    press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(router->location(), QStringLiteral("/dues"));
    EXPECT_EQ(router->depth(), 2);
}

TEST_F(HomeScreenTest, QuickActionsWithoutTheirPermissionOpenNothing) {
    // Viewing the dashboard is this cashier's one permission, which opens the home screen but
    // covers none of the keys below.
    addShopUser(QStringLiteral("CASH-1"), QStringLiteral("cashier"), {QStringLiteral("dashboard_view")});
    openHomeAs(QStringLiteral("CASH-1"), QStringLiteral("pass1234"));
    const int depth = router->depth();
    for (const auto& [key, modifiers] :
         std::vector<std::pair<int, Qt::KeyboardModifiers>>{{Qt::Key_I, Qt::ControlModifier},
                                                            {Qt::Key_P, Qt::ControlModifier},
                                                            {Qt::Key_E, Qt::ControlModifier},
                                                            {Qt::Key_R, Qt::ControlModifier},
                                                            {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier}}) {
        press(key, modifiers);
        EXPECT_EQ(router->depth(), depth) << "key " << key;
    }
    // The refused keys stay silent too: no message is shown to the user.
    EXPECT_EQ(SnackBar::current(home()), nullptr);
    // The same keys open their screens for the administrator, who holds every permission.
}

// The pop result decides whether the home screen reloads. Leaving the bill with no result keeps
// the counter at 0, and leaving it with true raises it to 1.
TEST_F(HomeScreenTest, NewInvoiceOpensTheBillForAnAdministrator) {
    openHomeAsAdmin();
    press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(router->location(), QStringLiteral("/create-invoice"));
    // Closed without saving: nothing reloads.
    ASSERT_TRUE(router->maybePop());
    EXPECT_EQ(home()->refreshCounter(), 0);
    press(Qt::Key_I, Qt::ControlModifier);
    // The pop names the route of the bill and hands back true, as a saved bill does.
    ASSERT_TRUE(router->pop(kCreateInvoiceRoute, true));
    EXPECT_EQ(home()->refreshCounter(), 1);
}

TEST_F(HomeScreenTest, GlobalSearchSelectsInventoryAndSearchesOnlyForNewText) {
    openHomeAsAdmin();
    // Text made only of spaces counts as no search, so the page stays at 0 and no message appears.
    search(QStringLiteral("   "));
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(SnackBar::current(home()), nullptr);

    // The text is trimmed before use, so " X " is announced and searched for as "X". The global
    // box is then emptied, while the inventory's own field keeps the text.
    search(QStringLiteral(" X "));
    EXPECT_EQ(page(), 1);
    ASSERT_NE(SnackBar::current(home()), nullptr);
    EXPECT_EQ(SnackBar::current(home())->text(), QStringLiteral("Searching for: X"));
    EXPECT_TRUE(namedChild<QLineEdit>(home(), QStringLiteral("globalSearch"))->text().isEmpty());
    auto* inventory = dynamic_cast<ProductsScreen*>(home()->page(1));
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(inventory->searchField()->text(), QStringLiteral("X"));
    // The first load must end before the count is taken, or a reload still under way could blur
    // the comparisons below.
    ASSERT_TRUE(processEventsUntil([&] { return !inventory->isLoading(); }));
    const int reloads = inventory->reloadCount();

    // Going back to page 0 first makes the repeated search do something visible: it selects
    // inventory again, although the unchanged "X" causes no reload.
    press(Qt::Key_1, Qt::ControlModifier);
    search(QStringLiteral("X"));
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(inventory->reloadCount(), reloads);
    search(QStringLiteral("Y"));
    EXPECT_EQ(inventory->searchField()->text(), QStringLiteral("Y"));
    // New text costs exactly one reload, so setting the field and selecting the page must not each
    // start their own.
    EXPECT_EQ(inventory->reloadCount(), reloads + 1);
}

// The administrator's jobs are chosen by who signed in, so the log of a cashier's start-up is
// searched for both the calls that must be there and those that must not.
TEST_F(HomeScreenTest, ACashiersStartUpStartsTheSignInSyncButNotTheAdministratorsJobs) {
    addShopUser(QStringLiteral("CASH-1"), QStringLiteral("cashier"), {QStringLiteral("dashboard_view")});
    openHomeAs(QStringLiteral("CASH-1"), QStringLiteral("pass1234"));
    const QStringList calls = log.calls();
    // Only "start" has a fixed place, at the front. The other calls are checked for presence, so
    // their order may change without breaking this test.
    EXPECT_EQ(calls.first(), QStringLiteral("start"));
    for (const char* call : {"checkLocalTaxonomy", "chat.start", "startAutoSync", "triggerLoginSync"})
        EXPECT_TRUE(calls.contains(QString::fromLatin1(call))) << call;
    EXPECT_FALSE(calls.contains(QStringLiteral("backfill")));
    EXPECT_FALSE(calls.contains(QStringLiteral("expiryCheck")));
}

TEST_F(HomeScreenTest, AFailedStartStillStartsEveryLaterStep) {
    // The failure and the log capture must be in place before the home screen opens, because the
    // start-up steps run during openHomeAsAdmin.
    sync.failStart = true;
    LogCapture capture;
    openHomeAsAdmin();
    const QStringList calls = log.calls();
    for (const char* call : {"startAutoSync", "triggerLoginSync", "chat.start", "backfill", "expiryCheck"})
        EXPECT_TRUE(calls.contains(QString::fromLatin1(call))) << call;
    // A failed step is logged with its own error text and then passed over, which is how the later
    // steps still get their turn.
    EXPECT_TRUE(
        capture.contains(QStringLiteral("HomeScreen: start-up step failed: SyncService.start: port 45450 is busy")));
    // The engine is followed although its start failed.
    EXPECT_TRUE(home()->followsSync());
}

// Three things must hold together for the warning: an administrator, no network, and at least 100
// records waiting.
TEST_F(HomeScreenTest, SyncBannerWarnsOnlyAnAdministratorOfAHundredPendingOffline) {
    struct Case {
        bool cashier;
        qint64 pending;
        bool online;
        QString banner; // empty: none
    };
    const QString warning = QStringLiteral(" records pending upload — connect to the internet to prevent data loss.");
    // 99 and 100 sit on either side of the limit. The third row differs from the second only in
    // being online, and the cashier's 5000 shows that no amount brings the banner up for that
    // role.
    const Case cases[] = {
        {false, 99, false, {}},
        {false, 100, false, QStringLiteral("100") + warning},
        {false, 100, true, {}},
        {true, 5000, false, {}},
    };
    addShopUser(QStringLiteral("CASH-1"), QStringLiteral("cashier"), {QStringLiteral("dashboard_view")});
    for (const Case& c : cases) {
        // The home screen of the previous case is taken down before its user signs out, so it does
        // not react to the sign-out. On the first pass there is nothing to take down.
        window.reset();
        router.reset();
        // On the first pass nobody is signed in, so the sign-out is skipped. On later ones it runs
        // on a worker, and its effect on the signed-in state is waited for below.
        if (context().authState().isSignedIn()) onWorker([&] { context().authState().logout(); });
        ASSERT_TRUE(waitUntil([&] { return !context().authState().isSignedIn(); }));
        if (c.cashier)
            openHomeAs(QStringLiteral("CASH-1"), QStringLiteral("pass1234"));
        else
            openHomeAsAdmin();
        // Each case opens a new home screen, so connection and status are reported after opening
        // and reach the screen being checked.
        context().connectivity().report(c.online ? ConnectivityKind::Wifi : ConnectivityKind::None);
        HomeSync::Status status;
        status.pendingRecordCount = c.pending;
        sync.setStatus(status);
        EXPECT_EQ(namedChild<QFrame>(home(), QStringLiteral("syncBanner"))->isVisible(), !c.banner.isEmpty()) << c.pending;
        if (!c.banner.isEmpty()) {
            EXPECT_EQ(namedChild<QLabel>(home(), QStringLiteral("syncBannerText"))->text(), c.banner);
        }
        // The pill follows the connection for both roles, including the cashier who sees no
        // banner.
        EXPECT_EQ(namedChild<QLabel>(home(), QStringLiteral("onlinePill"))->text().contains(QStringLiteral("OFFLINE")), !c.online);
    }
}

TEST_F(HomeScreenTest, TheOnlinePillSaysWhetherTheNetworkOrTheCloudFailed) {
    openHomeAsAdmin();
    struct Case {
        const char* name;
        bool online;
        bool cloudUnreachable;
        QString pill;
    };
    // With no network the cloud cannot be reached either, so the third row sets both and expects
    // the offline pill: the network's failure takes precedence. The last row returns to the live
    // pill to show that the warning does not stick.
    const std::vector<Case> cases{
        {"network and cloud up", true, false, HomeScreen::kLivePill},
        {"cloud down behind a working network", true, true, HomeScreen::kCloudDownPill},
        {"no network", false, true, HomeScreen::kOfflinePill},
        {"the cloud answers again", true, false, HomeScreen::kLivePill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context().connectivity().report(c.online ? ConnectivityKind::Wifi : ConnectivityKind::None);
        HomeSync::Status status;
        status.cloudUnreachable = c.cloudUnreachable;
        sync.setStatus(status);
        EXPECT_EQ(namedChild<QLabel>(home(), QStringLiteral("onlinePill"))->text(), c.pill);
    }
    // The cases compare the pill with the screen's own constants, which would still match if the
    // wording changed. This line fixes the words the user reads.
    EXPECT_EQ(HomeScreen::kCloudDownPill, QStringLiteral("● CLOUD UNREACHABLE"));
}

TEST_F(HomeScreenTest, ChatBadgeCountsUpTo99) {
    openHomeAsAdmin();
    struct Case {
        int unread;
        QString badge;
    };
    // Zero hides the badge, 99 is the last number shown as it is, and 100 becomes "99+".
    for (const Case& c : {Case{0, {}}, Case{1, QStringLiteral("1")}, Case{99, QStringLiteral("99")},
                          Case{100, QStringLiteral("99+")}}) {
        chat.setUnread(c.unread);
        EXPECT_EQ(namedChild<QLabel>(home(), QStringLiteral("chatBadge"))->isVisible(), !c.badge.isEmpty()) << c.unread;
        if (!c.badge.isEmpty()) {
            EXPECT_EQ(namedChild<QLabel>(home(), QStringLiteral("chatBadge"))->text(), c.badge);
        }
    }
}

TEST_F(HomeScreenTest, TheUserPanelListsTheShopsActiveUsersByCharacterCode) {
    openHomeAsAdmin();
    // The peers are set before the panel opens, so they are known when it marks who is live.
    sync.peers = {QStringLiteral("U-BOB")};
    {
        // The database handle lives only in this block and is let go before the panel starts its
        // own load.
        const auto db = context().database().db();
        const QDateTime now = QDateTime::currentDateTime();
        // The names mix capitals and small letters to show the order, and are not added in that
        // order. The last user is inactive and must be left out of both the list and the count.
        const std::tuple<QString, QString, bool> people[] = {{QStringLiteral("U-BOB"), QStringLiteral("bob"), true},
                                                             {QStringLiteral("U-ASHA"), QStringLiteral("Asha"), true},
                                                             {QStringLiteral("U-AL"), QStringLiteral("al"), true},
                                                             {QStringLiteral("U-GONE"), QStringLiteral("Zed"), false}};
        for (const auto& [id, name, active] : people) {
            User user(now);
            user.userId = id;
            user.vendorId = demo.vendorId;
            user.fullName = name;
            user.role = QStringLiteral("cashier");
            user.isActive = active;
            db->userDao().upsertUser(UserMapper::toCompanion(user));
        }
    }
    QTest::mouseClick(namedChild<QToolButton>(home(), QStringLiteral("userActionButton")), Qt::LeftButton);
    UserPanel* panel = home()->userPanel();
    ASSERT_NE(panel, nullptr);
    // The panel fills itself after it opens, so its rows are read only once loading has ended.
    ASSERT_TRUE(waitUntil([&] { return !panel->isLoading(); }));
    QStringList names;
    QList<bool> live;
    for (const QFrame* row : panel->findChildren<QFrame*>(QStringLiteral("teamMember"))) {
        names << row->accessibleName();
        live << namedChild<QLabel>(row, QStringLiteral("memberStatus"))->text().endsWith(QStringLiteral(" · Live"));
    }
    // By character code capitals come before small letters: A is 65, D is 68, a is 97 and b is 98.
    // "Demo Owner" therefore stands before "al", which an order that ignores case would reverse.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Asha"), QStringLiteral("Demo Owner"), QStringLiteral("al"),
                                  QStringLiteral("bob")}));
    // Live: the signed-in user and the peer heard on the network.
    EXPECT_EQ(live, (QList<bool>{false, true, false, true}));
    // Three of the four users added above are active, and the demo owner makes the fourth.
    EXPECT_EQ(namedChild<QLabel>(panel, QStringLiteral("panelCount"))->text(), QStringLiteral("4 total"));
}

// Here the panel stands alone without the home screen or a sign-in. Its load must fail, and the
// text of the failure must reach the user.
TEST(UserPanel, AFailedLoadShowsItsMessageAndARetry) {
    TestAppContext terminal; // no database open
    CallLog log;
    RecordingHomeSync sync(log);
    terminal->home().setSync(&sync);
    QWidget host;
    host.resize(800, 600);
    // The host widget owns the panel and deletes it at the end of the test.
    auto* panel = new UserPanel(*terminal, {}, &host);
    host.show();
    ASSERT_TRUE(processEventsUntil([&] { return !panel->isLoading(); }));
    auto* message = namedChild<QLabel>(panel, QStringLiteral("panelError"));
    auto* retry = namedChild<QPushButton>(panel, QStringLiteral("retry"));
    ASSERT_TRUE(message->isVisibleTo(panel));
    EXPECT_EQ(message->text(),
              QStringLiteral("DatabaseService: Database not initialized. Call initialize(vendorId) first."));
    ASSERT_TRUE(retry->isVisibleTo(panel));
    QTest::mouseClick(retry, Qt::LeftButton);
    // The click puts the panel back into loading at once, which proves that the retry starts a new
    // load. That load fails as well, and the button has to come back for another try.
    EXPECT_TRUE(panel->isLoading());
    ASSERT_TRUE(processEventsUntil([&] { return !panel->isLoading(); }));
    EXPECT_TRUE(retry->isVisibleTo(panel));
    // Jobs in the thread pool may still use the context, so they are finished before it and the
    // fakes leave scope.
    QThreadPool::globalInstance()->waitForDone();
}

TEST(UserPanel, RoleLabelsIgnoreCaseAndKeepUnknownRoles) {
    struct Case {
        QString role;
        QString label;
        QColor color;
    };
    // The match ignores case, so "admin" and "Admin" give the same label and colour. A role that
    // is not known keeps its own text and gets the muted colour, which "delivery_person" shares,
    // so the colour alone does not show an unknown role.
    for (const Case& c : {Case{QStringLiteral("admin"), QStringLiteral("Admin"), tone::accent},
                          Case{QStringLiteral("Admin"), QStringLiteral("Admin"), tone::accent},
                          Case{QStringLiteral("MANAGER"), QStringLiteral("Manager"), tone::purple},
                          Case{QStringLiteral("cashier"), QStringLiteral("Cashier"), tone::teal},
                          Case{QStringLiteral("delivery_person"), QStringLiteral("Delivery"), tone::inkMuted},
                          Case{QStringLiteral("Auditor"), QStringLiteral("Auditor"), tone::inkMuted}}) {
        EXPECT_EQ(UserPanel::roleLabel(c.role), c.label) << c.role.toStdString();
        EXPECT_EQ(UserPanel::roleColor(c.role), c.color) << c.role.toStdString();
    }
}

TEST_F(HomeScreenTest, SignOutAsksThenUploadsStopsAndSignsOut) {
    openHomeAsAdmin();
    // Start-up has already written calls to the log. They are cleared so that the whole list can
    // be compared at the end.
    log.clear();
    // The sign-out is written to the same log as the sync calls, which makes the order between
    // them visible.
    context().auth().subscribe([this](const std::optional<User>& user) {
        if (!user) log.add(QStringLiteral("logout"));
    });

    // The refusal is prepared before handleLogout, which waits for the answer. After it the log
    // must be empty and the user still signed in: nothing is uploaded or stopped before the user
    // agrees.
    answerNextDialog(false);
    home()->handleLogout();
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.calls().isEmpty());
    EXPECT_TRUE(context().authState().isSignedIn());

    QTest::mouseClick(namedChild<QToolButton>(home(), QStringLiteral("userActionButton")), Qt::LeftButton);
    ASSERT_NE(home()->userPanel(), nullptr);
    answerNextDialog(true);
    // The second round goes through the panel's button, so both ways in lead to the same question.
    QTest::mouseClick(namedChild<QPushButton>(home()->userPanel(), QStringLiteral("signOut")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router->location() == QStringLiteral("/login"); }));
    // The upload is asked for while the user is still signed in and the sync still running. Only
    // then is the sync stopped, and the sign-out comes last.
    EXPECT_EQ(log.calls(), (QStringList{QStringLiteral("triggerLogoutSync"), QStringLiteral("stopAutoSync"),
                                        QStringLiteral("logout")}));
}

TEST_F(HomeScreenTest, EveryNavigationItemRunsFromTheKeyboard) {
    openHomeAsAdmin();
    // Page 0 stands last so that its item has to move the selection back from 7. Page 4 is left
    // out, as in the shortcuts.
    for (int index : {1, 2, 3, 5, 6, 7, 0}) {
        QPushButton* item = namedChild<QPushButton>(home(), QStringLiteral("navItem%1").arg(index));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible());
        // An item that Tab cannot reach would be of no use from the keyboard, even if it answered
        // the keys below.
        EXPECT_NE(item->focusPolicy() & Qt::TabFocus, 0);
        item->setFocus(Qt::TabFocusReason);
        // Odd pages are opened with Return and even ones with Space, so both keys are tried within
        // one pass.
        QTest::keyClick(item, index % 2 ? Qt::Key_Return : Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return page() == index; })) << index;
        // The side bar marks the page on show, and that one alone.
        for (QPushButton* other : home()->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^navItem\\d+$"))))
            EXPECT_EQ(other->property("role").toString(),
                      other == item ? QStringLiteral("navItemCurrent") : QStringLiteral("navItem"))
                << qPrintable(other->objectName()) << " on page " << index;
    }
}

// A heading stands over the pages the user may open; one whose every page is closed to the user
// is not shown.
TEST_F(HomeScreenTest, AHeadingWithNoPageTheUserMayOpenIsNotShown) {
    struct Case {
        const char* name;
        QStringList permissions;
        QStringList headings;
    };
    // One open page is enough for a heading: MAIN MENU appears with the dashboard permission and
    // also with the inventory one. SYSTEM is expected in each row, including those without the
    // settings permission, since the user guide stays open to such a user.
    const Case cases[] = {
        {"the dashboard only", {QStringLiteral("dashboard_view")}, {"MAIN MENU", "SYSTEM"}},
        {"sales and the books",
         {QStringLiteral("sales_view"), QStringLiteral("financials_view")},
         {"OPERATIONS", "ACCOUNTING", "SYSTEM"}},
        {"stock", {QStringLiteral("inventory_view"), QStringLiteral("settings_view")}, {"MAIN MENU", "SYSTEM"}},
    };
    // Headings that are hidden still exist as labels, so visibility decides. The texts keep the
    // order in which the labels are found, and the comparison depends on that order too.
    const auto shownHeadings = [this] {
        QStringList shown;
        for (QLabel* heading : home()->findChildren<QLabel*>(QStringLiteral("navHeading")))
            if (heading->isVisible()) shown << heading->text();
        return shown;
    };
    // The window and router go first, so no home screen is left to react when the user signs out.
    // The answer is true at once when nobody was signed in, as on the first pass.
    const auto signOut = [this] {
        window.reset();
        router.reset();
        if (context().authState().isSignedIn()) onWorker([&] { context().authState().logout(); });
        return waitUntil([&] { return !context().authState().isSignedIn(); });
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case signs in under a fresh id, CASH-1 to CASH-3, so permissions from an earlier
        // case cannot carry over.
        const QString id = QStringLiteral("CASH-%1").arg(++n);
        addShopUser(id, QStringLiteral("cashier"), c.permissions);
        ASSERT_TRUE(signOut());
        openHomeAs(id, QStringLiteral("pass1234"));
        EXPECT_EQ(shownHeadings(), c.headings);
    }
    ASSERT_TRUE(signOut());
    openHomeAsAdmin();
    EXPECT_EQ(shownHeadings(), (QStringList{"MAIN MENU", "OPERATIONS", "ACCOUNTING", "SYSTEM"}));
}

TEST_F(HomeScreenTest, SideItemsFollowThePermissionsAndTheBottomBarHighlightsHomeFromPage6) {
    addShopUser(QStringLiteral("CASH-1"), QStringLiteral("cashier"), {QStringLiteral("dashboard_view")});
    // At a width of 700 the home screen uses its narrow layout, which has the bottom bar and no
    // search box.
    openHomeAs(QStringLiteral("CASH-1"), QStringLiteral("pass1234"), 700);
    // Hidden items, yet the shortcut still selects the page.
    EXPECT_TRUE(namedChild<QPushButton>(home(), QStringLiteral("navItem%1").arg(1))->isHidden());
    EXPECT_FALSE(namedChild<QPushButton>(home(), QStringLiteral("navItem%1").arg(7))->isHidden());
    // Permissions hide the side item but do not block the selection of the page, so the index
    // still moves to 1.
    press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(page(), 1);
    struct Case {
        int page;
        int highlighted;
    };
    // Not every page has a place of its own in the bottom bar. Page 5 lights item 4, while 6 and 7
    // fall back to item 0.
    for (const Case& c : {Case{0, 0}, Case{4, 4}, Case{5, 4}, Case{6, 0}, Case{7, 0}}) {
        // The index is set directly because page 4 has no shortcut.
        context().navigationIndex().set(c.page);
        EXPECT_EQ(home()->highlightedBottomItem(), c.highlighted) << c.page;
        EXPECT_TRUE(namedChild<QPushButton>(home(), QStringLiteral("bottomItem%1").arg(c.highlighted))->isChecked());
    }
    // On a narrow window the search box is not there, and Ctrl+F focuses nothing.
    EXPECT_FALSE(namedChild<QLineEdit>(home(), QStringLiteral("globalSearch"))->isVisible());
}

} // namespace

namespace {

// A reload is tied to the change from syncing to not syncing, and only when the terminal has
// synced at some time. Two statuses are therefore sent per case.
TEST_F(HomeScreenTest, TheEndOfASyncReloadsThePagesOnlyOnceThisTerminalHasSynced) {
    openHomeAsAdmin();
    struct Case {
        bool hasEverSynced;
        int counterAfter;
    };
    int counter = home()->refreshCounter();
    // The first case ends a sync on a terminal that has not yet synced and leaves the counter
    // alone. The second differs only in that flag and raises the counter by one.
    for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
        HomeSync::Status syncing;
        syncing.isSyncing = true;
        syncing.hasEverSynced = c.hasEverSynced;
        sync.setStatus(syncing);
        HomeSync::Status ended;
        ended.hasEverSynced = c.hasEverSynced;
        sync.setStatus(ended);
        EXPECT_EQ(home()->refreshCounter(), counter + c.counterAfter) << c.hasEverSynced;
        // The next case counts from here, so each row states its own rise and not a running total.
        counter = home()->refreshCounter();
    }
    // A notification without a transfer that ended raises nothing.
    sync.setStatus(HomeSync::Status{false, false, QString(), 0, true});
    // The status before this one was already idle, so there was no sync to end, even though the
    // terminal has synced before.
    EXPECT_EQ(home()->refreshCounter(), counter);
}

// The FINANCIALS page is the ledger: it reloads with the counter, and its own keys open one
// recording screen, not a second one from the shell's keys of the same name.
TEST_F(HomeScreenTest, TheFinancialsPageIsTheLedgerAndFollowsTheCounter) {
    openHomeAsAdmin();
    press(Qt::Key_5, Qt::ControlModifier);
    ASSERT_EQ(page(), 5);
    auto* ledger = dynamic_cast<LedgerScreen*>(home()->page(5));
    ASSERT_NE(ledger, nullptr);
    // The ledger's first load has to be over before its fetches are counted, so that the one extra
    // fetch below can only come from the ended sync.
    ASSERT_TRUE(processEventsUntil([&] { return !ledger->isLoading(); }));
    const int fetches = ledger->fetchCount();
    HomeSync::Status syncing;
    syncing.isSyncing = true;
    syncing.hasEverSynced = true;
    sync.setStatus(syncing);
    HomeSync::Status ended;
    ended.hasEverSynced = true;
    sync.setStatus(ended);
    // The count is read straight after the status is set, with no events processed in between, so
    // the page must ask for its data as soon as the counter rises.
    EXPECT_EQ(ledger->fetchCount(), fetches + 1);

    // With focus inside the ledger, Ctrl+R is a key that both the ledger and the home screen
    // around it know.
    namedChild<QLineEdit>(ledger, QStringLiteral("ledgerSearch"))->setFocus();
    const int depth = router->depth();
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(router->location(), QStringLiteral("/transaction-recording"));
    // The location alone would look the same with two recording screens on top of each other. The
    // depth tells them apart: one key may add only one screen.
    EXPECT_EQ(router->depth(), depth + 1);
}

TEST_F(HomeScreenTest, TheExpensesPageIsTheExpenseListWithoutABackArrow) {
    openHomeAsAdmin();
    // The index is set directly, as none of the shortcuts tested above leads to this page.
    context().navigationIndex().set(11);
    ASSERT_EQ(page(), 11);
    auto* expenses = dynamic_cast<ExpenseListScreen*>(home()->page(11));
    ASSERT_NE(expenses, nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return !expenses->isLoading(); }));
    // Here the arrow must not exist at all, so a null result is the pass. The journal and payroll
    // pages differ: they keep a back button and hide it.
    EXPECT_EQ(expenses->findChild<QWidget*>(QStringLiteral("expenseListBack")), nullptr);
}

TEST_F(HomeScreenTest, TheJournalPageIsTheJournalWithoutABackArrow) {
    openHomeAsAdmin();
    context().navigationIndex().set(12);
    ASSERT_EQ(page(), 12);
    auto* journal = dynamic_cast<JournalScreen*>(home()->page(12));
    ASSERT_NE(journal, nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return !journal->isLoading(); }));
    // The button is expected to exist and to be out of sight, so the lookup result is used
    // directly.
    EXPECT_FALSE(journal->findChild<QWidget*>(QStringLiteral("backButton"))->isVisible());
}

TEST_F(HomeScreenTest, ThePayrollPageIsThePayrollRunWithoutABackArrow) {
    openHomeAsAdmin();
    context().navigationIndex().set(10);
    ASSERT_EQ(page(), 10);
    auto* payroll = qobject_cast<PayrollRunScreen*>(home()->page(10));
    ASSERT_NE(payroll, nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return !payroll->isLoading(); }));
    // isHidden asks whether the button itself was hidden, so the check does not depend on the
    // payroll page being on show.
    EXPECT_TRUE(namedChild<QPushButton>(payroll, QStringLiteral("back"))->isHidden());
}

TEST_F(HomeScreenTest, TheTrialBalanceAndAccountLedgerPagesAreTheirScreensWithoutABackArrow) {
    openHomeAsAdmin();
    // Both pages are visited in one run, so the second is also opened over a page that has already
    // been loaded.
    context().navigationIndex().set(13);
    auto* trial = dynamic_cast<TrialBalanceScreen*>(home()->page(13));
    ASSERT_NE(trial, nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return !trial->isLoading(); }));
    EXPECT_FALSE(trial->findChild<QWidget*>(QStringLiteral("backButton"))->isVisible());
    context().navigationIndex().set(18);
    auto* ledger = dynamic_cast<LedgerAccountScreen*>(home()->page(18));
    ASSERT_NE(ledger, nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return !ledger->isLoading(); }));
    // Opened from the navigation, the account ledger has no account to start with, and loading
    // must end all the same.
    EXPECT_FALSE(ledger->selected());
    EXPECT_FALSE(ledger->findChild<QWidget*>(QStringLiteral("backButton"))->isVisible());
}

// Two kinds of return are told apart here: coming back to the page costs no request, while the end
// of a sync costs exactly one.
TEST_F(HomeScreenTest, TheSalesPageIsTheSalesListWhichReloadsWhenTheCounterRises) {
    openHomeAsAdmin();
    press(Qt::Key_4, Qt::ControlModifier);
    auto* sales = qobject_cast<InvoicesScreen*>(home()->page(3));
    ASSERT_NE(sales, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !sales->isLoading(); }));
    // Taken after the first load, this is the base for both comparisons below.
    const int loads = sales->pageRequests();
    press(Qt::Key_1, Qt::ControlModifier);
    press(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(sales->pageRequests(), loads); // coming back keeps what was loaded
    // The pair of statuses imitates a sync that ends on a terminal that has synced before, which
    // is the case that raises the counter.
    HomeSync::Status syncing;
    syncing.isSyncing = true;
    syncing.hasEverSynced = true;
    sync.setStatus(syncing);
    HomeSync::Status ended;
    ended.hasEverSynced = true;
    sync.setStatus(ended);
    EXPECT_EQ(sales->pageRequests(), loads + 1);
}

// The overlay depends on the message in the status, so a sync step that wants to cover the pages
// has to send its text along.
TEST_F(HomeScreenTest, ALongSyncStepCoversThePagesWithItsMessage) {
    openHomeAsAdmin();
    HomeSync::Status restoring;
    restoring.isSyncing = true;
    restoring.syncStatusMessage = QStringLiteral("Restoring the last 90 days…");
    sync.setStatus(restoring);
    EXPECT_TRUE(namedChild<QWidget>(home(), QStringLiteral("setupOverlay"))->isVisible());
    auto* message = namedChild<QWidget>(home(), QStringLiteral("setupOverlay"))->findChild<QLabel*>(QStringLiteral("setupMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), restoring.syncStatusMessage);
    // The banner says the same for an administrator.
    EXPECT_EQ(namedChild<QLabel>(home(), QStringLiteral("syncBannerText"))->text(), restoring.syncStatusMessage);
    // A default status is neither syncing nor carries a message, so the overlay must go away and
    // free the pages again.
    sync.setStatus(HomeSync::Status{});
    EXPECT_FALSE(namedChild<QWidget>(home(), QStringLiteral("setupOverlay"))->isVisible());
}

} // namespace
