#pragma once

// What SQLite reports for a freshly created catalogue or stock table: its columns (PRAGMA table_info)
// and its indexes (PRAGMA index_list with each index's columns in key order).

#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <vector>

#include "database/core/database.h"
#include "database/core/table.h"

namespace catalogue_shape {

struct Column {
    const char* name;
    const char* type;
    bool notNull;
    const char* dflt;  // the DEFAULT text as SQLite keeps it, nullptr for none
};

inline Column id() { return {"id", "INTEGER", true, nullptr}; }
inline Column text(const char* name, const char* dflt = "''") { return {name, "TEXT", true, dflt}; }
inline Column optText(const char* name) { return {name, "TEXT", false, nullptr}; }
inline Column integer(const char* name, const char* dflt = "0") { return {name, "INTEGER", true, dflt}; }
inline Column optInteger(const char* name) { return {name, "INTEGER", false, nullptr}; }
inline Column real(const char* name, const char* dflt = "0.0") { return {name, "REAL", true, dflt}; }
inline Column optReal(const char* name) { return {name, "REAL", false, nullptr}; }
inline Column flag(const char* name, const char* dflt = "0") { return {name, "INTEGER", true, dflt}; }
inline Column date(const char* name) { return {name, "INTEGER", true, "0"}; }
inline Column optDate(const char* name) { return {name, "INTEGER", false, nullptr}; }

// Creates the table from its declaration and compares table_info row by row, and the unique indexes
// (by auto-index name, each with its columns in key order). `id` must be the only primary-key column.
inline void expectFreshTable(Database& db, const TableSchema& schema, const std::vector<Column>& columns,
                             const std::vector<QStringList>& uniqueIndexes) {
    SCOPED_TRACE(schema.sqlName.toStdString());
    db.executeScript(schema.createStatement());
    const auto info = db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(schema.sqlName));
    ASSERT_EQ(info.size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& want = columns[i];
        const ResultRow& got = info[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(got.find(QStringLiteral("name"))->text(), QString::fromUtf8(want.name));
        EXPECT_EQ(got.find(QStringLiteral("type"))->text(), QString::fromUtf8(want.type));
        EXPECT_EQ(got.find(QStringLiteral("notnull"))->integer(), want.notNull ? 1 : 0);
        const SqlValue* dflt = got.find(QStringLiteral("dflt_value"));
        if (want.dflt) {
            EXPECT_EQ(dflt->toText(), QString::fromUtf8(want.dflt));
        } else {
            EXPECT_TRUE(dflt->isNull()) << dflt->toText().toStdString();
        }
        EXPECT_EQ(got.find(QStringLiteral("pk"))->integer(), i == 0 ? 1 : 0);
    }

    std::map<QString, QStringList> indexes;  // auto-index names sort in creation order
    for (const ResultRow& index : db.query(QStringLiteral("PRAGMA index_list(\"%1\")").arg(schema.sqlName))) {
        const QString name = index.find(QStringLiteral("name"))->text();
        EXPECT_EQ(index.find(QStringLiteral("unique"))->integer(), 1) << name.toStdString();
        EXPECT_EQ(index.find(QStringLiteral("origin"))->text(), QStringLiteral("u")) << name.toStdString();
        QStringList keyColumns;
        for (const ResultRow& c : db.query(QStringLiteral("PRAGMA index_info(\"%1\")").arg(name)))
            keyColumns << c.find(QStringLiteral("name"))->text();
        indexes[name] = keyColumns;
    }
    std::map<QString, QStringList> expected;
    for (std::size_t i = 0; i < uniqueIndexes.size(); ++i)
        expected[QStringLiteral("sqlite_autoindex_%1_%2").arg(schema.sqlName).arg(i + 1)] = uniqueIndexes[i];
    EXPECT_EQ(indexes, expected);
}

// The fields an insert of an empty partial-write record reports missing, in column order.
template <class Table>
QStringList missingOnInsert() {
    QStringList fields;
    for (const IntegrityFailure& f : Table().validateIntegrity(typename Table::Companion(), true)) fields << f.fieldName;
    return fields;
}

inline QDateTime epoch() { return QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime); }
inline QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime); }

}  // namespace catalogue_shape
