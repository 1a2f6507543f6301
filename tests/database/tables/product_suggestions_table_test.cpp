// The product suggestions table: its stored shape and defaults, the counted request, the active
// listing and its order.

#include <gtest/gtest.h>

#include "database/core/table_ops.h"
#include "database/tables/product_suggestions_table.h"
#include "support/fixtures.h"
#include "support/table_shape.h"

using namespace table_shape::by_sql_name;

namespace {

const QDateTime kNow = at(1765800000000LL);

class ProductSuggestions : public KeyedDatabaseTest {
protected:
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        db->executeScript(ProductSuggestionRow::schema().createStatement());
    }
    std::vector<ProductSuggestionRow> all() {
        return sql::select<ProductSuggestionRow>(*db, QStringLiteral("ORDER BY \"id\""));
    }
    void request(const char* name, qint64 atMs, const char* vendor = "V1") {
        upsertSuggestion(*db, QString::fromUtf8(vendor), QString::fromUtf8(name), 1.0, QStringLiteral("pcs"),
                         kNow.addMSecs(atMs));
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
    db->executeScript(QStringLiteral("DROP TABLE \"product_suggestions\""));
    expectShape(*db, {ProductSuggestionRow::schema(),
                      {rowId(), text("vendor_id"), text("suggested_name"), text("normalized_name"),
                       real("suggested_qty", "1.0"), text("suggested_unit", "'pcs'"), integer("request_count", "1"),
                       date("created_at"), date("last_seen_at"), flag("is_added_to_inventory"), flag("is_dismissed")},
                      {}});
    EXPECT_TRUE(missingOnInsert<ProductSuggestionsTable>().isEmpty());

    const qint64 rowId = sql::insert(*db, ProductSuggestionsCompanion());
    const ProductSuggestionRow expected{rowId, QString(), QString(), QString(), 1.0,  QStringLiteral("pcs"),
                                        1,     epoch(),   epoch(),   false,     false};
    EXPECT_EQ(all(), std::vector<ProductSuggestionRow>{expected});
}

TEST_F(ProductSuggestions, RepeatedRequestsOfOneNameCountOnTheFirstRequestsRow) {
    upsertSuggestion(*db, QStringLiteral("V1"), QStringLiteral("  Cough Syrup "), 2.5, QStringLiteral("bottle"), kNow);
    upsertSuggestion(*db, QStringLiteral("V1"), QStringLiteral("cough syrup"), 9.0, QStringLiteral("pcs"),
                     kNow.addSecs(60));
    upsertSuggestion(*db, QStringLiteral("V1"), QStringLiteral("COUGH SYRUP"), 1.0, QStringLiteral("pcs"),
                     kNow.addSecs(120));
    const auto rows = all();
    ASSERT_EQ(rows.size(), 1u);
    const ProductSuggestionRow expected{rows[0].id,
                                        QStringLiteral("V1"),
                                        QStringLiteral("  Cough Syrup "),
                                        QStringLiteral("cough syrup"),
                                        2.5,
                                        QStringLiteral("bottle"),
                                        3,
                                        kNow,
                                        kNow.addSecs(120),
                                        false,
                                        false};
    EXPECT_EQ(rows[0], expected) << rows[0].toString().toStdString();

    // Another shop, and nobody signed in, count apart.
    request("Cough Syrup", 0, "V2");
    request("Cough Syrup", 0, "");
    request("cough syrup", 1, "");
    EXPECT_EQ(countActiveSuggestions(*db, QStringLiteral("V1")), 1);
    EXPECT_EQ(countActiveSuggestions(*db, QStringLiteral("V2")), 1);
    const auto anonymous = activeSuggestions(*db, QString());
    ASSERT_EQ(anonymous.size(), 1u);
    EXPECT_EQ(anonymous[0].requestCount, 2);
}

TEST_F(ProductSuggestions, AClosedSuggestionKeepsItsCountAndTheNextRequestStartsAfresh) {
    struct Case {
        const char* what;
        void (*close)(Database&, qint64);
        bool dismissed, added;
    };
    const std::vector<Case> cases{
        {"dismissed", markSuggestionDismissed, true, false},
        {"added to the catalogue", markSuggestionAddedToInventory, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->execute(QStringLiteral("DELETE FROM \"product_suggestions\""));
        request("Ghee", 0);
        request("Ghee", 1);
        const qint64 closedId = all().at(0).id;
        c.close(*db, closedId);
        EXPECT_EQ(countActiveSuggestions(*db, QStringLiteral("V1")), 0);
        request("ghee", 2);

        const auto rows = all();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].id, closedId);
        EXPECT_EQ(rows[0].requestCount, 2);
        EXPECT_EQ(rows[0].lastSeenAt, kNow.addMSecs(1));
        EXPECT_EQ(rows[0].isDismissed, c.dismissed);
        EXPECT_EQ(rows[0].isAddedToInventory, c.added);
        EXPECT_EQ(rows[1].requestCount, 1);
        EXPECT_EQ(activeSuggestions(*db, QStringLiteral("V1")), std::vector<ProductSuggestionRow>{rows[1]});
    }
}

TEST_F(ProductSuggestions, ActiveListIsMostRequestedThenMostRecentlySeen) {
    const auto add = [&](const char* name, qint64 count, qint64 lastSeenMs) {
        ProductSuggestionsCompanion c;
        c.vendorId = QStringLiteral("V1");
        c.suggestedName = c.normalizedName = QString::fromUtf8(name);
        c.requestCount = count;
        c.lastSeenAt = kNow.addMSecs(lastSeenMs);
        return sql::insert(*db, c);
    };
    add("three", 3, 900);
    add("five-earlier", 5, 100);
    add("five-later", 5, 200);
    markSuggestionDismissed(*db, add("dismissed", 9, 0));
    QStringList order;
    for (const auto& r : activeSuggestions(*db, QStringLiteral("V1"))) order << r.suggestedName;
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("five-later"), QStringLiteral("five-earlier"), QStringLiteral("three")}));
    EXPECT_EQ(countActiveSuggestions(*db, QStringLiteral("V1")), 3);
}

TEST_F(ProductSuggestions, TwoActiveRowsOfOneNameFailTheRequestAndWriteNothing) {
    for (int i = 0; i < 2; ++i) {
        ProductSuggestionsCompanion c;
        c.vendorId = QStringLiteral("V1");
        c.normalizedName = QStringLiteral("ghee");
        sql::insert(*db, c);
    }
    const auto before = all();
    EXPECT_THROW(request("Ghee", 5), AppException);
    EXPECT_EQ(all(), before);
}

} // namespace
