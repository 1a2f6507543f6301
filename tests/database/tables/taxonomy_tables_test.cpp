// The global and shop taxonomy tables and the taxonomy usage table: stored shape and defaults, the
// shop tables' unique keys and the rule of which version of a global node wins.

#include <gtest/gtest.h>

#include "database/core/table_ops.h"
#include "database/tables/taxonomy_tables.h"
#include "support/fixtures.h"
#include "support/table_shape.h"

using namespace table_shape::by_sql_name;

namespace {

// Gives each test the eight taxonomy tables, newly created from their schemas, four global ones
// and four belonging to shops. The tests read them back through the schema helpers or the sql
// functions. A table added to the taxonomy has to join the list in SetUp before a test here can
// insert into it.
class TaxonomyTables : public KeyedDatabaseTest {
protected:
    // The base SetUp comes first because the loop below already needs db.
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        for (const TableSchema* s :
             {&CategoryRow::schema(), &SubCategoryRow::schema(), &ProductTypeRow::schema(),
              &AttributeDefinitionRow::schema(), &VendorCategoryRow::schema(), &VendorSubcategoryRow::schema(),
              &VendorProductTypeRow::schema(), &VendorTaxonomyUsageRow::schema()})
            db->executeScript(s->createStatement());
    }
    qint64 rows(const char* table) { return rowCount(*db, QString::fromUtf8(table)); }
};

TEST_F(TaxonomyTables, FreshTablesHaveTheirColumnsAndIndexes) {
    // Builds the columns shared by the global category, sub-category and product type tables. A
    // null parent means a top-level node; otherwise the parent column goes between remote_id and
    // name, so "category_id" yields the row id, vendor_id, remote_id, category_id, name and so on.
    const auto node = [](const char* parent) {
        std::vector<Column> cols{rowId(), text("vendor_id"), integer("remote_id")};
        if (parent) cols.push_back(integer(parent));
        cols.insert(cols.end(),
                    {text("name"), optText("description"), optDate("last_modified_at"), flag("is_deleted")});
        return cols;
    };
    // The empty last member says that no table-wide unique key is expected; the last test on
    // inserts relies on that when it stores the same global pair twice.
    expectShape(*db, {CategoryRow::schema(), node(nullptr), {}});
    expectShape(*db, {SubCategoryRow::schema(), node("category_id"), {}});
    expectShape(*db, {ProductTypeRow::schema(), node("sub_category_id"), {}});
    expectShape(*db, {AttributeDefinitionRow::schema(),
                      {rowId(), text("vendor_id"), integer("remote_id"), integer("product_type_id"), text("attr_key"),
                       text("label"), text("type"), optText("options_json"), flag("is_required"), flag("is_deleted"),
                       optDate("last_modified_at")},
                      {}});

    // The shop counterpart of node. Here remote_id is optional text rather than an integer, and
    // the node carries a link to its global twin. The columns given a nullptr default are the ones
    // an insert has to supply: vendor_id, the parent if there is one, and name.
    const auto shopNode = [](const char* parent, const char* globalId) {
        std::vector<Column> cols{rowId(), text("vendor_id", nullptr)};
        if (parent) cols.push_back(integer(parent, nullptr));
        cols.insert(cols.end(), {optText("remote_id"), text("name", nullptr), optText("description"),
                                 flag("is_custom", "1"), optText(globalId), date("created_at"), date("updated_at"),
                                 flag("is_deleted"), flag("is_synced"), optText("sync_error")});
        return cols;
    };
    // Shared by the three shop node tables: a remote id may occur once per shop, so two shops can
    // hold the same one.
    const QStringList byRemote{QStringLiteral("vendor_id"), QStringLiteral("remote_id")};
    expectShape(*db, {VendorCategoryRow::schema(), shopNode(nullptr, "global_category_id"), {byRemote}});
    // The second key keeps names unique among siblings. Categories have no such key, which is why
    // two categories of one shop may share a name.
    expectShape(*db,
                {VendorSubcategoryRow::schema(),
                 shopNode("category_id", "global_subcategory_id"),
                 {byRemote, {QStringLiteral("vendor_id"), QStringLiteral("category_id"), QStringLiteral("name")}}});
    expectShape(*db,
                {VendorProductTypeRow::schema(),
                 shopNode("subcategory_id", "global_product_type_id"),
                 {byRemote, {QStringLiteral("vendor_id"), QStringLiteral("subcategory_id"), QStringLiteral("name")}}});
    // The key spans all five columns, and three of them may be NULL. That matters for repeats, as
    // the usage inserts in ShopUniqueKeysRefuseOnlyExactRepeats show.
    expectShape(*db, {VendorTaxonomyUsageRow::schema(),
                      {rowId(), text("vendor_id", nullptr), optInteger("category_id"), optInteger("subcategory_id"),
                       optInteger("product_type_id"), integer("product_id", nullptr), date("created_at")},
                      {{QStringLiteral("vendor_id"), QStringLiteral("category_id"), QStringLiteral("subcategory_id"),
                        QStringLiteral("product_type_id"), QStringLiteral("product_id")}}});

    // Pairs the fields that missingOnInsert reports for a table with the ones expected. They are
    // field names such as vendorId, not SQL column names.
    struct Required {
        const char* table;
        QStringList missing;
        QStringList expected;
    };
    // The global tables listed expect an empty list, since their columns have a default or accept
    // NULL. The shop tables need the owner, the parent where there is one, and the name; a usage
    // needs its shop and product, while its three taxonomy links may be left out.
    const std::vector<Required> required{
        {"categories", missingOnInsert<CategoriesTable>(), {}},
        {"attribute_definitions", missingOnInsert<AttributeDefinitionsTable>(), {}},
        {"vendor_categories", missingOnInsert<VendorCategoriesTable>(), {"vendorId", "name"}},
        {"vendor_subcategories", missingOnInsert<VendorSubcategoriesTable>(), {"vendorId", "categoryId", "name"}},
        {"vendor_product_types", missingOnInsert<VendorProductTypesTable>(), {"vendorId", "subcategoryId", "name"}},
        {"vendor_taxonomy_usages", missingOnInsert<VendorTaxonomyUsagesTable>(), {"vendorId", "productId"}},
    };
    for (const Required& r : required) EXPECT_EQ(r.missing, r.expected) << r.table;
}

// Each expected row starts as a default-built struct and gets only the inserted values, the new id
// and the defaults spelled out here. Comparing whole rows therefore also catches a schema default
// that drifts from the struct's initial value.
TEST_F(TaxonomyTables, MinimalInsertsTakeTheSchemaDefaults) {
    SubCategoriesCompanion sub;
    sub.remoteId = qint64(42);
    SubCategoryRow expectedSub;
    expectedSub.id = sql::insert(*db, sub);
    expectedSub.remoteId = 42;
    EXPECT_EQ(sql::select<SubCategoryRow>(*db), std::vector<SubCategoryRow>{expectedSub});

    AttributeDefinitionsCompanion attr;
    attr.remoteId = qint64(7);
    AttributeDefinitionRow expectedAttr;
    expectedAttr.id = sql::insert(*db, attr);
    expectedAttr.remoteId = 7;
    EXPECT_EQ(sql::select<AttributeDefinitionRow>(*db), std::vector<AttributeDefinitionRow>{expectedAttr});

    VendorProductTypesCompanion type;
    type.vendorId = QStringLiteral("V1");
    type.subcategoryId = qint64(3);
    type.name = QStringLiteral("Syrup");
    VendorProductTypeRow expectedType;
    expectedType.id = sql::insert(*db, type);
    expectedType.vendorId = QStringLiteral("V1");
    expectedType.subcategoryId = 3;
    expectedType.name = QStringLiteral("Syrup");
    // The schema marks a shop node as custom with a default of 1, and unset dates read back as the
    // epoch, so both have to be set on the expected row.
    expectedType.isCustom = true;
    expectedType.createdAt = expectedType.updatedAt = epoch();
    EXPECT_EQ(sql::select<VendorProductTypeRow>(*db), std::vector<VendorProductTypeRow>{expectedType});
}

// The inserts run in list order against one database, and each outcome depends on the rows
// accepted before it. Moving or removing an entry can change the result of later ones.
TEST_F(TaxonomyTables, ShopUniqueKeysRefuseOnlyExactRepeats) {
    struct Insert {
        const char* what;
        std::function<void()> run;
        bool accepted;
    };
    // Returns the insert as a closure to be run later. It captures by copy because vendor, remote
    // and name are parameters of this lambda and are gone by the time the loop calls run.
    const auto category = [&](const char* vendor, std::optional<QString> remote, const char* name) {
        return [=, this] {
            VendorCategoriesCompanion c;
            c.vendorId = QString::fromUtf8(vendor);
            c.remoteId = remote;
            c.name = QString::fromUtf8(name);
            sql::insert(*db, c);
        };
    };
    const auto subcategory = [&](const char* remote, qint64 parent, const char* name, bool deleted) {
        return [=, this] {
            VendorSubcategoriesCompanion c;
            c.vendorId = QStringLiteral("V1");
            c.remoteId = std::optional<QString>(QString::fromUtf8(remote));
            c.categoryId = parent;
            c.name = QString::fromUtf8(name);
            c.isDeleted = deleted;
            sql::insert(*db, c);
        };
    };
    const auto usage = [&](std::optional<qint64> typeId) {
        return [=, this] {
            VendorTaxonomyUsagesCompanion c;
            c.vendorId = QStringLiteral("V1");
            c.categoryId = std::optional<qint64>(1);
            c.subcategoryId = std::optional<qint64>(2);
            c.productTypeId = typeId;
            c.productId = qint64(9);
            sql::insert(*db, c);
        };
    };
    // NULLs count as distinct in a unique key, so rows without a remote id or product type can
    // repeat, while the full usage (V1, 1, 2, 5, 9) is refused the second time. A deleted row
    // still holds its name: "Tea" under parent 1 blocks a live "Tea" there, but not "tea", nor
    // "Tea" under parent 2.
    const std::vector<Insert> inserts{
        {"category R1", category("V1", QStringLiteral("R1"), "Food"), true},
        {"same remote id", category("V1", QStringLiteral("R1"), "Other"), false},
        {"same remote id, other shop", category("V2", QStringLiteral("R1"), "Food"), true},
        {"same name, no remote id", category("V1", std::nullopt, "Food"), true},
        {"another without remote id", category("V1", std::nullopt, "Food"), true},
        {"deleted sub-category", subcategory("S1", 1, "Tea", true), true},
        {"live namesake under the same parent", subcategory("S2", 1, "Tea", false), false},
        {"namesake in other letter case", subcategory("S3", 1, "tea", false), true},
        {"namesake under another parent", subcategory("S4", 2, "Tea", false), true},
        {"usage", usage(std::optional<qint64>(5)), true},
        {"same usage", usage(std::optional<qint64>(5)), false},
        {"usage without a product type", usage(std::nullopt), true},
        {"again without a product type", usage(std::nullopt), true},
    };
    for (const Insert& i : inserts) {
        if (i.accepted) {
            EXPECT_NO_THROW(i.run()) << i.what;
        } else {
            EXPECT_THROW(i.run(), DatabaseException) << i.what;
        }
    }
    // A refused insert must leave nothing behind: five categories less one refusal give 4, four
    // sub-categories less one give 3, and four usages less one give 3.
    EXPECT_EQ(rows("vendor_categories"), 4);
    EXPECT_EQ(rows("vendor_subcategories"), 3);
    EXPECT_EQ(rows("vendor_taxonomy_usages"), 3);

    // The global tables leave (vendor_id, remote_id) to their writers.
    CategoriesCompanion global;
    global.vendorId = QStringLiteral("V1");
    global.remoteId = qint64(1);
    sql::insert(*db, global);
    EXPECT_NO_THROW(sql::insert(*db, global));
}

// Needs no tables, as the rule is a plain function of whether a version is stored and the two
// optional times.
TEST(TaxonomyVersions, NewerIncomingVersionWins) {
    const QDateTime t = at(5000);
    struct Case {
        const char* what;
        bool stored;
        std::optional<QDateTime> storedAt, incomingAt;
        bool wins;
    };
    // With nothing stored the incoming version wins even without a time. Otherwise it must have a
    // time, and that time must be strictly later than the stored one or meet a stored version
    // without any. So t plus 1 ms wins, while t itself and t minus 1 ms lose, and a tie keeps what
    // is stored.
    const std::vector<Case> cases{
        {"nothing stored", false, std::nullopt, std::nullopt, true},
        {"incoming without a time", true, t, std::nullopt, false},
        {"stored without a time", true, std::nullopt, t, true},
        {"neither has a time", true, std::nullopt, std::nullopt, false},
        {"incoming newer", true, t, t.addMSecs(1), true},
        {"same time", true, t, t, false},
        {"incoming older", true, t, t.addMSecs(-1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(incomingTaxonomyVersionWins(c.stored, c.storedAt, c.incomingAt), c.wins) << c.what;
}

} // namespace
