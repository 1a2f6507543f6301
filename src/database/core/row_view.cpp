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

void Database::queryEach(const QString& sql, const SqlParams& params,
                         const std::function<void(const RowView&)>& onRow) {
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* stmt = prepare(sql);
    // The cached statement is reset however the run ends, so it can be used again.
    struct Reset {
        sqlite3_stmt* stmt;
        ~Reset() {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    } reset{stmt};
    bindAll(stmt, params, sql);
    const RowView row(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) onRow(row);
    if (rc != SQLITE_DONE) fail(rc, sql);
}
