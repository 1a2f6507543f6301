#pragma once

// Checks shared by the tests of the invoice, party, return and challan tables: the table as SQLite
// reports it after its CREATE statement ran, what a minimal insert stores, and the business key.

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

#include "database/core/database.h"
#include "database/core/table_ops.h"

namespace document_tables {

struct Col {
    const char* name;
    const char* field;
    const char* type;
    bool notNull;
    const char* dflt;        // the DEFAULT literal, nullptr for none
    const char* constraint;  // nullptr for none
    bool flag = false;       // a boolean: CHECK ("name" IN (0, 1)) as its constraint
};

// Shorthands for the column shapes these tables use over and over.
inline Col key(const char* name, const char* field) { return {name, field, "TEXT", true, nullptr, "UNIQUE"}; }
inline Col text(const char* name, const char* field, const char* dflt = "''") {
    return {name, field, "TEXT", true, dflt, nullptr};
}
inline Col optText(const char* name, const char* field) { return {name, field, "TEXT", false, nullptr, nullptr}; }
inline Col real(const char* name, const char* field, const char* dflt = "0.0") {
    return {name, field, "REAL", true, dflt, nullptr};
}
inline Col optReal(const char* name, const char* field) { return {name, field, "REAL", false, nullptr, nullptr}; }
inline Col integer(const char* name, const char* field, const char* dflt = "0") {
    return {name, field, "INTEGER", true, dflt, nullptr};
}
inline Col stamp(const char* name, const char* field) { return integer(name, field); }
inline Col optStamp(const char* name, const char* field) { return {name, field, "INTEGER", false, nullptr, nullptr}; }
inline Col flag(const char* name, const char* field, const char* dflt = "0") {
    return {name, field, "INTEGER", true, dflt, nullptr, true};
}
inline Col rowId() { return {"id", "id", "INTEGER", true, nullptr, "PRIMARY KEY AUTOINCREMENT"}; }

struct Shape {
    const TableSchema& schema;
    std::vector<Col> columns;
    QStringList uniqueColumns;  // the single-column unique keys; no table here has a wider one
};

// The columns of each unique index of `table`, joined by "," and sorted.
inline QStringList uniqueIndexes(Database& db, const QString& table) {
    QStringList sets;
    for (const ResultRow& index : db.query(QStringLiteral("PRAGMA index_list(\"%1\")").arg(table))) {
        if (index.find(QStringLiteral("unique"))->integer() != 1) continue;
        QStringList columns;
        const QString name = index.find(QStringLiteral("name"))->text();
        for (const ResultRow& c : db.query(QStringLiteral("PRAGMA index_info(\"%1\")").arg(name)))
            columns << c.find(QStringLiteral("name"))->text();
        sets << columns.join(u',');
    }
    sets.sort();
    return sets;
}

// Creates the table on `db` and compares its CREATE text, PRAGMA table_info and unique indexes
// with `shape`.
inline void expectShape(Database& db, const Shape& shape) {
    const TableSchema& schema = shape.schema;
    SCOPED_TRACE(schema.sqlName.toStdString());

    QStringList declarations;
    for (const Col& c : shape.columns) {
        QString d = QStringLiteral("\"%1\" %2 %3").arg(QLatin1String(c.name), QLatin1String(c.type),
                                                      c.notNull ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
        if (c.dflt) d += QStringLiteral(" DEFAULT ") + QString::fromUtf8(c.dflt);
        if (c.constraint) d += u' ' + QString::fromUtf8(c.constraint);
        if (c.flag) d += QStringLiteral(" CHECK (\"%1\" IN (0, 1))").arg(QLatin1String(c.name));
        declarations << d;
    }
    EXPECT_EQ(schema.createStatement(), QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2);")
                                            .arg(schema.sqlName, declarations.join(QStringLiteral(", "))));

    db.executeScript(schema.createStatement());
    const auto info = db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(schema.sqlName));
    ASSERT_EQ(info.size(), shape.columns.size());
    ASSERT_EQ(schema.columns.size(), shape.columns.size());
    for (std::size_t i = 0; i < info.size(); ++i) {
        const Col& want = shape.columns[i];
        const ResultRow& got = info[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(got.find(QStringLiteral("name"))->text(), QLatin1String(want.name));
        EXPECT_EQ(schema.columns[i].fieldName, QLatin1String(want.field));
        EXPECT_EQ(got.find(QStringLiteral("type"))->text(), QLatin1String(want.type));
        EXPECT_EQ(got.find(QStringLiteral("notnull"))->integer(), want.notNull ? 1 : 0);
        const SqlValue* dflt = got.find(QStringLiteral("dflt_value"));
        if (want.dflt) EXPECT_EQ(dflt->toText(), QString::fromUtf8(want.dflt));
        else EXPECT_TRUE(dflt->isNull()) << dflt->toText().toStdString();
        EXPECT_EQ(got.find(QStringLiteral("pk"))->integer(), QLatin1String(want.name) == QLatin1String("id") ? 1 : 0);
    }
    QStringList wantUnique = shape.uniqueColumns;
    wantUnique.sort();
    EXPECT_EQ(uniqueIndexes(db, schema.sqlName), wantUnique);
}

inline QDateTime epoch() { return QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime); }

// Inserts `record` into a fresh table and expects the one stored row to read back as `expected`
// (its id filled in from the insert).
template <class Row, class Companion>
void expectInsertReadsBack(Database& db, const Companion& record, Row expected) {
    SCOPED_TRACE(Row::schema().sqlName.toStdString());
    db.executeScript(Row::schema().createStatement());
    expected.id = sql::insert(db, record);
    const auto rows = sql::select<Row>(db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0] == expected) << "stored:   " << rows[0].toString().toStdString()
                                     << "\nexpected: " << expected.toString().toStdString();
}

inline qint64 rowCount(Database& db, const QString& table) {
    return db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).integer();
}

// A table with a business key: an insert must name it, and a second row with the same key is
// refused under any vendor, leaving the first untouched. `make` builds a record of vendor and key.
template <class Companion>
void expectBusinessKey(Database& db, const QString& keyField,
                       const std::function<Companion(const QString& vendor, const QString& key)>& make) {
    const QString table = Companion::schema().sqlName;
    SCOPED_TRACE(table.toStdString());
    db.executeScript(Companion::schema().createStatement());

    try {
        sql::insert(db, Companion());
        ADD_FAILURE() << "an insert without the key must be refused";
    } catch (const InvalidDataException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\u2022 ") + keyField + QStringLiteral(": This value was required, but isn't present\n")))
            << e.message().toStdString();
    }
    EXPECT_EQ(rowCount(db, table), 0);

    sql::insert(db, make(QStringLiteral("V1"), QString()));  // an empty key is a key
    sql::insert(db, make(QStringLiteral("V1"), QStringLiteral("K-1")));
    for (const QString& vendor : {QStringLiteral("V1"), QStringLiteral("V2")}) {
        try {
            sql::insert(db, make(vendor, QStringLiteral("K-1")));
            ADD_FAILURE() << "a second K-1 under " << vendor.toStdString() << " must be refused";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
        }
    }
    EXPECT_EQ(rowCount(db, table), 2);
    EXPECT_EQ(db.queryScalar(QStringLiteral("SELECT \"vendor_id\" FROM \"%1\" WHERE \"id\" = 2").arg(table)).toText(),
              QStringLiteral("V1"));
}

}  // namespace document_tables
