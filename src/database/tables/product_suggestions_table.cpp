#include "database/tables/product_suggestions_table.h"

#include "database/core/database.h"
#include "database/core/table_impl.h"
#include "database/core/table_ops.h"

QUARNO_DEFINE_TABLE(ProductSuggestionsTable, ProductSuggestionRow, ProductSuggestionsCompanion, "ProductSuggestions",
                    "product_suggestions", QUARNO_COLUMNS_PRODUCT_SUGGESTIONS)

namespace {
const QString kActiveWhere =
    QStringLiteral("\"vendor_id\" = ? AND \"is_dismissed\" = 0 AND \"is_added_to_inventory\" = 0");
}

QString normalizeSuggestionName(const QString& name) { return name.toLower().trimmed(); }

void upsertSuggestion(Database& db, const QString& vendorId, const QString& name, double quantity, const QString& unit,
                      const QDateTime& now) {
    const QString normalized = normalizeSuggestionName(name);
    const auto active = sql::selectSingle<ProductSuggestionRow>(
        db, QStringLiteral("WHERE ") + kActiveWhere + QStringLiteral(" AND \"normalized_name\" = ?"),
        {vendorId, normalized});
    if (active) {
        ProductSuggestionsCompanion repeat;
        repeat.requestCount = active->requestCount + 1;
        repeat.lastSeenAt = now;
        sql::update(db, repeat, QStringLiteral("\"id\" = ?"), {SqlValue(active->id)});
        return;
    }
    ProductSuggestionsCompanion first;
    first.vendorId = vendorId;
    first.suggestedName = name;
    first.normalizedName = normalized;
    first.suggestedQty = quantity;
    first.suggestedUnit = unit;
    first.requestCount = qint64(1);
    first.createdAt = now;
    first.lastSeenAt = now;
    sql::insert(db, first);
}

std::vector<ProductSuggestionRow> activeSuggestions(Database& db, const QString& vendorId) {
    return sql::select<ProductSuggestionRow>(
        db,
        QStringLiteral("WHERE ") + kActiveWhere +
            QStringLiteral(" ORDER BY \"request_count\" DESC, \"last_seen_at\" DESC"),
        {vendorId});
}

qint64 countActiveSuggestions(Database& db, const QString& vendorId) {
    return db
        .queryScalar(QStringLiteral("SELECT COUNT(*) FROM \"product_suggestions\" WHERE ") + kActiveWhere, {vendorId})
        .integer();
}

void markSuggestionDismissed(Database& db, qint64 id) {
    ProductSuggestionsCompanion change;
    change.isDismissed = true;
    sql::update(db, change, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
}

void markSuggestionAddedToInventory(Database& db, qint64 id) {
    ProductSuggestionsCompanion change;
    change.isAddedToInventory = true;
    sql::update(db, change, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
}
