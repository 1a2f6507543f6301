#pragma once

// Reading one cell of a row as a field of a column kind: the table rows read every column this
// way, and a reader that selects a few columns of its own reads them alike, converting or refusing
// each value as the whole row would.

#include <QString>
#include <optional>

#include "database/core/column.h"
#include "database/core/converters.h"
#include "database/core/database_error.h"
#include "database/core/row_view.h"
#include "database/core/text_pool.h"

namespace table_impl {

// One stored cell as a field of kind K (not a nullable one): a cell of the kind the column is
// written as is read straight from the engine; anything else goes through the column's own
// conversion, which accepts or refuses it as every other reader does.
template <class K>
typename K::Type readCell(const RowView::Cell& cell, const ColumnInfo& column, const QString& table, int index,
                          TextPool* texts) {
    using T = typename K::Type;
    const SqlValue::Type stored = cell.type();
    if constexpr (K::kind == ColumnKind::Text) {
        if (stored == SqlValue::Type::Text) return texts ? texts->text(index, cell.utf8()) : cell.text();
    } else if constexpr (K::kind == ColumnKind::Integer || K::kind == ColumnKind::RowId) {
        if (stored == SqlValue::Type::Integer) return cell.integer();
    } else if constexpr (K::kind == ColumnKind::Boolean) {
        if (stored == SqlValue::Type::Integer) return cell.integer() != 0;
    } else if constexpr (K::kind == ColumnKind::Real) {
        if (stored == SqlValue::Type::Real) return cell.real();
        if (stored == SqlValue::Type::Integer) return double(cell.integer());
    } else if constexpr (K::kind == ColumnKind::DateTime) {
        if (stored == SqlValue::Type::Integer) return DateTimeConverter::fromSql(cell.integer());
    } else if constexpr (K::kind == ColumnKind::Enumeration) {
        if (stored == SqlValue::Type::Integer) return EnumConverter<T>::fromSql(cell.integer());
    }
    return K::fromSql(cell.value(), column, table);
}

// Cell `index` of a row of `columns` cells as a field of kind K: NULL (or a cell the row lacks) is
// none for a nullable kind and refused for any other.
template <class K>
typename K::Type readField(const RowView& view, int index, int columns, const ColumnInfo& column, const QString& table,
                           TextPool* texts) {
    const std::optional<RowView::Cell> cell = index < columns ? std::optional(view.cell(index)) : std::nullopt;
    if (!cell || cell->isNull()) {
        if constexpr (K::nullable) {
            return std::nullopt;
        } else {
            throw RowReadException(
                QStringLiteral("Null check operator used on a null value: %1.%2 is NULL").arg(table, column.sqlName));
        }
    }
    if constexpr (K::nullable)
        return readCell<typename K::Inner>(*cell, column, table, index, texts);
    else
        return readCell<K>(*cell, column, table, index, texts);
}

} // namespace table_impl
