/*
 * Passes the shop's product suggestions between the screens and the suggestion DAO, which holds
 * the matching and counting rules. Listing, counting and recording work under the session's vendor
 * id, while closing a suggestion or taking that back goes by its row id. The service keeps no
 * state but the session, and asks it for the database anew in each operation that has work to do.
 */
#include "services/inventory/product_suggestion_service.h"

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/product_suggestion_dao.h"

ProductSuggestionService::ProductSuggestionService(BooksSession session) : m_session(std::move(session)) {}

std::vector<ProductSuggestion> ProductSuggestionService::getActiveSuggestions() {
    const auto db = m_session.database();
    std::vector<ProductSuggestion> out;
    for (const ProductSuggestionRow& row : db->productSuggestionDao().getActiveSuggestions(m_session.vendorId()))
        out.push_back({row.id, row.suggestedName, row.requestCount, row.lastSeenAt});
    return out;
}

qint64 ProductSuggestionService::countActiveSuggestions() {
    const auto db = m_session.database();
    return db->productSuggestionDao().countActiveSuggestions(m_session.vendorId());
}

void ProductSuggestionService::dismiss(qint64 id) {
    const auto db = m_session.database();
    db->productSuggestionDao().markDismissed(id);
}

// The row that comes back open may not be the one passed in, so a caller should carry on with the
// returned id.
std::optional<qint64> ProductSuggestionService::undoDismiss(qint64 id) {
    const auto db = m_session.database();
    return db->productSuggestionDao().undoDismissed(id);
}

void ProductSuggestionService::markAddedToInventory(qint64 id) {
    const auto db = m_session.database();
    db->productSuggestionDao().markAddedToInventory(id);
}

void ProductSuggestionService::recordRequest(const QString& name, double quantity, const QString& unit) {
    const auto db = m_session.database();
    db->productSuggestionDao().upsertSuggestion(name, quantity, unit, m_session.vendorId());
}

void ProductSuggestionService::recordRequests(const std::vector<Request>& requests) {
    // An empty list returns before the database is asked for, so it succeeds even when none is
    // open.
    if (requests.empty()) return;
    const auto db = m_session.database();
    // Read once, so all requests of the list are recorded under the same shop.
    const QString vendorId = m_session.vendorId();
    db->connection().transaction([&] {
        for (const Request& r : requests)
            db->productSuggestionDao().upsertSuggestion(r.name, r.quantity, r.unit, vendorId);
    });
}
