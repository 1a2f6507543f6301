#pragma once

// Checks shared by the tests of the user, staff and payroll tables: each table is described once as
// a list of expected columns, and the parameterised suite `StaffPayrollTableSchema` holds every
// declared column, the CREATE text, the key and the flag checks against it.

#include <gtest/gtest.h>

#include <vector>

#include "database/core/database_error.h"
#include "database/core/table_ops.h"
#include "support/fixtures.h"

struct ExpectedColumn {
    enum Kind { Plain, RowId, Key, Flag };
    const char* field;
    const char* sql;
    const char* type;  // TEXT, INTEGER or REAL
    bool notNull;
    const char* defaultLiteral;  // as declared, or nullptr
    Kind kind = Plain;
};

struct TableExpectation {
    const char* label;  // names the test instance
    const TableSchema& (*schema)();
    const char* sqlName;
    const char* declarationName;
    const char* rowName;
    const char* companionName;
    std::vector<ExpectedColumn> columns;
};

inline void PrintTo(const TableExpectation& t, std::ostream* os) { *os << t.label; }

// The SQL name a field name gives: each capital becomes "_" and its lower case, so acronyms split
// letter by letter (totalCTC -> total_c_t_c).
QString snakeCaseOf(const QString& fieldName);

class StaffPayrollTableSchema : public KeyedDatabaseTest, public ::testing::WithParamInterface<TableExpectation> {};

std::string tableLabel(const ::testing::TestParamInfo<TableExpectation>& info);

inline QDateTime epoch() { return QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime); }

// Inserts a record that names only its business key ("K-1") and expects the one stored row to read
// back as `expected` (whose id and key the caller leaves unset).
template <class Companion, class Row>
void expectKeyOnlyInsert(Database& db, Value<QString> Companion::*key, QString Row::*rowKey, Row expected) {
    SCOPED_TRACE(Row::schema().sqlName.toStdString());
    db.executeScript(Row::schema().createStatement());
    Companion c;
    c.*key = QStringLiteral("K-1");
    const qint64 id = sql::insert(db, c);
    const auto rows = sql::select<Row>(db);
    ASSERT_EQ(rows.size(), 1u);
    expected.id = id;
    expected.*rowKey = QStringLiteral("K-1");
    EXPECT_TRUE(rows[0] == expected) << "stored: " << rows[0].toString().toStdString()
                                     << "\nexpected: " << expected.toString().toStdString();
}

// The row-id upsert: a stored id updates that row; a record without an id is inserted, and one whose
// business key is already stored fails with the engine's UNIQUE error and changes nothing.
template <class Companion>
void expectRowIdUpsert(Database& db, Value<QString> Companion::*key) {
    const TableSchema& schema = Companion::schema();
    SCOPED_TRACE(schema.sqlName.toStdString());
    db.executeScript(schema.createStatement());
    const QString vendorOf = QStringLiteral("SELECT \"vendor_id\" FROM \"%1\" WHERE \"id\" = ?").arg(schema.sqlName);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(schema.sqlName);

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
        EXPECT_EQ(e.code(), 19) << "SQLITE_CONSTRAINT";
        EXPECT_TRUE(e.message().contains(QStringLiteral("UNIQUE"))) << e.message().toStdString();
    }
    EXPECT_EQ(db.queryScalar(vendorOf, {id}).toText(), QStringLiteral("V2"));
    EXPECT_EQ(db.queryScalar(count).integer(), 1);

    Companion unknownId;
    unknownId.id = id + 100;
    unknownId.*key = QStringLiteral("K-2");
    EXPECT_EQ(sql::upsertByRowId(db, unknownId), id + 100) << "an id that is not stored is inserted";
    EXPECT_EQ(db.queryScalar(count).integer(), 2);
}
