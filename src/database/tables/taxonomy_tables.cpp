/*
 * Supplies the definitions behind the taxonomy tables and the rule that picks between two versions
 * of a global node. Each table gets its SQL name, the column list from the header, and traits
 * naming its business key, unique keys and indexes. The global tables have plain indexes, so a
 * duplicate remote id is not stopped by the schema; the shop tables have unique keys instead.
 * incomingTaxonomyVersionWins() touches no table: the caller passes in what it found stored and
 * acts on the answer.
 */
#include "database/tables/taxonomy_tables.h"

#include "database/core/table_impl.h"

// Designated initializers must follow the order in which TableTraits declares its members, so keep
// uniqueKeys, businessKey, vendorScoped, indexes in that order when adding one. In the global tree
// each child table also indexes the column that names its parent, which serves lookups of all
// children under one node. The shop keys do not include is_deleted, so a row marked deleted still
// occupies its remote id and, below the top level, its name under that parent.
QUARNO_DEFINE_TABLE(CategoriesTable, CategoryRow, CategoriesCompanion, "Categories", "categories",
                    QUARNO_COLUMNS_CATEGORIES,
                    TableTraits{.businessKey = {CategoryRow::Columns::remoteId},
                                .vendorScoped = true,
                                .indexes = {{CategoryRow::Columns::remoteId}}})
QUARNO_DEFINE_TABLE(SubCategoriesTable, SubCategoryRow, SubCategoriesCompanion, "SubCategories", "sub_categories",
                    QUARNO_COLUMNS_SUB_CATEGORIES,
                    TableTraits{
                        .businessKey = {SubCategoryRow::Columns::remoteId},
                        .vendorScoped = true,
                        .indexes = {{SubCategoryRow::Columns::remoteId}, {SubCategoryRow::Columns::categoryId}}})
QUARNO_DEFINE_TABLE(ProductTypesTable, ProductTypeRow, ProductTypesCompanion, "ProductTypes", "product_types",
                    QUARNO_COLUMNS_PRODUCT_TYPES,
                    TableTraits{
                        .businessKey = {ProductTypeRow::Columns::remoteId},
                        .vendorScoped = true,
                        .indexes = {{ProductTypeRow::Columns::remoteId}, {ProductTypeRow::Columns::subCategoryId}}})
QUARNO_DEFINE_TABLE(AttributeDefinitionsTable, AttributeDefinitionRow, AttributeDefinitionsCompanion,
                    "AttributeDefinitions", "attribute_definitions", QUARNO_COLUMNS_ATTRIBUTE_DEFINITIONS,
                    TableTraits{.businessKey = {AttributeDefinitionRow::Columns::remoteId},
                                .vendorScoped = true,
                                .indexes = {{AttributeDefinitionRow::Columns::remoteId},
                                            {AttributeDefinitionRow::Columns::productTypeId}}})

QUARNO_DEFINE_TABLE(VendorCategoriesTable, VendorCategoryRow, VendorCategoriesCompanion, "VendorCategories",
                    "vendor_categories", QUARNO_COLUMNS_VENDOR_CATEGORIES,
                    TableTraits{
                        .uniqueKeys = {{VendorCategoryRow::Columns::vendorId, VendorCategoryRow::Columns::remoteId}},
                        .businessKey = {VendorCategoryRow::Columns::remoteId},
                        .vendorScoped = true})
QUARNO_DEFINE_TABLE(
    VendorSubcategoriesTable, VendorSubcategoryRow, VendorSubcategoriesCompanion, "VendorSubcategories",
    "vendor_subcategories", QUARNO_COLUMNS_VENDOR_SUBCATEGORIES,
    TableTraits{.uniqueKeys = {{VendorSubcategoryRow::Columns::vendorId, VendorSubcategoryRow::Columns::remoteId},
                               {VendorSubcategoryRow::Columns::vendorId, VendorSubcategoryRow::Columns::categoryId,
                                VendorSubcategoryRow::Columns::name}},
                .businessKey = {VendorSubcategoryRow::Columns::remoteId},
                .vendorScoped = true})
QUARNO_DEFINE_TABLE(
    VendorProductTypesTable, VendorProductTypeRow, VendorProductTypesCompanion, "VendorProductTypes",
    "vendor_product_types", QUARNO_COLUMNS_VENDOR_PRODUCT_TYPES,
    TableTraits{.uniqueKeys = {{VendorProductTypeRow::Columns::vendorId, VendorProductTypeRow::Columns::remoteId},
                               {VendorProductTypeRow::Columns::vendorId, VendorProductTypeRow::Columns::subcategoryId,
                                VendorProductTypeRow::Columns::name}},
                .businessKey = {VendorProductTypeRow::Columns::remoteId},
                .vendorScoped = true})
QUARNO_DEFINE_TABLE(VendorTaxonomyUsagesTable, VendorTaxonomyUsageRow, VendorTaxonomyUsagesCompanion,
                    "VendorTaxonomyUsages", "vendor_taxonomy_usages", QUARNO_COLUMNS_VENDOR_TAXONOMY_USAGES,
                    TableTraits{.uniqueKeys = {{VendorTaxonomyUsageRow::Columns::vendorId,
                                                VendorTaxonomyUsageRow::Columns::categoryId,
                                                VendorTaxonomyUsageRow::Columns::subcategoryId,
                                                VendorTaxonomyUsageRow::Columns::productTypeId,
                                                VendorTaxonomyUsageRow::Columns::productId}},
                                .vendorScoped = true})

bool incomingTaxonomyVersionWins(bool storedExists, const std::optional<QDateTime>& storedAt,
                                 const std::optional<QDateTime>& incomingAt) {
    // Tested before the times, so a node seen for the first time is stored even when it carries no
    // time.
    if (!storedExists) return true;
    // Must precede the next test: when neither side has a time, the stored row stays.
    if (!incomingAt) return false;
    // From here the incoming time is known, and after this line both are, which makes the
    // dereferences below valid.
    if (!storedAt) return true;
    // Epoch milliseconds compare instants, whatever time zone each value is held in. Stored 1000
    // against incoming 1001 gives true; 1000 against 1000 gives false, so receiving the same
    // version twice changes nothing.
    return storedAt->toMSecsSinceEpoch() < incomingAt->toMSecsSinceEpoch();
}
