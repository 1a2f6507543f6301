#pragma once

#include <QDateTime>
#include <QStringList>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "database/daos/dao_base.h"

// Salary structures, payroll runs and their pay slips, leave applications, leave balances and
// salary advances: the payroll, leave and advance services, the journal bridge, and the sync
// engine's change sets and merges.
class PayrollDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Changed after `sinceMs`, or not yet synced; deleted rows included so that deletions travel.
    std::vector<SalaryStructureRow> getSalaryStructuresModifiedSince(const QString& vendorId, qint64 sinceMs);
    std::vector<PayrollRunRow> getPayrollRunsModifiedSince(const QString& vendorId, qint64 sinceMs);
    std::vector<PaySlipRow> getPaySlipsModifiedSince(const QString& vendorId, qint64 sinceMs);
    std::vector<StaffLeaveRow> getStaffLeavesModifiedSince(const QString& vendorId, qint64 sinceMs);
    std::vector<StaffLeaveBalanceRow> getStaffLeaveBalancesModifiedSince(const QString& vendorId, qint64 sinceMs);
    std::vector<SalaryAdvanceRow> getSalaryAdvancesModifiedSince(const QString& vendorId, qint64 sinceMs);

    // By business key; deleted rows are found too.
    std::optional<SalaryStructureRow> getSalaryStructureById(const QString& vendorId, const QString& structureId);
    std::optional<PayrollRunRow> getPayrollRunById(const QString& vendorId, const QString& runId);
    std::optional<PaySlipRow> getPaySlipById(const QString& vendorId, const QString& slipId);
    std::optional<StaffLeaveRow> getStaffLeaveById(const QString& vendorId, const QString& leaveId);
    std::optional<StaffLeaveBalanceRow> getLeaveBalanceById(const QString& vendorId, const QString& balanceId);
    std::optional<SalaryAdvanceRow> getSalaryAdvanceById(const QString& vendorId, const QString& advanceId);

    // The live structure with the latest effective date.
    std::optional<SalaryStructureRow> getActiveStructure(const QString& vendorId, const QString& staffId);
    // The live structure with the latest effective date on or before `asOf`.
    std::optional<SalaryStructureRow> getStructureInForce(const QString& vendorId, const QString& staffId,
                                                          const QDateTime& asOf);
    // The first live run of the month text, compared exactly.
    std::optional<PayrollRunRow> getPayrollRunByMonth(const QString& vendorId, const QString& payMonth);
    // The first live balance of the staff member and year.
    std::optional<StaffLeaveBalanceRow> getLeaveBalance(const QString& vendorId, const QString& staffId, int leaveYear);

    // Live runs, newest run date first, 100 to a page.
    std::vector<PayrollRunRow> getPayrollRuns(const QString& vendorId,
                                              const std::optional<PageKey>& after = std::nullopt);
    // The live slips of a run by staff name.
    std::vector<PaySlipRow> getPaySlipsByRun(const QString& vendorId, const QString& runId);
    // The latest 12 live slips of a staff member by pay-month text.
    std::vector<PaySlipRow> getPaySlipsForStaff(const QString& vendorId, const QString& staffId);
    // The live slips of a staff member whose pay month ("yyyy-MM") is from `fromMonth` up to but not
    // including `beforeMonth`, oldest first.
    std::vector<PaySlipRow> getPaySlipsForStaffBetween(const QString& vendorId, const QString& staffId,
                                                       const QString& fromMonth, const QString& beforeMonth);
    // Live leaves of a staff member, latest start first.
    std::vector<StaffLeaveRow> getLeavesForStaff(const QString& vendorId, const QString& staffId);
    // Approved live leaves that overlap [from, to], both ends included.
    std::vector<StaffLeaveRow> getApprovedLeavesBetween(const QString& vendorId, const QString& staffId,
                                                        const QDateTime& from, const QDateTime& to);
    // The reads of a month's run for many members at once, each in one statement (or one per few
    // hundred members), in no particular order: every live structure effective on or before `asOf`
    // (the caller keeps each member's latest), the live slips of the months from `fromMonth` up to
    // but not including `beforeMonth`, and the approved live leaves that overlap [from, to].
    std::vector<SalaryStructureRow> getStructuresUpToForStaffIds(const QString& vendorId, const QStringList& staffIds,
                                                                 const QDateTime& asOf);
    // Only the figures of each slip that the next months' deductions add up.
    struct SlipFigures {
        QString staffId;
        QString payMonth;
        double grossEarnings = 0;
        double epfEmployee = 0;
        double esiEmployee = 0;
        double professionalTax = 0;
        double tds = 0;
        double esiEmployer = 0;
        QString state; // the member's state the slip was worked for
    };
    std::vector<SlipFigures> getSlipFiguresForStaffIdsBetween(const QString& vendorId, const QStringList& staffIds,
                                                              const QString& fromMonth, const QString& beforeMonth);
    std::vector<StaffLeaveRow> getApprovedLeavesForStaffIdsBetween(const QString& vendorId, const QStringList& staffIds,
                                                                   const QDateTime& from, const QDateTime& to);
    // A live day of attendance as the payroll reads it: its local date, and the check-in and
    // check-out as instants (in UTC, so only the span between them is worth reading).
    struct AttendanceDay {
        QDate date;
        QString status;
        std::optional<QDateTime> checkIn;
        std::optional<QDateTime> checkOut;
    };
    // The live attendance dated within [from, to], both ends included, of each of `userIds` (the
    // attendance ids the days are kept under) in its place, each one's days in no order; only what
    // the payroll reads of each day. An id given twice has its days in its first place only.
    std::vector<std::vector<AttendanceDay>> getAttendanceDays(const QString& vendorId, const QDateTime& from,
                                                              const QDateTime& to, const QStringList& userIds);
    // The stored slips of these ids, deleted ones too, lowest row id first.
    std::vector<PaySlipRow> getPaySlipsBySlipIds(const QString& vendorId, const QStringList& slipIds);
    // Live advances, latest first, 100 to a page.
    std::vector<SalaryAdvanceRow> getAllAdvances(const QString& vendorId,
                                                 const std::optional<PageKey>& after = std::nullopt);
    std::vector<SalaryAdvanceRow> getAdvancesForStaff(const QString& vendorId, const QString& staffId);
    // Live advances still being repaid, latest first.
    std::vector<SalaryAdvanceRow> getActiveAdvances(const QString& vendorId);

    // Each updates the row with the record's row id, else the one with its business key, else
    // inserts; gives the row id written. Atomic on its own (a savepoint inside a caller's transaction).
    qint64 upsertSalaryStructure(const SalaryStructuresCompanion& record);
    qint64 upsertPayrollRun(const PayrollRunsCompanion& record);
    qint64 upsertPaySlip(const PaySlipsCompanion& record);
    // A slip whose id is known to be stored nowhere; gives its row id. One taken fails on uniqueness.
    qint64 insertPaySlip(const PaySlipsCompanion& record);
    qint64 upsertStaffLeave(const StaffLeavesCompanion& record);
    qint64 upsertLeaveBalance(const StaffLeaveBalancesCompanion& record);
    qint64 upsertSalaryAdvance(const SalaryAdvancesCompanion& record);

    // One write per record in list order, all in one transaction of its own (a savepoint inside the
    // caller's): a record without a row id takes the stored row id of its business key; the list is
    // written whole or not at all.
    void upsertStaffLeaveBatch(const std::vector<StaffLeavesCompanion>& records);
    void upsertLeaveBalanceBatch(const std::vector<StaffLeaveBalancesCompanion>& records);
};
