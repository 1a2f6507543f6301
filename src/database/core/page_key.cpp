#include "database/core/page_key.h"

#include "utils/app_exception.h"

namespace sql {

namespace {

// The rows strictly beyond `value` in the column's direction. NULL sorts first: ascending, every
// value lies beyond it; descending, NULLs lie beyond every value and nothing beyond them.
QString beyond(const KeyColumn& c, const SqlValue& value, SqlParams& params) {
    if (value.isNull()) return c.ascending ? c.expr + QStringLiteral(" IS NOT NULL") : QStringLiteral("0");
    params.push_back(value);
    if (c.ascending) return c.expr + QStringLiteral(" > ?");
    if (!c.nullable) return c.expr + QStringLiteral(" < ?");
    return QStringLiteral("(") + c.expr + QStringLiteral(" < ? OR ") + c.expr + QStringLiteral(" IS NULL)");
}

QString equal(const KeyColumn& c, const SqlValue& value, SqlParams& params) {
    if (value.isNull()) return c.expr + QStringLiteral(" IS NULL");
    params.push_back(value);
    return c.expr + QStringLiteral(" = ?");
}

// Beyond the key from column `i` on: beyond in column i, or level with it and beyond in the rest.
QString beyondFrom(const KeyOrder& order, const std::vector<SqlValue>& values, std::size_t i, SqlParams& params) {
    QString text = beyond(order[i], values[i], params);
    if (i + 1 == order.size()) return text;
    text += QStringLiteral(" OR (") + equal(order[i], values[i], params) + QStringLiteral(" AND (");
    text += beyondFrom(order, values, i + 1, params) + QStringLiteral("))");
    return text;
}

} // namespace

QString afterKey(const std::optional<PageKey>& after, const KeyOrder& order, SqlParams& params) {
    if (!after) return {};
    if (after->values.size() != order.size() || order.empty())
        throw AppException(QStringLiteral("A page key does not fit the list's order"));
    QString text;
    // A bound on the first column alone, which the engine can seek by; the full condition follows.
    const KeyColumn& first = order.front();
    const SqlValue& value = after->values.front();
    if (!value.isNull() && (first.ascending || !first.nullable)) {
        text += QStringLiteral(" AND ") + first.expr +
                (first.ascending ? QStringLiteral(" >= ?") : QStringLiteral(" <= ?"));
        params.push_back(value);
    }
    return text + QStringLiteral(" AND (") + beyondFrom(order, after->values, 0, params) + QStringLiteral(")");
}

QString keyOrder(const KeyOrder& order) {
    QString text = QStringLiteral(" ORDER BY ");
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0) text += QStringLiteral(", ");
        text += order[i].expr + (order[i].ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    return text;
}

} // namespace sql
