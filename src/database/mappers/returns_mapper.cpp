/*
 * Maps sales returns and purchase returns, each made of a header record and line item records, to
 * column sets for writing and back from rows. Headers and lines are handled by separate mappers
 * and joined only by returnId, so saving or loading a complete return takes one header call and
 * one call per line. Values are copied without conversion, and totals are not checked against the
 * lines. No row id is copied in either direction.
 */
#include "database/mappers/returns_mapper.h"

// Both the id and the number of the original invoice are written, along with the customer's name
// as text, so the return can show them without looking up other tables.
SalesReturnsCompanion SalesReturnMapper::toCompanion(const SalesReturn& s) {
    SalesReturnsCompanion c;
    c.returnId = s.returnId;
    c.originalInvoiceId = s.originalInvoiceId;
    c.originalInvoiceNo = s.originalInvoiceNo;
    c.vendorId = s.vendorId;
    c.returnNo = s.returnNo;
    c.userId = s.userId;
    c.returnDate = s.returnDate;
    c.customerId = s.customerId;
    c.customerName = s.customerName;
    // The amounts are independent copies: subtotal 100, CGST 6, SGST 6 and total 112 go out as
    // four figures. Whoever changes a line must work out the header's amounts again before saving.
    c.subtotal = s.subtotal;
    c.cgst = s.cgst;
    c.sgst = s.sgst;
    c.igst = s.igst;
    c.totalAmount = s.totalAmount;
    c.reason = s.reason;
    c.status = s.status;
    c.createdAt = s.createdAt;
    c.createdBy = s.createdBy;
    c.lastModifiedAt = s.lastModifiedAt;
    c.lastModifiedBy = s.lastModifiedBy;
    c.isSynced = s.isSynced;
    c.isDeleted = s.isDeleted;
    c.deletedAt = s.deletedAt;
    c.deletedBy = s.deletedBy;
    return c;
}

// Gives the header only. The lines have to be read by returnId and passed one by one to
// SalesReturnLineItemRowMapper.
SalesReturn SalesReturnRowMapper::toModel(const SalesReturnRow& r) {
    SalesReturn s(r.createdAt);
    s.returnId = r.returnId;
    s.originalInvoiceId = r.originalInvoiceId;
    s.originalInvoiceNo = r.originalInvoiceNo;
    s.vendorId = r.vendorId;
    s.returnNo = r.returnNo;
    s.userId = r.userId;
    s.returnDate = r.returnDate;
    s.customerId = r.customerId;
    s.customerName = r.customerName;
    s.subtotal = r.subtotal;
    s.cgst = r.cgst;
    s.sgst = r.sgst;
    s.igst = r.igst;
    s.totalAmount = r.totalAmount;
    s.reason = r.reason;
    s.status = r.status;
    s.createdAt = r.createdAt;
    s.createdBy = r.createdBy;
    s.lastModifiedAt = r.lastModifiedAt;
    s.lastModifiedBy = r.lastModifiedBy;
    s.isSynced = r.isSynced;
    s.isDeleted = r.isDeleted;
    s.deletedAt = r.deletedAt;
    s.deletedBy = r.deletedBy;
    return s;
}

// returnId must already match the header's, as it is the only link written here. Unlike the
// header, a line has no deletion fields in this mapping, so the deleted state of a return is
// carried by its header.
SalesReturnLineItemsCompanion SalesReturnLineItemMapper::toCompanion(const SalesReturnLineItem& l) {
    SalesReturnLineItemsCompanion c;
    c.returnId = l.returnId;
    c.vendorId = l.vendorId;
    c.productId = l.productId;
    c.productName = l.productName;
    c.batchId = l.batchId;
    c.batchNumber = l.batchNumber;
    // Passed on without the integer casts that the batch quantities get in the product mapper.
    c.quantity = l.quantity;
    c.unit = l.unit;
    c.rate = l.rate;
    c.amount = l.amount;
    c.gstRate = l.gstRate;
    c.cgst = l.cgst;
    c.sgst = l.sgst;
    c.igst = l.igst;
    c.createdAt = l.createdAt;
    c.createdBy = l.createdBy;
    c.lastModifiedAt = l.lastModifiedAt;
    c.lastModifiedBy = l.lastModifiedBy;
    c.isSynced = l.isSynced;
    return c;
}

// Rate, amount and tax come from the row, so a later change to the product's price or GST rate
// does not alter an old return.
SalesReturnLineItem SalesReturnLineItemRowMapper::toModel(const SalesReturnLineItemRow& r) {
    SalesReturnLineItem l(r.createdAt);
    l.returnId = r.returnId;
    l.vendorId = r.vendorId;
    l.productId = r.productId;
    l.productName = r.productName;
    l.batchId = r.batchId;
    l.batchNumber = r.batchNumber;
    l.quantity = r.quantity;
    l.unit = r.unit;
    l.rate = r.rate;
    l.amount = r.amount;
    l.gstRate = r.gstRate;
    l.cgst = r.cgst;
    l.sgst = r.sgst;
    l.igst = r.igst;
    l.createdAt = r.createdAt;
    l.createdBy = r.createdBy;
    l.lastModifiedAt = r.lastModifiedAt;
    l.lastModifiedBy = r.lastModifiedBy;
    l.isSynced = r.isSynced;
    return l;
}

// Mirrors the sales header with a supplier in place of the customer. The original invoice is held
// by number alone; there is no invoice id to follow.
PurchaseReturnsCompanion PurchaseReturnMapper::toCompanion(const PurchaseReturn& p) {
    PurchaseReturnsCompanion c;
    c.returnId = p.returnId;
    c.supplierId = p.supplierId;
    c.supplierName = p.supplierName;
    c.vendorId = p.vendorId;
    c.returnNo = p.returnNo;
    c.userId = p.userId;
    c.returnDate = p.returnDate;
    c.originalInvoiceNo = p.originalInvoiceNo;
    c.subtotal = p.subtotal;
    c.cgst = p.cgst;
    c.sgst = p.sgst;
    c.igst = p.igst;
    c.totalAmount = p.totalAmount;
    c.reason = p.reason;
    c.status = p.status;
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

// Status is restored as stored and has no effect on which other fields are filled.
PurchaseReturn PurchaseReturnRowMapper::toModel(const PurchaseReturnRow& r) {
    PurchaseReturn p(r.createdAt);
    p.returnId = r.returnId;
    p.supplierId = r.supplierId;
    p.supplierName = r.supplierName;
    p.vendorId = r.vendorId;
    p.returnNo = r.returnNo;
    p.userId = r.userId;
    p.returnDate = r.returnDate;
    p.originalInvoiceNo = r.originalInvoiceNo;
    p.subtotal = r.subtotal;
    p.cgst = r.cgst;
    p.sgst = r.sgst;
    p.igst = r.igst;
    p.totalAmount = r.totalAmount;
    p.reason = r.reason;
    p.status = r.status;
    p.createdAt = r.createdAt;
    p.createdBy = r.createdBy;
    p.lastModifiedAt = r.lastModifiedAt;
    p.lastModifiedBy = r.lastModifiedBy;
    p.isSynced = r.isSynced;
    p.isDeleted = r.isDeleted;
    p.deletedAt = r.deletedAt;
    p.deletedBy = r.deletedBy;
    return p;
}

// Same shape as a sales return line, and again without deletion fields.
PurchaseReturnLineItemsCompanion PurchaseReturnLineItemMapper::toCompanion(const PurchaseReturnLineItem& l) {
    PurchaseReturnLineItemsCompanion c;
    c.returnId = l.returnId;
    c.vendorId = l.vendorId;
    c.productId = l.productId;
    c.productName = l.productName;
    c.batchId = l.batchId;
    c.batchNumber = l.batchNumber;
    c.quantity = l.quantity;
    c.unit = l.unit;
    // Purchase lines carry a cost rate where sales lines carry a rate, so the two line types are
    // not interchangeable. The amount is copied beside it: quantity 4 at a cost rate of 25 is
    // stored with whatever amount the line holds, not with a computed 100.
    c.costRate = l.costRate;
    c.amount = l.amount;
    c.gstRate = l.gstRate;
    c.cgst = l.cgst;
    c.sgst = l.sgst;
    c.igst = l.igst;
    c.createdAt = l.createdAt;
    c.createdBy = l.createdBy;
    c.lastModifiedAt = l.lastModifiedAt;
    c.lastModifiedBy = l.lastModifiedBy;
    c.isSynced = l.isSynced;
    return c;
}

// Reads one line; its returnId tells the caller which purchase return it belongs to.
PurchaseReturnLineItem PurchaseReturnLineItemRowMapper::toModel(const PurchaseReturnLineItemRow& r) {
    PurchaseReturnLineItem l(r.createdAt);
    l.returnId = r.returnId;
    l.vendorId = r.vendorId;
    l.productId = r.productId;
    l.productName = r.productName;
    l.batchId = r.batchId;
    l.batchNumber = r.batchNumber;
    l.quantity = r.quantity;
    l.unit = r.unit;
    l.costRate = r.costRate;
    l.amount = r.amount;
    l.gstRate = r.gstRate;
    l.cgst = r.cgst;
    l.sgst = r.sgst;
    l.igst = r.igst;
    l.createdAt = r.createdAt;
    l.createdBy = r.createdBy;
    l.lastModifiedAt = r.lastModifiedAt;
    l.lastModifiedBy = r.lastModifiedBy;
    l.isSynced = r.isSynced;
    return l;
}
