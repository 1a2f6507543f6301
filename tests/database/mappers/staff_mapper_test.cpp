// The staff, attendance, leave and leave-balance mappers.

#include "database/mappers/staff_mapper.h"

#include <gtest/gtest.h>

#include "database/mappers/attendance_record_mapper.h"
#include "database/mappers/staff_leave_mapper.h"
#include "support/mapper_round_trip.h"

using namespace mapper_round_trip;

namespace {

// The empty braces name no list fields and no renamed fields, so the row and the model must use
// the same field names throughout.
TEST(StaffMapperRoundTrip, StaffMember) { expectRoundTrips<StaffMapper, StaffRowMapper, StaffRow>({}); }

TEST(StaffMapperRoundTrip, AttendanceRecord) {
    expectRoundTrips<AttendanceRecordMapper, AttendanceRecordRowMapper, AttendanceRecordRow>({});
}

TEST(StaffMapperRoundTrip, LeaveApplication) {
    expectRoundTrips<StaffLeaveMapper, StaffLeaveRowMapper, StaffLeaveRow>({});
}

TEST(StaffMapperRoundTrip, LeaveBalance) {
    expectRoundTrips<StaffLeaveBalanceMapper, StaffLeaveBalanceRowMapper, StaffLeaveBalanceRow>({});
}

TEST(StaffMapperTest, StaffWithoutEmailDepartmentOrLoginClearsThemOverAStoredMember) {
    TempFolder folder;
    AppDatabase app(QStringLiteral("VND-STF"), folder.path(), [](const QString&) { return kTestPassphrase; });
    Database& db = app.connection();

    Staff s(QDateTime::fromMSecsSinceEpoch(1765800000000LL));
    s.id = 42; // a stale id from elsewhere: never written
    s.staffId = QStringLiteral("VND-STF-STAFF-1");
    s.employeeCode = QStringLiteral("EMP0001");
    s.name = QStringLiteral("Ravi Kumar");
    s.phone = QStringLiteral("9811111111");
    s.designation = QStringLiteral("Cashier");
    s.email = QStringLiteral("ravi@example.in");
    s.department = QStringLiteral("Front desk");
    s.userId = QStringLiteral("USR-7");
    // The id stays absent from the companion although the model holds 42, so the insert leaves the
    // choice of row id to the database.
    EXPECT_FALSE(StaffMapper::toCompanion(s).id.present());
    const qint64 rowId = sql::insert(db, StaffMapper::toCompanion(s));

    // Unset fields must reach the update as NULL. If the mapper left them out of the companion,
    // the stored email, department and login would survive it.
    s.email.reset();
    s.department.reset();
    s.userId.reset();
    // The row is found by staff_id, since the model's own id is still the stale 42 and not the
    // row's.
    sql::update(db, StaffMapper::toCompanion(s), QStringLiteral("staff_id = ?"), {SqlValue(s.staffId)});

    const auto row = sql::selectSingle<StaffRow>(db, QStringLiteral("WHERE staff_id = ?"), {SqlValue(s.staffId)});
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->email, std::nullopt);
    EXPECT_EQ(row->department, std::nullopt);
    EXPECT_EQ(row->userId, std::nullopt);
    EXPECT_EQ(row->name, s.name);
    const Staff back = StaffRowMapper::toModel(*row);
    // The id now comes from the stored row, so it equals what the insert returned and not 42.
    EXPECT_EQ(back.id, rowId);
    // With no login stored, the effective user id is made from the staff id with STAFF_ in front.
    EXPECT_EQ(back.effectiveUserId(), QStringLiteral("STAFF_VND-STF-STAFF-1"));
}

} // namespace
