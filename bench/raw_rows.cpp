/*
 * Carries the difference between two databases over with plain SQLite statements. rowsNotIn()
 * reads both table by table, compares whole rows as text and keeps those found only in the later
 * one; writeRows() then updates by key where the table already held rows, and inserts the rest.
 * The id column is left out throughout, so rows are matched by content and not by id.
 */
#include "raw_rows.h"

#include <cstdio>

#include "database/app_database.h"
#include "database/core/table.h"

namespace raw_rows {

Raw::Raw(const QString& path, const QString& passphrase) {
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The key has to be set before the first statement that reads the file, and the journal mode
    // change below is one.
    const QByteArray key = "PRAGMA key = '" + passphrase.toUtf8() + "';";
    sqlite3_exec(db, key.constData(), nullptr, nullptr, nullptr);
    // With FULL, a commit in WAL mode syncs the log, so the cost of writeRows() depends on how
    // many rows share a transaction.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
}

Raw::~Raw() { sqlite3_close_v2(db); }

// The caller finalizes the statement; null means it could not be prepared.
sqlite3_stmt* Raw::prepare(const QString& sql) const {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), sqlite3_errmsg(db));
        return nullptr;
    }
    return st;
}

// The key is the business key, led by vendor_id in a vendor-scoped table, so a business key of
// code becomes (vendor_id, code). Failing that it is the first unique key, and with neither it
// stays empty, which makes writeRows() insert only.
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
    // Text lands here too. The bytes are copied because SQLite's pointer is good only until the
    // next step.
    default: return QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
    }
}

} // namespace

// Cells stand in the order of columns, which writeRows() relies on when it binds by position. A
// table that cannot be read gives no rows, just like an empty one.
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

// Builds the text by which rows are compared. The leading quote keeps the text 5 apart from the
// number 5, 17 digits tell any two different doubles apart, and the separator keeps (ab, c) apart
// from (a, bc).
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

// SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so the cell must stay alive and
// unchanged until the statement has been stepped.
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

// One differing cell is enough for a row to count as new, and it is returned whole. From (A,1),
// (B,2) to (A,1), (B,3), (C,4) the result is (B,3) and (C,4). Rows that exist only in before are
// not reported, so deletions are not carried over.
std::vector<Table> rowsNotIn(const Raw& before, const Raw& after, const QSet<QString>& skip) {
    std::vector<Table> out;
    for (const TableSchema* schema : AppDatabase::allTables()) {
        if (skip.contains(schema->sqlName)) continue;
        const TableShape shape = shapeOf(*schema);
        Table t{shape.name, shape.columns, shape.key, false, {}};
        QSet<QByteArray> held;
        for (const auto& row : readRows(before, t.name, t.columns)) held.insert(textOf(row));
        // Lets writeRows() skip the update attempt for a table that started empty.
        t.heldRows = !held.isEmpty();
        for (auto& row : readRows(after, t.name, t.columns))
            if (!held.contains(textOf(row))) t.rows.push_back(std::move(row));
        if (t.rows.empty()) continue;
        if (t.heldRows && t.key.isEmpty())
            std::fprintf(stderr, "table %s holds rows at the start but declares no key\n", qPrintable(t.name));
        out.push_back(std::move(t));
    }
    return out;
}

namespace {

// The reset comes whether or not the step worked, because the same statement is bound again for
// the next row.
bool stepDone(const Raw& raw, sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) std::fprintf(stderr, "raw write failed: %s\n", sqlite3_errmsg(raw.db));
    return rc == SQLITE_DONE;
}

} // namespace

// A positive perTransaction counts rows across tables; zero or less commits once per table. For
// tables of 3 and 4 rows, 5 commits after the fifth row and again after the last two, while 0
// commits after 3 and after 4. failed is only ever set to true, so the caller clears it first.
qint64 writeRows(const Raw& raw, const std::vector<Table>& tables, bool* failed, int perTransaction) {
    sqlite3_stmt* begin = raw.prepare(QStringLiteral("BEGIN"));
    sqlite3_stmt* commit = raw.prepare(QStringLiteral("COMMIT"));
    qint64 written = 0;
    int inTransaction = 0;
    for (const Table& t : tables) {
        QStringList sets, quoted, keyTests;
        std::vector<int> keyIndex;
        for (const QString& c : t.columns) {
            sets << u'"' + c + QStringLiteral("\" = ?");
            quoted << u'"' + c + u'"';
        }
        for (const QString& k : t.key) {
            keyTests << u'"' + k + QStringLiteral("\" = ?");
            keyIndex.push_back(int(t.columns.indexOf(k)));
        }
        sqlite3_stmt* update =
            t.heldRows && !t.key.isEmpty()
                ? raw.prepare(QStringLiteral("UPDATE \"%1\" SET %2 WHERE %3")
                                  .arg(t.name, sets.join(u','), keyTests.join(QStringLiteral(" AND "))))
                : nullptr;
        sqlite3_stmt* insert =
            raw.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                            .arg(t.name, quoted.join(u','),
                                 QStringList(qsizetype(t.columns.size()), QStringLiteral("?")).join(u',')));
        if (!insert) {
            *failed = true;
            continue;
        }
        for (const auto& row : t.rows) {
            // The transaction opens with its first row, so a table without rows starts none.
            if (inTransaction == 0) stepDone(raw, begin);
            bool updated = false;
            if (update) {
                // The new values come first and the key after them: with 5 columns and a key of 2,
                // parameters 1 to 5 are the values and 6 and 7 the key.
                for (int c = 0; c < int(row.size()); ++c) bind(update, c + 1, row[std::size_t(c)]);
                for (int k = 0; k < int(keyIndex.size()); ++k)
                    bind(update, int(row.size()) + k + 1, row[std::size_t(keyIndex[std::size_t(k)])]);
                if (!stepDone(raw, update)) *failed = true;
                // SQLite counts matched rows even when their values stay the same, so zero after a
                // completed update means that no row has this key. A null in the key matches
                // nothing either, and such a row is inserted.
                updated = sqlite3_changes(raw.db) > 0;
            }
            if (!updated) {
                for (int c = 0; c < int(row.size()); ++c) bind(insert, c + 1, row[std::size_t(c)]);
                if (!stepDone(raw, insert)) *failed = true;
            }
            ++written;
            if (++inTransaction == perTransaction) {
                stepDone(raw, commit);
                inTransaction = 0;
            }
        }
        if (perTransaction <= 0 && inTransaction > 0) {
            stepDone(raw, commit);
            inTransaction = 0;
        }
        if (update) sqlite3_finalize(update);
        sqlite3_finalize(insert);
    }
    if (inTransaction > 0) stepDone(raw, commit);
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    return written;
}

} // namespace raw_rows
