// The product suggestions table: its stored shape and defaults, and the name under which requests
// are counted.

#include <gtest/gtest.h>

#include "database/core/table_ops.h"
#include "database/tables/product_suggestions_table.h"
#include "support/fixtures.h"
#include "support/table_shape.h"

using namespace table_shape::by_sql_name;

namespace {

const QDateTime kNow = at(1765800000000LL);

// The table is created here and not in each test, and only after the base SetUp has run, because
// createStatement() is executed through the db that the base fixture provides.
class ProductSuggestions : public KeyedDatabaseTest {
protected:
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        db->executeScript(ProductSuggestionRow::schema().createStatement());
    }
    // Ordering by id gives the rows in a fixed sequence, so a test can compare the whole vector at
    // once; one comparison then covers both the number of rows and their contents.
    std::vector<ProductSuggestionRow> all() {
        return sql::select<ProductSuggestionRow>(*db, QStringLiteral("ORDER BY \"id\""));
    }
};

TEST_F(ProductSuggestions, FreshTableAndItsCreateStatement) {
    EXPECT_EQ(ProductSuggestionRow::schema().createStatement(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"product_suggestions\" ("
                             "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                             "\"vendor_id\" TEXT NOT NULL DEFAULT '', "
                             "\"suggested_name\" TEXT NOT NULL DEFAULT '', "
                             "\"normalized_name\" TEXT NOT NULL DEFAULT '', "
                             "\"suggested_qty\" REAL NOT NULL DEFAULT 1.0, "
                             "\"suggested_unit\" TEXT NOT NULL DEFAULT 'pcs', "
                             "\"request_count\" INTEGER NOT NULL DEFAULT 1, "
                             "\"created_at\" INTEGER NOT NULL DEFAULT 0, "
                             "\"last_seen_at\" INTEGER NOT NULL DEFAULT 0, "
                             "\"is_added_to_inventory\" INTEGER NOT NULL DEFAULT 0 "
                             "CHECK (\"is_added_to_inventory\" IN (0, 1)), "
                             "\"is_dismissed\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_dismissed\" IN (0, 1)));"));
    // SetUp has already created the table, so it is dropped to let expectShape start without it.
    db->executeScript(QStringLiteral("DROP TABLE \"product_suggestions\""));
    // Defaults are given as SQL literal text, which is why pcs keeps its single quotes while 1.0
    // and 1 have none.
    expectShape(*db, {ProductSuggestionRow::schema(),
                      {rowId(), text("vendor_id"), text("suggested_name"), text("normalized_name"),
                       real("suggested_qty", "1.0"), text("suggested_unit", "'pcs'"), integer("request_count", "1"),
                       date("created_at"), date("last_seen_at"), flag("is_added_to_inventory"), flag("is_dismissed")},
                      {}});
    // An empty result means no column has to be supplied by the caller, which is what allows the
    // blank companion to be inserted below.
    EXPECT_TRUE(missingOnInsert<ProductSuggestionsTable>().isEmpty());

    // From here on the name hides the rowId() column helper used above.
    const qint64 rowId = sql::insert(*db, ProductSuggestionsCompanion());
    const ProductSuggestionRow expected{rowId, QString(), QString(), QString(), 1.0,  QStringLiteral("pcs"),
                                        1,     epoch(),   epoch(),   false,     false};
    EXPECT_EQ(all(), std::vector<ProductSuggestionRow>{expected});
}

TEST(ProductSuggestionNames, RequestsOfOneNameMeetUnderItsLowerCasedTrimmedForm) {
    EXPECT_EQ(normalizeSuggestionName(QStringLiteral("  Cough Syrup ")), QStringLiteral("cough syrup"));
    // Only the outer spaces go: the two inner spaces survive, so this spelling does not meet the
    // "cough syrup" of the line above.
    EXPECT_EQ(normalizeSuggestionName(QStringLiteral("COUGH  SYRUP")), QStringLiteral("cough  syrup"));
}

} // namespace
