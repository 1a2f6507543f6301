#pragma once

#include <QDateTime>
#include <QString>

#include "database/core/table.h"

// Items customers asked for at billing that the shop did not have. Local to the terminal, never
// synced. A row is active while neither flag is set; at most one
// active row per (vendor id, normalized name) is kept by the writer, not by the schema.
#define QUARNO_COLUMNS_PRODUCT_SUGGESTIONS(X)                                                                          \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(suggestedName, "suggested_name", TextCol, "''", nullptr)                                                         \
    X(normalizedName, "normalized_name", TextCol, "''", nullptr)                                                       \
    X(suggestedQty, "suggested_qty", RealCol, "1.0", nullptr)                                                          \
    X(suggestedUnit, "suggested_unit", TextCol, "'pcs'", nullptr)                                                      \
    X(requestCount, "request_count", IntCol, "1", nullptr)                                                             \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(lastSeenAt, "last_seen_at", DateTimeCol, "0", nullptr)                                                           \
    X(isAddedToInventory, "is_added_to_inventory", BoolCol, "0", nullptr)                                              \
    X(isDismissed, "is_dismissed", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(ProductSuggestionsTable, ProductSuggestionRow, ProductSuggestionsCompanion,
                     QUARNO_COLUMNS_PRODUCT_SUGGESTIONS, (), ())

// Lower-cased, then trimmed: the key under which repeated requests of one name are counted.
QString normalizeSuggestionName(const QString& name);
