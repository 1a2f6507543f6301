#include "database/daos/pending_ai_usage_dao.h"

qint64 PendingAiUsageDao::insertPending(const QString& vendorId) {
    // The report is about when the scan happened on this device, not the server's idea of it.
    return sql::insert(conn(), PendingAiUsagesCompanion::insert(vendorId, QDateTime::currentDateTime()));
}

std::vector<PendingAiUsageRow> PendingAiUsageDao::getPendingForVendor(const QString& vendorId) {
    // scanned_at has whole seconds only; the row id keeps reports of one second in queue order.
    return sql::select<PendingAiUsageRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? ORDER BY \"scanned_at\" ASC, \"id\" ASC"), {vendorId});
}

qint64 PendingAiUsageDao::deletePending(qint64 rowId) {
    return sql::deleteRows(conn(), PendingAiUsageRow::schema(), QStringLiteral("\"id\" = ?"), {rowId});
}
