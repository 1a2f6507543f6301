#pragma once

#include <QHash>
#include <functional>

#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "services/common/books_session.h"

class AppDatabase;
struct ProductRow;

// The one entry point of the catalogue: products are created with their record id, edited, retired
// (a soft delete other terminals receive), found by text, id or barcode, listed, counted, and the
// ones due for reorder proposed. Every write nudges the other terminals once it has committed.
//
// Reads with no open vendor database give their empty answers; writes fail with the database
// service's not-initialized message. Writes check the signed-in user's permission first.
class ProductService {
public:
    // A new product as the product form or a scanned bill gives it. The defaults are the catalogue's
    // own: a product made here without them has no return period and no refund.
    struct NewProduct {
        // ---- required ----
        QString name{};
        QString sku{};
        QString category{};
        QString subCategory{};
        QString productType{};
        QString unit{};
        double costPrice = 0;
        double mrp = 0;
        double sellingPrice = 0;
        std::optional<double> gstRate{};
        std::optional<QString> hsnCode{};
        // ---- optional ----
        QString barcode{};
        std::optional<QString> brand{};
        QString manufacturer{}; // empty: the brand's name
        std::optional<QString> genericName{};
        std::optional<QString> shortName{};
        QString composition{};
        QString formulation{};
        QString strength{};
        std::vector<ProductAttribute> customAttributes{};
        double packSize = 1;
        QString packSizeUnit = QStringLiteral("piece");
        QString scheduleType = QStringLiteral("OTC");
        bool isPrescriptionRequired = false;
        bool hsnApplicable = true;
        std::optional<QString> storageConditions{};
        std::optional<QString> rackLocation{};
        double defaultDosagePerDay = 1;
        int defaultRefillDays = 0;
        int returnPeriodDays = 0;
        double refundPercentage = 0;
        int returnToSupplierBeforeExpiryDays = 0;
        std::optional<ReorderPolicy> reorderPolicy{};
        std::optional<DiscountPolicy> discountPolicy{};
        std::optional<WarrantyPolicy> warrantyPolicy{};
        // Kept on the returned record only; never stored.
        std::optional<QString> description{};
    };

    // Re-rates the lines of the open drafts that carry the re-rated products, inside the re-rate's
    // transaction; the billing domain, which writes bills, gives it.
    using DraftRerate = std::function<void(AppDatabase& db, const QString& vendorId,
                                           const QHash<QString, double>& newRates, const QDateTime& now,
                                           const QString& userId)>;
    explicit ProductService(BooksSession session, DraftRerate rerateDrafts = {});

    // Needs "inventory_add". A GST rate, refund or discount share outside 0-100 is refused.
    Product createProduct(const NewProduct& product);
    // Needs "inventory_edit". Writes the caller's record but for what the product does not own:
    // its total stock (derived from its batches) and its creation stamp stay as stored, and the
    // margin is worked out again from the prices. A generic name, HSN code, brand, storage text or
    // rack the record no longer holds is cleared; without HSN/GST the rate is stored as 0.
    void updateProduct(const Product& product);
    // Needs "inventory_delete". A soft delete; an id no product carries does nothing.
    void deleteProduct(const QString& productId);

    // Active, live products matching the text anywhere in a searched column, by name. The text is
    // lower-cased and trimmed; "" gives nothing, blanks give the first page of everything, and
    // LIKE's own "%" and "_" keep their wildcard meaning.
    std::vector<Product> searchProducts(const QString& query, int limit = 50, int offset = 0);
    // Active, live products by name, the page after `after` (pageAfter of the last shown) or the first.
    std::vector<Product> getAllProducts(int limit, const std::optional<PageKey>& after = std::nullopt);
    static PageKey pageAfter(const Product& last);
    qint64 getProductCount();
    // Active, live products with exactly no stock; a negative total is no stock-out. Fails with the
    // not-initialized message when no database is open, so a missing figure never reads as 0.
    qint64 getStockOutCount();
    // Whatever its state, deleted and inactive included.
    std::optional<Product> getProduct(const QString& productId);
    // Where a product is filed in the shop's own taxonomy as stored: the names, and the links to
    // the shop's sub-category and product type that the names matched when it was written (none
    // where they matched nothing). Whatever the product's state.
    struct StoredClassification {
        QString subCategory;
        QString productType;
        std::optional<qint64> subCategoryId;
        std::optional<qint64> productTypeId;
    };
    std::optional<StoredClassification> getStoredClassification(const QString& productId);
    // An active, live product with exactly this barcode; two of them: the one modified last.
    std::optional<Product> getProductByBarcode(const QString& barcode);
    // Deleted and inactive products included; ids without a product are left out.
    std::map<QString, QString> getProductNamesByIds(const QSet<QString>& productIds);
    // The supplier's batch received last, whatever its status.
    std::optional<ProductBatch> getLastPurchaseForSupplier(const QString& supplierId);
    // Active, live products whose stock is at or below their reorder trigger.
    std::vector<Product> getReorderSuggestions();
    // "<vendor>-<three-letter prefix><count of live products + 1, six digits or more>"; the prefix is
    // the name's first three letters upper-cased (padded with "X"), or "SKU" without a name.
    // "SKU-000000" with no open database. Not unique: a number can come again after deletions.
    QString generateSKU(const std::optional<QString>& name = std::nullopt);

    // "<vendor>-PRD-<terminal key>-<epoch ms>-<4 of A-Z0-9>".
    QString newProductId() const;

    // ---- GST rates no longer in force (the session clock's day) ----
    // The day of the session clock: the day whose rates the catalogue offers and checks.
    QDate today() const;
    // How many live products carry one: a count over the products alone, cheap enough for the
    // dashboard. 0 with no open database.
    qint64 countProductsAtRatesNotInForce();
    // Those products, by HSN code and then name.
    std::vector<Product> getProductsAtRatesNotInForce();
    // Needs "inventory_edit". Gives every live product of `productIds` the rate `newRate`, which must
    // be in force today, in one transaction: each product is an edit of its own, stamped and synced
    // like any other. With `reprice`, a product whose rate moves has its MRP and sale price, and the
    // MRP of each of its active batches, carried across the change (price × (100 + new) /
    // (100 + old), to the paisa), so that the change of tax reaches the price. Gives how many
    // products changed; ids without a live product are left out.
    int rerateProducts(const QStringList& productIds, double newRate, bool reprice);

private:
    // The open database, or none.
    std::shared_ptr<AppDatabase> openDatabase() const;
    void requirePermission(const QString& key) const;
    static void validate(std::optional<double> gstRate, double refundPercentage, double discountPercentage);
    static Product toProduct(const ProductRow& row);

    BooksSession m_session;
    DraftRerate m_rerateDrafts;
};
