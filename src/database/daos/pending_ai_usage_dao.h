#pragma once

#include <vector>

#include "database/daos/dao_base.h"

// The queue of AI-scan usage reports whose delivery failed; the scan services add to it and flush
// it oldest first.
class PendingAiUsageDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Queues one report stamped with now; gives its row id.
    qint64 insertPending(const QString& vendorId);
    // Queues one report stamped with `scannedAt` (the scan services give the device clock's time).
    qint64 insertPending(const QString& vendorId, const QDateTime& scannedAt);
    // The vendor's queue, oldest first; reports of the same second in the order they were queued.
    std::vector<PendingAiUsageRow> getPendingForVendor(const QString& vendorId);
    // Gives the number of rows removed.
    qint64 deletePending(qint64 rowId);
};
