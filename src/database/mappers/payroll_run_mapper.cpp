/*
 * Moves a payroll run between its record and its table row by plain field copies. toCompanion
 * prepares the columns for a write, and toModel rebuilds the record from a stored row. The totals
 * are carried as stored figures and are not added up again from pay slips.
 */
#include "database/mappers/payroll_run_mapper.h"

// The row id is left out, so a caller has to find the stored run by another column such as runId.
// The finalized and disbursed fields are copied whatever the status is; keeping them in step with
// it is the caller's task.
PayrollRunsCompanion PayrollRunMapper::toCompanion(const PayrollRun& run) {
    PayrollRunsCompanion c;
    c.runId = run.runId;
    c.vendorId = run.vendorId;
    c.payMonth = run.payMonth;
    c.runDate = run.runDate;
    c.status = run.status;
    // Gross 50000, deductions 6000 and net 44000 are three independent copies; changing one on the
    // record does not adjust the others.
    c.totalGrossEarnings = run.totalGrossEarnings;
    c.totalDeductions = run.totalDeductions;
    c.totalNetPay = run.totalNetPay;
    c.totalEmployerEPF = run.totalEmployerEPF;
    c.totalEmployerESI = run.totalEmployerESI;
    c.totalGratuity = run.totalGratuity;
    c.staffCount = run.staffCount;
    c.notes = run.notes;
    c.finalizedAt = run.finalizedAt;
    c.finalizedBy = run.finalizedBy;
    c.disbursedAt = run.disbursedAt;
    c.disbursedBy = run.disbursedBy;
    c.journalEntryId = run.journalEntryId;
    c.createdAt = run.createdAt;
    c.createdBy = run.createdBy;
    c.lastModifiedAt = run.lastModifiedAt;
    c.lastModifiedBy = run.lastModifiedBy;
    c.isSynced = run.isSynced;
    c.isDeleted = run.isDeleted;
    c.paidFromCash = run.paidFromCash;
    c.paidFromBankAccountId = run.paidFromBankAccountId;
    return c;
}

PayrollRun PayrollRunRowMapper::toModel(const PayrollRunRow& row) {
    PayrollRun r(row.createdAt);
    // Filled from the row here, though toCompanion never sends it back.
    r.id = row.id;
    r.runId = row.runId;
    r.vendorId = row.vendorId;
    r.payMonth = row.payMonth;
    r.runDate = row.runDate;
    r.status = row.status;
    r.totalGrossEarnings = row.totalGrossEarnings;
    r.totalDeductions = row.totalDeductions;
    r.totalNetPay = row.totalNetPay;
    r.totalEmployerEPF = row.totalEmployerEPF;
    r.totalEmployerESI = row.totalEmployerESI;
    r.totalGratuity = row.totalGratuity;
    r.staffCount = row.staffCount;
    r.notes = row.notes;
    r.finalizedAt = row.finalizedAt;
    r.finalizedBy = row.finalizedBy;
    r.disbursedAt = row.disbursedAt;
    r.disbursedBy = row.disbursedBy;
    r.journalEntryId = row.journalEntryId;
    r.createdAt = row.createdAt;
    r.createdBy = row.createdBy;
    r.lastModifiedAt = row.lastModifiedAt;
    r.lastModifiedBy = row.lastModifiedBy;
    r.isSynced = row.isSynced;
    r.isDeleted = row.isDeleted;
    r.paidFromCash = row.paidFromCash;
    r.paidFromBankAccountId = row.paidFromBankAccountId;
    return r;
}
