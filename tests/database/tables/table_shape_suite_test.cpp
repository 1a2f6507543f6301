// The tests each table instance of `TableShapeSuite` runs: the declared names, the CREATE text, the
// columns, the business key and the flag checks.

#include <algorithm>
#include <stdexcept>

#include "support/table_shape.h"

using namespace table_shape;

namespace {

// The SQL name a field name gives: each capital becomes "_" and its lower case, so acronyms split
// letter by letter (totalCTC -> total_c_t_c).
QString snakeCaseOf(const QString& fieldName) {
    // Works on the field name alone: staffId gives staff_id. There is no special case for a
    // leading capital, which would yield a leading underscore.
    QString out;
    for (const QChar ch : fieldName) {
        if (ch.isUpper()) {
            out += u'_';
            out += ch.toLower();
        } else {
            out += ch;
        }
    }
    return out;
}

// Returns a reference into the case's own column list, so it is valid only while that case lives.
// The throw makes an expectation without a key fail with a clear message.
const Column& keyOf(const TableCase& t) {
    for (const Column& c : t.columns)
        if (c.kind == Column::Key) return c;
    throw std::logic_error("expectation without a business key");
}

} // namespace

TEST_P(TableShapeSuite, NamesAndFieldsFollowTheDeclaration) {
    const TableCase& t = GetParam();
    const TableSchema& schema = t.schema();
    EXPECT_EQ(schema.sqlName, QLatin1String(t.sqlName));
    EXPECT_EQ(schema.declarationName, QLatin1String(t.declarationName));
    EXPECT_EQ(schema.rowTypeName, QLatin1String(t.rowName));
    EXPECT_EQ(schema.companionTypeName, QLatin1String(t.companionName));
    // The sizes must match before the loop, as it indexes both lists with the same i; a mere
    // EXPECT would let it run past the shorter one.
    ASSERT_EQ(schema.columns.size(), t.columns.size());
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnInfo& c = schema.columns[i];
        SCOPED_TRACE(t.columns[i].sqlName);
        ASSERT_TRUE(t.columns[i].fieldName);
        EXPECT_EQ(c.fieldName, QLatin1String(t.columns[i].fieldName));
        EXPECT_EQ(c.sqlName, QLatin1String(t.columns[i].sqlName));
        // Ties the schema's two names to each other, so a wrong SQL name fails even when the
        // expectation repeats it.
        EXPECT_EQ(c.sqlName, snakeCaseOf(c.fieldName)) << "the SQL name is the field name in snake case";
    }
}

TEST_P(TableShapeSuite, FreshTableHasTheExpectedColumns) { expectColumns(*db, GetParam().table()); }

TEST_P(TableShapeSuite, CreateStatementText) { expectCreateText(GetParam().table()); }

TEST_P(TableShapeSuite, BusinessKeyIsTheOnlyIndexAndTheOnlyRequiredColumn) {
    const TableCase& t = GetParam();
    expectUniqueIndexes(*db, t.table());
    expectRequiredOnInsert(t.table());

    // With an empty column map, an insert must report exactly the business key as missing, while
    // an update must report nothing, since it may leave out any column.
    const auto onInsert = validateColumnMap(t.schema(), {}, true);
    ASSERT_EQ(onInsert.size(), 1u);
    EXPECT_EQ(onInsert[0].fieldName, QLatin1String(keyOf(t).fieldName));
    EXPECT_TRUE(validateColumnMap(t.schema(), {}, false).empty());
}

TEST_P(TableShapeSuite, FlagColumnsHoldOnlyZeroOrOne) {
    const TableCase& t = GetParam();
    // Without this count, a case that lists no flag could pass the flag check with nothing tested.
    EXPECT_GT(std::count_if(t.columns.begin(), t.columns.end(), [](const Column& c) { return c.kind == Column::Flag; }),
              0)
        << "every table has flags";
    expectFlagChecks(*db, t.table());
}

// Both inserts use K-1 but different vendors, so the key has to be refused whatever the vendor.
// Finding V1 afterwards shows that the second insert was rejected and did not replace the first
// row.
TEST_P(TableShapeSuite, SecondRowWithTheSameKeyIsRefused) {
    const TableCase& t = GetParam();
    db->executeScript(t.schema().createStatement());
    const QString insert = QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"vendor_id\") VALUES (?, ?)")
                               .arg(QLatin1String(t.sqlName), QLatin1String(keyOf(t).sqlName));
    db->execute(insert, {"K-1", "V1"});
    EXPECT_THROW(db->execute(insert, {"K-1", "V2"}), DatabaseException);
    const auto rows = db->query(QStringLiteral("SELECT \"vendor_id\" FROM \"%1\"").arg(QLatin1String(t.sqlName)));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(0).toText(), QStringLiteral("V1"));
}
