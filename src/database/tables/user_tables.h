/*
 * Describes the table of login accounts and the one ready-made write it offers. The column list is
 * expanded here into the row, table and companion types, and again by the definition in the source
 * file, so both stay in step. Optional personal, address and bank details accept null, and the
 * rest fall back to defaults: a new account starts active, unblocked, unsynced and with an empty
 * JSON array of permissions. An account is removed by flagging its row through the companion's
 * softDelete(), so readers that want live accounts have to filter on the flags.
 */
#pragma once

#include <QDateTime>

#include "database/core/table.h"

// Login accounts of the shop. `user_id` is the business key and the only column an insert must name.
#define QUARNO_COLUMNS_USERS(X)                                                                                        \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(userId, "user_id", TextCol, nullptr, "UNIQUE")                                                                   \
    X(passwordHash, "password_hash", TextCol, "''", nullptr)                                                           \
    X(role, "role", TextCol, "''", nullptr)                                                                            \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(isActive, "is_active", BoolCol, "1", nullptr)                                                                    \
    X(isBlocked, "is_blocked", BoolCol, "0", nullptr)                                                                  \
    X(permissionsJson, "permissions_json", TextCol, "'[]'", nullptr)                                                   \
    X(fullName, "full_name", TextCol, "''", nullptr)                                                                   \
    X(phone, "phone", NullableTextCol, nullptr, nullptr)                                                               \
    X(email, "email", NullableTextCol, nullptr, nullptr)                                                               \
    X(panNo, "pan_no", NullableTextCol, nullptr, nullptr)                                                              \
    X(aadharNo, "aadhar_no", NullableTextCol, nullptr, nullptr)                                                        \
    X(employeeId, "employee_id", NullableTextCol, nullptr, nullptr)                                                    \
    X(locationField, "location_field", NullableTextCol, nullptr, nullptr)                                              \
    X(landmark, "landmark", NullableTextCol, nullptr, nullptr)                                                         \
    X(pincode, "pincode", NullableTextCol, nullptr, nullptr)                                                           \
    X(district, "district", NullableTextCol, nullptr, nullptr)                                                         \
    X(stateField, "state_field", NullableTextCol, nullptr, nullptr)                                                    \
    X(bankName, "bank_name", NullableTextCol, nullptr, nullptr)                                                        \
    X(accountHolderName, "account_holder_name", NullableTextCol, nullptr, nullptr)                                     \
    X(accountNo, "account_no", NullableTextCol, nullptr, nullptr)                                                      \
    X(ifscCode, "ifsc_code", NullableTextCol, nullptr, nullptr)                                                        \
    X(lastSyncedAt, "last_synced_at", DateTimeCol, "0", nullptr)                                                       \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)

// The last argument adds members to the companion, and its parentheses keep the declaration
// together as one macro argument. softDelete() only fills a companion and touches no database: the
// caller chooses the row and applies it as an update. It cannot serve as an insert, because
// user_id is left unset and has no default. The row keeps its user_id, so the UNIQUE constraint
// still blocks a second account under the same id. Restoring an account means setting both
// is_active and is_deleted back, since both are changed here; is_blocked is left as it was.
QUARNO_DECLARE_TABLE(UsersTable, UserRow, UsersCompanion, QUARNO_COLUMNS_USERS, (),
                     (
                         // The write of a user's soft delete: the account can no longer sign in and is
                         // sent again; hash, role, permissions and every other column keep their values.
                         static UsersCompanion softDelete(const QDateTime& at);))
