// The login account mapper: its round trip, the stored permission list and the stored role.

#include "database/mappers/user_mapper.h"

#include <gtest/gtest.h>

#include "support/mapper_round_trip.h"

using namespace mapper_round_trip;

namespace {

// Each test gets a new folder and database, so user ids such as USR-1 can be used again from test
// to test.
class UserMapperTest : public ::testing::Test {
protected:
    UserMapperTest() : app(QStringLiteral("VND-USR"), folder.path(), [](const QString&) { return kTestPassphrase; }) {}

    // Gives an account with the basic details filled in and the optional ones unset. Tests change
    // only the field they are about, and the user id tells the rows apart.
    User account(const QString& userId) const {
        User u(QDateTime::fromMSecsSinceEpoch(1765800000123LL));
        u.userId = userId;
        u.passwordHash = QStringLiteral("$2b$10$abcdefghijklmnopqrstuuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0");
        u.role = QStringLiteral("cashier");
        u.vendorId = QStringLiteral("VND-USR");
        u.fullName = QStringLiteral("Meera Iyer");
        u.phone = QStringLiteral("9800000001");
        return u;
    }

    // Reads the column past the mapper, to show what is really stored. A column name cannot be
    // bound as a parameter, so it is pasted into the SQL and must be a plain name written in the
    // test; the user id is bound.
    QString storedText(const QString& column, const QString& userId) {
        return app.connection()
            .queryScalar(QStringLiteral("SELECT \"%1\" FROM users WHERE user_id = ?").arg(column), {SqlValue(userId)})
            .toText();
    }

    User readBack(const QString& userId) {
        const auto row =
            sql::selectSingle<UserRow>(app.connection(), QStringLiteral("WHERE user_id = ?"), {SqlValue(userId)});
        // ASSERT cannot be used in a function that returns a value. A missing row is therefore
        // recorded as a failure, and the mapper goes on with a default row instead of reading an
        // empty optional.
        EXPECT_TRUE(row.has_value());
        return UserRowMapper::toModel(row.value_or(UserRow{}));
    }

    // The folder must be declared before the database: members are built in this order, and the
    // database needs its path. They are destroyed in reverse, so the database goes before its
    // folder does.
    TempFolder folder;
    AppDatabase app;
};

TEST(UserMapperRoundTrip, EveryColumnComesBackIntoItsField) {
    Family family;
    // The permissions are a list in the model but one JSON text in the row, so the comparison has
    // to treat this field as a list.
    family.listFields = {QStringLiteral("permissionsJson")};
    // Each pair gives the row's field name first and the model's second.
    family.renames = {{QStringLiteral("locationField"), QStringLiteral("location")},
                      {QStringLiteral("stateField"), QStringLiteral("state")},
                      {QStringLiteral("permissionsJson"), QStringLiteral("permissions")}};
    expectRoundTrips<UserMapper, UserRowMapper, UserRow>(family);
}

TEST_F(UserMapperTest, PermissionKeysAreStoredAsAJsonArrayInTheirOrder) {
    struct Case {
        const char* name;
        QStringList keys;
        QString stored;
    };
    const std::vector<Case> cases = {
        {"none", {}, QStringLiteral("[]")},
        {"two, not sorted",
         {QStringLiteral("sales_view"), QStringLiteral("inventory_add")},
         QStringLiteral(R"(["sales_view","inventory_add"])")},
        {"quote and backslash",
         {QStringLiteral("say \"hi\""), QStringLiteral("a\\b")},
         QStringLiteral(R"(["say \"hi\"","a\\b"])")},
        {"non-ASCII and a line break",
         {QStringLiteral("कुंजी"), QStringLiteral("x\ny")},
         QStringLiteral(R"(["कुंजी","x\ny"])")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is raised before use, so the first case is USR-1 and each case has its own
        // row.
        User u = account(QStringLiteral("USR-%1").arg(++n));
        u.permissions = c.keys;
        sql::insert(app.connection(), UserMapper::toCompanion(u));
        EXPECT_EQ(storedText(QStringLiteral("permissions_json"), u.userId), c.stored);
        EXPECT_EQ(readBack(u.userId).permissions, c.keys);
    }
}

TEST_F(UserMapperTest, UnreadablePermissionTextGivesNoKeysAndTheRestAsStored) {
    // Broken JSON is only part of the list: the object, the number and the quoted string are valid
    // JSON but not arrays, and must give no keys either.
    const QStringList texts = {QString(),
                               QStringLiteral(" "),
                               QStringLiteral("inventory_view"),
                               QStringLiteral("{\"inventory_view\": true}"),
                               QStringLiteral("42"),
                               QStringLiteral("\"inventory_view\""),
                               QStringLiteral("[\"inventory_view\",")};
    int n = 0;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const User u = account(QStringLiteral("USR-%1").arg(++n));
        UsersCompanion c = UserMapper::toCompanion(u);
        // The text is replaced after the mapping, because the mapper itself would only write a
        // proper array.
        c.permissionsJson = text;
        sql::insert(app.connection(), c);

        const User back = readBack(u.userId);
        EXPECT_TRUE(back.permissions.isEmpty());
        // Bad permission text must not spoil the rest of the account, so the other fields are
        // compared with what was saved.
        EXPECT_EQ(back.fullName, u.fullName);
        EXPECT_EQ(back.role, u.role);
        EXPECT_EQ(back.passwordHash, u.passwordHash);
        EXPECT_EQ(back.phone, u.phone);
        EXPECT_EQ(back.lastModifiedAt, u.lastModifiedAt);
    }
}

// The role does not come back as given: Admin is stored as admin, and the model read back holds
// admin too. Code comparing roles after a read has to expect lower case.
TEST_F(UserMapperTest, RoleIsStoredInLowerCase) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Admin"), QStringLiteral("admin")},
        {QStringLiteral("MANAGER"), QStringLiteral("manager")},
        {QStringLiteral("Delivery_Person"), QStringLiteral("delivery_person")},
        {QStringLiteral("cashier"), QStringLiteral("cashier")},
        {QString(), QString()},
    };
    int n = 0;
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given.toStdString());
        User u = account(QStringLiteral("USR-%1").arg(++n));
        u.role = given;
        sql::insert(app.connection(), UserMapper::toCompanion(u));
        EXPECT_EQ(storedText(QStringLiteral("role"), u.userId), stored);
        EXPECT_EQ(readBack(u.userId).role, stored);
    }
}

TEST_F(UserMapperTest, SavingAnAccountWithoutOptionalDetailsClearsThem) {
    User u = account(QStringLiteral("USR-CLR"));
    u.email = QStringLiteral("meera@example.in");
    u.panNo = QStringLiteral("ABCDE1234F");
    u.location = QStringLiteral("MG Road");
    u.state = QStringLiteral("Karnataka");
    u.accountNo = QStringLiteral("001234567890");
    sql::insert(app.connection(), UserMapper::toCompanion(u));

    // The account is saved once with these details and again without them, so a mapper that skips
    // unset fields would leave the old values behind.
    u.email.reset();
    u.panNo.reset();
    u.location.reset();
    u.state.reset();
    u.accountNo.reset();
    sql::update(app.connection(), UserMapper::toCompanion(u), QStringLiteral("user_id = ?"), {SqlValue(u.userId)});

    // The engine is asked for IS NULL, so that a column holding empty text cannot pass for a
    // cleared one.
    const auto nulls = app.connection().query(
        QStringLiteral("SELECT email IS NULL, pan_no IS NULL, location_field IS NULL, state_field IS NULL, "
                       "account_no IS NULL, phone FROM users WHERE user_id = ?"),
        {SqlValue(u.userId)});
    ASSERT_EQ(nulls.size(), 1u);
    // Columns 0 to 4 are the IS NULL answers, 1 meaning true. Column 5 is the phone, which was
    // never reset and must outlive the update.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(nulls.front().at(i).toText(), QStringLiteral("1")) << "column " << i;
    EXPECT_EQ(nulls.front().at(5).toText(), QStringLiteral("9800000001"));
}

} // namespace
