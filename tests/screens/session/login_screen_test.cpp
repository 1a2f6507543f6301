/*
 * Drives the login screen through the real application: a test types into the form, signs in
 * against a local test server, and then checks the router, the session, the saved identifier and
 * the requests the server received. Sign-in runs in the background, so the tests wait for a
 * visible result before checking what follows from it. Server overrides, conflicts and stored
 * preferences must be in place before the step that meets them. The last test builds its own
 * context instead, because it needs a data folder that cannot be used.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "screens/session/login_screen.h"
#include "screens/home/home_screen.h"
#include "screens/session/system_health_bar.h"
#include "screens/session/code_screen.h"
#include "support/named_child.h"
#include "support/fixtures.h"
#include "services/shell/terminology_service.h"
#include "support/sign_in_fixture.h"
#include "widgets/busy_button.h"
#include "widgets/form_block.h"
#include "screens/session/session_unlock_dialog.h"
#include "widgets/snack_bar.h"

namespace {

// Adds the login screen's own helpers to the sign-in fixture, from which the tests take the
// server, the demo user, the router and the window.
class LoginScreenTest : public SignInTest {
protected:
    // Opens the application and gives the login screen it lands on.
    LoginScreen* openLogin(int width = 1280) {
        openApplication(width);
        // The cast gives null when another screen is showing, so callers check the pointer before
        // using it. An ASSERT cannot be used here, as the function returns a value.
        auto* screen = qobject_cast<LoginScreen*>(router->currentScreen());
        EXPECT_EQ(router->location(), QStringLiteral("/login"));
        return screen;
    }

    // Signs in by keyboard. It does not wait, so a caller can look at the busy state straight
    // after the key press.
    static void pressEnterInPassword(LoginScreen* screen) {
        namedChild<QLineEdit>(screen, QStringLiteral("passwordField"))->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(namedChild<QLineEdit>(screen, QStringLiteral("passwordField")), Qt::Key_Return);
    }

    // No value means that no sign-in has stored an identifier. Tests use this both to see that a
    // sign-in has finished and to prove that a failed one left nothing behind.
    std::optional<QString> savedIdentifier() {
        return context().preferences().getString(LoginScreen::kLastIdentifierKey);
    }
};

TEST_F(LoginScreenTest, SignsInOnceForTwoQuickEntersAndLandsOnHome) {
    LoginScreen* screen = openLogin();
    ASSERT_NE(screen, nullptr);
    // The surrounding blanks must reach neither the server nor the saved identifier; both are
    // compared with the bare user id below.
    typeInto(namedChild<QLineEdit>(screen, QStringLiteral("identifierField")), QStringLiteral("  ") + demo.userId + QStringLiteral("  "));
    typeInto(namedChild<QLineEdit>(screen, QStringLiteral("passwordField")), demo.password);
    namedChild<QLineEdit>(screen, QStringLiteral("identifierField"))->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(namedChild<QLineEdit>(screen, QStringLiteral("identifierField")), Qt::Key_Return);
    EXPECT_FALSE(screen->isBusy()); // Enter in the identifier does not sign in

    pressEnterInPassword(screen);
    // Checked before events are processed again: the screen must turn busy within the key press,
    // or a quick second Enter would start another sign-in.
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(namedChild<BusyButton>(screen, QStringLiteral("loginButton"))->isEnabled());
    EXPECT_TRUE(namedChild<BusyButton>(screen, QStringLiteral("loginButton"))->isBusy());
    // The second Enter and the click both arrive while the first sign-in is running. The request
    // count of 1 further down shows that they were ignored.
    pressEnterInPassword(screen);
    namedChild<BusyButton>(screen, QStringLiteral("loginButton"))->click(); // disabled: does nothing

    ASSERT_TRUE(waitUntil([&] { return router->location() == QStringLiteral("/"); }));
    // The identifier is saved as the sign-in ends, which may be just after the session moved the
    // router on.
    ASSERT_TRUE(waitUntil([&] { return savedIdentifier().has_value(); }));
    EXPECT_EQ(savedIdentifier(), demo.userId);
    EXPECT_EQ(loginRequests(), 1);
    EXPECT_EQ(lastLoginBody().value(QStringLiteral("username")).toString(), demo.userId);
    ASSERT_TRUE(context().auth().currentUser().has_value());
    EXPECT_EQ(context().auth().currentUser()->userId, demo.userId);
    ASSERT_NE(qobject_cast<HomeScreen*>(router->currentScreen()), nullptr);
    // A depth of 1 means home took the place of the login screen, so there is no login form to go
    // back to.
    EXPECT_EQ(router->depth(), 1);
}

// The cloud refused the session (another device signed in with the account): the counter is
// signed out and its sign-in screen says why, until someone signs in again.
TEST_F(LoginScreenTest, ACounterWhoseSessionWasTakenOverIsToldWhyOnTheSignInScreen) {
    LoginScreen* screen = openLogin();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(namedChild<QLabel>(screen, QStringLiteral("signOutNotice"))->isVisible());
    // Signs in through the service and not the form. The router still moves to home, which shows
    // that it follows the session and not the screen's own button.
    const LoginResult signedIn = onWorker([&] { return context().auth().login(demo.userId, demo.password); });
    ASSERT_TRUE(signedIn.success) << signedIn.message.toStdString();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<HomeScreen*>(router->currentScreen()) != nullptr; }));

    // The order matters: the access token is made useless first, then the refresh is set to be
    // refused, and only then is the cloud called. That call has to try a refresh, and the 401 it
    // gets ends the session.
    server.revokeAccessTokens();
    CloudStandinServer::Override refused;
    refused.status = 401;
    refused.body = R"({"message":"Invalid refresh token"})";
    server.setOverride("POST", QStringLiteral("/api/v1/auth/refresh"), refused);
    onWorker([&] { context().auth().stampCloudSync(); });
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginScreen*>(router->currentScreen()) != nullptr; }));
    // The login screen is looked up again, because the one from before the sign-in was replaced by
    // home and its pointer must not be used any more.
    auto* shown = qobject_cast<LoginScreen*>(router->currentScreen());
    ASSERT_TRUE(waitUntil([&] { return namedChild<QLabel>(shown, QStringLiteral("signOutNotice"))->isVisible(); }));
    EXPECT_EQ(namedChild<QLabel>(shown, QStringLiteral("signOutNotice"))->text(),
              QStringLiteral("Signed out: this account was signed in on another device."));
}

// Blanks are judged differently in the two fields. In the identifier they count as nothing typed,
// while a password of three blanks is valid and is sent as those three blanks.
TEST_F(LoginScreenTest, ValidatesOnlyWhenSigningInAndSendsThePasswordAsTyped) {
    // An empty expected error means the field is accepted, so a case with both errors empty is one
    // that has to reach the server.
    struct Case {
        const char* name;
        QString identifier;
        QString password;
        QString identifierError;
        QString passwordError;
    };
    // The order is used too: the first case leaves both errors showing, and the second expects the
    // password error gone once a password is typed and the form is submitted again.
    const std::vector<Case> cases = {
        {"nothing typed", QString(), QString(), QStringLiteral("Please enter username"),
         QStringLiteral("Please enter password")},
        {"identifier of blanks", QStringLiteral("   "), QStringLiteral("secret"),
         QStringLiteral("Please enter username"), QString()},
        {"no password", QStringLiteral("DEMO-ADMIN"), QString(), QString(), QStringLiteral("Please enter password")},
        {"password of blanks", QStringLiteral("DEMO-ADMIN"), QStringLiteral("   "), QString(), QString()},
    };
    LoginScreen* screen = openLogin();
    ASSERT_NE(screen, nullptr);
    const FormBlock* fields = namedChild<FormBlock>(screen, QStringLiteral("loginFields"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen and the server are shared by the cases, so earlier requests are dropped to
        // make the count and the last body belong to this case.
        server.clearRequests();
        typeInto(namedChild<QLineEdit>(screen, QStringLiteral("identifierField")), c.identifier);
        typeInto(namedChild<QLineEdit>(screen, QStringLiteral("passwordField")), c.password);
        // Comparing addresses picks out the first case; this works because the loop variable is a
        // reference into the vector. Only then has no earlier submit left an error line visible.
        if (&c == &cases.front()) {
            // Nothing is checked while typing.
            EXPECT_FALSE(fields->errorLine(QStringLiteral("identifier"))->isVisible());
            EXPECT_FALSE(fields->errorLine(QStringLiteral("password"))->isVisible());
        }
        namedChild<BusyButton>(screen, QStringLiteral("loginButton"))->click();
        const bool valid = c.identifierError.isEmpty() && c.passwordError.isEmpty();
        EXPECT_EQ(fields->errorLine(QStringLiteral("identifier"))->isVisible(), !c.identifierError.isEmpty());
        EXPECT_EQ(fields->errorLine(QStringLiteral("password"))->isVisible(), !c.passwordError.isEmpty());
        if (!c.identifierError.isEmpty()) {
            EXPECT_EQ(fields->errorLine(QStringLiteral("identifier"))->text(), c.identifierError);
        }
        if (!c.passwordError.isEmpty()) {
            EXPECT_EQ(fields->errorLine(QStringLiteral("password"))->text(), c.passwordError);
        }
        // The screen is busy exactly when validation passed, since a refused form never starts a
        // sign-in.
        EXPECT_EQ(screen->isBusy(), valid);
        if (valid) {
            // Waits for the answer before going on, so that the next case does not type into a
            // busy form and the request body is there to be read.
            ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
            EXPECT_EQ(lastLoginBody().value(QStringLiteral("password")).toString(), c.password);
        } else {
            // Gives a request sent by mistake time to arrive; a count taken at once could be 0
            // merely because it was too early.
            QTest::qWait(50);
            EXPECT_EQ(loginRequests(), 0);
        }
    }
}

// A refused sign-in must leave the user able to correct the entry: both fields keep their text and
// the button works again.
TEST_F(LoginScreenTest, WrongPasswordShowsTheMessageAndKeepsTheFields) {
    LoginScreen* screen = openLogin();
    ASSERT_NE(screen, nullptr);
    typeInto(namedChild<QLineEdit>(screen, QStringLiteral("identifierField")), demo.userId);
    typeInto(namedChild<QLineEdit>(screen, QStringLiteral("passwordField")), QStringLiteral("not-the-password"));
    pressEnterInPassword(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));

    SnackBar* bar = SnackBar::current(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->kind(), SnackBar::Kind::error);
    EXPECT_EQ(bar->text(), QStringLiteral("Invalid credentials"));
    EXPECT_EQ(router->location(), QStringLiteral("/login"));
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("identifierField"))->text(), demo.userId);
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("passwordField"))->text(), QStringLiteral("not-the-password"));
    EXPECT_TRUE(namedChild<BusyButton>(screen, QStringLiteral("loginButton"))->isEnabled());
    // Only a sign-in that succeeds stores the identifier, so a mistyped one is not offered at the
    // next start.
    EXPECT_FALSE(savedIdentifier().has_value());
    EXPECT_FALSE(context().auth().isLoggedIn());
}

// The answer arrives while another screen covers the login screen. The busy state has to be
// cleared all the same, or the user would come back to a form that cannot be used.
TEST_F(LoginScreenTest, AScreenPushedOverItDuringTheSignInDoesNotLeaveItBusy) {
    LoginScreen* screen = openLogin();
    ASSERT_NE(screen, nullptr);
    typeInto(namedChild<QLineEdit>(screen, QStringLiteral("identifierField")), demo.userId);
    typeInto(namedChild<QLineEdit>(screen, QStringLiteral("passwordField")), QStringLiteral("not-the-password"));
    pressEnterInPassword(screen);
    ASSERT_TRUE(screen->isBusy());
    namedChild<QPushButton>(screen, QStringLiteral("forgotPasswordButton"))->click();
    EXPECT_EQ(router->location(), QStringLiteral("/forgot-password"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    ASSERT_TRUE(router->maybePop());
    // The same screen object is expected, not a fresh one, as a new screen would be idle anyway
    // and prove nothing.
    EXPECT_EQ(router->currentScreen(), screen);
    EXPECT_TRUE(namedChild<BusyButton>(screen, QStringLiteral("loginButton"))->isEnabled());
}

TEST_F(LoginScreenTest, UnverifiedAddressLeadsToItsVerificationWithTheTrimmedIdentifier) {
    CloudStandinServer::User pending;
    pending.userId = QStringLiteral("CSH-NEW1");
    pending.password = QStringLiteral("pass1234");
    pending.vendorId = demo.vendorId;
    pending.role = QStringLiteral("CASHIER");
    pending.fullName = QStringLiteral("New Cashier");
    // The password is right, so this flag alone sends the sign-in to the verification screen
    // instead of home.
    pending.emailVerified = false;
    server.addUser(pending);

    LoginScreen* screen = openLogin();
    ASSERT_NE(screen, nullptr);
    typeInto(namedChild<QLineEdit>(screen, QStringLiteral("identifierField")), QStringLiteral(" CSH-NEW1 "));
    typeInto(namedChild<QLineEdit>(screen, QStringLiteral("passwordField")), pending.password);
    pressEnterInPassword(screen);
    ASSERT_TRUE(waitUntil([&] { return router->location() == QStringLiteral("/verify-existing-email"); }));
    auto* verify = qobject_cast<VerifyExistingEmailScreen*>(router->currentScreen());
    ASSERT_NE(verify, nullptr);
    EXPECT_EQ(verify->username(), QStringLiteral("CSH-NEW1"));
    // Pushed on top: going back returns to the filled form.
    EXPECT_EQ(router->stackLocations(),
              (QStringList{QStringLiteral("/login"), QStringLiteral("/verify-existing-email")}));
    // Verification is still to be done, so this does not count as a completed sign-in and nothing
    // is stored.
    EXPECT_FALSE(savedIdentifier().has_value());
}

TEST_F(LoginScreenTest, OpensWithTheLastIdentifierWhenOneIsStored) {
    struct Case {
        const char* name;
        std::optional<QString> stored;
    };
    // The stored case runs first, so the second one also shows that removing the preference really
    // leaves the field empty.
    for (const Case& c : {Case{"stored", QStringLiteral("DEMO-ADMIN")}, Case{"none stored", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        // Each case opens the application anew, and the preference is set before openLogin(),
        // because the screen fills the field when it opens.
        window.reset();
        router.reset();
        if (c.stored)
            context().preferences().setString(LoginScreen::kLastIdentifierKey, *c.stored);
        else
            context().preferences().remove(LoginScreen::kLastIdentifierKey);
        LoginScreen* screen = openLogin();
        ASSERT_NE(screen, nullptr);
        // The stored identifier may arrive after the screen is shown, so the test waits for it.
        // With none stored there is nothing to wait for, and the short pause below gives an
        // unwanted late fill time to show.
        if (c.stored) {
            ASSERT_TRUE(waitUntil([&] { return !namedChild<QLineEdit>(screen, QStringLiteral("identifierField"))->text().isEmpty(); }));
        }
        QTest::qWait(50);
        EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("identifierField"))->text(), c.stored.value_or(QString()));
        EXPECT_TRUE(namedChild<QLineEdit>(screen, QStringLiteral("passwordField"))->text().isEmpty());
        // The first field holds the focus, so typing starts at once.
        EXPECT_TRUE(namedChild<QLineEdit>(screen, QStringLiteral("identifierField"))->hasFocus());
        EXPECT_FALSE(namedChild<QLineEdit>(screen, QStringLiteral("passwordField"))->hasFocus());
        // A new user's id typed at once replaces the stored one rather than being appended to it.
        QTest::keyClicks(namedChild<QLineEdit>(screen, QStringLiteral("identifierField")), QStringLiteral("CASHIER-2"));
        EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("identifierField"))->text(), QStringLiteral("CASHIER-2"));
    }
}

TEST_F(LoginScreenTest, LayoutFollowsTheWindowWidth) {
    struct Case {
        int width;
        LoginScreen::Layout layout;
        int cardWidth;
        // Shares of the brand panel and the form in the card. The narrow layout shows no brand
        // panel, so its case leaves this at zero and the check is skipped.
        std::pair<int, int> stretch;
    };
    // Widths on both sides of each switch, at 800 and 1100. Below 800 the card takes nine tenths
    // of the window, cut to a whole number: 799 * 0.9 = 719.1 gives 719. From 800 up its width is
    // fixed at 800, then 1000.
    const std::vector<Case> cases = {
        {799, LoginScreen::Layout::mobile, int(799 * 0.9), {}},
        {800, LoginScreen::Layout::desktopEven, 800, {5, 5}},
        {1099, LoginScreen::Layout::desktopEven, 800, {5, 5}},
        {1100, LoginScreen::Layout::desktopWide, 1000, {6, 4}},
    };
    // Opened once and then resized, so the layout has to change on a live screen and not just be
    // right when built.
    LoginScreen* screen = openLogin(1280);
    ASSERT_NE(screen, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        window->resize(c.width, 760);
        // Lets the resize and the new layout take effect before anything is measured.
        QApplication::processEvents();
        EXPECT_EQ(screen->layout(), c.layout);
        EXPECT_EQ(namedChild<QFrame>(screen, QStringLiteral("loginCard"))->width(), c.cardWidth);
        const bool mobile = c.layout == LoginScreen::Layout::mobile;
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("mobileHeading"))->isVisible(), mobile);
        EXPECT_EQ(namedChild<QWidget>(screen, QStringLiteral("brandPanel"))->isVisible(), !mobile);
        if (!mobile) {
            EXPECT_EQ(screen->panelStretch(), c.stretch);
            const double share = double(namedChild<QWidget>(screen, QStringLiteral("brandPanel"))->width()) / namedChild<QFrame>(screen, QStringLiteral("loginCard"))->width();
            // For the widest case 6 / (6 + 4) = 0.6, so the panel should take about 600 of the
            // card's 1000 pixels. The tolerance of 0.02 leaves room for borders and rounding.
            EXPECT_NEAR(share, double(c.stretch.first) / (c.stretch.first + c.stretch.second), 0.02);
        }
    }
    // The loop ends at 1100, where this heading is hidden; its text can be read regardless.
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("mobileHeading"))->text(), QStringLiteral("Welcome Back"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("brandLine"))->text(),
              context().terminology().getString(TermKey::pharmacyManagement) +
                  QStringLiteral(". Elevate your business with our comprehensive ERP solution."));
}

TEST_F(LoginScreenTest, SessionConflictOpensTheUnlockDialogAndCancellingLeavesTheForm) {
    // Set up before the sign-in, because it is the next login request that gets the conflict.
    conflictOnNextLogin(heldByCounter());
    LoginScreen* screen = openLogin();
    ASSERT_NE(screen, nullptr);
    typeInto(namedChild<QLineEdit>(screen, QStringLiteral("identifierField")), QStringLiteral(" ") + demo.userId);
    typeInto(namedChild<QLineEdit>(screen, QStringLiteral("passwordField")), demo.password);
    pressEnterInPassword(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->unlockDialog() && screen->unlockDialog()->isVisible(); }));
    SessionUnlockDialog* dialog = screen->unlockDialog();
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(namedChild<QLabel>(dialog, QStringLiteral("unlockHeaderLine"))->text(), QStringLiteral("Your account is active on FRONT-COUNTER"));
    EXPECT_EQ(SnackBar::current(screen), nullptr); // the conflict's message is not shown

    namedChild<QPushButton>(dialog, QStringLiteral("cancelUnlock"))->click();
    // The screen gives null for the dialog once it is closed, which is how the test knows that
    // cancelling is complete.
    ASSERT_TRUE(waitUntil([&] { return !screen->unlockDialog(); }));
    EXPECT_EQ(router->location(), QStringLiteral("/login"));
    // The leading blank is still there: trimming applies to what is sent, and the field keeps what
    // the user typed.
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("identifierField"))->text(), QStringLiteral(" ") + demo.userId);
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("passwordField"))->text(), demo.password);
    EXPECT_FALSE(savedIdentifier().has_value());
    EXPECT_FALSE(context().auth().isLoggedIn());
    // Opening the dialog must not ask for a code by itself; that happens only when the user
    // presses the send button.
    EXPECT_EQ(unlockCodeRequests(), 0);
}

TEST_F(LoginScreenTest, UnlockSignInCompletesTheSignIn) {
    conflictOnNextLogin(heldByCounter());
    LoginScreen* screen = openLogin();
    ASSERT_NE(screen, nullptr);
    typeInto(namedChild<QLineEdit>(screen, QStringLiteral("identifierField")), demo.userId + QStringLiteral("  "));
    typeInto(namedChild<QLineEdit>(screen, QStringLiteral("passwordField")), demo.password);
    pressEnterInPassword(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->unlockDialog() && screen->unlockDialog()->isVisible(); }));
    // A QPointer turns null if the dialog is deleted, which a plain pointer would not show while
    // events are processed in the waits below.
    QPointer<SessionUnlockDialog> dialog = screen->unlockDialog();

    namedChild<BusyButton>(dialog, QStringLiteral("sendUnlockCode"))->click();
    // Both conditions are needed: the code stage has to be reached and the request finished before
    // the code can be typed.
    ASSERT_TRUE(waitUntil([&] { return dialog->stage() == UnlockStage::otp && !dialog->isBusy(); }));
    // The code is taken from the server's record of what it issued, together with the session id
    // it belongs to.
    const auto code = server.lastCode(OtpPurpose::sessionUnlock);
    ASSERT_TRUE(code.has_value());
    // Keyboard focus only takes hold in an active window, so the dialog is activated and waited
    // for before the code field gets the focus.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    dialog->codeField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(dialog->codeField(), code->code);
    QTest::keyClick(dialog->codeField(), Qt::Key_Return);

    ASSERT_TRUE(waitUntil([&] { return router->location() == QStringLiteral("/"); }));
    ASSERT_TRUE(waitUntil([&] { return savedIdentifier().has_value(); }));
    EXPECT_EQ(savedIdentifier(), demo.userId);
    ASSERT_TRUE(context().auth().currentUser().has_value());
    EXPECT_EQ(context().auth().currentUser()->userId, demo.userId);
    // The last login request is the repeated one, made with the code. It has to carry the code,
    // its session id and the trimmed user name together.
    const QJsonObject body = lastLoginBody();
    EXPECT_EQ(body.value(QStringLiteral("unlockOtp")).toString(), code->code);
    EXPECT_EQ(body.value(QStringLiteral("unlockSessionId")).toString(), code->sessionId);
    EXPECT_EQ(body.value(QStringLiteral("username")).toString(), demo.userId);
}

TEST_F(LoginScreenTest, LocalStorageIsProbedInTheDataFolderNotInDocuments) {
    // A home without a Documents folder, as a Linux machine may have it.
    TempFolder home;
    const QByteArray previousHome = qgetenv("HOME");
    // Changed before the screen opens, since the storage check starts with it, and put back as
    // soon as that check has ended.
    qputenv("HOME", home.path().toLocal8Bit());
    LoginScreen* screen = openLogin();
    ASSERT_NE(screen, nullptr);
    SystemHealthBar* bar = namedChild<SystemHealthBar>(screen, QStringLiteral("systemHealthBar"));
    ASSERT_TRUE(waitUntil([&] { return bar->storageStatus() != CheckStatus::checking; }));
    qputenv("HOME", previousHome);
    EXPECT_EQ(bar->storageStatus(), CheckStatus::ok);
    // The check must neither need nor create a Documents folder, and the line below makes sure its
    // probe file is removed from the data folder.
    EXPECT_FALSE(QDir(home.path()).exists(QStringLiteral("Documents")));
    EXPECT_FALSE(QFile::exists(QDir(context().dataFolder()).filePath(SystemHealthBar::kProbeFileName)));
}

TEST(LoginScreenStorage, ADataFolderThatCannotBeWrittenIsAnError) {
    // A path taken by a plain file: no folder can be made there, even by root.
    TempFolder folder;
    const QString taken = folder.file(QStringLiteral("taken"));
    {
        // The inner block closes the file before the context is given its path.
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    AppContext::Roots roots;
    roots.dataFolder = taken;
    // Preferences live in the folder that does work, so the data folder is the only thing that can
    // fail here.
    roots.preferences = std::make_unique<Preferences>(folder.path());
    roots.secureStore = std::make_unique<MemorySecureStore>();
    roots.clock = std::make_shared<FixedClock>();
    roots.cloudBase = QUrl(QStringLiteral("http://127.0.0.1:9"));
    roots.installedVersion = QStringLiteral("1.0.0");
    // The roots own their preferences and secure store through unique pointers, so they can only
    // be moved in.
    AppContext context(std::move(roots));
    {
        // The screen lives in an inner block so that it is destroyed before the context it refers
        // to, and before the waits below.
        LoginScreen screen(context);
        screen.show();
        SystemHealthBar* bar = namedChild<SystemHealthBar>(&screen, QStringLiteral("systemHealthBar"));
        ASSERT_TRUE(processEventsUntil([&] { return bar->storageStatus() != CheckStatus::checking; }, 15000));
        EXPECT_EQ(bar->storageStatus(), CheckStatus::error);
        EXPECT_EQ(bar->storageMessage(), QStringLiteral("Storage not accessible"));
    }
    // Work started by the screen may still be running on the shared pool or in the auth service.
    // Both are waited for while the context and the folder still exist, as they are destroyed at
    // the end of the test.
    QThreadPool::globalInstance()->waitForDone();
    context.auth().waitForBackgroundWork();
}

} // namespace
