#include "database/daos/payroll_dao.h"

#include "database/daos/staff_dao.h"

namespace {

const QString kLiveOfStaff = QStringLiteral("WHERE \"vendor_id\" = ? AND \"staff_id\" = ? AND \"is_deleted\" = 0");

} // namespace

std::vector<SalaryStructureRow> PayrollDao::getSalaryStructuresModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<SalaryStructureRow>(vendorId, sinceMs);
}

std::vector<PayrollRunRow> PayrollDao::getPayrollRunsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<PayrollRunRow>(vendorId, sinceMs);
}

std::vector<PaySlipRow> PayrollDao::getPaySlipsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<PaySlipRow>(vendorId, sinceMs);
}

std::vector<StaffLeaveRow> PayrollDao::getStaffLeavesModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<StaffLeaveRow>(vendorId, sinceMs);
}

std::vector<StaffLeaveBalanceRow> PayrollDao::getStaffLeaveBalancesModifiedSince(const QString& vendorId,
                                                                                 qint64 sinceMs) {
    return changedSince<StaffLeaveBalanceRow>(vendorId, sinceMs);
}

std::vector<SalaryAdvanceRow> PayrollDao::getSalaryAdvancesModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<SalaryAdvanceRow>(vendorId, sinceMs);
}

std::optional<SalaryStructureRow> PayrollDao::getSalaryStructureById(const QString& vendorId,
                                                                     const QString& structureId) {
    return getByKey<SalaryStructureRow>({vendorId, structureId});
}

std::optional<PayrollRunRow> PayrollDao::getPayrollRunById(const QString& vendorId, const QString& runId) {
    return getByKey<PayrollRunRow>({vendorId, runId});
}

std::optional<PaySlipRow> PayrollDao::getPaySlipById(const QString& vendorId, const QString& slipId) {
    return getByKey<PaySlipRow>({vendorId, slipId});
}

std::optional<StaffLeaveRow> PayrollDao::getStaffLeaveById(const QString& vendorId, const QString& leaveId) {
    return getByKey<StaffLeaveRow>({vendorId, leaveId});
}

std::optional<StaffLeaveBalanceRow> PayrollDao::getLeaveBalanceById(const QString& vendorId, const QString& balanceId) {
    return getByKey<StaffLeaveBalanceRow>({vendorId, balanceId});
}

std::optional<SalaryAdvanceRow> PayrollDao::getSalaryAdvanceById(const QString& vendorId, const QString& advanceId) {
    return getByKey<SalaryAdvanceRow>({vendorId, advanceId});
}

std::optional<SalaryStructureRow> PayrollDao::getActiveStructure(const QString& vendorId, const QString& staffId) {
    return sql::selectSingle<SalaryStructureRow>(
        conn(), kLiveOfStaff + QStringLiteral(" ORDER BY \"effective_from\" DESC LIMIT 1"), {vendorId, staffId});
}

std::optional<SalaryStructureRow> PayrollDao::getStructureInForce(const QString& vendorId, const QString& staffId,
                                                                 const QDateTime& asOf) {
    return sql::selectSingle<SalaryStructureRow>(
        conn(), kLiveOfStaff + QStringLiteral(" AND \"effective_from\" <= ? ORDER BY \"effective_from\" DESC LIMIT 1"),
        {vendorId, staffId, asOf});
}

std::optional<PayrollRunRow> PayrollDao::getPayrollRunByMonth(const QString& vendorId, const QString& payMonth) {
    return sql::selectSingle<PayrollRunRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"pay_month\" = ? AND \"is_deleted\" = 0 LIMIT 1"),
        {vendorId, payMonth});
}

std::optional<StaffLeaveBalanceRow> PayrollDao::getLeaveBalance(const QString& vendorId, const QString& staffId,
                                                                int leaveYear) {
    return sql::selectSingle<StaffLeaveBalanceRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"staff_id\" = ? AND \"leave_year\" = ? AND \"is_deleted\" = 0 LIMIT 1"),
        {vendorId, staffId, leaveYear});
}

std::vector<PayrollRunRow> PayrollDao::getPayrollRuns(const QString& vendorId, int offset) {
    return sql::select<PayrollRunRow>(
        conn(),
        QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 ORDER BY \"run_date\" DESC LIMIT 100 OFFSET ?"),
        {vendorId, offset});
}

std::vector<PaySlipRow> PayrollDao::getPaySlipsByRun(const QString& vendorId, const QString& runId) {
    return sql::select<PaySlipRow>(
        conn(),
        QStringLiteral("WHERE \"vendor_id\" = ? AND \"run_id\" = ? AND \"is_deleted\" = 0 ORDER BY \"staff_name\" ASC"),
        {vendorId, runId});
}

std::vector<PaySlipRow> PayrollDao::getPaySlipsForStaff(const QString& vendorId, const QString& staffId) {
    return sql::select<PaySlipRow>(conn(), kLiveOfStaff + QStringLiteral(" ORDER BY \"pay_month\" DESC LIMIT 12"),
                                   {vendorId, staffId});
}

std::vector<PaySlipRow> PayrollDao::getPaySlipsForStaffBetween(const QString& vendorId, const QString& staffId,
                                                               const QString& fromMonth, const QString& beforeMonth) {
    return sql::select<PaySlipRow>(
        conn(), kLiveOfStaff + QStringLiteral(" AND \"pay_month\" >= ? AND \"pay_month\" < ? ORDER BY \"pay_month\" ASC"),
        {vendorId, staffId, fromMonth, beforeMonth});
}

std::vector<StaffLeaveRow> PayrollDao::getLeavesForStaff(const QString& vendorId, const QString& staffId) {
    return sql::select<StaffLeaveRow>(conn(), kLiveOfStaff + QStringLiteral(" ORDER BY \"from_date\" DESC"),
                                      {vendorId, staffId});
}

std::vector<StaffLeaveRow> PayrollDao::getApprovedLeavesBetween(const QString& vendorId, const QString& staffId,
                                                                const QDateTime& from, const QDateTime& to) {
    return sql::select<StaffLeaveRow>(
        conn(),
        kLiveOfStaff + QStringLiteral(" AND \"status\" = 'approved' AND \"from_date\" <= ? AND \"to_date\" >= ?"),
        {vendorId, staffId, to, from});
}

std::vector<SalaryAdvanceRow> PayrollDao::getAllAdvances(const QString& vendorId, int offset) {
    return sql::select<SalaryAdvanceRow>(
        conn(),
        QStringLiteral(
            "WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 ORDER BY \"advance_date\" DESC LIMIT 100 OFFSET ?"),
        {vendorId, offset});
}

std::vector<SalaryAdvanceRow> PayrollDao::getAdvancesForStaff(const QString& vendorId, const QString& staffId) {
    return sql::select<SalaryAdvanceRow>(conn(), kLiveOfStaff + QStringLiteral(" ORDER BY \"advance_date\" DESC"),
                                         {vendorId, staffId});
}

std::vector<SalaryAdvanceRow> PayrollDao::getActiveAdvances(const QString& vendorId) {
    return sql::select<SalaryAdvanceRow>(
        conn(),
        QStringLiteral(
            "WHERE \"vendor_id\" = ? AND \"status\" = 'active' AND \"is_deleted\" = 0 ORDER BY \"advance_date\" DESC"),
        {vendorId});
}

qint64 PayrollDao::upsertSalaryStructure(const SalaryStructuresCompanion& record) {
    return staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("structure_id"), record.structureId,
                                          staff_rows::KeyFallback::Always);
}

qint64 PayrollDao::upsertPayrollRun(const PayrollRunsCompanion& record) {
    return staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("run_id"), record.runId,
                                          staff_rows::KeyFallback::Always);
}

qint64 PayrollDao::upsertPaySlip(const PaySlipsCompanion& record) {
    return staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("slip_id"), record.slipId,
                                          staff_rows::KeyFallback::Always);
}

qint64 PayrollDao::upsertStaffLeave(const StaffLeavesCompanion& record) {
    return staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("leave_id"), record.leaveId,
                                          staff_rows::KeyFallback::Always);
}

qint64 PayrollDao::upsertLeaveBalance(const StaffLeaveBalancesCompanion& record) {
    return staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("balance_id"), record.balanceId,
                                          staff_rows::KeyFallback::Always);
}

qint64 PayrollDao::upsertSalaryAdvance(const SalaryAdvancesCompanion& record) {
    return staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("advance_id"), record.advanceId,
                                          staff_rows::KeyFallback::Always);
}

void PayrollDao::upsertStaffLeaveBatch(const std::vector<StaffLeavesCompanion>& records) {
    writeAll(records, [this](const StaffLeavesCompanion& record) {
        staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("leave_id"), record.leaveId,
                                       staff_rows::KeyFallback::WhenRowIdAbsent);
    });
}

void PayrollDao::upsertLeaveBalanceBatch(const std::vector<StaffLeaveBalancesCompanion>& records) {
    writeAll(records, [this](const StaffLeaveBalancesCompanion& record) {
        staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("balance_id"), record.balanceId,
                                       staff_rows::KeyFallback::WhenRowIdAbsent);
    });
}
