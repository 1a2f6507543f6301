/*
 * Builds the four payroll tables from the header's column lists. Each row is identified by a text
 * id of its own within the vendor's scope, and the indexes follow the ways runs and slips are
 * grouped: runs by month, slips by run and, separately, by staff member.
 */
#include "database/tables/payroll_tables.h"

#include "database/core/table_impl.h"

// The business key is the structure's own id and not the staff member's, so one person can have
// several structures, each with its own dates.
QUARNO_DEFINE_TABLE(SalaryStructuresTable, SalaryStructureRow, SalaryStructuresCompanion, "SalaryStructures",
                    "salary_structures", QUARNO_COLUMNS_SALARY_STRUCTURES,
                    TableTraits{.businessKey = {SalaryStructureRow::Columns::structureId}, .vendorScoped = true})
QUARNO_DEFINE_TABLE(PayrollRunsTable, PayrollRunRow, PayrollRunsCompanion, "PayrollRuns", "payroll_runs",
                    QUARNO_COLUMNS_PAYROLL_RUNS,
                    TableTraits{.businessKey = {PayrollRunRow::Columns::runId},
                                .vendorScoped = true,
                                .indexes = {{PayrollRunRow::Columns::payMonth}}})
QUARNO_DEFINE_TABLE(PaySlipsTable, PaySlipRow, PaySlipsCompanion, "PaySlips", "pay_slips", QUARNO_COLUMNS_PAY_SLIPS,
                    TableTraits{.businessKey = {PaySlipRow::Columns::slipId},
                                .vendorScoped = true,
                                .indexes = {{PaySlipRow::Columns::runId}, {PaySlipRow::Columns::staffId}}})
QUARNO_DEFINE_TABLE(SalaryAdvancesTable, SalaryAdvanceRow, SalaryAdvancesCompanion, "SalaryAdvances", "salary_advances",
                    QUARNO_COLUMNS_SALARY_ADVANCES,
                    TableTraits{.businessKey = {SalaryAdvanceRow::Columns::advanceId}, .vendorScoped = true})
