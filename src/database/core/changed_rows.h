#pragma once

#include <QStringList>
#include <functional>
#include <optional>

#include "database/core/database.h"
#include "database/core/row_view.h"
#include "database/core/table.h"

// The rows of one shop a change set is built from, each handed over straight off the statement
// with the table's columns in declared order (TableSchema::selectList()).
namespace changed_rows {

enum class Since {
    // changed after the cursor (`last_modified_at`) or never acknowledged,
    modifiedOrUnsent,
    // the same by `updated_at` (the shop's own taxonomy),
    updatedOrUnsent,
    // changed after the cursor only (chat: a message is not sent again for being unacknowledged).
    modifiedOnly,
};

// Hands each row of the vendor's chosen by `since` against `sinceMs` to `onRow`.
void each(Database& db, const TableSchema& schema, Since since, const QString& vendorId, qint64 sinceMs,
          const std::function<void(const RowView&)>& onRow);

// Hands each row of `schema`'s table whose `column` holds one of `keys` to `onRow`, the keys
// de-duplicated and sent 500 to a statement; with `vendorId`, only that vendor's rows. Rows come
// slice after slice, in each slice's query order.
void eachByKeys(Database& db, const TableSchema& schema, const QString& column, const QStringList& keys,
                const std::optional<QString>& vendorId, const std::function<void(const RowView&)>& onRow);

// Whether the table (one with a vendor column) holds any row of the vendor's.
bool anyOf(Database& db, const QString& table, const QString& vendorId);

} // namespace changed_rows
