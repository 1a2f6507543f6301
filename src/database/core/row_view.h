#pragma once

#include <QByteArrayView>

#include "database/core/sql_value.h"

struct sqlite3_stmt;

// The row a query is standing on, read in place: nothing is copied until asked for, and nothing
// stays valid after the row's call returns. For readers of many rows that turn them straight into
// something else (a change set) and need not hold them.
class RowView {
public:
    // One cell of the row, fetched with a single call into the engine (each call on a serialized
    // connection takes its mutex), then read as its stored kind. Valid while the row is.
    class Cell {
    public:
        SqlValue::Type type() const { return m_type; }
        bool isNull() const { return m_type == SqlValue::Type::Null; }
        qint64 integer() const;
        double real() const;
        QString text() const;
        // The stored text as UTF-8 bytes (valid until the row moves on).
        QByteArrayView utf8() const;
        // The value as Database::query() would give it.
        SqlValue value() const;

    private:
        friend class RowView;
        Cell(void* value, SqlValue::Type type) : m_value(value), m_type(type) {}
        void* m_value; // the engine's sqlite3_value
        SqlValue::Type m_type;
    };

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
    // The stored bytes of a blob, as the engine holds them, uncopied (valid as utf8()'s).
    QByteArrayView blob(int column) const;
    Cell cell(int column) const;
    // The value as Database::query() would give it.
    SqlValue value(int column) const { return cell(column).value(); }

private:
    sqlite3_stmt* m_statement;
};
