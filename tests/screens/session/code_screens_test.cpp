#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "screens/session/code_screen.h"
#include "screens/session/login_screen.h"
#include "screens/session/register_screen.h"
#include "screens/session/reset_password_screen.h"
#include "support/named_child.h"
#include "support/log_capture.h"
#include "support/sign_in_fixture.h"
#include "widgets/busy_button.h"
#include "widgets/form_block.h"
#include "screens/session/otp_code_step.h"
#include "widgets/snack_bar.h"
#include "screens/session/session_routes.h"

namespace {

class CodeScreensTest : public SignInTest {
protected:
    template <class Screen>
    Screen* current() {
        // The cast gives null when another kind of screen is on top, so a call also tests which
        // screen is shown. The result is valid for the moment of the call; after a navigation it
        // has to be asked for again.
        return qobject_cast<Screen*>(router->currentScreen());
    }

    // The login screen's "Create Account": the new-shop e-mail screen pushed over it.
    EmailVerificationScreen* openNewShop(int width = 1280) {
        openApplication(width);
        auto* login = current<LoginScreen>();
        // ASSERT_NE would not compile here, because it returns without a value and this method
        // returns a pointer. The failure is recorded instead and null handed on.
        EXPECT_NE(login, nullptr);
        if (!login) return nullptr;
        namedChild<QPushButton>(login, QStringLiteral("createAccountButton"))->click();
        // Read straight after the click, without a wait, so the button has to push its screen
        // before click() returns.
        return current<EmailVerificationScreen>();
    }

    ForgotPasswordScreen* openForgot() {
        openApplication();
        auto* login = current<LoginScreen>();
        EXPECT_NE(login, nullptr);
        if (!login) return nullptr;
        namedChild<QPushButton>(login, QStringLiteral("forgotPasswordButton"))->click();
        return current<ForgotPasswordScreen>();
    }

    // Presses the send button and waits for the answer.
    bool send(CodeScreen* screen) {
        // The click has to raise the sending flag before it returns; otherwise the wait below
        // would end at once, before an answer came.
        namedChild<BusyButton>(screen, QStringLiteral("sendCodeButton"))->click();
        // True means that an answer arrived, not that it was a good one. A refused request also
        // ends the sending, as with "Account not found" further down, so callers check codeSent()
        // where success matters.
        return waitUntil([&] { return !screen->isSending(); });
    }

    // Types `code` into the boxes from the first, as a person does.
    static void typeCode(CodeScreen* screen, const QString& code) {
        OtpCodeStep* step = namedChild<OtpCodeStep>(screen, QStringLiteral("codeStep"));
        // Just the first box is focused by hand. Each key then goes to whichever widget holds the
        // focus at that moment, so the helper relies on the boxes passing the focus on: "123"
        // fills boxes 0 to 2 and leaves the focus in box 3. Digits already in the boxes are not
        // cleared here.
        step->digitField(0)->setFocus(Qt::OtherFocusReason);
        for (const QChar c : code) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }

    static QString snackText(QWidget* anchor, SnackBar::Kind kind) {
        SnackBar* bar = SnackBar::current(anchor);
        // A missing bar, a hidden bar and a bar of another kind all give an empty string, so one
        // comparison with the expected text checks presence, visibility and kind together.
        if (!bar || !bar->isVisible() || bar->kind() != kind) return QString();
        return bar->text();
    }

    // The JSON bodies the stand-in received on an auth path, in order.
    QList<QJsonObject> bodies(const QString& authPath) const {
        QList<QJsonObject> found;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path == QStringLiteral("/api/v1/auth/") + authPath)
                found << QJsonDocument::fromJson(r.body).object();
        return found;
    }

    // Nothing secret of the flow reached the log: the codes the stand-in sent, the tokens the
    // terminal spent and the passwords given.
    void expectNothingSecretLogged(const LogCapture& capture, QStringList secrets) {
        for (const auto& code : server.sentCodes()) secrets << code.code << code.sessionId;
        for (const auto& r : server.requests()) {
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            // A key that is absent from a body gives an undefined value, which isString() turns
            // away, so one list of keys serves the different requests.
            for (const char* key : {"registrationToken", "resetToken", "verifyEmailToken", "otp", "newPassword"})
                if (body.value(QLatin1String(key)).isString()) secrets << body.value(QLatin1String(key)).toString();
        }
        const QString log = capture.joined();
        for (const QString& secret : secrets) {
            // Every string contains the empty one, so an empty secret would fail the check on any
            // log. Trimming decides just whether to skip: a password such as "  abc1 " is still
            // searched for with its blanks.
            if (secret.trimmed().isEmpty()) continue;
            EXPECT_FALSE(log.contains(secret)) << "logged: " << secret.toStdString();
        }
    }
};

TEST_F(CodeScreensTest, NewShopSendsTheTrimmedAddressAndCountsDownToResend) {
    // Set up before the application opens, so that the whole flow is captured.
    LogCapture capture;
    EmailVerificationScreen* screen = openNewShop();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("codeScreenLine"))->text(), QStringLiteral("Enter your shop email address to receive a verification code."));
    // isHidden() reads the widget's own state, whereas isVisible() would also depend on its
    // parents being shown.
    EXPECT_TRUE(namedChild<OtpCodeStep>(screen, QStringLiteral("codeStep"))->isHidden());
    typeInto(screen->inputField(), QStringLiteral(" a@b.in "));
    ASSERT_TRUE(send(screen));
    ASSERT_TRUE(screen->codeSent());
    ASSERT_EQ(bodies(QStringLiteral("otp/send")).size(), 1);
    // The whole object is compared, so an additional field in the request would fail the test as
    // well as a wrong one.
    EXPECT_EQ(bodies(QStringLiteral("otp/send")).first(),
              (QJsonObject{{QStringLiteral("purpose"), QStringLiteral("REGISTRATION")},
                           {QStringLiteral("email"), QStringLiteral("a@b.in")}}));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("codeScreenLine"))->text(), QStringLiteral("Enter the 6-digit code sent to a***@b.in"));
    EXPECT_FALSE(screen->inputField()->isEnabled());
    EXPECT_TRUE(namedChild<BusyButton>(screen, QStringLiteral("sendCodeButton"))->isHidden());

    OtpCodeStep* step = namedChild<OtpCodeStep>(screen, QStringLiteral("codeStep"));
    EXPECT_TRUE(step->countdownTimer()->isActive());
    EXPECT_EQ(step->countdownTimer()->interval(), 1000);
    EXPECT_EQ(step->countdownLabel()->text(), QStringLiteral("Resend code in 0:60"));
    EXPECT_TRUE(step->resendButton()->isHidden());
    // Ticks are made by hand to avoid waiting a real minute, and no event loop runs between them,
    // so the timer cannot add its own. The first goes from 60 to 59, the next 58 reach 1, and the
    // last one reaches 0, which swaps the label for the resend button and stops the timer.
    step->tick();
    EXPECT_EQ(step->countdownLabel()->text(), QStringLiteral("Resend code in 0:59"));
    for (int i = 0; i < 58; ++i) step->tick();
    EXPECT_EQ(step->countdownLabel()->text(), QStringLiteral("Resend code in 0:01"));
    EXPECT_TRUE(step->resendButton()->isHidden());
    step->tick();
    EXPECT_TRUE(step->countdownLabel()->isHidden());
    EXPECT_FALSE(step->resendButton()->isHidden());
    EXPECT_FALSE(step->countdownTimer()->isActive());

    // A resend keeps what was typed and starts the wait again, for the same address.
    typeCode(screen, QStringLiteral("123"));
    step->resendButton()->click();
    // A resend raises the same sending flag as the first send, so it is awaited in the same way.
    ASSERT_TRUE(waitUntil([&] { return !screen->isSending(); }));
    ASSERT_EQ(bodies(QStringLiteral("otp/send")).size(), 2);
    EXPECT_EQ(bodies(QStringLiteral("otp/send")).last().value(QStringLiteral("email")).toString(),
              QStringLiteral("a@b.in"));
    EXPECT_EQ(step->code(), QStringLiteral("123"));
    EXPECT_EQ(step->countdownLabel()->text(), QStringLiteral("Resend code in 0:60"));
    EXPECT_TRUE(step->resendButton()->isHidden());

    // The newest code is the one that counts; a right one replaces the screen by the form.
    const auto code = server.lastCode(QStringLiteral("REGISTRATION"));
    ASSERT_TRUE(code.has_value());
    // The "123" kept by the resend has to go first, so that the six digits of the code are typed
    // into empty boxes.
    step->clearCode();
    typeCode(screen, code->code);
    step->verifyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return current<RegisterScreen>() != nullptr; }));
    // The e-mail screen is no longer on the stack, so the form lies directly over the login
    // screen.
    EXPECT_EQ(router->stackLocations(), (QStringList{QStringLiteral("/login"), QStringLiteral("/register")}));
    auto* form = current<RegisterScreen>();
    EXPECT_EQ(form->field(RegisterScreen::Field::email)->text(), QStringLiteral("a@b.in"));
    EXPECT_TRUE(form->field(RegisterScreen::Field::email)->isReadOnly());
    expectNothingSecretLogged(capture, {});
}

TEST_F(CodeScreensTest, NewShopChecksTheAddressBeforeSending) {
    EmailVerificationScreen* screen = openNewShop();
    ASSERT_NE(screen, nullptr);
    struct Case {
        const char* typed;
        QString message;
    };
    for (const Case& c :
         {Case{"", QStringLiteral("Email is required")}, Case{"   ", QStringLiteral("Email is required")},
          Case{"a@b", QStringLiteral("Enter a valid email address")},
          Case{"a b@c.in", QStringLiteral("Enter a valid email address")}}) {
        SCOPED_TRACE(c.typed);
        typeInto(screen->inputField(), QString::fromLatin1(c.typed));
        namedChild<BusyButton>(screen, QStringLiteral("sendCodeButton"))->click();
        // Checked right after the click: the address is judged before a request starts, so there
        // is no answer to wait for.
        EXPECT_FALSE(screen->isSending());
        EXPECT_TRUE(namedChild<FormBlock>(screen, QStringLiteral("codeScreenFields"))->errorLine(QStringLiteral("input"))->isVisible());
        EXPECT_EQ(namedChild<FormBlock>(screen, QStringLiteral("codeScreenFields"))->errorLine(QStringLiteral("input"))->text(), c.message);
    }
    // Runs the event loop for a moment, so that a request started by mistake could reach the
    // server before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(unlockCodeRequests(), 0);
}

TEST_F(CodeScreensTest, CodeBoxesMoveTheFocusAndEnableVerifyAtSixDigits) {
    EmailVerificationScreen* screen = openNewShop();
    ASSERT_NE(screen, nullptr);
    typeInto(screen->inputField(), QStringLiteral("shop@new.in"));
    ASSERT_TRUE(send(screen));
    OtpCodeStep* step = namedChild<OtpCodeStep>(screen, QStringLiteral("codeStep"));
    // The focus is waited for, as it may reach the first box slightly after the sending has ended.
    ASSERT_TRUE(waitUntil([&] { return step->digitField(0)->hasFocus(); }));
    EXPECT_FALSE(step->verifyButton()->isEnabled());

    // Five digits fill boxes 0 to 4 and leave the focus in box 5, the last one, which is still
    // empty.
    typeCode(screen, QStringLiteral("12345"));
    EXPECT_EQ(step->code(), QStringLiteral("12345"));
    EXPECT_TRUE(step->digitField(5)->hasFocus());
    EXPECT_FALSE(step->verifyButton()->isEnabled());
    QTest::keyClicks(step->digitField(5), QStringLiteral("6"));
    EXPECT_TRUE(step->verifyButton()->isEnabled());
    EXPECT_TRUE(step->digitField(5)->hasFocus()); // the last box keeps it

    // Emptying a box steps back; in the first box the focus stays.
    QTest::keyClick(step->digitField(5), Qt::Key_Backspace);
    EXPECT_TRUE(step->digitField(4)->hasFocus());
    EXPECT_FALSE(step->verifyButton()->isEnabled());
    step->digitField(0)->setFocus(Qt::OtherFocusReason);
    // Backspace removes the character before the cursor, so the cursor is first moved behind the
    // digit.
    QTest::keyClick(step->digitField(0), Qt::Key_End);
    QTest::keyClick(step->digitField(0), Qt::Key_Backspace);
    EXPECT_TRUE(step->digitField(0)->hasFocus());

    // A pasted run keeps its first digit; letters are dropped.
    step->digitField(0)->insert(QStringLiteral("987654"));
    EXPECT_EQ(step->digitField(0)->text(), QStringLiteral("9"));
    // This box was emptied by the first Backspace, so an empty text afterwards shows that the
    // letter was refused, and the focus has no reason to move.
    step->digitField(5)->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(step->digitField(5), QStringLiteral("x"));
    EXPECT_EQ(step->digitField(5)->text(), QString());
    EXPECT_TRUE(step->digitField(5)->hasFocus());
}

TEST_F(CodeScreensTest, ARefusedCodeShowsTheMessageAndEmptiesTheBoxes) {
    EmailVerificationScreen* screen = openNewShop();
    ASSERT_NE(screen, nullptr);
    typeInto(screen->inputField(), QStringLiteral("shop@new.in"));
    ASSERT_TRUE(send(screen));
    OtpCodeStep* step = namedChild<OtpCodeStep>(screen, QStringLiteral("codeStep"));
    // Moves the countdown to 0:59, so that the check after the refusal can tell a wait that went
    // on from one that started again at 0:60.
    step->tick();
    const auto sent = server.lastCode(QStringLiteral("REGISTRATION"));
    ASSERT_TRUE(sent.has_value());
    // Picks a code certain to differ from the one sent: 000000, or 111111 if the server happened
    // to send 000000.
    const QString wrong = sent->code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    typeCode(screen, wrong);
    step->verifyButton()->click();
    // Read before the event loop runs again, while the answer is still outstanding. The disabled
    // button keeps a second click from sending the code twice.
    EXPECT_TRUE(screen->isVerifying());
    EXPECT_FALSE(step->verifyButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !screen->isVerifying(); }));

    EXPECT_EQ(snackText(screen, SnackBar::Kind::error), QStringLiteral("Invalid OTP. Please try again."));
    for (int i = 0; i < OtpCodeStep::kLength; ++i) EXPECT_EQ(step->digitField(i)->text(), QString()) << i;
    EXPECT_TRUE(step->digitField(0)->hasFocus());
    // A refusal clears the digits and nothing else: the address stays locked, the countdown runs
    // on and the same screen stays on top.
    EXPECT_FALSE(screen->inputField()->isEnabled());
    EXPECT_EQ(step->countdownLabel()->text(), QStringLiteral("Resend code in 0:59"));
    EXPECT_TRUE(step->countdownTimer()->isActive());
    EXPECT_EQ(current<EmailVerificationScreen>(), screen);
}

TEST_F(CodeScreensTest, ExistingAccountSendsTheNameAsGivenAndVerifiesTheAddress) {
    LogCapture capture;
    openApplication();
    // The name travels as it came, blanks and case included.
    router->push(kVerifyExistingEmailRoute, QStringLiteral(" Ram "));
    auto* untrimmed = current<VerifyExistingEmailScreen>();
    ASSERT_NE(untrimmed, nullptr);
    // This screen gets its name from the route and has no input field, so inputField() is null
    // here and must not be typed into.
    EXPECT_EQ(untrimmed->inputField(), nullptr);
    ASSERT_TRUE(send(untrimmed));
    ASSERT_EQ(bodies(QStringLiteral("otp/send")).size(), 1);
    EXPECT_EQ(bodies(QStringLiteral("otp/send")).first(),
              (QJsonObject{{QStringLiteral("purpose"), QStringLiteral("EMAIL_VERIFICATION")},
                           {QStringLiteral("credential"), QStringLiteral(" Ram ")}}));
    EXPECT_EQ(snackText(untrimmed, SnackBar::Kind::error), QStringLiteral("Account not found"));
    EXPECT_FALSE(untrimmed->codeSent());
    // Takes the refused screen away before the route is pushed again with another name.
    router->maybePop();

    // An account whose address is still unverified. It has to be on the server before the send,
    // since an unknown name is refused as shown above.
    CloudStandinServer::User pending;
    pending.userId = QStringLiteral("CSHNEW001");
    pending.password = QStringLiteral("pass1234");
    pending.vendorId = demo.vendorId;
    pending.role = QStringLiteral("CASHIER");
    pending.emailVerified = false;
    server.addUser(pending);
    router->push(kVerifyExistingEmailRoute, QStringLiteral("CSHNEW001"));
    auto* screen = current<VerifyExistingEmailScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(send(screen));
    ASSERT_TRUE(screen->codeSent());
    const auto code = server.lastCode(QStringLiteral("EMAIL_VERIFICATION"));
    ASSERT_TRUE(code.has_value());
    typeCode(screen, code->code);
    namedChild<OtpCodeStep>(screen, QStringLiteral("codeStep"))->verifyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return router->location() == QStringLiteral("/login"); }));
    EXPECT_EQ(router->depth(), 1);
    // The snack bar is looked up on the login screen, because the screen that verified the code
    // has left the stack by now.
    EXPECT_EQ(snackText(router->currentScreen(), SnackBar::Kind::success),
              QStringLiteral("Email verified! You can now log in."));
    EXPECT_EQ(bodies(QStringLiteral("verify-email")).size(), 1);
    // Checks the server's own record too, so the success message is backed by a change to the
    // account.
    EXPECT_TRUE(server.user(QStringLiteral("CSHNEW001"))->emailVerified);
    expectNothingSecretLogged(capture, {pending.password});
}

TEST_F(CodeScreensTest, ForgotPasswordChecksAndCapitalisesTheUserId) {
    ForgotPasswordScreen* screen = openForgot();
    ASSERT_NE(screen, nullptr);
    const QString refused = QStringLiteral("User ID must be 9 characters (e.g. ADM123456)");
    struct Case {
        const char* typed;
        QString message;
    };
    // The refused IDs each break the format in one way: ADM12345 has 8 characters, 1DM123456 has 9
    // but starts with a digit, and ADM1234567 has 10.
    for (const Case& c : {Case{"", QStringLiteral("Please enter your User ID")},
                          Case{"  ", QStringLiteral("Please enter your User ID")}, Case{"ADM12345", refused},
                          Case{"1DM123456", refused}, Case{"ADM1234567", refused}}) {
        SCOPED_TRACE(c.typed);
        typeInto(screen->inputField(), QString::fromLatin1(c.typed));
        namedChild<BusyButton>(screen, QStringLiteral("sendCodeButton"))->click();
        EXPECT_FALSE(screen->isSending());
        EXPECT_EQ(namedChild<FormBlock>(screen, QStringLiteral("codeScreenFields"))->errorLine(QStringLiteral("input"))->text(), c.message);
    }
    QTest::qWait(50);
    EXPECT_TRUE(bodies(QStringLiteral("otp/send")).isEmpty());

    // The blanks are cut and the letters capitalised before both the check and the request, so "
    // adm123456 " passes and travels as ADM123456.
    typeInto(screen->inputField(), QStringLiteral(" adm123456 "));
    ASSERT_TRUE(send(screen));
    ASSERT_EQ(bodies(QStringLiteral("otp/send")).size(), 1);
    EXPECT_EQ(bodies(QStringLiteral("otp/send")).first(),
              (QJsonObject{{QStringLiteral("purpose"), QStringLiteral("PASSWORD_RESET")},
                           {QStringLiteral("credential"), QStringLiteral("ADM123456")}}));
    // The message left by the last refused ID must be gone once a valid one is sent.
    EXPECT_FALSE(namedChild<FormBlock>(screen, QStringLiteral("codeScreenFields"))->errorLine(QStringLiteral("input"))->isVisible());
}

TEST_F(CodeScreensTest, ForgotAndResetSetTheNewPasswordAsTyped) {
    LogCapture capture;
    ForgotPasswordScreen* forgot = openForgot();
    ASSERT_NE(forgot, nullptr);
    // Lower case on purpose, to take the capitalising through a complete flow.
    typeInto(forgot->inputField(), demo.userId.toLower());
    ASSERT_TRUE(send(forgot));
    ASSERT_TRUE(forgot->codeSent());
    // An ID was typed, not an address, so the masked address shown here cannot have come from the
    // input field.
    EXPECT_EQ(namedChild<QLabel>(forgot, QStringLiteral("codeScreenLine"))->text(),
              QStringLiteral("A reset code was sent to the shop's registered email:\no***@demo-store.test"));
    const auto code = server.lastCode(QStringLiteral("PASSWORD_RESET"));
    ASSERT_TRUE(code.has_value());
    typeCode(forgot, code->code);
    namedChild<OtpCodeStep>(forgot, QStringLiteral("codeStep"))->verifyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return current<ResetPasswordScreen>() != nullptr; }));
    EXPECT_EQ(router->stackLocations(), (QStringList{QStringLiteral("/login"), QStringLiteral("/reset-password")}));

    auto* reset = current<ResetPasswordScreen>();
    EXPECT_EQ(namedChild<QLineEdit>(reset, QStringLiteral("newPasswordField"))->echoMode(), QLineEdit::Password);
    EXPECT_EQ(namedChild<QLineEdit>(reset, QStringLiteral("confirmPasswordField"))->echoMode(), QLineEdit::Password);
    // An empty expected error means that the field is accepted and its error line stays empty.
    struct Case {
        const char* name;
        QString password;
        QString confirmation;
        QString passwordError;
        QString confirmationError;
    };
    // "abcde" fails on length alone, as both fields agree. "abcdef" is long enough, but its
    // confirmation has one more blank at the end, which shows that the two are compared without
    // trimming.
    const std::vector<Case> cases{
        {"nothing", QString(), QString(), QStringLiteral("Password is required"),
         QStringLiteral("Please confirm your password")},
        {"five characters", QStringLiteral("abcde"), QStringLiteral("abcde"),
         QStringLiteral("At least 6 characters required"), QString()},
        {"a trailing blank", QStringLiteral("abcdef"), QStringLiteral("abcdef "), QString(),
         QStringLiteral("Passwords do not match")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typeInto(namedChild<QLineEdit>(reset, QStringLiteral("newPasswordField")), c.password);
        typeInto(namedChild<QLineEdit>(reset, QStringLiteral("confirmPasswordField")), c.confirmation);
        namedChild<BusyButton>(reset, QStringLiteral("resetPasswordButton"))->click();
        EXPECT_FALSE(reset->isSubmitting());
        EXPECT_EQ(namedChild<FormBlock>(reset, QStringLiteral("resetFields"))->errorLine(QStringLiteral("password"))->isVisible(), !c.passwordError.isEmpty());
        EXPECT_EQ(namedChild<FormBlock>(reset, QStringLiteral("resetFields"))->errorLine(QStringLiteral("password"))->text(), c.passwordError);
        EXPECT_EQ(namedChild<FormBlock>(reset, QStringLiteral("resetFields"))->errorLine(QStringLiteral("confirmation"))->text(), c.confirmationError);
    }
    EXPECT_TRUE(bodies(QStringLiteral("password/reset")).isEmpty());

    // A refused reset keeps the fields and the token for the next try.
    const QString password = QStringLiteral("  abc1 ");
    typeInto(namedChild<QLineEdit>(reset, QStringLiteral("newPasswordField")), password);
    typeInto(namedChild<QLineEdit>(reset, QStringLiteral("confirmPasswordField")), password);
    // Replaces the answer to one reset request, after which the server handles the path itself
    // again. The message is made up here, so finding it in the snack bar shows that the screen
    // passes on the server's words.
    CloudStandinServer::Override refusal;
    refusal.status = 400;
    refusal.body = R"({"message":"The reset service is busy"})";
    refusal.times = 1;
    server.setOverride("POST", QStringLiteral("/api/v1/auth/password/reset"), refusal);
    namedChild<BusyButton>(reset, QStringLiteral("resetPasswordButton"))->click();
    EXPECT_TRUE(reset->isSubmitting());
    ASSERT_TRUE(waitUntil([&] { return !reset->isSubmitting(); }));
    EXPECT_EQ(snackText(reset, SnackBar::Kind::error), QStringLiteral("The reset service is busy"));
    EXPECT_EQ(namedChild<QLineEdit>(reset, QStringLiteral("newPasswordField"))->text(), password);
    EXPECT_EQ(namedChild<QLineEdit>(reset, QStringLiteral("confirmPasswordField"))->text(), password);
    EXPECT_EQ(router->location(), QStringLiteral("/reset-password"));

    // Pressed again without retyping, so the retry depends on the fields and the token having
    // survived the refusal.
    namedChild<BusyButton>(reset, QStringLiteral("resetPasswordButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return router->location() == QStringLiteral("/login"); }));
    EXPECT_EQ(router->depth(), 1);
    EXPECT_EQ(snackText(router->currentScreen(), SnackBar::Kind::success),
              QStringLiteral("Password reset successfully. Please login."));
    const auto sent = bodies(QStringLiteral("password/reset"));
    // The refused attempt was recorded as well, so entry 0 is the refusal and entry 1 the accepted
    // reset. Equal tokens show that the retry needed no new code.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value(QStringLiteral("resetToken")), sent[1].value(QStringLiteral("resetToken")));
    EXPECT_EQ(sent[1].value(QStringLiteral("newPassword")).toString(), password);
    EXPECT_EQ(server.user(demo.userId)->password, password);
    // Covers the old password as well as the new one, besides the codes and tokens gathered from
    // the server.
    expectNothingSecretLogged(capture, {password, demo.password});
}

TEST_F(CodeScreensTest, BackToLoginReturnsToTheSignIn) {
    EmailVerificationScreen* screen = openNewShop();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("backToLogin"))->text(), QStringLiteral("Back to Login"));
    namedChild<QPushButton>(screen, QStringLiteral("backToLogin"))->click();
    EXPECT_EQ(router->stackLocations(), QStringList{QStringLiteral("/login")});

    // The same button is tried on a screen pushed by the router instead of opened from a login
    // button; both ways have to end with the login screen alone on the stack.
    router->push(kVerifyExistingEmailRoute, QStringLiteral("CSHNEW001"));
    auto* existing = current<VerifyExistingEmailScreen>();
    ASSERT_NE(existing, nullptr);
    namedChild<QPushButton>(existing, QStringLiteral("backToLogin"))->click();
    EXPECT_EQ(router->stackLocations(), QStringList{QStringLiteral("/login")});
    EXPECT_NE(current<LoginScreen>(), nullptr);
}

TEST_F(CodeScreensTest, TheCardIs480WideFrom800AndNineTenthsBelow) {
    // The two widths lie on either side of the limit. At 799 the card takes nine tenths, 719.1 cut
    // to 719; at 800 it is 480, so the card is narrower in the wider window. The application is
    // opened anew for each, as the width is given on opening.
    for (const int width : {799, 800}) {
        SCOPED_TRACE(width);
        EmailVerificationScreen* screen = openNewShop(width);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->card()->width(), width >= 800 ? 480 : int(width * 0.9));
    }
}

} // namespace
