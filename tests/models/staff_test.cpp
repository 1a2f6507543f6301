/*
 * Checks the staff, attendance and leave records as plain values: the defaults they start with,
 * what their copy functions keep or replace, and the text of the ids they compose. Each test
 * builds a record, mostly from the fixed instant kNow, sets some fields and compares the result,
 * so no clock or database takes part. kLater serves as the time of a change, ten minutes on, which
 * lets a copy show that it took the passed time and did not keep the old one.
 */
#include "models/attendance_record.h"
#include "models/staff.h"
#include "models/staff_leave.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
const QDateTime kLater = kNow.addSecs(600);
} // namespace

// A userId with visible text wins. Otherwise the id is "STAFF_" followed by staffId, so S-9 gives
// STAFF_S-9. The row of two spaces matters because a plain test for an empty string would let it
// through as a login.
TEST(Staff, EffectiveUserId) {
    struct Case {
        std::optional<QString> userId;
        QString staffId;
        QString expected;
    };
    const std::vector<Case> cases{
        {std::nullopt, "S-9", "STAFF_S-9"},
        {QStringLiteral("U-1"), "S-9", "U-1"},
        {QString(""), "S-9", "STAFF_S-9"}, // a blank link names no login
        {QString("  "), "S-9", "STAFF_S-9"},
    };
    for (const Case& c : cases) {
        Staff s(kNow);
        s.userId = c.userId;
        s.staffId = c.staffId;
        EXPECT_EQ(s.effectiveUserId(), c.expected);
    }
}

// Fields named in the edits replace the old ones, and all else, such as id, userId and
// resignationDate, carries over from the source record.
TEST(Staff, CopyWithEditsFormFieldsOnly) {
    Staff s(kNow);
    s.id = 4;
    s.staffId = "V1-STAFF-K7Q-1-100";
    s.employeeCode = "EMP0004";
    s.userId = "U-1";
    s.email = "a@b.in";
    s.resignationDate = kNow.addDays(30);
    s.isSynced = true;

    const Staff edited = s.copyWith({.name = QStringLiteral("Ravi"),
                                     .email = std::nullopt,
                                     .designation = QStringLiteral("Pharmacist"),
                                     .lastModifiedAt = kLater,
                                     .isSynced = false});
    EXPECT_EQ(edited.name, "Ravi");
    EXPECT_EQ(edited.designation, "Pharmacist");
    // A nullopt in the edits means "leave as it is", so the old address stays. Passing nullopt
    // therefore cannot clear an email.
    EXPECT_EQ(edited.email, QStringLiteral("a@b.in"));
    EXPECT_EQ(edited.lastModifiedAt, kLater);
    EXPECT_FALSE(edited.isSynced);
    EXPECT_EQ(edited.id, 4);
    EXPECT_EQ(edited.userId, QStringLiteral("U-1"));
    EXPECT_EQ(edited.employeeCode, "EMP0004");
    EXPECT_EQ(edited.resignationDate, kNow.addDays(30));
    EXPECT_TRUE(edited.isActive);

    // With no edits even the sync flag and the modification time stay as they were. The copy
    // neither stamps a time nor marks itself unsynced, so a caller making a real edit has to pass
    // both, as the first copy does.
    const Staff plain = s.copyWith({});
    EXPECT_TRUE(plain.isSynced);
    EXPECT_EQ(plain.lastModifiedAt, kNow);
}

TEST(Staff, Defaults) {
    const Staff s(kNow);
    EXPECT_EQ(s.employmentType, "permanent");
    EXPECT_EQ(s.salaryType, "consolidated");
    EXPECT_EQ(s.taxRegime, "new_regime");
    EXPECT_EQ(s.joiningDate, kNow);
    EXPECT_TRUE(s.isActive);
    EXPECT_FALSE(s.userId.has_value());
}

// The initials are the first letters of the first and last words in upper case: "ravi kumar
// sharma" skips the middle word and gives RS. A single word gives one letter, a blank name gives a
// question mark, and doubled or outer spaces do not count as words. The accented row needs Unicode
// upper-casing, not just ASCII.
TEST(StaffAttendanceEntry, Initials) {
    struct Case {
        QString name;
        QString initials;
    };
    const std::vector<Case> cases{
        {"ravi kumar sharma", "RS"},    {"Meena", "M"}, {"  anil  ", "A"}, {"", "?"}, {"   ", "?"}, {"a  b", "AB"},
        {"\u00e9lan vital", "\u00c9V"},
    };
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    for (const Case& c : cases)
        EXPECT_EQ((StaffAttendanceEntry{"id", c.name, "role", true}.initials()), c.initials) << c.name.toStdString();
}

// Whatever the caller leaves out stays empty or false, and the modification time comes from the
// second argument, not from the day being marked.
TEST(AttendanceRecord, CreateMakesAnUnsyncedMark) {
    const QDateTime day(QDate(2025, 3, 7), QTime(0, 0));
    const AttendanceRecord r = AttendanceRecord::create(
        {.recordId = "V1-20250307-U-1", .userId = "U-1", .vendorId = "V1", .date = day, .status = "ABSENT"}, kNow);
    EXPECT_FALSE(r.isManual);
    EXPECT_FALSE(r.checkInTime.has_value());
    EXPECT_FALSE(r.checkOutTime.has_value());
    EXPECT_FALSE(r.remarks.has_value());
    EXPECT_FALSE(r.isSynced);
    EXPECT_FALSE(r.isDeleted);
    EXPECT_EQ(r.status, "ABSENT");
    EXPECT_EQ(r.date, day);
    EXPECT_EQ(r.lastModifiedAt, kNow);

    const AttendanceRecord manual = AttendanceRecord::create(
        {.recordId = "x", .date = day, .status = "PRESENT", .checkInTime = kNow, .isManual = true}, kNow);
    EXPECT_TRUE(manual.isManual);
    EXPECT_EQ(manual.checkInTime, kNow);
}

// Only the calendar date enters the id, as year, month and day with leading zeros. One second
// before midnight on 7 March still gives 20250307, so marks for the same shop, day and person
// share one id whatever the hour.
TEST(AttendanceRecord, IdIsShopDayAndPerson) {
    const QDateTime lateEvening(QDate(2025, 3, 7), QTime(23, 59, 59));
    EXPECT_EQ(AttendanceRecord::makeId("V1", lateEvening, "STAFF_S-9"), "V1-20250307-STAFF_S-9");
    EXPECT_EQ(AttendanceRecord::makeId("V1", QDateTime(QDate(2025, 12, 1), QTime(0, 0)), "U-1"), "V1-20251201-U-1");
}

// Both dates start at the passed instant, which agrees with the default total of one day.
TEST(StaffLeave, DefaultsToOneDayPendingCasualLeave) {
    const StaffLeave l(kNow);
    EXPECT_EQ(l.leaveType, "CL");
    EXPECT_EQ(l.status, "pending");
    EXPECT_EQ(l.totalDays, 1.0);
    EXPECT_EQ(l.fromDate, kNow);
    EXPECT_EQ(l.toDate, kNow);
    EXPECT_EQ(l.payImpact, 0.0);
    EXPECT_FALSE(l.approvedBy.has_value());
}

// This copy takes positional arguments: status, approver, approval time, remarks and modification
// time. It clears the sync flag without being asked, unlike Staff::copyWith, which leaves the flag
// alone unless told.
TEST(StaffLeave, DecisionCopyIsUnsyncedAndKeepsTheApplication) {
    StaffLeave l(kNow);
    l.id = 3;
    l.leaveType = "SL";
    l.fromDate = kNow.addDays(1);
    l.toDate = kNow.addDays(3);
    l.totalDays = 3;
    l.reason = "Fever";
    // An approver is set beforehand so that the nullopt passed below shows up as an overwrite. If
    // the copy kept old values for nullopt, this one would survive.
    l.approvedBy = "U-earlier";
    l.isSynced = true;

    const StaffLeave decided =
        l.copyWith("rejected", std::nullopt, kLater, QStringLiteral("Rejected by manager"), kLater);
    EXPECT_FALSE(decided.isSynced);
    EXPECT_EQ(decided.status, "rejected");
    EXPECT_FALSE(decided.approvedBy.has_value()); // stored as passed
    EXPECT_EQ(decided.approvedAt, kLater);
    EXPECT_EQ(decided.remarks, QStringLiteral("Rejected by manager"));
    EXPECT_EQ(decided.lastModifiedAt, kLater);
    EXPECT_EQ(decided.leaveType, "SL");
    EXPECT_EQ(decided.fromDate, l.fromDate);
    EXPECT_EQ(decided.toDate, l.toDate);
    EXPECT_EQ(decided.totalDays, 3.0);
    EXPECT_EQ(decided.reason, QStringLiteral("Fever"));
    EXPECT_EQ(decided.id, 3);
}

// An empty second argument is written as UNK. Both ids are made for the same instant, yet the
// second must carry the larger number, so the number cannot be the passed time alone.
TEST(StaffLeave, IdForm) {
    const QRegularExpression re("^V1-LV-(K7Q|UNK)-(\\d+)$");
    const QString a = StaffLeave::makeId("V1", "K7Q", kNow);
    const QString b = StaffLeave::makeId("V1", "", kNow);
    ASSERT_TRUE(re.match(a).hasMatch()) << a.toStdString();
    ASSERT_TRUE(re.match(b).hasMatch()) << b.toStdString();
    EXPECT_EQ(re.match(b).captured(1), "UNK");
    EXPECT_GT(re.match(b).captured(2).toLongLong(), re.match(a).captured(2).toLongLong());
}

// Days taken are stored beside the allowance and not subtracted from it: after 2.0 days of
// clAvailed, clBalance is still 12.0. Fractions such as 1.5 are kept.
TEST(StaffLeaveBalance, DefaultAllowancesAndCopyWith) {
    StaffLeaveBalance b(kNow);
    b.staffId = "S-1";
    b.leaveYear = 2025;
    EXPECT_EQ(b.elBalance, 15.0);
    EXPECT_EQ(b.clBalance, 12.0);
    EXPECT_EQ(b.slBalance, 12.0);
    EXPECT_EQ(b.coBalance, 0.0);
    for (double availed : {b.elAvailed, b.clAvailed, b.slAvailed, b.coAvailed, b.lopTaken}) EXPECT_EQ(availed, 0.0);

    const StaffLeaveBalance used = b.copyWith({.clAvailed = 2.0, .lopTaken = 1.5, .lastModifiedAt = kLater});
    EXPECT_EQ(used.clAvailed, 2.0);
    EXPECT_EQ(used.lopTaken, 1.5);
    EXPECT_EQ(used.elAvailed, 0.0);
    EXPECT_EQ(used.clBalance, 12.0);
    EXPECT_EQ(used.lastModifiedAt, kLater);
    // The two times are separate fields: the edit moves lastModifiedAt, while lastUpdatedAt keeps
    // its first value.
    EXPECT_EQ(used.lastUpdatedAt, kNow);
    EXPECT_EQ(used.leaveYear, 2025);
    EXPECT_FALSE(used.isSynced);
}
