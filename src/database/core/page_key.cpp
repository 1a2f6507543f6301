#include "database/core/page_key.h"

namespace sql {

QString afterKey(const std::optional<PageKey>& after, const QString& column, const QString& idColumn,
                 bool ascending, SqlParams& params) {
    if (!after) return {};
    const QString beyond = ascending ? QStringLiteral(" > ?") : QStringLiteral(" < ?");
    params.insert(params.end(), {after->value, after->value, after->id});
    return QStringLiteral(" AND (") + column + beyond + QStringLiteral(" OR (") + column + QStringLiteral(" = ? AND ") +
           idColumn + beyond + QStringLiteral("))");
}

QString keyOrder(const QString& column, const QString& idColumn, bool ascending) {
    const QString way = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    return QStringLiteral(" ORDER BY ") + column + way + QStringLiteral(", ") + idColumn + way;
}

} // namespace sql
