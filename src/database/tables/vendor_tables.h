/*
 * Describes the vendor profile and bank account tables as column lists, from which the table
 * macros declare a row type, a companion type and a table type each. The same list goes to
 * QUARNO_DECLARE_TABLE here and to QUARNO_DEFINE_TABLE in the source file, so a column is added or
 * changed in one place. Both tables carry is_synced with default 0, so a row stored without a mark
 * counts as not yet uploaded. That mark is what the salvage of a damaged file goes by: it copies
 * rows with is_synced 0, and a bank account with is_deleted set is copied like the others.
 */
#pragma once

// The shop itself: its profile (one row per vendor database) and its bank accounts.

#include "database/core/table.h"

// Each X entry gives the member name, the SQL column name, the column type, the default as SQL
// text and an extra constraint, with nullptr where there is no default or constraint. So vendor_id
// has no default and must be unique, while phone starts as ''. The nullable columns, such as email
// and latitude, have no default, which keeps "not given" apart from an empty text or a zero. Each
// line but the last must end in a backslash, and a // comment inside the list would swallow the
// entries after it, because lines are joined before comments are removed.
#define QUARNO_COLUMNS_VENDORS(X)                                                                                      \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(vendorId, "vendor_id", TextCol, nullptr, "UNIQUE")                                                               \
    X(businessName, "business_name", TextCol, "''", nullptr)                                                           \
    X(gstNumber, "gst_number", TextCol, "''", nullptr)                                                                 \
    X(tradeLicense, "trade_license", NullableTextCol, nullptr, nullptr)                                                \
    X(address, "address", TextCol, "''", nullptr)                                                                      \
    X(location, "location", TextCol, "''", nullptr)                                                                    \
    X(landmark, "landmark", TextCol, "''", nullptr)                                                                    \
    X(pincode, "pincode", TextCol, "''", nullptr)                                                                      \
    X(district, "district", TextCol, "''", nullptr)                                                                    \
    X(state, "state", TextCol, "''", nullptr)                                                                          \
    X(phone, "phone", TextCol, "''", nullptr)                                                                          \
    X(email, "email", NullableTextCol, nullptr, nullptr)                                                               \
    X(website, "website", NullableTextCol, nullptr, nullptr)                                                           \
    X(latitude, "latitude", NullableRealCol, nullptr, nullptr)                                                         \
    X(longitude, "longitude", NullableRealCol, nullptr, nullptr)                                                       \
    X(managerSyncEnabled, "manager_sync_enabled", BoolCol, "0", nullptr)                                               \
    X(lastSyncedAt, "last_synced_at", DateTimeCol, "0", nullptr)                                                       \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)

// The three type names and the list must match those given to QUARNO_DEFINE_TABLE in the source
// file. The source file also names VendorRow::Columns::vendorId as the business key, so renaming
// that entry in the list means changing it there too.
QUARNO_DECLARE_TABLE(VendorsTable, VendorRow, VendorsCompanion, QUARNO_COLUMNS_VENDORS, (), ())

// account_number, ifsc_code and upi_id are masked in every text form of these records.
#define QUARNO_COLUMNS_BANK_ACCOUNTS(X)                                                                                \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(accountId, "account_id", TextCol, nullptr, "UNIQUE")                                                             \
    X(bankName, "bank_name", TextCol, "''", nullptr)                                                                   \
    X(accountHolderName, "account_holder_name", TextCol, "''", nullptr)                                                \
    X(accountNumber, "account_number", TextCol, "''", nullptr)                                                         \
    X(ifscCode, "ifsc_code", TextCol, "''", nullptr)                                                                   \
    X(branchName, "branch_name", TextCol, "''", nullptr)                                                               \
    X(accountType, "account_type", TextCol, "''", nullptr)                                                             \
    X(upiId, "upi_id", TextCol, "''", nullptr)                                                                         \
    X(isDefault, "is_default", BoolCol, "0", nullptr)                                                                  \
    X(isActive, "is_active", BoolCol, "1", nullptr)                                                                    \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(BankAccountsTable, BankAccountRow, BankAccountsCompanion, QUARNO_COLUMNS_BANK_ACCOUNTS, (), ())
