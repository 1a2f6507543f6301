/*
 * Records leave applications and decides them, keeping the yearly balance in step with the
 * decisions. Applying only stores the leave; approval and rejection both run through decide(),
 * which compares the stored status with the new one to find how many days to charge or give back.
 * The leave and its balance are written in one transaction, so neither changes without the other.
 * Changed rows are marked unsynced or newly stamped, and peers are nudged after the commit.
 */
#include "services/staff/leave_service.h"

#include <algorithm>

#include "database/app_database.h"
#include "database/daos/payroll_dao.h"
#include "database/mappers/staff_leave_mapper.h"
#include "services/staff/staff_rights.h"
#include "utils/app_exception.h"

namespace {

const QString kApproved = QStringLiteral("approved");
const QString kRejected = QStringLiteral("rejected");

// The counter of the balance that a leave code moves; any code but the four paid ones is loss of
// pay. Codes are compared exactly.
double& counterOf(StaffLeaveBalance& b, const QString& code) {
    // Returns a reference into the caller's balance, so assigning to the result changes that
    // balance.
    if (code == QStringLiteral("EL")) return b.elAvailed;
    if (code == QStringLiteral("CL")) return b.clAvailed;
    if (code == QStringLiteral("SL")) return b.slAvailed;
    if (code == QStringLiteral("CO")) return b.coAvailed;
    return b.lopTaken;
}

} // namespace

LeaveService::LeaveService(BooksSession session) : m_session(std::move(session)) {}

double LeaveService::countDays(const QDateTime& fromDate, const QDateTime& toDate) {
    // From 3 March 23:00 to 5 March 01:00 is 2 days apart plus 1, so 3. A single day gives 1, and
    // a last day one before the first gives 0.
    return double(fromDate.toLocalTime().date().daysTo(toDate.toLocalTime().date()) + 1);
}

std::vector<StaffLeave> LeaveService::getLeavesForStaff(const QString& staffId) {
    const auto db = m_session.database();
    std::vector<StaffLeave> out;
    for (const StaffLeaveRow& row : db->payrollDao().getLeavesForStaff(m_session.vendorId(), staffId))
        out.push_back(StaffLeaveRowMapper::toModel(row));
    return out;
}

std::optional<StaffLeaveBalance> LeaveService::getLeaveBalance(const QString& staffId, int year) {
    const auto db = m_session.database();
    const auto row = db->payrollDao().getLeaveBalance(m_session.vendorId(), staffId, year);
    if (!row) return std::nullopt;
    return StaffLeaveBalanceRowMapper::toModel(*row);
}

StaffLeave LeaveService::applyLeave(const QString& staffId, const QString& leaveType, const QDateTime& fromDate,
                                    const QDateTime& toDate, const std::optional<QString>& reason) {
    const auto db = m_session.database();
    const double days = countDays(fromDate, toDate);
    // Counts are whole days, so anything below 1 means the dates are reversed. It is thrown before
    // the leave is built or written.
    if (days < 1) throw ValidationException(kDatesOutOfOrder);
    const QDateTime now = m_session.now();
    StaffLeave leave(now);
    leave.vendorId = m_session.vendorId();
    // The terminal key is part of the id, so that two counters applying at the same moment don't
    // depend on the time alone to differ.
    leave.leaveId = StaffLeave::makeId(leave.vendorId, m_session.terminalKey(), now);
    leave.staffId = staffId;
    leave.leaveType = leaveType;
    leave.fromDate = fromDate;
    leave.toDate = toDate;
    leave.totalDays = days;
    leave.reason = reason;
    leave.createdBy = m_session.userId();
    db->payrollDao().upsertStaffLeave(StaffLeaveMapper::toCompanion(leave));
    db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
    return leave;
}

StaffLeave LeaveService::approveLeave(const QString& leaveId) {
    return decide(leaveId, kApproved, QStringLiteral("Approved"));
}

StaffLeave LeaveService::rejectLeave(const QString& leaveId) {
    return decide(leaveId, kRejected, QStringLiteral("Rejected by manager"));
}

StaffLeave LeaveService::decide(const QString& leaveId, const QString& status, const QString& remarks) {
    staff_rights::require(m_session, QStringLiteral("attendance_manage"));
    const auto db = m_session.database();
    PayrollDao& dao = db->payrollDao();
    const QString vendorId = m_session.vendorId();
    const QDateTime now = m_session.now();
    const QString userId = m_session.userId();
    return db->connection().transaction([&] {
        const auto row = dao.getStaffLeaveById(vendorId, leaveId);
        if (!row || row->isDeleted) throw AppException(kNotFound + leaveId);
        const StaffLeave stored = StaffLeaveRowMapper::toModel(*row);
        // Deciding twice must not charge twice: a second approval ends here, before the counter is
        // touched.
        if (stored.status == status) return stored;

        StaffLeave decided = stored.copyWith(status, userId, now, remarks, now);
        StaffLeavesCompanion change = StaffLeaveMapper::toCompanion(decided);
        // Carries the stored row's own id into the write, so that it names the row that was read.
        change.id = stored.id;
        dao.upsertStaffLeave(change);

        // Only an approval charges days and only the withdrawal of one gives them back; a leave
        // that arrived with no days moves nothing.
        const double days = std::max(0.0, stored.totalDays);
        // For a leave of 3 days, approval gives +3, rejecting it after approval gives -3, and
        // rejecting it while pending gives 0. The old status is read from `stored`, as `decided`
        // already holds the new one.
        const double delta = status == kApproved ? days : stored.status == kApproved ? -days : 0.0;
        if (delta != 0.0) {
            // The whole leave counts in the year it starts: 30 December to 2 January puts all 4
            // days in the old year.
            const int year = stored.fromDate.toLocalTime().date().year();
            // With no balance row for that year the decision still stands and is committed.
            if (const auto balanceRow = dao.getLeaveBalance(stored.vendorId, stored.staffId, year)) {
                StaffLeaveBalance balance = StaffLeaveBalanceRowMapper::toModel(*balanceRow);
                // A reference into `balance`, so the new value must be set before the balance is
                // turned into a companion below.
                double& counter = counterOf(balance, stored.leaveType);
                // Giving back 3 days from a counter of 2 leaves 0, not -1.
                counter = std::max(0.0, counter + delta);
                balance.lastModifiedAt = now;
                balance.isSynced = false;
                StaffLeaveBalancesCompanion write = StaffLeaveBalanceMapper::toCompanion(balance);
                write.id = balance.id;
                dao.upsertLeaveBalance(write);
            }
        }
        db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
        return decided;
    });
}
