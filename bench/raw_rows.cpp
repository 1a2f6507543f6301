#include "raw_rows.h"

#include <cstdio>

#include "database/core/table.h"

namespace raw_rows {

Raw::Raw(const QString& path, const QString& passphrase) {
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = "PRAGMA key = '" + passphrase.toUtf8() + "';";
    sqlite3_exec(db, key.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
}

Raw::~Raw() { sqlite3_close_v2(db); }

sqlite3_stmt* Raw::prepare(const QString& sql) const {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), sqlite3_errmsg(db));
        return nullptr;
    }
    return st;
}

TableShape shapeOf(const TableSchema& schema) {
    TableShape t;
    t.name = schema.sqlName;
    for (const ColumnInfo& c : schema.columns)
        if (c.sqlName != QLatin1String("id")) t.columns << c.sqlName;
    if (!schema.businessKey.isEmpty()) {
        if (schema.vendorScoped) t.key << QStringLiteral("vendor_id");
        t.key << schema.businessKey;
    } else if (!schema.uniqueKeys.empty()) {
        t.key = schema.uniqueKeys.front();
    }
    return t;
}

namespace {

Cell cellOf(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(st, c);
    case SQLITE_FLOAT: return sqlite3_column_double(st, c);
    case SQLITE_NULL: return std::monostate{};
    default: return QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
    }
}

} // namespace

Rows readRows(const Raw& raw, const QString& table, const QStringList& columns) {
    Rows rows;
    QStringList quoted;
    for (const QString& c : columns) quoted << u'"' + c + u'"';
    sqlite3_stmt* st =
        raw.prepare(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(quoted.join(u','), table));
    if (!st) return rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<Cell> row;
        for (int c = 0; c < int(columns.size()); ++c) row.push_back(cellOf(st, c));
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
}

QByteArray textOf(const std::vector<Cell>& row) {
    QByteArray out;
    for (const Cell& cell : row) {
        if (const auto* i = std::get_if<qint64>(&cell))
            out += QByteArray::number(*i);
        else if (const auto* d = std::get_if<double>(&cell))
            out += QByteArray::number(*d, 'g', 17);
        else if (const auto* t = std::get_if<QByteArray>(&cell))
            out += '\'' + *t;
        else
            out += "NULL";
        out += '\x1f';
    }
    return out;
}

void bind(sqlite3_stmt* st, int index, const Cell& cell) {
    if (const auto* i = std::get_if<qint64>(&cell))
        sqlite3_bind_int64(st, index, *i);
    else if (const auto* d = std::get_if<double>(&cell))
        sqlite3_bind_double(st, index, *d);
    else if (const auto* t = std::get_if<QByteArray>(&cell))
        sqlite3_bind_text(st, index, t->constData(), int(t->size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(st, index);
}

} // namespace raw_rows
