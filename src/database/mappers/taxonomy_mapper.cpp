/*
 * Converts the nodes of two product trees. Categories, subcategories, product types and attribute
 * definitions go both ways, each level naming its parent by an id that is copied without checking
 * that the parent exists. The shop's own three levels are only read, through overloads chosen by
 * the row's type. Apart from the attribute options, which change between a list and JSON text,
 * values pass through unchanged.
 */
#include "database/mappers/taxonomy_mapper.h"

#include "database/mappers/list_decoder.h"

CategoriesCompanion CategoryMapper::toCompanion(const Category& n) {
    CategoriesCompanion c;
    c.vendorId = n.vendorId;
    c.remoteId = n.remoteId;
    c.name = n.name;
    c.description = n.description;
    c.lastModifiedAt = n.lastModifiedAt;
    c.isDeleted = n.isDeleted;
    return c;
}

// The row's local id is not carried over, so a caller that needs to find the node again has to use
// remoteId and vendorId.
Category CategoryRowMapper::toModel(const CategoryRow& r) {
    Category n;
    n.vendorId = r.vendorId;
    n.remoteId = r.remoteId;
    n.name = r.name;
    n.description = r.description;
    n.lastModifiedAt = r.lastModifiedAt;
    n.isDeleted = r.isDeleted;
    return n;
}

SubCategoriesCompanion SubCategoryMapper::toCompanion(const SubCategory& n) {
    SubCategoriesCompanion c;
    c.vendorId = n.vendorId;
    c.remoteId = n.remoteId;
    // The parent link; a subcategory is written without its category being loaded or saved, so the
    // order of saving is left to the caller.
    c.categoryId = n.categoryId;
    c.name = n.name;
    c.description = n.description;
    c.lastModifiedAt = n.lastModifiedAt;
    c.isDeleted = n.isDeleted;
    return c;
}

SubCategory SubCategoryRowMapper::toModel(const SubCategoryRow& r) {
    SubCategory n;
    n.vendorId = r.vendorId;
    n.remoteId = r.remoteId;
    n.categoryId = r.categoryId;
    n.name = r.name;
    n.description = r.description;
    n.lastModifiedAt = r.lastModifiedAt;
    n.isDeleted = r.isDeleted;
    return n;
}

ProductTypesCompanion ProductTypeMapper::toCompanion(const ProductType& n) {
    ProductTypesCompanion c;
    c.vendorId = n.vendorId;
    c.remoteId = n.remoteId;
    c.subCategoryId = n.subCategoryId;
    c.name = n.name;
    c.description = n.description;
    c.lastModifiedAt = n.lastModifiedAt;
    c.isDeleted = n.isDeleted;
    return c;
}

ProductType ProductTypeRowMapper::toModel(const ProductTypeRow& r) {
    ProductType n;
    n.vendorId = r.vendorId;
    n.remoteId = r.remoteId;
    n.subCategoryId = r.subCategoryId;
    n.name = r.name;
    n.description = r.description;
    n.lastModifiedAt = r.lastModifiedAt;
    n.isDeleted = r.isDeleted;
    return n;
}

AttributeDefinitionsCompanion AttributeDefinitionMapper::toCompanion(const AttributeDefinition& d) {
    AttributeDefinitionsCompanion c;
    c.vendorId = d.vendorId;
    c.remoteId = d.remoteId;
    c.productTypeId = d.productTypeId;
    c.attrKey = d.attrKey;
    c.label = d.label;
    c.type = d.type;
    // This encoder and the decoder in toModel have to stay a matching pair: the variants without
    // OrNull would lose the difference between having no options and having an empty list of them.
    c.optionsJson = mappers::encodeStringListOrNull(d.options);
    c.isRequired = d.isRequired;
    c.isDeleted = d.isDeleted;
    c.lastModifiedAt = d.lastModifiedAt;
    return c;
}

AttributeDefinition AttributeDefinitionRowMapper::toModel(const AttributeDefinitionRow& r) {
    AttributeDefinition d;
    d.vendorId = r.vendorId;
    d.remoteId = r.remoteId;
    d.productTypeId = r.productTypeId;
    d.attrKey = r.attrKey;
    d.label = r.label;
    d.type = r.type;
    d.options = mappers::decodeStringListOrNull(r.optionsJson);
    d.isRequired = r.isRequired;
    d.isDeleted = r.isDeleted;
    d.lastModifiedAt = r.lastModifiedAt;
    return d;
}

// Unlike the cloud nodes above, the shop's nodes keep the local row id.
ShopCategory ShopTaxonomyRowMapper::toModel(const VendorCategoryRow& r) {
    // The values are matched by position, not by name. Neighbours such as name and description, or
    // isDeleted and isSynced, could be swapped and still compile, so a change in the order of the
    // struct's members has to be followed here.
    return ShopCategory{r.id, r.name, r.description, r.isCustom, r.globalCategoryId, r.isDeleted, r.isSynced};
}

ShopSubcategory ShopTaxonomyRowMapper::toModel(const VendorSubcategoryRow& r) {
    // The second value is the parent category's id, which the category level above does not have;
    // the rest keeps the same order.
    return ShopSubcategory{r.id,       r.categoryId,          r.name,      r.description,
                           r.isCustom, r.globalSubcategoryId, r.isDeleted, r.isSynced};
}

ShopProductType ShopTaxonomyRowMapper::toModel(const VendorProductTypeRow& r) {
    // Here the second value is the parent subcategory's id, and the global id refers to a product
    // type.
    return ShopProductType{r.id,       r.subcategoryId,       r.name,      r.description,
                           r.isCustom, r.globalProductTypeId, r.isDeleted, r.isSynced};
}
