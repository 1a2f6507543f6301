#pragma once

// One prepared statement whose every row and column is read, as any reader of the rows must: the
// raw side the benchmarks measure the program's reads against.

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <sqlite3.h>
#include <variant>
#include <vector>

namespace raw_query {

using Arg = std::variant<qint64, double, QByteArray>;

// Touches every column of the current row as its kind says.
inline double readRow(sqlite3_stmt* stmt) {
    double touched = 0;
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: touched += double(sqlite3_column_int64(stmt, c)); break;
        case SQLITE_FLOAT: touched += sqlite3_column_double(stmt, c); break;
        case SQLITE_TEXT:
            touched += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                         sqlite3_column_bytes(stmt, c))
                           .size();
            break;
        default: break;
        }
    }
    return touched;
}

class RawQuery {
public:
    RawQuery(sqlite3* db, const QByteArray& sql) {
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "raw prepare failed: %s\n  %s\n", sqlite3_errmsg(db), sql.constData());
    }
    RawQuery(sqlite3* db, const QString& sql) : RawQuery(db, sql.toUtf8()) {}
    RawQuery(sqlite3* db, const char* sql) : RawQuery(db, QByteArray(sql)) {}
    ~RawQuery() { sqlite3_finalize(m_stmt); }
    RawQuery(const RawQuery&) = delete;
    RawQuery& operator=(const RawQuery&) = delete;

    // Binds `args` in order and steps every row; the text of column `keyColumn` of each row is added
    // to `keys` when given.
    qint64 run(const std::vector<Arg>& args, std::vector<QByteArray>* keys = nullptr, int keyColumn = 0) {
        bind(args);
        return stepAll(keys, keyColumn);
    }

    // The same statement over `ids` in slices of `chunk` marks after the leading `args`, the last
    // slice's spare marks null.
    qint64 runIn(const std::vector<Arg>& args, const std::vector<QByteArray>& ids, int chunk,
                 std::vector<QByteArray>* keys = nullptr, int keyColumn = 0) {
        qint64 rows = 0;
        for (std::size_t start = 0; start < ids.size(); start += std::size_t(chunk)) {
            bind(args);
            for (int k = 0; k < chunk; ++k) {
                const int at = int(args.size()) + 1 + k;
                if (start + std::size_t(k) < ids.size())
                    sqlite3_bind_text(m_stmt, at, ids[start + k].constData(), int(ids[start + k].size()),
                                      SQLITE_STATIC);
                else
                    sqlite3_bind_null(m_stmt, at);
            }
            rows += stepAll(keys, keyColumn);
        }
        return rows;
    }

    double touched = 0;

private:
    void bind(const std::vector<Arg>& args) {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const int at = 1 + int(i);
            if (const auto* n = std::get_if<qint64>(&args[i]))
                sqlite3_bind_int64(m_stmt, at, *n);
            else if (const auto* d = std::get_if<double>(&args[i]))
                sqlite3_bind_double(m_stmt, at, *d);
            else {
                const QByteArray& t = std::get<QByteArray>(args[i]);
                sqlite3_bind_text(m_stmt, at, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
    }
    qint64 stepAll(std::vector<QByteArray>* keys, int keyColumn) {
        qint64 rows = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            touched += readRow(m_stmt);
            if (keys)
                keys->emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, keyColumn)),
                                   sqlite3_column_bytes(m_stmt, keyColumn));
            ++rows;
        }
        sqlite3_reset(m_stmt);
        return rows;
    }
    sqlite3_stmt* m_stmt = nullptr;
};

// `head` followed by " IN (?, ...)" of `chunk` marks.
inline QByteArray inList(const char* head, int chunk) {
    QByteArray sql(head);
    sql += " IN (?";
    for (int i = 1; i < chunk; ++i) sql += ",?";
    sql += ")";
    return sql;
}

} // namespace raw_query
