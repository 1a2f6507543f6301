#include "services/merge/payroll_merge.h"

#include "database/app_database.h"
#include "database/daos/payroll_dao.h"
#include "database/mappers/pay_slip_mapper.h"
#include "database/mappers/payroll_run_mapper.h"
#include "database/mappers/salary_advance_mapper.h"
#include "database/mappers/salary_structure_mapper.h"
#include "database/mappers/staff_leave_mapper.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/merge/family_merge.h"
#include "services/merge/merge_reader.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

template <class Record, class Row, class Companion>
ChangeApplication::Applier applierOf(const RowFamily<Record, Row, Companion>& table) {
    return [f = rowFamily(table)](CategoryApplication& app, const QJsonArray& list) { applyFamily(app, list, f); };
}
} // namespace

// ---- Readers ----

SalaryStructure PayrollMerge::jsonToSalaryStructure(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    SalaryStructure s(now());
    s.structureId = r.requiredText(S("structureId"));
    s.vendorId = r.requiredText(S("vendorId"));
    s.staffId = r.requiredText(S("staffId"));
    s.effectiveFrom = r.dateOrNow(S("effectiveFrom"));
    s.effectiveTo = r.dateOrNull(S("effectiveTo"));
    s.salaryType = r.text(S("salaryType"), S("consolidated"));
    s.totalCTC = r.number(S("totalCTC"));
    s.grossMonthly = r.number(S("grossMonthly"));
    s.basicPay = r.number(S("basicPay"));
    s.gradePay = r.number(S("gradePay"));
    s.daPercent = r.number(S("daPercent"));
    s.hraPercent = r.number(S("hraPercent"), 40.0);
    s.conveyance = r.number(S("conveyance"));
    s.medicalAllowance = r.number(S("medicalAllowance"));
    s.specialAllowance = r.number(S("specialAllowance"));
    s.childEduAllowance = r.number(S("childEduAllowance"));
    s.lta = r.number(S("lta"));
    s.nightShiftAllowance = r.number(S("nightShiftAllowance"));
    s.otRatePerHour = r.number(S("otRatePerHour"));
    s.incentiveType = r.text(S("incentiveType"), S("fixed"));
    s.incentiveAmount = r.number(S("incentiveAmount"));
    s.commissionPercent = r.number(S("commissionPercent"));
    s.bonusPercent = r.number(S("bonusPercent"), 8.33);
    s.customAllowancesJson = r.text(S("customAllowancesJson"), S("[]"));
    s.isPfApplicable = r.boolean(S("isPfApplicable"), true);
    s.pfContributionType = r.text(S("pfContributionType"), S("statutory"));
    s.voluntaryPfAmount = r.number(S("voluntaryPfAmount"));
    s.isEsiApplicable = r.boolean(S("isEsiApplicable"), true);
    s.isPtApplicable = r.boolean(S("isPtApplicable"), true);
    s.isTdsApplicable = r.boolean(S("isTdsApplicable"), true);
    s.dailyWageRate = r.number(S("dailyWageRate"));
    s.hourlyRate = r.number(S("hourlyRate"));
    s.pieceRate = r.number(S("pieceRate"));
    s.workingDaysPerMonth = r.integer(S("workingDaysPerMonth"), 26);
    s.standardHoursPerDay = r.number(S("standardHoursPerDay"), 8.0);
    s.notes = r.textOrNull(S("notes"));
    s.createdAt = r.dateOrNow(S("createdAt"));
    s.createdBy = r.text(S("createdBy"));
    s.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    s.isSynced = r.boolean(S("isSynced"), false);
    s.isDeleted = r.boolean(S("isDeleted"), false);
    return s;
}

PayrollRun PayrollMerge::jsonToPayrollRun(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    PayrollRun p(now());
    p.runId = r.requiredText(S("runId"));
    p.vendorId = r.requiredText(S("vendorId"));
    p.payMonth = r.requiredText(S("payMonth"));
    p.runDate = r.dateOrNow(S("runDate"));
    p.status = r.text(S("status"), S("draft"));
    p.totalGrossEarnings = r.number(S("totalGrossEarnings"));
    p.totalDeductions = r.number(S("totalDeductions"));
    p.totalNetPay = r.number(S("totalNetPay"));
    p.totalEmployerEPF = r.number(S("totalEmployerEPF"));
    p.totalEmployerESI = r.number(S("totalEmployerESI"));
    p.totalGratuity = r.number(S("totalGratuity"));
    p.staffCount = r.integer(S("staffCount"), 0);
    p.notes = r.textOrNull(S("notes"));
    p.finalizedAt = r.dateOrNull(S("finalizedAt"));
    p.finalizedBy = r.textOrNull(S("finalizedBy"));
    p.disbursedAt = r.dateOrNull(S("disbursedAt"));
    p.disbursedBy = r.textOrNull(S("disbursedBy"));
    p.journalEntryId = r.textOrNull(S("journalEntryId"));
    p.createdAt = r.dateOrNow(S("createdAt"));
    p.createdBy = r.text(S("createdBy"));
    p.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    p.lastModifiedBy = r.text(S("lastModifiedBy"));
    p.isSynced = r.boolean(S("isSynced"), false);
    p.isDeleted = r.boolean(S("isDeleted"), false);
    p.paidFromCash = r.numberOrNull(S("paidFromCash"));
    p.paidFromBankAccountId = r.textOrNull(S("paidFromBankAccountId"));
    return p;
}

PaySlip PayrollMerge::jsonToPaySlip(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    PaySlip p(now());
    p.slipId = r.requiredText(S("slipId"));
    p.vendorId = r.requiredText(S("vendorId"));
    p.runId = r.requiredText(S("runId"));
    p.staffId = r.requiredText(S("staffId"));
    p.staffName = r.text(S("staffName"));
    p.employeeCode = r.text(S("employeeCode"));
    p.designation = r.text(S("designation"));
    p.department = r.textOrNull(S("department"));
    p.state = r.text(S("state"));
    p.taxRegime = r.text(S("taxRegime"), S("new_regime"));
    p.payMonth = r.text(S("payMonth"));
    p.workingDays = r.integer(S("workingDays"), 26);
    p.presentDays = r.number(S("presentDays"));
    p.lopDays = r.number(S("lopDays"));
    p.otHours = r.number(S("otHours"));
    p.pieceCount = r.integer(S("pieceCount"), 0);
    p.basicPay = r.number(S("basicPay"));
    p.gradePay = r.number(S("gradePay"));
    p.da = r.number(S("da"));
    p.hra = r.number(S("hra"));
    p.conveyance = r.number(S("conveyance"));
    p.medicalAllowance = r.number(S("medicalAllowance"));
    p.specialAllowance = r.number(S("specialAllowance"));
    p.childEduAllowance = r.number(S("childEduAllowance"));
    p.lta = r.number(S("lta"));
    p.nightShiftAllowance = r.number(S("nightShiftAllowance"));
    p.otPay = r.number(S("otPay"));
    p.incentive = r.number(S("incentive"));
    p.commission = r.number(S("commission"));
    p.bonus = r.number(S("bonus"));
    p.customEarningsJson = r.text(S("customEarningsJson"), S("[]"));
    p.grossEarnings = r.number(S("grossEarnings"));
    p.lopDeduction = r.number(S("lopDeduction"));
    p.epfEmployee = r.number(S("epfEmployee"));
    p.esiEmployee = r.number(S("esiEmployee"));
    p.professionalTax = r.number(S("professionalTax"));
    p.tds = r.number(S("tds"));
    p.advanceRecovery = r.number(S("advanceRecovery"));
    p.customDeductionsJson = r.text(S("customDeductionsJson"), S("[]"));
    p.totalDeductions = r.number(S("totalDeductions"));
    p.netPay = r.number(S("netPay"));
    p.epfEmployer = r.number(S("epfEmployer"));
    p.epfEPS = r.number(S("epfEPS"));
    p.edli = r.number(S("edli"));
    p.esiEmployer = r.number(S("esiEmployer"));
    p.gratuity = r.number(S("gratuity"));
    p.totalCTCThisMonth = r.number(S("totalCTCThisMonth"));
    p.paymentStatus = r.text(S("paymentStatus"), S("pending"));
    p.paidDate = r.dateOrNull(S("paidDate"));
    p.paymentMode = r.textOrNull(S("paymentMode"));
    p.bankAccountId = r.textOrNull(S("bankAccountId"));
    p.transactionRef = r.textOrNull(S("transactionRef"));
    p.financialTxnId = r.textOrNull(S("financialTxnId"));
    p.journalEntryId = r.textOrNull(S("journalEntryId"));
    p.createdAt = r.dateOrNow(S("createdAt"));
    p.createdBy = r.text(S("createdBy"));
    p.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    p.lastModifiedBy = r.text(S("lastModifiedBy"));
    p.isSynced = r.boolean(S("isSynced"), false);
    p.isDeleted = r.boolean(S("isDeleted"), false);
    p.statutoryTablesVersion = r.text(S("statutoryTablesVersion"));
    return p;
}

StaffLeaveBalance PayrollMerge::jsonToLeaveBalance(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    StaffLeaveBalance b(now());
    b.balanceId = r.requiredText(S("balanceId"));
    b.vendorId = r.requiredText(S("vendorId"));
    b.staffId = r.requiredText(S("staffId"));
    b.leaveYear = r.integer(S("leaveYear"), 0);
    b.elBalance = r.number(S("elBalance"), 15.0);
    b.clBalance = r.number(S("clBalance"), 12.0);
    b.slBalance = r.number(S("slBalance"), 12.0);
    b.coBalance = r.number(S("coBalance"));
    b.elAvailed = r.number(S("elAvailed"));
    b.clAvailed = r.number(S("clAvailed"));
    b.slAvailed = r.number(S("slAvailed"));
    b.coAvailed = r.number(S("coAvailed"));
    b.lopTaken = r.number(S("lopTaken"));
    b.lastUpdatedAt = r.dateOrNow(S("lastUpdatedAt"));
    b.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    b.isSynced = r.boolean(S("isSynced"), false);
    b.isDeleted = r.boolean(S("isDeleted"), false);
    return b;
}

SalaryAdvance PayrollMerge::jsonToSalaryAdvance(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    SalaryAdvance a(now());
    a.advanceId = r.requiredText(S("advanceId"));
    a.vendorId = r.requiredText(S("vendorId"));
    a.staffId = r.requiredText(S("staffId"));
    a.staffName = r.text(S("staffName"));
    a.advanceDate = r.dateOrNow(S("advanceDate"));
    a.advanceAmount = r.number(S("advanceAmount"));
    a.purpose = r.textOrNull(S("purpose"));
    a.totalEMIs = r.integer(S("totalEMIs"), 1);
    a.emiAmount = r.number(S("emiAmount"));
    a.paidEMIs = r.integer(S("paidEMIs"), 0);
    a.balanceAmount = r.number(S("balanceAmount"));
    a.status = r.text(S("status"), S("active"));
    a.paymentMode = r.text(S("paymentMode"), S("cash"));
    a.bankAccountId = r.textOrNull(S("bankAccountId"));
    a.financialTxnId = r.textOrNull(S("financialTxnId"));
    a.journalEntryId = r.textOrNull(S("journalEntryId"));
    a.closedAt = r.dateOrNull(S("closedAt"));
    a.createdAt = r.dateOrNow(S("createdAt"));
    a.createdBy = r.text(S("createdBy"));
    a.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    a.isSynced = r.boolean(S("isSynced"), false);
    a.isDeleted = r.boolean(S("isDeleted"), false);
    return a;
}

// ---- Appliers ----

ChangeApplication::Applier PayrollMerge::salaryStructureApplier() {
    RowFamily<SalaryStructure, SalaryStructureRow, SalaryStructuresCompanion> t;
    t.keyField = S("structureId");
    t.logSuffix = S(" salary structure changes");
    t.read = jsonToSalaryStructure;
    t.key = &SalaryStructure::structureId;
    t.canonical = [](const SalaryStructure& s) {
        return VersionOrder::canonicalText(ChangeSetEncoders::salaryStructureToJson(s));
    };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        return db.payrollDao().getSalaryStructureById(vendorId, key);
    };
    t.toModel = SalaryStructureRowMapper::toModel;
    t.toCompanion = SalaryStructureMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const SalaryStructuresCompanion& c) { db.payrollDao().upsertSalaryStructure(c); };
    return applierOf(t);
}

ChangeApplication::Applier PayrollMerge::payrollRunApplier() {
    RowFamily<PayrollRun, PayrollRunRow, PayrollRunsCompanion> t;
    t.keyField = S("runId");
    t.logSuffix = S(" payroll run changes");
    t.read = jsonToPayrollRun;
    t.key = &PayrollRun::runId;
    t.canonical = [](const PayrollRun& p) {
        return VersionOrder::canonicalText(ChangeSetEncoders::payrollRunToJson(p));
    };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        return db.payrollDao().getPayrollRunById(vendorId, key);
    };
    t.toModel = PayrollRunRowMapper::toModel;
    t.toCompanion = PayrollRunMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const PayrollRunsCompanion& c) { db.payrollDao().upsertPayrollRun(c); };
    return applierOf(t);
}

ChangeApplication::Applier PayrollMerge::paySlipApplier() {
    RowFamily<PaySlip, PaySlipRow, PaySlipsCompanion> t;
    t.keyField = S("slipId");
    t.logSuffix = S(" pay slip changes");
    t.read = jsonToPaySlip;
    t.key = &PaySlip::slipId;
    t.canonical = [](const PaySlip& p) { return VersionOrder::canonicalText(ChangeSetEncoders::paySlipToJson(p)); };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        return db.payrollDao().getPaySlipById(vendorId, key);
    };
    t.toModel = PaySlipRowMapper::toModel;
    t.toCompanion = PaySlipMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const PaySlipsCompanion& c) { db.payrollDao().upsertPaySlip(c); };
    return applierOf(t);
}

ChangeApplication::Applier PayrollMerge::leaveBalanceApplier() {
    RowFamily<StaffLeaveBalance, StaffLeaveBalanceRow, StaffLeaveBalancesCompanion> t;
    t.keyField = S("balanceId");
    t.logSuffix = S(" leave balance changes");
    t.read = jsonToLeaveBalance;
    t.key = &StaffLeaveBalance::balanceId;
    t.canonical = [](const StaffLeaveBalance& b) {
        return VersionOrder::canonicalText(ChangeSetEncoders::leaveBalanceToJson(b));
    };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        return db.payrollDao().getLeaveBalanceById(vendorId, key);
    };
    t.toModel = StaffLeaveBalanceRowMapper::toModel;
    t.toCompanion = StaffLeaveBalanceMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const StaffLeaveBalancesCompanion& c) { db.payrollDao().upsertLeaveBalance(c); };
    return applierOf(t);
}

ChangeApplication::Applier PayrollMerge::salaryAdvanceApplier() {
    RowFamily<SalaryAdvance, SalaryAdvanceRow, SalaryAdvancesCompanion> t;
    t.keyField = S("advanceId");
    t.logSuffix = S(" salary advance changes");
    t.read = jsonToSalaryAdvance;
    t.key = &SalaryAdvance::advanceId;
    t.canonical = [](const SalaryAdvance& a) {
        return VersionOrder::canonicalText(ChangeSetEncoders::salaryAdvanceToJson(a));
    };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        return db.payrollDao().getSalaryAdvanceById(vendorId, key);
    };
    t.toModel = SalaryAdvanceRowMapper::toModel;
    t.toCompanion = SalaryAdvanceMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const SalaryAdvancesCompanion& c) { db.payrollDao().upsertSalaryAdvance(c); };
    return applierOf(t);
}
