/*
 * Reads and writes staff rows, with the vendor id bound in each read. The list reads by name
 * extend one shared condition for live rows, while the lookups by id or login user leave the
 * deleted flag out of their condition. Both writes go through the same row-id upsert and differ in
 * when the staff id may stand in for the row id.
 */
#include "database/daos/staff_dao.h"

namespace {

// Holds the WHERE itself, so a caller appends AND terms or an ORDER BY, and the vendor id must be
// the first parameter bound.
const QString kLive = QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0");

} // namespace

std::vector<StaffRow> StaffDao::getStaffModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<StaffRow>(vendorId, sinceMs);
}

std::vector<StaffRow> StaffDao::getAllStaff(const QString& vendorId) {
    return sql::select<StaffRow>(conn(), kLive + QStringLiteral(" ORDER BY \"name\" ASC"), {vendorId});
}

std::vector<StaffRow> StaffDao::getActiveStaff(const QString& vendorId) {
    return sql::select<StaffRow>(conn(), kLive + QStringLiteral(" AND \"is_active\" = 1 ORDER BY \"name\" ASC"),
                                 {vendorId});
}

std::vector<StaffRow> StaffDao::getNonAppStaff(const QString& vendorId) {
    // The test is for NULL: a row whose user id is an empty string counts as linked and is left
    // out.
    return sql::select<StaffRow>(
        conn(), kLive + QStringLiteral(" AND \"is_active\" = 1 AND \"user_id\" IS NULL ORDER BY \"name\" ASC"),
        {vendorId});
}

std::optional<StaffRow> StaffDao::getStaffById(const QString& vendorId, const QString& staffId) {
    return getByKey<StaffRow>({vendorId, staffId});
}

std::optional<StaffRow> StaffDao::getStaffByUserId(const QString& vendorId, const QString& userId) {
    return sql::selectSingle<StaffRow>(conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"user_id\" = ? LIMIT 1"),
                                       {vendorId, userId});
}

std::vector<StaffRow> StaffDao::getStaffByIds(const QString& vendorId, const QStringList& staffIds) {
    if (staffIds.isEmpty()) return {}; // nothing is sent; an unopened database stays closed
    return sql::selectIn<StaffRow>(conn(), QStringLiteral("staff_id"), staffIds, QStringLiteral("\"vendor_id\" = ?"),
                                   {vendorId});
}

qint64 StaffDao::upsertStaff(const StaffTableCompanion& record) {
    return staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("staff_id"), record.staffId,
                                          staff_rows::KeyFallback::Always);
}

void StaffDao::upsertStaffBatch(const std::vector<StaffTableCompanion>& records) {
    writeAll(records, [this](const StaffTableCompanion& record) {
        // A record with row id 7 that names no stored row is not matched by its staff id here; if
        // that insert fails, the records before it are undone too.
        staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("staff_id"), record.staffId,
                                       staff_rows::KeyFallback::WhenRowIdAbsent);
    });
}
