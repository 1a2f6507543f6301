#pragma once

// Plain reads and writes of a shop file's rows on the engine itself, for the baselines that write
// again what the merge wrote: a file opened with its key, rows read cell by cell, a row's text to
// compare it with another's, a table's stored columns and the key that names a row, the rows one
// file holds that another does not, and those rows written again.

#include <QByteArray>
#include <QSet>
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

// The rows of one table that the starting file does not hold as they are.
struct Table {
    QString name;
    QStringList columns; // every stored column but the row id
    QStringList key;     // the columns that name a row
    bool heldRows = false; // the starting file holds rows of the table
    Rows rows;
};

// Per table of the application's schema but those in `skip`, the rows of `after` that `before`
// does not hold as they are; a table that both held rows and names no key is said on standard error.
std::vector<Table> rowsNotIn(const Raw& before, const Raw& after, const QSet<QString>& skip = {});

// Every row written with its final values, `perTransaction` rows to a transaction (0: each table
// in one): where the starting file held rows of the table an UPDATE by key first, then an INSERT
// when that changed nothing. The rows written; `failed` is set when a statement failed.
qint64 writeRows(const Raw& raw, const std::vector<Table>& tables, bool* failed, int perTransaction = 500);

} // namespace raw_rows
