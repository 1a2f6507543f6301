/*
 * Defines the pending-usage table and builds its insert companion from the two required values,
 * leaving `id` and `retry_count` unset so the count starts at its default 0.
 */
#include "database/tables/ai_usage_tables.h"

#include "database/core/table_impl.h"

QUARNO_DEFINE_TABLE(PendingAiUsagesTable, PendingAiUsageRow, PendingAiUsagesCompanion, "PendingAiUsages",
                    "pending_ai_usages", QUARNO_COLUMNS_PENDING_AI_USAGES, TableTraits{.vendorScoped = true})

PendingAiUsagesCompanion PendingAiUsagesCompanion::insert(QString vendorId, QDateTime scannedAt) {
    PendingAiUsagesCompanion c;
    c.vendorId = std::move(vendorId);
    c.scannedAt = std::move(scannedAt);
    return c;
}
