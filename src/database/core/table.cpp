/*
 * Builds table schemas, turns them into CREATE statements, and checks and hashes the values
 * written to them. makeTableSchema() comes first and prepares the index names and select list that
 * later calls only read. Before a write, validateColumnMap() collects failures, which
 * invalidDataMessage() turns into text. Column entries and references point at ColumnInfo objects
 * inside the schema's own vector, so that vector must not be changed or moved while they are in
 * use.
 */
#include "database/core/table.h"

#include <functional>

#include "database/core/table_impl.h"
#include "utils/app_exception.h"

QString TableSchema::createStatement() const {
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + sqlName + QStringLiteral("\" (");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) sql += QStringLiteral(", ");
        sql += columns[i].declaration();
    }
    // Each key becomes one clause after the columns: {"a", "b"} adds , UNIQUE ("a", "b").
    for (const QStringList& key : uniqueKeys) {
        QStringList quoted;
        for (const QString& name : key) quoted << u'"' + name + u'"';
        sql += QStringLiteral(", UNIQUE (") + quoted.join(QStringLiteral(", ")) + u')';
    }
    return sql + QStringLiteral(");");
}

// Gives a pointer into `columns`, or null for an unknown name; makeTableSchema() uses that null to
// catch misspelt traits.
const ColumnInfo* TableSchema::column(const QString& name) const {
    const int at = columnIndex(name);
    return at < 0 ? nullptr : &columns[std::size_t(at)];
}

int TableSchema::columnIndex(QStringView sqlName) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].sqlName == sqlName) return int(i);
    return -1;
}

QStringList TableSchema::createIndexStatements() const {
    QStringList statements;
    for (const SecondaryIndex& index : indexes) {
        QStringList quoted;
        for (const QString& name : index.columns) quoted << u'"' + name + u'"';
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS \"") + index.name + QStringLiteral("\" ON \"") +
                          sqlName + QStringLiteral("\" (") + quoted.join(QStringLiteral(", ")) + QStringLiteral(");");
    }
    return statements;
}

TableSchema makeTableSchema(QString sqlName, QString declarationName, QString rowTypeName, QString companionTypeName,
                            std::vector<ColumnInfo> columns, TableTraits traits) {
    TableSchema s;
    s.sqlName = std::move(sqlName);
    s.declarationName = std::move(declarationName);
    s.rowTypeName = std::move(rowTypeName);
    s.companionTypeName = std::move(companionTypeName);
    s.columns = std::move(columns);
    s.uniqueKeys = std::move(traits.uniqueKeys);
    s.businessKey = std::move(traits.businessKey);
    s.vendorScoped = traits.vendorScoped;

    // A declaration that names a column it does not have is a programming error: fail at once.
    const auto requireColumns = [&s](const QStringList& names) {
        for (const QString& name : names)
            if (!s.column(name))
                throw AppException(QStringLiteral("Table %1 declares no column %2").arg(s.sqlName, name));
    };
    requireColumns(s.businessKey);
    if (s.vendorScoped) requireColumns({kVendorColumn});
    for (QStringList& columnSet : traits.indexes) {
        requireColumns(columnSet);
        // The parts of a braced list are evaluated left to right, so the name is joined before
        // columnSet is moved away. Table "orders" with {"vendor_id", "status"} gives
        // idx_orders_vendor_id_status.
        s.indexes.push_back({QStringLiteral("idx_") + s.sqlName + u'_' + columnSet.join(u'_'), std::move(columnSet)});
    }

    // Follows the order of `columns`, so place i in a selected row is columns[i]; columnIndex()
    // and readers by position depend on that.
    QStringList names;
    for (const ColumnInfo& c : s.columns) names << u'"' + c.sqlName + u'"';
    s.selectListText = names.join(QStringLiteral(", "));
    return s;
}

std::vector<IntegrityFailure> validateColumnMap(const TableSchema& schema, const ColumnMap& map, bool isInserting) {
    std::vector<IntegrityFailure> failures;
    // Each entry found by its column's place in the schema, the first of a column named twice: a
    // whole record's write names every column, and searching the map for each would be quadratic.
    std::vector<const ColumnEntry*> entries(schema.columns.size(), nullptr);
    const ColumnInfo* first = schema.columns.data();
    const ColumnInfo* end = first + schema.columns.size();
    // std::less orders pointers into different arrays consistently, which the plain < operator
    // does not promise; entries may point into another table's columns.
    const std::less<const ColumnInfo*> before;
    for (const ColumnEntry& e : map) {
        if (before(e.column, first) || !before(e.column, end)) continue; // another table's: never looked at
        // The range test above makes this subtraction valid: both pointers lie in the same vector,
        // and the difference is the column's place.
        const ColumnEntry*& entry = entries[std::size_t(e.column - first)];
        if (!entry) entry = &e;
    }
    // Walking the schema rather than the map gives the failures in column order, whatever order
    // the entries came in.
    for (std::size_t place = 0; place < schema.columns.size(); ++place) {
        const ColumnInfo& column = schema.columns[place];
        // Columns with a converter are exempt from both checks below.
        if (column.hasConverter) continue;
        const ColumnEntry* entry = entries[place];
        if (entry) {
            // A null given for a NOT NULL column fails on updates as well as inserts. A column
            // left out fails only on insert, so a partial update may name just what it changes.
            if (entry->value.isNull() && !column.nullable)
                failures.push_back({column.fieldName, integrity::kNotNullable});
        } else if (isInserting && column.requiredOnInsert) {
            failures.push_back({column.fieldName, integrity::kRequired});
        }
    }
    return failures;
}

QString invalidDataMessage(const QString& recordText, const std::vector<IntegrityFailure>& failures) {
    QString message = QStringLiteral("Sorry, ") + recordText + QStringLiteral(" cannot be used for that because: \n");
    for (const IntegrityFailure& f : failures)
        message += QStringLiteral("\u2022 ") + f.fieldName + QStringLiteral(": ") + f.reason + u'\n';
    return message;
}

std::vector<ColumnRef> TableBase::columns() const {
    std::vector<ColumnRef> refs;
    const QString name = aliasedName();
    for (const ColumnInfo& c : m_schema->columns) refs.push_back({&c, name});
    return refs;
}

// Only row id columns count, so a table without one gives an empty list, even if it has a business
// key.
std::vector<ColumnRef> TableBase::primaryKey() const {
    std::vector<ColumnRef> refs;
    for (const ColumnInfo& c : m_schema->columns)
        if (c.isRowId) refs.push_back({&c, aliasedName()});
    return refs;
}

// Built from the aliased name and the table's name, so two definitions that operator== calls equal
// also hash alike.
std::size_t TableBase::hash() const {
    return table_impl::combineHash(column_kinds::hashText(aliasedName()), column_kinds::hashText(m_schema->sqlName));
}

namespace table_impl {

// Matching is by name and case-sensitive. "api_key" is caught by its ending and "token_count" by
// containing "token", while "monkey" is not, since only "_key" or the whole name "key" counts.
bool isSecretColumn(const ColumnInfo& column) {
    static const QStringList exact = {
        QStringLiteral("password_hash"), QStringLiteral("pan_no"),         QStringLiteral("aadhar_no"),
        QStringLiteral("account_no"),    QStringLiteral("account_number"), QStringLiteral("ifsc_code"),
        QStringLiteral("upi_id"),        QStringLiteral("pf_account_no"),  QStringLiteral("esi_no"),
    };
    const QString& n = column.sqlName;
    return exact.contains(n) || n.contains(QLatin1String("token")) || n.contains(QLatin1String("secret")) ||
           n.contains(QLatin1String("password")) || n.endsWith(QLatin1String("_key")) || n == QLatin1String("key");
}

namespace {
// By value, as the maps compare: 0.0 and -0.0 are equal, so they hash alike.
std::size_t valueHash(const SqlValue& v) {
    switch (v.type()) {
    case SqlValue::Type::Null: return 0x9e3779b9u;
    case SqlValue::Type::Integer: return column_kinds::hashInteger(v.integer());
    case SqlValue::Type::Real: return column_kinds::hashDouble(v.real());
    case SqlValue::Type::Text: return column_kinds::hashText(v.text());
    case SqlValue::Type::Blob:
        // The view lets the bytes be hashed without copying the blob.
        return std::hash<std::string_view>{}(std::string_view(v.bytes().constData(), std::size_t(v.bytes().size())));
    }
    return 0;
}
} // namespace

// Folds each column's name and value into a running seed, in the map's order. An empty map gives
// 0.
std::size_t columnMapHash(const ColumnMap& map) {
    std::size_t seed = 0;
    for (const ColumnEntry& e : map) {
        seed = combineHash(seed, column_kinds::hashText(e.column->sqlName));
        seed = combineHash(seed, valueHash(e.value));
    }
    return seed;
}

} // namespace table_impl
