/*
 * Creates, edits, deletes and looks up the products of the signed-in shop. A write checks the
 * permission first, validates the percentages it is given, stamps shop, user and time from the
 * session, and upserts in a transaction whose commit nudges the peers. Most reads go through
 * openDatabase and answer with nothing when no database is open, whereas writes let that exception
 * out. An edit stores absent optional texts as empty ones, and toProduct turns them back into
 * none.
 */
#include "services/inventory/product_service.h"

#include <QDebug>

#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/mappers/product_mapper.h"
#include "services/session/database_service.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

namespace {

// Trimmed; empty after trimming is none.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString t = text->trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// The stored form of an optional text whose column holds no NULL: a cleared one is the empty text.
std::optional<QString> noneAsEmpty(const std::optional<QString>& text) { return text.value_or(QString()); }

// The empty text a cleared optional text was stored as reads back as none.
void emptyAsNone(std::optional<QString>& text) {
    if (text && text->isEmpty()) text.reset();
}

// NaN fails both comparisons, so it counts as out of range.
bool withinPercent(double value) { return value >= 0 && value <= 100; }

double marginOf(double sellingPrice, double costPrice) {
    // The margin is taken on the cost, not on the selling price: cost 80 and price 100 give 25. A
    // cost of zero or less gives 0 instead of a division by zero.
    return costPrice > 0 ? (sellingPrice - costPrice) / costPrice * 100 : 0;
}

} // namespace

ProductService::ProductService(BooksSession session, DraftRerate rerateDrafts)
    : m_session(std::move(session)), m_rerateDrafts(std::move(rerateDrafts)) {}

std::shared_ptr<AppDatabase> ProductService::openDatabase() const {
    try {
        return m_session.database();
    } catch (const AppException& e) {
        // Only the not-initialized message becomes a null pointer. Other failures still reach the
        // caller, so a broken database is not mistaken for an empty one.
        if (e.message() == DatabaseService::kNotInitialized) return nullptr;
        throw;
    }
}

void ProductService::requirePermission(const QString& key) const {
    // A session without a permission callback is refused like one whose callback says no.
    if (!m_session.hasPermission || !m_session.hasPermission(key)) throw AppException(AppErrorHandler::kForbidden);
}

// Throws on the first value outside 0 to 100, both ends allowed. An absent GST rate passes.
void ProductService::validate(std::optional<double> gstRate, double refundPercentage, double discountPercentage) {
    if (gstRate && !withinPercent(*gstRate))
        throw ValidationException(QStringLiteral("GST rate must be between 0 and 100."));
    if (!withinPercent(refundPercentage))
        throw ValidationException(QStringLiteral("Refund percentage must be between 0 and 100."));
    if (!withinPercent(discountPercentage))
        throw ValidationException(QStringLiteral("Discount percentage must be between 0 and 100."));
}

Product ProductService::toProduct(const ProductRow& row) {
    Product p = ProductRowMapper::toModel(row);
    emptyAsNone(p.genericName);
    emptyAsNone(p.hsnCode);
    emptyAsNone(p.brand);
    emptyAsNone(p.storageConditions);
    emptyAsNone(p.rackLocation);
    return p;
}

QString ProductService::newProductId() const {
    return Product::makeId(m_session.vendorId(), m_session.terminalKey(), m_session.now());
}

// ---- Writes ------------------------------------------------------------------------------------

Product ProductService::createProduct(const NewProduct& in) {
    requirePermission(QStringLiteral("inventory_add"));
    validate(in.gstRate, in.refundPercentage, in.discountPolicy ? in.discountPolicy->discountPercentage : 0);
    const auto db = m_session.database();

    Product::CreateArgs args;
    args.productId = newProductId();
    args.name = in.name;
    args.genericName = trimmedOrNone(in.genericName);
    args.shortName = in.shortName;
    args.sku = in.sku;
    args.barcode = in.barcode;
    args.hsnCode = trimmedOrNone(in.hsnCode);
    // A product outside HSN gets a rate of 0 whatever the form held; otherwise a missing rate is
    // passed on as none.
    args.gstRate = in.hsnApplicable ? in.gstRate : std::optional<double>(0.0);
    args.hsnApplicable = in.hsnApplicable;
    args.brand = in.brand;
    args.category = in.category;
    args.subCategory = in.subCategory;
    args.productType = in.productType;
    args.mrp = in.mrp;
    args.sellingPrice = in.sellingPrice;
    args.costPrice = in.costPrice;
    args.unit = in.unit;
    args.vendorId = m_session.vendorId();
    args.createdBy = m_session.userId();
    // An empty manufacturer falls back to the brand, and to the empty text when there is no brand
    // either.
    args.manufacturer = in.manufacturer.isEmpty() ? in.brand.value_or(QString()) : in.manufacturer;
    args.composition = in.composition;
    args.formulation = in.formulation;
    args.strength = in.strength;
    args.packSize = in.packSize;
    args.packSizeUnit = in.packSizeUnit;
    args.scheduleType = in.scheduleType;
    args.isPrescriptionRequired = in.isPrescriptionRequired;
    args.storageConditions = in.storageConditions;
    args.rackLocation = in.rackLocation;
    args.description = in.description;
    args.returnPeriodDays = in.returnPeriodDays;
    args.refundPercentage = in.refundPercentage;
    args.returnToSupplierBeforeExpiryDays = in.returnToSupplierBeforeExpiryDays;
    args.defaultDosagePerDay = in.defaultDosagePerDay;
    args.defaultRefillDays = in.defaultRefillDays;
    args.customAttributes = in.customAttributes;
    args.reorderPolicy = in.reorderPolicy;
    args.discountPolicy = in.discountPolicy;
    args.warrantyPolicy = in.warrantyPolicy;
    const Product product = Product::create(args, m_session.now());

    Database& conn = db->connection();
    conn.transaction([&] {
        db->productDao().upsertProduct(ProductMapper::toCompanion(product));
        // A caller's transaction may still roll the product back: the others hear of it only once
        // it is committed.
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
    return product;
}

// The product arrives whole, so fields the form must not decide are overwritten from the session
// or taken out of the change before the upsert. The work is done on a copy, and the caller's
// product keeps its old values.
void ProductService::updateProduct(const Product& product) {
    requirePermission(QStringLiteral("inventory_edit"));
    validate(product.gstRate, product.refundPercentage, product.discountPolicy.discountPercentage);
    const auto db = m_session.database();

    Product p = product;
    p.vendorId = m_session.vendorId();
    p.lastModifiedAt = m_session.now();
    p.lastModifiedBy = m_session.userId();
    p.isSynced = false;
    // Recomputed from the two prices, so a margin carried in the passed product is ignored.
    p.margin = marginOf(p.sellingPrice, p.costPrice);
    // A text of blanks becomes none, then the empty text. The three fields after the HSN code are
    // not trimmed, so only an absent value changes there.
    p.genericName = noneAsEmpty(trimmedOrNone(p.genericName));
    p.hsnCode = noneAsEmpty(trimmedOrNone(p.hsnCode));
    p.brand = noneAsEmpty(p.brand);
    p.storageConditions = noneAsEmpty(p.storageConditions);
    p.rackLocation = noneAsEmpty(p.rackLocation);
    if (!p.hsnApplicable || !p.gstRate) p.gstRate = 0.0;
    // Must come after the texts above are settled and before the companion is built, which takes p
    // as it stands.
    p.updateSearchTerms();

    // The companion starts from the whole product; columns set to absent below are left out of the
    // write and keep their stored value.
    ProductsCompanion change = ProductMapper::toCompanion(p);
    // What sales and receipts derive, and who made the product, are not the form's to write: a form
    // opened before a sale would otherwise put the old stock back.
    change.totalStock = Value<qint64>::absent();
    change.createdAt = Value<QDateTime>::absent();
    change.createdBy = Value<QString>::absent();
    // The product form has no supplier field: the preferred supplier is the one the last goods
    // receipt set, and a form opened before that receipt must not put the older one back.
    change.preferredSupplierId = decltype(change.preferredSupplierId)::absent();

    Database& conn = db->connection();
    conn.transaction([&] {
        db->productDao().upsertProduct(change);
        // The lambda holds its own copy of the session because it may run after this method has
        // returned, when an outer transaction commits.
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
}

// Marks the row deleted and inactive instead of removing it. The read and the write share one
// transaction, so the other columns go back as just read.
void ProductService::deleteProduct(const QString& productId) {
    requirePermission(QStringLiteral("inventory_delete"));
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    Database& conn = db->connection();
    conn.transaction([&] {
        const auto row = db->productDao().getProductById(vendorId, productId);
        // An unknown id ends the transaction with nothing written and no peer nudged.
        if (!row) return;
        // The bare mapper, not toProduct: optional texts stored empty must go back empty rather
        // than as none, since their columns hold no NULL.
        Product p = ProductRowMapper::toModel(*row);
        const QDateTime now = m_session.now();
        const QString userId = m_session.userId();
        p.isDeleted = true;
        p.deletedAt = now;
        p.deletedBy = userId;
        p.isActive = false;
        p.lastModifiedAt = now;
        p.lastModifiedBy = userId;
        ProductsCompanion change = ProductMapper::toCompanion(p);
        // Stock is derived from sales and receipts, so a deletion leaves the column alone, as an
        // edit does.
        change.totalStock = Value<qint64>::absent();
        db->productDao().upsertProduct(change);
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
}

// ---- Reads -------------------------------------------------------------------------------------

std::vector<Product> ProductService::searchProducts(const QString& query, int limit, int offset) {
    if (query.isEmpty()) return {};
    const auto db = openDatabase();
    if (!db) return {};
    std::vector<Product> out;
    // The query is trimmed and lowercased before it reaches the DAO: " Para " searches for "para".
    for (const ProductRow& row :
         db->productDao().searchProducts(m_session.vendorId(), query.toLower().trimmed(), limit, offset))
        out.push_back(toProduct(row));
    return out;
}

// Pages by key, not by offset: pass pageAfter of the last product shown, or none for the first
// page.
std::vector<Product> ProductService::getAllProducts(int limit, const std::optional<PageKey>& after) {
    const auto db = openDatabase();
    if (!db) return {};
    std::vector<Product> out;
    for (const ProductRow& row : db->productDao().getAllProducts(m_session.vendorId(), limit, after))
        out.push_back(toProduct(row));
    return out;
}

// The id follows the name so that products sharing a name still have distinct places in the list.
PageKey ProductService::pageAfter(const Product& last) { return {{last.name, last.productId}}; }

qint64 ProductService::getProductCount() {
    const auto db = openDatabase();
    return db ? db->productDao().getProductCount(m_session.vendorId()) : 0;
}

qint64 ProductService::getStockOutCount() {
    // Asks the session directly, so a missing database throws here, where getProductCount would
    // answer 0.
    const auto db = m_session.database();
    return db->productDao().countStockOuts(m_session.vendorId());
}

std::optional<Product> ProductService::getProduct(const QString& productId) {
    const auto db = openDatabase();
    if (!db) return std::nullopt;
    const auto row = db->productDao().getProductById(m_session.vendorId(), productId);
    if (!row) return std::nullopt;
    return toProduct(*row);
}

std::optional<ProductService::StoredClassification> ProductService::getStoredClassification(
    const QString& productId) {
    const auto db = openDatabase();
    if (!db) return std::nullopt;
    const auto row = db->productDao().getProductById(m_session.vendorId(), productId);
    if (!row) return std::nullopt;
    return StoredClassification{row->subCategory, row->productType, row->vendorSubcategoryId,
                                row->vendorProductTypeId};
}

std::optional<Product> ProductService::getProductByBarcode(const QString& barcode) {
    const auto db = openDatabase();
    if (!db) return std::nullopt;
    const auto row = db->productDao().getProductByBarcode(m_session.vendorId(), barcode);
    if (!row) return std::nullopt;
    return toProduct(*row);
}

std::map<QString, QString> ProductService::getProductNamesByIds(const QSet<QString>& productIds) {
    std::map<QString, QString> names;
    if (productIds.isEmpty()) return names;
    const auto db = openDatabase();
    if (!db) return names;
    // Ids the query does not find get no entry, so a caller must allow for a missing name.
    for (const ProductRow& row : db->productDao().getProductsByIds(m_session.vendorId(), productIds.values()))
        names[row.productId] = row.name;
    return names;
}

std::optional<ProductBatch> ProductService::getLastPurchaseForSupplier(const QString& supplierId) {
    const auto db = openDatabase();
    if (!db) return std::nullopt;
    const auto row = db->productDao().getLastPurchaseForSupplier(m_session.vendorId(), supplierId);
    if (!row) return std::nullopt;
    return ProductBatchRowMapper::toModel(*row);
}

std::vector<Product> ProductService::getReorderSuggestions() {
    const auto db = openDatabase();
    if (!db) return {};
    std::vector<Product> out;
    for (const ProductRow& row : db->productDao().getProductsAtReorderLevel(m_session.vendorId()))
        out.push_back(toProduct(row));
    return out;
}

QString ProductService::generateSKU(const std::optional<QString>& name) {
    const auto db = openDatabase();
    // The number built below starts at 1, so six zeros mark a SKU made without a database.
    if (!db) return QStringLiteral("SKU-000000");
    const qint64 count = db->productDao().getProductCount(m_session.vendorId());
    QString prefix = QStringLiteral("SKU");
    // A name shorter than three characters is filled up with X: "al" becomes "ALX". A missing or
    // blank name keeps "SKU".
    if (name && !name->trimmed().isEmpty()) prefix = name->trimmed().toUpper().left(3).leftJustified(3, u'X');
    // With shop V1, name "aspirin" and 41 products counted, the result is "V1-ASP000042". A number
    // longer than six digits is kept whole, not cut.
    return m_session.vendorId() + u'-' + prefix + QString::number(count + 1).rightJustified(6, u'0');
}
