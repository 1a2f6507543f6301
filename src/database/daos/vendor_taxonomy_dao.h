#pragma once

#include <QSet>
#include <optional>
#include <vector>

#include "database/daos/dao_base.h"

// The shop's own three-level taxonomy (category, sub-category, product type). Inserting, renaming or
// deleting a node through this object keeps the vendor's products attached to it in the same
// transaction.
class VendorTaxonomyDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // ---- Look-ups (soft-deleted rows included) ----
    std::optional<VendorCategoryRow> getCategoryByRemoteIdAny(const QString& vendorId, const QString& remoteId);
    std::optional<VendorSubcategoryRow> getSubcategoryByRemoteIdAny(const QString& vendorId, const QString& remoteId);
    std::optional<VendorProductTypeRow> getProductTypeByRemoteIdAny(const QString& vendorId, const QString& remoteId);
    std::optional<VendorCategoryRow> getCategoryById(qint64 id);
    std::optional<VendorSubcategoryRow> getSubcategoryById(qint64 id);
    std::optional<VendorProductTypeRow> getProductTypeById(qint64 id);

    // ---- Sync ----
    std::vector<VendorCategoryRow> getCategoriesModifiedSince(const QString& vendorId, const QDateTime& since);
    std::vector<VendorSubcategoryRow> getSubcategoriesModifiedSince(const QString& vendorId, const QDateTime& since);
    std::vector<VendorProductTypeRow> getProductTypesModifiedSince(const QString& vendorId, const QDateTime& since);
    std::vector<VendorCategoryRow> getUnsyncedCategories(const QString& vendorId);
    std::vector<VendorSubcategoryRow> getUnsyncedSubcategories(const QString& vendorId);
    std::vector<VendorProductTypeRow> getUnsyncedProductTypes(const QString& vendorId);
    // Marks every row of the remote id synced, whatever its vendor.
    void markCategorySynced(const QString& remoteId);
    void markSubcategorySynced(const QString& remoteId);
    void markProductTypeSynced(const QString& remoteId);

    // ---- Live lists ----
    std::vector<VendorCategoryRow> getCategoriesForVendor(const QString& vendorId);
    std::vector<VendorSubcategoryRow> getAllSubcategoriesForVendor(const QString& vendorId);
    std::vector<VendorSubcategoryRow> getSubcategoriesForCategory(const QString& vendorId, qint64 categoryId);
    std::vector<VendorProductTypeRow> getAllProductTypesForVendor(const QString& vendorId);
    std::vector<VendorProductTypeRow> getProductTypesForSubcategory(const QString& vendorId, qint64 subcategoryId);

    // ---- Writes ----
    // Inserts the node (its id is ignored) and, when it is live, attaches the vendor's products of
    // that name that are not yet attached at this level; gives the new row id.
    qint64 insertCategory(const VendorCategoryRow& row);
    qint64 insertSubcategory(const VendorSubcategoryRow& row);
    qint64 insertProductType(const VendorProductTypeRow& row);
    // Writes every non-null field of the node, or with `wholeRow` every field, a null as NULL (a
    // merged version replaces the stored node whole). A deleted node detaches its products (back to
    // "General"); a renamed one carries its products to the new name.
    void updateCategory(const VendorCategoryRow& row, bool wholeRow = false);
    void updateSubcategory(const VendorSubcategoryRow& row, bool wholeRow = false);
    void updateProductType(const VendorProductTypeRow& row, bool wholeRow = false);
    // Marks the node deleted and unsynced; its products stay as they are.
    void softDeleteCategory(qint64 id);
    void softDeleteSubcategory(qint64 id);
    void softDeleteProductType(qint64 id);

    // The most recently updated soft-deleted node of exactly this name (under the parent).
    std::optional<VendorCategoryRow> getSoftDeletedCategoryByName(const QString& vendorId, const QString& name);
    std::optional<VendorSubcategoryRow> getSoftDeletedSubcategoryByName(const QString& vendorId, qint64 categoryId,
                                                                        const QString& name);
    std::optional<VendorProductTypeRow> getSoftDeletedProductTypeByName(const QString& vendorId, qint64 subcategoryId,
                                                                        const QString& name);

    // Active, live products attached to the product type.
    qint64 countProductsUsingProductType(const QString& vendorId, qint64 productTypeId);
    QSet<qint64> getProductTypeIdsWithProductsForVendor(const QString& vendorId);
    // The product-type row ids that the vendor's active, live products point to.
    QSet<qint64> getProductTypeIdsUsedByProducts(const QString& vendorId);
};
