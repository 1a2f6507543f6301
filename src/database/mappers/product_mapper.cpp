/*
 * Translates products, batches, stock ledger entries, damage records and expiry alerts between
 * their records and their table rows. Each toCompanion builds a set of columns to write, and each
 * toModel builds a record from a row that has been read; ledger entries have the writing direction
 * only. Most of the work is plain copying. The exceptions are product attributes, which pass
 * through JSON, product policies, which are spread over several columns, optional product fields,
 * which may be left out of the write, and whole-number counts, which are 64-bit in the tables and
 * int in the records.
 */
#include "database/mappers/product_mapper.h"

namespace {

// A NOT NULL column fed by an optional field: written when the field holds a value, else left out.
template <class T>
Value<T> presentIfHeld(const std::optional<T>& field) {
    // The test is whether the optional holds something, not whether that is zero or empty. A GST
    // rate held as 0 is written as 0, while an optional with no value gives an absent column that
    // the write skips.
    return field ? Value<T>(*field) : Value<T>::absent();
}

} // namespace

// Two kinds of optional field meet here. Those passed through presentIfHeld cannot be cleared by
// saving a record without them, while fields assigned directly are written as they are. When
// adding a column, choose by whether it accepts NULL: a direct assignment of an empty optional to
// a NOT NULL column would ask for a NULL there.
ProductsCompanion ProductMapper::toCompanion(const Product& p) {
    ProductsCompanion c;
    c.productId = p.productId;
    c.name = p.name;
    c.genericName = presentIfHeld(p.genericName);
    c.shortName = p.shortName;
    c.sku = p.sku;
    c.barcode = p.barcode;
    c.hsnCode = presentIfHeld(p.hsnCode);
    c.gstRate = presentIfHeld(p.gstRate);
    c.hsnApplicable = p.hsnApplicable;
    c.category = p.category;
    c.subCategory = p.subCategory;
    c.productType = p.productType;
    c.brand = presentIfHeld(p.brand);
    // The whole attribute list becomes one JSON text, so a save replaces the stored list rather
    // than merging into it. toModel reads it back with the matching attributesFromJson.
    c.customAttributesJson = Product::attributesToJson(p.customAttributes);
    c.manufacturer = p.manufacturer;
    c.composition = p.composition;
    c.formulation = p.formulation;
    c.strength = p.strength;
    c.packSize = p.packSize;
    c.packSizeUnit = p.packSizeUnit;
    c.mrp = p.mrp;
    c.sellingPrice = p.sellingPrice;
    c.costPrice = p.costPrice;
    // Copied, not worked out from the prices, so a changed selling or cost price leaves the margin
    // as it was unless the record's margin was updated too.
    c.margin = p.margin;
    c.scheduleType = p.scheduleType;
    c.isPrescriptionRequired = p.isPrescriptionRequired;
    c.storageConditions = presentIfHeld(p.storageConditions);
    c.rackLocation = presentIfHeld(p.rackLocation);
    c.unit = p.unit;
    c.defaultDosagePerDay = p.defaultDosagePerDay;
    // Whole-number columns are qint64. Widening loses nothing, and toModel narrows the same fields
    // back to int.
    c.defaultRefillDays = qint64(p.defaultRefillDays);
    c.vendorId = p.vendorId;
    c.totalStock = qint64(p.totalStock);
    // The reorder, discount and warranty policies are nested objects in the record but separate
    // columns in the table. toModel puts them together again from the same pairs.
    c.reorderTriggerQty = qint64(p.reorderPolicy.triggerQuantity);
    c.reorderQty = qint64(p.reorderPolicy.reorderQuantity);
    c.discountMinQty = qint64(p.discountPolicy.minQuantity);
    c.discountPct = p.discountPolicy.discountPercentage;
    c.warrantyPeriodMonths = qint64(p.warrantyPolicy.warrantyPeriodMonths);
    c.warrantyConditions = p.warrantyPolicy.warrantyConditions;
    c.preferredSupplierId = p.preferredSupplierId;
    c.returnPeriodDays = qint64(p.returnPeriodDays);
    c.refundPercentage = p.refundPercentage;
    c.returnToSupplierBeforeExpiryDays = qint64(p.returnToSupplierBeforeExpiryDays);
    c.searchTerms = p.searchTerms;
    c.imageUrl = p.imageUrl;
    c.lastModifiedAt = p.lastModifiedAt;
    c.lastModifiedBy = p.lastModifiedBy;
    c.lastSyncedAt = p.lastSyncedAt;
    c.isSynced = p.isSynced;
    c.isDeleted = p.isDeleted;
    c.deletedAt = p.deletedAt;
    c.deletedBy = p.deletedBy;
    c.isActive = p.isActive;
    c.createdAt = p.createdAt;
    c.createdBy = p.createdBy;
    return c;
}

// Fields that toCompanion may leave out come back holding whatever the row has. A product saved
// without a brand is therefore read with the column default, or with the brand stored earlier, and
// not as a product with no brand.
Product ProductRowMapper::toModel(const ProductRow& r) {
    Product p(r.createdAt);
    p.productId = r.productId;
    p.name = r.name;
    p.genericName = r.genericName;
    p.shortName = r.shortName;
    p.sku = r.sku;
    p.barcode = r.barcode;
    p.hsnCode = r.hsnCode;
    p.gstRate = r.gstRate;
    p.hsnApplicable = r.hsnApplicable;
    p.category = r.category;
    p.subCategory = r.subCategory;
    p.productType = r.productType;
    p.brand = r.brand;
    // A throw here leaves the function before anything is returned, so the caller gets no
    // half-filled product. Code that maps many rows in a loop stops at such a row unless it
    // catches the exception for each one.
    p.customAttributes = Product::attributesFromJson(r.customAttributesJson);
    p.manufacturer = r.manufacturer;
    p.composition = r.composition;
    p.formulation = r.formulation;
    p.strength = r.strength;
    p.packSize = r.packSize;
    p.packSizeUnit = r.packSizeUnit;
    p.mrp = r.mrp;
    p.sellingPrice = r.sellingPrice;
    p.costPrice = r.costPrice;
    p.margin = r.margin;
    p.scheduleType = r.scheduleType;
    p.isPrescriptionRequired = r.isPrescriptionRequired;
    p.storageConditions = r.storageConditions;
    p.rackLocation = r.rackLocation;
    p.unit = r.unit;
    p.defaultDosagePerDay = r.defaultDosagePerDay;
    p.defaultRefillDays = int(r.defaultRefillDays);
    p.vendorId = r.vendorId;
    p.totalStock = int(r.totalStock);
    // The braces fill members by position, trigger first and then order quantity: columns 10 and
    // 50 mean reorder 50 once the trigger of 10 applies. Both are int, so swapping them would
    // still compile.
    p.reorderPolicy = ReorderPolicy{int(r.reorderTriggerQty), int(r.reorderQty)};
    p.discountPolicy = DiscountPolicy{int(r.discountMinQty), r.discountPct};
    p.warrantyPolicy = WarrantyPolicy{int(r.warrantyPeriodMonths), r.warrantyConditions};
    p.preferredSupplierId = r.preferredSupplierId;
    p.returnPeriodDays = int(r.returnPeriodDays);
    p.refundPercentage = r.refundPercentage;
    p.returnToSupplierBeforeExpiryDays = int(r.returnToSupplierBeforeExpiryDays);
    p.searchTerms = r.searchTerms;
    p.imageUrl = r.imageUrl;
    p.lastModifiedAt = r.lastModifiedAt;
    p.lastModifiedBy = r.lastModifiedBy;
    p.lastSyncedAt = r.lastSyncedAt;
    p.isSynced = r.isSynced;
    p.isDeleted = r.isDeleted;
    p.deletedAt = r.deletedAt;
    p.deletedBy = r.deletedBy;
    p.isActive = r.isActive;
    p.createdAt = r.createdAt;
    p.createdBy = r.createdBy;
    return p;
}

// Tax amounts, prices and status are taken from the batch as they stand, with no recalculation
// from the GST rate or the supplier's state.
ProductBatchesCompanion ProductBatchMapper::toCompanion(const ProductBatch& b) {
    ProductBatchesCompanion c;
    c.batchId = b.batchId;
    c.productId = b.productId;
    c.batchNumber = b.batchNumber;
    c.expiryDate = b.expiryDate;
    c.manufacturingDate = b.manufacturingDate;
    c.receivedDate = b.receivedDate;
    // The four quantities are written independently. With 100 received, 60 available, 10 reserved
    // and 30 sold, a further sale must change both the available or reserved figure and the sold
    // figure on the record before saving.
    c.quantityReceived = qint64(b.quantityReceived);
    c.quantityAvailable = qint64(b.quantityAvailable);
    c.quantityReserved = qint64(b.quantityReserved);
    c.quantitySold = qint64(b.quantitySold);
    c.costPrice = b.costPrice;
    c.mrp = b.mrp;
    c.supplierId = b.supplierId;
    c.supplierState = b.supplierState;
    c.gstRate = b.gstRate;
    c.cgst = b.cgst;
    c.sgst = b.sgst;
    c.igst = b.igst;
    c.purchaseOrderId = b.purchaseOrderId;
    c.invoiceNumber = b.invoiceNumber;
    c.vendorId = b.vendorId;
    c.status = b.status;
    c.createdAt = b.createdAt;
    c.createdBy = b.createdBy;
    c.lastModifiedAt = b.lastModifiedAt;
    c.lastModifiedBy = b.lastModifiedBy;
    c.isSynced = b.isSynced;
    c.isDeleted = b.isDeleted;
    c.deletedAt = b.deletedAt;
    c.deletedBy = b.deletedBy;
    return c;
}

// The expiry date and status are copied separately, so a batch past its date keeps the stored
// status when read.
ProductBatch ProductBatchRowMapper::toModel(const ProductBatchRow& r) {
    ProductBatch b(r.createdAt);
    b.batchId = r.batchId;
    b.productId = r.productId;
    b.batchNumber = r.batchNumber;
    b.expiryDate = r.expiryDate;
    b.manufacturingDate = r.manufacturingDate;
    b.receivedDate = r.receivedDate;
    // Narrowing keeps every value in the int range, which covers counts that toCompanion widened
    // from int.
    b.quantityReceived = int(r.quantityReceived);
    b.quantityAvailable = int(r.quantityAvailable);
    b.quantityReserved = int(r.quantityReserved);
    b.quantitySold = int(r.quantitySold);
    b.costPrice = r.costPrice;
    b.mrp = r.mrp;
    b.supplierId = r.supplierId;
    b.supplierState = r.supplierState;
    b.gstRate = r.gstRate;
    b.cgst = r.cgst;
    b.sgst = r.sgst;
    b.igst = r.igst;
    b.purchaseOrderId = r.purchaseOrderId;
    b.invoiceNumber = r.invoiceNumber;
    b.vendorId = r.vendorId;
    b.status = r.status;
    b.createdAt = r.createdAt;
    b.createdBy = r.createdBy;
    b.lastModifiedAt = r.lastModifiedAt;
    b.lastModifiedBy = r.lastModifiedBy;
    b.isSynced = r.isSynced;
    b.isDeleted = r.isDeleted;
    b.deletedAt = r.deletedAt;
    b.deletedBy = r.deletedBy;
    return b;
}

// An entry ties a batch to a transaction and records what was applied. Writing it does not touch
// the batch's quantities here; the two have to be saved together by the caller.
StockLedgersCompanion StockLedgerMapper::toCompanion(const StockLedger& e) {
    StockLedgersCompanion c;
    c.batchId = e.batchId;
    c.transactionId = e.transactionId;
    c.vendorId = e.vendorId;
    c.appliedAt = e.appliedAt;
    c.lastModifiedAt = e.lastModifiedAt;
    // qint64 is signed, so a negative delta keeps its sign: -3 stays -3.
    c.appliedDelta = qint64(e.appliedDelta);
    c.appliedAmount = e.appliedAmount;
    return c;
}

// The product name and batch number are stored next to their ids, so the record keeps the texts it
// was made with even if the product is renamed later. Building this write does not reduce stock.
DamageRecordsCompanion DamageRecordMapper::toCompanion(const DamageRecord& d) {
    DamageRecordsCompanion c;
    c.damageId = d.damageId;
    c.productId = d.productId;
    c.productName = d.productName;
    c.batchId = d.batchId;
    c.vendorId = d.vendorId;
    c.batchNumber = d.batchNumber;
    c.quantity = qint64(d.quantity);
    c.reason = d.reason;
    c.lossAmount = d.lossAmount;
    c.recordedBy = d.recordedBy;
    c.recordedAt = d.recordedAt;
    c.isSynced = d.isSynced;
    c.lastModifiedAt = d.lastModifiedAt;
    c.createdAt = d.createdAt;
    c.createdBy = d.createdBy;
    c.lastModifiedBy = d.lastModifiedBy;
    c.isDeleted = d.isDeleted;
    c.deletedAt = d.deletedAt;
    c.deletedBy = d.deletedBy;
    return c;
}

// recordedAt and createdAt are separate columns and are restored separately; neither stands in for
// the other.
DamageRecord DamageRecordRowMapper::toModel(const DamageRecordRow& r) {
    DamageRecord d(r.createdAt);
    d.damageId = r.damageId;
    d.productId = r.productId;
    d.productName = r.productName;
    d.batchId = r.batchId;
    d.vendorId = r.vendorId;
    d.batchNumber = r.batchNumber;
    d.quantity = int(r.quantity);
    d.reason = r.reason;
    d.lossAmount = r.lossAmount;
    d.recordedBy = r.recordedBy;
    d.recordedAt = r.recordedAt;
    d.isSynced = r.isSynced;
    d.lastModifiedAt = r.lastModifiedAt;
    d.createdAt = r.createdAt;
    d.createdBy = r.createdBy;
    d.lastModifiedBy = r.lastModifiedBy;
    d.isDeleted = r.isDeleted;
    d.deletedAt = r.deletedAt;
    d.deletedBy = r.deletedBy;
    return d;
}

// The alert carries its own copy of the batch number, expiry date and available quantity, so it
// does not follow later changes to the batch.
ExpiryAlertsCompanion ExpiryAlertMapper::toCompanion(const ExpiryAlert& a) {
    ExpiryAlertsCompanion c;
    c.productId = a.productId;
    c.batchId = a.batchId;
    c.vendorId = a.vendorId;
    c.batchNumber = a.batchNumber;
    c.expiryDate = a.expiryDate;
    // Stored as a plain number, not derived from expiryDate. An alert written with 30 days left
    // still says 30 when read ten days later, unless it was saved again in between.
    c.daysToExpiry = qint64(a.daysToExpiry);
    c.quantityAvailable = qint64(a.quantityAvailable);
    c.alertLevel = a.alertLevel;
    c.isAcknowledged = a.isAcknowledged;
    c.acknowledgedAt = a.acknowledgedAt;
    c.acknowledgedBy = a.acknowledgedBy;
    c.createdAt = a.createdAt;
    c.createdBy = a.createdBy;
    c.isSynced = a.isSynced;
    c.lastModifiedAt = a.lastModifiedAt;
    c.isDeleted = a.isDeleted;
    return c;
}

// The level, the day count and the acknowledgement come back as stored; nothing is evaluated
// against today's date.
ExpiryAlert ExpiryAlertRowMapper::toModel(const ExpiryAlertRow& r) {
    ExpiryAlert a(r.createdAt);
    a.productId = r.productId;
    a.batchId = r.batchId;
    a.vendorId = r.vendorId;
    a.batchNumber = r.batchNumber;
    a.expiryDate = r.expiryDate;
    a.daysToExpiry = int(r.daysToExpiry);
    a.quantityAvailable = int(r.quantityAvailable);
    a.alertLevel = r.alertLevel;
    a.isAcknowledged = r.isAcknowledged;
    a.acknowledgedAt = r.acknowledgedAt;
    a.acknowledgedBy = r.acknowledgedBy;
    a.createdAt = r.createdAt;
    a.createdBy = r.createdBy;
    a.isSynced = r.isSynced;
    a.lastModifiedAt = r.lastModifiedAt;
    a.isDeleted = r.isDeleted;
    return a;
}
