/*
 * Turns five kinds of staff pay record into appliers for change lists. The methods share one
 * pattern: fill a RowFamily with the JSON key, the decoder, the mappers and the data-access calls
 * of one kind, then let applierOf wrap it in a closure. Building an applier reads and writes no
 * row; the stored calls run when the closure is handed a category and its list, and applyFamily
 * drives them. The methods share no state, so they can be called in whatever order suits the
 * caller.
 */
#include "services/merge/payroll_merge.h"

#include "database/app_database.h"
#include "database/daos/payroll_dao.h"
#include "database/mappers/pay_slip_mapper.h"
#include "database/mappers/payroll_run_mapper.h"
#include "database/mappers/salary_advance_mapper.h"
#include "database/mappers/salary_structure_mapper.h"
#include "database/mappers/staff_leave_mapper.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/family_merge.h"

namespace {
// Holds a pointer to the text and copies nothing, so it is meant for string literals, which live
// as long as the program.
const auto S = [](const char* key) { return QLatin1StringView(key); };

// The row family is worked out once, when the applier is made, and kept in the closure by value;
// every later call reuses it for its own list.
template <class Record, class Row, class Companion>
ChangeApplication::Applier applierOf(const RowFamily<Record, Row, Companion>& table) {
    return [f = rowFamily(table)](CategoryApplication& app, const QJsonArray& list) { applyFamily(app, list, f); };
}
} // namespace

// ---- Readers ----

// ---- Appliers ----

ChangeApplication::Applier PayrollMerge::salaryStructureApplier() {
    // The three types must belong to the same table: toModel goes from the row to the model, and
    // toCompanion from the model to what upsert takes.
    RowFamily<SalaryStructure, SalaryStructureRow, SalaryStructuresCompanion> t;
    t.keyField = S("structureId");
    t.logSuffix = S(" salary structure changes");
    t.read = ChangeSetDecoders::jsonToSalaryStructure;
    t.key = &SalaryStructure::structureId;
    // The text comes from the encoder's JSON, so a field the encoder does not emit cannot make two
    // versions differ here.
    t.canonical = [](const SalaryStructure& s) {
        return VersionOrder::canonicalText(ChangeSetEncoders::salaryStructureToJson(s));
    };
    // Looks up by shop and key together, so the same structure id under another shop is not taken
    // for this one.
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        return db.payrollDao().getSalaryStructureById(vendorId, key);
    };
    t.toModel = SalaryStructureRowMapper::toModel;
    t.toCompanion = SalaryStructureMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const SalaryStructuresCompanion& c) { db.payrollDao().upsertSalaryStructure(c); };
    return applierOf(t);
}

// The JSON name in keyField and the member in key must name the same id, since one is the name in
// the change and the other is read from the decoded run.
ChangeApplication::Applier PayrollMerge::payrollRunApplier() {
    RowFamily<PayrollRun, PayrollRunRow, PayrollRunsCompanion> t;
    t.keyField = S("runId");
    t.logSuffix = S(" payroll run changes");
    t.read = ChangeSetDecoders::jsonToPayrollRun;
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

// A slip is identified by slipId within its shop; its run is not looked up at this point.
ChangeApplication::Applier PayrollMerge::paySlipApplier() {
    RowFamily<PaySlip, PaySlipRow, PaySlipsCompanion> t;
    t.keyField = S("slipId");
    t.logSuffix = S(" pay slip changes");
    t.read = ChangeSetDecoders::jsonToPaySlip;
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

// Identity is balanceId alone, so two balances with different ids are compared as separate records
// even if they concern the same person.
ChangeApplication::Applier PayrollMerge::leaveBalanceApplier() {
    RowFamily<StaffLeaveBalance, StaffLeaveBalanceRow, StaffLeaveBalancesCompanion> t;
    t.keyField = S("balanceId");
    t.logSuffix = S(" leave balance changes");
    t.read = ChangeSetDecoders::jsonToLeaveBalance;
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

// The advance is encoded whole for comparison and mapped whole for storage; no step here reads the
// salary structure or the slips.
ChangeApplication::Applier PayrollMerge::salaryAdvanceApplier() {
    RowFamily<SalaryAdvance, SalaryAdvanceRow, SalaryAdvancesCompanion> t;
    t.keyField = S("advanceId");
    t.logSuffix = S(" salary advance changes");
    t.read = ChangeSetDecoders::jsonToSalaryAdvance;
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
