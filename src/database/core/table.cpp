#include "database/core/table.h"

#include "database/core/table_impl.h"

QString TableSchema::createStatement() const {
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + sqlName + QStringLiteral("\" (");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) sql += QStringLiteral(", ");
        sql += columns[i].declaration();
    }
    for (const QStringList& key : uniqueKeys) {
        QStringList quoted;
        for (const QString& name : key) quoted << u'"' + name + u'"';
        sql += QStringLiteral(", UNIQUE (") + quoted.join(QStringLiteral(", ")) + u')';
    }
    return sql + QStringLiteral(");");
}

const ColumnInfo* TableSchema::column(const QString& name) const {
    for (const ColumnInfo& c : columns)
        if (c.sqlName == name) return &c;
    return nullptr;
}

QString TableSchema::quotedColumnList(const std::vector<ColumnInfo>& columns) {
    QStringList names;
    for (const ColumnInfo& c : columns) names << u'"' + c.sqlName + u'"';
    return names.join(QStringLiteral(", "));
}

std::vector<IntegrityFailure> validateColumnMap(const TableSchema& schema, const ColumnMap& map, bool isInserting) {
    std::vector<IntegrityFailure> failures;
    for (const ColumnInfo& column : schema.columns) {
        if (column.hasConverter) continue;
        const ColumnEntry* entry = nullptr;
        for (const ColumnEntry& e : map)
            if (e.column == &column) {
                entry = &e;
                break;
            }
        if (entry) {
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

std::vector<ColumnRef> TableBase::primaryKey() const {
    std::vector<ColumnRef> refs;
    for (const ColumnInfo& c : m_schema->columns)
        if (c.isRowId) refs.push_back({&c, aliasedName()});
    return refs;
}

std::size_t TableBase::hash() const {
    return table_impl::combineHash(column_kinds::hashText(aliasedName()), column_kinds::hashText(m_schema->sqlName));
}

namespace table_impl {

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

std::size_t columnMapHash(const ColumnMap& map) {
    std::size_t seed = 0;
    for (const ColumnEntry& e : map) {
        seed = combineHash(seed, column_kinds::hashText(e.column->sqlName));
        seed = combineHash(seed, column_kinds::hashText(e.value.toText()));
    }
    return seed;
}

} // namespace table_impl
