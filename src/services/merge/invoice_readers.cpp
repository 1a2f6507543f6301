/*
 * Turns one JSON object at a time into a bill, a bill line, a sales return or a status change.
 * Each function wraps the object in a MergeReader, starts from a model built with the current
 * time, and copies values across by the kind of read each key needs: required, with a fallback, or
 * null when missing. The functions share no state and write nothing to the database. A field
 * without a read here keeps what the model's constructor gave it, so a new field needs its own
 * line.
 */
#include "services/merge/invoice_readers.h"

#include "models/enums.h"
#include "services/merge/merge_reader.h"

namespace {
// The view doesn't own its characters, so pass string literals, which live as long as the program.
const auto S = [](const char* key) { return QLatin1StringView(key); };
} // namespace

// Figures are taken as sent: the total is not summed from the subtotal and taxes, nor the balance
// worked out from the paid amount.
Invoice InvoiceReaders::jsonToInvoice(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    Invoice i(now());
    i.invoiceId = r.requiredText(S("invoiceId"));
    i.invoiceNo = r.requiredText(S("invoiceNo"));
    i.customerId = r.requiredText(S("customerId"));
    i.customerName = r.requiredText(S("customerName"));
    i.vendorId = r.requiredText(S("vendorId"));
    i.userId = r.text(S("userId"));
    i.invoiceDate = r.requiredDate(S("invoiceDate"));
    i.invoiceType = r.enumeration(S("invoiceType"), InvoiceType::retail);
    // A bill that falls back to draft holds no stock when merged, so a missing status takes no
    // units from a batch.
    i.status = r.enumeration(S("status"), InvoiceStatus::draft);
    // The merge leaves this, the paid amount and the balance out of a bill's version and derives
    // them from its payments after writing, so a difference in them alone can't make one copy win.
    i.paymentStatus = r.enumeration(S("paymentStatus"), PaymentStatus::unpaid);
    i.customerPhone = r.textOrNull(S("customerPhone"));
    i.customerEmail = r.textOrNull(S("customerEmail"));
    i.customerGst = r.textOrNull(S("customerGst"));
    i.deliveryAddress = r.textOrNull(S("deliveryAddress"));
    i.deliveryCity = r.textOrNull(S("deliveryCity"));
    i.deliveryState = r.textOrNull(S("deliveryState"));
    i.deliveryPincode = r.textOrNull(S("deliveryPincode"));
    // Null keeps a missing position apart from 0, which is a real latitude and longitude.
    i.deliveryLatitude = r.numberOrNull(S("deliveryLatitude"));
    i.deliveryLongitude = r.numberOrNull(S("deliveryLongitude"));
    i.subtotal = r.number(S("subtotal"));
    i.cgst = r.number(S("cgst"));
    i.sgst = r.number(S("sgst"));
    i.igst = r.number(S("igst"));
    i.discount = r.number(S("discount"));
    i.deliveryCharges = r.number(S("deliveryCharges"));
    i.roundOff = r.number(S("roundOff"));
    i.totalAmount = r.number(S("totalAmount"));
    i.paymentMode = r.requiredText(S("paymentMode"));
    i.paidAmount = r.number(S("paidAmount"));
    i.balanceAmount = r.number(S("balanceAmount"));
    i.bankAccountId = r.textOrNull(S("bankAccountId"));
    i.bankAccountName = r.textOrNull(S("bankAccountName"));
    i.deliveryPersonId = r.textOrNull(S("deliveryPersonId"));
    i.deliveryPersonName = r.textOrNull(S("deliveryPersonName"));
    i.estimatedDeliveryTime = r.dateOrNull(S("estimatedDeliveryTime"));
    i.actualDeliveryTime = r.dateOrNull(S("actualDeliveryTime"));
    i.pickerUserId = r.textOrNull(S("pickerUserId"));
    i.pickerUserName = r.textOrNull(S("pickerUserName"));
    i.customerNotes = r.textOrNull(S("customerNotes"));
    i.internalNotes = r.textOrNull(S("internalNotes"));
    i.deliveryNotes = r.textOrNull(S("deliveryNotes"));
    i.rejectionReason = r.textOrNull(S("rejectionReason"));
    // The bill merge applies its records in the order of this time, so a bill given the current
    // time here goes after those dated earlier.
    i.createdAt = r.dateOrNow(S("createdAt"));
    i.confirmedAt = r.dateOrNull(S("confirmedAt"));
    i.pickingStartedAt = r.dateOrNull(S("pickingStartedAt"));
    i.pickedAt = r.dateOrNull(S("pickedAt"));
    i.dispatchedAt = r.dateOrNull(S("dispatchedAt"));
    i.deliveredAt = r.dateOrNull(S("deliveredAt"));
    i.completedAt = r.dateOrNull(S("completedAt"));
    i.cancelledAt = r.dateOrNull(S("cancelledAt"));
    // Required, because the merge orders versions by this time. Filling in the current time would
    // make an old copy look like the newest.
    i.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    i.lastModifiedBy = r.text(S("lastModifiedBy"));
    i.lastSyncedAt = r.dateOrNull(S("lastSyncedAt"));
    // The bill merge doesn't store this value: it sets the flag by whether the list came from the
    // cloud.
    i.isSynced = r.boolean(S("isSynced"), false);
    i.isDeleted = r.boolean(S("isDeleted"), false);
    i.deletedAt = r.dateOrNull(S("deletedAt"));
    i.deletedBy = r.textOrNull(S("deletedBy"));
    i.syncVersion = int(r.integer(S("syncVersion"), 1));
    i.createdBy = r.text(S("createdBy"));
    return i;
}

InvoiceLineItem InvoiceReaders::jsonToInvoiceLineItem(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    InvoiceLineItem l(now());
    l.lineItemId = r.requiredText(S("lineItemId"));
    // Read from the line itself, not taken from the bill around it, so a line without it is
    // refused even when nested in its bill.
    l.invoiceId = r.requiredText(S("invoiceId"));
    l.vendorId = r.requiredText(S("vendorId"));
    l.productId = r.requiredText(S("productId"));
    l.productName = r.requiredText(S("productName"));
    l.genericName = r.text(S("genericName"));
    l.hsnCode = r.text(S("hsnCode"));
    // Null means the line names no batch, and the merge then has none to load for it.
    l.batchId = r.textOrNull(S("batchId"));
    l.batchNumber = r.textOrNull(S("batchNumber"));
    l.expiryDate = r.dateOrNull(S("expiryDate"));
    // The quantity, rate and amount can each come under a second key: "quantity" 3, "unitPrice" 20
    // and "total" 60 read as ordered 3, rate 20 and amount 60.
    l.orderedQuantity = r.numberEither(S("orderedQuantity"), S("quantity"));
    l.pickedQuantity = r.number(S("pickedQuantity"));
    l.deliveredQuantity = r.number(S("deliveredQuantity"));
    l.acceptedQuantity = r.number(S("acceptedQuantity"));
    l.rejectedQuantity = r.number(S("rejectedQuantity"));
    // Not part of a bill's version either, since each terminal derives it from the returns it
    // holds.
    l.returnedQuantity = r.number(S("returnedQuantity"));
    l.unit = r.text(S("unit"));
    l.mrp = r.number(S("mrp"));
    l.rate = r.numberEither(S("rate"), S("unitPrice"));
    l.unitDiscount = r.number(S("unitDiscount"));
    l.bulkDiscount = r.number(S("bulkDiscount"));
    l.discount = r.number(S("discount"));
    l.amount = r.numberEither(S("amount"), S("total"));
    l.gstRate = r.number(S("gstRate"));
    l.cgst = r.number(S("cgst"));
    l.sgst = r.number(S("sgst"));
    l.igst = r.number(S("igst"));
    l.itemStatus = r.text(S("itemStatus"), QStringLiteral("pending"));
    l.rejectionReason = r.textOrNull(S("rejectionReason"));
    l.returnReason = r.textOrNull(S("returnReason"));
    // A line without pack data reads as a pack of 1 piece.
    l.packSize = r.number(S("packSize"), 1.0);
    l.packSizeUnit = r.text(S("packSizeUnit"), QStringLiteral("piece"));
    l.dosagePerDay = r.number(S("dosagePerDay"), 1.0);
    l.durationDays = int(r.integer(S("durationDays"), 0));
    l.returnPeriodDays = int(r.integer(S("returnPeriodDays"), 0));
    l.refundPercentage = r.number(S("refundPercentage"));
    l.warrantyPeriodMonths = int(r.integer(S("warrantyPeriodMonths"), 0));
    l.warrantyConditions = r.textOrNull(S("warrantyConditions"));
    l.pickedBy = r.textOrNull(S("pickedBy"));
    l.pickedAt = r.dateOrNull(S("pickedAt"));
    l.createdAt = r.dateOrNow(S("createdAt"));
    // May be missing, unlike the bill's own time: a line is merged with its bill, and the bill's
    // time orders the version.
    l.lastModifiedAt = r.dateOrNow(S("lastModifiedAt"));
    l.isSynced = r.boolean(S("isSynced"), false);
    return l;
}

SalesReturn InvoiceReaders::jsonToSalesReturn(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    SalesReturn s(now());
    s.returnId = r.requiredText(S("returnId"));
    s.returnNo = r.requiredText(S("returnNo"));
    s.originalInvoiceId = r.text(S("originalInvoiceId"));
    // The key differs from the field: the original bill's number travels as "invoiceNo", though
    // its id above uses the field's own name.
    s.originalInvoiceNo = r.text(S("invoiceNo"));
    s.vendorId = r.requiredText(S("vendorId"));
    s.userId = r.text(S("userId"));
    s.returnDate = r.requiredDate(S("returnDate"));
    s.customerId = r.requiredText(S("customerId"));
    s.customerName = r.text(S("customerName"));
    s.subtotal = r.number(S("subtotal"));
    s.cgst = r.number(S("cgst"));
    s.sgst = r.number(S("sgst"));
    s.igst = r.number(S("igst"));
    s.totalAmount = r.number(S("totalAmount"));
    s.reason = r.textOrNull(S("reason"));
    // Kept as text, not as an enumeration like a bill's status, and a missing one reads as
    // completed instead of draft.
    s.status = r.text(S("status"), QStringLiteral("completed"));
    s.createdAt = r.dateOrNow(S("createdAt"));
    s.createdBy = r.text(S("createdBy"));
    s.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    s.lastModifiedBy = r.text(S("lastModifiedBy"));
    s.isDeleted = r.boolean(S("isDeleted"), false);
    return s;
}

InvoiceStatusHistory InvoiceReaders::jsonToStatusHistory(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    InvoiceStatusHistory h(now());
    h.invoiceId = r.requiredText(S("invoiceId"));
    h.vendorId = r.requiredText(S("vendorId"));
    // Both ends fall back to draft, so an entry with neither status reads as a change from draft
    // to draft.
    h.fromStatus = r.enumeration(S("fromStatus"), InvoiceStatus::draft);
    h.toStatus = r.enumeration(S("toStatus"), InvoiceStatus::draft);
    h.changedBy = r.requiredText(S("changedBy"));
    h.changedByName = r.requiredText(S("changedByName"));
    h.changedAt = r.requiredDate(S("changedAt"));
    h.notes = r.textOrNull(S("notes"));
    h.reason = r.textOrNull(S("reason"));
    // Separate from the time of the change above; both are required, and neither stands in for the
    // other.
    h.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    h.isDeleted = r.boolean(S("isDeleted"), false);
    return h;
}
