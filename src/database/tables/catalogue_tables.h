/*
 * Describes products and their received batches as column lists, and declares the rules that turn
 * a batch row into the change to store for it. Each entry gives a member, its column name, a
 * column type, an SQL default and a constraint, and QUARNO_DECLARE_TABLE takes the whole list, so
 * a column is added or renamed in one place. The rule functions take a batch by const reference
 * and hand back a companion with just the columns they assign; the batch passed in keeps its old
 * values, and nothing is stored until the caller writes the companion. Batches refer to products
 * by `product_id` as plain text.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

#include "database/core/table.h"

// The shop's catalogue: one row per product. `product_id` is unique across the whole file, whatever
// the vendor. The three vendor_*_id columns are this terminal's own links into the shop taxonomy and
// never leave it; `description` is never written (the product keeps it in memory only).
#define QUARNO_COLUMNS_PRODUCTS(X)                                                                                     \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(productId, "product_id", TextCol, nullptr, "UNIQUE")                                                             \
    X(name, "name", TextCol, "''", nullptr)                                                                            \
    X(genericName, "generic_name", TextCol, "''", nullptr)                                                             \
    X(shortName, "short_name", NullableTextCol, nullptr, nullptr)                                                      \
    X(sku, "sku", TextCol, "''", nullptr)                                                                              \
    X(barcode, "barcode", TextCol, "''", nullptr)                                                                      \
    X(hsnCode, "hsn_code", TextCol, "''", nullptr)                                                                     \
    X(gstRate, "gst_rate", RealCol, "0.0", nullptr)                                                                    \
    X(hsnApplicable, "hsn_applicable", BoolCol, "1", nullptr)                                                          \
    X(category, "category", TextCol, "'General'", nullptr)                                                             \
    X(subCategory, "sub_category", TextCol, "'General'", nullptr)                                                      \
    X(productType, "product_type", TextCol, "'General'", nullptr)                                                      \
    X(vendorCategoryId, "vendor_category_id", NullableIntCol, nullptr, nullptr)                                        \
    X(vendorSubcategoryId, "vendor_subcategory_id", NullableIntCol, nullptr, nullptr)                                  \
    X(vendorProductTypeId, "vendor_product_type_id", NullableIntCol, nullptr, nullptr)                                 \
    X(brand, "brand", TextCol, "''", nullptr)                                                                          \
    X(customAttributesJson, "custom_attributes_json", TextCol, "'[]'", nullptr)                                        \
    X(manufacturer, "manufacturer", TextCol, "''", nullptr)                                                            \
    X(composition, "composition", TextCol, "''", nullptr)                                                              \
    X(formulation, "formulation", TextCol, "''", nullptr)                                                              \
    X(strength, "strength", TextCol, "''", nullptr)                                                                    \
    X(packSize, "pack_size", RealCol, "1.0", nullptr)                                                                  \
    X(packSizeUnit, "pack_size_unit", TextCol, "'piece'", nullptr)                                                     \
    X(mrp, "mrp", RealCol, "0.0", nullptr)                                                                             \
    X(sellingPrice, "selling_price", RealCol, "0.0", nullptr)                                                          \
    X(costPrice, "cost_price", RealCol, "0.0", nullptr)                                                                \
    X(margin, "margin", RealCol, "0.0", nullptr)                                                                       \
    X(scheduleType, "schedule_type", TextCol, "'OTC'", nullptr)                                                        \
    X(isPrescriptionRequired, "is_prescription_required", BoolCol, "0", nullptr)                                       \
    X(storageConditions, "storage_conditions", TextCol, "''", nullptr)                                                 \
    X(rackLocation, "rack_location", TextCol, "''", nullptr)                                                           \
    X(unit, "unit", TextCol, "''", nullptr)                                                                            \
    X(defaultDosagePerDay, "default_dosage_per_day", RealCol, "1.0", nullptr)                                          \
    X(defaultRefillDays, "default_refill_days", IntCol, "0", nullptr)                                                  \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(totalStock, "total_stock", IntCol, "0", nullptr)                                                                 \
    X(reorderTriggerQty, "reorder_trigger_qty", IntCol, "10", nullptr)                                                 \
    X(reorderQty, "reorder_qty", IntCol, "0", nullptr)                                                                 \
    X(discountMinQty, "discount_min_qty", IntCol, "0", nullptr)                                                        \
    X(discountPct, "discount_pct", RealCol, "0.0", nullptr)                                                            \
    X(warrantyPeriodMonths, "warranty_period_months", IntCol, "0", nullptr)                                            \
    X(warrantyConditions, "warranty_conditions", NullableTextCol, nullptr, nullptr)                                    \
    X(preferredSupplierId, "preferred_supplier_id", NullableTextCol, nullptr, nullptr)                                 \
    X(returnPeriodDays, "return_period_days", IntCol, "7", nullptr)                                                    \
    X(refundPercentage, "refund_percentage", RealCol, "100.0", nullptr)                                                \
    X(returnToSupplierBeforeExpiryDays, "return_to_supplier_before_expiry_days", IntCol, "0", nullptr)                 \
    X(searchTerms, "search_terms", TextCol, "''", nullptr)                                                             \
    X(imageUrl, "image_url", NullableTextCol, nullptr, nullptr)                                                        \
    X(description, "description", NullableTextCol, nullptr, nullptr)                                                   \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(lastSyncedAt, "last_synced_at", DateTimeCol, "0", nullptr)                                                       \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)                                                  \
    X(deletedBy, "deleted_by", NullableTextCol, nullptr, nullptr)                                                      \
    X(isActive, "is_active", BoolCol, "1", nullptr)                                                                    \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)

// Text defaults are SQL literals with their own quotes: "'General'" stores General, while "''"
// stores an empty string. A default of "0" on a date column is a stored value, not NULL, so a NULL
// test finds missing dates only in nullable columns such as `deleted_at`. `total_stock` is a
// column of its own: the batch changes declared further down do not adjust it, so whoever applies
// one must see to the product's figure separately. The search list that follows has a fixed size
// of 14; a further column needs that number raised, and removing one without lowering it leaves a
// null pointer at the end.
QUARNO_DECLARE_TABLE(ProductsTable, ProductRow, ProductsCompanion, QUARNO_COLUMNS_PRODUCTS, (), ())

// The columns a catalogue search looks in, in one place: the search statement of the data-access
// object and the in-memory search index both take their list from here.
inline constexpr std::array<const char*, 14> kProductSearchColumns = {
    ProductRow::Columns::name,        ProductRow::Columns::genericName,  ProductRow::Columns::shortName,
    ProductRow::Columns::sku,         ProductRow::Columns::barcode,      ProductRow::Columns::category,
    ProductRow::Columns::subCategory, ProductRow::Columns::productType,  ProductRow::Columns::brand,
    ProductRow::Columns::hsnCode,     ProductRow::Columns::manufacturer, ProductRow::Columns::composition,
    ProductRow::Columns::strength,    ProductRow::Columns::searchTerms};

// The shop's stock, one row per received batch. `batch_id` is unique across the whole file.
#define QUARNO_COLUMNS_PRODUCT_BATCHES(X)                                                                              \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(batchId, "batch_id", TextCol, nullptr, "UNIQUE")                                                                 \
    X(productId, "product_id", TextCol, "''", nullptr)                                                                 \
    X(batchNumber, "batch_number", TextCol, "''", nullptr)                                                             \
    X(expiryDate, "expiry_date", NullableDateTimeCol, nullptr, nullptr)                                                \
    X(manufacturingDate, "manufacturing_date", NullableDateTimeCol, nullptr, nullptr)                                  \
    X(receivedDate, "received_date", DateTimeCol, "0", nullptr)                                                        \
    X(quantityReceived, "quantity_received", IntCol, "0", nullptr)                                                     \
    X(quantityAvailable, "quantity_available", IntCol, "0", nullptr)                                                   \
    X(quantityReserved, "quantity_reserved", IntCol, "0", nullptr)                                                     \
    X(quantitySold, "quantity_sold", IntCol, "0", nullptr)                                                             \
    X(costPrice, "cost_price", RealCol, "0.0", nullptr)                                                                \
    X(mrp, "mrp", RealCol, "0.0", nullptr)                                                                             \
    X(supplierId, "supplier_id", TextCol, "''", nullptr)                                                               \
    X(supplierState, "supplier_state", NullableTextCol, nullptr, nullptr)                                              \
    X(gstRate, "gst_rate", NullableRealCol, nullptr, nullptr)                                                          \
    X(cgst, "cgst", RealCol, "0.0", nullptr)                                                                           \
    X(sgst, "sgst", RealCol, "0.0", nullptr)                                                                           \
    X(igst, "igst", RealCol, "0.0", nullptr)                                                                           \
    X(purchaseOrderId, "purchase_order_id", NullableTextCol, nullptr, nullptr)                                         \
    X(invoiceNumber, "invoice_number", NullableTextCol, nullptr, nullptr)                                              \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(status, "status", TextCol, "'active'", nullptr)                                                                  \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)                                                  \
    X(deletedBy, "deleted_by", NullableTextCol, nullptr, nullptr)

// The four quantities are independent columns, and no constraint in the list ties them together,
// so code that writes one must keep the others in step. With 10 received, 7 available and 3 sold,
// a return of 2 gives 9 available and 1 sold, while the received figure stays 10. `expiry_date` is
// nullable because undated stock is allowed: the expiry check skips it, and the first-expiry
// ordering sorts first on whether the date is NULL, 0 for dated and 1 for undated, which puts it
// last. `gst_rate` is nullable too, which keeps a missing rate apart from a rate of 0.
QUARNO_DECLARE_TABLE(ProductBatchesTable, ProductBatchRow, ProductBatchesCompanion, QUARNO_COLUMNS_PRODUCT_BATCHES, (),
                     ())

// ---- Batch status --------------------------------------------------------------------------------

namespace batch_status {
// Must stay the same text as the SQL default of the `status` column, which is spelled out
// separately in the batch list. A batch inserted without a status gets that default, and the
// expiry check compares the stored text with this constant; if the two differed, such batches
// would never be picked up for expiry. The text is also what existing rows hold, so changing it
// here alone would leave those rows unmatched. A sales return sets this status again when it
// revives a soft-deleted batch that had another one.
inline const QString kActive = QStringLiteral("active");
// Reached only from "active", so a second expiry check on the same batch returns nothing and does
// not touch its modification time again. The comparison is strict: a batch whose expiry equals
// `now` is left alone, and one dated a millisecond earlier expires. The write-off lowers available
// stock without raising the sold count: 10 received, 6 sold and 4 available become 10, 6 and 0. An
// expired batch that had 10 received and none sold no longer counts as untouched, as 0 available
// differs from 10, so its purchase can no longer be cancelled through the batch rule.
inline const QString kExpired = QStringLiteral("expired");
// Set together with the soft delete, so a cancelled batch is also skipped by the expiry check and
// keeps this status after its date has passed. The received quantity is left as it was: an
// untouched batch of 10 ends with 10 received and 0 available, which keeps the record of what came
// in. That difference also makes a second cancellation return nothing. A batch with 0 received is
// the exception, since 0 available still equals 0 received; cancelling it again yields a change
// with a new deletion time and user.
inline const QString kCancelled = QStringLiteral("cancelled");
} // namespace batch_status

// First expiry first out; batches without an expiry date come after every dated one.
inline const QString kBatchesFirstExpiryFirstOut = QStringLiteral("ORDER BY \"expiry_date\" IS NULL, \"expiry_date\"");

// Nothing sold, nothing reserved, and everything received still available: only then can the goods
// receipt that brought the batch in be cancelled.
bool isBatchUntouched(const ProductBatchRow& batch);

// The daily expiry check's change to one batch: an active, live batch whose expiry date lies before
// `now` becomes "expired", its available stock written off to 0. Nothing for any other batch.
std::optional<ProductBatchesCompanion> batchExpiryChange(const ProductBatchRow& batch, const QDateTime& now);

// The purchase cancellation's change: available 0, "cancelled" and soft-deleted by `userId`.
// Nothing when the batch has been touched.
std::optional<ProductBatchesCompanion> batchPurchaseCancellation(const ProductBatchRow& batch, const QDateTime& now,
                                                                 const QString& userId);

// A sales return of `units` into the batch: available up, sold down. A soft-deleted batch whose
// expiry date has not passed comes back to life (and to "active").
ProductBatchesCompanion batchSalesReturn(const ProductBatchRow& batch, qint64 units, const QDateTime& now);
