/*
 * Defines the users table, keyed by user id and scoped to a vendor, and builds the partial write
 * that marks an account deleted.
 */
#include "database/tables/user_tables.h"

#include "database/core/table_impl.h"

QUARNO_DEFINE_TABLE(UsersTable, UserRow, UsersCompanion, "Users", "users", QUARNO_COLUMNS_USERS,
                    TableTraits{.businessKey = {UserRow::Columns::userId}, .vendorScoped = true})

UsersCompanion UsersCompanion::softDelete(const QDateTime& at) {
    UsersCompanion c;
    c.isActive = false;
    c.isSynced = false;
    c.isDeleted = true;
    c.lastModifiedAt = at;
    return c;
}
