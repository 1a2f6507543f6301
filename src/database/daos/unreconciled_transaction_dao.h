#pragma once

#include <QDateTime>
#include <vector>

#include "database/daos/dao_base.h"

// The queue of documents whose stock or money effect is not reconciled yet after a merge: one
// marker per (transaction id, entity type), retried oldest first.
class UnreconciledTransactionDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Queues the document, or moves its existing marker to `lastModifiedAt`; gives the marker's row
    // id. A marker of the same document and kind held under another vendor is not taken over: the
    // write then fails on the table's unique pair.
    qint64 addUnreconciled(const QString& transactionId, const QString& entityType, const QString& vendorId,
                           const QDateTime& lastModifiedAt);
    qint64 removeUnreconciled(const QString& transactionId, const QString& entityType, const QString& vendorId);
    // Which of these documents of the kind hold a marker, 500 to a query.
    QStringList getQueuedIds(const QString& vendorId, const QString& entityType, const QStringList& transactionIds);
    // Whether the vendor holds any marker of the kind.
    bool holdsAny(const QString& vendorId, const QString& entityType);
    // Oldest first.
    std::vector<UnreconciledTransactionRow> getUnreconciled(const QString& vendorId);
};
