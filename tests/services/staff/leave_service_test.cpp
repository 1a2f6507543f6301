/*
 * Checks how a leave moves from application to decision and how each decision changes the yearly
 * balance of one staff member. A test stores balance rows directly through the DAO, applies and
 * decides through the service, and then reads leave and balance back from the database. The status
 * of a leave and the days charged for it have to change together, so most tests look at both. The
 * signed-in user matters too, since it is recorded on the leave and decides whether a decision is
 * allowed.
 */
#include "database/daos/payroll_dao.h"
#include "database/mappers/staff_leave_mapper.h"
#include "services/staff/leave_service.h"
#include "staff_fixture.h"
#include "utils/error_handler.h"

using namespace staff_tests;

namespace {

const QString kStaff = QStringLiteral("V1-STAFF-ABC-1-100");

// The default of 10:00 gives the dates a time of day, so the tests do not depend on leaves
// starting at midnight.
QDateTime at(int year, int month, int day, int hour = 10, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

class LeaveServiceTest : public StaffTest {
protected:
    LeaveService& service() { return ctx().staff().leave(); }
    // The default id is derived from the year, so a second call for the same year overwrites the
    // first row. Passing another id places a second row beside it for the same staff member and
    // year.
    void storeBalance(int year, double clAvailed = 0, double elAvailed = 0, bool deleted = false,
                      const QString& id = {}) {
        StaffLeaveBalance b(kNow);
        b.balanceId = id.isEmpty() ? QStringLiteral("BAL-%1").arg(year) : id;
        b.isDeleted = deleted;
        b.vendorId = kVendor;
        b.staffId = kStaff;
        b.leaveYear = year;
        b.clAvailed = clAvailed;
        b.elAvailed = elAvailed;
        db().payrollDao().upsertLeaveBalance(StaffLeaveBalanceMapper::toCompanion(b));
    }
    // Fails on a missing balance, as the result is dereferenced. Use it only where a live row for
    // the year exists.
    StaffLeaveBalance balance(int year) { return *service().getLeaveBalance(kStaff, year); }
    // Reads the leave from the database, so a change that was rolled back does not show here.
    StaffLeave stored(const QString& leaveId) {
        return StaffLeaveRowMapper::toModel(*db().payrollDao().getStaffLeaveById(kVendor, leaveId));
    }
    StaffLeave apply(const QString& type, const QDateTime& from, const QDateTime& to) {
        return service().applyLeave(kStaff, type, from, to, QStringLiteral("family"));
    }
};

TEST(LeaveDays, BothEndDaysCountByCalendarDate) {
    struct Case {
        QDateTime from, to;
        double days;
    };
    // The time of day plays no part: 23:59 to 00:01 is two minutes but 2 days, and 8:00 to 18:00
    // is 1. From 27 Feb to 2 Mar 2025 there are 4 days, as that February has 28. Reversed dates
    // give -2 + 1 = -1, so the count is not clamped and the caller has to refuse them.
    const Case cases[] = {
        {at(2025, 3, 10), at(2025, 3, 12), 3},
        {at(2025, 3, 10, 23, 59), at(2025, 3, 11, 0, 1), 2},
        {at(2025, 3, 10, 8), at(2025, 3, 10, 18), 1},
        {at(2025, 2, 27), at(2025, 3, 2), 4},
        {at(2025, 3, 12), at(2025, 3, 10), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeaveService::countDays(c.from, c.to), c.days) << c.from.toString().toStdString();
}

TEST_F(LeaveServiceTest, AnApplicationIsPendingAndALastDayBeforeTheFirstIsRefused) {
    const StaffLeave leave = apply(QStringLiteral("CL"), at(2025, 3, 10), at(2025, 3, 12));
    EXPECT_EQ(stored(leave.leaveId).status, QStringLiteral("pending"));
    EXPECT_EQ(stored(leave.leaveId).totalDays, 3);
    EXPECT_EQ(stored(leave.leaveId).createdBy, QStringLiteral("A"));
    EXPECT_TRUE(leave.leaveId.startsWith(QStringLiteral("V1-LV-")));

    try {
        apply(QStringLiteral("CL"), at(2025, 3, 12), at(2025, 3, 10));
        // Without this line an application that was accepted by mistake would leave the try block
        // unnoticed.
        FAIL() << "applied";
    } catch (const ValidationException& e) {
        EXPECT_EQ(e.message(), LeaveService::kDatesOutOfOrder);
    }
    // The count is still 1, so the refused application stored no leave.
    EXPECT_EQ(service().getLeavesForStaff(kStaff).size(), 1u);
}

TEST_F(LeaveServiceTest, DecisionsMoveTheCounterOfTheLeavesOwnYearOnce) {
    storeBalance(2024);
    storeBalance(2025, 2);
    // Approving twice counts once; rejecting gives the days back, never below 0.
    const StaffLeave cl = apply(QStringLiteral("CL"), at(2025, 3, 10), at(2025, 3, 12));
    service().approveLeave(cl.leaveId);
    const StaffLeave again = service().approveLeave(cl.leaveId);
    EXPECT_EQ(again.status, QStringLiteral("approved"));
    // The year began with 2 days availed and the leave has 3, which gives 5. A second charge would
    // have given 8.
    EXPECT_EQ(balance(2025).clAvailed, 5);
    EXPECT_EQ(stored(cl.leaveId).approvedBy, QStringLiteral("A"));
    EXPECT_EQ(stored(cl.leaveId).remarks, QStringLiteral("Approved"));

    storeBalance(2025, 2); // another terminal's count arrives meanwhile
    service().rejectLeave(cl.leaveId);
    // Giving back 3 days from a count of 2 would be -1, and the service stops at 0.
    EXPECT_EQ(balance(2025).clAvailed, 0);
    EXPECT_EQ(stored(cl.leaveId).status, QStringLiteral("rejected"));
    EXPECT_EQ(stored(cl.leaveId).remarks, QStringLiteral("Rejected by manager"));

    // A December leave decided in January charges December's year and gives back to it.
    setNow(at(2025, 1, 2));
    const StaffLeave december = apply(QStringLiteral("EL"), at(2024, 12, 30), at(2024, 12, 31));
    service().approveLeave(december.leaveId);
    // Both days, 30 and 31 December, go to 2024 although the clock stands in January 2025.
    EXPECT_EQ(balance(2024).elAvailed, 2);
    EXPECT_EQ(balance(2025).elAvailed, 0);

    // Any other code is loss of pay; a pending leave rejected moves nothing.
    const StaffLeave other = apply(QStringLiteral("XX"), at(2025, 1, 6), at(2025, 1, 6));
    service().approveLeave(other.leaveId);
    EXPECT_EQ(balance(2025).lopTaken, 1);
    const StaffLeave pending = apply(QStringLiteral("SL"), at(2025, 1, 7), at(2025, 1, 8));
    service().rejectLeave(pending.leaveId);
    EXPECT_EQ(balance(2025).slAvailed, 0);
    // The casual leave count is checked again to show that neither the unknown code nor the sick
    // leave fell back on it.
    EXPECT_EQ(balance(2025).clAvailed, 0);
}

TEST_F(LeaveServiceTest, AFailingBalanceWriteLeavesTheLeavePending) {
    storeBalance(2025, 2);
    const StaffLeave cl = apply(QStringLiteral("CL"), at(2025, 3, 10), at(2025, 3, 12));
    // The trigger aborts any update of the balance table. The balance row is stored beforehand, so
    // it is the charge made by the approval that fails.
    db().connection().execute(QStringLiteral("CREATE TRIGGER \"balance_full\" BEFORE UPDATE ON "
                                             "\"staff_leave_balances\" BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                              {});
    EXPECT_ANY_THROW(service().approveLeave(cl.leaveId));
    // The status must not stay approved when the charge fails. Otherwise the leave would count as
    // granted without its days being taken from the balance.
    EXPECT_EQ(stored(cl.leaveId).status, QStringLiteral("pending"));
    EXPECT_EQ(balance(2025).clAvailed, 2);
}

TEST_F(LeaveServiceTest, OnlyHoldersOfAttendanceManageDecideAndUnknownLeavesAreNamed) {
    storeBalance(2025, 2);
    const StaffLeave cl = apply(QStringLiteral("CL"), at(2025, 3, 10), at(2025, 3, 12));
    signInAs(QStringLiteral("U7"), QStringLiteral("cashier"));
    // Both decisions have the same signature, so one loop over member pointers puts them through
    // the same check.
    for (const auto& decide : {&LeaveService::approveLeave, &LeaveService::rejectLeave}) {
        try {
            (service().*decide)(cl.leaveId);
            FAIL() << "decided";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), AppErrorHandler::kForbidden);
        }
    }
    // The refused decisions must leave neither a new status nor a charge: the count is still 2,
    // not 5.
    EXPECT_EQ(stored(cl.leaveId).status, QStringLiteral("pending"));
    EXPECT_EQ(balance(2025).clAvailed, 2);

    signInAs(QStringLiteral("M"), QStringLiteral("manager"), {QStringLiteral("attendance_manage")});
    EXPECT_EQ(service().approveLeave(cl.leaveId).approvedBy, QStringLiteral("M"));
    try {
        service().approveLeave(QStringLiteral("V1-LV-UNK-1"));
        FAIL() << "found";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Leave not found: V1-LV-UNK-1"));
    }
}

TEST_F(LeaveServiceTest, ADeletedLeaveIsNotDecidedAndADeletedBalanceIsNeitherReadNorCharged) {
    // Only a deleted balance row for 2025: it is no balance, and an approval leaves it alone.
    storeBalance(2025, 4, 0, true, QStringLiteral("BAL-GONE"));
    // A year whose only row is deleted gives an empty result, not a balance of zero.
    EXPECT_FALSE(service().getLeaveBalance(kStaff, 2025));
    const StaffLeave cl = apply(QStringLiteral("CL"), at(2025, 3, 10), at(2025, 3, 11));
    service().approveLeave(cl.leaveId);
    const auto gone = db().payrollDao().getLeaveBalanceById(kVendor, QStringLiteral("BAL-GONE"));
    ASSERT_TRUE(gone);
    // The approved leave has 2 days, so a charge to the deleted row would have made this 6.
    EXPECT_EQ(gone->clAvailed, 4);
    EXPECT_TRUE(gone->isDeleted);

    // A live row beside the deleted one is the year's balance.
    storeBalance(2025, 1, 0, false, QStringLiteral("BAL-LIVE"));
    EXPECT_EQ(balance(2025).balanceId, QStringLiteral("BAL-LIVE"));

    // A leave deleted on another counter cannot be approved or rejected, and charges nothing.
    const StaffLeave el = apply(QStringLiteral("EL"), at(2025, 3, 17), at(2025, 3, 18));
    StaffLeave deleted = stored(el.leaveId);
    deleted.isDeleted = true;
    StaffLeavesCompanion write = StaffLeaveMapper::toCompanion(deleted);
    // The row id is set by hand so that the upsert addresses the leave already stored.
    write.id = deleted.id;
    db().payrollDao().upsertStaffLeave(write);
    for (const auto& decide : {&LeaveService::approveLeave, &LeaveService::rejectLeave}) {
        try {
            (service().*decide)(el.leaveId);
            FAIL() << "decided";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), LeaveService::kNotFound + el.leaveId);
        }
    }
    // The DAO still returns a leave that is marked deleted, which lets the test see that its
    // status did not move.
    EXPECT_EQ(stored(el.leaveId).status, QStringLiteral("pending"));
    EXPECT_EQ(balance(2025).elAvailed, 0);
}

} // namespace
