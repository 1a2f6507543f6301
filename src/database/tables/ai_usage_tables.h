#pragma once

// Usage reports of scans whose delivery failed, kept until a later report goes through.

#include "database/core/table.h"

// scanned_at is the one date of the vendor database stored in whole seconds, not milliseconds.
#define QUARNO_COLUMNS_PENDING_AI_USAGES(X)                                                                            \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(vendorId, "vendor_id", TextCol, nullptr, nullptr)                                                                \
    X(scannedAt, "scanned_at", SecondsDateCol, nullptr, nullptr)                                                       \
    X(retryCount, "retry_count", IntCol, "0", nullptr)

QUARNO_DECLARE_TABLE(PendingAiUsagesTable, PendingAiUsageRow, PendingAiUsagesCompanion,
                     QUARNO_COLUMNS_PENDING_AI_USAGES, (),
                     (static PendingAiUsagesCompanion insert(QString vendorId, QDateTime scannedAt);))
