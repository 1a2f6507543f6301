#pragma once

#include <vector>

#include "database/daos/dao_base.h"

// Items customers asked for that the shop does not stock. Local to the terminal, never synced.
class ProductSuggestionDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Counts one request: the open suggestion of the same name (lower-cased, trimmed) is counted up
    // and its last-seen time set to now, or a new one is opened with the name, quantity and unit as
    // asked. Two open rows of the name fail the request ("Too many elements") and write nothing.
    void upsertSuggestion(const QString& name, double quantity, const QString& unit, const QString& vendorId);
    // The vendor's open suggestions, most asked for first, then most recently asked for.
    std::vector<ProductSuggestionRow> getActiveSuggestions(const QString& vendorId);
    qint64 countActiveSuggestions(const QString& vendorId);
    // Each closes the suggestion of this row id for good and gives the number of rows changed.
    qint64 markDismissed(qint64 id);
    qint64 markAddedToInventory(qint64 id);
};
