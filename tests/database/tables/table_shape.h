#pragma once

// Checks a declared table against the columns, keys and flag checks it is expected to have, on the
// table as SQLite sees it after the CREATE statement ran.

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "database/core/database.h"
#include "database/core/table.h"

namespace table_shape {

struct ExpectedColumn {
    const char* sqlName;
    const char* fieldName;
    const char* type;      // TEXT, INTEGER or REAL
    bool notNull;
    const char* dflt;      // the DEFAULT literal as written, nullptr for none
    bool flag = false;     // a boolean: CHECK ("name" IN (0, 1))
};

inline ExpectedColumn rowId() { return {"id", "id", "INTEGER", true, nullptr}; }
inline ExpectedColumn flag(const char* sqlName, const char* fieldName, const char* dflt) {
    return {sqlName, fieldName, "INTEGER", true, dflt, true};
}
inline ExpectedColumn date(const char* sqlName, const char* fieldName) {
    return {sqlName, fieldName, "INTEGER", true, "0"};
}

struct ExpectedTable {
    const TableSchema& schema;
    std::vector<ExpectedColumn> columns;
    std::vector<QStringList> uniqueSets;  // each sorted
};

// The column sets of the table's unique indexes, each sorted, in sorted order.
inline std::vector<QStringList> uniqueSets(Database& db, const QString& table) {
    std::vector<QStringList> sets;
    for (const ResultRow& index : db.query(QStringLiteral("PRAGMA index_list(\"%1\")").arg(table))) {
        if (index.find(QStringLiteral("unique"))->integer() != 1) continue;
        QStringList columns;
        const QString name = index.find(QStringLiteral("name"))->text();
        for (const ResultRow& c : db.query(QStringLiteral("PRAGMA index_info(\"%1\")").arg(name)))
            columns << c.find(QStringLiteral("name"))->text();
        columns.sort();
        sets.push_back(columns);
    }
    std::sort(sets.begin(), sets.end());
    return sets;
}

// Creates the table and compares what SQLite reports with `expected`. A boolean column is proven
// to refuse 2 on a row that holds only the required columns.
inline void expectShape(Database& db, const ExpectedTable& expected) {
    const TableSchema& schema = expected.schema;
    SCOPED_TRACE(schema.sqlName.toStdString());
    db.executeScript(schema.createStatement());

    const auto info = db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(schema.sqlName));
    ASSERT_EQ(info.size(), expected.columns.size());
    ASSERT_EQ(schema.columns.size(), expected.columns.size());
    QStringList required;
    for (std::size_t i = 0; i < info.size(); ++i) {
        const ExpectedColumn& want = expected.columns[i];
        const ResultRow& got = info[i];
        SCOPED_TRACE(want.sqlName);
        EXPECT_EQ(got.find(QStringLiteral("name"))->text(), QString::fromUtf8(want.sqlName));
        EXPECT_EQ(schema.columns[i].fieldName, QString::fromUtf8(want.fieldName));
        EXPECT_EQ(got.find(QStringLiteral("type"))->text(), QString::fromUtf8(want.type));
        EXPECT_EQ(got.find(QStringLiteral("notnull"))->integer(), want.notNull ? 1 : 0);
        const SqlValue* dflt = got.find(QStringLiteral("dflt_value"));
        if (want.dflt) {
            ASSERT_FALSE(dflt->isNull());
            EXPECT_EQ(dflt->text(), QString::fromUtf8(want.dflt));
        } else {
            EXPECT_TRUE(dflt->isNull()) << dflt->toText().toStdString();
        }
        const bool isRowId = QByteArray(want.sqlName) == "id";
        EXPECT_EQ(got.find(QStringLiteral("pk"))->integer(), isRowId ? 1 : 0);
        EXPECT_EQ(schema.columns[i].requiredOnInsert, want.notNull && !want.dflt && !isRowId);
        if (want.notNull && !want.dflt && !isRowId) required << QString::fromUtf8(want.sqlName);
    }
    EXPECT_EQ(uniqueSets(db, schema.sqlName), expected.uniqueSets);
    EXPECT_TRUE(schema.createStatement().contains(QStringLiteral("\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT")));

    QStringList quoted, marks;
    SqlParams values;
    for (const QString& c : required) {
        quoted << u'"' + c + u'"';
        marks << QStringLiteral("?");
        values.push_back(SqlValue(QStringLiteral("1")));
    }
    const QString insert = required.isEmpty()
                               ? QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(schema.sqlName)
                               : QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                     .arg(schema.sqlName, quoted.join(u','), marks.join(u','));
    const qint64 id = db.execute(insert, values).lastInsertRowId;
    for (const ExpectedColumn& c : expected.columns) {
        if (!c.flag) continue;
        SCOPED_TRACE(c.sqlName);
        const QString set = QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE \"id\" = ?").arg(schema.sqlName, c.sqlName);
        EXPECT_THROW(db.execute(set, {SqlValue(2), SqlValue(id)}), DatabaseException);
        EXPECT_EQ(db.execute(set, {SqlValue(1), SqlValue(id)}).changes, 1);
    }
    db.execute(QStringLiteral("DELETE FROM \"%1\"").arg(schema.sqlName));
}

// The fields an insert of an empty partial-write record reports missing, in column order.
template <class Table>
QStringList missingOnInsert() {
    QStringList fields;
    for (const IntegrityFailure& f : Table().validateIntegrity(typename Table::Companion(), true)) fields << f.fieldName;
    return fields;
}

inline QDateTime epoch() { return QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime); }

}  // namespace table_shape
