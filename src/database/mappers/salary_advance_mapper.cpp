/*
 * Copies a salary advance field by field between the record and its table row, one function for
 * each direction. Neither function checks or computes anything: amounts, instalment counts and
 * status pass through as given. The row id travels one way only, from row to record.
 */
#include "database/mappers/salary_advance_mapper.h"

SalaryAdvancesCompanion SalaryAdvanceMapper::toCompanion(const SalaryAdvance& advance) {
    SalaryAdvancesCompanion c;
    c.advanceId = advance.advanceId;
    c.vendorId = advance.vendorId;
    c.staffId = advance.staffId;
    c.staffName = advance.staffName;
    c.advanceDate = advance.advanceDate;
    c.advanceAmount = advance.advanceAmount;
    c.purpose = advance.purpose;
    c.totalEMIs = advance.totalEMIs;
    c.emiAmount = advance.emiAmount;
    c.paidEMIs = advance.paidEMIs;
    // Copied as the record holds it, not worked out from the fields above: an advance of 12000
    // with an instalment of 1000 and 3 paid is stored with whatever balance it carries, even when
    // that is not 9000.
    c.balanceAmount = advance.balanceAmount;
    c.status = advance.status;
    c.paymentMode = advance.paymentMode;
    c.bankAccountId = advance.bankAccountId;
    c.financialTxnId = advance.financialTxnId;
    c.journalEntryId = advance.journalEntryId;
    c.closedAt = advance.closedAt;
    c.createdAt = advance.createdAt;
    c.createdBy = advance.createdBy;
    c.lastModifiedAt = advance.lastModifiedAt;
    c.isSynced = advance.isSynced;
    c.isDeleted = advance.isDeleted;
    return c;
}

SalaryAdvance SalaryAdvanceRowMapper::toModel(const SalaryAdvanceRow& row) {
    // The constructor needs a creation time and gets the stored one; the assignments below then
    // set createdAt and lastModifiedAt from the row, so neither keeps a value the constructor may
    // have chosen.
    SalaryAdvance a(row.createdAt);
    a.id = row.id;
    a.advanceId = row.advanceId;
    a.vendorId = row.vendorId;
    a.staffId = row.staffId;
    a.staffName = row.staffName;
    a.advanceDate = row.advanceDate;
    a.advanceAmount = row.advanceAmount;
    a.purpose = row.purpose;
    a.totalEMIs = row.totalEMIs;
    a.emiAmount = row.emiAmount;
    a.paidEMIs = row.paidEMIs;
    a.balanceAmount = row.balanceAmount;
    a.status = row.status;
    a.paymentMode = row.paymentMode;
    a.bankAccountId = row.bankAccountId;
    a.financialTxnId = row.financialTxnId;
    a.journalEntryId = row.journalEntryId;
    a.closedAt = row.closedAt;
    a.createdAt = row.createdAt;
    a.createdBy = row.createdBy;
    a.lastModifiedAt = row.lastModifiedAt;
    a.isSynced = row.isSynced;
    a.isDeleted = row.isDeleted;
    return a;
}
