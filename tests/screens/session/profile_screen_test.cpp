// The personal profile: any user saves their own record, trimmed, from a copy; a six-digit
// pincode fills district and state; a blank name stops the save.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "cloud_standin_server.h"
#include "database/app_database.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "screens/session/profile_screen.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/named_child.h"
#include "support/app_context_fixture.h"
#include "widgets/snack_bar.h"

namespace {

// Signs a user in against a local context and shows the profile over it. The context is declared
// before the screen and so outlives it. `lookedUp` collects each pincode the screen hands to its
// lookup.
struct ProfileScreenTest : ::testing::Test {
    TestAppContext ctx;
    std::unique_ptr<ProfileScreen> screen;
    QStringList lookedUp;

    // Puts the same user in the session and in the database before the screen is built, so both
    // agree when the form is filled. A second call in one test writes the row again and replaces
    // the screen, which undoes an earlier save.
    void signIn(const QString& role) {
        User user = testUser(QStringLiteral("V1"), role);
        user.email = QStringLiteral("asha@example.in");
        user.district = QStringLiteral("Old District");
        ctx->auth().setCurrentUser(user);
        onWorker([&] {
            ctx->database().initialize(QStringLiteral("V1"));
            ctx->database().db()->userDao().upsertUser(UserMapper::toCompanion(user));
        });
        screen = std::make_unique<ProfileScreen>(*ctx, [this](const QString& pincode) {
            lookedUp << pincode;
            return std::optional<std::pair<QString, QString>>(
                {QStringLiteral("Bengaluru Urban"), QStringLiteral("Karnataka")});
        });
        screen->show();
    }
    // Reads the row back from the database rather than from the form or the session. The row for
    // U1 must exist, since the result is dereferenced unchecked; signIn() puts it there.
    User stored() {
        return onWorker(
            [&] { return UserRowMapper::toModel(*ctx->database().db()->userDao().getUserById(QStringLiteral("U1"))); });
    }
};

TEST_F(ProfileScreenTest, AnyUserSavesTheirOwnTrimmedRecord) {
    // The roles share one context. Each signIn() restores the address and name that the round
    // before changed, which the first check in the loop confirms for the address.
    for (const char* role : {"cashier", "delivery_person", "admin"}) {
        SCOPED_TRACE(role);
        signIn(QString::fromLatin1(role));
        EXPECT_EQ(screen->field(QStringLiteral("Email Address"))->text(), QStringLiteral("asha@example.in"));
        screen->field(QStringLiteral("Full Name"))->setText(QStringLiteral("  Asha R. Rao  "));
        screen->field(QStringLiteral("Email Address"))->clear();
        screen->field(QStringLiteral("IFSC Code"))->setText(QStringLiteral(" SBIN0001234 "));
        QTest::mouseClick(namedChild<QPushButton>(&*screen, QStringLiteral("saveProfile")), Qt::LeftButton);
        // The save ends later than the click, so the row is read only once isSaving() is false.
        ASSERT_TRUE(processEventsUntil([&] { return !screen->isSaving(); }));
        const User saved = stored();
        EXPECT_EQ(saved.fullName, QStringLiteral("Asha R. Rao"));
        EXPECT_EQ(saved.email, std::optional<QString>(QString())); // cleared: stored as empty, not none
        EXPECT_EQ(saved.ifscCode, std::optional<QString>(QStringLiteral("SBIN0001234")));
        // The session's copy has to follow the saved row, or the rest of the application would go
        // on showing the old name.
        EXPECT_EQ(ctx->auth().currentUser()->fullName, QStringLiteral("Asha R. Rao"));
        ASSERT_NE(SnackBar::current(screen.get()), nullptr);
        EXPECT_EQ(SnackBar::current(screen.get())->text(), QStringLiteral("Personal profile updated successfully"));
    }
}

TEST_F(ProfileScreenTest, ABlankNameStopsTheSave) {
    signIn(QStringLiteral("cashier"));
    // Three blanks are not an empty text, so this passes only if the name is trimmed before it is
    // checked.
    screen->field(QStringLiteral("Full Name"))->setText(QStringLiteral("   "));
    screen->field(QStringLiteral("Bank Name"))->setText(QStringLiteral("Canara Bank"));
    screen->save();
    // Nothing is waited for after save(), so the refusal has to be complete when the call returns.
    EXPECT_TRUE(screen->requiredMark()->isVisible());
    EXPECT_FALSE(screen->isSaving());
    // The bank name is valid by itself. It must still be left out, because one bad field stops the
    // whole record.
    EXPECT_EQ(stored().bankName, std::nullopt);
    EXPECT_EQ(ctx->auth().currentUser()->fullName, QStringLiteral("Asha Rao"));
}

TEST_F(ProfileScreenTest, OnlyASixDigitPincodeIsLookedUp) {
    signIn(QStringLiteral("cashier"));
    QLineEdit* pincode = screen->field(QStringLiteral("Pincode"));
    // Each text breaks the rule in one way: five digits, six characters with a letter among them,
    // seven digits. setText() emits textChanged but not textEdited, so the screen has to listen to
    // the former.
    for (const char* typed : {"56000", "56000a", "5600011"}) pincode->setText(QString::fromLatin1(typed));
    // Gives a queued lookup the chance to run before the list is found empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(lookedUp.isEmpty());
    EXPECT_EQ(screen->field(QStringLiteral("District"))->text(), QStringLiteral("Old District"));
    // Eight characters with the blanks. The lookup must receive 560001, so trimming comes before
    // the digits are counted.
    pincode->setText(QStringLiteral(" 560001 "));
    ASSERT_TRUE(processEventsUntil(
        [&] { return screen->field(QStringLiteral("State"))->text() == QStringLiteral("Karnataka"); }));
    EXPECT_EQ(lookedUp, QStringList{QStringLiteral("560001")});
    // The answer replaces a district that was already filled, not only an empty one.
    EXPECT_EQ(screen->field(QStringLiteral("District"))->text(), QStringLiteral("Bengaluru Urban"));
}

TEST(ProfileScreenCloud, AServerErrorKeepsTheSessionsUserAndTheHeader) {
    CloudStandinServer cloud;
    // The server has to be running before its base address is given to the context.
    ASSERT_NE(cloud.start(), 0);
    const auto demo = cloud.seedDemo();
    TestAppContext ctx(cloud.baseUrl());
    const LoginResult login = onWorker([&] { return ctx->auth().login(demo.userId, demo.password); });
    ASSERT_TRUE(login.success) << qPrintable(login.message);
    const QString before = ctx->auth().currentUser()->fullName;
    // The lookup finds nothing here, so it cannot change district or state during the test.
    ProfileScreen screen(*ctx, [](const QString&) { return std::optional<std::pair<QString, QString>>(); });
    screen.show();
    const QString header = namedChild<QLabel>(&screen, QStringLiteral("profileName"))->text();

    CloudStandinServer::Override failing;
    failing.status = 500;
    failing.body = R"({"message":"boom"})";
    // Set after the login and only for PUT on this user's address, so nothing but the save meets
    // the 500.
    cloud.setOverride("PUT", QStringLiteral("/api/v1/auth/users/") + demo.userId, failing);
    screen.field(QStringLiteral("Full Name"))->setText(QStringLiteral("Someone Else"));
    QTest::mouseClick(namedChild<QPushButton>(&screen, QStringLiteral("saveProfile")), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !screen.isSaving(); }, 15000));

    ASSERT_NE(SnackBar::current(&screen), nullptr);
    // The server's own "boom" must not reach the user; a 500 shows a fixed sentence instead.
    EXPECT_EQ(SnackBar::current(&screen)->text(), QStringLiteral("Server error. Our engineers are on it."));
    // The new name must not reach the session or the header before the server has accepted it.
    // Both are compared with what was read before the save.
    EXPECT_EQ(ctx->auth().currentUser()->fullName, before);
    EXPECT_EQ(namedChild<QLabel>(&screen, QStringLiteral("profileName"))->text(), header);
    // The form keeps what was typed, for another try.
    EXPECT_EQ(screen.field(QStringLiteral("Full Name"))->text(), QStringLiteral("Someone Else"));
    // Comes last, while the server and the context still exist for whatever work the login left
    // running.
    ctx->auth().waitForBackgroundWork();
}

} // namespace
