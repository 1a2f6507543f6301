#pragma once

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "database/core/database.h"
#include "database/core/row_view.h"
#include "database/core/table.h"

// Statements over declared tables. Every value is bound; the SQL text around them comes from the
// table declarations and from the fixed condition texts of the data-access objects.
namespace sql {

inline constexpr int kInListChunk = 500;

// The untemplated core.
qint64 insertColumns(Database& db, const TableSchema& schema, const ColumnMap& map);
qint64 updateColumns(Database& db, const TableSchema& schema, const ColumnMap& map, const QString& where,
                     const SqlParams& whereParams);
std::vector<ResultRow> selectRows(Database& db, const TableSchema& schema, const QString& tail,
                                  const SqlParams& params);
qint64 deleteRows(Database& db, const TableSchema& schema, const QString& where, const SqlParams& params);
// The same selects handing each row to `onRow` as it is stepped (the schema's columns in order).
void selectRowsEach(Database& db, const TableSchema& schema, const QString& tail, const SqlParams& params,
                    const std::function<void(const RowView&)>& onRow);
// Selects rows whose `column` is one of `keys`, handing each to `onRow`: the keys are de-duplicated
// (first place kept) and sent in chunks of 500 bound values; `extraWhere` is ANDed in, before the IN
// list's values.
void selectRowsInEach(Database& db, const TableSchema& schema, const QString& column, const std::vector<SqlValue>& keys,
                      const QString& extraWhere, const SqlParams& extraParams,
                      const std::function<void(const RowView&)>& onRow);
// The same for a select list of the caller's and keys it knows to be distinct (the values of a
// unique column), which are sent as they are.
void selectColumnsInEach(Database& db, const TableSchema& schema, const QString& selectList, const QString& column,
                         const std::vector<SqlValue>& distinctKeys, const QString& extraWhere,
                         const SqlParams& extraParams, const std::function<void(const RowView&)>& onRow);
// "?, ?, ?": one bound-value mark per value of an IN list.
QString placeholders(std::size_t count);
std::vector<SqlValue> distinctValues(const std::vector<SqlValue>& values);
std::vector<SqlValue> textValues(const QStringList& keys);
[[noreturn]] void throwInvalid(const QString& recordText, const std::vector<IntegrityFailure>& failures);

template <class Record>
ColumnMap checkedColumns(const Record& record, bool isInserting) {
    ColumnMap map = record.toColumns();
    const auto failures = validateColumnMap(Record::schema(), map, isInserting);
    if (!failures.empty()) throwInvalid(record.toString(), failures);
    return map;
}

// An INSERT naming every column of a table but its row id, for many rows of one shape (a restore
// writes a category's thousands): the caller sets each row's values in place, by the column's place
// in the schema, and runs it; no column map is built or checked per row, and the statement is the
// one `insert` prepares for a record naming the same columns. The values stay set from row to row
// until the caller sets them again.
class RowInsert {
public:
    RowInsert(Database& db, const TableSchema& schema);
    // The value of the schema's column at `place` (never the row id's).
    SqlValue& at(std::size_t place) { return m_params[m_slot[place]]; }
    // Inserts the row; gives its row id.
    qint64 run();

private:
    Database& m_db;
    const TableSchema& m_schema;
    Database::StatementKey m_key;
    std::vector<std::size_t> m_slot; // per column of the schema, its value's place
    SqlParams m_params;
    QString m_text;
};

// INSERT of the record's columns (DEFAULT VALUES when it has none); gives the new row id.
template <class Record>
qint64 insert(Database& db, const Record& record) {
    return insertColumns(db, Record::schema(), checkedColumns(record, true));
}

// UPDATE of the record's columns on the rows `where` selects; an empty record sends nothing and gives 0.
template <class Record>
qint64 update(Database& db, const Record& record, const QString& where, const SqlParams& params) {
    return updateColumns(db, Record::schema(), checkedColumns(record, false), where, params);
}

// UPDATE of the row of `rowId` with those of the record's fields whose values differ from `stored`,
// that same row as the caller read it: a column that keeps its value is not named, so the indexes
// over it are not rewritten. With nothing different the first field is still written, so the write
// is announced as before. Gives the rows changed.
template <class Record, class Row>
qint64 updateChangedByRowId(Database& db, const Record& record, const Row& stored, qint64 rowId) {
    const TableSchema& schema = Record::schema();
    const ColumnMap wanted = checkedColumns(record, false);
    std::vector<const SqlValue*> held(schema.columns.size(), nullptr);
    const ColumnMap storedColumns = stored.toColumns();
    for (const ColumnEntry& e : storedColumns) {
        const auto index = std::size_t(e.column - schema.columns.data());
        if (index < held.size()) held[index] = &e.value;
    }
    ColumnMap changed;
    for (const ColumnEntry& e : wanted) {
        const auto index = std::size_t(e.column - schema.columns.data());
        if (index >= held.size() || !held[index] || !(*held[index] == e.value)) changed.push_back(e);
    }
    if (changed.empty() && !wanted.empty()) changed.push_back(wanted.front());
    return updateColumns(db, schema, changed, QStringLiteral("\"id\" = ?"), {SqlValue(rowId)});
}

// SELECT every column; `tail` is what follows FROM "table" (WHERE ..., ORDER BY ..., LIMIT ...).
template <class Row>
std::vector<Row> select(Database& db, const QString& tail = QString(), const SqlParams& params = {}) {
    std::vector<Row> rows;
    selectRowsEach(db, Row::schema(), tail, params, [&rows](const RowView& r) { rows.push_back(Row::readInOrder(r)); });
    return rows;
}

// A read that must give one row or none; more than one fails with "Too many elements".
template <class Row>
std::optional<Row> selectSingle(Database& db, const QString& tail, const SqlParams& params = {}) {
    const auto rows = selectRows(db, Row::schema(), tail, params);
    if (rows.empty()) return std::nullopt;
    if (rows.size() > 1) throw AppException(QStringLiteral("Too many elements"));
    return Row::read(rows.front());
}

template <class Row>
std::vector<Row> selectIn(Database& db, const QString& column, const std::vector<SqlValue>& keys,
                          const QString& extraWhere = QString(), const SqlParams& extraParams = {}) {
    std::vector<Row> rows;
    selectRowsInEach(db, Row::schema(), column, keys, extraWhere, extraParams,
                     [&rows](const RowView& r) { rows.push_back(Row::readInOrder(r)); });
    return rows;
}

template <class Row>
std::vector<Row> selectIn(Database& db, const QString& column, const QStringList& keys,
                          const QString& extraWhere = QString(), const SqlParams& extraParams = {}) {
    return selectIn<Row>(db, column, textValues(keys), extraWhere, extraParams);
}

// Upsert by the row selected by `where`: the stored row's present fields are updated and its row id
// given back; with no such row the record is inserted. Runs as one transaction (or savepoint).
template <class Record>
qint64 upsertWhere(Database& db, const Record& record, const QString& where, const SqlParams& params) {
    return db.transaction([&]() -> qint64 {
        const auto found = db.query(QStringLiteral("SELECT \"id\" FROM \"") + Record::schema().sqlName +
                                        QStringLiteral("\" WHERE ") + where + QStringLiteral(" LIMIT 1"),
                                    params);
        if (!found.empty()) {
            const qint64 id = found.front().at(0).integer();
            update(db, record, where, params);
            return id;
        }
        return insert(db, record);
    });
}

// Upsert onto the first row `where` selects, for keys that are not unique: that row alone (by its row
// id) is updated and its row id given back; with no such row the record is inserted. One transaction.
template <class Record>
qint64 upsertFirst(Database& db, const Record& record, const QString& where, const SqlParams& params) {
    return db.transaction([&]() -> qint64 {
        const auto found = db.query(QStringLiteral("SELECT \"id\" FROM \"") + Record::schema().sqlName +
                                        QStringLiteral("\" WHERE ") + where + QStringLiteral(" LIMIT 1"),
                                    params);
        if (found.empty()) return insert(db, record);
        const qint64 id = found.front().at(0).integer();
        update(db, record, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
        return id;
    });
}

// Upsert by row id: an UPDATE of the present fields where the record's id is present and stored,
// otherwise an INSERT. A business key that clashes with another row fails with the engine's error
// and changes nothing.
template <class Record>
qint64 upsertByRowId(Database& db, const Record& record) {
    // The write is an insert that may turn into an update of its row: it is checked as the insert,
    // so a record without its business key never rewrites a stored row.
    checkedColumns(record, true);
    return db.transaction([&]() -> qint64 {
        if (record.id.present()) {
            const qint64 id = record.id.value();
            if (update(db, record, QStringLiteral("\"id\" = ?"), {SqlValue(id)}) > 0) return id;
        }
        return insert(db, record);
    });
}

// Upsert by row id that never makes a second copy of a record: the stored row named by the record's
// row id is updated; otherwise (no row id, or — with `keyEvenWithRowId` — one that names no row) the
// row `keyWhere` finds by the business key is updated, keeping its own row id; with neither the
// record is inserted. `scopeWhere` (e.g. the record's vendor) narrows both look-ups, so another
// shop's row is never rewritten. An empty `keyWhere` means there is no key to look for. Runs as one
// transaction or savepoint; gives the row id of the row written.
template <class Record>
qint64 upsertByRowIdOrKey(Database& db, Record record, const QString& keyWhere, const SqlParams& keyParams,
                          bool keyEvenWithRowId = true, const QString& scopeWhere = QString(),
                          const SqlParams& scopeParams = {}) {
    checkedColumns(record, true); // checked as the insert it stands for, as upsertByRowId
    const auto scoped = [&](const QString& where, SqlParams params) {
        if (scopeWhere.isEmpty()) return std::make_pair(where, params);
        params.insert(params.end(), scopeParams.begin(), scopeParams.end());
        return std::make_pair(u'(' + where + QStringLiteral(") AND ") + scopeWhere, params);
    };
    return db.transaction([&]() -> qint64 {
        const bool hadRowId = record.id.present();
        if (hadRowId) {
            const qint64 id = record.id.value();
            const auto [where, params] = scoped(QStringLiteral("\"id\" = ?"), {SqlValue(id)});
            if (update(db, record, where, params) > 0) return id;
        }
        if (!keyWhere.isEmpty() && (keyEvenWithRowId || !hadRowId)) {
            const auto [where, params] = scoped(keyWhere, keyParams);
            const auto found =
                db.query(QStringLiteral("SELECT \"id\" FROM \"") + Record::schema().sqlName +
                             QStringLiteral("\" WHERE ") + where + QStringLiteral(" ORDER BY \"id\" LIMIT 1"),
                         params);
            if (!found.empty()) {
                const qint64 id = found.front().at(0).integer();
                record.id = Value<qint64>();
                update(db, record, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
                return id;
            }
        }
        return insert(db, record);
    });
}

// ---- The query families every data-access object shares -------------------------------------------

// How an upsert by business key treats the record's vendor id.
enum class VendorScope {
    // A record without its vendor id is inserted as it is (most tables: a key of another shop is
    // then refused by its unique column instead of being rewritten).
    Required,
    // The vendor id narrows the look-up when the record carries one; without it the key alone does.
    WhenPresent,
};

// "vendor_id" = ? AND "<key>" = ?: the table's vendor column (when it is scoped) and its business key.
QString keyWhere(const TableSchema& schema, bool withVendor = true);
// "vendor_id" = ? AND ("last_modified_at" > ? OR "is_synced" = 0): what a change set carries.
QString changedSinceWhere(const TableSchema& schema);
// SELECT COUNT(*) FROM "table" [WHERE where].
qint64 count(Database& db, const TableSchema& schema, const QString& where = QString(), const SqlParams& params = {});
// The row id of the first row `where` selects (in `order` when given), or none.
std::optional<qint64> firstRowId(Database& db, const TableSchema& schema, const QString& where, const SqlParams& params,
                                 const QString& order = QString());

// The vendor's rows changed after `sinceMs`, or not yet synced; deleted rows included, so that
// deletions travel.
template <class Row>
std::vector<Row> changedSince(Database& db, const QString& vendorId, qint64 sinceMs) {
    return select<Row>(db, QStringLiteral("WHERE ") + changedSinceWhere(Row::schema()), {vendorId, sinceMs});
}

// The one row of the business key (the vendor's, for a scoped table): `values` are the vendor id
// first (scoped tables) and then the key's values in its column order.
template <class Row>
std::optional<Row> getByKey(Database& db, const SqlParams& values) {
    return selectSingle<Row>(db, QStringLiteral("WHERE ") + keyWhere(Row::schema()), values);
}

// The business-key condition of a record and its values; none when the record lacks a key field
// (or, with VendorScope::Required, its vendor id).
std::optional<std::pair<QString, SqlParams>> recordKey(const TableSchema& schema, const ColumnMap& map,
                                                       VendorScope scope);

// Upsert by business key: the stored row of the record's key is updated with the present fields and
// its row id given back; without one the record is inserted. A record that lacks its key is inserted
// as it is (and fails the insert check when the key is required). One transaction or savepoint.
template <class Record>
qint64 upsertByKey(Database& db, const Record& record, VendorScope scope = VendorScope::Required) {
    const auto key = recordKey(Record::schema(), record.toColumns(), scope);
    if (!key) return insert(db, record);
    return upsertWhere(db, record, key->first, key->second);
}

// Runs `write` for each record in list order inside one transaction of its own (a savepoint inside
// the caller's): a batch commits once, and a failure leaves none of it.
template <class Record, class Write>
void writeAll(Database& db, const std::vector<Record>& records, Write&& write) {
    if (records.empty()) return;
    db.transaction([&] {
        for (const Record& record : records) write(record);
    });
}

} // namespace sql
