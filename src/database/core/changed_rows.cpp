#include "database/core/changed_rows.h"

#include "database/core/table_ops.h"

namespace changed_rows {

namespace {

QString selectFrom(const TableSchema& schema) {
    return QStringLiteral("SELECT ") + schema.selectList() + QStringLiteral(" FROM \"") + schema.sqlName +
           QStringLiteral("\" ");
}

QString condition(Since since) {
    switch (since) {
    case Since::modifiedOrUnsent:
        return QStringLiteral("WHERE \"vendor_id\" = ? AND (\"last_modified_at\" > ? OR \"is_synced\" = 0)");
    case Since::updatedOrUnsent:
        return QStringLiteral("WHERE \"vendor_id\" = ? AND (\"updated_at\" > ? OR \"is_synced\" = 0)");
    case Since::modifiedOnly: break;
    }
    return QStringLiteral("WHERE \"vendor_id\" = ? AND \"last_modified_at\" > ?");
}

} // namespace

void each(Database& db, const TableSchema& schema, Since since, const QString& vendorId, qint64 sinceMs,
          const std::function<void(const RowView&)>& onRow) {
    db.queryEach(selectFrom(schema) + condition(since), {vendorId, sinceMs}, onRow);
}

void eachByKeys(Database& db, const TableSchema& schema, const QString& column, const QStringList& keys,
                const std::optional<QString>& vendorId, const std::function<void(const RowView&)>& onRow) {
    const std::vector<SqlValue> distinct = sql::distinctValues(sql::textValues(keys));
    for (std::size_t start = 0; start < distinct.size(); start += sql::kInListChunk) {
        const std::size_t end = std::min(distinct.size(), start + sql::kInListChunk);
        SqlParams params;
        params.reserve(end - start + 1);
        QString where = QStringLiteral("WHERE ");
        if (vendorId) {
            where += QStringLiteral("\"vendor_id\" = ? AND ");
            params.emplace_back(*vendorId);
        }
        where += u'"' + column + QStringLiteral("\" IN (") + sql::placeholders(end - start) + u')';
        params.insert(params.end(), distinct.begin() + qsizetype(start), distinct.begin() + qsizetype(end));
        db.queryEach(selectFrom(schema) + where, params, onRow);
    }
}

bool anyOf(Database& db, const QString& table, const QString& vendorId) {
    // The table names are this build's own declarations, never outside input.
    bool held = false;
    db.queryEach(QStringLiteral("SELECT 1 FROM \"") + table + QStringLiteral("\" WHERE \"vendor_id\" = ? LIMIT 1"),
                 {vendorId}, [&](const RowView&) { held = true; });
    return held;
}

} // namespace changed_rows
