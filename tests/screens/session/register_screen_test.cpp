#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "providers/session_services.h"
#include "screens/home/home_screen.h"
#include "screens/session/register_screen.h"
#include "services/session/account_service.h"
#include "support/named_child.h"
#include "support/log_capture.h"
#include "support/sign_in_fixture.h"
#include "widgets/busy_button.h"
#include "widgets/form_block.h"
#include "widgets/snack_bar.h"
#include "screens/session/session_routes.h"

namespace {

using Field = RegisterScreen::Field;

// A field's label and error line, held by the block the field stands in.
const FormBlock* blockOf(const RegisterScreen* screen, Field field) {
    // The cast works only while the field is a direct child of its block. Placing another widget
    // between them would make this null.
    auto* block = qobject_cast<const FormBlock*>(screen->field(field)->parentWidget());
    EXPECT_NE(block, nullptr);
    return block;
}
QLabel* labelOf(const RegisterScreen* screen, Field field) {
    // The field's object name is the key under which its block finds both the label and the error
    // line.
    return blockOf(screen, field)->label(screen->field(field)->objectName());
}
QLabel* errorOf(const RegisterScreen* screen, Field field) {
    return blockOf(screen, field)->errorLine(screen->field(field)->objectName());
}

class RegisterScreenTest : public SignInTest {
protected:
    // A registration token for `email`, got from the stand-in as the verification screen gets it.
    QString registrationToken(const QString& email) {
        // Two steps that must stay in this order: the request yields a session id and makes the
        // server create a code, then that code and that session id are exchanged for the token.
        // The code is read from the server's side, as no mail is opened here.
        AccountService* accounts = &context().session().accounts();
        const OtpSendResult sent =
            onWorker([&] { return accounts->requestOtp(OtpPurpose::registration, email, std::nullopt); });
        const QString code = server.lastCode(OtpPurpose::registration)->code;
        return onWorker([&] { return accounts->verifyOtp(code, sent.sessionId); }).token;
    }

    // Keeps the token in the fixture so that a test can compare it with the one sent. Returns null
    // when the router ends on another screen, so the tests check the result before using it.
    RegisterScreen* openRegister(int width = 1280, const QString& email = QStringLiteral("a@b.in")) {
        openApplication(width);
        token = registrationToken(email);
        router->push(kRegisterRoute, RegistrationExtra{email, token});
        return qobject_cast<RegisterScreen*>(router->currentScreen());
    }

    // Fills what the form requires, except the address, which is already there. The shop name and
    // location carry outer blanks so that trimming can be seen in the request.
    void fillValid(RegisterScreen* screen) {
        typeInto(screen->field(Field::shopName), QStringLiteral(" Sharma Traders "));
        typeInto(screen->field(Field::mobile), QStringLiteral("9876543210"));
        typeInto(screen->field(Field::password), QStringLiteral("secret1"));
        typeInto(screen->field(Field::location), QStringLiteral(" MG Road "));
        typeInto(screen->field(Field::pincode), QStringLiteral("560001"));
        // The full pincode starts a lookup that writes district and state. Typing those two before
        // it ends would let the answer overwrite them. A failed ASSERT leaves only this helper,
        // not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return !screen->isLookingUpPincode(); }));
        typeInto(screen->field(Field::district), QStringLiteral("Bengaluru Urban"));
        typeInto(screen->field(Field::state), QStringLiteral("Karnataka"));
    }

    // Presses "Register My Business" and waits for the answer.
    bool submit(RegisterScreen* screen) {
        namedChild<BusyButton>(screen, QStringLiteral("registerButton"))->click();
        // True means only that no registration is running any more. A form refused on the spot
        // gives true as well, so callers go on to check the request, the dialog or the bar.
        return waitUntil([&] { return !screen->isRegistering(); });
    }

    QList<QJsonObject> registerBodies() const {
        QList<QJsonObject> found;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path == QStringLiteral("/api/v1/auth/register"))
                found << QJsonDocument::fromJson(r.body).object();
        return found;
    }

    // Counts by the start of the path, whichever pincode was asked for.
    int pincodeRequests() const {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path.startsWith(QStringLiteral("/pincode/")) ? 1 : 0;
        return n;
    }

    // Replaces the server's answer with a 201 carrying this body. It is set for one request, so a
    // test that submits again sets it again.
    void answerRegisterWith(const QJsonObject& answer) {
        CloudStandinServer::Override canned;
        canned.status = 201;
        canned.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        canned.times = 1;
        server.setOverride("POST", QStringLiteral("/api/v1/auth/register"), canned);
    }

    QString token;
};

TEST_F(RegisterScreenTest, ArrangesOneColumnBelow900AndTwoFromThere) {
    struct Case {
        int width;
        bool twoColumns;
        QString shopLabel;
        int cardWidth;
    };
    // The breakpoint is tested on both sides. At 899 the card takes 95 percent of the width: 899 *
    // 0.95 = 854.05, cut to 854. At 900 it is 1000 wide, not 855, so the two-column card does not
    // shrink with the window.
    for (const Case& c : {Case{899, false, QStringLiteral("Business Name*"), int(899 * 0.95)},
                          Case{900, true, QStringLiteral("Shop Name*"), 1000}}) {
        SCOPED_TRACE(c.width);
        RegisterScreen* screen = openRegister(c.width);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->isTwoColumns(), c.twoColumns);
        EXPECT_EQ(labelOf(screen, Field::shopName)->text(), c.shopLabel);
        EXPECT_EQ(screen->card()->width(), c.cardWidth);
    }
    // Crossing the width while open rearranges the same inputs, keeping what was typed.
    RegisterScreen* screen = qobject_cast<RegisterScreen*>(router->currentScreen());
    // The screen is the one opened at 900, so it starts in two columns and the resize to 700
    // crosses the breakpoint downwards.
    typeInto(screen->field(Field::shopName), QStringLiteral("Kept"));
    window->resize(700, 800);
    ASSERT_TRUE(waitUntil([&] { return !screen->isTwoColumns(); }));
    EXPECT_EQ(labelOf(screen, Field::shopName)->text(), QStringLiteral("Business Name*"));
    EXPECT_EQ(screen->field(Field::shopName)->text(), QStringLiteral("Kept"));
    EXPECT_TRUE(screen->field(Field::shopName)->isVisible());
}

TEST_F(RegisterScreenTest, StartsWithTheVerifiedAddressAndAHiddenPassword) {
    RegisterScreen* screen = openRegister();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->field(Field::email)->text(), QStringLiteral("a@b.in"));
    // The token was issued for this address, so the user may not change it here.
    EXPECT_TRUE(screen->field(Field::email)->isReadOnly());
    EXPECT_EQ(namedChild<QAction>(screen, QStringLiteral("verifiedMark"))->toolTip(), QStringLiteral("Email verified"));
    EXPECT_EQ(screen->field(Field::password)->echoMode(), QLineEdit::Password);
    namedChild<QAction>(screen, QStringLiteral("passwordToggle"))->trigger();
    EXPECT_EQ(screen->field(Field::password)->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("registerHeaderLine"))->text(),
              QStringLiteral("Set up your business in minutes and start managing efficiently."));
}

TEST_F(RegisterScreenTest, RefusesWhatThePatternsRefuseAndSendsNothing) {
    RegisterScreen* screen = openRegister();
    ASSERT_NE(screen, nullptr);
    fillValid(screen);
    struct Case {
        const char* name;
        Field field;
        QString typed;
        QString message;
    };
    const QString gstin = QStringLiteral("Enter a valid 15-character GSTIN");
    const QString mobile = QStringLiteral("Enter a valid 10-digit mobile number");
    // Each row spoils one field. The GSTIN may be left empty, yet blanks are refused, and so is a
    // mobile number with a blank before its ten digits: neither is trimmed before matching. A
    // missing password has its own message, apart from one that is too short.
    const std::vector<Case> cases{
        {"GSTIN in small letters", Field::gstin, QStringLiteral("29abcde1234f1z5"), gstin},
        {"GSTIN of blanks", Field::gstin, QStringLiteral("   "), gstin},
        {"mobile from 5", Field::mobile, QStringLiteral("5123456789"), mobile},
        {"mobile of nine digits", Field::mobile, QStringLiteral("987654321"), mobile},
        {"mobile after a blank", Field::mobile, QStringLiteral(" 9876543210"), mobile},
        {"pincode of five", Field::pincode, QStringLiteral("56000"), QStringLiteral("Enter a valid 6-digit pincode")},
        {"shop name of blanks", Field::shopName, QStringLiteral("  "), QStringLiteral("This field is required")},
        {"no state", Field::state, QString(), QStringLiteral("This field is required")},
        {"no password", Field::password, QString(), QStringLiteral("Please enter password")},
        {"five characters", Field::password, QStringLiteral("abcde"), QStringLiteral("At least 6 characters required")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The valid text is put back at the end of the round, so each row is refused for its own
        // field and not for one left over.
        const QString before = screen->field(c.field)->text();
        typeInto(screen->field(c.field), c.typed);
        namedChild<BusyButton>(screen, QStringLiteral("registerButton"))->click();
        // Checked straight after the click, so the refusal has to happen within it, without going
        // to the server.
        EXPECT_FALSE(screen->isRegistering());
        EXPECT_TRUE(errorOf(screen, c.field)->isVisible());
        EXPECT_EQ(errorOf(screen, c.field)->text(), c.message);
        typeInto(screen->field(c.field), before);
    }
    // Gives a request that slipped out time to arrive. The check below then covers all ten rows at
    // once.
    QTest::qWait(50);
    EXPECT_TRUE(registerBodies().isEmpty());
}

TEST_F(RegisterScreenTest, SendsTrimmedValuesNullsForEmptyOptionalsAndThePasswordAsTyped) {
    // Starts before the application opens, so the log also covers the one-time code and the token
    // exchange.
    LogCapture capture;
    RegisterScreen* screen = openRegister();
    ASSERT_NE(screen, nullptr);
    fillValid(screen);
    // Six blanks are long enough for the password rule. They must arrive unchanged, while a
    // landmark of blanks counts as empty and is sent as null.
    typeInto(screen->field(Field::password), QStringLiteral("      "));
    typeInto(screen->field(Field::landmark), QStringLiteral("   "));
    ASSERT_TRUE(submit(screen));
    const auto bodies = registerBodies();
    ASSERT_EQ(bodies.size(), 1);
    const QJsonObject& body = bodies.first();
    EXPECT_EQ(body.value(QStringLiteral("businessName")).toString(), QStringLiteral("Sharma Traders"));
    EXPECT_EQ(body.value(QStringLiteral("email")).toString(), QStringLiteral("a@b.in"));
    EXPECT_EQ(body.value(QStringLiteral("password")).toString(), QStringLiteral("      "));
    EXPECT_EQ(body.value(QStringLiteral("location")).toString(), QStringLiteral("MG Road"));
    // The keys must be in the body with a JSON null. For a key left out, value() gives Undefined,
    // which isNull() does not accept; contains() tells the two cases apart in the report.
    for (const char* key : {"gstNumber", "landmark", "tradeLicense"}) {
        EXPECT_TRUE(body.contains(QLatin1String(key))) << key;
        EXPECT_TRUE(body.value(QLatin1String(key)).isNull()) << key;
    }
    EXPECT_EQ(body.value(QStringLiteral("registrationToken")).toString(), token);

    // The dialog shows the new administrator's id and signs in on "Complete Registration".
    QDialog* dialog = screen->successDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The server makes up the id, so the expected one is found there by address.
    const auto admins = server.users();
    QString adminId;
    for (const auto& u : admins)
        if (u.email == QStringLiteral("a@b.in")) adminId = u.userId;
    // Without this, an account that was never created would leave an empty id to compare with.
    ASSERT_FALSE(adminId.isEmpty());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("registeredUserId"))->text(), adminId);
    // Only this press signs in; until then the account exists but the session does not.
    dialog->findChild<QPushButton*>(QStringLiteral("completeRegistration"))->click();
    ASSERT_TRUE(waitUntil([&] { return router->location() == QStringLiteral("/"); }));
    ASSERT_TRUE(context().auth().currentUser().has_value());
    EXPECT_EQ(context().auth().currentUser()->userId, adminId);
    EXPECT_NE(qobject_cast<HomeScreen*>(router->currentScreen()), nullptr);

    const auto accessToken = terminal->store->read(QStringLiteral("auth_token"));
    ASSERT_TRUE(accessToken.has_value());
    const QString log = capture.joined();
    // The access token, the registration token and the password must stay out of the log. As the
    // password is six blanks, any log line with six spaces in a row fails here too, so padded
    // output would break this test.
    for (const QString& secret : {*accessToken, token, QStringLiteral("      ")})
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
    for (const auto& code : server.sentCodes()) EXPECT_FALSE(log.contains(code.code));
}

TEST_F(RegisterScreenTest, ARefusedRegistrationKeepsTheForm) {
    RegisterScreen* screen = openRegister();
    ASSERT_NE(screen, nullptr);
    fillValid(screen);
    CloudStandinServer::Override refusal;
    refusal.status = 409;
    refusal.body = R"({"message":"Shop already registered"})";
    // The refusal is set for one request only, like an error that a second try could get past.
    refusal.times = 1;
    server.setOverride("POST", QStringLiteral("/api/v1/auth/register"), refusal);
    ASSERT_TRUE(submit(screen));
    SnackBar* bar = SnackBar::current(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), SnackBar::Kind::error);
    // The server's reason has to be in the text, but the words around it are left free.
    EXPECT_TRUE(bar->text().contains(QStringLiteral("Shop already registered")));
    EXPECT_EQ(screen->successDialog(), nullptr);
    // The outer blanks are still there: trimming applies to what is sent, not to what the field
    // shows.
    EXPECT_EQ(screen->field(Field::shopName)->text(), QStringLiteral(" Sharma Traders "));
    EXPECT_TRUE(namedChild<BusyButton>(screen, QStringLiteral("registerButton"))->isEnabled());
}

TEST_F(RegisterScreenTest, TheDialogSignsInOnlyWithATokenAndNeverOnEscape) {
    struct Case {
        const char* name;
        QJsonObject answer;
        bool escape;
        QString userIdShown;
    };
    const QJsonObject user{{QStringLiteral("userId"), QStringLiteral("ADM000077")},
                           {QStringLiteral("vendorId"), QStringLiteral("VND-000077")},
                           {QStringLiteral("role"), QStringLiteral("ADMIN")}};
    // The first two answers lack the token, and the second lacks the user id too, so pressing the
    // button must not sign in. The third is complete, which leaves Escape as the only reason for
    // staying signed out.
    const std::vector<Case> cases{
        {"no token", QJsonObject{{QStringLiteral("user"), user}}, false, QStringLiteral("ADM000077")},
        {"no user id", QJsonObject{{QStringLiteral("user"), QJsonObject{}}}, false, QString()},
        {"escape", QJsonObject{{QStringLiteral("token"), QStringLiteral("access-777")}, {QStringLiteral("user"), user}},
         true, QStringLiteral("ADM000077")},
    };
    // One screen serves all the rows and is filled once, so the form must also survive each closed
    // dialog and be ready to submit again.
    RegisterScreen* screen = openRegister();
    ASSERT_NE(screen, nullptr);
    fillValid(screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerRegisterWith(c.answer);
        ASSERT_TRUE(submit(screen));
        QDialog* dialog = screen->successDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("registeredUserId"))->text(), c.userIdShown);
        if (c.escape) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            dialog->findChild<QPushButton*>(QStringLiteral("completeRegistration"))->click();
        }
        // successDialog() has to go back to null once the dialog closes, or the next round could
        // pick up the old one.
        ASSERT_TRUE(waitUntil([&] { return screen->successDialog() == nullptr; }));
        // A sign-in started by mistake would finish later than the dialog closes, so it gets a
        // moment to show itself.
        QTest::qWait(50);
        EXPECT_FALSE(context().auth().isLoggedIn());
        EXPECT_FALSE(terminal->store->read(QStringLiteral("auth_token")).has_value());
        EXPECT_EQ(router->currentScreen(), screen);
    }
}

TEST_F(RegisterScreenTest, ASessionThatCannotBeStoredIsShownAndTheScreenStays) {
    RegisterScreen* screen = openRegister();
    ASSERT_NE(screen, nullptr);
    fillValid(screen);
    // No shop to open a database for.
    answerRegisterWith(
        QJsonObject{{QStringLiteral("token"), QStringLiteral("access-778")},
                    {QStringLiteral("user"), QJsonObject{{QStringLiteral("userId"), QStringLiteral("ADM000078")}}}});
    ASSERT_TRUE(submit(screen));
    ASSERT_NE(screen->successDialog(), nullptr);
    screen->successDialog()->findChild<QPushButton*>(QStringLiteral("completeRegistration"))->click();
    // The bar appears some time after the press, so the wait accepts a null or hidden one and goes
    // on until an error is visible.
    ASSERT_TRUE(waitUntil([&] {
        SnackBar* bar = SnackBar::current(screen);
        return bar && bar->isVisible() && bar->kind() == SnackBar::Kind::error;
    }));
    EXPECT_FALSE(SnackBar::current(screen)->text().isEmpty());
    // The answer did hold a token, yet a session that could not be stored must not count as a
    // login.
    EXPECT_FALSE(context().auth().isLoggedIn());
    EXPECT_EQ(router->currentScreen(), screen);
}

TEST_F(RegisterScreenTest, TheSixthPincodeDigitFillsDistrictAndState) {
    RegisterScreen* screen = openRegister();
    ASSERT_NE(screen, nullptr);
    typeInto(screen->field(Field::district), QStringLiteral("typed district"));
    // Clears what opening the screen and getting the token left behind, so the counts start from
    // nothing.
    server.clearRequests();
    // Five digits must not start a lookup; the sixth, typed below, makes 110001 and starts exactly
    // one. Its answer also replaces the district typed above.
    typeInto(screen->field(Field::pincode), QStringLiteral("11000"));
    QTest::qWait(50);
    EXPECT_EQ(pincodeRequests(), 0);
    QTest::keyClicks(screen->field(Field::pincode), QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return screen->field(Field::district)->text() == QStringLiteral("New Delhi"); }));
    EXPECT_EQ(screen->field(Field::state)->text(), QStringLiteral("Delhi"));
    EXPECT_EQ(pincodeRequests(), 1);
    // A seventh key must not ask again, whether the field takes the digit or drops it.
    QTest::keyClicks(screen->field(Field::pincode), QStringLiteral("2"));
    QTest::qWait(100);
    EXPECT_EQ(pincodeRequests(), 1);
    EXPECT_FALSE(screen->isLookingUpPincode());
}

TEST_F(RegisterScreenTest, LoginHereReturnsToTheSignIn) {
    RegisterScreen* screen = openRegister();
    ASSERT_NE(screen, nullptr);
    namedChild<QPushButton>(screen, QStringLiteral("loginHere"))->click();
    // The whole stack is compared, so the register screen must be gone and not merely covered by
    // the sign-in.
    EXPECT_EQ(router->stackLocations(), QStringList{QStringLiteral("/login")});
}

} // namespace
