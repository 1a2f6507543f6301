#pragma once

#include "database/core/database.h"
#include "database/core/row_view.h"
#include "database/core/table.h"

// The rows a change set is built from (changed_rows selects them), read one at a time straight off
// the statement. The change set reads whole tables' backlogs, so it does not go through lists of
// copied rows, and each row is read on its own: one that cannot be read costs only itself, not the
// change set.
namespace change_set_rows {

// Reads a row of `Row`'s table from a statement that selects the table's columns in declared order
// (Row::schema().selectList()). Gives what Row::read gives for the same values, and fails where it
// fails (RowReadException).
template <class Row>
Row read(const RowView& view);

// ---- The reading of each kind of column, as the columns' own readers do it ----

namespace detail {

template <class K>
typename K::Type readValue(const RowView& v, int i, const ColumnInfo& column, const QString& table) {
    // The stored kind each column holds is read directly; anything else goes through the column's
    // own conversion, which accepts or refuses it as the list readers do.
    if constexpr (K::kind == ColumnKind::Text) {
        if (v.type(i) == SqlValue::Type::Text) {
            const QByteArrayView text = v.utf8(i);
            return QString::fromUtf8(text.data(), text.size());
        }
    } else if constexpr (K::kind == ColumnKind::Integer || K::kind == ColumnKind::RowId) {
        if (v.type(i) == SqlValue::Type::Integer) return v.integer(i);
    } else if constexpr (K::kind == ColumnKind::Boolean) {
        if (v.type(i) == SqlValue::Type::Integer) return v.integer(i) != 0;
    } else if constexpr (K::kind == ColumnKind::Real) {
        if (v.type(i) == SqlValue::Type::Real) return v.real(i);
    } else if constexpr (K::kind == ColumnKind::DateTime) {
        if (v.type(i) == SqlValue::Type::Integer) return DateTimeConverter::fromSql(v.integer(i));
    }
    return K::fromSql(v.value(i), column, table);
}

} // namespace detail

template <class Row>
Row read(const RowView& view) {
    const TableSchema& schema = Row::schema();
    Row row;
    row.forEachField([&](int i, auto& field, auto kind) {
        using K = decltype(kind);
        const ColumnInfo& column = schema.columns[std::size_t(i)];
        if (view.isNull(i)) {
            if constexpr (K::nullable) {
                field = std::nullopt;
                return;
            } else {
                throw RowReadException(QStringLiteral("Null check operator used on a null value: %1.%2 is NULL")
                                           .arg(schema.sqlName, column.sqlName));
            }
        }
        if constexpr (K::nullable)
            field = detail::readValue<typename K::Inner>(view, i, column, schema.sqlName);
        else
            field = detail::readValue<K>(view, i, column, schema.sqlName);
    });
    return row;
}

} // namespace change_set_rows
