#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "database/tables/taxonomy_tables.h"
#include "models/shop_taxonomy.h"

class AppDatabase;
class Clock;
class Database;
class ScannedPurchaseBooking;

// One change of the shop's tree, as the sync hook hears of it.
struct TaxonomyChange {
    QString operation; // "CREATE", "UPDATE" or "DELETE"
    QString table;     // "vendor_categories", "vendor_subcategories" or "vendor_product_types"
    qint64 rowId = 0;
};

// The one writer of the shop's own taxonomy on this terminal, made for the database that was open
// when it was made (and unusable once that database is closed). It creates categories,
// sub-categories and product types (restoring a soft-deleted node of the same parent and exact
// name), links them to nodes of the cloud's tree, renames product types and deletes them with the
// parents that become empty.
//
// Every write needs the signed-in user to be an active administrator; every refusal is thrown
// before anything is written (the taxonomy exceptions, or the permission failure). Each operation
// runs in one transaction (a savepoint inside the caller's); the sync hook hears of each change
// once the outermost transaction commits, never after a rollback. Times are the device's clock.
// Blocking; never on the GUI thread.
class VendorTaxonomyService {
public:
    struct Dependencies {
        std::weak_ptr<AppDatabase> database;
        QString vendorId;
        const Clock* deviceClock = nullptr;
        std::function<bool()> isActiveAdministrator;
        std::function<void(const TaxonomyChange&)> onSyncRequired;
    };

    explicit VendorTaxonomyService(Dependencies dependencies);

    const QString& vendorId() const { return m_deps.vendorId; }

    // ---- Reads (live nodes of the vendor) ----
    std::vector<VendorCategoryRow> getCategories();                           // by name
    std::vector<VendorSubcategoryRow> getSubcategories(qint64 categoryId);    // by name
    std::vector<VendorProductTypeRow> getProductTypes(qint64 subcategoryId);  // by name
    std::vector<VendorSubcategoryRow> getAllSubcategories();
    std::vector<VendorProductTypeRow> getAllProductTypes();
    // The product types the vendor's active, live products point to.
    QSet<qint64> getProductTypeIdsWithProducts();
    // The whole live tree as records (the categories by name) with the product types in use: what
    // the taxonomy screens show and choose from.
    ShopTree getShopTree();

    // ---- Writes ----
    VendorCategoryRow createCategory(const QString& name, bool syncImmediately = true);
    VendorSubcategoryRow createSubcategory(qint64 categoryId, const QString& name,
                                           const std::optional<QString>& description = std::nullopt,
                                           const std::optional<QString>& globalSubcategoryId = std::nullopt,
                                           bool syncImmediately = true);
    VendorProductTypeRow createProductType(const QString& name, qint64 subcategoryId,
                                           const std::optional<QString>& description = std::nullopt,
                                           const std::optional<QString>& globalProductTypeId = std::nullopt);

    // The same three creates for a caller that made its own check in place of the administrator's:
    // a scanned bill's booking adds the nodes its new products need by name under its
    // "procurement_add" right. Only that caller can make the key.
    class CallerChecked {
        friend class ScannedPurchaseBooking;
        CallerChecked() = default;
    };
    VendorCategoryRow createCategory(const QString& name, const CallerChecked&);
    VendorSubcategoryRow createSubcategory(qint64 categoryId, const QString& name, const CallerChecked&);
    VendorProductTypeRow createProductType(const QString& name, qint64 subcategoryId, const CallerChecked&);
    // The shop's category of that name linked to the cloud category, made or restored when there is
    // none. Name and link only: nothing below it is copied.
    VendorCategoryRow copyFromGlobalCategory(const QString& globalCategoryId, const QString& name);
    // A product type of the cloud's tree with the sub-category and category above it.
    struct CloudBranch {
        QString categoryId;
        QString categoryName;
        QString subcategoryId;
        QString subcategoryName;
        std::optional<QString> subcategoryDescription;
        QString productTypeId;
        QString productTypeName;
        std::optional<QString> productTypeDescription;
    };
    // Adds the cloud's product type to the shop's tree, each node linked to its cloud node: the
    // shop's category and sub-category already linked are used, the missing ones made. One
    // transaction: a failure on the way leaves nothing of the branch behind.
    VendorProductTypeRow addCloudProductType(const CloudBranch& branch);
    void updateProductType(qint64 id, const QString& name, const std::optional<QString>& description);
    void deleteProductType(qint64 id);

private:
    std::shared_ptr<AppDatabase> database() const;
    QDateTime now() const;
    void requireAdministrator() const;
    void announce(Database& db, const QString& operation, const QString& table, qint64 rowId) const;
    VendorCategoryRow makeCategory(const QString& name, bool syncImmediately);
    VendorSubcategoryRow makeSubcategory(qint64 categoryId, const QString& name,
                                         const std::optional<QString>& description,
                                         const std::optional<QString>& globalSubcategoryId, bool syncImmediately);
    VendorProductTypeRow makeProductType(const QString& name, qint64 subcategoryId,
                                         const std::optional<QString>& description,
                                         const std::optional<QString>& globalProductTypeId);
    VendorCategoryRow insertOrRestoreCategory(AppDatabase& db, const QString& name, const QDateTime& at);
    void refuseCloudClash(AppDatabase& db, const VendorSubcategoryRow& sub, const QString& name) const;
    void cascadeFrom(AppDatabase& db, qint64 subcategoryId);

    Dependencies m_deps;
};
