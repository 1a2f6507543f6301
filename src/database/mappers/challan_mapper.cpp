/*
 * Copies procurement challans and their items between models and database records, field by field,
 * keeping no state. A challan and its items are converted separately and linked by challanId, so a
 * caller saving a whole challan converts the challan once and then each item on its own.
 */
#include "database/mappers/challan_mapper.h"

ProcurementChallansCompanion ProcurementChallanMapper::toCompanion(const ProcurementChallan& p) {
    ProcurementChallansCompanion c;
    c.challanId = p.challanId;
    c.challanNo = p.challanNo;
    c.supplierId = p.supplierId;
    c.supplierName = p.supplierName;
    c.vendorId = p.vendorId;
    c.generatedAt = p.generatedAt;
    // Taken as the model holds it, not summed from the items here, so converting a changed item
    // does not alter it.
    c.totalEstimatedValue = p.totalEstimatedValue;
    c.status = p.status;
    c.notes = p.notes;
    c.createdAt = p.createdAt;
    c.createdBy = p.createdBy;
    c.lastModifiedAt = p.lastModifiedAt;
    c.lastModifiedBy = p.lastModifiedBy;
    c.isSynced = p.isSynced;
    c.isDeleted = p.isDeleted;
    c.deletedAt = p.deletedAt;
    c.deletedBy = p.deletedBy;
    return c;
}

// The record holds no id of the item's own; challanId, vendorId and productId are what place it.
// Unlike the challan's record it has no deletion fields.
ChallanItemsCompanion ChallanItemMapper::toCompanion(const ChallanItem& i) {
    ChallanItemsCompanion c;
    c.challanId = i.challanId;
    c.vendorId = i.vendorId;
    c.productId = i.productId;
    c.productName = i.productName;
    c.genericName = i.genericName;
    c.suggestedQuantity = qint64(i.suggestedQuantity);
    c.orderQuantity = qint64(i.orderQuantity);
    c.unit = i.unit;
    c.lastCostPrice = i.lastCostPrice;
    c.createdAt = i.createdAt;
    c.createdBy = i.createdBy;
    c.lastModifiedAt = i.lastModifiedAt;
    c.lastModifiedBy = i.lastModifiedBy;
    c.isSynced = i.isSynced;
    return c;
}

ChallanItem ChallanItemRowMapper::toModel(const ChallanItemRow& r) {
    ChallanItem i(r.createdAt);
    i.challanId = r.challanId;
    i.vendorId = r.vendorId;
    i.productId = r.productId;
    i.productName = r.productName;
    i.genericName = r.genericName;
    // The write side stores both quantities as 64-bit integers, so only values within the range of
    // int, up to 2147483647, come back unchanged.
    i.suggestedQuantity = int(r.suggestedQuantity);
    i.orderQuantity = int(r.orderQuantity);
    i.unit = r.unit;
    i.lastCostPrice = r.lastCostPrice;
    i.createdAt = r.createdAt;
    i.createdBy = r.createdBy;
    i.lastModifiedAt = r.lastModifiedAt;
    i.lastModifiedBy = r.lastModifiedBy;
    i.isSynced = r.isSynced;
    return i;
}

ProcurementChallan ProcurementChallanMapper::toModel(const ProcurementChallanRow& r) {
    // The creation time goes to the constructor first and is then assigned again with the other
    // fields.
    ProcurementChallan c(r.createdAt);
    c.challanId = r.challanId;
    c.challanNo = r.challanNo;
    c.supplierId = r.supplierId;
    c.supplierName = r.supplierName;
    c.vendorId = r.vendorId;
    c.generatedAt = r.generatedAt;
    c.totalEstimatedValue = r.totalEstimatedValue;
    c.status = r.status;
    c.notes = r.notes;
    c.createdAt = r.createdAt;
    c.createdBy = r.createdBy;
    c.lastModifiedAt = r.lastModifiedAt;
    c.lastModifiedBy = r.lastModifiedBy;
    c.isSynced = r.isSynced;
    c.isDeleted = r.isDeleted;
    c.deletedAt = r.deletedAt;
    c.deletedBy = r.deletedBy;
    return c;
}
