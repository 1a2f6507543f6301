#include <QJsonDocument>
#include <QJsonObject>

#include "support/session_fixture.h"

namespace {

// A filled-in form for a new user. The shop id has to be that of the signed-in demo shop, and the
// password is "pass-" plus the name, which later sign-ins rely on.
NewUserInput newUser(const QString& role, const QString& name) {
    NewUserInput in;
    in.password = QStringLiteral("pass-") + name;
    in.role = role;
    in.vendorId = QStringLiteral("VND-DEMO01");
    in.fullName = name;
    in.permissions = User::roleDefaultPermissions(role);
    in.phone = QStringLiteral("9000000001");
    in.pincode = QStringLiteral("560041");
    return in;
}

class UserAdminTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        signInAdmin();
        // Signing in talks to the cloud, so its requests are dropped before a test starts
        // counting.
        server.clearRequests();
    }

    // Signs the administrator out and `userId` in through the cloud.
    void signInAs(const QString& userId, const QString& password) {
        auth->logout();
        const LoginResult r = auth->login(userId, password);
        ASSERT_TRUE(r.success) << r.message.toStdString();
    }
};

TEST_F(UserAdminTest, ACreatedUserIsStoredSyncedWithItsOwnHashAndTheCloudHasIt) {
    // Taken beforehand, so the test measures the one nudge of this creation and not those of the
    // setup.
    const int nudgesBefore = sync.nudges;
    const User created = users->createUser(newUser(QStringLiteral("cashier"), QStringLiteral("Ravi")));

    const auto sent = QJsonDocument::fromJson(server.requests().last().body).object();
    // The cloud is told the role in upper case, while the local record checked below keeps it in
    // lower case.
    EXPECT_EQ(sent.value(QStringLiteral("role")).toString(), QStringLiteral("CASHIER"));
    EXPECT_EQ(sent.value(QStringLiteral("passwordHash")).toString(), QStringLiteral("pass-Ravi"));
    // isNull() is false for a missing key, so the email must be present as an explicit null,
    // whereas the shop id must not be sent at all.
    EXPECT_TRUE(sent.value(QStringLiteral("email")).isNull());
    EXPECT_FALSE(sent.contains(QStringLiteral("vendorId")));

    const auto stored = storedUser(created.userId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->role, QStringLiteral("cashier"));
    EXPECT_TRUE(stored->isSynced);
    EXPECT_EQ(stored->pincode, QStringLiteral("560041"));
    // The eleven permissions are the cashier's defaults that newUser() put into the form, so none
    // was lost on the way to the database.
    EXPECT_EQ(stored->permissions.size(), 11);
    // "$2b$" opens a bcrypt hash. Such a hash has a random salt, so the password is verified
    // against it rather than compared with a second hash.
    EXPECT_TRUE(stored->passwordHash.startsWith(QLatin1String("$2b$")));
    EXPECT_TRUE(AuthService::verifyPassword(QStringLiteral("pass-Ravi"), stored->passwordHash));
    EXPECT_EQ(sync.nudges, nudgesBefore + 1);
    // The new user signs in with that password.
    signInAs(created.userId, QStringLiteral("pass-Ravi"));
    EXPECT_EQ(auth->currentUserRole(), QStringLiteral("cashier"));
}

TEST_F(UserAdminTest, OneAdministratorAndOneManagerPerShopOnCreationAndOnEveryRoleChange) {
    // Together with the signed-in administrator, this manager takes up both roles that a shop may
    // give only once.
    const User manager = users->createUser(newUser(QStringLiteral("manager"), QStringLiteral("Meena")));
    const User cashier = users->createUser(newUser(QStringLiteral("cashier"), QStringLiteral("Ravi")));
    server.clearRequests();

    struct Case {
        const char* name;
        std::function<void()> call;
        QString expected;
    };
    // The calls run later, in the loop, and each update starts from a fresh copy of the saved
    // record, so a refused change cannot leak into the next case.
    const std::vector<Case> cases = {
        {"second administrator", [&] { users->createUser(newUser(QStringLiteral("admin"), QStringLiteral("X"))); },
         UserAdminService::kOneAdministrator},
        {"second manager", [&] { users->createUser(newUser(QStringLiteral("manager"), QStringLiteral("Y"))); },
         UserAdminService::kOneManager},
        {"cashier promoted to manager",
         [&] {
             User u = *storedUser(cashier.userId);
             u.role = QStringLiteral("manager");
             users->updateUser(u);
         },
         UserAdminService::kOneManager},
        {"cashier promoted to administrator",
         [&] {
             User u = *storedUser(cashier.userId);
             u.role = QStringLiteral("admin");
             users->updateUser(u);
         },
         UserAdminService::kOneAdministrator},
        {"administrator demoted",
         [&] {
             User u = *storedUser(demo.userId);
             u.role = QStringLiteral("cashier");
             users->updateUser(u);
         },
         UserAdminService::kAdministratorUnrestricted},
        {"administrator blocked",
         [&] {
             // Blocking gives the same message as demoting: both would leave the shop without a
             // working administrator.
             User u = *storedUser(demo.userId);
             u.isBlocked = true;
             users->updateUser(u);
         },
         UserAdminService::kAdministratorUnrestricted},
        {"administrator deleted", [&] { users->deleteUser(demo.userId); },
         UserAdminService::kAdministratorNotDeletable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureMessage(c.call), c.expected);
    }
    // Refused before any cloud call, and nothing changed locally.
    EXPECT_TRUE(server.requests().isEmpty());
    // Refusals must not touch the saved records either; the promotions and the demotion above only
    // changed copies.
    EXPECT_EQ(storedUser(cashier.userId)->role, QStringLiteral("cashier"));
    EXPECT_EQ(storedUser(demo.userId)->role, QStringLiteral("admin"));

    // Once the manager is gone, the slot is free again.
    users->deleteUser(manager.userId);
    User promoted = *storedUser(cashier.userId);
    promoted.role = QStringLiteral("manager");
    users->updateUser(promoted);
    EXPECT_EQ(storedUser(cashier.userId)->role, QStringLiteral("manager"));
    EXPECT_EQ(server.user(cashier.userId)->role, QStringLiteral("MANAGER"));
}

TEST_F(UserAdminTest, RoleRulesHoldWhateverTheLetterCase) {
    const User cashier = users->createUser(newUser(QStringLiteral("cashier"), QStringLiteral("Ravi")));
    users->createUser(newUser(QStringLiteral("manager"), QStringLiteral("Meena")));
    server.clearRequests();
    // The flag chooses the way in: true creates a new user with the role, false gives the role to
    // the existing cashier. Both ways have to apply the same rule.
    struct Case {
        const char* role;
        bool create;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"ADMIN", true, UserAdminService::kOneAdministrator},  {"Admin", true, UserAdminService::kOneAdministrator},
        {"MANAGER", true, UserAdminService::kOneManager},      {"Manager", true, UserAdminService::kOneManager},
        {"ADMIN", false, UserAdminService::kOneAdministrator}, {"Manager", false, UserAdminService::kOneManager},
    };
    for (const auto& c : cases) {
        // The first part is made a std::string because two C strings cannot be joined with +.
        SCOPED_TRACE(std::string(c.role) + (c.create ? " created" : " given to the cashier"));
        const QString role = QString::fromLatin1(c.role);
        EXPECT_EQ(failureMessage([&] {
                      if (c.create) {
                          users->createUser(newUser(role, QStringLiteral("X")));
                      } else {
                          User u = *storedUser(cashier.userId);
                          u.role = role;
                          users->updateUser(u);
                      }
                  }),
                  c.expected);
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(storedUser(cashier.userId)->role, QStringLiteral("cashier"));

    // A role typed in capitals is still a role: stored in lower case, the cloud told in upper case.
    const User courier = users->createUser(newUser(QStringLiteral("Delivery_Person"), QStringLiteral("Dev")));
    EXPECT_EQ(storedUser(courier.userId)->role, QStringLiteral("delivery_person"));
    EXPECT_EQ(server.user(courier.userId)->role, QStringLiteral("DELIVERY_PERSON"));
}

TEST_F(UserAdminTest, OnlyTheActiveAdministratorManagesUsers) {
    const User cashier = users->createUser(newUser(QStringLiteral("cashier"), QStringLiteral("Ravi")));
    // Somebody other than the signed-in cashier, to be the target of the delete and block cases.
    const User other = users->createUser(newUser(QStringLiteral("delivery_person"), QStringLiteral("Dev")));
    signInAs(cashier.userId, QStringLiteral("pass-Ravi"));
    // Cleared after the sign-in, so the empty list checked below speaks for the five refused
    // calls.
    server.clearRequests();

    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"create", [&] { users->createUser(newUser(QStringLiteral("cashier"), QStringLiteral("Z"))); }},
        {"delete", [&] { users->deleteUser(other.userId); }},
        {"block another user",
         [&] {
             User u = *storedUser(other.userId);
             u.isBlocked = true;
             users->updateUser(u);
         }},
        {"grant oneself a permission",
         [&] {
             // The session's user is copied, so adding a permission here gives nothing until the
             // change is saved, and saving is what must be refused.
             User me = *auth->currentUser();
             me.permissions << QStringLiteral("payroll_run");
             users->updateUser(me);
         }},
        {"promote oneself",
         [&] {
             User me = *auth->currentUser();
             me.role = QStringLiteral("manager");
             users->updateUser(me);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One message serves all five cases. The last two concern the cashier's own record: the
        // right to edit one's own profile does not reach role or permissions.
        EXPECT_EQ(failureMessage(c.call), UserAdminService::kManageUsersDenied);
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(storedUser(other.userId)->isBlocked);
    EXPECT_FALSE(storedUser(cashier.userId)->permissions.contains(QStringLiteral("payroll_run")));

    // Everyone keeps their own profile, and the session follows the saved record.
    User me = *auth->currentUser();
    me.fullName = QStringLiteral("Ravi Kumar");
    // A null email clears the address, and the null is expected back from the database further
    // down.
    me.email = QString();
    const QString hashBefore = storedUser(cashier.userId)->passwordHash;
    // An empty hash in the record means "leave the password alone": the stored hash has to survive
    // the save, or the user could no longer sign in.
    me.passwordHash.clear();
    users->updateUser(me);
    // updateUser() writes the outcome back into the object it is given, so the caller sees at once
    // whether the cloud took the change.
    EXPECT_TRUE(me.isSynced);
    EXPECT_EQ(auth->currentUserName(), QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(storedUser(cashier.userId)->email, QString());
    EXPECT_EQ(storedUser(cashier.userId)->passwordHash, hashBefore);
    EXPECT_EQ(server.user(cashier.userId)->fullName, QStringLiteral("Ravi Kumar"));
    // The saved profile is also pushed to the peers, under the cashier's own id.
    EXPECT_EQ(sync.userPushes.last(), cashier.userId);
}

TEST_F(UserAdminTest, TheListsHoldOnlyTheSignedInShopsUsers) {
    const User cashier = users->createUser(newUser(QStringLiteral("cashier"), QStringLiteral("Ravi")));
    User resting = users->createUser(newUser(QStringLiteral("delivery_person"), QStringLiteral("Dev")));
    // Inactive but not deleted, so this user belongs in the first list below and not in the
    // second.
    resting.isActive = false;
    users->updateUser(resting);
    const User gone = users->createUser(newUser(QStringLiteral("cashier"), QStringLiteral("Anu")));
    users->deleteUser(gone.userId);
    // A user of another shop in the same file (a restore may leave one behind).
    User::CreateArgs stranger;
    stranger.userId = QStringLiteral("USR-ELSEWHERE");
    stranger.vendorId = QStringLiteral("VND-OTHER");
    stranger.fullName = QStringLiteral("Elsewhere");
    stranger.role = QStringLiteral("cashier");
    // Written through the DAO, past the user service, so the other shop's user enters the file
    // without the service's rules.
    database->db()->userDao().upsertUser(UserMapper::toCompanion(User::create(stranger, clock.now())));

    // Reduces a list to sorted ids, because the tests settle who is listed and not in which order.
    const auto ids = [](const std::vector<User>& list) {
        QStringList out;
        for (const User& u : list) out << u.userId;
        out.sort();
        return out;
    };
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    struct Case {
        const char* name;
        std::function<std::vector<User>()> list;
        QStringList expected;
    };
    // Of the five users in the file, the deleted one and the stranger appear in neither list. The
    // first keeps the inactive user, giving three; the second drops that one too, giving two.
    const std::vector<Case> cases = {
        {"not deleted", [&] { return users->getShopUsers(); },
         sorted({demo.userId, cashier.userId, resting.userId})},
        {"active", [&] { return users->getActiveShopUsers(); }, sorted({demo.userId, cashier.userId})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(c.list()), c.expected);
    }

    // The same calls once more with nobody signed in: without a current shop they must give an
    // empty list, not throw and not list the whole file.
    auth->logout();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", signed out");
        EXPECT_TRUE(c.list().empty());
    }
}

TEST_F(UserAdminTest, ABlockedAdministratorHasNoRights) {
    User me = *auth->currentUser();
    me.isBlocked = true;
    // Only the session's copy is blocked, which shows that rights are judged by the user in the
    // session. An administrator's role does not outweigh the block.
    auth->setCurrentUser(me);
    EXPECT_FALSE(auth->hasPermission(QStringLiteral("dashboard_view")));
    EXPECT_EQ(failureMessage([&] { users->createUser(newUser(QStringLiteral("cashier"), QStringLiteral("R"))); }),
              UserAdminService::kManageUsersDenied);
}

TEST_F(UserAdminTest, CreationNeedsTheSessionToken) {
    // Only the token goes; the administrator stays signed in, so the refusal is about the token
    // and not about rights.
    wrapper->remove(AuthService::kAuthTokenKey);
    const int before = users->getUsersCount();
    EXPECT_EQ(failureMessage([&] { users->createUser(newUser(QStringLiteral("cashier"), QStringLiteral("R"))); }),
              UserAdminService::kAuthRequiredForUsers);
    // With no request and no new row, a failed creation leaves no half-made user on either side.
    EXPECT_EQ(users->getUsersCount(), before);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UserAdminTest, ChangesWorkOfflineAndAFailedCloudChangeStoresNothing) {
    const User cashier = users->createUser(newUser(QStringLiteral("cashier"), QStringLiteral("Ravi")));

    // The cloud refuses: nothing saved, no push, no nudge.
    CloudStandinServer::Override forbidden;
    forbidden.status = 403;
    forbidden.body = R"({"message":"No"})";
    // The override is tied to this method and this user's path, so other requests are still
    // answered normally.
    server.setOverride("PUT", QStringLiteral("/api/v1/auth/users/") + cashier.userId, forbidden);
    // Read after the creation, which nudges too, so both comparisons below start from the same
    // number.
    const int nudges = sync.nudges;
    User refused = *storedUser(cashier.userId);
    refused.isBlocked = true;
    // Caught by hand instead of with EXPECT_THROW, so that the status can be read from the
    // exception.
    try {
        users->updateUser(refused);
        ADD_FAILURE() << "the refused change succeeded";
    } catch (const HttpFailure& failure) {
        EXPECT_EQ(failure.statusCode(), 403);
    }
    // The cloud is asked before anything is saved, so its refusal must leave the local record as
    // it was.
    EXPECT_FALSE(storedUser(cashier.userId)->isBlocked);
    EXPECT_EQ(sync.nudges, nudges);
    server.clearOverrides();

    // Without a token the change is stored unsynced and still reaches the peers.
    wrapper->remove(AuthService::kAuthTokenKey);
    // Read afresh, because the refused copy above still carries a change that was not saved.
    User offline = *storedUser(cashier.userId);
    offline.isBlocked = true;
    users->updateUser(offline);
    const auto stored = storedUser(cashier.userId);
    EXPECT_TRUE(stored->isBlocked);
    EXPECT_FALSE(stored->isSynced);
    EXPECT_EQ(sync.nudges, nudges + 1);
}

TEST_F(UserAdminTest, ADeletedUserIsSoftDeletedEvenWhenTheCloudFailsAndStillCounted) {
    const User cashier = users->createUser(newUser(QStringLiteral("cashier"), QStringLiteral("Ravi")));
    // Counted while the user still exists; the same number afterwards shows that deleted users
    // stay in the count.
    const int count = users->getUsersCount();
    CloudStandinServer::Override down;
    down.status = 503;
    // A failing cloud does not stop a deletion, whereas a refused update above stored nothing.
    server.setOverride("DELETE", QStringLiteral("/api/v1/auth/users/") + cashier.userId, down);
    users->deleteUser(cashier.userId);
    const auto stored = storedUser(cashier.userId);
    EXPECT_TRUE(stored->isDeleted);
    // Deleting also switches the user off, so both marks are set by the one call.
    EXPECT_FALSE(stored->isActive);
    EXPECT_EQ(users->getUsersCount(), count);
    EXPECT_EQ(sync.userPushes.last(), cashier.userId);

    // A push failure reaches the caller; the soft delete stays.
    sync.failUserPush = true;
    const User other = users->createUser(newUser(QStringLiteral("cashier"), QStringLiteral("Anu")));
    EXPECT_THROW(users->deleteUser(other.userId), std::runtime_error);
    // The deletion is saved before the push is tried, so a caller who gets the exception must not
    // take it to mean that nothing happened.
    EXPECT_TRUE(storedUser(other.userId)->isDeleted);
}

} // namespace
