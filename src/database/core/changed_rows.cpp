/*
 * Chooses one vendor's rows by a WHERE clause and streams them to the caller's callback as they
 * are read, so no list of rows is built here. Each clause puts its values in `?` places, so the
 * order of the values must match the order of the places in the text.
 */
#include "database/core/changed_rows.h"

#include "database/core/table_ops.h"

namespace changed_rows {

namespace {

// Both forms with OR need their parentheses: without them AND would bind first and unsynced rows
// of other vendors would match.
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
    sql::selectRowsEach(db, schema, condition(since), {vendorId, sinceMs}, onRow);
}

void eachByKeys(Database& db, const TableSchema& schema, const QString& column, const QStringList& keys,
                const std::optional<QString>& vendorId, const std::function<void(const RowView&)>& onRow) {
    // The condition and its value hang on the same test, so placeholders and values stay equal in
    // number.
    sql::selectRowsInEach(db, schema, column, sql::textValues(keys),
                          vendorId ? QStringLiteral("\"vendor_id\" = ?") : QString(),
                          vendorId ? SqlParams{*vendorId} : SqlParams{}, onRow);
}

bool anyOf(Database& db, const QString& table, const QString& vendorId) {
    // The table names are this build's own declarations, never outside input.
    bool held = false;
    db.queryEach(QStringLiteral("SELECT 1 FROM \"") + table + QStringLiteral("\" WHERE \"vendor_id\" = ? LIMIT 1"),
                 {vendorId}, [&](const RowView&) { held = true; });
    return held;
}

} // namespace changed_rows
