// The stand-in cloud refuses what the cloud refuses, so the client's own checks are tested against a
// server that would not let the request through either.
#include <QJsonArray>
#include <QJsonObject>

#include "support/session_fixture.h"

namespace {

// Gives each test a shop with an administrator, one manager and one cashier, and a way to send
// requests that skips the client's own rules, so the answers seen are the server's.
class StandInRulesTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // Signing in comes before the two creations, because only an administrator may create
        // users. The manager's place is therefore taken from the start.
        signInAdmin();
        manager.userId = users->createUser(input(QStringLiteral("manager"), QStringLiteral("Meena"))).userId;
        cashier.userId = users->createUser(input(QStringLiteral("cashier"), QStringLiteral("Ravi"))).userId;
        // Drops the requests made while setting up, so a test that expects none counts only its
        // own.
        server.clearRequests();
    }

    // The password is "pass-" followed by the name, so Ravi signs in below with pass-Ravi.
    NewUserInput input(const QString& role, const QString& name) const {
        NewUserInput in;
        in.password = QStringLiteral("pass-") + name;
        in.role = role;
        in.vendorId = demo.vendorId;
        in.fullName = name;
        in.permissions = User::roleDefaultPermissions(role);
        return in;
    }

    // Sends the request as `userId` straight to the stand-in, past every check of the client.
    int sendAs(const QString& userId, HttpRequest request) {
        // The token is issued for the given user, so the server judges the request by that user's
        // role although the client is still signed in as somebody else.
        request.setBearer(server.issueAccessToken(userId, QStringLiteral("device-of-") + userId, 3600));
        request.isRetry = true;
        try {
            return auth->sessionClient().send(request).statusCode;
        } catch (const HttpFailure& failure) {
            // A refusal gives its status just as a success does. A failure without any status
            // becomes 0, which no case expects, so a lost connection cannot pass for a refusal.
            return failure.statusCode().value_or(0);
        }
    }

    // Handles text and lists of text only. Any other JSON value would go out as an empty string,
    // because toString() gives that for a value that is not text.
    static HttpRequest changeUser(const QString& userId, const QJsonObject& fields) {
        OrderedJson body = OrderedJson::object();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            if (it->isArray()) {
                OrderedJson keys = OrderedJson::array();
                for (const auto& k : it->toArray()) keys.append(k.toString());
                body.insert(it.key(), keys);
            } else {
                body.insert(it.key(), it->toString());
            }
        }
        return HttpRequest::put(QStringLiteral("users/") + userId, body);
    }

    // Plain records of the two users made for each test.
    struct Made {
        QString userId;
    };
    Made manager;
    Made cashier;
};

TEST_F(StandInRulesTest, RoleAndProfileRulesHoldOnTheServerToo) {
    // The user and the request are functions, called when the row's turn comes, so the ids are
    // read at that moment and not while the table is built.
    struct Case {
        const char* name;
        std::function<QString()> asUser;
        std::function<HttpRequest()> request;
        int status;
    };
    const auto asCashier = [this] { return cashier.userId; };
    const auto asManager = [this] { return manager.userId; };
    const auto asAdmin = [this] { return demo.userId; };
    // The rows share one server and run in order, so a refused row must change nothing: the
    // cashier has to be a cashier still when the rename comes. 403 answers a change that is
    // forbidden outright, 409 one that the administrator could make if the role were not already
    // taken.
    const std::vector<Case> cases = {
        {"a cashier changes their own role", asCashier,
         [this] {
             return changeUser(cashier.userId, {{"role", "MANAGER"}});
         },
         403},
        {"a cashier grants themselves a permission", asCashier,
         [this] {
             return changeUser(cashier.userId, {{"permissions", QJsonArray{"payroll_run"}}});
         },
         403},
        {"a second manager", asAdmin,
         [this] {
             return changeUser(cashier.userId, {{"role", "MANAGER"}});
         },
         409},
        {"a second administrator", asAdmin,
         [this] {
             // Written in mixed case on purpose: the server has to recognise it as the
             // administrator's role before it can find the conflict.
             return changeUser(cashier.userId, {{"role", "Admin"}});
         },
         409},
        {"the administrator demoted", asAdmin,
         [this] {
             // Refused although the administrator is the one asking, since the shop would be left
             // without one.
             return changeUser(demo.userId, {{"role", "CASHIER"}});
         },
         403},
        {"a manager edits the shop profile", asManager,
         [this] {
             OrderedJson shop = OrderedJson::object();
             shop.insert(QStringLiteral("vendorId"), demo.vendorId);
             shop.insert(QStringLiteral("businessName"), QStringLiteral("Renamed"));
             return HttpRequest::put(QStringLiteral("shop"), shop);
         },
         403},
        // What the rules leave open stays open.
        {"a cashier renames themselves", asCashier,
         [this] {
             return changeUser(cashier.userId, {{"fullName", "Ravi Kumar"}});
         },
         200},
        {"the administrator edits the shop profile", asAdmin,
         [this] {
             OrderedJson shop = OrderedJson::object();
             shop.insert(QStringLiteral("vendorId"), demo.vendorId);
             shop.insert(QStringLiteral("phone"), QStringLiteral("9000000009"));
             return HttpRequest::put(QStringLiteral("shop"), shop);
         },
         200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sendAs(c.asUser(), c.request()), c.status);
    }
    // A status alone would not show whether something was stored before the refusal, so the
    // server's records are read as well. The shop keeps its name even after the allowed change of
    // its phone number.
    EXPECT_EQ(server.user(cashier.userId)->role, QStringLiteral("CASHIER"));
    EXPECT_FALSE(server.user(cashier.userId)->permissions.contains(QStringLiteral("payroll_run")));
    EXPECT_EQ(server.user(demo.userId)->role, QStringLiteral("ADMIN"));
    EXPECT_EQ(server.shop(demo.vendorId).value(QStringLiteral("businessName")).toString(),
              QStringLiteral("DEMO Store"));
}

TEST_F(StandInRulesTest, TheClientRefusesFirstWhatTheServerWouldRefuse) {
    // The administrator's own refusals, before any request.
    User promoted = *storedUser(cashier.userId);
    promoted.role = QStringLiteral("manager");
    EXPECT_EQ(failureMessage([&] { users->updateUser(promoted); }), UserAdminService::kOneManager);
    User demoted = *storedUser(demo.userId);
    demoted.role = QStringLiteral("cashier");
    EXPECT_EQ(failureMessage([&] { users->updateUser(demoted); }), UserAdminService::kAdministratorUnrestricted);

    // A cashier's, then a manager's.
    auth->logout();
    // A real sign-in, so the refusal that follows rests on the cashier's own session and not on a
    // role set by hand.
    ASSERT_TRUE(auth->login(cashier.userId, QStringLiteral("pass-Ravi")).success);
    server.clearRequests();
    User me = *auth->currentUser();
    me.role = QStringLiteral("manager");
    EXPECT_EQ(failureMessage([&] { users->updateUser(me); }), UserAdminService::kManageUsersDenied);
    auth->logout();
    ASSERT_TRUE(auth->login(manager.userId, QStringLiteral("pass-Meena")).success);
    // Signing in sends requests of its own, so the list is emptied once more; the check at the end
    // counts from here.
    server.clearRequests();
    Vendor shop = *vendors->getCurrentVendor();
    shop.businessName = QStringLiteral("Renamed");
    EXPECT_EQ(failureMessage([&] { vendors->updateVendor(shop); }), VendorService::kProfileDenied);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(StandInRulesTest, ServerRolesCompareWhateverTheirLetterCase) {
    // An account kept in mixed case still holds its role.
    auto held = *server.user(manager.userId);
    held.role = QStringLiteral("Manager");
    server.addUser(held);
    OrderedJson second = OrderedJson::object();
    second.insert(QStringLiteral("passwordHash"), QStringLiteral("pw"));
    // Neither "Manager" in the record nor "manager" here is in upper case, so a plain comparison
    // of the two would miss the clash and let a second manager in.
    second.insert(QStringLiteral("role"), QStringLiteral("manager"));
    second.insert(QStringLiteral("fullName"), QStringLiteral("Second"));
    EXPECT_EQ(sendAs(demo.userId, HttpRequest::post(QStringLiteral("users"), second)), 409);

    auto admin = *server.user(demo.userId);
    admin.role = QStringLiteral("Admin");
    server.addUser(admin);
    // The administrator's account is protected by its role, so the protection must hold for
    // "Admin" as well.
    EXPECT_EQ(sendAs(demo.userId, HttpRequest::del(QStringLiteral("users/") + demo.userId)), 403);
    EXPECT_FALSE(server.user(demo.userId)->deleted);
}

// The stand-in program prints what its mailbox hears, so a person can type the code it "e-mailed".
TEST_F(SessionTest, TheStandInsMailboxHearsEveryCodeItSends) {
    QMutex mutex;
    QList<CloudStandinServer::SentCode> heard;
    server.setCodeListener([&](const CloudStandinServer::SentCode& sent) {
        // The listener can be called from the server's side while the test thread is running, so
        // the list is guarded.
        QMutexLocker lock(&mutex);
        heard << sent;
    });
    const OtpSendResult registration = accounts->requestOtp(OtpPurpose::registration, QStringLiteral("new@shop.in"));
    // Here no address is given, only a user id, so the code goes to the address kept for that
    // account.
    const OtpSendResult reset = accounts->requestOtp(OtpPurpose::passwordReset, std::nullopt, demo.userId);
    // An unknown id must fail without a code being sent, which is why two codes are expected below
    // and not three.
    EXPECT_THROW(accounts->requestOtp(OtpPurpose::passwordReset, std::nullopt, QStringLiteral("NOBODY001")),
                 AppException);
    // The listener refers to local variables, so it is taken away before they go out of scope.
    server.setCodeListener({});

    QMutexLocker lock(&mutex);
    // A fatal check, because the lines below index into both lists.
    ASSERT_EQ(heard.size(), 2);
    const auto sent = server.sentCodes();
    ASSERT_EQ(sent.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(heard[i].code, sent[i].code);
        EXPECT_EQ(heard[i].code.size(), 6);
    }
    EXPECT_EQ(heard[0].purpose, QStringLiteral("REGISTRATION"));
    EXPECT_EQ(heard[0].maskedAddress, registration.maskedEmail);
    EXPECT_EQ(heard[1].purpose, QStringLiteral("PASSWORD_RESET"));
    EXPECT_EQ(heard[1].maskedAddress, reset.maskedEmail);
    // Only the first letter of the name and the domain are left readable.
    EXPECT_EQ(heard[1].maskedAddress, QStringLiteral("o***@demo-store.test"));
}

} // namespace
