/*
 * Checks the user account table from its declared shape to its printed form. The shape is one data
 * record handed to a shared parameterised suite, while the fixture's tests work on a database:
 * inserting with only the key, upserting by row id and soft-deleting through a partial companion.
 * The last test needs no table: it builds a row and a companion in memory and compares their text
 * with what may be shown. The shared helpers receive the key field as member pointers, so they
 * need not know the user types by name.
 */
#include "database/tables/user_tables.h"

#include "support/table_shape.h"

namespace {

using namespace table_shape;
using C = Column;

// Each column entry gives the SQL name, the field name, the SQL type, whether it is NOT NULL, the
// default and, where needed, a kind such as key or flag. Defaults are SQL source text: "''" is an
// empty string and "'[]'" an empty JSON list, while nullptr means no default. user_id is NOT NULL
// without a default, so an insert has to supply it.
const TableCase kUsers{"users",
                       &UserRow::schema,
                       "users",
                       "Users",
                       "UserRow",
                       "UsersCompanion",
                       {
                           {"id", "id", "INTEGER", true, nullptr, C::RowId},
                           {"user_id", "userId", "TEXT", true, nullptr, C::Key},
                           {"password_hash", "passwordHash", "TEXT", true, "''"},
                           {"role", "role", "TEXT", true, "''"},
                           {"vendor_id", "vendorId", "TEXT", true, "''"},
                           {"is_active", "isActive", "INTEGER", true, "1", C::Flag},
                           {"is_blocked", "isBlocked", "INTEGER", true, "0", C::Flag},
                           {"permissions_json", "permissionsJson", "TEXT", true, "'[]'"},
                           {"full_name", "fullName", "TEXT", true, "''"},
                           {"phone", "phone", "TEXT", false, nullptr},
                           {"email", "email", "TEXT", false, nullptr},
                           {"pan_no", "panNo", "TEXT", false, nullptr},
                           {"aadhar_no", "aadharNo", "TEXT", false, nullptr},
                           {"employee_id", "employeeId", "TEXT", false, nullptr},
                           {"location_field", "locationField", "TEXT", false, nullptr},
                           {"landmark", "landmark", "TEXT", false, nullptr},
                           {"pincode", "pincode", "TEXT", false, nullptr},
                           {"district", "district", "TEXT", false, nullptr},
                           {"state_field", "stateField", "TEXT", false, nullptr},
                           {"bank_name", "bankName", "TEXT", false, nullptr},
                           {"account_holder_name", "accountHolderName", "TEXT", false, nullptr},
                           {"account_no", "accountNo", "TEXT", false, nullptr},
                           {"ifsc_code", "ifscCode", "TEXT", false, nullptr},
                           {"last_synced_at", "lastSyncedAt", "INTEGER", true, "0"},
                           {"is_synced", "isSynced", "INTEGER", true, "0", C::Flag},
                           {"is_deleted", "isDeleted", "INTEGER", true, "0", C::Flag},
                           {"created_at", "createdAt", "INTEGER", true, "0"},
                           {"last_modified_at", "lastModifiedAt", "INTEGER", true, "0"},
                       }};

// Runs the shared shape suite for kUsers, with tableLabel supplying the name of the test instance.
INSTANTIATE_TEST_SUITE_P(UserTables, TableShapeSuite, ::testing::Values(kUsers), tableLabel);

// Adds no SetUp of its own, so a test that talks to the table directly creates it first, as the
// soft-delete test does.
class UserTables : public KeyedDatabaseTest {};

// Only the fields whose stored default needs spelling out are set: the active flag, the empty JSON
// list and the three dates. The rest are compared with the initial values of UserRow, which ties
// the struct to the schema.
TEST_F(UserTables, KeyOnlyInsertTakesTheDefaults) {
    UserRow expected;
    expected.isActive = true;
    expected.permissionsJson = QStringLiteral("[]");
    expected.lastSyncedAt = epoch();
    expected.createdAt = epoch();
    expected.lastModifiedAt = epoch();
    expectKeyOnlyInsert(*db, &UsersCompanion::userId, &UserRow::userId, expected);
}

TEST_F(UserTables, RowIdUpsert) { expectRowIdUpsert(*db, &UsersCompanion::userId); }

// A soft delete is an ordinary update with a companion that has four fields set. Fields left
// absent are not written, and that is how the password hash, role and permissions survive.
TEST_F(UserTables, SoftDeleteWritesFourColumnsAndKeepsTheAccount) {
    db->executeScript(UserRow::schema().createStatement());
    UsersCompanion user;
    user.userId = QStringLiteral("U-1");
    user.vendorId = QStringLiteral("V1");
    user.passwordHash = QStringLiteral("$2b$10$hashhashhash");
    user.role = QStringLiteral("cashier");
    user.permissionsJson = QStringLiteral("[\"billing\"]");
    // Stored as true so that reading false later proves the soft delete cleared it; the column's
    // default of 0 would prove nothing.
    user.isSynced = true;
    sql::insert(*db, user);

    const QDateTime at(QDate(2025, 6, 1), QTime(9, 30), Qt::LocalTime);
    const UsersCompanion del = UsersCompanion::softDelete(at);
    QStringList written;
    // toColumns yields the fields that are set, so this list is exactly what the update will
    // touch. The comparison is ordered, so the columns must also come in this sequence.
    for (const ColumnEntry& e : del.toColumns()) written << e.column->sqlName;
    EXPECT_EQ(written, (QStringList{"is_active", "is_synced", "is_deleted", "last_modified_at"}));

    // The result is the number of rows changed. Both the user and the shop have to match, and
    // exactly one row does.
    EXPECT_EQ(sql::update(*db, del, QStringLiteral("\"user_id\" = ? AND \"vendor_id\" = ?"), {"U-1", "V1"}), 1);
    const auto row = sql::selectSingle<UserRow>(*db, QStringLiteral("WHERE \"user_id\" = ?"), {"U-1"});
    // Stops the test here if the row is gone, since the checks below dereference it.
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->isActive);
    EXPECT_FALSE(row->isSynced);
    EXPECT_TRUE(row->isDeleted);
    EXPECT_EQ(row->lastModifiedAt, at);
    EXPECT_EQ(row->passwordHash, QStringLiteral("$2b$10$hashhashhash"));
    EXPECT_EQ(row->role, QStringLiteral("cashier"));
    EXPECT_EQ(row->permissionsJson, QStringLiteral("[\"billing\"]"));
}

// Five set fields must print as ***: the password hash, the two identity numbers, the account
// number and the bank code. Fields such as the name and phone stay readable, and an unset optional
// prints as null.
TEST_F(UserTables, TextFormsMaskHashAndIdentityAndBankNumbers) {
    // Built in local time because the text form prints local time without a zone, so the expected
    // digits do not depend on the machine's time zone.
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9, 120), Qt::LocalTime);
    UserRow row;
    row.id = 7;
    row.userId = QStringLiteral("U-7");
    row.passwordHash = QStringLiteral("$2b$10$secretsecret");
    row.role = QStringLiteral("cashier");
    row.vendorId = QStringLiteral("V1");
    row.isActive = true;
    row.permissionsJson = QStringLiteral("[]");
    row.fullName = QStringLiteral("Asha Rao");
    row.phone = QStringLiteral("9876543210");
    row.panNo = QStringLiteral("ABCDE1234F");
    row.aadharNo = QStringLiteral("123412341234");
    row.pincode = QStringLiteral("560001");
    row.accountNo = QStringLiteral("001122334455");
    row.ifscCode = QStringLiteral("CNRB0001234");
    row.lastSyncedAt = t;
    row.createdAt = t;
    row.lastModifiedAt = t;
    const QString text = row.toString();
    // The whole text is pinned, including field order and milliseconds, so adding or moving a
    // column in UserRow means changing this string too.
    EXPECT_EQ(text, QStringLiteral(
                        "UserRow(id: 7, userId: U-7, passwordHash: ***, role: cashier, vendorId: V1, isActive: true, "
                        "isBlocked: false, permissionsJson: [], fullName: Asha Rao, phone: 9876543210, email: null, "
                        "panNo: ***, aadharNo: ***, employeeId: null, locationField: null, landmark: null, "
                        "pincode: 560001, district: null, stateField: null, bankName: null, accountHolderName: null, "
                        "accountNo: ***, ifscCode: ***, lastSyncedAt: 2024-03-05 14:07:09.120, isSynced: false, "
                        "isDeleted: false, createdAt: 2024-03-05 14:07:09.120, "
                        "lastModifiedAt: 2024-03-05 14:07:09.120)"));

    // A companion field has three states, each printed differently: never set gives
    // Value.absent(), set to null gives Value(null), and set to a masked value gives Value(***).
    UsersCompanion c;
    c.userId = row.userId;
    c.passwordHash = row.passwordHash;
    c.panNo = row.panNo;
    c.accountNo = std::optional<QString>();
    const QString companionText = c.toString();
    EXPECT_TRUE(companionText.startsWith(QStringLiteral("UsersCompanion(id: Value.absent(), userId: Value(U-7), "
                                                        "passwordHash: Value(***), ")))
        << companionText.toStdString();
    EXPECT_TRUE(companionText.contains(QStringLiteral("panNo: Value(***)")));
    EXPECT_TRUE(companionText.contains(QStringLiteral("accountNo: Value(null)"))) << "a null hides nothing";

    // The hash is searched for by its tail only, so printing just part of it would fail as well.
    for (const char* secret : {"secretsecret", "ABCDE1234F", "123412341234", "001122334455", "CNRB0001234"}) {
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
        EXPECT_FALSE(companionText.contains(QLatin1String(secret))) << secret;
    }
    // The JSON form is the record itself (it is what sync sends), so it keeps the values.
    EXPECT_EQ(row.toJson().find(QStringLiteral("panNo"))->toString(), QStringLiteral("ABCDE1234F"));
}

} // namespace
