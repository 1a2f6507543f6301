/*
 * Reads and writes user rows through the shared sql helpers, mostly by pairing a WHERE text with
 * parameters in placeholder order. Single and batch upserts both pass through upsertUser, which
 * folds the role to lower case first; the manager and admin look-ups share one query that folds
 * the stored role as well. Deletion is an update that leaves the row in place, so each read
 * decides for itself whether deleted rows count: findByCredential and getAllUsersForVendor leave
 * them out, getUserById and getActiveUsersForVendor do not.
 */
#include "database/daos/user_dao.h"

#include "database/core/cell_read.h"
#include "database/core/row_view.h"

namespace {

// Works on its own copy, so the caller's record keeps its spelling. A role that is not present
// stays so, and a partial update does not touch the stored one.
UsersCompanion withLowerCaseRole(UsersCompanion record) {
    if (record.role.present()) record.role = record.role.value().toLower();
    return record;
}

// Only the stored side is folded, so `role` must arrive in lower case. Inactive and blocked users
// match too.
std::optional<UserRow> liveUserOfRole(Database& db, const QString& vendorId, const QString& role) {
    // Rows written before roles were kept in lower case still count.
    return sql::selectSingle<UserRow>(
        db, QStringLiteral("WHERE \"vendor_id\" = ? AND lower(\"role\") = ? AND \"is_deleted\" = 0 LIMIT 1"),
        {vendorId, role});
}

} // namespace

std::optional<UserRow> UserDao::findByCredential(const QString& credential, const QString& vendorId) {
    QString where = QStringLiteral(
        "WHERE (\"user_id\" = ? OR \"email\" = ? OR \"phone\" = ?) AND \"is_active\" = 1 AND \"is_blocked\" = 0 "
        "AND \"is_deleted\" = 0");
    // One value for each of the three placeholders; the vendor id must come fourth, as its clause
    // is appended last.
    SqlParams params{credential, credential, credential};
    if (!vendorId.isEmpty()) {
        where += QStringLiteral(" AND \"vendor_id\" = ?");
        params.emplace_back(vendorId);
    }
    // Two rows are enough to know the text is ambiguous.
    const auto rows = sql::select<UserRow>(conn(), where + QStringLiteral(" LIMIT 2"), params);
    // This happens when one user's phone is another's user id, for example. A single row that
    // matches on two columns is still one row.
    if (rows.size() > 1) throw AmbiguousCredentialException(kAmbiguousCredentialMessage);
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::optional<UserRow> UserDao::getUserById(const QString& userId) {
    return sql::selectSingle<UserRow>(conn(), QStringLiteral("WHERE \"user_id\" = ?"), {userId});
}

qint64 UserDao::upsertUser(const UsersCompanion& input) {
    return upsertByKey(withLowerCaseRole(input), sql::VendorScope::WhenPresent);
}

void UserDao::upsertUsers(const std::vector<UsersCompanion>& records) {
    writeAll(records, [this](const UsersCompanion& record) { upsertUser(record); });
}

std::vector<UserRow> UserDao::getUsersByIds(const QStringList& userIds) {
    if (userIds.isEmpty()) return {}; // nothing is sent; an unopened database stays closed
    return sql::selectIn<UserRow>(conn(), QStringLiteral("user_id"), userIds);
}

std::vector<UserRow> UserDao::getAllUsersForVendor(const QString& vendorId) {
    return sql::select<UserRow>(conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0"), {vendorId});
}

void UserDao::forEachUserNameForVendor(const QString& vendorId,
                                       const std::function<void(QString&&, QString&&)>& visit) {
    const TableSchema& schema = UserRow::schema();
    // Looked up on the first call and kept. Both columns must exist in the schema, because the
    // result is dereferenced at once.
    static const ColumnInfo& id = *schema.column(QStringLiteral("user_id"));
    static const ColumnInfo& name = *schema.column(QStringLiteral("full_name"));
    conn().queryEach(QStringLiteral("SELECT \"user_id\", \"full_name\" FROM \"users\" WHERE \"vendor_id\" = ? AND "
                                    "\"is_deleted\" = 0"),
                     {vendorId}, [&](const RowView& r) {
                         // Positions 0 and 1 follow the SELECT list, so the two must change
                         // together.
                         visit(table_impl::readField<TextCol>(r, 0, 2, id, schema.sqlName, nullptr),
                               table_impl::readField<TextCol>(r, 1, 2, name, schema.sqlName, nullptr));
                     });
}

std::vector<UserRow> UserDao::getActiveUsersForVendor(const QString& vendorId) {
    return sql::select<UserRow>(conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_active\" = 1"), {vendorId});
}

std::optional<UserRow> UserDao::getManagerForVendor(const QString& vendorId) {
    return liveUserOfRole(conn(), vendorId, QStringLiteral("manager"));
}

std::optional<UserRow> UserDao::getAdminForVendor(const QString& vendorId) {
    return liveUserOfRole(conn(), vendorId, QStringLiteral("admin"));
}

void UserDao::softDeleteUser(const QString& userId, const QString& vendorId) {
    // With a user id of another vendor no row matches, and nothing is reported.
    sql::update(conn(), UsersCompanion::softDelete(now()), QStringLiteral("\"user_id\" = ? AND \"vendor_id\" = ?"),
                {userId, vendorId});
}

int UserDao::getUserCount() { return int(countWhere<UserRow>(QString(), {})); }

std::vector<UserRow> UserDao::getUsersModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<UserRow>(vendorId, sinceMs);
}
