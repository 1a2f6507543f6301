#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "screens/session/session_unlock_dialog.h"
#include "support/named_child.h"
#include "support/sign_in_fixture.h"
#include "utils/system_time.h"
#include "widgets/busy_button.h"
#include "widgets/error_banner.h"
#include "screens/session/otp_box.h"
#include "screens/session/otp_boxes.h"
#include "widgets/stat_tile.h"
#include "widgets/theme_tones.h"

namespace {

// Ages are cut, never rounded: 59 * 60 + 59 = 3599 seconds is still "59m ago", and 47 hours is "1d
// ago" because the second day is not complete. The rows sit on both sides of each change of unit,
// so a shifted limit fails by name.
TEST(SessionUnlockText, TimeAgoCutsToWholeUnits) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
    struct Case {
        qint64 secondsAgo;
        QString expected;
    };
    const std::vector<Case> cases = {
        {59, "Just now"},
        {60, "1m ago"},
        {59 * 60 + 59, "59m ago"},
        {3600, "1h ago"},
        {23 * 3600 + 59 * 60, "23h ago"},
        {24 * 3600, "1d ago"},
        {47 * 3600, "1d ago"},
        {-3600, "Just now"},
    };
    // A negative secondsAgo puts the moment after now: -3600 becomes now plus one hour. Such a
    // future time has to read "Just now" and not a negative age, as happens when two clocks
    // disagree.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        EXPECT_EQ(SessionUnlockDialog::timeAgo(now.addSecs(-c.secondsAgo), now), c.expected);
        // The same moment written in another zone is the same age.
        EXPECT_EQ(SessionUnlockDialog::timeAgo(now.addSecs(-c.secondsAgo).toOffsetFromUtc(19800), now), c.expected);
    }
    // A missing time has its own text, so it cannot be mistaken for a fresh "Just now".
    EXPECT_EQ(SessionUnlockDialog::timeAgo(std::nullopt, now), QStringLiteral("Not recorded"));
}

// Covers three independent lookups. Role names are matched without regard to case, a role without
// a label of its own is shown in capitals, and a missing role falls back to "User". Of the roles
// listed, just admin and manager count as synced with the cloud, which later decides the wording
// of the sync tile.
TEST(SessionUnlockText, RolesAndOperatingSystems) {
    struct RoleCase {
        std::optional<QString> role;
        QString label;
        bool synced;
    };
    const std::vector<RoleCase> roles = {
        {QStringLiteral("admin"), "Admin", true},
        {QStringLiteral("MANAGER"), "Manager", true},
        {QStringLiteral("Cashier"), "Cashier", false},
        {QStringLiteral("delivery_person"), "DELIVERY_PERSON", false},
        {QString(), "User", false},
        {std::nullopt, "User", false},
    };
    for (const RoleCase& c : roles) {
        // The role is optional, so the trace needs a substitute text for the row that has none.
        SCOPED_TRACE(c.role.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(SessionUnlockDialog::roleLabel(c.role), c.label);
        EXPECT_EQ(SessionUnlockDialog::isCloudSynced(c.role), c.synced);
    }

    struct OsCase {
        std::optional<QString> os;
        OsIcon icon;
    };
    // Operating system names arrive as free text with versions, so the rows check that a family is
    // recognised inside a longer name. "ChromeOS" guards against matching on "OS" alone: it must
    // get the general devices icon, the same as a missing name.
    const std::vector<OsCase> systems = {
        {QStringLiteral("Microsoft Windows 11"), OsIcon::windowsLaptop},
        {QStringLiteral("macOS 14"), OsIcon::macLaptop},
        {QStringLiteral("Mac OS X"), OsIcon::macLaptop},
        {QStringLiteral("Android 14"), OsIcon::smartphone},
        {QStringLiteral("iPadOS 17"), OsIcon::iphone},
        {QStringLiteral("Ubuntu Linux"), OsIcon::desktop},
        {QStringLiteral("ChromeOS"), OsIcon::devices},
        {std::nullopt, OsIcon::devices},
    };
    for (const OsCase& c : systems) {
        SCOPED_TRACE(c.os.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(SessionUnlockDialog::osIcon(c.os), c.icon);
    }

    // The pairs stand on both sides of the two limits, 500 and 900. Below 500 the expected widths
    // fit 95 per cent of the window cut to whole pixels: 499 * 0.95 = 474.05 gives 474. From 500
    // the width is 460, and from 900 it is 480, so it drops from 474 to 460 at the first limit.
    for (const auto& [window, width] :
         std::vector<std::pair<int, int>>{{400, 380}, {499, 474}, {500, 460}, {899, 460}, {900, 480}})
        EXPECT_EQ(SessionUnlockDialog::widthFor(window), width) << window;
}

// Adds the steps shared by the dialog tests to the sign-in fixture, which supplies the server, the
// demo account and the application context used below.
class SessionUnlockDialogTest : public SignInTest {
protected:
    // A conflict as the session reports it for the demo administrator, last seen two and a half hours
    // before the dialog's clock: the clock is corrected by every cloud answer, which may come in while
    // a dialog is open, so an age right on a whole hour could be told either way.
    LoginResult conflict(std::optional<QString> role = QStringLiteral("ADMIN")) {
        LoginResult r;
        r.sessionConflict = true;
        r.serverResponded = true;
        r.message = QStringLiteral("Account is active on another device.");
        r.role = std::move(role);
        r.conflictDeviceName = QStringLiteral("FRONT-COUNTER");
        // The model repeats the device name on purpose: the dialog then hides its model line. A
        // test that wants the line visible has to set a different model.
        r.conflictDeviceModel = QStringLiteral("FRONT-COUNTER");
        r.conflictDeviceOs = QStringLiteral("Microsoft Windows 11");
        // This is 9000 seconds back, which is cut to "2h ago". The clock may move by almost half
        // an hour either way before that text changes. The time is taken from the same clock
        // service the dialog receives, so both sides share one correction.
        r.sessionLastSeenAt = context().systemTime().now().addSecs(-2 * 3600 - 1800);
        return r;
    }

    // Builds the dialog, shows it and hands it to the test, which owns it. The window has to be
    // active because later steps depend on keyboard focus. The check is an EXPECT because a fatal
    // ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<SessionUnlockDialog> makeDialog(const LoginResult& result) {
        auto dialog = std::make_unique<SessionUnlockDialog>(context().auth(), context().systemTime(), result,
                                                            demo.userId, demo.password);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    // Sends a code and waits for the code stage.
    void sendCode(SessionUnlockDialog& dialog) {
        namedChild<BusyButton>(&dialog, QStringLiteral("sendUnlockCode"))->click();
        // The wait relies on the dialog being busy as soon as the click returns; otherwise it
        // would end before the server had answered. A fatal assertion here ends this helper and
        // not the calling test, so callers check for themselves that a code was issued.
        ASSERT_TRUE(waitUntil([&] { return !dialog.isBusy(); }));
        ASSERT_EQ(dialog.stage(), UnlockStage::otp) << dialog.errorText().value_or(QString()).toStdString();
    }

    // Submits from the keyboard, as the alternative to clicking the verify button. The focus is
    // set explicitly because a click on a button may have moved it away from the field.
    static void enter(SessionUnlockDialog& dialog) {
        dialog.codeField()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(dialog.codeField(), Qt::Key_Return);
    }

    // Reads the digits from the drawn boxes and not from the line edit, so a test can tell when
    // the two fall out of step. The list has kLength entries, with an empty string for a box
    // without a digit.
    static QStringList digits(SessionUnlockDialog& dialog) {
        QStringList shown;
        for (int i = 0; i < OtpBoxes::kLength; ++i) shown << namedChild<OtpBoxes>(&dialog, QStringLiteral("codeBoxes"))->box(i)->digit();
        return shown;
    }
};

// Runs one dialog per login result and compares header, tiles and colours. The rows differ in
// role, in known device details and in whether a sync time exists, since those decide what is
// shown.
TEST_F(SessionUnlockDialogTest, ShowsWhoHoldsTheSession) {
    struct Case {
        const char* name;
        LoginResult result;
        QString headerLine;
        bool deviceTile;
        bool modelShown;
        QString lastSync;
        QColor lastSyncColour;
        QString lastOnline;
    };
    // Has neither device name nor times, so the dialog must fall back to "another device", hide
    // the device tile and say that nothing was recorded.
    LoginResult bare;
    bare.sessionConflict = true;
    bare.role = QStringLiteral("cashier");
    LoginResult synced = conflict(QStringLiteral("manager"));
    // Against the dialog's clock and an hour inside the day, so a slow run cannot make it "2d ago".
    synced.lastCloudSyncedAt = context().systemTime().now().addSecs(-3 * 86400 - 3600);
    // Differs from the device name set by conflict(), which is what makes the model line appear.
    synced.conflictDeviceModel = QStringLiteral("ThinkCentre M70");
    // A missing sync time reads in two ways. An administrator belongs to a synced role, so the
    // absence means "Never synced"; a cashier does not, so it means "No record". Both use the
    // danger colour. In the last row 3 * 86400 + 3600 seconds is cut to "3d ago" and turns to the
    // success colour.
    const std::vector<Case> cases = {
        {"administrator never synced", conflict(), "Your account is active on FRONT-COUNTER", true, false,
         "Never synced", tone::danger, "2h ago"},
        {"cashier on an unknown device", bare, "Your account is active on another device", false, false, "No record",
         tone::danger, "Not recorded"},
        {"manager synced three days ago", synced, "Your account is active on FRONT-COUNTER", true, true, "3d ago",
         tone::success, "2h ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = makeDialog(c.result);
        EXPECT_EQ(namedChild<QLabel>(&*dialog, QStringLiteral("unlockHeaderLine"))->text(), c.headerLine);
        // isVisible() is true only if the parents are shown as well, so this check and the next
        // one depend on makeDialog() having shown the window.
        EXPECT_EQ(namedChild<QFrame>(&*dialog, QStringLiteral("deviceTile"))->isVisible(), c.deviceTile);
        EXPECT_EQ(namedChild<QLabel>(&*dialog, QStringLiteral("deviceModel"))->isVisible(), c.modelShown);
        EXPECT_EQ(namedChild<StatTile>(&*dialog, QStringLiteral("syncTile"))->value(), c.lastSync);
        EXPECT_EQ(namedChild<StatTile>(&*dialog, QStringLiteral("syncTile"))->valueColour(), c.lastSyncColour);
        EXPECT_EQ(namedChild<StatTile>(&*dialog, QStringLiteral("roleTile"))->value(), SessionUnlockDialog::roleLabel(c.result.role));
        EXPECT_EQ(namedChild<StatTile>(&*dialog, QStringLiteral("onlineTile"))->value(), c.lastOnline);
        // The details stage and the code stage each have a child named "errorBanner". The search
        // therefore starts from the "info" frame, so that it cannot find the banner of the other
        // stage.
        EXPECT_FALSE(namedChild<ErrorBanner>(namedChild<QFrame>(&*dialog, QStringLiteral("info")), QStringLiteral("errorBanner"))->isVisible());
    }
}

TEST_F(SessionUnlockDialogTest, AgesAreToldAgainstTheServerCorrectedClock) {
    // The device clock runs five hours behind the cloud; the session's times are the cloud's.
    const QDateTime device = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
    // The device clock is set before the correction is made, and both before conflict() and the
    // dialog read the time. The corrected now is device + 5 h.
    terminal->clock->set(device);
    context().systemTime().syncWithServer(device.addSecs(5 * 3600));
    LoginResult held = conflict(QStringLiteral("manager"));
    // Seen at device - 1 h, which is 6 hours before the corrected now; synced at device + 4 h,
    // which is 1 hour before it. Measured against the uncorrected device clock these would read
    // "1h ago" and "Just now", so a dialog that ignored the correction fails on both tiles.
    held.sessionLastSeenAt = device.addSecs(-3600);
    held.lastCloudSyncedAt = device.addSecs(4 * 3600);

    auto dialog = makeDialog(held);
    EXPECT_EQ(namedChild<StatTile>(&*dialog, QStringLiteral("onlineTile"))->value(), QStringLiteral("6h ago"));
    EXPECT_EQ(namedChild<StatTile>(&*dialog, QStringLiteral("syncTile"))->value(), QStringLiteral("1h ago"));
}

// The field must filter both ways of input, typing and pasting, and the boxes must follow its
// text. One dialog serves the whole table, so each row first sets the field to its own starting
// text.
TEST_F(SessionUnlockDialogTest, CodeFieldKeepsSixDigitsOnly) {
    struct Case {
        const char* name;
        QString before;
        QString typedOrPasted;
        bool paste;
        QString kept;
    };
    const std::vector<Case> cases = {
        {"letters dropped", QString(), QStringLiteral("1a2b3"), false, QStringLiteral("123")},
        {"paste with dashes and blanks", QString(), QStringLiteral("12-34 56"), true, QStringLiteral("123456")},
        {"paste of eight digits", QString(), QStringLiteral("12345678"), true, QStringLiteral("123456")},
        {"typing into a full code", QStringLiteral("654321"), QStringLiteral("9"), false, QStringLiteral("654321")},
    };
    auto dialog = makeDialog(conflict());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* field = dialog->codeField();
        field->setText(c.before);
        field->setFocus(Qt::OtherFocusReason);
        // Moves the cursor to the end without selecting. With a selection the typed "9" would
        // replace the full code instead of being refused by it.
        field->end(false);
        if (c.paste) {
            // A paste goes through the application's clipboard and arrives as one piece. This
            // shows that separators are removed before the length is cut: "12-34 56" has eight
            // characters but still keeps six digits.
            QApplication::clipboard()->setText(c.typedOrPasted);
            field->paste();
        } else {
            QTest::keyClicks(field, c.typedOrPasted);
        }
        EXPECT_EQ(field->text(), c.kept);
        // Builds the six expected boxes from the kept text: "123" gives 1, 2, 3 and three empty
        // strings.
        QStringList expected;
        for (int i = 0; i < OtpBoxes::kLength; ++i) expected << (i < c.kept.size() ? QString(c.kept[i]) : QString());
        EXPECT_EQ(digits(*dialog), expected);
    }
    // setText() leaves the cursor at the end, so Backspace removes the "2" and the second box
    // becomes the next one to fill.
    dialog->codeField()->setText(QStringLiteral("12"));
    QTest::keyClick(dialog->codeField(), Qt::Key_Backspace);
    EXPECT_EQ(digits(*dialog), (QStringList{"1", "", "", "", "", ""}));
    // The box after the last digit is the active one while the field has the focus.
    EXPECT_EQ(namedChild<OtpBoxes>(&*dialog, QStringLiteral("codeBoxes"))->box(1)->look(), OtpBox::Look::active);
    EXPECT_EQ(namedChild<OtpBoxes>(&*dialog, QStringLiteral("codeBoxes"))->box(0)->look(), OtpBox::Look::filled);
}

// Follows one dialog through an incomplete code, a wrong code and the right code. A wrong code is
// an error the user can correct in place, so the stage and the session must survive it.
TEST_F(SessionUnlockDialogTest, UnlocksWithTheCodeAfterAWrongOne) {
    auto dialog = makeDialog(conflict());
    sendCode(*dialog);
    const auto sent = server.lastCode(OtpPurpose::sessionUnlock);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(dialog->unlockSessionId(), sent->sessionId);
    EXPECT_EQ(namedChild<QLabel>(&*dialog, QStringLiteral("otpHeaderLine"))->text(), QStringLiteral("Code sent to ") + *dialog->maskedEmail());
    EXPECT_TRUE(dialog->maskedEmail()->contains(QLatin1String("***")));
    // The focus moves on the event loop's next turn after the stage changes.
    EXPECT_TRUE(waitUntil([&] { return dialog->codeField()->hasFocus(); }));

    // Five digits: nothing is sent, every box turns red, and the sixth digit clears the error.
    const QString wrong = sent->code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    QTest::keyClicks(dialog->codeField(), wrong.left(5));
    // Later checks compare with this count and not with zero, so login requests made earlier do
    // not matter.
    const int loginsBefore = loginRequests();
    namedChild<BusyButton>(&*dialog, QStringLiteral("verifyUnlock"))->click();
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Please enter the full 6-digit code."));
    EXPECT_TRUE(namedChild<ErrorBanner>(namedChild<QFrame>(&*dialog, QStringLiteral("otp")), QStringLiteral("errorBanner"))->isVisible());
    for (int i = 0; i < OtpBoxes::kLength; ++i)
        EXPECT_EQ(namedChild<OtpBoxes>(&*dialog, QStringLiteral("codeBoxes"))->box(i)->look(), OtpBox::Look::error) << i;
    // The sixth digit completes the code and clears the error, but does not submit it: the request
    // count below is unchanged.
    QTest::keyClicks(dialog->codeField(), wrong.right(1));
    EXPECT_FALSE(dialog->errorText().has_value());
    EXPECT_EQ(loginRequests(), loginsBefore);

    // A wrong code keeps the stage, the code and the session of the code.
    enter(*dialog);
    // Checked before the event loop runs again, so the answer cannot have arrived yet. While busy,
    // going back and resending are blocked too.
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_FALSE(namedChild<QPushButton>(&*dialog, QStringLiteral("backToInfo"))->isEnabled());
    EXPECT_FALSE(namedChild<QPushButton>(&*dialog, QStringLiteral("resendCode"))->isEnabled());
    EXPECT_EQ(namedChild<BusyButton>(&*dialog, QStringLiteral("verifyUnlock"))->shownText(), QStringLiteral("Verifying..."));
    enter(*dialog); // busy: nothing more is sent
    ASSERT_TRUE(waitUntil([&] { return !dialog->isBusy(); }));
    // Exactly one more request, though Return was pressed twice: the second press fell into the
    // busy time.
    EXPECT_EQ(loginRequests(), loginsBefore + 1);
    EXPECT_EQ(dialog->stage(), UnlockStage::otp);
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Invalid or expired unlock code"));
    EXPECT_EQ(dialog->codeField()->text(), wrong);
    EXPECT_EQ(dialog->unlockSessionId(), sent->sessionId);

    dialog->codeField()->clear();
    EXPECT_FALSE(dialog->errorText().has_value());
    QTest::keyClicks(dialog->codeField(), sent->code);
    namedChild<BusyButton>(&*dialog, QStringLiteral("verifyUnlock"))->click();
    // Success closes the dialog by itself. The sign-in result is read afterwards from the hidden
    // dialog, and the authentication service must already hold the user.
    ASSERT_TRUE(waitUntil([&] { return dialog->isHidden(); }));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_TRUE(dialog->signInResult().has_value());
    EXPECT_TRUE(dialog->signInResult()->success);
    EXPECT_EQ(context().auth().currentUserId(), demo.userId);
}

// A refusal that is not about the code, here status 403 or 502, ends the attempt: the dialog
// returns to the details and forgets the session, unlike after a wrong code. The answer's message
// is shown if there is one, otherwise a fixed text.
TEST_F(SessionUnlockDialogTest, RefusedUnlockReturnsToTheDetailsAndNeedsANewCode) {
    struct Case {
        const char* name;
        CloudStandinServer::Override answer;
        QString message;
    };
    CloudStandinServer::Override blocked;
    blocked.status = 403;
    blocked.body = R"({"message":"Your account has been blocked. Contact your administrator."})";
    CloudStandinServer::Override bare;
    bare.status = 502;
    bare.body = "Bad gateway";
    bare.contentType = "text/plain";
    const std::vector<Case> cases = {
        {"server's message", blocked, "Your account has been blocked. Contact your administrator."},
        {"no message", bare, "Login failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = makeDialog(conflict());
        sendCode(*dialog);
        const auto sent = server.lastCode(OtpPurpose::sessionUnlock);
        ASSERT_TRUE(sent.has_value());
        // The table is const, so the answer is copied before it is limited to one use. It is put
        // in place after sendCode(), just before the login it is meant for.
        CloudStandinServer::Override answer = c.answer;
        answer.times = 1;
        server.setOverride("POST", QStringLiteral("/api/v1/auth/login"), answer);
        QTest::keyClicks(dialog->codeField(), sent->code);
        enter(*dialog);
        ASSERT_TRUE(waitUntil([&] { return !dialog->isBusy(); }));
        EXPECT_EQ(dialog->stage(), UnlockStage::info);
        EXPECT_EQ(dialog->errorText(), c.message);
        EXPECT_TRUE(namedChild<ErrorBanner>(namedChild<QFrame>(&*dialog, QStringLiteral("info")), QStringLiteral("errorBanner"))->isVisible());
        EXPECT_EQ(namedChild<ErrorBanner>(namedChild<QFrame>(&*dialog, QStringLiteral("info")), QStringLiteral("errorBanner"))->text(), c.message);
        // Without a session id the old code cannot be submitted again, so the user has to ask for
        // a new one.
        EXPECT_FALSE(dialog->unlockSessionId().has_value());
        EXPECT_TRUE(dialog->codeField()->text().isEmpty());
        EXPECT_FALSE(context().auth().isLoggedIn());
        EXPECT_TRUE(dialog->isVisible());
    }
}

// If no code could be sent, the dialog must stay on the details stage, say why and allow another
// try. An answer of "{}" has no message and gets the fixed text.
TEST_F(SessionUnlockDialogTest, FailedCodeRequestShowsWhy) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString message;
    };
    const std::vector<Case> cases = {
        {"server's message", 429, R"({"message":"Too many requests. Try again later."})",
         "Too many requests. Try again later."},
        {"no message", 500, "{}", "Failed to send unlock code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudStandinServer::Override answer;
        answer.status = c.status;
        answer.body = c.body;
        answer.times = 1;
        server.setOverride("POST", QStringLiteral("/api/v1/auth/otp/send"), answer);
        auto dialog = makeDialog(conflict());
        namedChild<BusyButton>(&*dialog, QStringLiteral("sendUnlockCode"))->click();
        // Read straight after the click, while the request is still open: the button shows its
        // busy text and Cancel is blocked. Both the text and the button have to recover below.
        EXPECT_EQ(namedChild<BusyButton>(&*dialog, QStringLiteral("sendUnlockCode"))->shownText(), QStringLiteral("Sending Code..."));
        EXPECT_FALSE(namedChild<QPushButton>(&*dialog, QStringLiteral("cancelUnlock"))->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return !dialog->isBusy(); }));
        EXPECT_EQ(dialog->stage(), UnlockStage::info);
        EXPECT_EQ(namedChild<ErrorBanner>(namedChild<QFrame>(&*dialog, QStringLiteral("info")), QStringLiteral("errorBanner"))->text(), c.message);
        EXPECT_TRUE(namedChild<ErrorBanner>(namedChild<QFrame>(&*dialog, QStringLiteral("info")), QStringLiteral("errorBanner"))->isVisible());
        EXPECT_TRUE(namedChild<BusyButton>(&*dialog, QStringLiteral("sendUnlockCode"))->isEnabled());
        EXPECT_EQ(namedChild<BusyButton>(&*dialog, QStringLiteral("sendUnlockCode"))->shownText(), QStringLiteral("Send Unlock Code"));
    }
}

TEST_F(SessionUnlockDialogTest, BackKeepsTheSessionAndSendingAgainAsksForANewCode) {
    auto dialog = makeDialog(conflict());
    sendCode(*dialog);
    const auto first = server.lastCode(OtpPurpose::sessionUnlock);
    ASSERT_TRUE(first.has_value());
    // A half-typed code makes the later check meaningful: going back must empty the field although
    // it keeps the session id.
    QTest::keyClicks(dialog->codeField(), QStringLiteral("123"));
    namedChild<QPushButton>(&*dialog, QStringLiteral("backToInfo"))->click();
    EXPECT_EQ(dialog->stage(), UnlockStage::info);
    EXPECT_EQ(dialog->unlockSessionId(), first->sessionId);
    EXPECT_TRUE(dialog->codeField()->text().isEmpty());

    sendCode(*dialog);
    EXPECT_EQ(unlockCodeRequests(), 2);
    const auto second = server.lastCode(OtpPurpose::sessionUnlock);
    ASSERT_TRUE(second.has_value());
    // A second request has to bring a new session, and the dialog must move to it; a new code
    // paired with the first id would not belong together.
    EXPECT_NE(second->sessionId, first->sessionId);
    EXPECT_EQ(dialog->unlockSessionId(), second->sessionId);
    EXPECT_TRUE(dialog->codeField()->text().isEmpty());

    // A failed resend keeps the code that was sent before usable.
    CloudStandinServer::Override refused;
    refused.status = 500;
    refused.body = R"({"message":"Mail service unavailable"})";
    refused.times = 1;
    server.setOverride("POST", QStringLiteral("/api/v1/auth/otp/send"), refused);
    namedChild<QPushButton>(&*dialog, QStringLiteral("resendCode"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isBusy(); }));
    EXPECT_EQ(dialog->stage(), UnlockStage::otp);
    // The resend starts from the code stage, so its error appears in that stage's banner, and the
    // stage does not change.
    EXPECT_EQ(namedChild<ErrorBanner>(namedChild<QFrame>(&*dialog, QStringLiteral("otp")), QStringLiteral("errorBanner"))->text(), QStringLiteral("Mail service unavailable"));
    EXPECT_EQ(dialog->unlockSessionId(), second->sessionId);
}

// Escape rejects a QDialog while the key event is handled, so no wait is needed. It must leave no
// sign-in result and must not have asked for a code.
TEST_F(SessionUnlockDialogTest, EscapeClosesWithoutAResult) {
    auto dialog = makeDialog(conflict());
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->signInResult().has_value());
    EXPECT_EQ(unlockCodeRequests(), 0);
}

} // namespace
