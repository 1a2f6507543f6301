#include "database/tables/payroll_tables.h"

#include "staff_payroll_table_checks.h"

namespace {

using C = ExpectedColumn;

const TableExpectation kStructures{
    "salary_structures", &SalaryStructureRow::schema, "salary_structures", "SalaryStructures",
    "SalaryStructureRow", "SalaryStructuresCompanion",
    {
        {"id", "id", "INTEGER", true, nullptr, C::RowId},
        {"structureId", "structure_id", "TEXT", true, nullptr, C::Key},
        {"vendorId", "vendor_id", "TEXT", true, "''"},
        {"staffId", "staff_id", "TEXT", true, "''"},
        {"effectiveFrom", "effective_from", "INTEGER", true, "0"},
        {"effectiveTo", "effective_to", "INTEGER", false, nullptr},
        {"salaryType", "salary_type", "TEXT", true, "'consolidated'"},
        {"totalCTC", "total_c_t_c", "REAL", true, "0.0"},
        {"grossMonthly", "gross_monthly", "REAL", true, "0.0"},
        {"basicPay", "basic_pay", "REAL", true, "0.0"},
        {"gradePay", "grade_pay", "REAL", true, "0.0"},
        {"daPercent", "da_percent", "REAL", true, "0.0"},
        {"hraPercent", "hra_percent", "REAL", true, "40.0"},
        {"conveyance", "conveyance", "REAL", true, "1600.0"},
        {"medicalAllowance", "medical_allowance", "REAL", true, "1250.0"},
        {"specialAllowance", "special_allowance", "REAL", true, "0.0"},
        {"childEduAllowance", "child_edu_allowance", "REAL", true, "0.0"},
        {"lta", "lta", "REAL", true, "0.0"},
        {"nightShiftAllowance", "night_shift_allowance", "REAL", true, "0.0"},
        {"otRatePerHour", "ot_rate_per_hour", "REAL", true, "0.0"},
        {"incentiveType", "incentive_type", "TEXT", true, "'fixed'"},
        {"incentiveAmount", "incentive_amount", "REAL", true, "0.0"},
        {"commissionPercent", "commission_percent", "REAL", true, "0.0"},
        {"bonusPercent", "bonus_percent", "REAL", true, "8.33"},
        {"customAllowancesJson", "custom_allowances_json", "TEXT", true, "'[]'"},
        {"isPfApplicable", "is_pf_applicable", "INTEGER", true, "1", C::Flag},
        {"pfContributionType", "pf_contribution_type", "TEXT", true, "'statutory'"},
        {"voluntaryPfAmount", "voluntary_pf_amount", "REAL", true, "0.0"},
        {"isEsiApplicable", "is_esi_applicable", "INTEGER", true, "1", C::Flag},
        {"isPtApplicable", "is_pt_applicable", "INTEGER", true, "1", C::Flag},
        {"isTdsApplicable", "is_tds_applicable", "INTEGER", true, "1", C::Flag},
        {"dailyWageRate", "daily_wage_rate", "REAL", true, "0.0"},
        {"hourlyRate", "hourly_rate", "REAL", true, "0.0"},
        {"pieceRate", "piece_rate", "REAL", true, "0.0"},
        {"workingDaysPerMonth", "working_days_per_month", "INTEGER", true, "26"},
        {"standardHoursPerDay", "standard_hours_per_day", "REAL", true, "8.0"},
        {"notes", "notes", "TEXT", false, nullptr},
        {"createdAt", "created_at", "INTEGER", true, "0"},
        {"createdBy", "created_by", "TEXT", true, "''"},
        {"lastModifiedAt", "last_modified_at", "INTEGER", true, "0"},
        {"isSynced", "is_synced", "INTEGER", true, "0", C::Flag},
        {"isDeleted", "is_deleted", "INTEGER", true, "0", C::Flag},
    }};

const TableExpectation kRuns{
    "payroll_runs", &PayrollRunRow::schema, "payroll_runs", "PayrollRuns", "PayrollRunRow", "PayrollRunsCompanion",
    {
        {"id", "id", "INTEGER", true, nullptr, C::RowId},
        {"runId", "run_id", "TEXT", true, nullptr, C::Key},
        {"vendorId", "vendor_id", "TEXT", true, "''"},
        {"payMonth", "pay_month", "TEXT", true, "''"},
        {"runDate", "run_date", "INTEGER", true, "0"},
        {"status", "status", "TEXT", true, "'draft'"},
        {"totalGrossEarnings", "total_gross_earnings", "REAL", true, "0.0"},
        {"totalDeductions", "total_deductions", "REAL", true, "0.0"},
        {"totalNetPay", "total_net_pay", "REAL", true, "0.0"},
        {"totalEmployerEPF", "total_employer_e_p_f", "REAL", true, "0.0"},
        {"totalEmployerESI", "total_employer_e_s_i", "REAL", true, "0.0"},
        {"totalGratuity", "total_gratuity", "REAL", true, "0.0"},
        {"staffCount", "staff_count", "INTEGER", true, "0"},
        {"notes", "notes", "TEXT", false, nullptr},
        {"finalizedAt", "finalized_at", "INTEGER", false, nullptr},
        {"finalizedBy", "finalized_by", "TEXT", false, nullptr},
        {"disbursedAt", "disbursed_at", "INTEGER", false, nullptr},
        {"disbursedBy", "disbursed_by", "TEXT", false, nullptr},
        {"journalEntryId", "journal_entry_id", "TEXT", false, nullptr},
        {"createdAt", "created_at", "INTEGER", true, "0"},
        {"createdBy", "created_by", "TEXT", true, "''"},
        {"lastModifiedAt", "last_modified_at", "INTEGER", true, "0"},
        {"lastModifiedBy", "last_modified_by", "TEXT", true, "''"},
        {"isSynced", "is_synced", "INTEGER", true, "0", C::Flag},
        {"isDeleted", "is_deleted", "INTEGER", true, "0", C::Flag},
    }};

const TableExpectation kSlips{
    "pay_slips", &PaySlipRow::schema, "pay_slips", "PaySlips", "PaySlipRow", "PaySlipsCompanion",
    {
        {"id", "id", "INTEGER", true, nullptr, C::RowId},
        {"slipId", "slip_id", "TEXT", true, nullptr, C::Key},
        {"vendorId", "vendor_id", "TEXT", true, "''"},
        {"runId", "run_id", "TEXT", true, "''"},
        {"staffId", "staff_id", "TEXT", true, "''"},
        {"staffName", "staff_name", "TEXT", true, "''"},
        {"employeeCode", "employee_code", "TEXT", true, "''"},
        {"designation", "designation", "TEXT", true, "''"},
        {"department", "department", "TEXT", false, nullptr},
        {"state", "state", "TEXT", true, "''"},
        {"taxRegime", "tax_regime", "TEXT", true, "'new_regime'"},
        {"payMonth", "pay_month", "TEXT", true, "''"},
        {"workingDays", "working_days", "INTEGER", true, "26"},
        {"presentDays", "present_days", "REAL", true, "0.0"},
        {"lopDays", "lop_days", "REAL", true, "0.0"},
        {"otHours", "ot_hours", "REAL", true, "0.0"},
        {"pieceCount", "piece_count", "INTEGER", true, "0"},
        {"basicPay", "basic_pay", "REAL", true, "0.0"},
        {"gradePay", "grade_pay", "REAL", true, "0.0"},
        {"da", "da", "REAL", true, "0.0"},
        {"hra", "hra", "REAL", true, "0.0"},
        {"conveyance", "conveyance", "REAL", true, "0.0"},
        {"medicalAllowance", "medical_allowance", "REAL", true, "0.0"},
        {"specialAllowance", "special_allowance", "REAL", true, "0.0"},
        {"childEduAllowance", "child_edu_allowance", "REAL", true, "0.0"},
        {"lta", "lta", "REAL", true, "0.0"},
        {"nightShiftAllowance", "night_shift_allowance", "REAL", true, "0.0"},
        {"otPay", "ot_pay", "REAL", true, "0.0"},
        {"incentive", "incentive", "REAL", true, "0.0"},
        {"commission", "commission", "REAL", true, "0.0"},
        {"bonus", "bonus", "REAL", true, "0.0"},
        {"customEarningsJson", "custom_earnings_json", "TEXT", true, "'[]'"},
        {"grossEarnings", "gross_earnings", "REAL", true, "0.0"},
        {"lopDeduction", "lop_deduction", "REAL", true, "0.0"},
        {"epfEmployee", "epf_employee", "REAL", true, "0.0"},
        {"esiEmployee", "esi_employee", "REAL", true, "0.0"},
        {"professionalTax", "professional_tax", "REAL", true, "0.0"},
        {"tds", "tds", "REAL", true, "0.0"},
        {"advanceRecovery", "advance_recovery", "REAL", true, "0.0"},
        {"customDeductionsJson", "custom_deductions_json", "TEXT", true, "'[]'"},
        {"totalDeductions", "total_deductions", "REAL", true, "0.0"},
        {"netPay", "net_pay", "REAL", true, "0.0"},
        {"epfEmployer", "epf_employer", "REAL", true, "0.0"},
        {"epfEPS", "epf_e_p_s", "REAL", true, "0.0"},
        {"edli", "edli", "REAL", true, "0.0"},
        {"esiEmployer", "esi_employer", "REAL", true, "0.0"},
        {"gratuity", "gratuity", "REAL", true, "0.0"},
        {"totalCTCThisMonth", "total_c_t_c_this_month", "REAL", true, "0.0"},
        {"paymentStatus", "payment_status", "TEXT", true, "'pending'"},
        {"paidDate", "paid_date", "INTEGER", false, nullptr},
        {"paymentMode", "payment_mode", "TEXT", false, nullptr},
        {"bankAccountId", "bank_account_id", "TEXT", false, nullptr},
        {"transactionRef", "transaction_ref", "TEXT", false, nullptr},
        {"financialTxnId", "financial_txn_id", "TEXT", false, nullptr},
        {"journalEntryId", "journal_entry_id", "TEXT", false, nullptr},
        {"createdAt", "created_at", "INTEGER", true, "0"},
        {"createdBy", "created_by", "TEXT", true, "''"},
        {"lastModifiedAt", "last_modified_at", "INTEGER", true, "0"},
        {"lastModifiedBy", "last_modified_by", "TEXT", true, "''"},
        {"isSynced", "is_synced", "INTEGER", true, "0", C::Flag},
        {"isDeleted", "is_deleted", "INTEGER", true, "0", C::Flag},
    }};

const TableExpectation kAdvances{
    "salary_advances", &SalaryAdvanceRow::schema, "salary_advances", "SalaryAdvances", "SalaryAdvanceRow",
    "SalaryAdvancesCompanion",
    {
        {"id", "id", "INTEGER", true, nullptr, C::RowId},
        {"advanceId", "advance_id", "TEXT", true, nullptr, C::Key},
        {"vendorId", "vendor_id", "TEXT", true, "''"},
        {"staffId", "staff_id", "TEXT", true, "''"},
        {"staffName", "staff_name", "TEXT", true, "''"},
        {"advanceDate", "advance_date", "INTEGER", true, "0"},
        {"advanceAmount", "advance_amount", "REAL", true, "0.0"},
        {"purpose", "purpose", "TEXT", false, nullptr},
        {"totalEMIs", "total_e_m_is", "INTEGER", true, "1"},
        {"emiAmount", "emi_amount", "REAL", true, "0.0"},
        {"paidEMIs", "paid_e_m_is", "INTEGER", true, "0"},
        {"balanceAmount", "balance_amount", "REAL", true, "0.0"},
        {"status", "status", "TEXT", true, "'active'"},
        {"paymentMode", "payment_mode", "TEXT", true, "'cash'"},
        {"bankAccountId", "bank_account_id", "TEXT", false, nullptr},
        {"financialTxnId", "financial_txn_id", "TEXT", false, nullptr},
        {"journalEntryId", "journal_entry_id", "TEXT", false, nullptr},
        {"closedAt", "closed_at", "INTEGER", false, nullptr},
        {"createdAt", "created_at", "INTEGER", true, "0"},
        {"createdBy", "created_by", "TEXT", true, "''"},
        {"lastModifiedAt", "last_modified_at", "INTEGER", true, "0"},
        {"isSynced", "is_synced", "INTEGER", true, "0", C::Flag},
        {"isDeleted", "is_deleted", "INTEGER", true, "0", C::Flag},
    }};

INSTANTIATE_TEST_SUITE_P(PayrollTables, StaffPayrollTableSchema,
                         ::testing::Values(kStructures, kRuns, kSlips, kAdvances), tableLabel);

class PayrollTables : public KeyedDatabaseTest {};

TEST_F(PayrollTables, KeyOnlyInsertsTakeTheDefaults) {
    SalaryStructureRow structure;
    structure.salaryType = QStringLiteral("consolidated");
    structure.hraPercent = 40.0;
    structure.conveyance = 1600.0;
    structure.medicalAllowance = 1250.0;
    structure.incentiveType = QStringLiteral("fixed");
    structure.bonusPercent = 8.33;
    structure.customAllowancesJson = QStringLiteral("[]");
    structure.isPfApplicable = structure.isEsiApplicable = structure.isPtApplicable = structure.isTdsApplicable = true;
    structure.pfContributionType = QStringLiteral("statutory");
    structure.workingDaysPerMonth = 26;
    structure.standardHoursPerDay = 8.0;
    structure.effectiveFrom = structure.createdAt = structure.lastModifiedAt = epoch();
    expectKeyOnlyInsert(*db, &SalaryStructuresCompanion::structureId, &SalaryStructureRow::structureId, structure);

    PayrollRunRow run;
    run.status = QStringLiteral("draft");
    run.runDate = run.createdAt = run.lastModifiedAt = epoch();
    expectKeyOnlyInsert(*db, &PayrollRunsCompanion::runId, &PayrollRunRow::runId, run);

    PaySlipRow slip;
    slip.taxRegime = QStringLiteral("new_regime");
    slip.workingDays = 26;
    slip.customEarningsJson = slip.customDeductionsJson = QStringLiteral("[]");
    slip.paymentStatus = QStringLiteral("pending");
    slip.createdAt = slip.lastModifiedAt = epoch();
    expectKeyOnlyInsert(*db, &PaySlipsCompanion::slipId, &PaySlipRow::slipId, slip);

    SalaryAdvanceRow advance;
    advance.totalEMIs = 1;
    advance.status = QStringLiteral("active");
    advance.paymentMode = QStringLiteral("cash");
    advance.advanceDate = advance.createdAt = advance.lastModifiedAt = epoch();
    expectKeyOnlyInsert(*db, &SalaryAdvancesCompanion::advanceId, &SalaryAdvanceRow::advanceId, advance);
}

TEST_F(PayrollTables, RowIdUpsert) {
    expectRowIdUpsert(*db, &SalaryStructuresCompanion::structureId);
    expectRowIdUpsert(*db, &PayrollRunsCompanion::runId);
    expectRowIdUpsert(*db, &PaySlipsCompanion::slipId);
    expectRowIdUpsert(*db, &SalaryAdvancesCompanion::advanceId);
}

// A stored 0 in a nullable date-time is the epoch, not "not yet": only NULL reads as null.
TEST_F(PayrollTables, ClosedAtZeroIsTheEpochAndNullIsOpen) {
    db->executeScript(SalaryAdvanceRow::schema().createStatement());
    db->execute(QStringLiteral("INSERT INTO \"salary_advances\" (\"advance_id\", \"closed_at\") VALUES ('A-0', 0), "
                               "('A-N', NULL)"));
    const auto rows = sql::select<SalaryAdvanceRow>(*db, QStringLiteral("ORDER BY \"advance_id\""));
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(rows[0].closedAt.has_value());
    EXPECT_EQ(rows[0].closedAt->toMSecsSinceEpoch(), 0);
    EXPECT_FALSE(rows[1].closedAt.has_value());

    const OrderedJson json = rows[1].toJson();
    ASSERT_NE(json.find(QStringLiteral("closedAt")), nullptr);
    EXPECT_TRUE(json.find(QStringLiteral("closedAt"))->isNull());
    EXPECT_EQ(json.find(QStringLiteral("totalEMIs"))->toInteger(), 1);
    EXPECT_EQ(json.find(QStringLiteral("paidEMIs"))->toInteger(), 0);
    EXPECT_EQ(rows[1].toColumns().size(), 18u) << "the five empty optional columns are not written";
}

}  // namespace
