/*
 * Lays out two category trees, each three levels deep: one mirrors the cloud's catalogue and the
 * other belongs to the shop. Each table's columns are written once as a macro that takes X; the
 * declaration here and the definition in the source file both expand that list, so a column added
 * to it reaches both. Global nodes carry a nullable modification time, which
 * incomingTaxonomyVersionWins() weighs before a stored node is replaced. Shop nodes carry
 * is_synced and sync_error instead, tracking their own state row by row. Nodes of both trees are
 * marked deleted through is_deleted.
 */
#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>

#include "database/core/table.h"

// ---- Global taxonomy (a cache of the cloud's catalogue tree) --------------------------------------
//
// A node is identified within a vendor by the cloud's integer remote id, and a child names its parent
// by the parent's remote id. The pair (vendor_id, remote_id) is kept unique by the writers only.

#define QUARNO_COLUMNS_CATEGORIES(X)                                                                                   \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(remoteId, "remote_id", IntCol, "0", nullptr)                                                                     \
    X(name, "name", TextCol, "''", nullptr)                                                                            \
    X(description, "description", NullableTextCol, nullptr, nullptr)                                                   \
    X(lastModifiedAt, "last_modified_at", NullableDateTimeCol, nullptr, nullptr)                                       \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

// Each X row gives the member name, SQL name, column type, SQL default and an extra constraint,
// with nullptr for none. Defaults are SQL text, so an empty string is written with its own quotes.
// Apart from the row id, every column here has a default or accepts null, so an insert may leave
// out any of them, but a row without a remote id then holds 0. Children point at remote_id, not
// id: for a category with id 5 and remote_id 42, its sub categories store category_id 42.
// last_modified_at stays null when no time is known, which keeps that case apart from a real time.
QUARNO_DECLARE_TABLE(CategoriesTable, CategoryRow, CategoriesCompanion, QUARNO_COLUMNS_CATEGORIES, (), ())

#define QUARNO_COLUMNS_SUB_CATEGORIES(X)                                                                               \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(remoteId, "remote_id", IntCol, "0", nullptr)                                                                     \
    X(categoryId, "category_id", IntCol, "0", nullptr)                                                                 \
    X(name, "name", TextCol, "''", nullptr)                                                                            \
    X(description, "description", NullableTextCol, nullptr, nullptr)                                                   \
    X(lastModifiedAt, "last_modified_at", NullableDateTimeCol, nullptr, nullptr)                                       \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(SubCategoriesTable, SubCategoryRow, SubCategoriesCompanion, QUARNO_COLUMNS_SUB_CATEGORIES, (), ())

#define QUARNO_COLUMNS_PRODUCT_TYPES(X)                                                                                \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(remoteId, "remote_id", IntCol, "0", nullptr)                                                                     \
    X(subCategoryId, "sub_category_id", IntCol, "0", nullptr)                                                          \
    X(name, "name", TextCol, "''", nullptr)                                                                            \
    X(description, "description", NullableTextCol, nullptr, nullptr)                                                   \
    X(lastModifiedAt, "last_modified_at", NullableDateTimeCol, nullptr, nullptr)                                       \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(ProductTypesTable, ProductTypeRow, ProductTypesCompanion, QUARNO_COLUMNS_PRODUCT_TYPES, (), ())

// The attributes a product type's products can carry. Here last_modified_at is the last column.
#define QUARNO_COLUMNS_ATTRIBUTE_DEFINITIONS(X)                                                                        \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(remoteId, "remote_id", IntCol, "0", nullptr)                                                                     \
    X(productTypeId, "product_type_id", IntCol, "0", nullptr)                                                          \
    X(attrKey, "attr_key", TextCol, "''", nullptr)                                                                     \
    X(label, "label", TextCol, "''", nullptr)                                                                          \
    X(type, "type", TextCol, "''", nullptr)                                                                            \
    X(optionsJson, "options_json", NullableTextCol, nullptr, nullptr)                                                  \
    X(isRequired, "is_required", BoolCol, "0", nullptr)                                                                \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(lastModifiedAt, "last_modified_at", NullableDateTimeCol, nullptr, nullptr)

QUARNO_DECLARE_TABLE(AttributeDefinitionsTable, AttributeDefinitionRow, AttributeDefinitionsCompanion,
                     QUARNO_COLUMNS_ATTRIBUTE_DEFINITIONS, (), ())

// Whether an incoming version of a global node replaces what is stored: always when nothing is
// stored; never when the incoming version carries no time; otherwise when the stored row has no
// time or an earlier one (an equal time keeps the stored row).
bool incomingTaxonomyVersionWins(bool storedExists, const std::optional<QDateTime>& storedAt,
                                 const std::optional<QDateTime>& incomingAt);

// ---- Shop taxonomy (the shop's own tree) ---------------------------------------------------------
//
// A node is identified everywhere by its text remote id (a UUID); a child names its parent by the
// parent's local row id, and a node copied from the global tree names it by its server id as text.

#define QUARNO_COLUMNS_VENDOR_CATEGORIES(X)                                                                            \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(vendorId, "vendor_id", TextCol, nullptr, nullptr)                                                                \
    X(remoteId, "remote_id", NullableTextCol, nullptr, nullptr)                                                        \
    X(name, "name", TextCol, nullptr, nullptr)                                                                         \
    X(description, "description", NullableTextCol, nullptr, nullptr)                                                   \
    X(isCustom, "is_custom", BoolCol, "1", nullptr)                                                                    \
    X(globalCategoryId, "global_category_id", NullableTextCol, nullptr, nullptr)                                       \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(updatedAt, "updated_at", DateTimeCol, "0", nullptr)                                                              \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(syncError, "sync_error", NullableTextCol, nullptr, nullptr)

// Unlike the global tables, vendor_id and name have neither a default nor permission to be null,
// so an insert must name them; the child tables add their parent column to that. Children point at
// id here: for a category with id 5, its subcategories store category_id 5 whatever its remote id
// is. The parent row must therefore be inserted first, and a row id must not be carried over from
// another database. A new row starts as custom and unsynced unless the writer says otherwise. Two
// categories of one vendor may share a name, while subcategories under one parent may not.
QUARNO_DECLARE_TABLE(VendorCategoriesTable, VendorCategoryRow, VendorCategoriesCompanion,
                     QUARNO_COLUMNS_VENDOR_CATEGORIES, (), ())

#define QUARNO_COLUMNS_VENDOR_SUBCATEGORIES(X)                                                                         \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(vendorId, "vendor_id", TextCol, nullptr, nullptr)                                                                \
    X(categoryId, "category_id", IntCol, nullptr, nullptr)                                                             \
    X(remoteId, "remote_id", NullableTextCol, nullptr, nullptr)                                                        \
    X(name, "name", TextCol, nullptr, nullptr)                                                                         \
    X(description, "description", NullableTextCol, nullptr, nullptr)                                                   \
    X(isCustom, "is_custom", BoolCol, "1", nullptr)                                                                    \
    X(globalSubcategoryId, "global_subcategory_id", NullableTextCol, nullptr, nullptr)                                 \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(updatedAt, "updated_at", DateTimeCol, "0", nullptr)                                                              \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(syncError, "sync_error", NullableTextCol, nullptr, nullptr)

QUARNO_DECLARE_TABLE(VendorSubcategoriesTable, VendorSubcategoryRow, VendorSubcategoriesCompanion,
                     QUARNO_COLUMNS_VENDOR_SUBCATEGORIES, (), ())

#define QUARNO_COLUMNS_VENDOR_PRODUCT_TYPES(X)                                                                         \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(vendorId, "vendor_id", TextCol, nullptr, nullptr)                                                                \
    X(subcategoryId, "subcategory_id", IntCol, nullptr, nullptr)                                                       \
    X(remoteId, "remote_id", NullableTextCol, nullptr, nullptr)                                                        \
    X(name, "name", TextCol, nullptr, nullptr)                                                                         \
    X(description, "description", NullableTextCol, nullptr, nullptr)                                                   \
    X(isCustom, "is_custom", BoolCol, "1", nullptr)                                                                    \
    X(globalProductTypeId, "global_product_type_id", NullableTextCol, nullptr, nullptr)                                \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(updatedAt, "updated_at", DateTimeCol, "0", nullptr)                                                              \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(syncError, "sync_error", NullableTextCol, nullptr, nullptr)

QUARNO_DECLARE_TABLE(VendorProductTypesTable, VendorProductTypeRow, VendorProductTypesCompanion,
                     QUARNO_COLUMNS_VENDOR_PRODUCT_TYPES, (), ())

// Which shop nodes a product uses, by local row ids. Nothing in the system writes it; its one
// reader is productTypeIdsInUse(). The layer gives every table a partial-write record, so
// VendorTaxonomyUsagesCompanion exists, but no writer uses it.
#define QUARNO_COLUMNS_VENDOR_TAXONOMY_USAGES(X)                                                                       \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(vendorId, "vendor_id", TextCol, nullptr, nullptr)                                                                \
    X(categoryId, "category_id", NullableIntCol, nullptr, nullptr)                                                     \
    X(subcategoryId, "subcategory_id", NullableIntCol, nullptr, nullptr)                                               \
    X(productTypeId, "product_type_id", NullableIntCol, nullptr, nullptr)                                              \
    X(productId, "product_id", IntCol, nullptr, nullptr)                                                               \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)

QUARNO_DECLARE_TABLE(VendorTaxonomyUsagesTable, VendorTaxonomyUsageRow, VendorTaxonomyUsagesCompanion,
                     QUARNO_COLUMNS_VENDOR_TAXONOMY_USAGES, (), ())
