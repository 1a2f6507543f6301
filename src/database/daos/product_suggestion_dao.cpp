#include "database/daos/product_suggestion_dao.h"

void ProductSuggestionDao::upsertSuggestion(const QString& name, double quantity, const QString& unit,
                                            const QString& vendorId) {
    Database& db = conn();
    // The look-up and the write go together, so two requests cannot open two rows of one name.
    db.transaction([&] { ::upsertSuggestion(db, vendorId, name, quantity, unit, QDateTime::currentDateTime()); });
}

std::vector<ProductSuggestionRow> ProductSuggestionDao::getActiveSuggestions(const QString& vendorId) {
    return activeSuggestions(conn(), vendorId);
}

qint64 ProductSuggestionDao::countActiveSuggestions(const QString& vendorId) {
    return ::countActiveSuggestions(conn(), vendorId);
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
