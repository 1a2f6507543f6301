/*
 * Keeps a count of the item names asked for per vendor: a repeat request raises the count of the
 * open row, and a new name opens a row. A row is open while neither of its two closing flags is
 * set, and the look-ups of open rows share that one condition. Closing sets a flag by row id;
 * undoing a dismissal either reopens the row or folds its count into the open row of the same
 * name. Where a write depends on what was read, both run in one transaction.
 */
#include "database/daos/product_suggestion_dao.h"

namespace {
// Holds one placeholder, the vendor id, so that value is bound first, ahead of those of any
// condition appended after it.
const QString kActiveWhere =
    QStringLiteral("\"vendor_id\" = ? AND \"is_dismissed\" = 0 AND \"is_added_to_inventory\" = 0");
} // namespace

void ProductSuggestionDao::upsertSuggestion(const QString& name, double quantity, const QString& unit,
                                            const QString& vendorId) {
    Database& db = conn();
    const QDateTime at = now();
    const QString normalized = normalizeSuggestionName(name);
    // The look-up and the write go together, so two requests cannot open two rows of one name.
    db.transaction([&] {
        const auto active = sql::selectSingle<ProductSuggestionRow>(
            db, QStringLiteral("WHERE ") + kActiveWhere + QStringLiteral(" AND \"normalized_name\" = ?"),
            {vendorId, normalized});
        if (active) {
            // Only the count and the last-seen time are set: a count of 3 becomes 4, while the
            // name, quantity and unit stay as first asked.
            ProductSuggestionsCompanion repeat;
            repeat.requestCount = active->requestCount + 1;
            repeat.lastSeenAt = at;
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
        first.createdAt = at;
        first.lastSeenAt = at;
        sql::insert(db, first);
    });
}

std::vector<ProductSuggestionRow> ProductSuggestionDao::getActiveSuggestions(const QString& vendorId) {
    return sql::select<ProductSuggestionRow>(
        conn(),
        QStringLiteral("WHERE ") + kActiveWhere +
            QStringLiteral(" ORDER BY \"request_count\" DESC, \"last_seen_at\" DESC"),
        {vendorId});
}

qint64 ProductSuggestionDao::countActiveSuggestions(const QString& vendorId) {
    return countWhere<ProductSuggestionRow>(kActiveWhere, {vendorId});
}

qint64 ProductSuggestionDao::markDismissed(qint64 id) {
    ProductSuggestionsCompanion change;
    change.isDismissed = true;
    return sql::update(conn(), change, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
}

qint64 ProductSuggestionDao::markAddedToInventory(qint64 id) {
    ProductSuggestionsCompanion change;
    change.isAddedToInventory = true;
    return sql::update(conn(), change, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
}

std::optional<qint64> ProductSuggestionDao::undoDismissed(qint64 id) {
    Database& db = conn();
    std::optional<qint64> holder;
    db.transaction([&] {
        const auto dismissed = sql::selectSingle<ProductSuggestionRow>(
            db, QStringLiteral("WHERE \"id\" = ? AND \"is_dismissed\" = 1 AND \"is_added_to_inventory\" = 0"),
            {SqlValue(id)});
        // Leaves the lambda only; holder is still empty, so the caller gets none and nothing is
        // written.
        if (!dismissed) return;
        const auto open = sql::selectSingle<ProductSuggestionRow>(
            db,
            QStringLiteral("WHERE ") + kActiveWhere + QStringLiteral(" AND \"normalized_name\" = ? AND \"id\" <> ?"),
            {dismissed->vendorId, dismissed->normalizedName, SqlValue(id)});
        if (open) {
            // Counts of 3 on the open row and 2 on the dismissed one give 5 on the open row. The
            // dismissed row is not written, so its flag stays set.
            ProductSuggestionsCompanion merged;
            merged.requestCount = open->requestCount + dismissed->requestCount;
            merged.lastSeenAt = std::max(open->lastSeenAt, dismissed->lastSeenAt);
            sql::update(db, merged, QStringLiteral("\"id\" = ?"), {SqlValue(open->id)});
            holder = open->id;
            return;
        }
        ProductSuggestionsCompanion reopened;
        reopened.isDismissed = false;
        sql::update(db, reopened, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
        holder = id;
    });
    return holder;
}
