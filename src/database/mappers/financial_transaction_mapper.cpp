/*
 * Copies money-ledger entries to write records and rows back to entries. The two functions mirror
 * each other field for field, so a field added to one has to be added to the other or it is lost
 * between saving and loading. The local row id is not carried in either direction.
 */
#include "database/mappers/financial_transaction_mapper.h"

FinancialTransactionsCompanion FinancialTransactionMapper::toCompanion(const FinancialTransaction& transaction) {
    FinancialTransactionsCompanion c;
    c.transactionId = transaction.transactionId;
    c.date = transaction.date;
    c.type = transaction.type;
    c.entityType = transaction.entityType;
    c.entityId = transaction.entityId;
    // The one field whose name differs between the two sides; toModel reverses the same pairing.
    c.transactionEntityName = transaction.entityName;
    // Debit and credit are copied independently; nothing here nets them or checks one against the
    // other.
    c.debitAmount = transaction.debitAmount;
    c.creditAmount = transaction.creditAmount;
    c.referenceId = transaction.referenceId;
    c.referenceNo = transaction.referenceNo;
    c.description = transaction.description;
    c.paymentMode = transaction.paymentMode;
    c.bankAccountId = transaction.bankAccountId;
    // Copied from the entry beside the id, with no lookup of the account here.
    c.bankAccountName = transaction.bankAccountName;
    c.vendorId = transaction.vendorId;
    c.createdAt = transaction.createdAt;
    c.createdBy = transaction.createdBy;
    c.lastModifiedAt = transaction.lastModifiedAt;
    c.lastModifiedBy = transaction.lastModifiedBy;
    c.isSynced = transaction.isSynced;
    c.isDeleted = transaction.isDeleted;
    // Assigned without a test for null, like the other fields, so the record reflects the entry's
    // present deletion state.
    c.deletedAt = transaction.deletedAt;
    c.deletedBy = transaction.deletedBy;
    return c;
}

FinancialTransaction FinancialTransactionRowMapper::toModel(const FinancialTransactionRow& row) {
    FinancialTransaction t(row.createdAt);
    t.transactionId = row.transactionId;
    t.date = row.date;
    t.type = row.type;
    t.entityType = row.entityType;
    t.entityId = row.entityId;
    t.entityName = row.transactionEntityName;
    t.debitAmount = row.debitAmount;
    t.creditAmount = row.creditAmount;
    t.referenceId = row.referenceId;
    t.referenceNo = row.referenceNo;
    t.description = row.description;
    t.paymentMode = row.paymentMode;
    t.bankAccountId = row.bankAccountId;
    t.bankAccountName = row.bankAccountName;
    t.vendorId = row.vendorId;
    t.createdAt = row.createdAt;
    t.createdBy = row.createdBy;
    t.lastModifiedAt = row.lastModifiedAt;
    t.lastModifiedBy = row.lastModifiedBy;
    t.isSynced = row.isSynced;
    t.isDeleted = row.isDeleted;
    t.deletedAt = row.deletedAt;
    t.deletedBy = row.deletedBy;
    return t;
}
