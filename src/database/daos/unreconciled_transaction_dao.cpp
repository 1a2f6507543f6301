/*
 * Keeps a queue of markers for documents awaiting reconciliation. A marker is added or re-dated by
 * its key, looked up by vendor and kind, listed by time for the retry, and removed by its full key
 * once the caller is done with it.
 */
#include "database/daos/unreconciled_transaction_dao.h"

namespace {
// Binds transaction id, entity type, vendor id in that order, whereas the lookups below bind the
// vendor first.
const QString kMarker = QStringLiteral("\"transaction_id\" = ? AND \"entity_type\" = ? AND \"vendor_id\" = ?");
} // namespace

// Queuing a document again changes its place: a marker at time 1000 added anew with 5000 is then
// listed after one at 3000.
qint64 UnreconciledTransactionDao::addUnreconciled(const QString& transactionId, const QString& entityType,
                                                   const QString& vendorId, const QDateTime& lastModifiedAt) {
    const auto marker = UnreconciledTransactionsCompanion::insert(transactionId, entityType, vendorId, lastModifiedAt);
    return upsertByKey(marker);
}

qint64 UnreconciledTransactionDao::removeUnreconciled(const QString& transactionId, const QString& entityType,
                                                      const QString& vendorId) {
    // Gives 0 when the vendor holds no such marker, so removing twice does no harm.
    return sql::deleteRows(conn(), UnreconciledTransactionRow::schema(), kMarker,
                           {transactionId, entityType, vendorId});
}

QStringList UnreconciledTransactionDao::getQueuedIds(const QString& vendorId, const QString& entityType,
                                                     const QStringList& transactionIds) {
    // Holds the ids found, in the order the rows arrive, which need not be that of the request:
    // asking for A, B and C when B alone is queued gives B.
    QStringList held;
    if (transactionIds.isEmpty()) return held;
    for (const UnreconciledTransactionRow& row : sql::selectIn<UnreconciledTransactionRow>(
             conn(), QStringLiteral("transaction_id"), transactionIds,
             QStringLiteral("\"vendor_id\" = ? AND \"entity_type\" = ?"), {vendorId, entityType}))
        held << row.transactionId;
    return held;
}

bool UnreconciledTransactionDao::holdsAny(const QString& vendorId, const QString& entityType) {
    bool held = false;
    // One row is enough to prove a marker exists, so the callback runs at most once and its
    // columns are not read.
    conn().queryEach(QStringLiteral("SELECT 1 FROM \"") + UnreconciledTransactionRow::schema().sqlName +
                         QStringLiteral("\" WHERE \"vendor_id\" = ? AND \"entity_type\" = ? LIMIT 1"),
                     {vendorId, entityType}, [&](const RowView&) { held = true; });
    return held;
}

std::vector<UnreconciledTransactionRow> UnreconciledTransactionDao::getUnreconciled(const QString& vendorId) {
    // Kinds are not filtered, so markers of different entity types come mixed, ordered by time.
    return sql::select<UnreconciledTransactionRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? ORDER BY \"last_modified_at\" ASC"), {vendorId});
}
