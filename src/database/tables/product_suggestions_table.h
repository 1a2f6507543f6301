#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "database/core/table.h"

class Database;

// Items customers asked for at billing that the shop did not have. Local to the terminal, stamped
// with the device clock, never synced. A row is active while neither flag is set; at most one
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

// Counts one request of `name`: the vendor's active row of that normalized name gets its count
// raised by one and `last_seen_at` set to `now`; without one, a new active row is inserted with the
// name, quantity and unit as requested and count 1. `now` is the device clock's time. Two active
// rows of the name fail the request ("Too many elements") and nothing is written.
void upsertSuggestion(Database& db, const QString& vendorId, const QString& name, double quantity, const QString& unit,
                      const QDateTime& now);

// The vendor's active rows, most requested first and, among equal counts, most recently seen first.
std::vector<ProductSuggestionRow> activeSuggestions(Database& db, const QString& vendorId);
qint64 countActiveSuggestions(Database& db, const QString& vendorId);

// Each sets its one flag on the row with this id and nothing else.
void markSuggestionDismissed(Database& db, qint64 id);
void markSuggestionAddedToInventory(Database& db, qint64 id);
