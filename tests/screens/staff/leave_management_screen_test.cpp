// The leave page: the year's balance as its cards read it, the day count of the apply dialog and of
// the stored leave, who may decide, and the year a late decision charges.

#include <QComboBox>
#include <QPlainTextEdit>

#include "database/daos/payroll_dao.h"
#include "database/mappers/staff_leave_mapper.h"
#include "screens/staff/leave_management_screen.h"
#include "screens/staff/staff_screen_fixture.h"
#include "support/named_child.h"

namespace staff_screens {
namespace {

// Adds one member of staff, Ravi (S1), to the shared staff fixture, with helpers that store his
// balances and leaves directly. Tests that need a user without the right to decide call
// signInCashier().
class LeaveManagementScreenTest : public StaffScreenTest {
protected:
    void SetUp() override {
        StaffScreenTest::SetUp();
        ravi = member(QStringLiteral("S1"), QStringLiteral("Ravi Kumar"));
    }
    LeaveManagementScreen* open() {
        auto* s = push(new LeaveManagementScreen(ctx(), ravi));
        EXPECT_TRUE(settle(s));
        return s;
    }
    // The id carries the year, so balances for 2024 and 2025 are separate rows. Only the earned
    // leave taken is set; the allowances keep the defaults of StaffLeaveBalance, which the first
    // test reads as 15 for EL and 12 for CL.
    StaffLeaveBalance balance(int year, double elAvailed = 0) {
        StaffLeaveBalance b(kNow);
        b.balanceId = QStringLiteral("V1-LB-S1-%1").arg(year);
        b.vendorId = kVendor;
        b.staffId = ravi.staffId;
        b.leaveYear = year;
        b.elAvailed = elAvailed;
        db().payrollDao().upsertLeaveBalance(StaffLeaveBalanceMapper::toCompanion(b));
        return b;
    }
    // Both end days count: 30 to 31 December is daysTo() 1 plus 1, so 2 days. The status is left
    // at its default, which the tests read back as pending.
    StaffLeave pending(const QString& id, const QDate& from, const QDate& to) {
        StaffLeave l(kNow);
        l.leaveId = id;
        l.vendorId = kVendor;
        l.staffId = ravi.staffId;
        l.leaveType = QStringLiteral("EL");
        l.fromDate = QDateTime(from, QTime(0, 0));
        l.toDate = QDateTime(to, QTime(0, 0));
        l.totalDays = from.daysTo(to) + 1;
        db().payrollDao().upsertStaffLeave(StaffLeaveMapper::toCompanion(l));
        return l;
    }
    // Waits for a decision or an application to end: the page loads again or says why not.
    bool decided(LeaveManagementScreen* s) {
        // isLoading() can still be false just after a decision is asked for, so the signal is
        // needed to know that it ended. Call this right after approve() or reject(), before events
        // run, or the signal may be missed.
        bool done = false;
        QObject::connect(s, &LeaveManagementScreen::settled, s, [&] { done = true; });
        return processEventsUntil([&] { return done && !s->isLoading(); });
    }

    // Built with a time only because a member needs an initial value; SetUp() replaces it with the
    // stored Ravi.
    Staff ravi{kNow};
};

TEST_F(LeaveManagementScreenTest, TheBalanceReadsTheCalendarYearAndWhatIsLeftOfEachAllowance) {
    LeaveManagementScreen* none = open();
    EXPECT_FALSE(none->balance());
    EXPECT_NE(none->findChild<QLabel*>(QStringLiteral("noBalance")), nullptr);
    // Leaves the page without a balance, so the next open() loads a new one that finds the row
    // stored below.
    router->maybePop();

    // 17 days taken of 15 leave -2.0. The text shows the overdraft as it is, while the bar's share
    // stops at 0; an untouched allowance such as CL has the full share, 1000.
    StaffLeaveBalance b = balance(2025, 17);
    LeaveManagementScreen* s = open();
    ASSERT_TRUE(s->balance());
    EXPECT_EQ(namedChild<QLabel>(s, QStringLiteral("title"))->text(), QStringLiteral("Leave — Ravi Kumar"));
    EXPECT_EQ(namedChild<QLabel>(s, QStringLiteral("year"))->text(), QStringLiteral("📅 Leave Year: 2025"));
    EXPECT_EQ(allowanceText(s, QStringLiteral("EL"), QStringLiteral("ratio")), QStringLiteral("-2.0 / 15.0"));
    EXPECT_EQ(allowanceText(s, QStringLiteral("EL"), QStringLiteral("remaining")),
              QStringLiteral("-2.0 days remaining"));
    EXPECT_EQ(allowanceText(s, QStringLiteral("EL"), QStringLiteral("share")), QStringLiteral("0"));
    EXPECT_EQ(allowanceText(s, QStringLiteral("CL"), QStringLiteral("ratio")), QStringLiteral("12.0 / 12.0"));
    EXPECT_EQ(allowanceText(s, QStringLiteral("CL"), QStringLiteral("share")), QStringLiteral("1000"));
    EXPECT_EQ(allowanceText(s, QStringLiteral("CO"), QStringLiteral("share")), QStringLiteral("0"));
    EXPECT_EQ(namedChild<QLabel>(s, QStringLiteral("lop"))->text(), QStringLiteral("⚠ LOP Taken: 0.0 days"));
}

TEST_F(LeaveManagementScreenTest, TheDialogCountsTheCalendarDaysTheStoredLeaveCounts) {
    ApplyLeaveDialog dialog(kNow);
    EXPECT_EQ(dialog.dayCountText(), QStringLiteral("1 day(s)"));
    // From today to two days on counts both ends, so 3 days.
    dialog.setTo(kNow.date().addDays(2));
    EXPECT_EQ(dialog.dayCountText(), QStringLiteral("3 day(s)"));
    dialog.setTo(kNow.date().addDays(-1)); // before From: not offered
    EXPECT_EQ(dialog.to().date(), kNow.date().addDays(2));
    // A reason of spaces only comes back as no reason, and is stored that way further down.
    namedChild<QPlainTextEdit>(&dialog, QStringLiteral("reason"))->setPlainText(QStringLiteral("   "));
    // Taken before setFrom() moves the dates, so the leave applied for below still has 3 days from
    // kNow.
    const ApplyLeaveDialog::Answer answer = dialog.answer();
    EXPECT_EQ(answer.type, QStringLiteral("EL"));
    EXPECT_EQ(answer.from, kNow);
    EXPECT_DOUBLE_EQ(answer.days, 3);
    EXPECT_FALSE(answer.reason);

    // A first day after the last moves the last day along.
    dialog.setFrom(kNow.date().addDays(5));
    EXPECT_EQ(dialog.to().date(), kNow.date().addDays(5));

    signInCashier();
    LeaveManagementScreen* s = open();
    // Replaces the dialog with the answer already collected, so apply() runs without waiting for a
    // user. The answer is captured by copy.
    s->setAsker([answer](QWidget*, const QDateTime&) { return std::optional(answer); });
    s->apply();
    ASSERT_TRUE(processEventsUntil([&] { return !s->leaves().empty() && !s->isLoading(); }));
    ASSERT_EQ(s->leaves().size(), 1u);
    EXPECT_DOUBLE_EQ(s->leaves().front().totalDays, 3);
    EXPECT_FALSE(s->leaves().front().reason);
    EXPECT_EQ(leaveText(s, 0, QStringLiteral("days")), QStringLiteral("3.0 day(s)"));
    EXPECT_EQ(leaveText(s, 0, QStringLiteral("status")), QStringLiteral("PENDING"));
    EXPECT_EQ(leaveText(s, 0, QStringLiteral("reason")), QString());
    // The cashier may apply but not decide.
    EXPECT_EQ(leaveText(s, 0, QStringLiteral("decide")), QString());
}

TEST_F(LeaveManagementScreenTest, ADecemberLeaveApprovedInJanuaryChargesDecembersYear) {
    // Both years have a balance, so a charge to the wrong year would show up as a number and not
    // as a missing row.
    balance(2024);
    balance(2025);
    pending(QStringLiteral("LV-DEC"), QDate(2024, 12, 30), QDate(2024, 12, 31));
    // Set before the page opens, so the decision is made in January on a leave that lies wholly in
    // December.
    terminal->clock->set(QDateTime(QDate(2025, 1, 6), QTime(10, 0)));
    LeaveManagementScreen* s = open();
    ASSERT_EQ(s->leaves().size(), 1u);
    EXPECT_EQ(leaveText(s, 0, QStringLiteral("decide")), QStringLiteral("yes"));
    s->approve(0);
    s->approve(0); // ignored while the first runs
    ASSERT_TRUE(decided(s));
    EXPECT_EQ(s->leaves().front().status, QStringLiteral("approved"));
    EXPECT_EQ(leaveText(s, 0, QStringLiteral("decide")), QString());
    // 30 and 31 December are 2 days, charged once although approve() was called twice. The balance
    // of 2025, the year of the decision, stays at 0.
    EXPECT_DOUBLE_EQ(db().payrollDao().getLeaveBalance(kVendor, ravi.staffId, 2024)->elAvailed, 2);
    EXPECT_DOUBLE_EQ(db().payrollDao().getLeaveBalance(kVendor, ravi.staffId, 2025)->elAvailed, 0);
}

TEST_F(LeaveManagementScreenTest, AFailedDecisionSaysWhyAndChangesNothing) {
    pending(QStringLiteral("LV-1"), QDate(2025, 3, 10), QDate(2025, 3, 11));
    LeaveManagementScreen* s = open();
    ASSERT_EQ(leaveText(s, 0, QStringLiteral("decide")), QStringLiteral("yes"));
    // The right is taken away while the page is open: the service refuses.
    signInCashier();
    // The page was loaded while the user could still decide, so the button's presence proves
    // nothing now; the check at the time of the decision is what counts.
    s->reject(0);
    ASSERT_TRUE(decided(s));
    EXPECT_EQ(snack(), QStringLiteral("Error: ") + AppErrorHandler::kForbidden);
    // The busy state has to end after a refusal too, not only after a success.
    EXPECT_FALSE(s->isBusy());
    // Read from the database, not from the page, to show that the refused decision stored nothing.
    EXPECT_EQ(db().payrollDao().getStaffLeaveById(kVendor, QStringLiteral("LV-1"))->status, QStringLiteral("pending"));
}

} // namespace
} // namespace staff_screens
