#include "database/daos/pending_ai_usage_dao.h"

qint64 PendingAiUsageDao::insertPending(const QString& vendorId) { return insertPending(vendorId, now()); }

qint64 PendingAiUsageDao::insertPending(const QString& vendorId, const QDateTime& scannedAt) {
    return sql::insert(conn(), PendingAiUsagesCompanion::insert(vendorId, scannedAt));
}

std::vector<PendingAiUsageRow> PendingAiUsageDao::getPendingForVendor(const QString& vendorId) {
    // scanned_at has whole seconds only; the row id keeps reports of one second in queue order.
    return sql::select<PendingAiUsageRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? ORDER BY \"scanned_at\" ASC, \"id\" ASC"), {vendorId});
}

qint64 PendingAiUsageDao::deletePending(qint64 rowId) {
    return sql::deleteRows(conn(), PendingAiUsageRow::schema(), QStringLiteral("\"id\" = ?"), {rowId});
}
