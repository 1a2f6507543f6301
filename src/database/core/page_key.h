#pragma once

#include <QString>
#include <optional>

#include "database/core/sql_value.h"

// Where the next page of a long list begins: after the row with this value of the ordering column
// and this unique key, which breaks ties. A page read by key seeks its first row through the
// ordering's index however deep in the list it lies, where an offset steps over every row before it.
struct PageKey {
    SqlValue value;
    QString id;
};

namespace sql {
// The condition that keeps the rows after `after` in the order of `column`, then `idColumn`, both
// ascending or both descending (" AND (c < ? OR (c = ? AND k < ?))"), its values added to `params`;
// empty for the first page. Both are column expressions of the statement's own, never outside text.
QString afterKey(const std::optional<PageKey>& after, const QString& column, const QString& idColumn,
                 bool ascending, SqlParams& params);
// " ORDER BY c DESC, k DESC": the order that condition pages through.
QString keyOrder(const QString& column, const QString& idColumn, bool ascending);
} // namespace sql
