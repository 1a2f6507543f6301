/*
 * Copies an account field by field between the model and its table's types, one function for each
 * direction. Nothing here reads or writes the database, and no value is checked. The two lists of
 * fields mirror each other, so a field added to one alone would be lost on the way through the
 * other.
 */
#include "database/mappers/account_mapper.h"

AccountsCompanion AccountMapper::toCompanion(const Account& account) {
    AccountsCompanion c;
    c.accountId = account.accountId;
    c.vendorId = account.vendorId;
    c.accountCode = account.accountCode;
    c.accountName = account.accountName;
    c.accountType = account.accountType;
    c.accountSubType = account.accountSubType;
    c.normalBalance = account.normalBalance;
    c.isSystem = account.isSystem;
    c.isActive = account.isActive;
    c.openingBalance = account.openingBalance;
    c.parentAccountId = account.parentAccountId;
    c.createdAt = account.createdAt;
    c.createdBy = account.createdBy;
    c.lastModifiedAt = account.lastModifiedAt;
    c.isSynced = account.isSynced;
    c.isDeleted = account.isDeleted;
    return c;
}

// The constructor needs a time, so it gets the row's creation time; both timestamps are then set
// from the row.
Account AccountRowMapper::toModel(const AccountRow& row) {
    Account a(row.createdAt);
    a.accountId = row.accountId;
    a.vendorId = row.vendorId;
    a.accountCode = row.accountCode;
    a.accountName = row.accountName;
    a.accountType = row.accountType;
    a.accountSubType = row.accountSubType;
    a.normalBalance = row.normalBalance;
    a.isSystem = row.isSystem;
    a.isActive = row.isActive;
    a.openingBalance = row.openingBalance;
    a.parentAccountId = row.parentAccountId;
    a.createdAt = row.createdAt;
    a.createdBy = row.createdBy;
    a.lastModifiedAt = row.lastModifiedAt;
    a.isSynced = row.isSynced;
    a.isDeleted = row.isDeleted;
    return a;
}
