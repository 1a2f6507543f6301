#include "database/core/row_view.h"

#include <sqlite3.h>

#include "database/core/database.h"

int RowView::size() const { return sqlite3_column_count(m_statement); }

SqlValue::Type RowView::type(int column) const {
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER: return SqlValue::Type::Integer;
    case SQLITE_FLOAT: return SqlValue::Type::Real;
    case SQLITE_TEXT: return SqlValue::Type::Text;
    case SQLITE_BLOB: return SqlValue::Type::Blob;
    default: return SqlValue::Type::Null;
    }
}

qint64 RowView::integer(int column) const { return sqlite3_column_int64(m_statement, column); }

double RowView::real(int column) const { return sqlite3_column_double(m_statement, column); }

QByteArrayView RowView::utf8(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(text, sqlite3_column_bytes(m_statement, column));
}

SqlValue RowView::value(int column) const {
    // One call into the engine for the cell: each column call of a serialized connection takes its
    // mutex. The value is unprotected, which is sound because a row view is only read while its
    // connection's own lock is held.
    sqlite3_value* v = sqlite3_column_value(m_statement, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return SqlValue(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return SqlValue(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return SqlValue(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    case SQLITE_BLOB:
        return SqlValue::blob(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default: return SqlValue();
    }
}
