/*
 * Converts sales invoices, their line items, status history and payments between models and
 * database records. The four kinds are converted independently: converting an invoice brings along
 * no lines, history or payments, which refer to it by invoiceId. Writing goes through the
 * toCompanion functions. For invoices and lines, the copying and moving reads share one template
 * each, while history and payments have a copying read only. No state is kept between calls.
 */
#include "database/mappers/invoice_mapper.h"

// Expects a fully loaded invoice, not one with only the changed fields filled in. If an invoice is
// loaded, its status changed and the result saved, pickedAt and the other step times survive; if a
// fresh object with just the new status is converted, they are written as null.
InvoicesCompanion InvoiceMapper::toCompanion(const Invoice& i) {
    InvoicesCompanion c;
    c.invoiceId = i.invoiceId;
    c.vendorId = i.vendorId;
    c.invoiceNo = i.invoiceNo;
    c.userId = i.userId;
    c.invoiceDate = i.invoiceDate;
    c.invoiceType = i.invoiceType;
    c.status = i.status;
    c.paymentStatus = i.paymentStatus;
    c.customerId = i.customerId;
    c.customerName = i.customerName;
    c.customerPhone = i.customerPhone;
    c.customerEmail = i.customerEmail;
    c.customerGst = i.customerGst;
    c.deliveryAddress = i.deliveryAddress;
    c.deliveryCity = i.deliveryCity;
    c.deliveryState = i.deliveryState;
    c.deliveryPincode = i.deliveryPincode;
    c.deliveryLatitude = i.deliveryLatitude;
    c.deliveryLongitude = i.deliveryLongitude;
    // The amounts are stored as the model holds them. Nothing here recomputes the total from its
    // parts or the balance from total and paid amount, so they must agree before the conversion.
    c.subtotal = i.subtotal;
    c.cgst = i.cgst;
    c.sgst = i.sgst;
    c.igst = i.igst;
    c.discount = i.discount;
    c.deliveryCharges = i.deliveryCharges;
    c.roundOff = i.roundOff;
    c.totalAmount = i.totalAmount;
    c.paymentMode = i.paymentMode;
    c.paidAmount = i.paidAmount;
    c.balanceAmount = i.balanceAmount;
    c.bankAccountId = i.bankAccountId;
    c.bankAccountName = i.bankAccountName;
    c.deliveryPersonId = i.deliveryPersonId;
    c.deliveryPersonName = i.deliveryPersonName;
    c.estimatedDeliveryTime = i.estimatedDeliveryTime;
    c.actualDeliveryTime = i.actualDeliveryTime;
    c.pickerUserId = i.pickerUserId;
    c.pickerUserName = i.pickerUserName;
    c.customerNotes = i.customerNotes;
    c.internalNotes = i.internalNotes;
    c.deliveryNotes = i.deliveryNotes;
    c.rejectionReason = i.rejectionReason;
    c.createdAt = i.createdAt;
    c.confirmedAt = i.confirmedAt;
    c.pickingStartedAt = i.pickingStartedAt;
    c.pickedAt = i.pickedAt;
    c.dispatchedAt = i.dispatchedAt;
    c.deliveredAt = i.deliveredAt;
    c.completedAt = i.completedAt;
    c.cancelledAt = i.cancelledAt;
    c.lastModifiedAt = i.lastModifiedAt;
    c.lastModifiedBy = i.lastModifiedBy;
    c.lastSyncedAt = i.lastSyncedAt;
    c.isSynced = i.isSynced;
    c.isDeleted = i.isDeleted;
    c.deletedAt = i.deletedAt;
    c.deletedBy = i.deletedBy;
    // Widened to 64 bits for the record and narrowed to int again in invoiceFromRow; the two casts
    // belong together.
    c.syncVersion = qint64(i.syncVersion);
    c.createdBy = i.createdBy;
    return c;
}

namespace {
// Serves both reads of an invoice. With a const row, R is a const reference and std::forward
// leaves each member an lvalue, so it is copied; with an rvalue row, R is the plain row type and
// each member can be moved out. Every column therefore needs only one line here.
template <class R>
Invoice invoiceFromRow(R&& r) {
    // r is named without std::forward, so createdAt is read as an lvalue and left intact for the
    // forwarded read further down. Forwarding it here as well would risk reading a value already
    // moved from.
    Invoice i(r.createdAt);
    i.invoiceId = std::forward<R>(r).invoiceId;
    i.vendorId = std::forward<R>(r).vendorId;
    i.invoiceNo = std::forward<R>(r).invoiceNo;
    i.userId = std::forward<R>(r).userId;
    i.invoiceDate = std::forward<R>(r).invoiceDate;
    i.invoiceType = std::forward<R>(r).invoiceType;
    i.status = std::forward<R>(r).status;
    i.paymentStatus = std::forward<R>(r).paymentStatus;
    i.customerId = std::forward<R>(r).customerId;
    i.customerName = std::forward<R>(r).customerName;
    i.customerPhone = std::forward<R>(r).customerPhone;
    i.customerEmail = std::forward<R>(r).customerEmail;
    i.customerGst = std::forward<R>(r).customerGst;
    i.deliveryAddress = std::forward<R>(r).deliveryAddress;
    i.deliveryCity = std::forward<R>(r).deliveryCity;
    i.deliveryState = std::forward<R>(r).deliveryState;
    i.deliveryPincode = std::forward<R>(r).deliveryPincode;
    i.deliveryLatitude = std::forward<R>(r).deliveryLatitude;
    i.deliveryLongitude = std::forward<R>(r).deliveryLongitude;
    i.subtotal = std::forward<R>(r).subtotal;
    i.cgst = std::forward<R>(r).cgst;
    i.sgst = std::forward<R>(r).sgst;
    i.igst = std::forward<R>(r).igst;
    i.discount = std::forward<R>(r).discount;
    i.deliveryCharges = std::forward<R>(r).deliveryCharges;
    i.roundOff = std::forward<R>(r).roundOff;
    i.totalAmount = std::forward<R>(r).totalAmount;
    i.paymentMode = std::forward<R>(r).paymentMode;
    i.paidAmount = std::forward<R>(r).paidAmount;
    i.balanceAmount = std::forward<R>(r).balanceAmount;
    i.bankAccountId = std::forward<R>(r).bankAccountId;
    i.bankAccountName = std::forward<R>(r).bankAccountName;
    i.deliveryPersonId = std::forward<R>(r).deliveryPersonId;
    i.deliveryPersonName = std::forward<R>(r).deliveryPersonName;
    i.estimatedDeliveryTime = std::forward<R>(r).estimatedDeliveryTime;
    i.actualDeliveryTime = std::forward<R>(r).actualDeliveryTime;
    i.pickerUserId = std::forward<R>(r).pickerUserId;
    i.pickerUserName = std::forward<R>(r).pickerUserName;
    i.customerNotes = std::forward<R>(r).customerNotes;
    i.internalNotes = std::forward<R>(r).internalNotes;
    i.deliveryNotes = std::forward<R>(r).deliveryNotes;
    i.rejectionReason = std::forward<R>(r).rejectionReason;
    i.createdAt = std::forward<R>(r).createdAt;
    i.confirmedAt = std::forward<R>(r).confirmedAt;
    i.pickingStartedAt = std::forward<R>(r).pickingStartedAt;
    i.pickedAt = std::forward<R>(r).pickedAt;
    i.dispatchedAt = std::forward<R>(r).dispatchedAt;
    i.deliveredAt = std::forward<R>(r).deliveredAt;
    i.completedAt = std::forward<R>(r).completedAt;
    i.cancelledAt = std::forward<R>(r).cancelledAt;
    i.lastModifiedAt = std::forward<R>(r).lastModifiedAt;
    i.lastModifiedBy = std::forward<R>(r).lastModifiedBy;
    i.lastSyncedAt = std::forward<R>(r).lastSyncedAt;
    i.isSynced = std::forward<R>(r).isSynced;
    i.isDeleted = std::forward<R>(r).isDeleted;
    i.deletedAt = std::forward<R>(r).deletedAt;
    i.deletedBy = std::forward<R>(r).deletedBy;
    // Only values within the range of int come back unchanged; the cast does not check.
    i.syncVersion = int(std::forward<R>(r).syncVersion);
    i.createdBy = std::forward<R>(r).createdBy;
    return i;
}
} // namespace

// The row is only read, so the caller can go on using it afterwards.
Invoice InvoiceRowMapper::toModel(const InvoiceRow& r) {
    return invoiceFromRow(r);
}

// Inside the function r is an lvalue although its type is an rvalue reference. Without std::move
// the template would be chosen for a plain reference and copy every text. After the call the row's
// texts may be gone, so it suits a row that is about to be discarded.
Invoice InvoiceRowMapper::toModelMoved(InvoiceRow&& r) { return invoiceFromRow(std::move(r)); }

// Writes a line with its own lineItemId and its link to the invoice. The link is not filled in
// here: invoiceId must already be set on the line.
InvoiceLineItemsCompanion InvoiceLineItemMapper::toCompanion(const InvoiceLineItem& l) {
    InvoiceLineItemsCompanion c;
    c.lineItemId = l.lineItemId;
    c.invoiceId = l.invoiceId;
    c.vendorId = l.vendorId;
    c.productId = l.productId;
    c.productName = l.productName;
    c.genericName = l.genericName;
    c.hsnCode = l.hsnCode;
    c.batchId = l.batchId;
    c.batchNumber = l.batchNumber;
    c.expiryDate = l.expiryDate;
    // The six quantities are separate values, copied without deriving one from another; accepted
    // and rejected, for example, are not checked against delivered.
    c.orderedQuantity = l.orderedQuantity;
    c.pickedQuantity = l.pickedQuantity;
    c.deliveredQuantity = l.deliveredQuantity;
    c.acceptedQuantity = l.acceptedQuantity;
    c.rejectedQuantity = l.rejectedQuantity;
    c.returnedQuantity = l.returnedQuantity;
    c.unit = l.unit;
    c.mrp = l.mrp;
    c.rate = l.rate;
    c.unitDiscount = l.unitDiscount;
    c.bulkDiscount = l.bulkDiscount;
    c.discount = l.discount;
    c.amount = l.amount;
    // The test is for presence, not for the value: a rate of 18 is written, a held rate of 0 is
    // written too, and only a line with no rate leaves the field unset. Dropping the test would
    // dereference an empty value.
    if (l.gstRate) c.gstRate = *l.gstRate;
    // The tax amounts are written whether or not a rate is present, and they are not recalculated
    // from it.
    c.cgst = l.cgst;
    c.sgst = l.sgst;
    c.igst = l.igst;
    c.itemStatus = l.itemStatus;
    c.rejectionReason = l.rejectionReason;
    c.returnReason = l.returnReason;
    c.packSize = l.packSize;
    c.packSizeUnit = l.packSizeUnit;
    c.dosagePerDay = l.dosagePerDay;
    // This and the two other whole-number periods below are widened for the record; lineFromRow
    // casts the same three back to int.
    c.durationDays = qint64(l.durationDays);
    c.refillAlertDismissed = l.refillAlertDismissed;
    c.refillAlertFollowUpAt = l.refillAlertFollowUpAt;
    c.refillAlertNotes = l.refillAlertNotes;
    c.returnPeriodDays = qint64(l.returnPeriodDays);
    c.refundPercentage = l.refundPercentage;
    c.warrantyPeriodMonths = qint64(l.warrantyPeriodMonths);
    c.warrantyConditions = l.warrantyConditions;
    c.pickedBy = l.pickedBy;
    c.pickedAt = l.pickedAt;
    c.createdAt = l.createdAt;
    c.lastModifiedAt = l.lastModifiedAt;
    c.isSynced = l.isSynced;
    return c;
}

namespace {
// Works as invoiceFromRow does: the deduced R decides between copying and moving, and each
// forwarded member is read once.
template <class R>
InvoiceLineItem lineFromRow(R&& r) {
    InvoiceLineItem l(r.createdAt);
    l.lineItemId = std::forward<R>(r).lineItemId;
    l.invoiceId = std::forward<R>(r).invoiceId;
    l.vendorId = std::forward<R>(r).vendorId;
    l.productId = std::forward<R>(r).productId;
    l.productName = std::forward<R>(r).productName;
    l.genericName = std::forward<R>(r).genericName;
    l.hsnCode = std::forward<R>(r).hsnCode;
    l.batchId = std::forward<R>(r).batchId;
    l.batchNumber = std::forward<R>(r).batchNumber;
    l.expiryDate = std::forward<R>(r).expiryDate;
    l.orderedQuantity = std::forward<R>(r).orderedQuantity;
    l.pickedQuantity = std::forward<R>(r).pickedQuantity;
    l.deliveredQuantity = std::forward<R>(r).deliveredQuantity;
    l.acceptedQuantity = std::forward<R>(r).acceptedQuantity;
    l.rejectedQuantity = std::forward<R>(r).rejectedQuantity;
    l.returnedQuantity = std::forward<R>(r).returnedQuantity;
    l.unit = std::forward<R>(r).unit;
    l.mrp = std::forward<R>(r).mrp;
    l.rate = std::forward<R>(r).rate;
    l.unitDiscount = std::forward<R>(r).unitDiscount;
    l.bulkDiscount = std::forward<R>(r).bulkDiscount;
    l.discount = std::forward<R>(r).discount;
    l.amount = std::forward<R>(r).amount;
    // The column is never null, so a line read back holds a rate. One first saved without a rate
    // comes back with 0.0 instead of none, and its next save writes that 0.0 explicitly.
    l.gstRate = std::forward<R>(r).gstRate;
    l.cgst = std::forward<R>(r).cgst;
    l.sgst = std::forward<R>(r).sgst;
    l.igst = std::forward<R>(r).igst;
    l.itemStatus = std::forward<R>(r).itemStatus;
    l.rejectionReason = std::forward<R>(r).rejectionReason;
    l.returnReason = std::forward<R>(r).returnReason;
    l.packSize = std::forward<R>(r).packSize;
    l.packSizeUnit = std::forward<R>(r).packSizeUnit;
    l.dosagePerDay = std::forward<R>(r).dosagePerDay;
    l.durationDays = int(std::forward<R>(r).durationDays);
    l.refillAlertDismissed = std::forward<R>(r).refillAlertDismissed;
    l.refillAlertFollowUpAt = std::forward<R>(r).refillAlertFollowUpAt;
    l.refillAlertNotes = std::forward<R>(r).refillAlertNotes;
    l.returnPeriodDays = int(std::forward<R>(r).returnPeriodDays);
    l.refundPercentage = std::forward<R>(r).refundPercentage;
    l.warrantyPeriodMonths = int(std::forward<R>(r).warrantyPeriodMonths);
    l.warrantyConditions = std::forward<R>(r).warrantyConditions;
    l.pickedBy = std::forward<R>(r).pickedBy;
    l.pickedAt = std::forward<R>(r).pickedAt;
    l.createdAt = std::forward<R>(r).createdAt;
    l.lastModifiedAt = std::forward<R>(r).lastModifiedAt;
    l.isSynced = std::forward<R>(r).isSynced;
    return l;
}
} // namespace

InvoiceLineItem InvoiceLineItemRowMapper::toModel(const InvoiceLineItemRow& r) {
    return lineFromRow(r);
}

// As with invoices, std::move is what selects the moving form of the template.
InvoiceLineItem InvoiceLineItemRowMapper::toModelMoved(InvoiceLineItemRow&& r) { return lineFromRow(std::move(r)); }

// The record holds no id of the entry's own; it is placed by invoiceId and described by its two
// statuses and changedAt. Deletion is a flag alone, without the time and user that invoices and
// payments keep.
InvoiceStatusHistoriesCompanion InvoiceStatusHistoryMapper::toCompanion(const InvoiceStatusHistory& h) {
    InvoiceStatusHistoriesCompanion c;
    c.invoiceId = h.invoiceId;
    c.vendorId = h.vendorId;
    c.fromStatus = h.fromStatus;
    c.toStatus = h.toStatus;
    c.changedBy = h.changedBy;
    c.changedByName = h.changedByName;
    c.changedAt = h.changedAt;
    c.notes = h.notes;
    c.reason = h.reason;
    c.isSynced = h.isSynced;
    c.createdAt = h.createdAt;
    c.createdBy = h.createdBy;
    c.lastModifiedAt = h.lastModifiedAt;
    c.isDeleted = h.isDeleted;
    return c;
}

InvoiceStatusHistory InvoiceStatusHistoryRowMapper::toModel(const InvoiceStatusHistoryRow& r) {
    // Built from createdAt, not changedAt: the time of the status change is a column of its own
    // and is copied separately below.
    InvoiceStatusHistory h(r.createdAt);
    h.invoiceId = r.invoiceId;
    h.vendorId = r.vendorId;
    h.fromStatus = r.fromStatus;
    h.toStatus = r.toStatus;
    h.changedBy = r.changedBy;
    h.changedByName = r.changedByName;
    h.changedAt = r.changedAt;
    h.notes = r.notes;
    h.reason = r.reason;
    h.isSynced = r.isSynced;
    h.createdAt = r.createdAt;
    h.createdBy = r.createdBy;
    h.lastModifiedAt = r.lastModifiedAt;
    h.isDeleted = r.isDeleted;
    return h;
}

// Converting a payment does not touch its invoice. The invoice's paidAmount and balanceAmount are
// written only through InvoiceMapper, so a caller recording a payment has to save both.
PaymentsCompanion PaymentMapper::toCompanion(const Payment& p) {
    PaymentsCompanion c;
    c.paymentId = p.paymentId;
    c.invoiceId = p.invoiceId;
    c.vendorId = p.vendorId;
    c.amount = p.amount;
    c.paymentMode = p.paymentMode;
    // This field and the next two are copied whatever paymentMode says. When a payment changes
    // mode, details of the old one have to be cleared in the model, or they are stored again.
    c.transactionId = p.transactionId;
    c.upiId = p.upiId;
    c.cardLast4 = p.cardLast4;
    c.receivedBy = p.receivedBy;
    c.receivedAt = p.receivedAt;
    c.notes = p.notes;
    c.isSynced = p.isSynced;
    c.createdAt = p.createdAt;
    c.createdBy = p.createdBy;
    c.lastModifiedAt = p.lastModifiedAt;
    c.lastModifiedBy = p.lastModifiedBy;
    c.isDeleted = p.isDeleted;
    c.deletedAt = p.deletedAt;
    c.deletedBy = p.deletedBy;
    return c;
}

Payment PaymentRowMapper::toModel(const PaymentRow& r) {
    Payment p(r.createdAt);
    p.paymentId = r.paymentId;
    p.invoiceId = r.invoiceId;
    p.vendorId = r.vendorId;
    p.amount = r.amount;
    p.paymentMode = r.paymentMode;
    p.transactionId = r.transactionId;
    p.upiId = r.upiId;
    p.cardLast4 = r.cardLast4;
    p.receivedBy = r.receivedBy;
    p.receivedAt = r.receivedAt;
    p.notes = r.notes;
    p.isSynced = r.isSynced;
    p.createdAt = r.createdAt;
    p.createdBy = r.createdBy;
    p.lastModifiedAt = r.lastModifiedAt;
    p.lastModifiedBy = r.lastModifiedBy;
    p.isDeleted = r.isDeleted;
    p.deletedAt = r.deletedAt;
    p.deletedBy = r.deletedBy;
    return p;
}
