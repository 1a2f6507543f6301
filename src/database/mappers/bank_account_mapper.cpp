/*
 * Translates a bank account between its model and its table's types by plain assignment in both
 * directions. A field has to appear in both functions to survive a save and a reload. The default,
 * active, synced and deleted flags are copied independently, so no flag here changes another.
 */
#include "database/mappers/bank_account_mapper.h"

BankAccountsCompanion BankAccountMapper::toCompanion(const BankAccount& account) {
    BankAccountsCompanion c;
    c.accountId = account.accountId;
    c.bankName = account.bankName;
    c.accountHolderName = account.accountHolderName;
    c.accountNumber = account.accountNumber;
    c.ifscCode = account.ifscCode;
    c.branchName = account.branchName;
    c.accountType = account.accountType;
    c.upiId = account.upiId;
    c.isDefault = account.isDefault;
    c.isActive = account.isActive;
    c.vendorId = account.vendorId;
    c.createdAt = account.createdAt;
    c.lastModifiedAt = account.lastModifiedAt;
    c.isSynced = account.isSynced;
    c.isDeleted = account.isDeleted;
    return c;
}

// Starts from the row's creation time, which the constructor requires, then sets each copied
// field, both timestamps included, from the row.
BankAccount BankAccountRowMapper::toModel(const BankAccountRow& row) {
    BankAccount a(row.createdAt);
    a.accountId = row.accountId;
    a.bankName = row.bankName;
    a.accountHolderName = row.accountHolderName;
    a.accountNumber = row.accountNumber;
    a.ifscCode = row.ifscCode;
    a.branchName = row.branchName;
    a.accountType = row.accountType;
    a.upiId = row.upiId;
    a.isDefault = row.isDefault;
    a.isActive = row.isActive;
    a.vendorId = row.vendorId;
    a.createdAt = row.createdAt;
    a.lastModifiedAt = row.lastModifiedAt;
    a.isSynced = row.isSynced;
    a.isDeleted = row.isDeleted;
    return a;
}
