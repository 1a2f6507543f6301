/*
 * Takes categories, subcategories, product types and attribute definitions from model to companion
 * to stored row and back, on the database helpers of the shared fixture. A trip is judged mainly
 * by mapping the model read back into a companion again and comparing it with the one first
 * inserted. Companions must carry all columns but the id, so that an update can also clear a
 * value. For attribute options the tests also look at the raw column, because a missing list, an
 * empty list and damaged text must each be read in a defined way.
 */
#include "database/mappers/taxonomy_mapper.h"

#include "support/mapper_test_support.h"

namespace {

using namespace mapper_tests;

class TaxonomyMapperTest : public MapperTest {};

TEST_F(TaxonomyMapperTest, NodesRoundTripAndClearTheirDescription) {
    Category category;
    category.vendorId = kVendor;
    category.remoteId = 7;
    category.name = QStringLiteral("Medicines");
    category.description = QStringLiteral("Everything on prescription");
    category.lastModifiedAt = at(1765800000321);
    category.isDeleted = true;
    const CategoriesCompanion c = CategoryMapper::toCompanion(category);
    // The id is the one column that may be missing. Any other absent column would keep its old
    // value in an update without notice.
    EXPECT_EQ(absentColumns(c), QStringList{QStringLiteral("id")});
    const qint64 categoryRow = insert(c);
    // Comparing whole companions checks all the columns at once, the deleted flag included, and a
    // column added later is covered without a new line here.
    EXPECT_EQ(CategoryMapper::toCompanion(CategoryRowMapper::toModel(read<CategoryRow>(categoryRow))), c);

    category.description.reset();
    category.lastModifiedAt.reset();
    // Both fields held values in the insert above, so finding them empty afterwards proves that
    // the update wrote NULL over them.
    updateRow(categoryRow, CategoryMapper::toCompanion(category));
    const Category cleared = CategoryRowMapper::toModel(read<CategoryRow>(categoryRow));
    EXPECT_EQ(cleared.description, std::nullopt);
    EXPECT_EQ(cleared.lastModifiedAt, std::nullopt);

    SubCategory sub;
    sub.vendorId = kVendor;
    sub.remoteId = 70;
    // The parent is named by its remote id, 7, and not by the local row id that the insert
    // returned. The product type below points to 70 in the same way.
    sub.categoryId = 7;
    sub.name = QStringLiteral("Tablets");
    sub.lastModifiedAt = at(1765800000654);
    const SubCategoriesCompanion s = SubCategoryMapper::toCompanion(sub);
    EXPECT_EQ(absentColumns(s), QStringList{QStringLiteral("id")});
    const SubCategory subBack = SubCategoryRowMapper::toModel(read<SubCategoryRow>(insert(s)));
    EXPECT_EQ(SubCategoryMapper::toCompanion(subBack), s);
    // The parent id is also checked on the model itself. Two mappers that mixed up a field in the
    // same way in both directions would still give equal companions.
    EXPECT_EQ(subBack.categoryId, 7);

    ProductType type;
    type.vendorId = kVendor;
    type.remoteId = 700;
    type.subCategoryId = 70;
    type.name = QStringLiteral("Analgesic");
    type.description = QStringLiteral("Pain relief");
    const ProductTypesCompanion t = ProductTypeMapper::toCompanion(type);
    EXPECT_EQ(absentColumns(t), QStringList{QStringLiteral("id")});
    const ProductType typeBack = ProductTypeRowMapper::toModel(read<ProductTypeRow>(insert(t)));
    EXPECT_EQ(ProductTypeMapper::toCompanion(typeBack), t);
    EXPECT_EQ(typeBack.subCategoryId, 70);
}

TEST_F(TaxonomyMapperTest, AttributeOptionsKeepNoneApartFromEmpty) {
    // A case without storedText expects NULL in the column, which is a different state from the
    // text [] of an empty list.
    struct Case {
        const char* name;
        std::optional<QStringList> options;
        std::optional<QString> storedText;
    };
    const std::vector<Case> cases = {
        {"no option list", std::nullopt, std::nullopt},
        {"empty option list", QStringList{}, QStringLiteral("[]")},
        {"options", QStringList{QStringLiteral("red"), QStringLiteral("say \"blue\"")},
         QStringLiteral("[\"red\",\"say \\\"blue\\\"\"]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AttributeDefinition d;
        d.vendorId = kVendor;
        d.remoteId = 11;
        d.productTypeId = 700;
        d.attrKey = QStringLiteral("colour");
        d.label = QStringLiteral("Colour");
        d.type = QStringLiteral("select");
        d.options = c.options;
        d.isRequired = true;
        d.lastModifiedAt = at(1765800000999);
        const AttributeDefinitionsCompanion companion = AttributeDefinitionMapper::toCompanion(d);
        EXPECT_EQ(absentColumns(companion), QStringList{QStringLiteral("id")});
        // The cases share one table and the same remote id and key, so the row id returned here is
        // what keeps their reads apart.
        const qint64 rowId = insert(companion);
        const SqlValue raw = stored(QStringLiteral("attribute_definitions"), QStringLiteral("options_json"), rowId);
        if (c.storedText) {
            // This must be an ASSERT: it ends the test before text is asked of a NULL value.
            ASSERT_FALSE(raw.isNull());
            EXPECT_EQ(raw.text(), *c.storedText);
        } else {
            EXPECT_TRUE(raw.isNull());
        }
        const AttributeDefinition back = AttributeDefinitionRowMapper::toModel(read<AttributeDefinitionRow>(rowId));
        EXPECT_EQ(back.options, c.options);
        EXPECT_EQ(AttributeDefinitionMapper::toCompanion(back), companion);
    }
}

TEST_F(TaxonomyMapperTest, DamagedOptionTextReadsAsAnEmptyList) {
    AttributeDefinition d;
    d.vendorId = kVendor;
    d.attrKey = QStringLiteral("size");
    const qint64 rowId = insert(AttributeDefinitionMapper::toCompanion(d));
    // The mapper writes only whole arrays, so the cut-off text has to be put in by plain SQL.
    db().execute(QStringLiteral("UPDATE \"attribute_definitions\" SET \"options_json\" = '[\"S\",' WHERE \"id\" = ?"),
                 {SqlValue(rowId)});
    const AttributeDefinition back = AttributeDefinitionRowMapper::toModel(read<AttributeDefinitionRow>(rowId));
    // The result is a list that is present but empty, not a missing one, and the readable "S"
    // before the break is not rescued.
    EXPECT_EQ(back.options, std::optional<QStringList>(QStringList{}));
    EXPECT_EQ(back.attrKey, QStringLiteral("size"));
}

} // namespace
