// The record forms of the documents and the parties: bills with their lines, payments and status
// changes, customers and suppliers, the two returns and the challan.

#include "services/change_sets/change_set_encoders.h"

#include "services/change_sets/change_set_form_values.h"

namespace {

using change_set_forms::put;
using change_set_forms::tree;

// Describes one bill line once for both outputs: W is TreeWriter when a tree is wanted and
// JsonWriter when bytes are. The order of the put calls is the key order of the output, so moving
// a call changes both spellings. It opens and closes its own object, which lets the same function
// serve as a record on its own and as an element of the "items" array in invoice().
template <class W>
void invoiceLine(W& w, const InvoiceLineItem& l) {
    w.beginObject();
    // The declared type of each field picks the put overload, so a type change in the model can
    // change the output without any edit here. An empty QString is written as a string, for
    // instance, while an unset std::optional<QString> becomes null.
    put(w, "lineItemId", l.lineItemId);
    // Written even when the line sits inside its bill, because the same form also travels alone
    // through invoiceLineItemToJson, where nothing else names the bill.
    put(w, "invoiceId", l.invoiceId);
    put(w, "vendorId", l.vendorId);
    put(w, "productId", l.productId);
    put(w, "productName", l.productName);
    put(w, "genericName", l.genericName);
    put(w, "hsnCode", l.hsnCode);
    put(w, "batchId", l.batchId);
    put(w, "batchNumber", l.batchNumber);
    put(w, "expiryDate", l.expiryDate);
    put(w, "orderedQuantity", l.orderedQuantity);
    put(w, "pickedQuantity", l.pickedQuantity);
    put(w, "deliveredQuantity", l.deliveredQuantity);
    put(w, "acceptedQuantity", l.acceptedQuantity);
    put(w, "rejectedQuantity", l.rejectedQuantity);
    put(w, "returnedQuantity", l.returnedQuantity);
    put(w, "unit", l.unit);
    put(w, "mrp", l.mrp);
    put(w, "rate", l.rate);
    put(w, "unitDiscount", l.unitDiscount);
    put(w, "bulkDiscount", l.bulkDiscount);
    put(w, "discount", l.discount);
    put(w, "amount", l.amount);
    put(w, "gstRate", l.gstRate);
    put(w, "cgst", l.cgst);
    put(w, "sgst", l.sgst);
    put(w, "igst", l.igst);
    put(w, "itemStatus", l.itemStatus);
    put(w, "rejectionReason", l.rejectionReason);
    put(w, "returnReason", l.returnReason);
    put(w, "packSize", l.packSize);
    put(w, "packSizeUnit", l.packSizeUnit);
    put(w, "dosagePerDay", l.dosagePerDay);
    put(w, "durationDays", l.durationDays);
    put(w, "returnPeriodDays", l.returnPeriodDays);
    put(w, "refundPercentage", l.refundPercentage);
    put(w, "warrantyPeriodMonths", l.warrantyPeriodMonths);
    put(w, "warrantyConditions", l.warrantyConditions);
    put(w, "pickedBy", l.pickedBy);
    put(w, "pickedAt", l.pickedAt);
    put(w, "createdAt", l.createdAt);
    put(w, "lastModifiedAt", l.lastModifiedAt);
    put(w, "isSynced", l.isSynced);
    w.endObject();
}

// Writes the bill's own fields first and then nests the lines in the same open object. A field
// added after the array would push "items" out of last place, so new fields belong above it. The
// amounts are copied from the record as they stand; nothing is totalled from the lines.
template <class W>
void invoice(W& w, const Invoice& i, const std::vector<InvoiceLineItem>& lines) {
    w.beginObject();
    put(w, "invoiceId", i.invoiceId);
    put(w, "vendorId", i.vendorId);
    put(w, "invoiceNo", i.invoiceNo);
    put(w, "userId", i.userId);
    put(w, "invoiceDate", i.invoiceDate);
    put(w, "invoiceType", i.invoiceType);
    put(w, "status", i.status);
    put(w, "paymentStatus", i.paymentStatus);
    put(w, "customerId", i.customerId);
    put(w, "customerName", i.customerName);
    put(w, "customerPhone", i.customerPhone);
    put(w, "customerEmail", i.customerEmail);
    put(w, "customerGst", i.customerGst);
    put(w, "deliveryAddress", i.deliveryAddress);
    put(w, "deliveryCity", i.deliveryCity);
    put(w, "deliveryState", i.deliveryState);
    put(w, "deliveryPincode", i.deliveryPincode);
    put(w, "deliveryLatitude", i.deliveryLatitude);
    put(w, "deliveryLongitude", i.deliveryLongitude);
    put(w, "subtotal", i.subtotal);
    put(w, "cgst", i.cgst);
    put(w, "sgst", i.sgst);
    put(w, "igst", i.igst);
    put(w, "discount", i.discount);
    put(w, "deliveryCharges", i.deliveryCharges);
    put(w, "roundOff", i.roundOff);
    put(w, "totalAmount", i.totalAmount);
    put(w, "paymentMode", i.paymentMode);
    put(w, "paidAmount", i.paidAmount);
    put(w, "balanceAmount", i.balanceAmount);
    put(w, "bankAccountId", i.bankAccountId);
    put(w, "bankAccountName", i.bankAccountName);
    put(w, "deliveryPersonId", i.deliveryPersonId);
    put(w, "deliveryPersonName", i.deliveryPersonName);
    put(w, "estimatedDeliveryTime", i.estimatedDeliveryTime);
    put(w, "actualDeliveryTime", i.actualDeliveryTime);
    put(w, "pickerUserId", i.pickerUserId);
    put(w, "pickerUserName", i.pickerUserName);
    put(w, "customerNotes", i.customerNotes);
    put(w, "internalNotes", i.internalNotes);
    put(w, "deliveryNotes", i.deliveryNotes);
    put(w, "rejectionReason", i.rejectionReason);
    put(w, "createdAt", i.createdAt);
    put(w, "confirmedAt", i.confirmedAt);
    put(w, "pickingStartedAt", i.pickingStartedAt);
    put(w, "pickedAt", i.pickedAt);
    put(w, "dispatchedAt", i.dispatchedAt);
    put(w, "deliveredAt", i.deliveredAt);
    put(w, "completedAt", i.completedAt);
    put(w, "cancelledAt", i.cancelledAt);
    put(w, "lastModifiedAt", i.lastModifiedAt);
    put(w, "lastModifiedBy", i.lastModifiedBy);
    put(w, "lastSyncedAt", i.lastSyncedAt);
    put(w, "isSynced", i.isSynced);
    put(w, "isDeleted", i.isDeleted);
    put(w, "deletedAt", i.deletedAt);
    put(w, "deletedBy", i.deletedBy);
    put(w, "syncVersion", i.syncVersion);
    put(w, "createdBy", i.createdBy);
    // The key is written by hand because put has no overload for a vector of lines. Unlike
    // optionalItems, the array is opened without a test: a bill with no lines still gets "items"
    // with an empty array, and one with 3 lines gets 3 objects.
    w.key("items");
    w.beginArray();
    // No sorting, filtering or comparing of invoiceId with the bill happens here, so the caller
    // must pass just the lines of this bill, already in the wanted order.
    for (const InvoiceLineItem& l : lines) invoiceLine(w, l);
    w.endArray();
    w.endObject();
}

// A payment is a flat record tied to its bill by invoiceId alone; the bill form does not nest
// payments, so they travel separately.
template <class W>
void payment(W& w, const Payment& p) {
    w.beginObject();
    put(w, "paymentId", p.paymentId);
    put(w, "invoiceId", p.invoiceId);
    put(w, "vendorId", p.vendorId);
    put(w, "amount", p.amount);
    put(w, "paymentMode", p.paymentMode);
    put(w, "transactionId", p.transactionId);
    put(w, "receivedBy", p.receivedBy);
    put(w, "receivedAt", p.receivedAt);
    put(w, "lastModifiedAt", p.lastModifiedAt);
    put(w, "isDeleted", p.isDeleted);
    w.endObject();
}

// One status change as a flat record. As with payments, invoiceId is the link to the bill, since
// invoice() nests nothing but its lines.
template <class W>
void statusHistory(W& w, const InvoiceStatusHistory& h) {
    w.beginObject();
    put(w, "invoiceId", h.invoiceId);
    put(w, "vendorId", h.vendorId);
    put(w, "fromStatus", h.fromStatus);
    put(w, "toStatus", h.toStatus);
    put(w, "changedBy", h.changedBy);
    put(w, "changedByName", h.changedByName);
    put(w, "changedAt", h.changedAt);
    put(w, "notes", h.notes);
    put(w, "reason", h.reason);
    put(w, "lastModifiedAt", h.lastModifiedAt);
    put(w, "isDeleted", h.isDeleted);
    w.endObject();
}

template <class W>
void customer(W& w, const Customer& c) {
    w.beginObject();
    put(w, "customerId", c.customerId);
    put(w, "name", c.name);
    put(w, "phone", c.phone);
    put(w, "email", c.email);
    put(w, "gstNumber", c.gstNumber);
    put(w, "address", c.address);
    put(w, "city", c.city);
    put(w, "state", c.state);
    put(w, "pincode", c.pincode);
    put(w, "creditLimit", c.creditLimit);
    put(w, "outstandingBalance", c.outstandingBalance);
    put(w, "vendorId", c.vendorId);
    put(w, "isActive", c.isActive);
    put(w, "createdAt", c.createdAt);
    put(w, "createdBy", c.createdBy);
    put(w, "lastModifiedAt", c.lastModifiedAt);
    put(w, "lastModifiedBy", c.lastModifiedBy);
    put(w, "lastSyncedAt", c.lastSyncedAt);
    put(w, "isSynced", c.isSynced);
    put(w, "isDeleted", c.isDeleted);
    put(w, "deletedAt", c.deletedAt);
    put(w, "deletedBy", c.deletedBy);
    w.endObject();
}

// Follows the customer form closely but has no credit limit, and puts the tax number later and
// under two keys. The forms are kept apart, so a field meant for both parties has to be added in
// both functions.
template <class W>
void supplier(W& w, const Supplier& s) {
    w.beginObject();
    put(w, "supplierId", s.supplierId);
    put(w, "name", s.name);
    put(w, "phone", s.phone);
    put(w, "email", s.email);
    put(w, "address", s.address);
    put(w, "city", s.city);
    put(w, "state", s.state);
    put(w, "pincode", s.pincode);
    // One stored GST number, under both names the readers know it by.
    put(w, "gstNumber", s.gstNumber);
    // Reads the same field as the key above, so the two values cannot disagree. Dropping either
    // key changes the form for a reader that looks for that name.
    put(w, "gstin", s.gstNumber);
    put(w, "outstandingBalance", s.outstandingBalance);
    put(w, "vendorId", s.vendorId);
    put(w, "isActive", s.isActive);
    put(w, "createdAt", s.createdAt);
    put(w, "createdBy", s.createdBy);
    put(w, "lastModifiedAt", s.lastModifiedAt);
    put(w, "lastModifiedBy", s.lastModifiedBy);
    put(w, "lastSyncedAt", s.lastSyncedAt);
    put(w, "isSynced", s.isSynced);
    put(w, "isDeleted", s.isDeleted);
    put(w, "deletedAt", s.deletedAt);
    put(w, "deletedBy", s.deletedBy);
    w.endObject();
}

// "items" as the last member, only when there is something in it; the object is still open.
template <class W, class Line, class WriteLine>
void optionalItems(W& w, const std::vector<Line>& lines, WriteLine writeLine) {
    // Must return before the key is written: once "items" is out, a value has to follow it. With 0
    // lines the caller's object simply ends after its fields, with no "items" key at all; with 2
    // lines it gains the key and an array of two objects.
    if (lines.empty()) return;
    w.key("items");
    w.beginArray();
    // The callback has to write exactly one complete value per line into the writer it is given,
    // as the array around it is already open.
    for (const Line& l : lines) writeLine(w, l);
    w.endArray();
}

// Writes members only, without opening or closing the object, so that salesReturn can add "items"
// behind them. It must be called inside an open object, and a field added here still lands ahead
// of "items".
template <class W>
void salesReturnFields(W& w, const SalesReturn& r) {
    put(w, "returnId", r.returnId);
    put(w, "returnNo", r.returnNo);
    put(w, "originalInvoiceId", r.originalInvoiceId);
    // The key is shorter than the field name here, while the purchase return writes its field of
    // the same name under "originalInvoiceNo". The two return forms are therefore not
    // interchangeable for a reader.
    put(w, "invoiceNo", r.originalInvoiceNo);
    put(w, "vendorId", r.vendorId);
    put(w, "userId", r.userId);
    put(w, "returnDate", r.returnDate);
    put(w, "customerId", r.customerId);
    put(w, "customerName", r.customerName);
    put(w, "subtotal", r.subtotal);
    put(w, "cgst", r.cgst);
    put(w, "sgst", r.sgst);
    put(w, "igst", r.igst);
    put(w, "totalAmount", r.totalAmount);
    put(w, "reason", r.reason);
    put(w, "status", r.status);
    put(w, "createdAt", r.createdAt);
    put(w, "createdBy", r.createdBy);
    put(w, "lastModifiedAt", r.lastModifiedAt);
    put(w, "lastModifiedBy", r.lastModifiedBy);
    put(w, "isDeleted", r.isDeleted);
}

// The two return lines differ only in the name of their rate.
template <class W, class Line>
void returnLine(W& w, const Line& l, std::string_view rateKey, double rate) {
    // Line is a template parameter, so both return line types must keep the field names used
    // below; renaming one in a single model stops the build. The form has no id for the line
    // itself: returnId ties it to its return.
    w.beginObject();
    put(w, "returnId", l.returnId);
    put(w, "vendorId", l.vendorId);
    put(w, "productId", l.productId);
    put(w, "productName", l.productName);
    put(w, "batchId", l.batchId);
    put(w, "batchNumber", l.batchNumber);
    put(w, "quantity", l.quantity);
    put(w, "unit", l.unit);
    // Sits between "unit" and "amount" in both forms; just the key differs. A rate of 12.5 goes
    // out under "rate" for a sales return and under "costRate" for a purchase return.
    put(w, rateKey, rate);
    put(w, "amount", l.amount);
    put(w, "gstRate", l.gstRate);
    put(w, "cgst", l.cgst);
    put(w, "sgst", l.sgst);
    put(w, "igst", l.igst);
    put(w, "createdAt", l.createdAt);
    put(w, "createdBy", l.createdBy);
    put(w, "lastModifiedAt", l.lastModifiedAt);
    put(w, "lastModifiedBy", l.lastModifiedBy);
    w.endObject();
}

template <class W>
void salesReturnLine(W& w, const SalesReturnLineItem& l) {
    returnLine(w, l, "rate", l.rate);
}

// The value is passed along with its key because the field is called costRate in this type, so
// returnLine could not read it under one common name.
template <class W>
void purchaseReturnLine(W& w, const PurchaseReturnLineItem& l) {
    returnLine(w, l, "costRate", l.costRate);
}

// Opens the object, writes the fields, adds the lines if there are some, and closes it. The
// closing call stays here, since neither helper ends the object.
template <class W>
void salesReturn(W& w, const SalesReturn& r, const std::vector<SalesReturnLineItem>& lines) {
    w.beginObject();
    salesReturnFields(w, r);
    // The lambda is needed because salesReturnLine is a template, and its bare name gives the
    // compiler no single type to deduce WriteLine from. Its writer parameter uses the W of this
    // function, so the lines go to the same kind of writer as the fields.
    optionalItems(w, lines, [](W& out, const SalesReturnLineItem& l) { salesReturnLine(out, l); });
    w.endObject();
}

// Like salesReturnFields, it writes members into an object its caller has opened. The other party
// is a supplier here rather than a customer.
template <class W>
void purchaseReturnFields(W& w, const PurchaseReturn& r) {
    put(w, "returnId", r.returnId);
    put(w, "returnNo", r.returnNo);
    put(w, "supplierId", r.supplierId);
    put(w, "supplierName", r.supplierName);
    put(w, "vendorId", r.vendorId);
    put(w, "userId", r.userId);
    put(w, "returnDate", r.returnDate);
    put(w, "originalInvoiceNo", r.originalInvoiceNo);
    put(w, "subtotal", r.subtotal);
    put(w, "cgst", r.cgst);
    put(w, "sgst", r.sgst);
    put(w, "igst", r.igst);
    put(w, "totalAmount", r.totalAmount);
    put(w, "reason", r.reason);
    put(w, "status", r.status);
    put(w, "createdAt", r.createdAt);
    put(w, "createdBy", r.createdBy);
    put(w, "lastModifiedAt", r.lastModifiedAt);
    put(w, "lastModifiedBy", r.lastModifiedBy);
    put(w, "isDeleted", r.isDeleted);
}

template <class W>
void purchaseReturn(W& w, const PurchaseReturn& r, const std::vector<PurchaseReturnLineItem>& lines) {
    w.beginObject();
    purchaseReturnFields(w, r);
    optionalItems(w, lines, [](W& out, const PurchaseReturnLineItem& l) { purchaseReturnLine(out, l); });
    w.endObject();
}

// Members only; challan() opens and closes the object around them.
template <class W>
void challanFields(W& w, const ProcurementChallan& c) {
    put(w, "challanId", c.challanId);
    put(w, "challanNo", c.challanNo);
    put(w, "supplierId", c.supplierId);
    put(w, "supplierName", c.supplierName);
    // The stored estimate travels under the general name "totalAmount". It is taken from the
    // record and not recomputed from the items.
    put(w, "totalAmount", c.totalEstimatedValue);
    put(w, "generatedAt", c.generatedAt);
    put(w, "status", c.status);
    put(w, "vendorId", c.vendorId);
    put(w, "lastModifiedAt", c.lastModifiedAt);
    put(w, "isDeleted", c.isDeleted);
}

// An item has no modification time or deletion flag of its own, whereas the challan form carries
// both.
template <class W>
void challanItem(W& w, const ChallanItem& i) {
    w.beginObject();
    put(w, "challanId", i.challanId);
    put(w, "productId", i.productId);
    put(w, "productName", i.productName);
    put(w, "genericName", i.genericName);
    put(w, "suggestedQuantity", i.suggestedQuantity);
    put(w, "orderQuantity", i.orderQuantity);
    put(w, "unit", i.unit);
    put(w, "lastCostPrice", i.lastCostPrice);
    put(w, "vendorId", i.vendorId);
    w.endObject();
}

template <class W>
void challan(W& w, const ProcurementChallan& c, const std::vector<ChallanItem>& items) {
    w.beginObject();
    challanFields(w, c);
    optionalItems(w, items, [](W& out, const ChallanItem& i) { challanItem(out, i); });
    w.endObject();
}

} // namespace

// ---- As ordered trees ----

OrderedJson ChangeSetEncoders::invoiceWithItemsToJson(const Invoice& i, const std::vector<InvoiceLineItem>& lines) {
    // Capturing by reference is sound because tree() runs the lambda before it returns, while the
    // arguments are still alive. The parameter is named i on purpose of lookup: calling it
    // invoice, as the declaration does, would hide the function template invoked here.
    return tree([&](TreeWriter& w) { invoice(w, i, lines); });
}
OrderedJson ChangeSetEncoders::invoiceLineItemToJson(const InvoiceLineItem& l) {
    return tree([&](TreeWriter& w) { invoiceLine(w, l); });
}
OrderedJson ChangeSetEncoders::paymentToJson(const Payment& p) {
    return tree([&](TreeWriter& w) { payment(w, p); });
}
OrderedJson ChangeSetEncoders::statusHistoryToJson(const InvoiceStatusHistory& h) {
    return tree([&](TreeWriter& w) { statusHistory(w, h); });
}
OrderedJson ChangeSetEncoders::customerToJson(const Customer& c) {
    return tree([&](TreeWriter& w) { customer(w, c); });
}
OrderedJson ChangeSetEncoders::supplierToJson(const Supplier& s) {
    return tree([&](TreeWriter& w) { supplier(w, s); });
}
OrderedJson ChangeSetEncoders::salesReturnToJson(const SalesReturn& r) {
    // The empty braces become an empty line vector, so optionalItems returns at once and the tree
    // has no "items" key. The write() overload for the same record takes the real lines instead.
    return tree([&](TreeWriter& w) { salesReturn(w, r, {}); });
}
OrderedJson ChangeSetEncoders::salesReturnLineItemToJson(const SalesReturnLineItem& l) {
    return tree([&](TreeWriter& w) { salesReturnLine(w, l); });
}
OrderedJson ChangeSetEncoders::purchaseReturnToJson(const PurchaseReturn& r) {
    return tree([&](TreeWriter& w) { purchaseReturn(w, r, {}); });
}
OrderedJson ChangeSetEncoders::purchaseReturnLineItemToJson(const PurchaseReturnLineItem& l) {
    return tree([&](TreeWriter& w) { purchaseReturnLine(w, l); });
}
OrderedJson ChangeSetEncoders::challanToJson(const ProcurementChallan& c) {
    // Same route as the two returns: an empty item list leaves the tree with the challan's own
    // fields.
    return tree([&](TreeWriter& w) { challan(w, c, {}); });
}
OrderedJson ChangeSetEncoders::challanItemToJson(const ChallanItem& i) {
    return tree([&](TreeWriter& w) { challanItem(w, i); });
}

// ---- Into bytes ----

void ChangeSetEncoders::write(JsonWriter& w, const Invoice& i, const std::vector<InvoiceLineItem>& lines) {
    // Writes one complete object into the caller's writer, which must be at a point where a value
    // may begin. It runs the same template as invoiceWithItemsToJson, so an edit to the form
    // reaches both outputs together.
    invoice(w, i, lines);
}
// The record type selects the overload, and the writer type makes W a JsonWriter, so no tree is
// built on this path.
void ChangeSetEncoders::write(JsonWriter& w, const Payment& p) { payment(w, p); }
void ChangeSetEncoders::write(JsonWriter& w, const InvoiceStatusHistory& h) { statusHistory(w, h); }
void ChangeSetEncoders::write(JsonWriter& w, const Customer& c) { customer(w, c); }
void ChangeSetEncoders::write(JsonWriter& w, const Supplier& s) { supplier(w, s); }
void ChangeSetEncoders::write(JsonWriter& w, const SalesReturn& r, const std::vector<SalesReturnLineItem>& lines) {
    salesReturn(w, r, lines);
}
void ChangeSetEncoders::write(JsonWriter& w, const PurchaseReturn& r,
                              const std::vector<PurchaseReturnLineItem>& lines) {
    purchaseReturn(w, r, lines);
}
// Items are passed on in the order given, and an empty vector yields the same members as
// challanToJson.
void ChangeSetEncoders::write(JsonWriter& w, const ProcurementChallan& c, const std::vector<ChallanItem>& items) {
    challan(w, c, items);
}
