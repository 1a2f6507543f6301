/*
 * Lays down the columns of the payroll tables, from the pay terms through the monthly run and its
 * slips to the advances. A slip points to its run by `run_id`, and slips, structures and advances
 * name their person by `staff_id`. These links are plain text columns whose entries carry no
 * constraint, so the writer must keep them matching. A slip also holds its own copy of the name,
 * designation, month and pay amounts, so it can be read without the structure, and a later change
 * to the structure does not alter it. Rows have an `is_deleted` flag but no time or user of
 * deletion.
 */
#pragma once

#include "database/core/table.h"

// A staff member's pay structure from `effective_from` on. Money in rupees, percents as the
// percentage itself (40.0 is 40 %).
#define QUARNO_COLUMNS_SALARY_STRUCTURES(X)                                                                            \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(structureId, "structure_id", TextCol, nullptr, "UNIQUE")                                                         \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(staffId, "staff_id", TextCol, "''", nullptr)                                                                     \
    X(effectiveFrom, "effective_from", DateTimeCol, "0", nullptr)                                                      \
    X(effectiveTo, "effective_to", NullableDateTimeCol, nullptr, nullptr)                                              \
    X(salaryType, "salary_type", TextCol, "'consolidated'", nullptr)                                                   \
    X(totalCTC, "total_c_t_c", RealCol, "0.0", nullptr)                                                                \
    X(grossMonthly, "gross_monthly", RealCol, "0.0", nullptr)                                                          \
    X(basicPay, "basic_pay", RealCol, "0.0", nullptr)                                                                  \
    X(gradePay, "grade_pay", RealCol, "0.0", nullptr)                                                                  \
    X(daPercent, "da_percent", RealCol, "0.0", nullptr)                                                                \
    X(hraPercent, "hra_percent", RealCol, "40.0", nullptr)                                                             \
    X(conveyance, "conveyance", RealCol, "1600.0", nullptr)                                                            \
    X(medicalAllowance, "medical_allowance", RealCol, "1250.0", nullptr)                                               \
    X(specialAllowance, "special_allowance", RealCol, "0.0", nullptr)                                                  \
    X(childEduAllowance, "child_edu_allowance", RealCol, "0.0", nullptr)                                               \
    X(lta, "lta", RealCol, "0.0", nullptr)                                                                             \
    X(nightShiftAllowance, "night_shift_allowance", RealCol, "0.0", nullptr)                                           \
    X(otRatePerHour, "ot_rate_per_hour", RealCol, "0.0", nullptr)                                                      \
    X(incentiveType, "incentive_type", TextCol, "'fixed'", nullptr)                                                    \
    X(incentiveAmount, "incentive_amount", RealCol, "0.0", nullptr)                                                    \
    X(commissionPercent, "commission_percent", RealCol, "0.0", nullptr)                                                \
    X(bonusPercent, "bonus_percent", RealCol, "8.33", nullptr)                                                         \
    X(customAllowancesJson, "custom_allowances_json", TextCol, "'[]'", nullptr)                                        \
    X(isPfApplicable, "is_pf_applicable", BoolCol, "1", nullptr)                                                       \
    X(pfContributionType, "pf_contribution_type", TextCol, "'statutory'", nullptr)                                     \
    X(voluntaryPfAmount, "voluntary_pf_amount", RealCol, "0.0", nullptr)                                               \
    X(isEsiApplicable, "is_esi_applicable", BoolCol, "1", nullptr)                                                     \
    X(isPtApplicable, "is_pt_applicable", BoolCol, "1", nullptr)                                                       \
    X(isTdsApplicable, "is_tds_applicable", BoolCol, "1", nullptr)                                                     \
    X(dailyWageRate, "daily_wage_rate", RealCol, "0.0", nullptr)                                                       \
    X(hourlyRate, "hourly_rate", RealCol, "0.0", nullptr)                                                              \
    X(pieceRate, "piece_rate", RealCol, "0.0", nullptr)                                                                \
    X(workingDaysPerMonth, "working_days_per_month", IntCol, "26", nullptr)                                            \
    X(standardHoursPerDay, "standard_hours_per_day", RealCol, "8.0", nullptr)                                          \
    X(notes, "notes", NullableTextCol, nullptr, nullptr)                                                               \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

// Leaving a column out does not always mean zero: a structure stored with only its id gets 40.0 %
// HRA, 1600.0 conveyance, 1250.0 medical allowance, 8.33 % bonus, 26 days of 8.0 hours (208 hours
// a month) and all four statutory flags on. To pay no conveyance, write 0.0 explicitly. Percents
// need dividing by 100 before use: 40.0 on a base of 10000 is 4000. The JSON column defaults to
// '[]', an empty array that still parses. SQL written by hand must use the column names as spelt
// here, where each capital is split off: `totalCTC` is `total_c_t_c`.
QUARNO_DECLARE_TABLE(SalaryStructuresTable, SalaryStructureRow, SalaryStructuresCompanion,
                     QUARNO_COLUMNS_SALARY_STRUCTURES, (), ())

// One monthly payroll run of a shop: its month ("yyyy-MM"), state and the totals of its pay slips.
// Nothing keeps two runs of one shop and month apart.
#define QUARNO_COLUMNS_PAYROLL_RUNS(X)                                                                                 \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(runId, "run_id", TextCol, nullptr, "UNIQUE")                                                                     \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(payMonth, "pay_month", TextCol, "''", nullptr)                                                                   \
    X(runDate, "run_date", DateTimeCol, "0", nullptr)                                                                  \
    X(status, "status", TextCol, "'draft'", nullptr)                                                                   \
    X(totalGrossEarnings, "total_gross_earnings", RealCol, "0.0", nullptr)                                             \
    X(totalDeductions, "total_deductions", RealCol, "0.0", nullptr)                                                    \
    X(totalNetPay, "total_net_pay", RealCol, "0.0", nullptr)                                                           \
    X(totalEmployerEPF, "total_employer_e_p_f", RealCol, "0.0", nullptr)                                               \
    X(totalEmployerESI, "total_employer_e_s_i", RealCol, "0.0", nullptr)                                               \
    X(totalGratuity, "total_gratuity", RealCol, "0.0", nullptr)                                                        \
    X(staffCount, "staff_count", IntCol, "0", nullptr)                                                                 \
    X(notes, "notes", NullableTextCol, nullptr, nullptr)                                                               \
    X(finalizedAt, "finalized_at", NullableDateTimeCol, nullptr, nullptr)                                              \
    X(finalizedBy, "finalized_by", NullableTextCol, nullptr, nullptr)                                                  \
    X(disbursedAt, "disbursed_at", NullableDateTimeCol, nullptr, nullptr)                                              \
    X(disbursedBy, "disbursed_by", NullableTextCol, nullptr, nullptr)                                                  \
    X(journalEntryId, "journal_entry_id", NullableTextCol, nullptr, nullptr)                                           \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(paidFromCash, "paid_from_cash", NullableRealCol, nullptr, nullptr)                                               \
    X(paidFromBankAccountId, "paid_from_bank_account_id", NullableTextCol, nullptr, nullptr)

QUARNO_DECLARE_TABLE(PayrollRunsTable, PayrollRunRow, PayrollRunsCompanion, QUARNO_COLUMNS_PAYROLL_RUNS, (), ())

// The pay slip of one staff member in one run (`run_id`). The totals are stored as the writer gives
// them; the table enforces no relation between them.
#define QUARNO_COLUMNS_PAY_SLIPS(X)                                                                                    \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(slipId, "slip_id", TextCol, nullptr, "UNIQUE")                                                                   \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(runId, "run_id", TextCol, "''", nullptr)                                                                         \
    X(staffId, "staff_id", TextCol, "''", nullptr)                                                                     \
    X(staffName, "staff_name", TextCol, "''", nullptr)                                                                 \
    X(employeeCode, "employee_code", TextCol, "''", nullptr)                                                           \
    X(designation, "designation", TextCol, "''", nullptr)                                                              \
    X(department, "department", NullableTextCol, nullptr, nullptr)                                                     \
    X(state, "state", TextCol, "''", nullptr)                                                                          \
    X(taxRegime, "tax_regime", TextCol, "'new_regime'", nullptr)                                                       \
    X(payMonth, "pay_month", TextCol, "''", nullptr)                                                                   \
    X(workingDays, "working_days", IntCol, "26", nullptr)                                                              \
    X(presentDays, "present_days", RealCol, "0.0", nullptr)                                                            \
    X(lopDays, "lop_days", RealCol, "0.0", nullptr)                                                                    \
    X(otHours, "ot_hours", RealCol, "0.0", nullptr)                                                                    \
    X(pieceCount, "piece_count", IntCol, "0", nullptr)                                                                 \
    X(basicPay, "basic_pay", RealCol, "0.0", nullptr)                                                                  \
    X(gradePay, "grade_pay", RealCol, "0.0", nullptr)                                                                  \
    X(da, "da", RealCol, "0.0", nullptr)                                                                               \
    X(hra, "hra", RealCol, "0.0", nullptr)                                                                             \
    X(conveyance, "conveyance", RealCol, "0.0", nullptr)                                                               \
    X(medicalAllowance, "medical_allowance", RealCol, "0.0", nullptr)                                                  \
    X(specialAllowance, "special_allowance", RealCol, "0.0", nullptr)                                                  \
    X(childEduAllowance, "child_edu_allowance", RealCol, "0.0", nullptr)                                               \
    X(lta, "lta", RealCol, "0.0", nullptr)                                                                             \
    X(nightShiftAllowance, "night_shift_allowance", RealCol, "0.0", nullptr)                                           \
    X(otPay, "ot_pay", RealCol, "0.0", nullptr)                                                                        \
    X(incentive, "incentive", RealCol, "0.0", nullptr)                                                                 \
    X(commission, "commission", RealCol, "0.0", nullptr)                                                               \
    X(bonus, "bonus", RealCol, "0.0", nullptr)                                                                         \
    X(customEarningsJson, "custom_earnings_json", TextCol, "'[]'", nullptr)                                            \
    X(grossEarnings, "gross_earnings", RealCol, "0.0", nullptr)                                                        \
    X(lopDeduction, "lop_deduction", RealCol, "0.0", nullptr)                                                          \
    X(epfEmployee, "epf_employee", RealCol, "0.0", nullptr)                                                            \
    X(esiEmployee, "esi_employee", RealCol, "0.0", nullptr)                                                            \
    X(professionalTax, "professional_tax", RealCol, "0.0", nullptr)                                                    \
    X(tds, "tds", RealCol, "0.0", nullptr)                                                                             \
    X(advanceRecovery, "advance_recovery", RealCol, "0.0", nullptr)                                                    \
    X(customDeductionsJson, "custom_deductions_json", TextCol, "'[]'", nullptr)                                        \
    X(totalDeductions, "total_deductions", RealCol, "0.0", nullptr)                                                    \
    X(netPay, "net_pay", RealCol, "0.0", nullptr)                                                                      \
    X(epfEmployer, "epf_employer", RealCol, "0.0", nullptr)                                                            \
    X(epfEPS, "epf_e_p_s", RealCol, "0.0", nullptr)                                                                    \
    X(edli, "edli", RealCol, "0.0", nullptr)                                                                           \
    X(esiEmployer, "esi_employer", RealCol, "0.0", nullptr)                                                            \
    X(gratuity, "gratuity", RealCol, "0.0", nullptr)                                                                   \
    X(totalCTCThisMonth, "total_c_t_c_this_month", RealCol, "0.0", nullptr)                                            \
    X(paymentStatus, "payment_status", TextCol, "'pending'", nullptr)                                                  \
    X(paidDate, "paid_date", NullableDateTimeCol, nullptr, nullptr)                                                    \
    X(paymentMode, "payment_mode", NullableTextCol, nullptr, nullptr)                                                  \
    X(bankAccountId, "bank_account_id", NullableTextCol, nullptr, nullptr)                                             \
    X(transactionRef, "transaction_ref", NullableTextCol, nullptr, nullptr)                                            \
    X(financialTxnId, "financial_txn_id", NullableTextCol, nullptr, nullptr)                                           \
    X(journalEntryId, "journal_entry_id", NullableTextCol, nullptr, nullptr)                                           \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(statutoryTablesVersion, "statutory_tables_version", TextCol, "''", nullptr)

QUARNO_DECLARE_TABLE(PaySlipsTable, PaySlipRow, PaySlipsCompanion, QUARNO_COLUMNS_PAY_SLIPS, (), ())

// Money paid to a staff member ahead of salary and recovered in equal monthly instalments.
#define QUARNO_COLUMNS_SALARY_ADVANCES(X)                                                                              \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(advanceId, "advance_id", TextCol, nullptr, "UNIQUE")                                                             \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(staffId, "staff_id", TextCol, "''", nullptr)                                                                     \
    X(staffName, "staff_name", TextCol, "''", nullptr)                                                                 \
    X(advanceDate, "advance_date", DateTimeCol, "0", nullptr)                                                          \
    X(advanceAmount, "advance_amount", RealCol, "0.0", nullptr)                                                        \
    X(purpose, "purpose", NullableTextCol, nullptr, nullptr)                                                           \
    X(totalEMIs, "total_e_m_is", IntCol, "1", nullptr)                                                                 \
    X(emiAmount, "emi_amount", RealCol, "0.0", nullptr)                                                                \
    X(paidEMIs, "paid_e_m_is", IntCol, "0", nullptr)                                                                   \
    X(balanceAmount, "balance_amount", RealCol, "0.0", nullptr)                                                        \
    X(status, "status", TextCol, "'active'", nullptr)                                                                  \
    X(paymentMode, "payment_mode", TextCol, "'cash'", nullptr)                                                         \
    X(bankAccountId, "bank_account_id", NullableTextCol, nullptr, nullptr)                                             \
    X(financialTxnId, "financial_txn_id", NullableTextCol, nullptr, nullptr)                                           \
    X(journalEntryId, "journal_entry_id", NullableTextCol, nullptr, nullptr)                                           \
    X(closedAt, "closed_at", NullableDateTimeCol, nullptr, nullptr)                                                    \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(SalaryAdvancesTable, SalaryAdvanceRow, SalaryAdvancesCompanion, QUARNO_COLUMNS_SALARY_ADVANCES, (),
                     ())
