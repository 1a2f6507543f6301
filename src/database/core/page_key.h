#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "database/core/sql_value.h"

// Where the next page of a long list begins: the values the last row shown holds in the list's
// ordering columns, the last of them a unique key that breaks ties. A page read by key seeks its
// first row through the ordering's index however deep in the list it lies, where an offset steps
// over every row before it.
struct PageKey {
    std::vector<SqlValue> values;
    bool operator==(const PageKey&) const = default;
};

namespace sql {
// One column of a list's order: a column expression of the statement's own (never outside text),
// its direction, and whether it may hold NULL (which the engine orders before every value).
struct KeyColumn {
    QString expr;
    bool ascending = false;
    bool nullable = false;
};
using KeyOrder = std::vector<KeyColumn>;

// The condition that keeps the rows after `after` in `order` (" AND c <= ? AND (c < ? OR (c = ? AND
// k < ?))" for a descending pair), its values added to `params`; empty for the first page. The
// leading bound lets the engine seek the first column's index rather than test every row before.
// The key holds one value per column of the order.
QString afterKey(const std::optional<PageKey>& after, const KeyOrder& order, SqlParams& params);
// " ORDER BY c DESC, k DESC": the order that condition pages through.
QString keyOrder(const KeyOrder& order);

// The common case: one ordering column, then a unique key in the same direction.
inline KeyOrder byColumnThenKey(const QString& column, const QString& key, bool ascending, bool nullable = false) {
    return {{column, ascending, nullable}, {key, ascending, false}};
}
} // namespace sql
