// The user access object: the offline sign-in look-up (exact, live accounts only, scoped to the
// shop, refusing a text that names two accounts), the one-administrator and one-manager checks,
// soft deletes, counts, id lists and shop-scoped upserts.

#include <algorithm>
#include <utility>

#include "database/daos/user_dao.h"
#include "support/document_dao_fixture.h"
#include "utils/preferences.h"
#include "utils/system_time.h"

namespace {

using namespace document_daos;

// An id alone gives a live "staff" account of kVendor with neither e-mail nor phone. Tests fill
// the fields by position, so their order must stay as it is.
struct Account {
    QString id;
    std::optional<QString> email = std::nullopt;
    std::optional<QString> phone = std::nullopt;
    QString role = QStringLiteral("staff");
    bool active = true;
    bool blocked = false;
    bool deleted = false;
    QString vendor = kVendor;
};

// Passes the role on exactly as given, capitals included, since lower-casing is left to
// upsertUser. Every record gets the same password hash, so a test can tell whether a write
// replaced it.
UsersCompanion userRecord(const Account& a) {
    UsersCompanion c;
    c.userId = a.id;
    c.vendorId = a.vendor;
    c.email = a.email;
    c.phone = a.phone;
    c.role = a.role;
    c.isActive = a.active;
    c.isBlocked = a.blocked;
    c.isDeleted = a.deleted;
    c.passwordHash = QStringLiteral("$2b$10$abcdefghijklmnopqrstuuQm5wz1p7x3eG9k2h6v4b8n0c1d2e3f4");
    return c;
}

// Sorts the ids, so expected lists are written alphabetically and these tests say nothing about
// the order in which rows come back.
QStringList idsOf(const std::vector<UserRow>& rows) {
    QStringList ids;
    for (const UserRow& r : rows) ids << r.userId;
    ids.sort();
    return ids;
}

class UserDaoTest : public DocumentDaoTest {
protected:
    // Puts a SystemTime with a fixed clock in place for the whole test and remembers the one it
    // replaces. TearDown puts that one back before the fixture's members are destroyed, so the
    // global pointer never outlives this object.
    void SetUp() override { previousTime = SystemTime::setCurrent(&systemTime); }
    void TearDown() override { SystemTime::setCurrent(previousTime); }

    UserDao& users() { return db.userDao(); }
    // Straight into the table, as rows written before roles were kept in lower case.
    void add(const Account& a) { sql::insert(conn(), userRecord(a)); }

    // Members are built in declaration order, and systemTime takes the two above it, so it has to
    // stay below them.
    FixedClock clock{local(2025, 7, 15, 10, 30)};
    Preferences preferences{folder.path()};
    SystemTime systemTime{preferences, clock};
    SystemTime* previousTime = nullptr;
};

TEST_F(UserDaoTest, SignInLookUpFindsOneLiveAccountExactlyAndRefusesTwo) {
    // Has an id, an e-mail and a phone, so the first three cases can reach the same account by
    // each of them.
    add({"asha", "asha@shop.in", "98450 11111"});
    add({"blocked", "blocked@shop.in", std::nullopt, "staff", true, true});
    add({"inactive", std::nullopt, "98450 33333", "staff", false});
    add({"deleted", "deleted@shop.in", std::nullopt, "staff", true, false, true});
    // Two live accounts share a phone; one live and one blocked share an e-mail.
    add({"twin1", std::nullopt, "98450 77777"});
    add({"twin2", std::nullopt, "98450 77777"});
    // Only one of the two sharers is live. The look-up must leave out the blocked one before it
    // counts matches, so this e-mail gives "live" and not a refusal.
    add({"live", "shared@shop.in"});
    add({"old", "shared@shop.in", std::nullopt, "staff", true, true});
    // The same phone in two shops of this file.
    add({"here", std::nullopt, "98450 99999"});
    add({"there", std::nullopt, "98450 99999", "staff", true, false, false, kOtherVendor});
    // A text that is one account's user id and another's e-mail.
    add({"x@shop.in"});
    add({"mallory", "x@shop.in"});

    // A marker for the table only, chosen so that it matches no user id added above.
    const QString ambiguous = QStringLiteral("<ambiguous>");
    struct Case {
        const char* text;
        QString vendor;
        QString expected; // user id, empty for none, or `ambiguous`
    };
    // Without a shop the look-up spans all of them. The phone 98450 99999 is then ambiguous, while
    // naming a shop narrows it to "here" or "there". Naming the shop doesn't help the twins, who
    // are both in kVendor.
    const std::vector<Case> cases = {
        {"asha", QString(), "asha"},
        {"asha@shop.in", QString(), "asha"},
        {"98450 11111", QString(), "asha"},
        {"ASHA@shop.in", QString(), QString()},
        {" asha", QString(), QString()},
        {"blocked@shop.in", QString(), QString()},
        {"98450 33333", QString(), QString()},
        {"deleted@shop.in", QString(), QString()},
        {"", QString(), QString()},
        {"98450 77777", QString(), ambiguous},
        {"98450 77777", kVendor, ambiguous},
        {"shared@shop.in", QString(), "live"},
        {"98450 99999", QString(), ambiguous},
        {"98450 99999", kVendor, "here"},
        {"98450 99999", kOtherVendor, "there"},
        {"asha", kOtherVendor, QString()},
        {"x@shop.in", kVendor, ambiguous},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        if (c.expected == ambiguous) {
            // Caught by hand so that the message can be compared too. ADD_FAILURE is reached only
            // if nothing was thrown, and an exception of another type leaves the test and fails
            // it.
            try {
                users().findByCredential(text, c.vendor);
                ADD_FAILURE() << c.text << " in '" << c.vendor.toStdString() << "' gave an account";
            } catch (const AmbiguousCredentialException& e) {
                EXPECT_EQ(e.message(), UserDao::kAmbiguousCredentialMessage);
            }
            continue;
        }
        const auto found = users().findByCredential(text, c.vendor);
        // No account turns into an empty QString, so this one comparison covers both finding the
        // right user and finding nobody.
        EXPECT_EQ(found ? found->userId : QString(), c.expected) << c.text << " in '" << c.vendor.toStdString() << "'";
    }
}

TEST_F(UserDaoTest, AdministratorAndManagerChecksSeeLiveUsersOfTheShopWhateverTheRoleCase) {
    EXPECT_FALSE(users().getAdminForVendor(kVendor));
    // The rows that must not count go in first, while the shop has no valid manager or
    // administrator that could hide a wrong match.
    add({"gone-manager", std::nullopt, std::nullopt, "manager", true, false, true});
    add({"their-admin", std::nullopt, std::nullopt, "admin", true, false, false, kOtherVendor});
    EXPECT_FALSE(users().getManagerForVendor(kVendor)) << "a deleted manager does not count";
    EXPECT_FALSE(users().getAdminForVendor(kVendor)) << "another shop's administrator does not count";

    // Goes in through add(), which keeps the capital. upsertUser would have lower-cased the role
    // and the check would prove nothing.
    add({"old-admin", std::nullopt, std::nullopt, "Admin"});
    const auto admin = users().getAdminForVendor(kVendor);
    ASSERT_TRUE(admin) << "a role stored with a capital still counts";
    EXPECT_EQ(admin->userId, QStringLiteral("old-admin"));

    // New writes keep the role in lower case.
    users().upsertUser(userRecord({"m1", std::nullopt, std::nullopt, "MANAGER"}));
    EXPECT_EQ(users().getUserById("m1")->role, QStringLiteral("manager"));
    // This second manager is inactive and blocked, and either of the two is accepted as the
    // answer.
    users().upsertUser(userRecord({"m2", std::nullopt, std::nullopt, "manager", false, true}));
    const auto manager = users().getManagerForVendor(kVendor);
    ASSERT_TRUE(manager) << "two managers give one of them, not an error";
    EXPECT_TRUE(manager->userId == QStringLiteral("m1") || manager->userId == QStringLiteral("m2"));
}

TEST_F(UserDaoTest, SoftDeleteTouchesOnlyTheShopsUserAndTravelsInTheChangeSet) {
    add({"asha", "asha@shop.in", std::nullopt, "cashier"});
    add({"asha-there", std::nullopt, std::nullopt, "cashier", true, false, false, kOtherVendor});
    // Marks both users as synced at time 1000. Otherwise the cleared sync flag and the new time
    // could not be credited to the delete, and the change set below would not start out empty.
    conn().execute(QStringLiteral("UPDATE \"users\" SET \"is_synced\" = 1, \"last_modified_at\" = 1000"));
    const auto before = users().getUserById("asha");
    ASSERT_TRUE(before);

    // The id exists, but in the other shop. The call must neither throw nor change that user.
    users().softDeleteUser("asha-there", kVendor);
    const auto untouched = users().getUserById("asha-there");
    ASSERT_TRUE(untouched);
    EXPECT_TRUE(untouched->isActive);
    EXPECT_FALSE(untouched->isDeleted);

    users().softDeleteUser("asha", kVendor);
    // getUserById takes no shop and also returns deleted users, so the row can still be inspected
    // after the delete.
    const auto after = users().getUserById("asha");
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->isActive);
    EXPECT_TRUE(after->isDeleted);
    EXPECT_FALSE(after->isSynced);
    // Exact equality is possible because the clock is fixed; with a running clock the two times
    // could differ.
    EXPECT_EQ(after->lastModifiedAt, clock.now());
    EXPECT_EQ(after->passwordHash, before->passwordHash);
    EXPECT_EQ(after->role, before->role);
    EXPECT_EQ(after->email, before->email);

    EXPECT_TRUE(users().getAllUsersForVendor(kVendor).empty());
    EXPECT_TRUE(users().getActiveUsersForVendor(kVendor).empty());
    // Only asha is now unsynced and newer than 1000. The other shop's user is still synced at
    // exactly 1000, so that shop's change set stays empty.
    EXPECT_EQ(idsOf(users().getUsersModifiedSince(kVendor, 1000)), QStringList({"asha"}));
    EXPECT_TRUE(users().getUsersModifiedSince(kOtherVendor, 1000).empty());
    EXPECT_EQ(users().getUserCount(), 2) << "every shop's users, deleted ones included";
}

TEST_F(UserDaoTest, ListsOfTheShopKeepTheirOwnFilters) {
    add({"live"});
    add({"inactive", std::nullopt, std::nullopt, "staff", false});
    add({"blocked", std::nullopt, std::nullopt, "staff", true, true});
    add({"deleted-but-active", std::nullopt, std::nullopt, "staff", true, false, true});
    add({"there", std::nullopt, std::nullopt, "staff", true, false, false, kOtherVendor});

    EXPECT_EQ(idsOf(users().getAllUsersForVendor(kVendor)), QStringList({"blocked", "inactive", "live"}));
    // The active list looks at the active flag alone within the shop: a blocked user and a deleted
    // one whose flag is still set both appear. The full list is the one that leaves out deleted
    // users. softDeleteUser clears the flag as well, which is why its users vanish from both.
    EXPECT_EQ(idsOf(users().getActiveUsersForVendor(kVendor)), QStringList({"blocked", "deleted-but-active", "live"}));
    // The names alone come from the same users.
    UsersCompanion named = userRecord({"live"});
    named.fullName = QStringLiteral("Asha Rao");
    users().upsertUser(named);
    std::vector<std::pair<QString, QString>> names, whole;
    // The callback receives each id and name as a temporary handed over for that call, so they are
    // stored in the vector to outlive it.
    users().forEachUserNameForVendor(kVendor, [&names](QString&& id, QString&& name) { names.emplace_back(id, name); });
    for (const UserRow& u : users().getAllUsersForVendor(kVendor)) whole.emplace_back(u.userId, u.fullName);
    std::sort(names.begin(), names.end());
    std::sort(whole.begin(), whole.end());
    // Stops the test before names[2] is read if there are fewer than three. After sorting by id
    // the order is blocked, inactive, live, so index 2 is the renamed user.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], std::make_pair(QStringLiteral("live"), QStringLiteral("Asha Rao")));
    EXPECT_EQ(names, whole);
    // Counts all five rows, including the deleted user and the one in the other shop.
    EXPECT_EQ(users().getUserCount(), 5);
}

TEST_F(UserDaoTest, IdListsSendNothingWhenEmptyAndCrossTheBoundValueLimit) {
    EXPECT_TRUE(users().getUsersByIds({}).empty());
    // Has to be checked before the inserts below, since they open the database themselves.
    EXPECT_FALSE(db.isOpened()) << "an empty id list must not reach the database";

    QStringList ids;
    conn().transaction([&] {
        for (int i = 0; i < 1001; ++i) {
            ids << numbered(QStringLiteral("u"), i);
            // Mixes both traits over the list: every third user is deleted (334 of 1001) and the
            // shops alternate. The look-up takes no shop, so all of them must come back.
            add({ids.back(), std::nullopt, std::nullopt, "staff", true, false, i % 3 == 0,
                 i % 2 == 0 ? kVendor : kOtherVendor});
        }
    });
    QStringList asked = ids;
    // 200 repeats and one unknown id bring the list to 1202. The repeats come from the middle and
    // stand at the end, well away from their first mention.
    asked << ids.mid(400, 200) << QStringLiteral("nobody");
    EXPECT_EQ(idsOf(users().getUsersByIds(asked)), ids) << "each user once, of every shop, deleted ones included";
}

TEST_F(UserDaoTest, UpsertUpdatesTheShopsUserAndNeverTakesOverAnotherShopsUser) {
    const qint64 row = users().upsertUser(userRecord({"asha", "asha@shop.in", "98450 11111", "cashier"}));
    users().upsertUser(userRecord({"ravi", std::nullopt, std::nullopt, "cashier", true, false, false, kOtherVendor}));

    // Names the user and shop and touches only the phone. Assigning an empty optional makes the
    // field present with a null, which is different from never assigning it, as with the e-mail.
    UsersCompanion change;
    change.userId = QStringLiteral("asha");
    change.vendorId = kVendor;
    change.phone = std::optional<QString>();
    EXPECT_EQ(users().upsertUser(change), row);
    const auto asha = users().getUserById("asha");
    ASSERT_TRUE(asha);
    EXPECT_EQ(asha->phone, std::nullopt) << "a present null writes NULL";
    EXPECT_EQ(asha->email, QStringLiteral("asha@shop.in")) << "an absent field is kept";

    // Uses ravi's id under kVendor with a higher role and another password hash. Had it been
    // accepted, the account would have changed shop, rights and password at once, so each of the
    // three is checked after the throw.
    UsersCompanion takeover = userRecord({"ravi", std::nullopt, std::nullopt, "admin"});
    takeover.passwordHash = QStringLiteral("$2b$10$someoneelsesknownhashvalue");
    EXPECT_ANY_THROW(users().upsertUser(takeover));
    const auto ravi = users().getUserById("ravi");
    ASSERT_TRUE(ravi);
    EXPECT_EQ(ravi->vendorId, kOtherVendor);
    EXPECT_EQ(ravi->role, QStringLiteral("cashier"));
    EXPECT_NE(ravi->passwordHash, takeover.passwordHash.value());

    // The plural form is one write: a failure leaves none of the list.
    EXPECT_ANY_THROW(users().upsertUsers({userRecord({"new1"}), takeover, userRecord({"new2"})}));
    EXPECT_FALSE(users().getUserById("new1"));
    EXPECT_FALSE(users().getUserById("new2"));
    // The same two users are accepted without the refused record, so nothing of the failed write
    // is left to block them.
    users().upsertUsers({userRecord({"new1"}), userRecord({"new2"})});
    EXPECT_TRUE(users().getUserById("new1"));
    EXPECT_TRUE(users().getUserById("new2"));
}

} // namespace
