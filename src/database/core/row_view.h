#pragma once

#include <QByteArrayView>

#include "database/core/sql_value.h"

struct sqlite3_stmt;

// The row a query is standing on, read in place: nothing is copied until asked for, and nothing
// stays valid after the row's call returns. For readers of many rows that turn them straight into
// something else (a change set) and need not hold them.
class RowView {
public:
    explicit RowView(sqlite3_stmt* statement) : m_statement(statement) {}

    int size() const;
    SqlValue::Type type(int column) const;
    bool isNull(int column) const { return type(column) == SqlValue::Type::Null; }
    bool isInteger(int column) const { return type(column) == SqlValue::Type::Integer; }
    qint64 integer(int column) const;
    double real(int column) const;
    // The stored text as UTF-8 bytes, as the engine holds it (valid until the next column is read
    // as something else or the row ends).
    QByteArrayView utf8(int column) const;
    // The value as Database::query() would give it.
    SqlValue value(int column) const;

private:
    sqlite3_stmt* m_statement;
};
