/*
 * Defines the product and batch tables with their indexes, and works out what happens to a batch
 * on expiry, purchase cancellation and sales return. The three rules depend only on the row and
 * arguments passed in, reading neither the database nor the clock, so the same input gives the
 * same change. Each change they return carries `now` as its modification time and marks the batch
 * unsynced.
 */
#include "database/tables/catalogue_tables.h"

#include "database/core/table_impl.h"

QUARNO_DEFINE_TABLE(ProductsTable, ProductRow, ProductsCompanion, "Products", "products", QUARNO_COLUMNS_PRODUCTS,
                    TableTraits{.businessKey = {ProductRow::Columns::productId},
                                .vendorScoped = true,
                                // The GST return reads the few products sold outside GST; the count
                                // of live ones at a rate no longer in force (the dashboard's and the
                                // products list's warning) reads the ranges between the rates in force
                                // of the second, index pages only. It leads with the GST standing
                                // that only those two name, so no other look-up's plan moves to it.
                                .indexes = {{ProductRow::Columns::barcode},
                                            {ProductRow::Columns::hsnApplicable},
                                            {ProductRow::Columns::hsnApplicable, ProductRow::Columns::isDeleted,
                                             ProductRow::Columns::vendorId, ProductRow::Columns::gstRate}}})
QUARNO_DEFINE_TABLE(ProductBatchesTable, ProductBatchRow, ProductBatchesCompanion, "ProductBatches", "product_batches",
                    QUARNO_COLUMNS_PRODUCT_BATCHES,
                    TableTraits{.businessKey = {ProductBatchRow::Columns::batchId},
                                .vendorScoped = true,
                                .indexes = {{ProductBatchRow::Columns::productId},
                                            {ProductBatchRow::Columns::supplierId},
                                            {ProductBatchRow::Columns::expiryDate}}})

bool isBatchUntouched(const ProductBatchRow& batch) {
    // The test sees quantities, not history: with 10 received and 2 sold, a return of both brings
    // the batch back to 10 available and 0 sold, and it counts as untouched again.
    return batch.quantitySold == 0 && batch.quantityReserved == 0 && batch.quantityAvailable == batch.quantityReceived;
}

std::optional<ProductBatchesCompanion> batchExpiryChange(const ProductBatchRow& batch, const QDateTime& now) {
    if (batch.status != batch_status::kActive || batch.isDeleted) return std::nullopt;
    if (!batch.expiryDate || !(*batch.expiryDate < now)) return std::nullopt;
    ProductBatchesCompanion change;
    change.status = batch_status::kExpired;
    // Stock is assigned only when there is some to write off; otherwise the change leaves that
    // column out.
    if (batch.quantityAvailable > 0) change.quantityAvailable = qint64(0);
    change.lastModifiedAt = now;
    change.isSynced = false;
    return change;
}

std::optional<ProductBatchesCompanion> batchPurchaseCancellation(const ProductBatchRow& batch, const QDateTime& now,
                                                                 const QString& userId) {
    if (!isBatchUntouched(batch)) return std::nullopt;
    ProductBatchesCompanion change;
    change.quantityAvailable = qint64(0);
    change.status = batch_status::kCancelled;
    change.isDeleted = true;
    change.deletedAt = std::optional<QDateTime>(now);
    change.deletedBy = std::optional<QString>(userId);
    change.lastModifiedAt = now;
    change.isSynced = false;
    return change;
}

ProductBatchesCompanion batchSalesReturn(const ProductBatchRow& batch, qint64 units, const QDateTime& now) {
    ProductBatchesCompanion change;
    // The caller must keep `units` within the quantity sold, or the sold count drops below 0.
    change.quantityAvailable = batch.quantityAvailable + units;
    change.quantitySold = batch.quantitySold - units;
    // A batch with no expiry date, or one dated exactly `now`, is not expired and may be revived.
    const bool expired = batch.expiryDate && *batch.expiryDate < now;
    if (batch.isDeleted && !expired) {
        change.isDeleted = false;
        // A deleted batch that still reads "active" only has its deleted flag cleared.
        if (batch.status != batch_status::kActive) change.status = batch_status::kActive;
    }
    change.lastModifiedAt = now;
    change.isSynced = false;
    return change;
}
