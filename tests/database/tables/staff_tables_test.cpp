#include "database/tables/staff_tables.h"

#include "staff_payroll_table_checks.h"

namespace {

using C = ExpectedColumn;

const TableExpectation kStaff{
    "staff", &StaffRow::schema, "staff", "StaffTable", "StaffRow", "StaffTableCompanion",
    {
        {"id", "id", "INTEGER", true, nullptr, C::RowId},
        {"staffId", "staff_id", "TEXT", true, nullptr, C::Key},
        {"vendorId", "vendor_id", "TEXT", true, "''"},
        {"employeeCode", "employee_code", "TEXT", true, "''"},
        {"userId", "user_id", "TEXT", false, nullptr},
        {"name", "name", "TEXT", true, "''"},
        {"phone", "phone", "TEXT", true, "''"},
        {"email", "email", "TEXT", false, nullptr},
        {"designation", "designation", "TEXT", true, "''"},
        {"department", "department", "TEXT", false, nullptr},
        {"employmentType", "employment_type", "TEXT", true, "'permanent'"},
        {"salaryType", "salary_type", "TEXT", true, "'consolidated'"},
        {"joiningDate", "joining_date", "INTEGER", true, "0"},
        {"confirmationDate", "confirmation_date", "INTEGER", false, nullptr},
        {"resignationDate", "resignation_date", "INTEGER", false, nullptr},
        {"panNo", "pan_no", "TEXT", false, nullptr},
        {"aadharNo", "aadhar_no", "TEXT", false, nullptr},
        {"pfAccountNo", "pf_account_no", "TEXT", false, nullptr},
        {"esiNo", "esi_no", "TEXT", false, nullptr},
        {"bankName", "bank_name", "TEXT", false, nullptr},
        {"accountHolderName", "account_holder_name", "TEXT", false, nullptr},
        {"accountNo", "account_no", "TEXT", false, nullptr},
        {"ifscCode", "ifsc_code", "TEXT", false, nullptr},
        {"state", "state", "TEXT", true, "''"},
        {"taxRegime", "tax_regime", "TEXT", true, "'new_regime'"},
        {"isActive", "is_active", "INTEGER", true, "1", C::Flag},
        {"createdAt", "created_at", "INTEGER", true, "0"},
        {"createdBy", "created_by", "TEXT", true, "''"},
        {"lastModifiedAt", "last_modified_at", "INTEGER", true, "0"},
        {"lastModifiedBy", "last_modified_by", "TEXT", true, "''"},
        {"isSynced", "is_synced", "INTEGER", true, "0", C::Flag},
        {"isDeleted", "is_deleted", "INTEGER", true, "0", C::Flag},
        {"deletedAt", "deleted_at", "INTEGER", false, nullptr},
        {"deletedBy", "deleted_by", "TEXT", false, nullptr},
    }};

const TableExpectation kAttendance{
    "attendance_records", &AttendanceRecordRow::schema, "attendance_records", "AttendanceRecords",
    "AttendanceRecordRow", "AttendanceRecordsCompanion",
    {
        {"id", "id", "INTEGER", true, nullptr, C::RowId},
        {"recordId", "record_id", "TEXT", true, nullptr, C::Key},
        {"userId", "user_id", "TEXT", true, "''"},
        {"vendorId", "vendor_id", "TEXT", true, "''"},
        {"date", "date", "INTEGER", true, "0"},
        {"checkInTime", "check_in_time", "INTEGER", false, nullptr},
        {"checkOutTime", "check_out_time", "INTEGER", false, nullptr},
        {"status", "status", "TEXT", true, "'PRESENT'"},
        {"isManual", "is_manual", "INTEGER", true, "0", C::Flag},
        {"remarks", "remarks", "TEXT", false, nullptr},
        {"lastModifiedAt", "last_modified_at", "INTEGER", true, "0"},
        {"isSynced", "is_synced", "INTEGER", true, "0", C::Flag},
        {"isDeleted", "is_deleted", "INTEGER", true, "0", C::Flag},
    }};

const TableExpectation kLeaves{
    "staff_leaves", &StaffLeaveRow::schema, "staff_leaves", "StaffLeaves", "StaffLeaveRow", "StaffLeavesCompanion",
    {
        {"id", "id", "INTEGER", true, nullptr, C::RowId},
        {"leaveId", "leave_id", "TEXT", true, nullptr, C::Key},
        {"vendorId", "vendor_id", "TEXT", true, "''"},
        {"staffId", "staff_id", "TEXT", true, "''"},
        {"leaveType", "leave_type", "TEXT", true, "'CL'"},
        {"fromDate", "from_date", "INTEGER", true, "0"},
        {"toDate", "to_date", "INTEGER", true, "0"},
        {"totalDays", "total_days", "REAL", true, "1.0"},
        {"reason", "reason", "TEXT", false, nullptr},
        {"status", "status", "TEXT", true, "'pending'"},
        {"approvedBy", "approved_by", "TEXT", false, nullptr},
        {"approvedAt", "approved_at", "INTEGER", false, nullptr},
        {"remarks", "remarks", "TEXT", false, nullptr},
        {"payImpact", "pay_impact", "REAL", true, "0.0"},
        {"createdAt", "created_at", "INTEGER", true, "0"},
        {"createdBy", "created_by", "TEXT", true, "''"},
        {"lastModifiedAt", "last_modified_at", "INTEGER", true, "0"},
        {"isSynced", "is_synced", "INTEGER", true, "0", C::Flag},
        {"isDeleted", "is_deleted", "INTEGER", true, "0", C::Flag},
    }};

const TableExpectation kBalances{
    "staff_leave_balances", &StaffLeaveBalanceRow::schema, "staff_leave_balances", "StaffLeaveBalances",
    "StaffLeaveBalanceRow", "StaffLeaveBalancesCompanion",
    {
        {"id", "id", "INTEGER", true, nullptr, C::RowId},
        {"balanceId", "balance_id", "TEXT", true, nullptr, C::Key},
        {"vendorId", "vendor_id", "TEXT", true, "''"},
        {"staffId", "staff_id", "TEXT", true, "''"},
        {"leaveYear", "leave_year", "INTEGER", true, "0"},
        {"elBalance", "el_balance", "REAL", true, "15.0"},
        {"clBalance", "cl_balance", "REAL", true, "12.0"},
        {"slBalance", "sl_balance", "REAL", true, "12.0"},
        {"coBalance", "co_balance", "REAL", true, "0.0"},
        {"elAvailed", "el_availed", "REAL", true, "0.0"},
        {"clAvailed", "cl_availed", "REAL", true, "0.0"},
        {"slAvailed", "sl_availed", "REAL", true, "0.0"},
        {"coAvailed", "co_availed", "REAL", true, "0.0"},
        {"lopTaken", "lop_taken", "REAL", true, "0.0"},
        {"lastUpdatedAt", "last_updated_at", "INTEGER", true, "0"},
        {"lastModifiedAt", "last_modified_at", "INTEGER", true, "0"},
        {"isSynced", "is_synced", "INTEGER", true, "0", C::Flag},
        {"isDeleted", "is_deleted", "INTEGER", true, "0", C::Flag},
    }};

INSTANTIATE_TEST_SUITE_P(StaffTables, StaffPayrollTableSchema,
                         ::testing::Values(kStaff, kAttendance, kLeaves, kBalances), tableLabel);

class StaffTables : public KeyedDatabaseTest {};

TEST_F(StaffTables, KeyOnlyInsertsTakeTheDefaults) {
    StaffRow staff;
    staff.employmentType = QStringLiteral("permanent");
    staff.salaryType = QStringLiteral("consolidated");
    staff.taxRegime = QStringLiteral("new_regime");
    staff.isActive = true;
    staff.joiningDate = staff.createdAt = staff.lastModifiedAt = epoch();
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
    db->executeScript(StaffRow::schema().createStatement());
    db->executeScript(AttendanceRecordRow::schema().createStatement());
    StaffTableCompanion staff;
    staff.staffId = QStringLiteral("S-1");
    staff.userId = std::optional<QString>(QStringLiteral("U-1"));
    sql::insert(*db, staff);
    AttendanceRecordsCompanion day;
    day.recordId = QStringLiteral("V1-20250601-U-1");
    day.checkOutTime = std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(1748760000000LL));
    sql::insert(*db, day);

    StaffTableCompanion rename;
    rename.name = QStringLiteral("Ravi");
    sql::update(*db, rename, QStringLiteral("\"staff_id\" = ?"), {"S-1"});
    AttendanceRecordsCompanion remark;
    remark.remarks = std::optional<QString>(QStringLiteral("late bus"));
    sql::update(*db, remark, QStringLiteral("\"record_id\" = ?"), {"V1-20250601-U-1"});
    EXPECT_EQ(sql::select<StaffRow>(*db).at(0).userId, std::optional<QString>(QStringLiteral("U-1")));
    EXPECT_TRUE(sql::select<AttendanceRecordRow>(*db).at(0).checkOutTime.has_value());

    StaffTableCompanion unlink;
    unlink.userId = std::optional<QString>();
    sql::update(*db, unlink, QStringLiteral("\"staff_id\" = ?"), {"S-1"});
    AttendanceRecordsCompanion clearOut;
    clearOut.checkOutTime = std::optional<QDateTime>();
    sql::update(*db, clearOut, QStringLiteral("\"record_id\" = ?"), {"V1-20250601-U-1"});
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
    const QDateTime changed = QDateTime::fromMSecsSinceEpoch(1748760000123LL);
    for (const char* id : {"L-1", "L-2", "L-3"}) {
        StaffLeavesCompanion c;
        c.leaveId = QString::fromLatin1(id);
        c.lastModifiedAt = changed;
        c.reason = std::optional<QString>(QStringLiteral("fever"));
        sql::insert(*db, c);
    }
    StaffLeavesCompanion mark;
    mark.isSynced = true;
    EXPECT_EQ(sql::update(*db, mark, QStringLiteral("\"leave_id\" IN (?, ?)"), {"L-1", "L-3"}), 2);
    for (const StaffLeaveRow& r : sql::select<StaffLeaveRow>(*db, QStringLiteral("ORDER BY \"leave_id\""))) {
        SCOPED_TRACE(r.leaveId.toStdString());
        EXPECT_EQ(r.isSynced, r.leaveId != QStringLiteral("L-2"));
        EXPECT_EQ(r.lastModifiedAt, changed);
        EXPECT_EQ(r.reason, std::optional<QString>(QStringLiteral("fever")));
    }
}

TEST_F(StaffTables, StaffTextFormsMaskIdentityAndBankNumbers) {
    StaffRow row;
    row.staffId = QStringLiteral("S-1");
    row.name = QStringLiteral("Ravi");
    row.panNo = QStringLiteral("ABCDE1234F");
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
        EXPECT_TRUE(rowText.contains(QStringLiteral("%1: ***,").arg(QLatin1String(field)))) << field;
        EXPECT_TRUE(companionText.contains(QStringLiteral("%1: Value(***)").arg(QLatin1String(field)))) << field;
    }
    for (const char* secret : {"ABCDE1234F", "1234", "100200300400", "3100123456", "001122334455", "CNRB0001234"}) {
        EXPECT_FALSE(rowText.contains(QLatin1String(secret))) << secret;
        EXPECT_FALSE(companionText.contains(QLatin1String(secret))) << secret;
    }
}

}  // namespace
