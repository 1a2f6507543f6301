/*
 * Marks uploaded rows as synced, testing the version inside the UPDATE itself so that no edit can
 * slip between check and mark. A row whose version has moved on matches nothing, and the caller is
 * not told.
 */
#include "database/daos/sync_marks.h"

#include "database/core/database.h"

namespace sync_marks {

void markUploaded(Database& connection, const QString& table, const QString& keyColumn, const QString& key,
                  const QString& versionColumn, const SqlValue& version, const QString& vendorId) {
    SqlParams params;
    // Names cannot be bound, so they go into the text. IS is used because "= NULL" is never true.
    QString sql = QStringLiteral("UPDATE \"%1\" SET \"is_synced\" = 1 WHERE \"%2\" = ? AND \"%3\" IS ?")
                      .arg(table, keyColumn, versionColumn);
    params.push_back(key);
    params.push_back(version);
    if (!vendorId.isEmpty()) {
        sql += QStringLiteral(" AND \"vendor_id\" = ?");
        params.push_back(vendorId);
    }
    connection.execute(sql, params, table);
}

void markStatusChangeUploaded(Database& connection, const QString& vendorId, const QString& invoiceId,
                              qint64 changedAtMs, const SqlValue& version) {
    // The version is tested outside the subselect: if rows 3 and 8 share a time and 3 was edited,
    // neither is marked, instead of 8 being marked in its place.
    static const QString sql = QStringLiteral(
        "UPDATE \"invoice_status_histories\" SET \"is_synced\" = 1 WHERE \"id\" = (SELECT \"id\" FROM "
        "\"invoice_status_histories\" WHERE \"vendor_id\" = ? AND \"invoice_id\" = ? AND \"changed_at\" = ? "
        "ORDER BY \"id\" LIMIT 1) AND \"last_modified_at\" IS ?");
    connection.execute(sql, {vendorId, invoiceId, changedAtMs, version}, QStringLiteral("invoice_status_histories"));
}

} // namespace sync_marks
