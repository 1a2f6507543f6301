// The settings hub: which cards react for whom, how many to a row, and the three repair jobs as the
// user meets them — the question first, then the summary in a plain snack bar.

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "config/app_router.h"
#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/customer_dao.h"
#include "models/permissions.h"
#include "screens/settings/settings_screen.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/named_child.h"
#include "support/app_context_fixture.h"
#include "support/log_capture.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/snack_bar.h"

namespace {

// A job runs on the worker thread of a loaded machine: its answer is waited for as long as the
// sign-in's tests wait for theirs.
constexpr int kJobWaitMs = 15000;

// Cards that depend on the role and not on a permission key: a manager holding every key still
// cannot use them, and neither can a blocked administrator.
const QStringList kRoleGated{QStringLiteral("Business Profile"),  QStringLiteral("Access Control"),
                             QStringLiteral("Shop Taxonomy"),     QStringLiteral("Staff Directory"),
                             QStringLiteral("Recalculate Stock"), QStringLiteral("Recalculate Balances"),
                             QStringLiteral("Rebuild Journal")};
// Cards that work with nobody signed in. The list is compared as a whole with enabledCards(), so
// its order has to follow settingsCards().
const QStringList kAlwaysOn{QStringLiteral("Personal Profile"), QStringLiteral("Print Engine"),
                            QStringLiteral("App Permissions"), QStringLiteral("Software Update")};

// Takes the keys from the catalogue itself, so a key added there is also given to the test's
// manager without a change here.
QStringList everyKey() {
    QStringList keys;
    for (const auto& [group, groupKeys] : permissions::catalogue()) keys << groupKeys;
    return keys;
}

// The context is declared before the screen because members are destroyed in reverse order: the
// screen holds a reference to the context and has to go first.
struct SettingsScreenTest : ::testing::Test {
    TestAppContext ctx;
    std::unique_ptr<SettingsScreen> screen;

    // Sets the user first and then builds a new screen, so its cards are set up for that user. The
    // screen gets no router, so tests that open a route build their own hub. The fixed size and
    // the event pass give it a finished layout.
    void signIn(const std::optional<User>& user) {
        if (user)
            ctx->auth().setCurrentUser(*user);
        else
            ctx->auth().setCurrentUser(std::nullopt);
        screen = std::make_unique<SettingsScreen>(*ctx, nullptr);
        screen->resize(1280, 900);
        screen->show();
        QCoreApplication::processEvents();
    }
    // Collects titles in the order of settingsCards(), which lets a caller compare both content
    // and order.
    QStringList enabledCards() {
        QStringList on;
        for (const SettingsCard& c : settingsCards())
            if (screen->card(QString::fromUtf8(c.title))->isEnabled()) on << QString::fromUtf8(c.title);
        return on;
    }
    // Answers the next confirmation dialog once it is up.
    void answerNextDialog(bool confirm) {
        // Has to be called before the action that opens the dialog. The dialog is modal, so the
        // opening call may not return until it is closed, and the answer must come from a timer
        // that runs meanwhile.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, confirm] {
            auto* dialog = qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Stopped before the click, so that another timeout cannot answer a second time while
            // the click is being handled. The timer has no parent and is inside its own signal, so
            // it is removed with deleteLater() and not with delete.
            poll->stop();
            poll->deleteLater();
            QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
        });
        poll->start(10);
    }
    // Waits for a snack bar that is visible, since a job reports through one when it ends. If none
    // turns up in time the result is an empty string, and the caller's comparison fails instead of
    // reading a null pointer.
    QString snackText() {
        SnackBar* bar = nullptr;
        processEventsUntil([&] { return (bar = SnackBar::current(screen.get())) != nullptr && bar->isVisible(); },
                           kJobWaitMs);
        return bar ? bar->text() : QString();
    }
};

TEST_F(SettingsScreenTest, TheCardsReactForWhomTheirGatesLetThrough) {
    // The users are chosen in pairs. The two cashiers hold the same "sync_view" key and differ
    // only in being blocked, so the block alone must switch off "Data Backup". The manager has
    // every key but not the administrator's role.
    User manager = testUser(QStringLiteral("V1"), QStringLiteral("manager"));
    manager.permissions = everyKey();
    User blockedAdmin = testUser(QStringLiteral("V1"), QStringLiteral("admin"));
    blockedAdmin.isBlocked = true;
    User blockedCashier = testUser(QStringLiteral("V1"), QStringLiteral("cashier"));
    blockedCashier.permissions = {QStringLiteral("sync_view")};
    blockedCashier.isBlocked = true;
    User cashier = testUser(QStringLiteral("V1"), QStringLiteral("cashier"));
    cashier.permissions = {QStringLiteral("sync_view")};

    // Each row brings its own check because the expectations differ in kind: an exact list, a
    // count, or the state of one card.
    struct Case {
        const char* who;
        std::optional<User> user;
        std::function<void(const QStringList& on)> check;
    };
    const std::vector<Case> cases{
        {"nobody", std::nullopt, [](const QStringList& on) { EXPECT_EQ(on, kAlwaysOn); }},
        {"a manager with every key", manager,
         [](const QStringList& on) {
             // All 24 cards less the 7 tied to the role: 17 must react. The loop then makes sure
             // that the missing ones are exactly those seven.
             EXPECT_EQ(on.size(), 24 - kRoleGated.size());
             for (const QString& t : kRoleGated) EXPECT_FALSE(on.contains(t)) << t.toStdString();
         }},
        {"an administrator stored as ADMIN", testUser(QStringLiteral("V1"), QStringLiteral("ADMIN")),
         [](const QStringList& on) { EXPECT_EQ(on.size(), 24); }},
        {"a blocked administrator", blockedAdmin,
         [](const QStringList& on) {
             for (const QString& t : kRoleGated) EXPECT_FALSE(on.contains(t)) << t.toStdString();
         }},
        {"a blocked cashier with the backup key", blockedCashier,
         [](const QStringList& on) { EXPECT_FALSE(on.contains(QStringLiteral("Data Backup"))); }},
        {"a cashier with the backup key", cashier,
         [](const QStringList& on) { EXPECT_TRUE(on.contains(QStringLiteral("Data Backup"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        signIn(c.user);
        c.check(enabledCards());
    }
    // With nobody signed in the badge keeps its prefix and the blank after it. With a user, the
    // name follows in capitals.
    signIn(std::nullopt);
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("operatorBadge"))->text(), QStringLiteral("OPERATOR: "));
    signIn(testUser());
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("operatorBadge"))->text(), QStringLiteral("OPERATOR: ASHA RAO"));
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("versionLabel"))->text(), QStringLiteral("v1.0.0"));
}

// A card whose route no screen has registered is the program's fault: it is logged as such and
// nothing is pushed, while a card whose route is there opens it.
TEST_F(SettingsScreenTest, ACardWhoseRouteIsMissingIsLoggedAndOpensNothing) {
    // The user is set before the router builds the hub, so the cards are enabled when the keys
    // arrive.
    ctx->auth().setCurrentUser(testUser());
    AppRouter router([](const QString&) { return std::optional<QString>(); });
    router.addRoute(QStringLiteral("/"), [&](const RouteRequest&) { return new SettingsScreen(*ctx, &router); });
    router.addRoute(
        QStringLiteral("/profile"), [](const RouteRequest&) { return new QWidget; }, QStringLiteral("/"));
    router.view()->resize(1280, 900);
    router.view()->show();
    router.go(QStringLiteral("/"));
    auto* hub = qobject_cast<SettingsScreen*>(router.currentScreen());
    ASSERT_TRUE(hub);
    QCoreApplication::processEvents();

    // Capturing starts once the hub is open, so the log holds what the two card presses cause and
    // nothing from the start.
    LogCapture log;
    QTest::keyClick(hub->card(QStringLiteral("Personal Profile")), Qt::Key_Return);
    EXPECT_EQ(router.stackLocations(), (QStringList{"/", "/profile"}));
    // Leaves the profile again, so the second press starts from the hub alone and a wrongly pushed
    // screen would show in the stack.
    ASSERT_TRUE(router.maybePop());
    EXPECT_FALSE(log.contains(QStringLiteral("SettingsScreen:"))) << log.joined().toStdString();

    QTest::keyClick(hub->card(QStringLiteral("Software Update")), Qt::Key_Return);
    EXPECT_EQ(router.stackLocations(), QStringList{"/"});
    EXPECT_EQ(router.currentScreen(), hub);
    EXPECT_TRUE(log.contains(
        QStringLiteral("SettingsScreen: no screen is registered at /update for the card \"Software Update\"")))
        << log.joined().toStdString();
    // Confirms what the test rests on: the route was really absent, so the log line was not caused
    // by something else.
    EXPECT_FALSE(router.hasRoute(QStringLiteral("/update")));
}

// The limits are 850 and 1100 pixels, each tested with the last width below it and the first width
// that reaches it.
TEST_F(SettingsScreenTest, SixGroupsOfTwentyFourCardsInOneTwoOrFourColumns) {
    EXPECT_EQ(settingsGroups().size(), 6u);
    EXPECT_EQ(settingsCards().size(), 24u);
    for (const auto& [width, columns] :
         std::vector<std::pair<int, int>>{{600, 1}, {849, 1}, {850, 2}, {1099, 2}, {1100, 4}, {1600, 4}})
        EXPECT_EQ(SettingsScreen::columnsFor(width), columns) << width;
    signIn(testUser());
    // The cards share the page's width (up to the content's 1200 pixels), never shrink to their hints.
    for (const auto& [width, columns] : std::vector<std::pair<int, int>>{{900, 2}, {1020, 2}, {1600, 4}}) {
        screen->resize(width, 800);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->columns(), columns) << width;
        // Takes off a 32-pixel margin on both sides and a 16-pixel gap between columns. For 1020
        // with two columns this is 1020 - 64 - 16 = 940, or 470 a card, and the check accepts 446
        // or more. For 1600 it is 1200 - 64 - 48 = 1088, or 272 a card and at least 248.
        const int available = std::min(width, 1200) - 2 * 32 - (columns - 1) * 16;
        EXPECT_GE(screen->card(QStringLiteral("Business Profile"))->width(), available / columns - 24) << width;
    }
}

TEST_F(SettingsScreenTest, EveryCardShowsItsWholeTitleAndSubtitleAtEveryWidth) {
    signIn(testUser());
    // These widths cover the layouts with four, two and one columns; 1100 is the narrowest window
    // with four and so has the tightest cards.
    for (int width : {1600, 1100, 900, 600}) {
        screen->resize(width, 900);
        QCoreApplication::processEvents();
        for (const SettingsCard& c : settingsCards()) {
            SettingsCardWidget* card = screen->card(QString::fromUtf8(c.title));
            ASSERT_TRUE(card);
            for (const char* text : {c.title, c.subtitle}) {
                const QString wanted = QString::fromUtf8(text);
                QLabel* label = nullptr;
                for (QLabel* l : card->findChildren<QLabel*>())
                    if (l->text() == wanted) label = l;
                ASSERT_TRUE(label) << text;
                const QFontMetrics metrics(label->font());
                // Measures the wrapped text at the label's present width. The height of 10000 is
                // just room to spare, so the result is what the text needs and not what it was
                // given.
                const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, wanted);
                EXPECT_LE(needed.height(), label->height()) << width << " " << text;
                // Wrapping breaks between words, so a single long word can be wider than the label
                // while the height still fits. Each word is therefore measured by itself.
                for (const QString& word : wanted.split(u' '))
                    EXPECT_LE(metrics.horizontalAdvance(word), label->width()) << width << " " << text;
            }
        }
    }
}

// An administrator is used because Tab skips disabled widgets, and the role-gated cards belong to
// the expected walk.
TEST_F(SettingsScreenTest, TabWalksTheCardsInReadingOrderAcrossGroups) {
    signIn(testUser(QStringLiteral("V1"), QStringLiteral("admin")));
    screen->activateWindow();
    // Without an active window no widget holds the focus, and the key presses below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    screen->card(QStringLiteral("Personal Profile"))->setFocus();
    QStringList walked{QStringLiteral("Personal Profile")};
    // Five steps after the starting card make six titles, enough to leave the first group and
    // enter the next.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* card = qobject_cast<SettingsCardWidget*>(QApplication::focusWidget());
        ASSERT_NE(card, nullptr) << i;
        walked << card->title();
    }
    EXPECT_EQ(walked, (QStringList{"Personal Profile", "Business Profile", "Access Control", "Shop Taxonomy",
                                   "Customer Base", "Vendor Registry"}));
}

TEST_F(SettingsScreenTest, AJobAsksFirstAndThenSaysWhatItDid) {
    signIn(testUser(QStringLiteral("V1"), QStringLiteral("admin")));
    // Opens the shop's database and adds a customer with a balance of 90 but no entries to account
    // for it, so a recalculation has to bring it to 0. Database work is done on the worker thread,
    // as the jobs do it.
    onWorker([&] {
        ctx->database().initialize(QStringLiteral("V1"));
        CustomersCompanion c;
        c.customerId = QStringLiteral("C1");
        c.vendorId = QStringLiteral("V1");
        c.name = QStringLiteral("Meena");
        c.outstandingBalance = 90.0;
        sql::insert(ctx->database().db()->connection(), c);
    });
    // Reads the stored value afresh at each call, so the checks see the database and not something
    // the screen remembers.
    const auto balance = [&] {
        return onWorker([&] {
            return ctx->database()
                .db()
                ->customerDao()
                .getCustomerById(QStringLiteral("V1"), QStringLiteral("C1"))
                ->outstandingBalance;
        });
    };

    // Cancel starts nothing.
    answerNextDialog(false);
    QTest::keyClick(screen->card(QStringLiteral("Recalculate Balances")), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(balance(), 90.0);
    EXPECT_EQ(SnackBar::current(screen.get()), nullptr);

    answerNextDialog(true);
    QTest::keyClick(screen->card(QStringLiteral("Recalculate Balances")), Qt::Key_Space);
    // One customer was wrong and no supplier exists, hence 1 and 0. The summary is awaited before
    // the balance is read, because it marks the end of the job.
    EXPECT_EQ(snackText(), QStringLiteral("Balances recalculated: 1 customer(s) and 0 supplier(s) corrected."));
    EXPECT_EQ(SnackBar::current(screen.get())->kind(), SnackBar::Kind::info);
    EXPECT_EQ(balance(), 0.0);

    answerNextDialog(true);
    QTest::mouseClick(screen->card(QStringLiteral("Rebuild Journal")), Qt::LeftButton);
    // The snack bar of the previous job may still be visible, and snackText() would return its
    // text at once. The wait is therefore for the new message itself.
    EXPECT_TRUE(processEventsUntil([&] {
        SnackBar* bar = SnackBar::current(screen.get());
        return bar && bar->text() == QStringLiteral("Journal is already complete — nothing to post.");
    }, kJobWaitMs));
}

TEST_F(SettingsScreenTest, AJobThatFailsSaysSoAfterItsPrefix) {
    signIn(testUser(QStringLiteral("V1"), QStringLiteral("admin")));
    // No shop file is open.
    answerNextDialog(true);
    QTest::keyClick(screen->card(QStringLiteral("Recalculate Stock")), Qt::Key_Return);
    // Compares the beginning only, since what follows is the text of the error and may vary.
    EXPECT_TRUE(processEventsUntil([&] {
        SnackBar* bar = SnackBar::current(screen.get());
        return bar && bar->text().startsWith(QStringLiteral("Recalculation failed: "));
    }, kJobWaitMs));
}

} // namespace
