#pragma once

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "database/core/page_key.h"
#include "database/daos/dao_base.h"
#include "database/tables/catalogue_tables.h"
#include "models/enums.h"

// The inputs of the purchase history's batch search. Empty text and absent bounds filter nothing.
struct BatchSearchFilter {
    QString vendorId;
    QString batchNumber;                   // matched anywhere in the batch number
    std::optional<QDateTime> receivedFrom; // the received-date range applies only with both ends
    std::optional<QDateTime> receivedTo;
    std::optional<double> minCost;
    std::optional<double> maxCost;
    bool expiringSoon = false; // expiry from today's midnight to the midnight 90 days later
    bool lowStock = false;     // 1 to 9 units available
    QString sortBy;            // "expiryDate", "costPrice", "quantityAvailable"; anything else: received date
    bool ascending = false;
};

// A live batch the stock recalculation has to look at, with the available units its documents
// held here give it.
struct BatchStockFigures {
    QString batchId;
    qint64 receivedDateMs = 0;
    qint64 received = 0;
    qint64 available = 0;
    qint64 reserved = 0;
    qint64 derived = 0; // received, less counted sales, purchase returns and damage, plus sales returns
    QString productId;
};

// The catalogue and its stock: products, their batches and the product totals derived from them.
class ProductDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // The columns the catalogue search looks in (declared with the products table): the statement
    // and the in-memory index both take them from here.
    static constexpr const auto& kSearchedColumns = kProductSearchColumns;

    static constexpr int kBatchSearchLimit = 100;
    static constexpr int kExpiredPageSize = 50;

    // ---- Single rows ----
    std::optional<ProductRow> getProductById(const QString& vendorId, const QString& productId);
    std::optional<ProductBatchRow> getBatchById(const QString& vendorId, const QString& batchId);
    // An active, live product with exactly this barcode. When two or more carry it, the one modified
    // last (then the one stored last) is given, and a log line says the barcode is shared.
    std::optional<ProductRow> getProductByBarcode(const QString& vendorId, const QString& barcode);
    std::optional<ProductBatchRow> findFirstBatchByProduct(const QString& vendorId, const QString& productId);
    // The batch number compares without regard to case.
    std::optional<ProductBatchRow> findBatchByProductAndNumber(const QString& vendorId, const QString& productId,
                                                               const QString& batchNumber);
    // The first active, live batch in stock to sell: earliest expiry, undated ones only after every dated one.
    std::optional<ProductBatchRow> getNearestExpiryBatch(const QString& vendorId, const QString& productId);
    std::optional<ProductBatchRow> getLastPurchaseForSupplier(const QString& vendorId, const QString& supplierId);

    // ---- Batch lists ----
    // Active, live batches of the product, first expiry first out (undated last), stock or not.
    std::vector<ProductBatchRow> getBatchesForProduct(const QString& vendorId, const QString& productId);
    std::vector<ProductBatchRow> getAllActiveBatches(const QString& vendorId);
    // Up to `limit` active, live batches in stock that have not expired at `at`, the last stored
    // first: read back from the table's end, without its indexes, so it costs the rows it passes.
    std::vector<ProductBatchRow> getNewestBatchesInStock(const QString& vendorId, const QDateTime& at, int limit);
    // The active, live batches with an expiry before `expiringBefore` among the rows after row id
    // `afterRowId` up to `throughRowId`, in row order: one bounded step of a walk over every batch.
    std::vector<ProductBatchRow> getActiveBatchesExpiringBefore(const QString& vendorId, const QDateTime& expiringBefore,
                                                                qint64 afterRowId, qint64 throughRowId);
    // The highest row id of the batches table (0 when it is empty).
    qint64 lastBatchRowId();
    std::vector<ProductBatchRow> getAllNonDeletedBatches(const QString& vendorId);
    // The live batches whose available units are not what the documents held here give them, or
    // that hold a reservation, in row order. A bill counts when it is live and in one of
    // `countedSales`, a return or a damage record when it is live; a line counts its quantity in
    // whole units, truncated towards zero, and a line without a batch counts nothing.
    std::vector<BatchStockFigures> getBatchesOffTheirDocuments(const QString& vendorId,
                                                               const std::vector<InvoiceStatus>& countedSales);
    // The same figures for the listed batches, whether they are off or not (those not live left
    // out), in row order. A bill's lines are found through the batch's product, as the counter writes
    // a line with its batch's product: a few batches cost a few index look-ups, not the history.
    std::vector<BatchStockFigures> getBatchStockFigures(const QString& vendorId,
                                                        const std::vector<InvoiceStatus>& countedSales,
                                                        const QStringList& batchIds);
    // The non-empty `keyColumn` of the listed rows of `table` (those still stored), each once.
    // Both names are the caller's own literals.
    QStringList getKeysOfRows(const char* table, const char* keyColumn, const std::vector<qint64>& rowIds);
    // The vendor's products with a live batch whose stored total stock is not the sum of their
    // active live batches' available units, in the order of their first batch.
    QStringList getProductsOffTheirBatches(const QString& vendorId);
    // The same, of the listed products only.
    QStringList getProductsOffTheirBatches(const QString& vendorId, const QStringList& productIds);
    // Active, live batches in stock whose expiry lies in [from, to].
    std::vector<ProductBatchRow> getExpiringBatches(const QString& vendorId, const QDateTime& from,
                                                    const QDateTime& to);
    // Live batches in stock that are marked expired or expire before `nowMs`, the first to expire
    // first (undated ones last, ties by batch id); pages of 50, the one after `after` or the first.
    std::vector<ProductBatchRow> getExpiredBatches(const QString& vendorId, qint64 nowMs,
                                                   const std::optional<PageKey>& after = std::nullopt);
    // The key of the page of expired batches that follows this batch.
    static PageKey expiredPageAfter(const std::optional<QDateTime>& expiryDate, const QString& batchId);
    // The order of that list, by the columns its keys hold.
    static const sql::KeyOrder& expiredOrder();
    // How many batches the first page of getExpiredBatches holds (at most its page size).
    qint64 countExpiredBatchesOnFirstPage(const QString& vendorId, qint64 nowMs);
    std::vector<ProductBatchRow> getSupplierBatchesWithStock(const QString& vendorId, const QString& supplierId);
    // Every batch received in [from, to], whatever its status.
    std::vector<ProductBatchRow> getBatchesInDateRange(const QString& vendorId, const QDateTime& from,
                                                       const QDateTime& to);
    std::vector<ProductBatchRow> searchBatches(const BatchSearchFilter& filter);

    // ---- Product lists ----
    std::vector<ProductRow> getAllActiveNonDeleted(const QString& vendorId);
    // The live products by name (ties by product id), the page after `after` (a product's name and
    // id) or the first.
    std::vector<ProductRow> getAllProducts(const QString& vendorId, int limit,
                                           const std::optional<PageKey>& after = std::nullopt);
    // Active, live products with the text anywhere in one of the searched columns: the name that is
    // the text first, then names that start with it, then names with a word that does, then the rest
    // (ProductSearchIndex::nameRank, the text taken literally), each group by name. The text keeps
    // its LIKE meaning for the match ('%' and '_' are wildcards); ASCII letters match in either case.
    std::vector<ProductRow> searchProducts(const QString& vendorId, const QString& query, int limit, int offset = 0);
    // The same search for a text that is no pattern (a name read from a photo): '%', '_' and '\'
    // in it match only themselves.
    std::vector<ProductRow> searchProductsContaining(const QString& vendorId, const QString& text, int limit);
    // Active, live products whose total stock is below the threshold, lowest first.
    std::vector<ProductRow> getLowStockProducts(const QString& vendorId, qint64 threshold);
    // How many rows getLowStockProducts gives (only those still holding stock when `inStockOnly`),
    // without building them: the dashboard wants the number of a third-year shop's products.
    qint64 countLowStockProducts(const QString& vendorId, qint64 threshold, bool inStockOnly);
    // Both of the dashboard's counts in one reading of the products: those still holding stock
    // below `lowBelow`, and those below `outBelow`.
    std::pair<qint64, qint64> countLowAndOutOfStockProducts(const QString& vendorId, qint64 lowBelow, qint64 outBelow);
    // Active, live products at or below their own reorder trigger, in the engine's order.
    std::vector<ProductRow> getProductsAtReorderLevel(const QString& vendorId);
    QStringList getNonGstProductIds(const QString& vendorId);
    // Live products (inactive ones included) whose GST rate is none of `rates`: how many, and which,
    // by HSN code and name. Products outside GST are never among them. Both read the ranges between
    // the rates in the rated products' index, so the count reads index pages of the products at
    // other rates only.
    qint64 countProductsWithRateOutside(const QString& vendorId, const std::vector<double>& rates);
    std::vector<ProductRow> getProductsWithRateOutside(const QString& vendorId, const std::vector<double>& rates);

    // ---- Counts ----
    // The live products, from the kept counts.
    qint64 getProductCount(const QString& vendorId);
    // The live products with no stock at all, by one range of the live products' stock index.
    qint64 countStockOuts(const QString& vendorId);
    qint64 getBatchCount(const QString& vendorId);

    // ---- Sync reads ----
    std::vector<ProductRow> getProductsModifiedSince(const QString& vendorId, qint64 sinceMs);
    std::vector<ProductBatchRow> getBatchesModifiedSince(const QString& vendorId, qint64 sinceMs);
    std::vector<ProductRow> getProductsByIds(const QString& vendorId, const QStringList& productIds);
    std::vector<ProductBatchRow> getBatchesByIds(const QString& vendorId, const QStringList& batchIds);

    // ---- Writes ----
    // Updates the vendor's product of the record's id, or inserts it; gives the row id. The shop
    // taxonomy links follow the category, sub-category and product type names the write leaves.
    qint64 upsertProduct(const ProductsCompanion& record);
    // The same write for a caller that read the vendor's stored product of the record's id itself
    // (none: not stored); the update names only the columns whose values change.
    qint64 upsertProductOver(const ProductRow* stored, const ProductsCompanion& record);
    // One upsert after another, all in one transaction of its own (a savepoint inside the caller's):
    // the list is written whole or not at all, and commits once.
    void upsertProducts(const std::vector<ProductsCompanion>& records);
    void updateProductById(const QString& productId, const ProductsCompanion& record);
    // Updates or inserts one batch and recomputes its product's total, all or nothing; gives the row id.
    qint64 upsertBatch(const ProductBatchesCompanion& record);
    // Writes every batch that carries its keys (others are skipped), then recomputes each touched
    // product's total once, all in one transaction.
    void upsertBatches(const std::vector<ProductBatchesCompanion>& records);
    // Updates or inserts one batch and leaves the product totals to the caller, who recomputes
    // them once for many batches (updateProductTotalStocks); gives the row id.
    qint64 upsertBatchWithoutTotal(const ProductBatchesCompanion& record);
    // The stored batch of this row id rewritten with the record's fields, totals left to the caller
    // as above; gives the rows changed.
    qint64 updateBatchByRowId(qint64 rowId, const ProductBatchesCompanion& record);
    // The stored batch the caller read given the record's fields that differ from it, or without
    // one the record inserted; totals left to the caller as above. Gives the row id.
    qint64 writeBatchOver(const ProductBatchRow* stored, const ProductBatchesCompanion& record);
    // Sets the product's total to the available units of its active, live batches (0 with none),
    // leaving its time and synced mark as they are.
    void updateProductTotalStock(const QString& vendorId, const QString& productId);
    // The same for many products: their batches summed by one grouped query per 500 products, and
    // only the totals that differ written.
    void updateProductTotalStocks(const QString& vendorId, const QStringList& productIds);
    // Both are this terminal's own figures, no edit of the batch: they keep its time and author and
    // only mark it for upload.
    qint64 setBatchAvailable(const QString& vendorId, const QString& batchId, qint64 quantity);
    // Clears the batch's reservation.
    qint64 setBatchReserved(const QString& vendorId, const QString& batchId);
};
