/*
 * Pins down the four payroll tables from two sides. The column lists describe each schema as data
 * and are fed to a shared parameterised suite, while the fixture tests insert real rows and look
 * at what the database gives back. The defaults therefore appear twice, as SQL text in the lists
 * and as C++ values in the key-only test, and both places have to change together. The last test
 * goes beneath the typed insert with raw SQL to separate a stored zero from a null.
 */
#include "database/tables/payroll_tables.h"

#include "support/table_shape.h"

namespace {

using namespace table_shape;
using C = Column;

// The leading entries are the label, a pointer to the schema function, the table name and the
// names of the table, row and companion types. Each column then gives its stored name, field name,
// SQL type, whether it is required, and its default as SQL text, with `nullptr` for none. Columns
// that are the row id, the key or a flag add a kind; a flag is stored as INTEGER, so only the kind
// sets it apart from a number. Stored names break before every capital, which is how `totalCTC`
// becomes `total_c_t_c`.
const TableCase kStructures{"salary_structures",
                            &SalaryStructureRow::schema,
                            "salary_structures",
                            "SalaryStructures",
                            "SalaryStructureRow",
                            "SalaryStructuresCompanion",
                            {
                                {"id", "id", "INTEGER", true, nullptr, C::RowId},
                                {"structure_id", "structureId", "TEXT", true, nullptr, C::Key},
                                {"vendor_id", "vendorId", "TEXT", true, "''"},
                                {"staff_id", "staffId", "TEXT", true, "''"},
                                {"effective_from", "effectiveFrom", "INTEGER", true, "0"},
                                {"effective_to", "effectiveTo", "INTEGER", false, nullptr},
                                {"salary_type", "salaryType", "TEXT", true, "'consolidated'"},
                                {"total_c_t_c", "totalCTC", "REAL", true, "0.0"},
                                {"gross_monthly", "grossMonthly", "REAL", true, "0.0"},
                                {"basic_pay", "basicPay", "REAL", true, "0.0"},
                                {"grade_pay", "gradePay", "REAL", true, "0.0"},
                                {"da_percent", "daPercent", "REAL", true, "0.0"},
                                {"hra_percent", "hraPercent", "REAL", true, "40.0"},
                                {"conveyance", "conveyance", "REAL", true, "1600.0"},
                                {"medical_allowance", "medicalAllowance", "REAL", true, "1250.0"},
                                {"special_allowance", "specialAllowance", "REAL", true, "0.0"},
                                {"child_edu_allowance", "childEduAllowance", "REAL", true, "0.0"},
                                {"lta", "lta", "REAL", true, "0.0"},
                                {"night_shift_allowance", "nightShiftAllowance", "REAL", true, "0.0"},
                                {"ot_rate_per_hour", "otRatePerHour", "REAL", true, "0.0"},
                                {"incentive_type", "incentiveType", "TEXT", true, "'fixed'"},
                                {"incentive_amount", "incentiveAmount", "REAL", true, "0.0"},
                                {"commission_percent", "commissionPercent", "REAL", true, "0.0"},
                                {"bonus_percent", "bonusPercent", "REAL", true, "8.33"},
                                {"custom_allowances_json", "customAllowancesJson", "TEXT", true, "'[]'"},
                                {"is_pf_applicable", "isPfApplicable", "INTEGER", true, "1", C::Flag},
                                {"pf_contribution_type", "pfContributionType", "TEXT", true, "'statutory'"},
                                {"voluntary_pf_amount", "voluntaryPfAmount", "REAL", true, "0.0"},
                                {"is_esi_applicable", "isEsiApplicable", "INTEGER", true, "1", C::Flag},
                                {"is_pt_applicable", "isPtApplicable", "INTEGER", true, "1", C::Flag},
                                {"is_tds_applicable", "isTdsApplicable", "INTEGER", true, "1", C::Flag},
                                {"daily_wage_rate", "dailyWageRate", "REAL", true, "0.0"},
                                {"hourly_rate", "hourlyRate", "REAL", true, "0.0"},
                                {"piece_rate", "pieceRate", "REAL", true, "0.0"},
                                {"working_days_per_month", "workingDaysPerMonth", "INTEGER", true, "26"},
                                {"standard_hours_per_day", "standardHoursPerDay", "REAL", true, "8.0"},
                                {"notes", "notes", "TEXT", false, nullptr},
                                {"created_at", "createdAt", "INTEGER", true, "0"},
                                {"created_by", "createdBy", "TEXT", true, "''"},
                                {"last_modified_at", "lastModifiedAt", "INTEGER", true, "0"},
                                {"is_synced", "isSynced", "INTEGER", true, "0", C::Flag},
                                {"is_deleted", "isDeleted", "INTEGER", true, "0", C::Flag},
                            }};

// The amounts are required and start at `0.0`, but `paid_from_cash` is nullable and has no
// default, so "not given" stays distinct from a zero amount. The two `paid_from` columns stand
// after the flags, at the end of the list, and not beside the other payment fields. The finalising
// and disbursing columns are nullable in the same way, whereas `run_date` is required and falls
// back to 0.
const TableCase kRuns{"payroll_runs",
                      &PayrollRunRow::schema,
                      "payroll_runs",
                      "PayrollRuns",
                      "PayrollRunRow",
                      "PayrollRunsCompanion",
                      {
                          {"id", "id", "INTEGER", true, nullptr, C::RowId},
                          {"run_id", "runId", "TEXT", true, nullptr, C::Key},
                          {"vendor_id", "vendorId", "TEXT", true, "''"},
                          {"pay_month", "payMonth", "TEXT", true, "''"},
                          {"run_date", "runDate", "INTEGER", true, "0"},
                          {"status", "status", "TEXT", true, "'draft'"},
                          {"total_gross_earnings", "totalGrossEarnings", "REAL", true, "0.0"},
                          {"total_deductions", "totalDeductions", "REAL", true, "0.0"},
                          {"total_net_pay", "totalNetPay", "REAL", true, "0.0"},
                          {"total_employer_e_p_f", "totalEmployerEPF", "REAL", true, "0.0"},
                          {"total_employer_e_s_i", "totalEmployerESI", "REAL", true, "0.0"},
                          {"total_gratuity", "totalGratuity", "REAL", true, "0.0"},
                          {"staff_count", "staffCount", "INTEGER", true, "0"},
                          {"notes", "notes", "TEXT", false, nullptr},
                          {"finalized_at", "finalizedAt", "INTEGER", false, nullptr},
                          {"finalized_by", "finalizedBy", "TEXT", false, nullptr},
                          {"disbursed_at", "disbursedAt", "INTEGER", false, nullptr},
                          {"disbursed_by", "disbursedBy", "TEXT", false, nullptr},
                          {"journal_entry_id", "journalEntryId", "TEXT", false, nullptr},
                          {"created_at", "createdAt", "INTEGER", true, "0"},
                          {"created_by", "createdBy", "TEXT", true, "''"},
                          {"last_modified_at", "lastModifiedAt", "INTEGER", true, "0"},
                          {"last_modified_by", "lastModifiedBy", "TEXT", true, "''"},
                          {"is_synced", "isSynced", "INTEGER", true, "0", C::Flag},
                          {"is_deleted", "isDeleted", "INTEGER", true, "0", C::Flag},
                          {"paid_from_cash", "paidFromCash", "REAL", false, nullptr},
                          {"paid_from_bank_account_id", "paidFromBankAccountId", "TEXT", false, nullptr},
                      }};

// `working_days` is an INTEGER with the default `26`, while `present_days` and `lop_days` are REAL
// and can hold part of a day. The stored names follow the capitals here too: `epfEPS` is
// `epf_e_p_s` and `totalCTCThisMonth` is `total_c_t_c_this_month`. The two JSON columns default to
// `'[]'`, an empty array, so a reader gets valid JSON even from a slip that never set them.
// `statutory_tables_version` comes last, after the flags.
const TableCase kSlips{"pay_slips",
                       &PaySlipRow::schema,
                       "pay_slips",
                       "PaySlips",
                       "PaySlipRow",
                       "PaySlipsCompanion",
                       {
                           {"id", "id", "INTEGER", true, nullptr, C::RowId},
                           {"slip_id", "slipId", "TEXT", true, nullptr, C::Key},
                           {"vendor_id", "vendorId", "TEXT", true, "''"},
                           {"run_id", "runId", "TEXT", true, "''"},
                           {"staff_id", "staffId", "TEXT", true, "''"},
                           {"staff_name", "staffName", "TEXT", true, "''"},
                           {"employee_code", "employeeCode", "TEXT", true, "''"},
                           {"designation", "designation", "TEXT", true, "''"},
                           {"department", "department", "TEXT", false, nullptr},
                           {"state", "state", "TEXT", true, "''"},
                           {"tax_regime", "taxRegime", "TEXT", true, "'new_regime'"},
                           {"pay_month", "payMonth", "TEXT", true, "''"},
                           {"working_days", "workingDays", "INTEGER", true, "26"},
                           {"present_days", "presentDays", "REAL", true, "0.0"},
                           {"lop_days", "lopDays", "REAL", true, "0.0"},
                           {"ot_hours", "otHours", "REAL", true, "0.0"},
                           {"piece_count", "pieceCount", "INTEGER", true, "0"},
                           {"basic_pay", "basicPay", "REAL", true, "0.0"},
                           {"grade_pay", "gradePay", "REAL", true, "0.0"},
                           {"da", "da", "REAL", true, "0.0"},
                           {"hra", "hra", "REAL", true, "0.0"},
                           {"conveyance", "conveyance", "REAL", true, "0.0"},
                           {"medical_allowance", "medicalAllowance", "REAL", true, "0.0"},
                           {"special_allowance", "specialAllowance", "REAL", true, "0.0"},
                           {"child_edu_allowance", "childEduAllowance", "REAL", true, "0.0"},
                           {"lta", "lta", "REAL", true, "0.0"},
                           {"night_shift_allowance", "nightShiftAllowance", "REAL", true, "0.0"},
                           {"ot_pay", "otPay", "REAL", true, "0.0"},
                           {"incentive", "incentive", "REAL", true, "0.0"},
                           {"commission", "commission", "REAL", true, "0.0"},
                           {"bonus", "bonus", "REAL", true, "0.0"},
                           {"custom_earnings_json", "customEarningsJson", "TEXT", true, "'[]'"},
                           {"gross_earnings", "grossEarnings", "REAL", true, "0.0"},
                           {"lop_deduction", "lopDeduction", "REAL", true, "0.0"},
                           {"epf_employee", "epfEmployee", "REAL", true, "0.0"},
                           {"esi_employee", "esiEmployee", "REAL", true, "0.0"},
                           {"professional_tax", "professionalTax", "REAL", true, "0.0"},
                           {"tds", "tds", "REAL", true, "0.0"},
                           {"advance_recovery", "advanceRecovery", "REAL", true, "0.0"},
                           {"custom_deductions_json", "customDeductionsJson", "TEXT", true, "'[]'"},
                           {"total_deductions", "totalDeductions", "REAL", true, "0.0"},
                           {"net_pay", "netPay", "REAL", true, "0.0"},
                           {"epf_employer", "epfEmployer", "REAL", true, "0.0"},
                           {"epf_e_p_s", "epfEPS", "REAL", true, "0.0"},
                           {"edli", "edli", "REAL", true, "0.0"},
                           {"esi_employer", "esiEmployer", "REAL", true, "0.0"},
                           {"gratuity", "gratuity", "REAL", true, "0.0"},
                           {"total_c_t_c_this_month", "totalCTCThisMonth", "REAL", true, "0.0"},
                           {"payment_status", "paymentStatus", "TEXT", true, "'pending'"},
                           {"paid_date", "paidDate", "INTEGER", false, nullptr},
                           {"payment_mode", "paymentMode", "TEXT", false, nullptr},
                           {"bank_account_id", "bankAccountId", "TEXT", false, nullptr},
                           {"transaction_ref", "transactionRef", "TEXT", false, nullptr},
                           {"financial_txn_id", "financialTxnId", "TEXT", false, nullptr},
                           {"journal_entry_id", "journalEntryId", "TEXT", false, nullptr},
                           {"created_at", "createdAt", "INTEGER", true, "0"},
                           {"created_by", "createdBy", "TEXT", true, "''"},
                           {"last_modified_at", "lastModifiedAt", "INTEGER", true, "0"},
                           {"last_modified_by", "lastModifiedBy", "TEXT", true, "''"},
                           {"is_synced", "isSynced", "INTEGER", true, "0", C::Flag},
                           {"is_deleted", "isDeleted", "INTEGER", true, "0", C::Flag},
                           {"statutory_tables_version", "statutoryTablesVersion", "TEXT", true, "''"},
                       }};

// `totalEMIs` turns into `total_e_m_is`, because the break falls before each capital and the final
// `s` stays with the `I`. The instalment total defaults to 1 and the paid count to 0. Of the 23
// columns five are nullable: `purpose`, `bank_account_id`, `financial_txn_id`, `journal_entry_id`
// and `closed_at`. The last test relies on both numbers.
const TableCase kAdvances{"salary_advances",
                          &SalaryAdvanceRow::schema,
                          "salary_advances",
                          "SalaryAdvances",
                          "SalaryAdvanceRow",
                          "SalaryAdvancesCompanion",
                          {
                              {"id", "id", "INTEGER", true, nullptr, C::RowId},
                              {"advance_id", "advanceId", "TEXT", true, nullptr, C::Key},
                              {"vendor_id", "vendorId", "TEXT", true, "''"},
                              {"staff_id", "staffId", "TEXT", true, "''"},
                              {"staff_name", "staffName", "TEXT", true, "''"},
                              {"advance_date", "advanceDate", "INTEGER", true, "0"},
                              {"advance_amount", "advanceAmount", "REAL", true, "0.0"},
                              {"purpose", "purpose", "TEXT", false, nullptr},
                              {"total_e_m_is", "totalEMIs", "INTEGER", true, "1"},
                              {"emi_amount", "emiAmount", "REAL", true, "0.0"},
                              {"paid_e_m_is", "paidEMIs", "INTEGER", true, "0"},
                              {"balance_amount", "balanceAmount", "REAL", true, "0.0"},
                              {"status", "status", "TEXT", true, "'active'"},
                              {"payment_mode", "paymentMode", "TEXT", true, "'cash'"},
                              {"bank_account_id", "bankAccountId", "TEXT", false, nullptr},
                              {"financial_txn_id", "financialTxnId", "TEXT", false, nullptr},
                              {"journal_entry_id", "journalEntryId", "TEXT", false, nullptr},
                              {"closed_at", "closedAt", "INTEGER", false, nullptr},
                              {"created_at", "createdAt", "INTEGER", true, "0"},
                              {"created_by", "createdBy", "TEXT", true, "''"},
                              {"last_modified_at", "lastModifiedAt", "INTEGER", true, "0"},
                              {"is_synced", "isSynced", "INTEGER", true, "0", C::Flag},
                              {"is_deleted", "isDeleted", "INTEGER", true, "0", C::Flag},
                          }};

// Runs every test of the shared suite once for each of the four cases. A table added above is not
// checked by the suite until its case is listed here too. `tableLabel` makes the test name from
// the case, and GoogleTest needs those names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(PayrollTables, TableShapeSuite, ::testing::Values(kStructures, kRuns, kSlips, kAdvances),
                         tableLabel);

// Supplies `db` for the tests that store real rows. It shares its name with the suite prefix above
// without a clash, as the prefix is joined to `TableShapeSuite` with a slash in the full test
// name.
class PayrollTables : public KeyedDatabaseTest {};

// Builds each expected row without its key. The helper gets the key as two member pointers, one
// into the companion and one into the row, so it can put the same key into both before comparing.
// Anything not set here is expected at the initial value of the row type, which therefore has to
// agree with the column default.
TEST_F(PayrollTables, KeyOnlyInsertsTakeTheDefaults) {
    SalaryStructureRow structure;
    structure.salaryType = QStringLiteral("consolidated");
    // From here on the numbers repeat the defaults in `kStructures`, such as `40.0`, `1600.0` and
    // `1250.0`. The list checks how the default is declared; this checks what a row really holds
    // after the insert.
    structure.hraPercent = 40.0;
    structure.conveyance = 1600.0;
    structure.medicalAllowance = 1250.0;
    structure.incentiveType = QStringLiteral("fixed");
    structure.bonusPercent = 8.33;
    // The stored text is the two characters `[]`; the single quotes in the column list belong to
    // the SQL literal.
    structure.customAllowancesJson = QStringLiteral("[]");
    // These four flags default to 1, unlike `isSynced` and `isDeleted`, which default to 0 and are
    // left unset.
    structure.isPfApplicable = structure.isEsiApplicable = structure.isPtApplicable = structure.isTdsApplicable = true;
    structure.pfContributionType = QStringLiteral("statutory");
    structure.workingDaysPerMonth = 26;
    structure.standardHoursPerDay = 8.0;
    // `effectiveTo` is not in this chain because it is nullable and stays empty, while
    // `effectiveFrom` is required and reads as the epoch.
    structure.effectiveFrom = structure.createdAt = structure.lastModifiedAt = epoch();
    // Both pointers must name the same key field; the expected row is complete only once the
    // helper has filled it in.
    expectKeyOnlyInsert(*db, &SalaryStructuresCompanion::structureId, &SalaryStructureRow::structureId, structure);

    PayrollRunRow run;
    // Text and dates are all that a bare run shows beyond zeros and empty values: its totals, its
    // staff count and both flags start at 0.
    run.status = QStringLiteral("draft");
    run.runDate = run.createdAt = run.lastModifiedAt = epoch();
    expectKeyOnlyInsert(*db, &PayrollRunsCompanion::runId, &PayrollRunRow::runId, run);

    PaySlipRow slip;
    slip.taxRegime = QStringLiteral("new_regime");
    // The same 26 as in the salary structure, but declared separately for the slip, so changing
    // one does not change the other.
    slip.workingDays = 26;
    // Earnings and deductions each have a JSON column of their own, and both start as an empty
    // array.
    slip.customEarningsJson = slip.customDeductionsJson = QStringLiteral("[]");
    slip.paymentStatus = QStringLiteral("pending");
    // `paidDate` is left out as it is nullable, so an unpaid slip has no date rather than the
    // epoch.
    slip.createdAt = slip.lastModifiedAt = epoch();
    expectKeyOnlyInsert(*db, &PaySlipsCompanion::slipId, &PaySlipRow::slipId, slip);

    SalaryAdvanceRow advance;
    // `paidEMIs` needs no line, since its default of 0 is also the initial value; the total starts
    // at 1.
    advance.totalEMIs = 1;
    advance.status = QStringLiteral("active");
    advance.paymentMode = QStringLiteral("cash");
    // `closedAt` is missing from the chain because a new advance has none, which the last test
    // looks at more closely.
    advance.advanceDate = advance.createdAt = advance.lastModifiedAt = epoch();
    expectKeyOnlyInsert(*db, &SalaryAdvancesCompanion::advanceId, &SalaryAdvanceRow::advanceId, advance);
}

// Repeats the row id check for all four tables. The member pointer carries the companion type,
// which tells the helper which table to work on, and also names the key it has to fill in for the
// row to be accepted.
TEST_F(PayrollTables, RowIdUpsert) {
    expectRowIdUpsert(*db, &SalaryStructuresCompanion::structureId);
    expectRowIdUpsert(*db, &PayrollRunsCompanion::runId);
    expectRowIdUpsert(*db, &PaySlipsCompanion::slipId);
    expectRowIdUpsert(*db, &SalaryAdvancesCompanion::advanceId);
}

// A stored 0 in a nullable date-time is the epoch, not "not yet": only NULL reads as null.
TEST_F(PayrollTables, ClosedAtZeroIsTheEpochAndNullIsOpen) {
    // The raw INSERT below needs the table to be there already.
    db->executeScript(SalaryAdvanceRow::schema().createStatement());
    // Raw SQL puts exactly 0 and NULL into the column, with no conversion from a date-time in
    // between. The other columns can be left out because, apart from the key, each is nullable or
    // has a default.
    db->execute(QStringLiteral("INSERT INTO \"salary_advances\" (\"advance_id\", \"closed_at\") VALUES ('A-0', 0), "
                               "('A-N', NULL)"));
    // SQL promises no row order without ORDER BY. `A-0` sorts before `A-N`, since digits come
    // before letters, so index 0 is the zero row and index 1 the null row.
    const auto rows = sql::select<SalaryAdvanceRow>(*db, QStringLiteral("ORDER BY \"advance_id\""));
    // Stops the test before `rows[0]` and `rows[1]` are used on a shorter result.
    ASSERT_EQ(rows.size(), 2u);
    // Has to be fatal, because the next line dereferences the optional.
    ASSERT_TRUE(rows[0].closedAt.has_value());
    EXPECT_EQ(rows[0].closedAt->toMSecsSinceEpoch(), 0);
    EXPECT_FALSE(rows[1].closedAt.has_value());

    // The null row is used from here on to see how an empty optional leaves the row again.
    const OrderedJson json = rows[1].toJson();
    // The JSON form keeps the key of an empty optional and gives it a null value. `find` returns a
    // pointer, so its presence is settled first and the next line can dereference it.
    ASSERT_NE(json.find(QStringLiteral("closedAt")), nullptr);
    EXPECT_TRUE(json.find(QStringLiteral("closedAt"))->isNull());
    // JSON keys are the field names, `totalEMIs` and not `total_e_m_is`. The values 1 and 0 are
    // the column defaults, as the INSERT gave neither.
    EXPECT_EQ(json.find(QStringLiteral("totalEMIs"))->toInteger(), 1);
    EXPECT_EQ(json.find(QStringLiteral("paidEMIs"))->toInteger(), 0);
    // The column form differs from the JSON form in that it drops empty optionals. The table has
    // 23 columns, and `purpose`, `bankAccountId`, `financialTxnId`, `journalEntryId` and
    // `closedAt` are empty in this row, which leaves 18. A new required column raises this number
    // by one, while a new nullable one leaves it as it is.
    EXPECT_EQ(rows[1].toColumns().size(), 18u) << "the five empty optional columns are not written";
}

} // namespace
