#pragma once

#include "database/tables/taxonomy_tables.h"
#include "models/shop_taxonomy.h"
#include "models/taxonomy_models.h"

// The cached nodes of the cloud's product tree. The records hold the cloud's ids only, so the local
// row id is never written.

struct CategoryMapper {
    static CategoriesCompanion toCompanion(const Category& category);
};
struct CategoryRowMapper {
    static Category toModel(const CategoryRow& row);
};

struct SubCategoryMapper {
    static SubCategoriesCompanion toCompanion(const SubCategory& subCategory);
};
struct SubCategoryRowMapper {
    static SubCategory toModel(const SubCategoryRow& row);
};

struct ProductTypeMapper {
    static ProductTypesCompanion toCompanion(const ProductType& productType);
};
struct ProductTypeRowMapper {
    static ProductType toModel(const ProductTypeRow& row);
};

struct AttributeDefinitionMapper {
    // A definition without options writes NULL; one with an empty option list writes "[]".
    static AttributeDefinitionsCompanion toCompanion(const AttributeDefinition& definition);
};
struct AttributeDefinitionRowMapper {
    // NULL options read as none; a damaged option text reads as an empty list.
    static AttributeDefinition toModel(const AttributeDefinitionRow& row);
};

// The shop's own tree as its screens hold it. Read only: the shop's tree is written by its service.
struct ShopTaxonomyRowMapper {
    static ShopCategory toModel(const VendorCategoryRow& row);
    static ShopSubcategory toModel(const VendorSubcategoryRow& row);
    static ShopProductType toModel(const VendorProductTypeRow& row);
};
