/*
 * Reads the row a statement stands on, either column by column through sqlite3_column_* or as one
 * sqlite3_value wrapped in a Cell and read through sqlite3_value_*. Both ways translate the
 * engine's type codes with the same switch. The byte views point into memory the engine owns,
 * while text() and value() give copies that outlive the row.
 */
#include "database/core/row_view.h"

#include <sqlite3.h>

#include "database/core/database.h"

namespace {
SqlValue::Type typeOf(int engineType) {
    switch (engineType) {
    case SQLITE_INTEGER: return SqlValue::Type::Integer;
    case SQLITE_FLOAT: return SqlValue::Type::Real;
    case SQLITE_TEXT: return SqlValue::Type::Text;
    case SQLITE_BLOB: return SqlValue::Type::Blob;
    // SQLITE_NULL lands here.
    default: return SqlValue::Type::Null;
    }
}
sqlite3_value* engineValue(void* v) { return static_cast<sqlite3_value*>(v); }
} // namespace

int RowView::size() const { return sqlite3_column_count(m_statement); }

SqlValue::Type RowView::type(int column) const { return typeOf(sqlite3_column_type(m_statement, column)); }

qint64 RowView::integer(int column) const { return sqlite3_column_int64(m_statement, column); }

double RowView::real(int column) const { return sqlite3_column_double(m_statement, column); }

QByteArrayView RowView::utf8(int column) const {
    // The text is fetched before its length: the fetch may convert the value to UTF-8, and the
    // length must be that of the converted form. A NULL column gives a null pointer and length 0,
    // so an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(text, sqlite3_column_bytes(m_statement, column));
}

QByteArrayView RowView::blob(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    return QByteArrayView(bytes, sqlite3_column_bytes(m_statement, column));
}

RowView::Cell RowView::cell(int column) const {
    // The value is unprotected, which is sound because a row view is only read while its
    // connection's own lock is held.
    sqlite3_value* v = sqlite3_column_value(m_statement, column);
    // The type is noted now, before a read such as text() on a number can convert the value inside
    // the engine; value() relies on the stored kind.
    return Cell(static_cast<void*>(v), typeOf(sqlite3_value_type(v)));
}

qint64 RowView::Cell::integer() const { return sqlite3_value_int64(engineValue(m_value)); }

double RowView::Cell::real() const { return sqlite3_value_double(engineValue(m_value)); }

QString RowView::Cell::text() const {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(engineValue(m_value))),
                             sqlite3_value_bytes(engineValue(m_value)));
}

QByteArrayView RowView::Cell::utf8() const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(engineValue(m_value)));
    return QByteArrayView(text, sqlite3_value_bytes(engineValue(m_value)));
}

SqlValue RowView::Cell::value() const {
    switch (m_type) {
    case SqlValue::Type::Integer: return SqlValue(integer());
    case SqlValue::Type::Real: return SqlValue(real());
    case SqlValue::Type::Text: return SqlValue(text());
    case SqlValue::Type::Blob:
        // The QByteArray copies the bytes. A zero-length blob comes as a null pointer with size 0
        // and still gives a value of type Blob, not Null.
        return SqlValue::blob(QByteArray(static_cast<const char*>(sqlite3_value_blob(engineValue(m_value))),
                                         sqlite3_value_bytes(engineValue(m_value))));
    default: return SqlValue();
    }
}
