/*
 * Pins down the staff, attendance, leave and leave balance tables in two ways. Four expectation
 * tables spell out the columns each schema must declare and feed the parameterised shape suite,
 * which compares them with the schema and with a freshly created table. The fixture tests further
 * down work on rows: they write partial records (companions) and read whole rows back, or compare
 * text forms without a database. A column added to a schema needs an entry here at the same
 * position, and a default other than empty or zero also needs a line in the key-only insert test.
 */
#include "database/tables/staff_tables.h"

#include "support/table_shape.h"

namespace {

using namespace table_shape;
using C = Column;

// Each entry gives the SQL name, the field name, the type, whether NULL is refused, the DEFAULT
// literal and, where it applies, the kind of column. Order matters, because the suite compares
// entry i with schema column i. Defaults are SQL text, so a string carries its own quotes: two
// single quotes mean an empty string, while nullptr means no default. staff_id refuses NULL and
// has no default, which makes it the one value an insert must bring; the row id looks alike, but
// SQLite fills it in.
const TableCase kStaff{"staff",
                       &StaffRow::schema,
                       "staff",
                       "StaffTable",
                       "StaffRow",
                       "StaffTableCompanion",
                       {
                           {"id", "id", "INTEGER", true, nullptr, C::RowId},
                           {"staff_id", "staffId", "TEXT", true, nullptr, C::Key},
                           {"vendor_id", "vendorId", "TEXT", true, "''"},
                           {"employee_code", "employeeCode", "TEXT", true, "''"},
                           {"user_id", "userId", "TEXT", false, nullptr},
                           {"name", "name", "TEXT", true, "''"},
                           {"phone", "phone", "TEXT", true, "''"},
                           {"email", "email", "TEXT", false, nullptr},
                           {"designation", "designation", "TEXT", true, "''"},
                           {"department", "department", "TEXT", false, nullptr},
                           {"employment_type", "employmentType", "TEXT", true, "'permanent'"},
                           {"salary_type", "salaryType", "TEXT", true, "'consolidated'"},
                           {"joining_date", "joiningDate", "INTEGER", true, "0"},
                           {"confirmation_date", "confirmationDate", "INTEGER", false, nullptr},
                           {"resignation_date", "resignationDate", "INTEGER", false, nullptr},
                           {"pan_no", "panNo", "TEXT", false, nullptr},
                           {"aadhar_no", "aadharNo", "TEXT", false, nullptr},
                           {"pf_account_no", "pfAccountNo", "TEXT", false, nullptr},
                           {"esi_no", "esiNo", "TEXT", false, nullptr},
                           {"bank_name", "bankName", "TEXT", false, nullptr},
                           {"account_holder_name", "accountHolderName", "TEXT", false, nullptr},
                           {"account_no", "accountNo", "TEXT", false, nullptr},
                           {"ifsc_code", "ifscCode", "TEXT", false, nullptr},
                           {"state", "state", "TEXT", true, "''"},
                           {"tax_regime", "taxRegime", "TEXT", true, "'new_regime'"},
                           {"is_active", "isActive", "INTEGER", true, "1", C::Flag},
                           {"created_at", "createdAt", "INTEGER", true, "0"},
                           {"created_by", "createdBy", "TEXT", true, "''"},
                           {"last_modified_at", "lastModifiedAt", "INTEGER", true, "0"},
                           {"last_modified_by", "lastModifiedBy", "TEXT", true, "''"},
                           {"is_synced", "isSynced", "INTEGER", true, "0", C::Flag},
                           {"is_deleted", "isDeleted", "INTEGER", true, "0", C::Flag},
                           {"deleted_at", "deletedAt", "INTEGER", false, nullptr},
                           {"deleted_by", "deletedBy", "TEXT", false, nullptr},
                           {"gender", "gender", "TEXT", false, nullptr},
                           {"prior_pay", "priorPay", "TEXT", true, "''"},
                       }};

// user_id is NOT NULL with an empty default here, unlike the nullable user_id of staff, so a
// record without a user holds an empty string and not NULL. The two times are nullable, which lets
// a row exist before there is a check-out. The status literal is upper case, in contrast to the
// lower case 'pending' of leaves.
const TableCase kAttendance{"attendance_records",
                            &AttendanceRecordRow::schema,
                            "attendance_records",
                            "AttendanceRecords",
                            "AttendanceRecordRow",
                            "AttendanceRecordsCompanion",
                            {
                                {"id", "id", "INTEGER", true, nullptr, C::RowId},
                                {"record_id", "recordId", "TEXT", true, nullptr, C::Key},
                                {"user_id", "userId", "TEXT", true, "''"},
                                {"vendor_id", "vendorId", "TEXT", true, "''"},
                                {"date", "date", "INTEGER", true, "0"},
                                {"check_in_time", "checkInTime", "INTEGER", false, nullptr},
                                {"check_out_time", "checkOutTime", "INTEGER", false, nullptr},
                                {"status", "status", "TEXT", true, "'PRESENT'"},
                                {"is_manual", "isManual", "INTEGER", true, "0", C::Flag},
                                {"remarks", "remarks", "TEXT", false, nullptr},
                                {"last_modified_at", "lastModifiedAt", "INTEGER", true, "0"},
                                {"is_synced", "isSynced", "INTEGER", true, "0", C::Flag},
                                {"is_deleted", "isDeleted", "INTEGER", true, "0", C::Flag},
                            }};

// total_days and pay_impact are REAL, so a leave can count a fraction such as 0.5. The day count
// is a column of its own with default 1.0, not a value derived from the two dates. approved_by and
// approved_at are nullable, so a pending row can leave them NULL.
const TableCase kLeaves{"staff_leaves",
                        &StaffLeaveRow::schema,
                        "staff_leaves",
                        "StaffLeaves",
                        "StaffLeaveRow",
                        "StaffLeavesCompanion",
                        {
                            {"id", "id", "INTEGER", true, nullptr, C::RowId},
                            {"leave_id", "leaveId", "TEXT", true, nullptr, C::Key},
                            {"vendor_id", "vendorId", "TEXT", true, "''"},
                            {"staff_id", "staffId", "TEXT", true, "''"},
                            {"leave_type", "leaveType", "TEXT", true, "'CL'"},
                            {"from_date", "fromDate", "INTEGER", true, "0"},
                            {"to_date", "toDate", "INTEGER", true, "0"},
                            {"total_days", "totalDays", "REAL", true, "1.0"},
                            {"reason", "reason", "TEXT", false, nullptr},
                            {"status", "status", "TEXT", true, "'pending'"},
                            {"approved_by", "approvedBy", "TEXT", false, nullptr},
                            {"approved_at", "approvedAt", "INTEGER", false, nullptr},
                            {"remarks", "remarks", "TEXT", false, nullptr},
                            {"pay_impact", "payImpact", "REAL", true, "0.0"},
                            {"created_at", "createdAt", "INTEGER", true, "0"},
                            {"created_by", "createdBy", "TEXT", true, "''"},
                            {"last_modified_at", "lastModifiedAt", "INTEGER", true, "0"},
                            {"is_synced", "isSynced", "INTEGER", true, "0", C::Flag},
                            {"is_deleted", "isDeleted", "INTEGER", true, "0", C::Flag},
                        }};

// The opening figures live in the schema: 15.0, 12.0 and 12.0 for el, cl and sl, and 0.0 for co.
// Changing one means changing the literal here and the matching member in the key-only insert
// test. balance_id is the sole unique key, so staff_id and leave_year do not form one together.
const TableCase kBalances{"staff_leave_balances",
                          &StaffLeaveBalanceRow::schema,
                          "staff_leave_balances",
                          "StaffLeaveBalances",
                          "StaffLeaveBalanceRow",
                          "StaffLeaveBalancesCompanion",
                          {
                              {"id", "id", "INTEGER", true, nullptr, C::RowId},
                              {"balance_id", "balanceId", "TEXT", true, nullptr, C::Key},
                              {"vendor_id", "vendorId", "TEXT", true, "''"},
                              {"staff_id", "staffId", "TEXT", true, "''"},
                              {"leave_year", "leaveYear", "INTEGER", true, "0"},
                              {"el_balance", "elBalance", "REAL", true, "15.0"},
                              {"cl_balance", "clBalance", "REAL", true, "12.0"},
                              {"sl_balance", "slBalance", "REAL", true, "12.0"},
                              {"co_balance", "coBalance", "REAL", true, "0.0"},
                              {"el_availed", "elAvailed", "REAL", true, "0.0"},
                              {"cl_availed", "clAvailed", "REAL", true, "0.0"},
                              {"sl_availed", "slAvailed", "REAL", true, "0.0"},
                              {"co_availed", "coAvailed", "REAL", true, "0.0"},
                              {"lop_taken", "lopTaken", "REAL", true, "0.0"},
                              {"last_updated_at", "lastUpdatedAt", "INTEGER", true, "0"},
                              {"last_modified_at", "lastModifiedAt", "INTEGER", true, "0"},
                              {"is_synced", "isSynced", "INTEGER", true, "0", C::Flag},
                              {"is_deleted", "isDeleted", "INTEGER", true, "0", C::Flag},
                          }};

// Runs each TEST_P of the suite once per listed table, with tableLabel naming the instance. The
// suite takes some columns for granted: one of kind Key, at least one of kind Flag, and a
// vendor_id, which its duplicate test writes. Another table must meet this and be added to the
// list, or its expectations are not run.
INSTANTIATE_TEST_SUITE_P(StaffTables, TableShapeSuite, ::testing::Values(kStaff, kAttendance, kLeaves, kBalances),
                         tableLabel);

// Creates no tables, so a test that calls sql::insert itself first runs the create statement of
// each table it needs. The name equals the instantiation prefix above, so the filter StaffTables*
// picks up the shape cases and these tests together.
class StaffTables : public KeyedDatabaseTest {};

// Compares the row stored from a business key alone with one built by hand. Only members whose
// column default differs from a fresh row object need a line. Empty strings need none, since Qt
// treats a null QString and an empty one as equal.
TEST_F(StaffTables, KeyOnlyInsertsTakeTheDefaults) {
    StaffRow staff;
    staff.employmentType = QStringLiteral("permanent");
    staff.salaryType = QStringLiteral("consolidated");
    staff.taxRegime = QStringLiteral("new_regime");
    staff.isActive = true;
    // A DEFAULT of 0 in a date column reads back as the epoch, not as a missing date. The nullable
    // dates, such as confirmationDate, stay without a value.
    staff.joiningDate = staff.createdAt = staff.lastModifiedAt = epoch();
    // The two member pointers name the key field on the companion and on the row, so one helper
    // serves all four pairs of types.
    expectKeyOnlyInsert(*db, &StaffTableCompanion::staffId, &StaffRow::staffId, staff);

    AttendanceRecordRow attendance;
    attendance.status = QStringLiteral("PRESENT");
    attendance.date = attendance.lastModifiedAt = epoch();
    expectKeyOnlyInsert(*db, &AttendanceRecordsCompanion::recordId, &AttendanceRecordRow::recordId, attendance);

    StaffLeaveRow leave;
    leave.leaveType = QStringLiteral("CL");
    leave.totalDays = 1.0;
    leave.status = QStringLiteral("pending");
    leave.fromDate = leave.toDate = leave.createdAt = leave.lastModifiedAt = epoch();
    expectKeyOnlyInsert(*db, &StaffLeavesCompanion::leaveId, &StaffLeaveRow::leaveId, leave);

    StaffLeaveBalanceRow balance;
    // Only the non-zero balances are set; coBalance, the availed figures and lopTaken are expected
    // at 0.0.
    balance.elBalance = 15.0;
    balance.clBalance = 12.0;
    balance.slBalance = 12.0;
    balance.lastUpdatedAt = balance.lastModifiedAt = epoch();
    expectKeyOnlyInsert(*db, &StaffLeaveBalancesCompanion::balanceId, &StaffLeaveBalanceRow::balanceId, balance);
}

TEST_F(StaffTables, RowIdUpsert) {
    expectRowIdUpsert(*db, &StaffTableCompanion::staffId);
    expectRowIdUpsert(*db, &AttendanceRecordsCompanion::recordId);
    expectRowIdUpsert(*db, &StaffLeavesCompanion::leaveId);
    expectRowIdUpsert(*db, &StaffLeaveBalancesCompanion::balanceId);
}

// A present null unlinks (login user, check-out time); an absent field keeps what is stored.
TEST_F(StaffTables, PresentNullClearsAndAbsentKeeps) {
    // Each table gets a single row, so the later selects can take at(0) without a WHERE clause.
    db->executeScript(StaffRow::schema().createStatement());
    db->executeScript(AttendanceRecordRow::schema().createStatement());
    StaffTableCompanion staff;
    staff.staffId = QStringLiteral("S-1");
    // The value has an optional of its own because the column is nullable: whether the field is
    // present and whether its value is NULL are separate states.
    staff.userId = std::optional<QString>(QStringLiteral("U-1"));
    sql::insert(*db, staff);
    AttendanceRecordsCompanion day;
    day.recordId = QStringLiteral("V1-20250601-U-1");
    day.checkOutTime = std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(1748760000000LL));
    sql::insert(*db, day);

    // The first round leaves userId and checkOutTime absent. If an absent field were written as
    // NULL, a rename would cut the login link and a remark would erase the check-out time.
    StaffTableCompanion rename;
    rename.name = QStringLiteral("Ravi");
    sql::update(*db, rename, QStringLiteral("\"staff_id\" = ?"), {"S-1"});
    AttendanceRecordsCompanion remark;
    remark.remarks = std::optional<QString>(QStringLiteral("late bus"));
    sql::update(*db, remark, QStringLiteral("\"record_id\" = ?"), {"V1-20250601-U-1"});
    EXPECT_EQ(sql::select<StaffRow>(*db).at(0).userId, std::optional<QString>(QStringLiteral("U-1")));
    EXPECT_TRUE(sql::select<AttendanceRecordRow>(*db).at(0).checkOutTime.has_value());

    // The second round assigns an empty optional, so the field is present and its value is NULL.
    // Leaving the field unassigned would keep U-1 in place.
    StaffTableCompanion unlink;
    unlink.userId = std::optional<QString>();
    sql::update(*db, unlink, QStringLiteral("\"staff_id\" = ?"), {"S-1"});
    AttendanceRecordsCompanion clearOut;
    clearOut.checkOutTime = std::optional<QDateTime>();
    sql::update(*db, clearOut, QStringLiteral("\"record_id\" = ?"), {"V1-20250601-U-1"});
    // name and remarks date from the first round; finding them intact shows that the second update
    // wrote no more than the cleared column.
    const StaffRow s = sql::select<StaffRow>(*db).at(0);
    EXPECT_FALSE(s.userId.has_value());
    EXPECT_EQ(s.name, QStringLiteral("Ravi"));
    const AttendanceRecordRow a = sql::select<AttendanceRecordRow>(*db).at(0);
    EXPECT_FALSE(a.checkOutTime.has_value());
    EXPECT_EQ(a.remarks, std::optional<QString>(QStringLiteral("late bus")));
}

// After a backup only the sync mark of the listed leaves changes; their change time stays, so the
// next change set is not disturbed.
TEST_F(StaffTables, MarkingLeavesSyncedTouchesOnlyTheMark) {
    db->executeScript(StaffLeaveRow::schema().createStatement());
    // The odd 123 milliseconds make the comparison below fail if the time were cut to whole
    // seconds on its way through the database.
    const QDateTime changed = QDateTime::fromMSecsSinceEpoch(1748760000123LL);
    for (const char* id : {"L-1", "L-2", "L-3"}) {
        StaffLeavesCompanion c;
        c.leaveId = QString::fromLatin1(id);
        c.lastModifiedAt = changed;
        c.reason = std::optional<QString>(QStringLiteral("fever"));
        sql::insert(*db, c);
    }
    // One assigned field means one column to write. An update that refreshed last_modified_at by
    // itself would show up below as a difference from this fixed time.
    StaffLeavesCompanion mark;
    mark.isSynced = true;
    // Three rows are stored and two are named, so L-2 is the control. The count of 2 also keeps
    // the loop below from passing on an empty result.
    EXPECT_EQ(sql::update(*db, mark, QStringLiteral("\"leave_id\" IN (?, ?)"), {"L-1", "L-3"}), 2);
    for (const StaffLeaveRow& r : sql::select<StaffLeaveRow>(*db, QStringLiteral("ORDER BY \"leave_id\""))) {
        SCOPED_TRACE(r.leaveId.toStdString());
        EXPECT_EQ(r.isSynced, r.leaveId != QStringLiteral("L-2"));
        EXPECT_EQ(r.lastModifiedAt, changed);
        EXPECT_EQ(r.reason, std::optional<QString>(QStringLiteral("fever")));
    }
}

// Checks both text forms in two directions: each of the six fields shows a mask, and no raw value
// occurs anywhere in the text, which also catches a number printed under another label.
TEST_F(StaffTables, StaffTextFormsMaskIdentityAndBankNumbers) {
    StaffRow row;
    row.staffId = QStringLiteral("S-1");
    row.name = QStringLiteral("Ravi");
    row.panNo = QStringLiteral("ABCDE1234F");
    // Four characters are the hard case for a mask: a form that kept the last four digits would
    // print this value whole. The same digits also occur inside the panNo, esiNo and ifscCode
    // values.
    row.aadharNo = QStringLiteral("1234");
    row.pfAccountNo = QStringLiteral("100200300400");
    row.esiNo = QStringLiteral("3100123456");
    row.accountNo = QStringLiteral("001122334455");
    row.ifscCode = QStringLiteral("CNRB0001234");
    row.bankName = QStringLiteral("Canara");
    StaffTableCompanion c;
    c.panNo = row.panNo;
    c.aadharNo = row.aadharNo;
    c.pfAccountNo = row.pfAccountNo;
    c.esiNo = row.esiNo;
    c.accountNo = row.accountNo;
    c.ifscCode = row.ifscCode;
    const QString rowText = row.toString();
    const QString companionText = c.toString();
    EXPECT_TRUE(rowText.startsWith(QStringLiteral("StaffRow(id: 0, staffId: S-1, ")));
    EXPECT_TRUE(rowText.contains(QStringLiteral("bankName: Canara"))) << "only the numbers are hidden";
    for (const char* field : {"panNo", "aadharNo", "pfAccountNo", "esiNo", "accountNo", "ifscCode"}) {
        // The row form puts the mask straight after the label, the companion form inside Value().
        // The comma in the row pattern means another field must follow, so none of the six may
        // come last in that text.
        EXPECT_TRUE(rowText.contains(QStringLiteral("%1: ***,").arg(QLatin1String(field)))) << field;
        EXPECT_TRUE(companionText.contains(QStringLiteral("%1: Value(***)").arg(QLatin1String(field)))) << field;
    }
    for (const char* secret : {"ABCDE1234F", "1234", "100200300400", "3100123456", "001122334455", "CNRB0001234"}) {
        EXPECT_FALSE(rowText.contains(QLatin1String(secret))) << secret;
        EXPECT_FALSE(companionText.contains(QLatin1String(secret))) << secret;
    }
}

} // namespace
