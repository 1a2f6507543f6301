/*
 * Builds the SELECT statements for a change set's rows and hands each row to a callback while the
 * statement runs. The three "since" statements take the vendor and then the time, the order in
 * which each binds them. eachByKeys builds its own statement from a list of keys.
 */
#include "services/change_sets/change_set_rows.h"

#include "database/core/table_ops.h"

namespace change_set_rows {

namespace {
// Columns come in the schema's declared order, which read<Row> relies on when it takes them by
// index.
QString selectFrom(const TableSchema& schema) {
    return QStringLiteral("SELECT ") + schema.selectList() + QStringLiteral(" FROM \"") + schema.sqlName +
           QStringLiteral("\" ");
}
} // namespace

// With a time of 1000, a synced row modified at 1000 stays out and one at 1001 comes; an unsynced
// row comes whatever its time.
QString changedSince(const TableSchema& schema) {
    return selectFrom(schema) +
           QStringLiteral("WHERE \"vendor_id\" = ? AND (\"last_modified_at\" > ? OR \"is_synced\" = 0)");
}

QString updatedSince(const TableSchema& schema) {
    return selectFrom(schema) + QStringLiteral("WHERE \"vendor_id\" = ? AND (\"updated_at\" > ? OR \"is_synced\" = 0)");
}

QString modifiedAfter(const TableSchema& schema) {
    return selectFrom(schema) + QStringLiteral("WHERE \"vendor_id\" = ? AND \"last_modified_at\" > ?");
}

void each(Database& db, const QString& sql, const QString& vendorId, qint64 sinceMs,
          const std::function<void(const RowView&)>& onRow) {
    db.queryEach(sql, {vendorId, sinceMs}, onRow);
}

void eachByKeys(Database& db, const TableSchema& schema, const QString& column, const QStringList& keys,
                const std::optional<QString>& vendorId, const std::function<void(const RowView&)>& onRow) {
    // Duplicates go first: a key repeated in two chunks would deliver its rows twice. No keys
    // means no statement.
    const std::vector<SqlValue> distinct = sql::distinctValues(sql::textValues(keys));
    for (std::size_t start = 0; start < distinct.size(); start += sql::kInListChunk) {
        const std::size_t end = std::min(distinct.size(), start + sql::kInListChunk);
        SqlParams params;
        params.reserve(end - start + 1);
        QString where = QStringLiteral("WHERE ");
        if (vendorId) {
            where += QStringLiteral("\"vendor_id\" = ? AND ");
            // Bound before the keys, because its placeholder stands first.
            params.emplace_back(*vendorId);
        }
        where += u'"' + column + QStringLiteral("\" IN (") + sql::placeholders(end - start) + u')';
        params.insert(params.end(), distinct.begin() + qsizetype(start), distinct.begin() + qsizetype(end));
        db.queryEach(selectFrom(schema) + where, params, onRow);
    }
}

} // namespace change_set_rows
