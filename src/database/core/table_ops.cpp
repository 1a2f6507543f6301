/*
 * Builds and runs the SQL statements for declared tables: inserts, updates, deletes, selects,
 * counts and the key conditions that upserts search by. The record templates in the header reduce
 * a record to a column map and call these functions, which write the text from the schema and bind
 * the values in the order of their marks. Inserts go through cached statements keyed by the
 * columns they name, while long key lists are split into chunks. A where argument comes without
 * its keyword, whereas a tail carries WHERE, ORDER BY and the rest itself.
 */
#include "database/core/table_ops.h"

#include <string_view>
#include <unordered_set>
#include <utility>

namespace sql {

namespace {
// Quotes inside the name are not doubled, so the name has to be a declared table or column name.
QString quoted(const QString& name) { return u'"' + name + u'"'; }
} // namespace

// checkedColumns passes the record's toString() here, so the message shows secret columns masked.
void throwInvalid(const QString& recordText, const std::vector<IntegrityFailure>& failures) {
    throw InvalidDataException(invalidDataMessage(recordText, failures));
}

namespace {
// The text of an INSERT naming `map`'s columns in its order (DEFAULT VALUES when it names none).
QString insertText(const TableSchema& schema, const ColumnMap& map) {
    QString sql = QStringLiteral("INSERT INTO \"") + schema.sqlName + u'"';
    if (map.empty()) return sql + QStringLiteral(" DEFAULT VALUES");
    // Names and marks grow in the same loop, so each column has one mark at its own position:
    // columns a and b give ("a", "b") VALUES (?, ?).
    QString marks;
    sql += QStringLiteral(" (");
    for (std::size_t i = 0; i < map.size(); ++i) {
        if (i > 0) {
            sql += QStringLiteral(", ");
            marks += QStringLiteral(", ");
        }
        sql += quoted(map[i].column->sqlName);
        marks += u'?';
    }
    return sql + QStringLiteral(") VALUES (") + marks + u')';
}

// Inserts are keyed by the set of columns they name, so the text is built once per shape; false
// when a column lies beyond what the key holds.
bool insertKey(const TableSchema& schema, const ColumnMap& map, Database::StatementKey* key) {
    *key = Database::StatementKey{&schema, 0, 0, 1};
    for (const ColumnEntry& e : map) {
        // Column 3 sets bit 3 of a, column 70 sets bit 6 of b, and column 130 makes the key
        // unusable. The bits tell which columns are named but not their order, so maps that share
        // a key must list them in the same order for the values to fit the cached text.
        const auto index = std::size_t(e.column - schema.columns.data());
        if (index < 64)
            key->a |= quint64(1) << index;
        else if (index < 128)
            key->b |= quint64(1) << (index - 64);
        else
            return false;
    }
    return true;
}
} // namespace

qint64 insertColumns(Database& db, const TableSchema& schema, const ColumnMap& map) {
    Database::StatementKey key;
    const bool keyed = insertKey(schema, map, &key);
    SqlParams params;
    params.reserve(map.size());
    // Values follow the map's order, the same order in which insertText writes the marks.
    for (const ColumnEntry& e : map) params.push_back(e.value);
    const auto build = [&]() { return insertText(schema, map); };
    // A column at index 128 or above has no bit in the key, and caching would mix up different
    // shapes, so the text is built and run afresh.
    if (!keyed) return db.execute(build(), params, schema.sqlName, ChangeKind::Insert).lastInsertRowId;
    return db.executeCached(key, build, params, schema.sqlName, ChangeKind::Insert).lastInsertRowId;
}

// The database and the schema are held by reference, so both must outlive this object.
RowInsert::RowInsert(Database& db, const TableSchema& schema)
    : m_db(db), m_schema(schema), m_slot(schema.columns.size(), 0) {
    ColumnMap named;
    for (std::size_t place = 0; place < schema.columns.size(); ++place) {
        if (schema.columns[place].isRowId) continue;
        // Slots skip the row id: for columns id, a, b they are 0, 0, 1. The row id's own slot
        // keeps its initial 0, which belongs to a, so at() must not be called with the row id's
        // place.
        m_slot[place] = named.size();
        named.push_back({&schema.columns[place], SqlValue()});
    }
    // run() has no uncached path, so a table the key cannot hold is refused here, as is one with
    // no column besides its row id. insertKey overwrites the whole key, so op has to be set after
    // it.
    if (!insertKey(schema, named, &m_key) || named.empty())
        throw AppException(QStringLiteral("No row insert of the table ") + schema.sqlName);
    // A statement of its own: its values are bound in the schema's order, whatever order a record's
    // insert of the same columns named them in.
    m_key.op = 5;
    // A column the caller never sets is still named and bound, as a default SqlValue; the column's
    // SQL default does not apply.
    m_params.resize(named.size());
    // Built now, while the columns are at hand; prepared at the first row.
    m_text = insertText(schema, named);
}

// Rows sent this way skip checkedColumns, so the caller answers for their values.
qint64 RowInsert::run() {
    return m_db
        .executeCached(
            m_key, [this] { return m_text; }, m_params, m_schema.sqlName, ChangeKind::Insert)
        .lastInsertRowId;
}

qint64 updateColumns(Database& db, const TableSchema& schema, const ColumnMap& map, const QString& where,
                     const SqlParams& whereParams) {
    // An UPDATE needs at least one assignment, so an empty map sends nothing and counts as no row
    // changed.
    if (map.empty()) return 0;
    QString sql = QStringLiteral("UPDATE \"") + schema.sqlName + QStringLiteral("\" SET ");
    SqlParams params;
    params.reserve(map.size() + whereParams.size());
    for (std::size_t i = 0; i < map.size(); ++i) {
        if (i > 0) sql += QStringLiteral(", ");
        sql += quoted(map[i].column->sqlName) + QStringLiteral(" = ?");
        params.push_back(map[i].value);
    }
    // An empty condition updates every row of the table.
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    // The SET marks come before those of the condition, so the condition's values go last: two
    // columns and an id bind as a, b, id.
    params.insert(params.end(), whereParams.begin(), whereParams.end());
    return db.execute(sql, params, schema.sqlName, ChangeKind::Update).changes;
}

// Returns the rows with their labels, so Row::read can check the order or look columns up by name.
std::vector<ResultRow> selectRows(Database& db, const TableSchema& schema, const QString& tail,
                                  const SqlParams& params) {
    QString sql = QStringLiteral("SELECT ") + schema.selectList() + QStringLiteral(" FROM \"") + schema.sqlName + u'"';
    if (!tail.isEmpty()) sql += u' ' + tail;
    return db.query(sql, params);
}

// Must select the same list as the schema's columns: the callbacks in the header read each view by
// position with readInOrder.
void selectRowsEach(Database& db, const TableSchema& schema, const QString& tail, const SqlParams& params,
                    const std::function<void(const RowView&)>& onRow) {
    QString sql = QStringLiteral("SELECT ") + schema.selectList() + QStringLiteral(" FROM \"") + schema.sqlName + u'"';
    if (!tail.isEmpty()) sql += u' ' + tail;
    db.queryEach(sql, params, onRow);
}

qint64 deleteRows(Database& db, const TableSchema& schema, const QString& where, const SqlParams& params) {
    QString sql = QStringLiteral("DELETE FROM \"") + schema.sqlName + u'"';
    // An empty condition deletes every row of the table.
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    return db.execute(sql, params, schema.sqlName, ChangeKind::Delete).changes;
}

QString placeholders(std::size_t count) {
    QString marks;
    // Three characters per mark is enough: 3 marks take 7 of the 9 reserved.
    marks.reserve(qsizetype(count) * 3);
    for (std::size_t i = 0; i < count; ++i) marks += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return marks;
}

std::vector<SqlValue> distinctValues(const std::vector<SqlValue>& values) {
    // Type tag + text keeps 1 and '1' apart. The keys are a few dozen short ids per read, hashed
    // as plain characters: Qt's seeded hash of each would cost more than the rest of the read.
    using Key = std::pair<int, QString>;
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            const std::u16string_view text(reinterpret_cast<const char16_t*>(k.second.utf16()),
                                           std::size_t(k.second.size()));
            // The type tag enters the hash as well, so the integer 1 and the text '1' normally
            // fall apart at once. A collision merges nothing, because the set compares the whole
            // pair.
            return std::hash<std::u16string_view>{}(text)*31 + std::size_t(k.first);
        }
    };
    std::vector<SqlValue> out;
    out.reserve(values.size());
    std::unordered_set<Key, KeyHash> seen;
    seen.reserve(values.size());
    // emplace reports true only for a key not seen before, so 1, '1', 1 gives 1, '1' in that
    // order.
    for (const SqlValue& v : values)
        if (seen.emplace(int(v.type()), v.toText()).second) out.push_back(v);
    return out;
}

std::vector<SqlValue> textValues(const QStringList& keys) {
    std::vector<SqlValue> out;
    out.reserve(std::size_t(keys.size()));
    for (const QString& k : keys) out.emplace_back(k);
    return out;
}

namespace {

// Each chunk of at most 500 of these distinct keys as the tail of a select and its parameters.
void forEachInChunk(const QString& column, const std::vector<SqlValue>& distinct, const QString& extraWhere,
                    const SqlParams& extraParams, const std::function<void(const QString&, const SqlParams&)>& run) {
    // 1200 keys run as 0 to 500, 500 to 1000 and 1000 to 1200. No keys means no statement at all,
    // so an empty IN list is never sent. An ORDER BY could hold only within a chunk, not across
    // them.
    for (std::size_t start = 0; start < distinct.size(); start += kInListChunk) {
        const std::size_t end = std::min(distinct.size(), start + kInListChunk);
        const QString marks = placeholders(end - start);
        // Each chunk starts from a fresh copy of the extra values, which come first because their
        // condition stands before the IN list.
        SqlParams params = extraParams;
        params.insert(params.end(), distinct.begin() + qsizetype(start), distinct.begin() + qsizetype(end));
        // Without the parentheses an OR in the extra condition would bind more loosely than the
        // AND, and rows outside the key list would match.
        QString where = extraWhere.isEmpty() ? QString() : u'(' + extraWhere + QStringLiteral(") AND ");
        where += quoted(column) + QStringLiteral(" IN (") + marks + u')';
        run(QStringLiteral("WHERE ") + where, params);
    }
}

} // namespace

void selectRowsInEach(Database& db, const TableSchema& schema, const QString& column, const std::vector<SqlValue>& keys,
                      const QString& extraWhere, const SqlParams& extraParams,
                      const std::function<void(const RowView&)>& onRow) {
    // Removing duplicates matters beyond size: a key at places 0 and 600 would fall into two
    // chunks and hand its rows to onRow twice.
    forEachInChunk(
        column, distinctValues(keys), extraWhere, extraParams,
        [&](const QString& tail, const SqlParams& params) { selectRowsEach(db, schema, tail, params, onRow); });
}

void selectColumnsInEach(Database& db, const TableSchema& schema, const QString& selectList, const QString& column,
                         const std::vector<SqlValue>& distinctKeys, const QString& extraWhere,
                         const SqlParams& extraParams, const std::function<void(const RowView&)>& onRow) {
    // The views carry the caller's columns, so onRow must read by the positions of selectList, not
    // the schema's.
    const QString head =
        QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + quoted(schema.sqlName) + u' ';
    forEachInChunk(column, distinctKeys, extraWhere, extraParams,
                   [&](const QString& tail, const SqlParams& params) { db.queryEach(head + tail, params, onRow); });
}

QString keyWhere(const TableSchema& schema, bool withVendor) {
    QStringList terms;
    // The vendor term comes first and the key columns follow in declared order; callers such as
    // getByKey must bind their values in that order.
    if (withVendor && schema.vendorScoped) terms << quoted(kVendorColumn) + QStringLiteral(" = ?");
    for (const QString& column : schema.businessKey) terms << quoted(column) + QStringLiteral(" = ?");
    if (terms.isEmpty()) throw AppException(QStringLiteral("Table %1 declares no business key").arg(schema.sqlName));
    return terms.join(QStringLiteral(" AND "));
}

QString changedSinceWhere(const TableSchema& schema) {
    // All three columns are used by the condition below, so a table without one of them is refused
    // before any SQL runs.
    if (!schema.column(kVendorColumn) || !schema.column(QStringLiteral("last_modified_at")) ||
        !schema.column(QStringLiteral("is_synced")))
        throw AppException(QStringLiteral("Table %1 does not travel in change sets").arg(schema.sqlName));
    // Binds the vendor id, then the time. The parentheses keep the OR inside the vendor's rows.
    // The comparison is strict: a synced row changed exactly at the given time is left out, while
    // an unsynced one is taken whatever its time.
    return QStringLiteral("\"vendor_id\" = ? AND (\"last_modified_at\" > ? OR \"is_synced\" = 0)");
}

// COUNT(*) gives one row even for an empty table, so there is always a scalar to read.
qint64 count(Database& db, const TableSchema& schema, const QString& where, const SqlParams& params) {
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + quoted(schema.sqlName);
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    return db.queryScalar(sql, params).integer();
}

std::optional<qint64> firstRowId(Database& db, const TableSchema& schema, const QString& where, const SqlParams& params,
                                 const QString& order) {
    // The condition is always appended, so it must not be empty. Without an order, which matching
    // row comes first is up to the engine.
    QString sql = QStringLiteral("SELECT \"id\" FROM ") + quoted(schema.sqlName) + QStringLiteral(" WHERE ") + where;
    if (!order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + order;
    const auto rows = db.query(sql + QStringLiteral(" LIMIT 1"), params);
    if (rows.empty()) return std::nullopt;
    return rows.front().at(0).integer();
}

std::optional<std::pair<QString, SqlParams>> recordKey(const TableSchema& schema, const ColumnMap& map,
                                                       VendorScope scope) {
    // Gives null when the record does not name the column, which differs from a column named with
    // a NULL value. The pointer leads into map and is used only during this call.
    const auto valueOf = [&map](const QString& column) -> const SqlValue* {
        for (const ColumnEntry& e : map)
            if (e.column->sqlName == column) return &e.value;
        return nullptr;
    };
    QStringList terms;
    SqlParams params;
    // A scoped table takes the vendor into the condition when the record carries it; without it,
    // Required gives up and WhenPresent searches by the key alone.
    if (schema.vendorScoped) {
        if (const SqlValue* vendor = valueOf(kVendorColumn)) {
            terms << quoted(kVendorColumn) + QStringLiteral(" = ?");
            params.push_back(*vendor);
        } else if (scope == VendorScope::Required) {
            return std::nullopt;
        }
    }
    if (schema.businessKey.isEmpty()) return std::nullopt;
    for (const QString& column : schema.businessKey) {
        const SqlValue* value = valueOf(column);
        // One missing key column gives no condition at all, since a shorter one could match other
        // records. A key column present as NULL is bound, but = never matches NULL, so upsertByKey
        // then inserts.
        if (!value) return std::nullopt;
        terms << quoted(column) + QStringLiteral(" = ?");
        params.push_back(*value);
    }
    // Terms and values were added in pairs: vendor 7 and a key column sku of A1 give "vendor_id" =
    // ? AND "sku" = ? with 7, A1.
    return std::make_pair(terms.join(QStringLiteral(" AND ")), params);
}

} // namespace sql
