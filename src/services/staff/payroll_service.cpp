#include "services/staff/payroll_service.h"

#include "database/app_database.h"
#include "database/daos/payroll_dao.h"
#include "database/mappers/pay_slip_mapper.h"
#include "database/mappers/payroll_run_mapper.h"
#include "database/mappers/salary_structure_mapper.h"
#include "services/staff/staff_rights.h"

namespace {

std::vector<PaySlip> toSlips(const std::vector<PaySlipRow>& rows) {
    std::vector<PaySlip> out;
    out.reserve(rows.size());
    for (const PaySlipRow& row : rows) out.push_back(PaySlipRowMapper::toModel(row));
    return out;
}

} // namespace

PayrollService::PayrollService(BooksSession session) : m_session(std::move(session)) {}

SalaryStructure PayrollService::saveSalaryStructure(const SalaryStructure& structure) {
    staff_rights::require(m_session, QStringLiteral("staff_manage"));
    const auto db = m_session.database();
    PayrollDao& dao = db->payrollDao();
    SalaryStructure copy = structure.copyWith();
    db->connection().transaction([&] {
        SalaryStructuresCompanion write = SalaryStructureMapper::toCompanion(copy);
        if (const auto stored = dao.getSalaryStructureById(copy.vendorId, copy.structureId)) write.id = stored->id;
        copy.id = dao.upsertSalaryStructure(write);
        db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
    });
    return copy;
}

std::optional<PayrollRun> PayrollService::getPayrollRunByMonth(const QString& payMonth) {
    const auto db = m_session.database();
    const auto row = db->payrollDao().getPayrollRunByMonth(m_session.vendorId(), payMonth);
    if (!row) return std::nullopt;
    return PayrollRunRowMapper::toModel(*row);
}

std::vector<PaySlip> PayrollService::getPaySlipsByRun(const QString& runId) {
    const auto db = m_session.database();
    return toSlips(db->payrollDao().getPaySlipsByRun(m_session.vendorId(), runId));
}

std::vector<PaySlip> PayrollService::getPaySlipsForStaff(const QString& staffId) {
    const auto db = m_session.database();
    return toSlips(db->payrollDao().getPaySlipsForStaff(m_session.vendorId(), staffId));
}

std::optional<SalaryStructure> PayrollService::getActiveStructure(const QString& staffId) {
    const auto db = m_session.database();
    const auto row = db->payrollDao().getActiveStructure(m_session.vendorId(), staffId);
    if (!row) return std::nullopt;
    return SalaryStructureRowMapper::toModel(*row);
}
