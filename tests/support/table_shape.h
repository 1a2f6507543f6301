#pragma once

// Checks a declared table against the table it is expected to be: its CREATE text, the columns,
// keys and flag checks SQLite reports once that text ran, and what a plain insert stores.

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "database/core/database.h"
#include "database/core/database_error.h"
#include "database/core/table.h"
#include "database/core/table_ops.h"
#include "support/fixtures.h"

namespace table_shape {

struct Column {
    enum Kind {
        Plain,
        RowId, // PRIMARY KEY AUTOINCREMENT
        Key,   // UNIQUE on the column alone
        Flag,  // a boolean: CHECK ("name" IN (0, 1))
    };
    const char* sqlName;
    const char* fieldName; // nullptr: the field name is not compared
    const char* type;      // TEXT, INTEGER or REAL
    bool notNull;
    const char* dflt; // the DEFAULT literal as written, nullptr for none
    Kind kind = Plain;
};

struct Table {
    const TableSchema& schema;
    std::vector<Column> columns;
    // The table-level unique keys, each in key order, in the order they are declared. A Key
    // column is a unique key of its own and is not listed here.
    std::vector<QStringList> uniqueKeys;
};

// Shorthands for the column shapes the tables use over and over.
inline Column rowId() { return {"id", "id", "INTEGER", true, nullptr, Column::RowId}; }
inline Column key(const char* sqlName, const char* fieldName) {
    return {sqlName, fieldName, "TEXT", true, nullptr, Column::Key};
}
inline Column text(const char* sqlName, const char* fieldName, const char* dflt = "''") {
    return {sqlName, fieldName, "TEXT", true, dflt};
}
inline Column optText(const char* sqlName, const char* fieldName) {
    return {sqlName, fieldName, "TEXT", false, nullptr};
}
inline Column real(const char* sqlName, const char* fieldName, const char* dflt = "0.0") {
    return {sqlName, fieldName, "REAL", true, dflt};
}
inline Column optReal(const char* sqlName, const char* fieldName) {
    return {sqlName, fieldName, "REAL", false, nullptr};
}
inline Column integer(const char* sqlName, const char* fieldName, const char* dflt = "0") {
    return {sqlName, fieldName, "INTEGER", true, dflt};
}
inline Column optInteger(const char* sqlName, const char* fieldName) {
    return {sqlName, fieldName, "INTEGER", false, nullptr};
}
// A date-time stored as epoch ms: 0 (the epoch) when not given.
inline Column date(const char* sqlName, const char* fieldName) { return integer(sqlName, fieldName); }
inline Column optDate(const char* sqlName, const char* fieldName) { return optInteger(sqlName, fieldName); }
inline Column flag(const char* sqlName, const char* fieldName, const char* dflt = "0") {
    return {sqlName, fieldName, "INTEGER", true, dflt, Column::Flag};
}

// The same shorthands for tables described by SQL names alone (their field names are not compared),
// with the checks beside them.
namespace by_sql_name {
inline Column key(const char* sqlName) { return table_shape::key(sqlName, nullptr); }
inline Column text(const char* sqlName, const char* dflt = "''") { return table_shape::text(sqlName, nullptr, dflt); }
inline Column optText(const char* sqlName) { return table_shape::optText(sqlName, nullptr); }
inline Column real(const char* sqlName, const char* dflt = "0.0") { return table_shape::real(sqlName, nullptr, dflt); }
inline Column optReal(const char* sqlName) { return table_shape::optReal(sqlName, nullptr); }
inline Column integer(const char* sqlName, const char* dflt = "0") {
    return table_shape::integer(sqlName, nullptr, dflt);
}
inline Column optInteger(const char* sqlName) { return table_shape::optInteger(sqlName, nullptr); }
inline Column date(const char* sqlName) { return table_shape::date(sqlName, nullptr); }
inline Column optDate(const char* sqlName) { return table_shape::optDate(sqlName, nullptr); }
inline Column flag(const char* sqlName, const char* dflt = "0") { return table_shape::flag(sqlName, nullptr, dflt); }
} // namespace by_sql_name

// The CREATE statement `table` describes, as the schema must write it.
QString createStatementOf(const Table& table);
// The unique indexes SQLite keeps for `table`: each one's columns in key order, in index name order.
std::vector<QStringList> uniqueIndexes(Database& db, const QString& table);

// Each part of the shape on its own. Those given a database create the table first.
void expectCreateText(const Table& table);
void expectColumns(Database& db, const Table& table);
// Every index is a unique constraint's: one a Key column, in column order, then the table-level keys.
void expectUniqueIndexes(Database& db, const Table& table);
// Exactly the NOT NULL columns without a default (but the row id) must be named on insert.
void expectRequiredOnInsert(const Table& table);
// Each flag refuses 2 and takes 1, on a row that holds only the required columns. Leaves no row.
void expectFlagChecks(Database& db, const Table& table);
// All of the above.
void expectShape(Database& db, const Table& table);

// A table's expected shape together with the type names its declaration gives; the parameter of
// the suite `TableShapeSuite`, whose tests are in the database tests.
struct TableCase {
    const char* label; // names the test instance
    const TableSchema& (*schema)();
    const char* sqlName;
    const char* declarationName;
    const char* rowName;
    const char* companionName;
    std::vector<Column> columns;
    std::vector<QStringList> uniqueKeys = {};

    Table table() const { return {schema(), columns, uniqueKeys}; }
};

inline void PrintTo(const TableCase& t, std::ostream* os) { *os << t.label; }
std::string tableLabel(const ::testing::TestParamInfo<TableCase>& info);

class TableShapeSuite : public KeyedDatabaseTest, public ::testing::WithParamInterface<TableCase> {};

// The fields an insert of an empty partial-write record reports missing, in column order.
template <class TableType>
QStringList missingOnInsert() {
    QStringList fields;
    for (const IntegrityFailure& f : TableType().validateIntegrity(typename TableType::Companion(), true))
        fields << f.fieldName;
    return fields;
}

inline QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime); }
inline QDateTime epoch() { return at(0); }

qint64 rowCount(Database& db, const QString& table);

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

// Inserts a record that names only its business key ("K-1") and expects the one stored row to read
// back as `expected` (whose id and key the caller leaves unset).
template <class Companion, class Row>
void expectKeyOnlyInsert(Database& db, Value<QString> Companion::*key, QString Row::*rowKey, Row expected) {
    Companion c;
    c.*key = QStringLiteral("K-1");
    expected.*rowKey = QStringLiteral("K-1");
    expectInsertReadsBack(db, c, std::move(expected));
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
        EXPECT_TRUE(e.message().contains(QStringLiteral("\u2022 ") + keyField +
                                         QStringLiteral(": This value was required, but isn't present\n")))
            << e.message().toStdString();
    }
    EXPECT_EQ(rowCount(db, table), 0);

    sql::insert(db, make(QStringLiteral("V1"), QString())); // an empty key is a key
    sql::insert(db, make(QStringLiteral("V1"), QStringLiteral("K-1")));
    for (const QString& vendor : {QStringLiteral("V1"), QStringLiteral("V2")}) {
        try {
            sql::insert(db, make(vendor, QStringLiteral("K-1")));
            ADD_FAILURE() << "a second K-1 under " << vendor.toStdString() << " must be refused";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), DatabaseException::kConstraint);
        }
    }
    EXPECT_EQ(rowCount(db, table), 2);
    EXPECT_EQ(db.queryScalar(QStringLiteral("SELECT \"vendor_id\" FROM \"%1\" WHERE \"id\" = 2").arg(table)).toText(),
              QStringLiteral("V1"));
}

// The row-id upsert: a stored id updates that row; a record without an id is inserted, and one whose
// business key is already stored fails with the engine's UNIQUE error and changes nothing.
template <class Companion>
void expectRowIdUpsert(Database& db, Value<QString> Companion::*key) {
    const TableSchema& schema = Companion::schema();
    SCOPED_TRACE(schema.sqlName.toStdString());
    db.executeScript(schema.createStatement());
    const QString vendorOf = QStringLiteral("SELECT \"vendor_id\" FROM \"%1\" WHERE \"id\" = ?").arg(schema.sqlName);

    Companion first;
    first.*key = QStringLiteral("K-1");
    first.vendorId = QStringLiteral("V1");
    const qint64 id = sql::upsertByRowId(db, first);

    Companion update = first;
    update.id = id;
    update.vendorId = QStringLiteral("V2");
    EXPECT_EQ(sql::upsertByRowId(db, update), id);
    EXPECT_EQ(db.queryScalar(vendorOf, {id}).toText(), QStringLiteral("V2"));

    Companion clash = first;
    clash.vendorId = QStringLiteral("V3");
    try {
        sql::upsertByRowId(db, clash);
        ADD_FAILURE() << "a stored business key without its row id must be refused";
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.code(), DatabaseException::kConstraint);
        EXPECT_TRUE(e.message().contains(QStringLiteral("UNIQUE"))) << e.message().toStdString();
    }
    EXPECT_EQ(db.queryScalar(vendorOf, {id}).toText(), QStringLiteral("V2"));
    EXPECT_EQ(rowCount(db, schema.sqlName), 1);

    Companion unknownId;
    unknownId.id = id + 100;
    unknownId.*key = QStringLiteral("K-2");
    EXPECT_EQ(sql::upsertByRowId(db, unknownId), id + 100) << "an id that is not stored is inserted";
    EXPECT_EQ(rowCount(db, schema.sqlName), 2);
}

// The rest of the helpers, for the tests that describe their columns by SQL name alone.
namespace by_sql_name {
using table_shape::at;
using table_shape::Column;
using table_shape::epoch;
using table_shape::expectShape;
using table_shape::missingOnInsert;
using table_shape::rowCount;
using table_shape::rowId;
using table_shape::Table;
} // namespace by_sql_name

} // namespace table_shape
