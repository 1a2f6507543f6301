#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "models/staff_leave.h"
#include "services/common/books_session.h"

// Leave applications of the staff, their approval and rejection, and the yearly counters of the
// days taken. The counter moved is that of the leave's own calendar year (the year of its first
// day), in the same transaction as the decision; a year without a balance row moves no counter.
// Balance rows are never created here.
//
// Blocking (database); every operation fails with the database service's not-initialized message
// when no vendor database is open.
class LeaveService {
public:
    static inline const QString kDatesOutOfOrder = QStringLiteral("The last day of the leave is before its first day.");
    static inline const QString kNotFound = QStringLiteral("Leave not found: ");

    explicit LeaveService(BooksSession session);

    // Live leaves of the member, latest start first.
    std::vector<StaffLeave> getLeavesForStaff(const QString& staffId);
    std::optional<StaffLeaveBalance> getLeaveBalance(const QString& staffId, int year);

    // A pending leave of the calendar days from `fromDate` to `toDate`, both counted. A last day
    // before the first is refused with ValidationException(kDatesOutOfOrder) and writes nothing.
    StaffLeave applyLeave(const QString& staffId, const QString& leaveType, const QDateTime& fromDate,
                          const QDateTime& toDate, const std::optional<QString>& reason);
    // Both need "attendance_manage". Approving an approved leave, or rejecting a rejected one, gives
    // it back unchanged and writes nothing; rejecting an approved one gives its days back (a counter
    // never goes below 0). An unknown id fails with kNotFound and the id.
    StaffLeave approveLeave(const QString& leaveId);
    StaffLeave rejectLeave(const QString& leaveId);

    // Both end days counted by calendar date, whatever the times of day.
    static double countDays(const QDateTime& fromDate, const QDateTime& toDate);

private:
    // Writes the decided leave and moves its year's counter by `sign` times its days, in one
    // transaction.
    StaffLeave decide(const QString& leaveId, const QString& status, const QString& remarks);

    BooksSession m_session;
};
