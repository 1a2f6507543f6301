#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

#include "database/daos/vendor_dao.h"
#include "database/mappers/vendor_mapper.h"
#include "services/sync/cloud_sync_client.h"
#include "support/session_fixture.h"
#include "support/log_capture.h"
#include "utils/error_handler.h"

namespace {

// A token the cloud could have sent: only its payload matters here.
QString tokenWithExpiry(const QJsonValue& exp) {
    // JWT parts use the URL-safe Base64 alphabet without padding; ordinary Base64 could put a
    // plus, a slash or an equals sign into the token.
    const auto part = [](const QByteArray& bytes) {
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    // The expiry is passed on as a JSON value, so a test can send numbers that no integer type
    // holds.
    const QJsonObject claims{{QStringLiteral("sub"), QStringLiteral("DEMO-ADMIN")}, {QStringLiteral("exp"), exp}};
    return QString::fromLatin1(part(R"({"alg":"HS256","typ":"JWT"})") + "." +
                               part(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + ".c2ln");
}

TEST_F(SessionTest, CloudSignInStoresTheSessionAndOpensTheVendorsDatabase) {
    // Three earlier failures are planted so that the missing key after the sign-in proves the
    // success cleared them, and not that there was nothing to clear.
    wrapper->write(AuthService::kFailedAttemptsKey, QStringLiteral("3"));
    LogCapture logs;
    const LoginResult r = auth->login(demo.userId, demo.password);

    ASSERT_TRUE(r.success) << r.message.toStdString();
    EXPECT_EQ(r.message, AuthService::kLoginOk);
    const auto contents = store.contents();
    const QString token = contents.value(AuthService::kAuthTokenKey);
    EXPECT_FALSE(token.isEmpty());
    EXPECT_FALSE(contents.value(AuthService::kRefreshTokenKey).isEmpty());
    EXPECT_FALSE(contents.value(AuthService::kLanSyncSecretKey).isEmpty());
    EXPECT_EQ(contents.value(AuthService::kSessionUserKey), demo.userId);
    EXPECT_TRUE(security.hasLanSyncSecret());
    EXPECT_FALSE(contents.contains(AuthService::kFailedAttemptsKey));
    // No session secret reaches the preferences file or the log.
    QFile prefs(preferences->filePath());
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    const QByteArray prefText = prefs.readAll();
    EXPECT_FALSE(prefText.contains(token.toUtf8()));
    EXPECT_FALSE(logs.contains(token));
    EXPECT_FALSE(logs.contains(demo.password));

    EXPECT_EQ(database->currentVendorId(), demo.vendorId);
    EXPECT_EQ(wrapper->read(DatabaseService::kLastActiveVendorKey), demo.vendorId);
    const auto user = storedUser(demo.userId);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->role, QStringLiteral("admin"));
    // The prefix shows a bcrypt hash with cost 10. This stored hash is what a later offline
    // sign-in checks the password against.
    EXPECT_TRUE(user->passwordHash.startsWith(QLatin1String("$2b$10$")));
    EXPECT_TRUE(AuthService::verifyPassword(demo.password, user->passwordHash));
    EXPECT_EQ(preferences->getString(AuthService::kCurrentUserIdKey), demo.userId);
    EXPECT_EQ(auth->currentUserId(), demo.userId);
    EXPECT_TRUE(auth->hasPermission(QStringLiteral("payroll_run")));
    ASSERT_TRUE(auth->scheduledLogoutInMs());
    // The timer follows the token's life of 3600 seconds, in milliseconds. The lower bound leaves
    // 100 seconds for the time the sign-in itself takes.
    EXPECT_GT(*auth->scheduledLogoutInMs(), 3500 * 1000);
    EXPECT_LE(*auth->scheduledLogoutInMs(), 3600 * 1000);

    // The shop profile was copied in, marked synced; the user was pushed.
    const auto shop = database->db()->vendorDao().getVendorById(demo.vendorId);
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->businessName, QStringLiteral("DEMO Store"));
    EXPECT_TRUE(shop->isSynced);
    EXPECT_EQ(shop->latitude, 12.925);
    EXPECT_EQ(sync.userPushes, QStringList{demo.userId});
}

TEST_F(SessionTest, ACloudAccountWithoutRoleGetsNoRights) {
    const QJsonObject cloudUser{{QStringLiteral("userId"), QStringLiteral("U-NOROLE")},
                                {QStringLiteral("vendorId"), demo.vendorId}};
    // The arguments are the password, the refresh token, the sync secret, the access token and the
    // cloud's user object. The stored user comes from that object, not from the token, which is
    // issued here for a different user id. With no role in the object the role stays empty, and no
    // default is put in its place.
    const User saved = auth->saveAuthData(QStringLiteral("pw"), std::nullopt, std::nullopt,
                                          server.issueAccessToken(demo.userId, QStringLiteral("d"), 3600), cloudUser);
    auth->waitForBackgroundWork();
    EXPECT_EQ(saved.role, QString());
    EXPECT_FALSE(saved.hasPermission(QStringLiteral("dashboard_view")));
    EXPECT_EQ(storedUser(QStringLiteral("U-NOROLE"))->role, QString());
}

TEST_F(SessionTest, CloudRefusalsAreAnswersAndNeverRunTheOfflineCheck) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString expectedMessage;
        bool conflict;
        bool needsVerification;
    };
    // The order matters because the cases change the same account. The second marks its e-mail
    // unverified and the third has to undo that first, or the verification answer could hide the
    // conflict. Issuing a token for another device is what makes the account active elsewhere.
    const std::vector<Case> cases = {
        {"wrong password", [] {}, QStringLiteral("Invalid credentials"), false, false},
        {"unverified e-mail",
         [this] {
             auto u = *server.user(demo.userId);
             u.emailVerified = false;
             server.addUser(u);
         },
         QStringLiteral("Email not verified. Please verify your email to continue."), false, true},
        {"session elsewhere",
         [this] {
             auto u = *server.user(demo.userId);
             u.emailVerified = true;
             server.addUser(u);
             server.issueAccessToken(demo.userId, QStringLiteral("other-device"), 3600);
         },
         QStringLiteral("Account is active on another device."), true, false},
    };
    // A user stored earlier would sign in offline with the right password; it must not be tried.
    storeUser(demo.userId, QStringLiteral("admin"), AuthService::hashPassword(demo.password));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Only the first case sends a wrong password. The other two need the right one, so that
        // the refusal is about the e-mail or the other session and not about the credentials.
        const QString password = c.conflict || c.needsVerification ? demo.password : QStringLiteral("wrong");
        const LoginResult r = auth->login(demo.userId, password);
        EXPECT_FALSE(r.success);
        // This flag separates a refusal by the cloud from a cloud that could not be reached; only
        // the latter lets the stored users decide.
        EXPECT_TRUE(r.serverResponded);
        EXPECT_EQ(r.message, c.expectedMessage);
        EXPECT_EQ(r.sessionConflict, c.conflict);
        EXPECT_EQ(r.needsVerification, c.needsVerification);
        if (c.needsVerification) {
            EXPECT_EQ(r.username, demo.userId);
        }
        EXPECT_FALSE(auth->isLoggedIn());
        // A refusal by the cloud does not count towards the offline lock, so no counter may appear
        // in the store.
        EXPECT_FALSE(wrapper->read(AuthService::kFailedAttemptsKey));
    }
}

TEST_F(SessionTest, AConflictCarriesTheOtherDeviceAndAnUnlockCodeMovesTheSession) {
    // The first sign-in here takes the session; a second terminal id then conflicts with it.
    signInAdmin();
    auth->logout();
    // Comes after the sign-out, so the session the server now holds belongs to the other device
    // and the next sign-in here conflicts.
    server.issueAccessToken(demo.userId, QStringLiteral("device-elsewhere"), 3600);

    const LoginResult conflict = auth->login(demo.userId, demo.password);
    ASSERT_TRUE(conflict.sessionConflict) << conflict.message.toStdString();
    EXPECT_EQ(conflict.role, QStringLiteral("ADMIN"));

    // A wrong code is refused as a wrong code; the right one signs in here.
    const OtpSendResult sent = auth->requestSessionUnlock(demo.userId);
    EXPECT_FALSE(sent.maskedEmail.isEmpty());
    const auto code = server.lastCode(OtpPurpose::sessionUnlock);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->sessionId, sent.sessionId);
    // The wrong code is chosen to differ from the real one: if the server happened to issue six
    // zeros, six ones are sent instead. Without this the test would fail by chance.
    const LoginResult wrong = auth->loginWithUnlock(
        demo.password, QStringLiteral("000000") == code->code ? QStringLiteral("111111") : QStringLiteral("000000"),
        sent.sessionId, demo.userId);
    EXPECT_FALSE(wrong.success);
    EXPECT_TRUE(wrong.otpFailed);
    EXPECT_EQ(wrong.message, QStringLiteral("Invalid or expired unlock code"));

    // The same code session is used again after the wrong attempt, so one mistyped code must not
    // use it up.
    const LoginResult unlocked = auth->loginWithUnlock(demo.password, code->code, sent.sessionId, demo.userId);
    ASSERT_TRUE(unlocked.success) << unlocked.message.toStdString();
    EXPECT_EQ(unlocked.message, AuthService::kLoginOk);
    EXPECT_EQ(auth->currentUserId(), demo.userId);
    // The server's session now carries this terminal's id, which shows that the session moved here
    // and was not merely opened beside the other.
    EXPECT_EQ(server.session(demo.userId)->deviceId, deviceId->getOrCreate());
}

TEST_F(SessionTest, ConflictDetailsKeepOnlyWhatTheServerFilledIn) {
    CloudStandinServer::Override answer;
    answer.status = 409;
    // Mixes the three kinds of field the parser meets: filled in, present but unreadable as a
    // time, and empty. The last two must end as absent values, so that a caller can test the
    // optional alone and shows no blank device name.
    answer.body = R"({"message":"Signed in at the other counter","lastCloudSyncedAt":"2026-03-01T09:30:00.000",)"
                  R"("sessionLastSeenAt":"not a time","role":"CASHIER","conflictDeviceName":"COUNTER-2",)"
                  R"("conflictDeviceModel":"","conflictDeviceOs":""})";
    server.setOverride("POST", QStringLiteral("/api/v1/auth/login"), answer);
    const LoginResult r = auth->loginRemote(demo.userId, demo.password);
    EXPECT_TRUE(r.sessionConflict);
    EXPECT_EQ(r.message, QStringLiteral("Signed in at the other counter"));
    // The text has no offset, so Qt reads it as local time; the result must be the same moment
    // read in the same way.
    EXPECT_EQ(r.lastCloudSyncedAt, QDateTime::fromString(QStringLiteral("2026-03-01T09:30:00.000"), Qt::ISODateWithMs));
    EXPECT_FALSE(r.sessionLastSeenAt);
    EXPECT_EQ(r.role, QStringLiteral("CASHIER"));
    EXPECT_EQ(r.conflictDeviceName, QStringLiteral("COUNTER-2"));
    EXPECT_FALSE(r.conflictDeviceModel);
    EXPECT_FALSE(r.conflictDeviceOs);
}

// Offline: the cloud cannot be reached and the stored users decide.
class OfflineSignInTest : public SessionTest {
protected:
    // The base SetUp has to run first, as storing a user needs its open database. The services are
    // then built again with the unreachable address, so the sign-ins of these tests are decided by
    // the stored rows.
    void SetUp() override {
        SessionTest::SetUp();
        storeUser(QStringLiteral("CSH-1"), QStringLiteral("cashier"),
                  AuthService::hashPassword(QStringLiteral("right")));
        build(unreachable());
    }
};

TEST_F(OfflineSignInTest, FiveWrongPasswordsLockSignInForFifteenMinutes) {
    struct Step {
        qint64 advanceSecs;
        const char* password;
        QString expected;
    };
    // The advances add up. The lock lasts 900 seconds from the fifth failure. One second later 899
    // remain, which is 14 whole minutes plus one, so 15. After another 889 seconds 10 remain,
    // which is 0 plus one, so 1. Ten seconds more make 900, and at exactly that point the lock is
    // over and the right password passes.
    const std::vector<Step> steps = {
        {0, "wrong", QStringLiteral("Invalid password. Attempt 1 of 5.")},
        {0, "wrong", QStringLiteral("Invalid password. Attempt 2 of 5.")},
        {0, "wrong", QStringLiteral("Invalid password. Attempt 3 of 5.")},
        {0, "wrong", QStringLiteral("Invalid password. Attempt 4 of 5.")},
        {0, "wrong", AuthService::kAccountLocked},
        // During the lock even the right password is refused, with the minutes left (rounded down, plus one).
        {1, "right", QStringLiteral("Too many failed attempts. Please try again in 15 minutes.")},
        {889, "right", QStringLiteral("Too many failed attempts. Please try again in 1 minutes.")},
        {10, "right", AuthService::kOfflineLoginOk},
        // The success cleared the counter.
        {0, "wrong", QStringLiteral("Invalid password. Attempt 1 of 5.")},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.expected.toStdString());
        // The clock moves before the attempt, so each advance is the time since the step before
        // it.
        clock.advanceMs(s.advanceSecs * 1000);
        const LoginResult r = auth->login(QStringLiteral("CSH-1"), QString::fromLatin1(s.password));
        EXPECT_EQ(r.message, s.expected);
        EXPECT_EQ(r.success, s.expected == AuthService::kOfflineLoginOk);
        EXPECT_FALSE(r.serverResponded);
    }
    // The counter and the lock live in the secure store, never in the preferences.
    EXPECT_EQ(wrapper->read(AuthService::kFailedAttemptsKey), QStringLiteral("1"));
    EXPECT_FALSE(preferences->contains(AuthService::kFailedAttemptsKey));
    EXPECT_FALSE(preferences->contains(AuthService::kLockoutUntilKey));
}

TEST_F(OfflineSignInTest, TheLockoutEngagesWhenTheSecureStoreKeepsNothing) {
    struct Case {
        const char* name;
        MemorySecureStore::Failures failures;
    };
    // With writes refused the count cannot live in the secure store, so the service has to
    // remember it by other means. With reads refused as well, a failed read must not be taken for
    // a count of zero, or the lock would never engage.
    const std::vector<Case> cases = {
        {"writes refused", {false, true, false}},
        {"reads and writes refused", {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of these steps keeps the cases apart. The store must work again before the old
        // counter and lock can be removed, the services are rebuilt so that no count held in
        // memory carries over, and the failures are switched on last.
        store.setFailures({});
        wrapper->remove(AuthService::kFailedAttemptsKey);
        wrapper->remove(AuthService::kLockoutUntilKey);
        build(unreachable());
        store.setFailures(c.failures);
        // Runs attempts 1 to 4; the fifth, which brings the lock, follows on its own because its
        // message differs.
        for (int attempt = 1; attempt < AuthService::kMaxFailedAttempts; ++attempt)
            EXPECT_EQ(auth->login(QStringLiteral("CSH-1"), QStringLiteral("wrong")).message,
                      QStringLiteral("Invalid password. Attempt %1 of 5.").arg(attempt));
        EXPECT_EQ(auth->login(QStringLiteral("CSH-1"), QStringLiteral("wrong")).message, AuthService::kAccountLocked);
        // One second into the lock 899 seconds remain, which the message shows as 15 minutes.
        clock.advanceMs(1000);
        const LoginResult locked = auth->login(QStringLiteral("CSH-1"), QStringLiteral("right"));
        EXPECT_FALSE(locked.success);
        EXPECT_EQ(locked.message, QStringLiteral("Too many failed attempts. Please try again in 15 minutes."));
    }
    store.setFailures({});
}

TEST_F(OfflineSignInTest, AnOfflineSignInKeepsItsSessionRecordUntilSignOut) {
    ASSERT_TRUE(auth->login(QStringLiteral("CSH-1"), QStringLiteral("right")).success);
    EXPECT_EQ(store.contents().value(AuthService::kSessionUserKey), QStringLiteral("CSH-1"));
    // Stands for a restart without a sign-out. The session has no token, so the record in the
    // secure store is what lets initialize() bring the user back.
    build(unreachable());
    auth->initialize();
    EXPECT_EQ(auth->currentUserId(), QStringLiteral("CSH-1"));

    auth->logout();
    EXPECT_FALSE(store.contents().contains(AuthService::kSessionUserKey));
    // Sign-out removed the record. The user id is put back into the preferences by hand to show
    // that this alone does not restore a session.
    preferences->setString(AuthService::kCurrentUserIdKey, QStringLiteral("CSH-1"));
    build(unreachable());
    auth->initialize();
    EXPECT_FALSE(auth->isLoggedIn());
}

TEST_F(OfflineSignInTest, TheShopsLanKeyOutlivesSignOutsAndServesOnlyItsOwnShop) {
    const QString key = QStringLiteral("demo-shop-lan-key");
    const auto signIn = [&](const QString& userId) {
        const LoginResult r = auth->login(userId, QStringLiteral("right"));
        EXPECT_TRUE(r.success) << r.message.toStdString();
    };
    // Kept from an online sign-in of the shop, which signed out since.
    wrapper->write(AuthService::kLanSyncSecretKey, key);
    // Names the shop the stored key belongs to. An offline sign-in takes the key for a user of
    // that shop; a user of another shop causes both entries to be deleted.
    wrapper->write(AuthService::kLanSyncShopKey, QStringLiteral("VND-DEMO01"));

    // The second round shows that the sign-out of the first took the key out of use but left it in
    // the store.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        signIn(QStringLiteral("CSH-1"));
        ASSERT_TRUE(security.hasLanSyncSecret()) << "an offline sign-in of the shop's user takes the stored key";
        // Compares with an HMAC made directly from the stored key, so the test proves that this
        // very key is in use and not just that some key is set.
        EXPECT_EQ(security.calculateSyncFingerprint(std::nullopt, QStringLiteral("presence")),
                  SecurityUtils::hmacSha256Hex(key, QStringLiteral("presence")));
        auth->logout();
        EXPECT_FALSE(security.hasLanSyncSecret());
        EXPECT_EQ(wrapper->read(AuthService::kLanSyncSecretKey), key);
    }
    // Restored at start-up with the session.
    signIn(QStringLiteral("CSH-1"));
    // Empties the key held in memory, so that a key found after initialize() can only have been
    // taken from the store again.
    security.setLanSyncSecret(QString());
    build(unreachable());
    auth->initialize();
    EXPECT_TRUE(security.hasLanSyncSecret());
    auth->logout();

    // Another shop's user signing in on this counter: the key is deleted.
    storeUser(QStringLiteral("OTHER-1"), QStringLiteral("cashier"), AuthService::hashPassword(QStringLiteral("right")),
              false, QStringLiteral("VND-OTHER"));
    signIn(QStringLiteral("OTHER-1"));
    EXPECT_FALSE(security.hasLanSyncSecret());
    // Both the key and the name of its shop must go. Otherwise the next user of the first shop
    // could find one without the other.
    EXPECT_FALSE(wrapper->read(AuthService::kLanSyncSecretKey));
    EXPECT_FALSE(wrapper->read(AuthService::kLanSyncShopKey));
}

TEST_F(OfflineSignInTest, StoredHashFormsAndAccountStates) {
    const QString sha = AuthService::sha256Hex(QStringLiteral("secret"));
    struct Case {
        const char* name;
        QString storedHash;
        bool blocked;
        QString expected;
        bool rehashed;
    };
    // Only the old SHA-256 form is replaced, by a bcrypt hash of the password just typed. The
    // third case swaps the four characters of the bcrypt prefix and keeps the rest, so the prefix
    // alone makes the hash unusable. The blocked user types the right password and is still
    // answered as a user not found here.
    const std::vector<Case> cases = {
        {"bcrypt", AuthService::hashPassword(QStringLiteral("secret")), false, AuthService::kOfflineLoginOk, false},
        {"old SHA-256 form, accepted once", sha, false, AuthService::kOfflineLoginOk, true},
        {"$2y$ is not an accepted prefix: no password here to check",
         QStringLiteral("$2y$") + AuthService::hashPassword(QStringLiteral("secret")).mid(4), false,
         QStringLiteral("mgr-1@shop.test has not signed in on this counter yet: sign in once while the internet is "
                        "up."),
         false},
        {"blocked", AuthService::hashPassword(QStringLiteral("secret")), true, AuthService::kUserNotFoundLocally,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the counter and the session of the case before, so that each case starts signed
        // out and no lock builds up over the loop.
        wrapper->remove(AuthService::kFailedAttemptsKey);
        auth->logout();
        storeUser(QStringLiteral("MGR-1"), QStringLiteral("manager"), c.storedHash, c.blocked);
        // Signs in with the e-mail address and not the user id. The message for an unusable hash
        // must repeat this text as typed.
        const LoginResult r = auth->login(QStringLiteral("mgr-1@shop.test"), QStringLiteral("secret"));
        EXPECT_EQ(r.message, c.expected);
        const QString after = storedUser(QStringLiteral("MGR-1"))->passwordHash;
        if (c.rehashed) {
            EXPECT_TRUE(after.startsWith(QLatin1String("$2b$")));
            EXPECT_TRUE(AuthService::verifyPassword(QStringLiteral("secret"), after));
        } else {
            // A hash that was accepted in its current form, or not accepted, is left as it was; a
            // rewrite here would mean the upgrade ran when it should not.
            EXPECT_EQ(after, c.storedHash);
        }
    }
}

// A user the cloud's restore brought, who never signed in on this counter, has no password it can
// check: told to sign in online once, with the id as typed, and no attempt counts towards the lock,
// while a wrong password of a user this counter holds still does.
TEST_F(OfflineSignInTest, AUserWithoutAPasswordHereIsToldToSignInOnlineOnceAndNothingCounts) {
    // Three hashes that cannot be checked here: none, a foreign format, and a bcrypt hash cut to
    // 40 of its 60 characters. The cut one still starts with an accepted prefix, so looking at the
    // prefix is not enough.
    const std::vector<std::pair<const char*, QString>> unverifiable = {
        {"no hash restored", QString()},
        {"a form of the cloud's own", QStringLiteral("pbkdf2:sha512:210000$c2FsdA$aGFzaA")},
        {"a cut bcrypt hash", AuthService::hashPassword(QStringLiteral("cash1234")).left(40)},
    };
    for (const auto& [name, hash] : unverifiable) {
        SCOPED_TRACE(name);
        storeUser(QStringLiteral("CSHDEMO01"), QStringLiteral("cashier"), hash);
        // Makes six attempts, one more than the limit of five. If these attempts counted, the
        // fifth would answer with the lock message instead.
        for (int attempt = 0; attempt < AuthService::kMaxFailedAttempts + 1; ++attempt) {
            const LoginResult r = auth->login(QStringLiteral("CSHDEMO01"), QStringLiteral("cash1234"));
            EXPECT_FALSE(r.success);
            EXPECT_EQ(r.message, QStringLiteral("CSHDEMO01 has not signed in on this counter yet: sign in once "
                                                "while the internet is up."));
        }
        EXPECT_FALSE(wrapper->read(AuthService::kFailedAttemptsKey).has_value());
        EXPECT_FALSE(auth->isLoggedIn());
    }
    // Being told attempt 1 of 5 confirms that the 18 attempts above, six for each of three hashes,
    // left no trace in the counter.
    EXPECT_EQ(auth->login(QStringLiteral("CSH-1"), QStringLiteral("wrong")).message,
              QStringLiteral("Invalid password. Attempt 1 of 5."));
    EXPECT_EQ(auth->login(QStringLiteral("CSH-1"), QStringLiteral("right")).message, AuthService::kOfflineLoginOk);
}

TEST_F(OfflineSignInTest, AFirstSignInWithoutAnyDatabaseNeedsTheServer) {
    // The objects that work on the old database are dropped before it is replaced, so that none is
    // left holding a database that is gone. The new folder holds no vendor database, so there are
    // no stored users to check the password against.
    vendors.reset();
    auth.reset();
    database = std::make_unique<DatabaseService>(
        *wrapper, [](const QString&) { return kTestPassphrase; }, folder.file(QStringLiteral("fresh")));
    build(unreachable());
    const LoginResult r = auth->login(QStringLiteral("CSH-1"), QStringLiteral("wrong"));
    EXPECT_EQ(r.message, AuthService::kFirstLoginNeedsServer);
    // An attempt that could not be checked against a stored user is no wrong password and is not
    // counted.
    EXPECT_FALSE(wrapper->read(AuthService::kFailedAttemptsKey));
}

// Sign-in, unlock, code and registration calls: a 401 is their answer, never an expired session.
TEST_F(SessionTest, SignInCallsNeverRefreshOrSignOut) {
    // A session has to exist first: only then are there a refresh token that could be used and a
    // signed-in user that could be lost by mistake.
    signInAdmin();
    server.clearRequests();
    CloudStandinServer::Override unauthorised;
    unauthorised.status = 401;
    unauthorised.body = R"({"message":"Refused by the server"})";
    struct Case {
        const char* path;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"login", [this] { auth->loginRemote(demo.userId, demo.password); }},
        {"otp/send", [this] { accounts->requestOtp(OtpPurpose::passwordReset, std::nullopt, demo.userId); }},
        {"otp/verify", [this] { accounts->verifyOtp(QStringLiteral("123456"), QStringLiteral("s-1")); }},
        {"verify-email", [this] { accounts->verifyEmail(QStringLiteral("t")); }},
        {"password/reset", [this] { accounts->resetPassword(QStringLiteral("new"), QStringLiteral("t")); }},
        {"register", [this] { accounts->registerRemote(RegistrationInput{}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.setOverride("POST", QStringLiteral("/api/v1/auth/") + QString::fromLatin1(c.path), unauthorised);
        // A call may throw or hand the refusal back in its result. Where it throws, the message
        // must be the server's own text and not one about an expired session.
        try {
            c.call();
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Refused by the server"));
        }
        auth->waitForBackgroundWork();
        // Exactly one request: a refresh followed by a replay would send the call a second time.
        EXPECT_EQ(requests("POST", QString::fromLatin1(c.path)), 1);
        EXPECT_EQ(requests("POST", QStringLiteral("refresh")), 0);
        EXPECT_TRUE(auth->isLoggedIn());
        // The counts above are totals over the recorded requests, so both the override and the
        // record are cleared before the next path.
        server.clearOverrides();
        server.clearRequests();
    }
}

TEST_F(SessionTest, AnOrdinaryCallRefreshesTheRevokedTokenOnceAndReplays) {
    signInAdmin();
    const QString before = *auth->getAuthToken();
    server.revokeAccessTokens();
    server.clearRequests();
    auth->stampCloudSync();
    EXPECT_EQ(requests("POST", QStringLiteral("refresh")), 1);
    // The first stamp-sync meets the revoked token and is refused; after the single refresh the
    // call is sent again with the new token, which makes two. The last recorded request is
    // therefore the replay, and it succeeds.
    EXPECT_EQ(requests("POST", QStringLiteral("stamp-sync")), 2);
    EXPECT_EQ(server.requests().last().status, 200);
    EXPECT_NE(*auth->getAuthToken(), before);
    ASSERT_TRUE(server.session(demo.userId)->lastCloudSyncedAt);
    EXPECT_TRUE(auth->isLoggedIn());
}

TEST_F(SessionTest, SignOutEndsTheCloudSessionAndClearsTheSecrets) {
    signInAdmin();
    std::vector<std::optional<User>> seen;
    // Subscribes after the sign-in, so the list should hold the sign-out alone: one call with an
    // empty optional, which stands for nobody signed in.
    auth->subscribe([&](const std::optional<User>& u) { seen.push_back(u); });
    bool aiForgotten = false;
    auth->addSignOutHook([&] { aiForgotten = true; });
    auth->logout();
    EXPECT_EQ(requests("POST", QStringLiteral("logout")), 1);
    EXPECT_FALSE(server.session(demo.userId));
    EXPECT_TRUE(aiForgotten);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0]);
    // Both tokens have to leave the device at sign-out. A refresh token left behind could obtain a
    // new access token later.
    for (const auto& key : {AuthService::kAuthTokenKey, AuthService::kRefreshTokenKey})
        EXPECT_FALSE(wrapper->read(key)) << key.toStdString();
    // The shop's LAN key stays stored for the next sign-in, but serves nobody meanwhile.
    EXPECT_TRUE(wrapper->read(AuthService::kLanSyncSecretKey));
    EXPECT_FALSE(security.hasLanSyncSecret());
    EXPECT_FALSE(preferences->contains(AuthService::kCurrentUserIdKey));
    EXPECT_FALSE(auth->scheduledLogoutInMs());
    EXPECT_FALSE(auth->hasPermission(QStringLiteral("dashboard_view")));
    // The database stays open for the next offline sign-in.
    EXPECT_TRUE(database->hasDatabase());
}

TEST_F(SessionTest, StartUpRestoresOnlyALiveSession) {
    signInAdmin();
    const QString liveToken = *auth->getAuthToken();
    // The negative life puts the expiry 60 seconds in the past, so the token is readable but
    // already dead.
    const QString expired = server.issueAccessToken(demo.userId, deviceId->getOrCreate(), -60);
    struct Case {
        const char* name;
        std::optional<QString> token;
        bool userActive;
        bool signedIn;
    };
    // A token that is present must be readable and unexpired. A missing token is no obstacle,
    // since an offline sign-in never had one, but the user must still be active. The deactivated
    // user comes without a token, so that the account state alone decides.
    const std::vector<Case> cases = {
        {"live token", liveToken, true, true},
        {"expired token", expired, true, false},
        {"unreadable token", QStringLiteral("not-a-token"), true, false},
        {"no token (offline sign-in)", std::nullopt, true, true},
        {"deactivated user", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What the sign-in left: the user in the preferences and the session record beside the tokens.
        preferences->setString(AuthService::kCurrentUserIdKey, demo.userId);
        store.write(AuthService::kSessionUserKey, demo.userId);
        if (c.token)
            wrapper->write(AuthService::kAuthTokenKey, *c.token);
        else
            wrapper->remove(AuthService::kAuthTokenKey);
        auto row = *storedUser(demo.userId);
        // Set in each round, not only for the deactivated user, so a case does not depend on what
        // the one before it left in the row.
        row.isActive = c.userActive;
        database->db()->userDao().upsertUser(UserMapper::toCompanion(row));
        build(server.baseUrl());
        auth->initialize();
        auth->waitForBackgroundWork();
        EXPECT_EQ(auth->isLoggedIn(), c.signedIn);
        // A session that is not restored also loses its user id in the preferences, so the next
        // start does not try it again. This is why the loop writes the id anew for each case.
        EXPECT_EQ(preferences->contains(AuthService::kCurrentUserIdKey), c.signedIn);
        // The logout timer comes from the token's expiry, so a restored offline session is signed
        // in without a timer.
        EXPECT_EQ(auth->scheduledLogoutInMs().has_value(), c.signedIn && c.token.has_value());
    }
}

TEST_F(SessionTest, OnlyTheSecureStoresSessionRecordRestoresASession) {
    signInAdmin();
    // A real stored user for the case with another user's record: the record then names someone
    // who exists, and must fail only because it disagrees with the preference.
    storeUser(QStringLiteral("CSH-9"), QStringLiteral("cashier"), AuthService::hashPassword(QStringLiteral("x")));
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool signedIn;
    };
    // The last two cases put the proof of a session into the preferences and take the record out
    // of the secure store. Neither the fallback form of the record nor an unexpired token may
    // count when it is found there.
    const std::vector<Case> cases = {
        {"the record of that user", [] {}, true},
        {"the preference alone", [this] { store.remove(AuthService::kSessionUserKey); }, false},
        {"the record of another user", [this] { store.write(AuthService::kSessionUserKey, QStringLiteral("CSH-9")); },
         false},
        {"a record planted in the preferences",
         [this] {
             store.remove(AuthService::kSessionUserKey);
             preferences->setString(SecureStorageWrapper::kFallbackPrefix + AuthService::kSessionUserKey, demo.userId);
         },
         false},
        {"a live token planted in the preferences",
         [this] {
             store.remove(AuthService::kSessionUserKey);
             preferences->setString(AuthService::kAuthTokenKey,
                                    server.issueAccessToken(demo.userId, deviceId->getOrCreate(), 3600));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An offline session: no token, so only the record can vouch for the user.
        wrapper->remove(AuthService::kAuthTokenKey);
        store.write(AuthService::kSessionUserKey, demo.userId);
        preferences->setString(AuthService::kCurrentUserIdKey, demo.userId);
        // Runs after the valid state was written, as each case spoils that state in its own way,
        // and before build(), so that the new services start from the spoiled one.
        c.arrange();
        build(server.baseUrl());
        auth->initialize();
        auth->waitForBackgroundWork();
        EXPECT_EQ(auth->isLoggedIn(), c.signedIn);
        // Takes the planted record out again; the next case would otherwise begin with it still in
        // the preferences.
        preferences->remove(SecureStorageWrapper::kFallbackPrefix + AuthService::kSessionUserKey);
    }
}

TEST_F(SessionTest, ATokenExpiryNoClockCanHoldArmsNoTimer) {
    CloudStandinServer::Override noShop;
    noShop.status = 404;
    // The token in this test is made up. A fixed 404 for the shop profile keeps the outcome from
    // depending on how the server would treat such a token, and the sign-in goes on without a
    // profile.
    server.setOverride("GET", QStringLiteral("/api/v1/auth/shop"), noShop);
    const QJsonObject cloudUser{{QStringLiteral("userId"), demo.userId},
                                {QStringLiteral("vendorId"), demo.vendorId},
                                {QStringLiteral("role"), QStringLiteral("ADMIN")}};
    // The first three do not fit a signed 64-bit integer, whose limit is about 9.22e18. The last
    // one does, and so do its 8.7e15 milliseconds, yet it must be refused as well: the accepted
    // range is narrower than the integer's.
    for (const double exp : {1e300, 9.3e18, -9.3e18, 8.7e12}) {
        SCOPED_TRACE(exp);
        LogCapture logs;
        const QString token = tokenWithExpiry(exp);
        auth->saveAuthData(demo.password, std::nullopt, std::nullopt, token, cloudUser);
        auth->waitForBackgroundWork();
        EXPECT_TRUE(logs.contains(QStringLiteral("Error scheduling logout")));
        EXPECT_FALSE(auth->scheduledLogoutInMs());
        // A failed timer does not undo the sign-in the cloud has just granted. After a restart the
        // same token is judged again, and there an expiry that cannot be read counts as not live.
        EXPECT_TRUE(auth->isLoggedIn());

        // At start-up such a token cannot vouch for a live session.
        build(server.baseUrl());
        auth->initialize();
        auth->waitForBackgroundWork();
        EXPECT_FALSE(auth->isLoggedIn());
    }
}

TEST_F(SessionTest, AShopProfileOfAnotherShopIsRefused) {
    CloudStandinServer::Override other;
    other.body = R"({"vendorId":"VND-OTHER","businessName":"Someone Else's Shop","phone":"9000000000"})";
    server.setOverride("GET", QStringLiteral("/api/v1/auth/shop"), other);
    // The capture starts before the sign-in because the profile is fetched as part of it, and the
    // refusal is seen only in the log.
    LogCapture logs;
    signInAdmin();
    EXPECT_FALSE(database->db()->vendorDao().getVendorById(QStringLiteral("VND-OTHER")));
    // The foreign profile is not stored under the signed-in shop's id either: its contents are
    // dropped, not relabelled. The sign-in itself still stands.
    EXPECT_FALSE(database->db()->vendorDao().getVendorById(demo.vendorId));
    EXPECT_TRUE(logs.contains(QStringLiteral("another shop")));
    EXPECT_TRUE(auth->isLoggedIn());
}

TEST_F(SessionTest, ARefreshThatTimesOutFailsTheWaitingCallsAndKeepsTheSession) {
    // Set before build(), so that the services are made with the short limit. A call then gives up
    // after 800 milliseconds, well before the 4000 the refresh takes.
    callLimitMs = 800;
    build(server.baseUrl());
    signInAdmin();
    const QString token = *auth->getAuthToken();
    server.revokeAccessTokens();
    CloudStandinServer::Override slow;
    slow.passThrough = true;
    slow.delayMs = 4000;
    server.setOverride("POST", QStringLiteral("/api/v1/auth/refresh"), slow);

    // The token is captured by value, so both calls send the same revoked one and both depend on a
    // refresh. The lambda turns the outcome into text, because it runs on another thread and the
    // test compares the user's message.
    const auto call = [this, token]() -> QString {
        HttpRequest request = HttpRequest::get(QStringLiteral("shop"));
        request.setBearer(token);
        try {
            auth->sessionClient().send(request);
            return QStringLiteral("answered");
        } catch (const HttpFailure& failure) {
            return AppErrorHandler::toUserMessage(failure);
        }
    };
    QElapsedTimer elapsed;
    elapsed.start();
    QFuture<QString> first = QtConcurrent::run(call);
    QFuture<QString> second = QtConcurrent::run(call);
    EXPECT_EQ(first.result(), AppErrorHandler::kTimeout);
    EXPECT_EQ(second.result(), AppErrorHandler::kTimeout);
    // The bound lies below the 4000 millisecond delay, so it shows that both calls ended by their
    // time limit and did not wait for the slow answer.
    EXPECT_LT(elapsed.elapsed(), 3500);
    auth->waitForBackgroundWork();
    EXPECT_TRUE(auth->isLoggedIn());
    // A refresh that timed out is no refusal: the cloud may still honour the session. The old
    // token and the refresh token therefore stay, and the user remains signed in.
    EXPECT_EQ(auth->getAuthToken(), token);
    EXPECT_TRUE(wrapper->read(AuthService::kRefreshTokenKey));
}

TEST_F(SessionTest, APingAnswered401SignsOutAndNoPingWithoutNetwork) {
    signInAdmin();
    auth->connectivityChanged(ConnectivityKind::None);
    auth->waitForBackgroundWork();
    EXPECT_EQ(requests("POST", QStringLiteral("ping")), 0);
    // The same record of requests is used on purpose: none after losing the network, exactly one
    // after it returns.
    auth->connectivityChanged(ConnectivityKind::Wifi);
    auth->waitForBackgroundWork();
    EXPECT_EQ(requests("POST", QStringLiteral("ping")), 1);
    EXPECT_TRUE(auth->isLoggedIn());

    // Another device takes the account over: the next ping is refused and signs out, unrefreshed.
    CloudStandinServer::Override superseded;
    superseded.status = 401;
    superseded.body = R"({"message":"Device superseded"})";
    server.setOverride("POST", QStringLiteral("/api/v1/auth/ping"), superseded);
    auth->connectivityChanged(ConnectivityKind::Ethernet);
    auth->waitForBackgroundWork();
    EXPECT_FALSE(auth->isLoggedIn());
    // A 401 to a ping ends the session at once. For an ordinary call the same status would first
    // lead to a refresh.
    EXPECT_EQ(requests("POST", QStringLiteral("refresh")), 0);
}

// Another device took the account over: any client's call (an upload here) meets a 401 whose
// refresh is refused, and the counter is signed out once, as a sign-out does, keeping what it had
// not uploaded and telling the sign-in screen why; an offline sign-in afterwards works.
TEST_F(SessionTest, ARefusedSessionIsSignedOutOnceWithItsReasonAndKeepsWhatWasPending) {
    signInAdmin();
    EXPECT_TRUE(auth->hasCloudSession());
    EXPECT_EQ(auth->signOutNotice(), QString());
    // Counts the rows in the database itself, so the figure does not depend on what the services
    // report.
    const auto unsent = [this] {
        return database->db()->connection().queryScalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE is_synced = 0")).integer();
    };
    const qint64 pending = unsent();
    // There must be something waiting, or the equal counts at the end would hold even if nothing
    // had been kept.
    ASSERT_GT(pending, 0);

    server.revokeAccessTokens();
    CloudStandinServer::Override refused;
    refused.status = 401;
    refused.body = R"({"message":"Invalid refresh token"})";
    server.setOverride("POST", QStringLiteral("/api/v1/auth/refresh"), refused);
    server.clearRequests();
    // A separate client that gets its tokens from auth->sessionTokens(). This ties it to the
    // session: a refused refresh that it meets signs the whole counter out.
    const auto uploads = CloudSyncClient::make(auth->cloudSettings(), security, *systemTime, auth->sessionTokens());
    // The first call finds the session refused; the later ones must fail too, without starting a
    // second sign-out or hanging.
    for (int call = 0; call < 3; ++call)
        EXPECT_THROW(uploads->send(HttpRequest::get(QStringLiteral("status"))), HttpFailure);
    auth->waitForBackgroundWork();

    EXPECT_FALSE(auth->isLoggedIn());
    EXPECT_FALSE(auth->hasCloudSession());
    EXPECT_EQ(auth->signOutNotice(), QStringLiteral("Signed out: this account was signed in on another device."));
    EXPECT_EQ(requests("POST", QStringLiteral("logout")), 1) << "signed out once, however many calls were refused";
    EXPECT_FALSE(wrapper->read(AuthService::kAuthTokenKey));
    EXPECT_FALSE(wrapper->read(AuthService::kRefreshTokenKey));
    EXPECT_EQ(unsent(), pending) << "what was not uploaded stays queued for the next sign-in";

    // The user's own sign-out later leaves no such notice; an offline sign-in works and clears it.
    build(unreachable());
    const LoginResult offline = auth->login(demo.userId, demo.password);
    EXPECT_TRUE(offline.success) << offline.message.toStdString();
    EXPECT_FALSE(auth->hasCloudSession()) << "a session the cloud never granted is not a live one";
    EXPECT_EQ(auth->signOutNotice(), QString());
    auth->logout();
    EXPECT_EQ(auth->signOutNotice(), QString());
}

TEST_F(SessionTest, PasswordResetWithAOneTimeCode) {
    const OtpSendResult sent = accounts->requestOtp(OtpPurpose::passwordReset, std::nullopt, demo.userId);
    const auto sentBody = QJsonDocument::fromJson(server.requests().last().body).object();
    // QJsonObject returns its keys in sorted order, so the whole list can be compared. The e-mail
    // was not given, and its key is left out of the body, not sent as null.
    EXPECT_EQ(sentBody.keys(), (QStringList{QStringLiteral("credential"), QStringLiteral("purpose")}));
    const auto code = server.lastCode(OtpPurpose::passwordReset);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->sessionId, sent.sessionId);

    EXPECT_EQ(failureMessage([&] {
                  accounts->verifyOtp(code->code == QStringLiteral("000000") ? QStringLiteral("111111")
                                                                             : QStringLiteral("000000"),
                                      sent.sessionId);
              }),
              QStringLiteral("Invalid OTP. Please try again."));
    // A wrong code does not spend the session: the right one still passes.
    const OtpVerifyResult verified = accounts->verifyOtp(code->code, sent.sessionId);
    ASSERT_TRUE(verified.verified);
    // The spaces around the new password are deliberate: the sign-in at the end passes only if the
    // password is sent as typed and not trimmed on the way.
    accounts->resetPassword(QStringLiteral(" new pass "), verified.token);
    // The reset used up the token, so a second reset with it must fail, and the password set first
    // stays valid.
    EXPECT_EQ(failureMessage([&] { accounts->resetPassword(QStringLiteral("other"), verified.token); }),
              QStringLiteral("Invalid or expired reset token"));

    EXPECT_FALSE(auth->login(demo.userId, demo.password).success);
    EXPECT_TRUE(auth->login(demo.userId, QStringLiteral(" new pass ")).success);
}

TEST_F(SessionTest, RegistrationOfANewShopThenItsSessionIsStored) {
    const QString email = QStringLiteral("new.owner@shop.test");
    accounts->requestOtp(OtpPurpose::registration, email);
    const auto sentBody = QJsonDocument::fromJson(server.requests().last().body).object();
    // The reverse of the password reset: here the credential is not given, so its key is missing
    // and the e-mail is sent.
    EXPECT_EQ(sentBody.keys(), (QStringList{QStringLiteral("email"), QStringLiteral("purpose")}));
    const auto code = server.lastCode(OtpPurpose::registration);
    ASSERT_TRUE(code);
    const OtpVerifyResult verified = accounts->verifyOtp(code->code, code->sessionId);
    ASSERT_TRUE(verified.verified);

    RegistrationInput in;
    in.businessName = QStringLiteral("Sri Ganesh Medicals");
    in.email = email;
    in.password = QStringLiteral("owner-pass");
    in.phone = QStringLiteral("9800012345");
    // An empty number is sent as JSON null, as are the landmark and the trade licence, which are
    // not set here. The keys stay in the body, unlike in the code request above.
    in.gstNumber = QString();
    in.location = QStringLiteral("MG Road");
    in.pincode = QStringLiteral("560001");
    in.district = QStringLiteral("Bengaluru Urban");
    in.state = QStringLiteral("Karnataka");
    // The proof that the e-mail was verified: it comes from the code check, so registration cannot
    // be sent before that step.
    in.registrationToken = verified.token;
    const LoginResult r = accounts->registerRemote(in);
    ASSERT_TRUE(r.success) << r.message.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("Registration successful"));
    const auto sent = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_TRUE(sent.value(QStringLiteral("gstNumber")).isNull());
    EXPECT_TRUE(sent.value(QStringLiteral("landmark")).isNull());
    EXPECT_TRUE(sent.value(QStringLiteral("tradeLicense")).isNull());

    // The registration screen stores the session from the answer.
    ASSERT_TRUE(r.data);
    // A reference into r, which therefore has to live until the session has been saved.
    const QJsonObject& d = *r.data;
    // Registration itself leaves the counter signed out; passing the answer on to saveAuthData is
    // what stores the tokens and opens the new shop's database. The password goes along because
    // the answer's fields used here do not include it.
    const User admin =
        auth->saveAuthData(in.password, d.value(QStringLiteral("refreshToken")).toString(),
                           d.value(QStringLiteral("syncSecret")).toString(),
                           d.value(QStringLiteral("token")).toString(), d.value(QStringLiteral("user")).toObject());
    EXPECT_EQ(admin.role, QStringLiteral("admin"));
    EXPECT_EQ(database->currentVendorId(), admin.vendorId);
    EXPECT_EQ(vendors->getCurrentVendor()->businessName, in.businessName);

    // The token is single-use: registering again with it fails with the server's answer.
    const LoginResult second = accounts->registerRemote(in);
    EXPECT_FALSE(second.success);
    EXPECT_TRUE(second.message.contains(QLatin1String("Invalid or expired registration token")));
}

TEST_F(SessionTest, EmailVerificationLetsAnUnverifiedAccountSignIn) {
    // Works on a copy of the server's user and adds it again under the same id, which replaces the
    // account's state.
    auto u = *server.user(demo.userId);
    u.emailVerified = false;
    server.addUser(u);
    ASSERT_TRUE(auth->login(demo.userId, demo.password).needsVerification);

    accounts->requestOtp(OtpPurpose::emailVerification, std::nullopt, demo.userId);
    const auto code = server.lastCode(OtpPurpose::emailVerification);
    ASSERT_TRUE(code);
    const OtpVerifyResult verified = accounts->verifyOtp(code->code, code->sessionId);
    // Spends the token. The repeated call must be refused, and the account must still be verified
    // afterwards.
    accounts->verifyEmail(verified.token);
    EXPECT_EQ(failureMessage([&] { accounts->verifyEmail(verified.token); }),
              QStringLiteral("Invalid or expired verification token"));
    EXPECT_TRUE(auth->login(demo.userId, demo.password).success);
}

TEST_F(SessionTest, UnlockCallsWithoutServerShowTheirFixedTexts) {
    build(unreachable());
    // One call reports the failure in its result and the other throws, but both give a fixed text
    // in place of the network error. An unlock also has no offline form: the stored users are not
    // asked when the cloud is out of reach.
    EXPECT_EQ(
        auth->loginWithUnlock(QStringLiteral("p"), QStringLiteral("123456"), QStringLiteral("s"), demo.userId).message,
        QStringLiteral("Login failed"));
    EXPECT_EQ(failureMessage([this] { auth->requestSessionUnlock(demo.userId); }),
              QStringLiteral("Failed to send unlock code"));
}

} // namespace
