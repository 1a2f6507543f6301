/*
 * Gives a demo shop's payroll something to work on and passes over whoever already has a staff
 * record. seed() looks at the signed-in login and goes one of two ways: without "staff_manage" it
 * makes at most that login's own record, otherwise it covers the shop's logins other than
 * administrators and one member without a login. A member made on the second way then goes through
 * giveStructure() and giveLastMonth(), which date pay and attendance from the context's system
 * time.
 */
#include "providers/demo_staff_seeder.h"

#include <QDebug>
#include <functional>
#include <QRandomGenerator>

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "database/daos/staff_dao.h"
#include "database/daos/user_dao.h"
#include "database/mappers/attendance_record_mapper.h"
#include "providers/app_context.h"
#include "providers/staff_services.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/staff/payroll_service.h"
#include "services/staff/staff_service.h"
#include "utils/system_time.h"
#include "utils/terminal_id.h"
#include "utils/unique_time.h"

namespace {

const QString kHelperName = QStringLiteral("Ramesh Gowda");

// Matches the role without regard to case, so "Manager" gives "Shop Manager"; a role not listed
// here comes back exactly as it was written.
QString designationOf(const QString& role) {
    const QString r = role.toLower();
    if (r == QStringLiteral("manager")) return QStringLiteral("Shop Manager");
    if (r == QStringLiteral("cashier")) return QStringLiteral("POS Cashier");
    if (r == QStringLiteral("delivery_person")) return QStringLiteral("Delivery");
    return role;
}

} // namespace

int DemoStaffSeeder::seed() {
    AuthService& auth = m_context.auth();
    const QString vendorId = auth.currentVendorId();
    if (vendorId.isEmpty()) return 0;
    StaffService& staff = m_context.staff().staff();
    if (!auth.hasPermission(QStringLiteral("staff_manage"))) {
        // A counter's own login gets its record, as a login made on the users screen would.
        const auto user = auth.currentUser();
        if (!user || user->role.toLower() == QStringLiteral("admin")) return 0;
        const auto db = m_context.database().db();
        if (db->staffDao().getStaffByUserId(vendorId, user->userId)) return 0;
        staff.createOrLinkStaffForUser(user->userId, user->fullName, user->phone.value_or(QString()),
                                       designationOf(user->role));
        return 1;
    }
    const auto db = m_context.database().db();
    int added = 0;

    // Reads the staff list afresh at each call, so members added earlier in the same run are seen
    // too.
    const auto known = [&](const std::function<bool(const Staff&)>& match) {
        for (const Staff& s : staff.getAllStaff())
            if (match(s)) return true;
        return false;
    };
    for (const UserRow& user : db->userDao().getAllUsersForVendor(vendorId)) {
        if (user.role.toLower() == QStringLiteral("admin") || user.userId.trimmed().isEmpty()) continue;
        // A login with a record is passed over whole, so its pay and attendance are not written
        // again at a later sign-in.
        if (known([&](const Staff& s) { return s.userId == user.userId; })) continue;
        staff.createOrLinkStaffForUser(user.userId, user.fullName, user.phone.value_or(QString()),
                                       designationOf(user.role));
        for (const Staff& s : staff.getAllStaff())
            if (s.userId == user.userId) {
                giveStructure(s, 14000);
                giveLastMonth(s, 0);
            }
        ++added;
    }
    // Any member without a login counts, whatever the name, so a shop that has one gets no second.
    if (!known([](const Staff& s) { return !s.userId; })) {
        StaffService::NewStaff helper;
        helper.name = kHelperName;
        helper.phone = QStringLiteral("9845012345");
        helper.designation = QStringLiteral("Store Helper");
        // Eight months back lies before both the salary structure's start and last month's
        // attendance.
        helper.joiningDate = m_context.systemTime().now().addMonths(-8);
        helper.salaryType = QStringLiteral("monthly_fixed");
        helper.state = QStringLiteral("Karnataka");
        const Staff made = staff.createStaff(helper);
        giveStructure(made, 11000);
        giveLastMonth(made, 6);
        ++added;
    }
    return added;
}

// Derives the pay from the basic: 14,000 gives a gross of 22,400 a month, a yearly cost of 268,800
// and a special allowance of 1,400.
void DemoStaffSeeder::giveStructure(const Staff& member, double basicPay) {
    const QDateTime now = m_context.systemTime().now();
    SalaryStructure s(now);
    // The process-wide unique milliseconds keep ids made in the same instant apart; the random
    // tail runs from 100 to 999, as the upper bound is exclusive.
    s.structureId = member.vendorId + QStringLiteral("-SS-") + member.staffId + u'-' +
                    m_context.terminalId().keyOrUnknown() + u'-' + QString::number(UniqueMillis::process().next(now)) +
                    u'-' + QString::number(QRandomGenerator::global()->bounded(100, 1000));
    s.vendorId = member.vendorId;
    s.staffId = member.staffId;
    // Starts on the first of the month three months back (1 March for any day in June), so last
    // month's attendance falls inside it.
    s.effectiveFrom = QDateTime(QDate(now.date().year(), now.date().month(), 1).addMonths(-3), QTime(0, 0));
    s.salaryType = member.salaryType;
    s.basicPay = basicPay;
    s.grossMonthly = basicPay * 1.6;
    s.totalCTC = s.grossMonthly * 12;
    s.specialAllowance = basicPay * 0.1;
    s.createdBy = m_context.auth().currentUserId();
    m_context.staff().payroll().saveSalaryStructure(s);
}

void DemoStaffSeeder::giveLastMonth(const Staff& member, int absentEvery) {
    const QDateTime now = m_context.systemTime().now();
    const QDate first = QDate(now.date().year(), now.date().month(), 1).addMonths(-1);
    std::vector<AttendanceRecordsCompanion> records;
    int working = 0;
    for (QDate day = first; day.month() == first.month(); day = day.addDays(1)) {
        if (day.dayOfWeek() == Qt::Sunday) continue;
        ++working;
        // Counts working days, not dates: with 6, the 6th, 12th, 18th and 24th are absences. With
        // 0 the first test fails, which keeps the remainder from dividing by zero.
        const bool absent = absentEvery > 0 && working % absentEvery == 0;
        const QDateTime midnight(day, QTime(0, 0));
        const QString attendee = member.effectiveUserId();
        AttendanceRecord r = AttendanceRecord::create(
            {.recordId = AttendanceRecord::makeId(member.vendorId, midnight, attendee),
             .userId = attendee,
             .vendorId = member.vendorId,
             .date = midnight,
             .status = absent ? QStringLiteral("ABSENT") : QStringLiteral("PRESENT"),
             .checkInTime = absent ? std::nullopt : std::optional<QDateTime>(QDateTime(day, QTime(9, 30))),
             .isManual = absent},
            now);
        records.push_back(AttendanceRecordMapper::toCompanion(r));
    }
    m_context.database().db()->miscDao().upsertAttendanceRecords(records);
}
