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
    switch (type(column)) {
    case SqlValue::Type::Integer: return SqlValue(integer(column));
    case SqlValue::Type::Real: return SqlValue(real(column));
    case SqlValue::Type::Text: {
        const QByteArrayView text = utf8(column);
        return SqlValue(QString::fromUtf8(text.data(), text.size()));
    }
    case SqlValue::Type::Blob: {
        const void* data = sqlite3_column_blob(m_statement, column);
        return SqlValue::blob(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_statement, column)));
    }
    case SqlValue::Type::Null: break;
    }
    return SqlValue();
}

