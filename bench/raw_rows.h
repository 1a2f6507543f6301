#pragma once

// Plain reads and writes of a shop file's rows on the engine itself, for the baselines that write
// again what the merge wrote: a file opened with its key, rows read cell by cell, a row's text to
// compare it with another's, and a table's stored columns and the key that names a row.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sqlite3.h>
#include <variant>
#include <vector>

struct TableSchema;

namespace raw_rows {

using Cell = std::variant<std::monostate, qint64, double, QByteArray>;
using Rows = std::vector<std::vector<Cell>>;

// A shop file opened read-write with its key, in WAL mode and fully synced, as the application
// opens it.
struct Raw {
    sqlite3* db = nullptr;
    Raw(const QString& path, const QString& passphrase);
    ~Raw();
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    // The statement, or none with the engine's message on standard error.
    sqlite3_stmt* prepare(const QString& sql) const;
};

// A table's stored columns but the row id, and the columns that name a row: its business key under
// the vendor, else its first unique key, else none.
struct TableShape {
    QString name;
    QStringList columns;
    QStringList key;
};
TableShape shapeOf(const TableSchema& schema);

// Every row of `table` in row-id order, the `columns` cell by cell.
Rows readRows(const Raw& raw, const QString& table, const QStringList& columns);
// A row as one text, so that two rows compare equal exactly when every cell does.
QByteArray textOf(const std::vector<Cell>& row);
void bind(sqlite3_stmt* st, int index, const Cell& cell);

} // namespace raw_rows
