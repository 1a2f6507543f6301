#pragma once

#include <optional>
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
    // Each closes the suggestion of this row id and gives the number of rows changed. Only a
    // dismissal can be taken back.
    qint64 markDismissed(qint64 id);
    qint64 markAddedToInventory(qint64 id);
    // Takes back the dismissal of this row id. When an open row of the same name was recorded since,
    // that row takes over the dismissed one's requests (and the later last-seen time) and the
    // dismissed row stays closed, so a name keeps one open row. Gives the id of the open row that
    // holds the requests; none when the id names no dismissed row, or one added to the catalogue.
    std::optional<qint64> undoDismissed(qint64 id);
};
