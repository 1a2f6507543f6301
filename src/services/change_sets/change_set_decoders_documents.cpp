/*
 * Builds invoices, returns, challans, customers, suppliers, payments and status history entries
 * from JSON objects. A record decoder wraps the object in a ChangeSetReader, constructs the record
 * from now(), then fills its fields key by key; the reader call chosen for a field decides whether
 * it is mandatory, has a default or may stay null. The WithItems decoders read the header that way
 * first, then hand the same JSON to withItems, which walks "items" with the matching line decoder.
 * Nothing is caught on the way, so a RecordRefused reaches the caller and no half-filled record is
 * returned.
 */
#include "services/change_sets/change_set_decoders.h"

#include <QJsonArray>
#include <climits>

#include "models/enums.h"
#include "services/change_sets/change_set_reader.h"

namespace {
// Wraps a key in a view without copying it, so the characters must outlive the view; the string
// literals used as keys here do. The keys have to be Latin-1, which plain ASCII names are.
const auto S = [](const char* key) { return QLatin1StringView(key); };

// Reads a number meant for an int field. It is fetched as 64 bits and compared with the int limits
// before the cast, because an excess could no longer be seen afterwards: 2147483647 passes,
// 2147483648 raises RecordRefused with the key in its text. The fallback of 0 lies inside the
// range, so it never causes a refusal here.
int whole(const ChangeSetReader& r, const char* key) {
    const qint64 n = r.integer(S(key), 0);
    if (n < INT_MIN || n > INT_MAX) throw RecordRefused(QStringLiteral("\"%1\" is out of range").arg(S(key)));
    return int(n);
}

// Joins a decoded header with its lines. Header and Line are deduced from the arguments, and the
// callers' return types name both, so pairing a header with the wrong line decoder does not
// compile. readLine is a plain function pointer, which is why the line decoders must be static
// members.
template <class Header, class Line>
ChangeSetDecoders::WithItems<Header, Line>
withItems(Header header, const QJsonObject& json, const ChangeSetDecoders::Now& now,
          Line (*readLine)(const QJsonObject&, const ChangeSetDecoders::Now&)) {
    ChangeSetDecoders::WithItems<Header, Line> in{std::move(header), {}, false};
    const QJsonValue items = json.value(S("items"));
    // Separates a document that says nothing about its lines from one that says it has none. A
    // missing or null "items" gives hasItems false; "items": [] gives hasItems true. The list of
    // lines is empty in both cases, so the flag is the only way for a caller to tell them apart.
    in.hasItems = !items.isUndefined() && !items.isNull();
    if (!in.hasItems) return in;
    // toArray() returns an empty list for a value of another kind, so without this test a string
    // or an object under "items" would pass for a document with no lines.
    if (!items.isArray()) throw RecordRefused(QStringLiteral("\"items\" is not a list"));
    // Read through a const list: a list that is shared would be copied whole to be walked.
    const QJsonArray list = items.toArray();
    for (const QJsonValue& item : list) {
        // toObject() turns a non-object into an empty object, so a null or a number in the list
        // would otherwise reach the line decoder as a line without keys.
        if (!item.isObject()) throw RecordRefused(QStringLiteral("\"items\" holds an element that is not an object"));
        // An exception from the line decoder is not caught, so one unreadable line also discards
        // the header and the lines gathered before it.
        Line line = readLine(item.toObject(), now);
        // A document is taken whole or not at all: a line of another shop refuses it.
        if (line.vendorId != in.header.vendorId) throw RecordRefused(QStringLiteral("a line names another vendor"));
        // The vendor comparison has to stay above this move, as the contents of line cannot be
        // relied on afterwards.
        in.lines.push_back(std::move(line));
    }
    return in;
}
} // namespace

ChangeSetDecoders::WithItems<Invoice, InvoiceLineItem>
ChangeSetDecoders::jsonToInvoiceWithItems(const QJsonObject& json, const Now& now) {
    // The header is decoded while the arguments are evaluated, so a refused header ends the call
    // before "items" is looked at. jsonToInvoice does not read "items" itself.
    return withItems(jsonToInvoice(json, now), json, now, &jsonToInvoiceLineItem);
}

ChangeSetDecoders::WithItems<SalesReturn, SalesReturnLineItem>
ChangeSetDecoders::jsonToSalesReturnWithItems(const QJsonObject& json, const Now& now) {
    // withItems compares vendor ids, so a return and each of its lines must carry a vendorId of
    // their own; both decoders read it with requiredText.
    return withItems(jsonToSalesReturn(json, now), json, now, &jsonToSalesReturnLineItem);
}

ChangeSetDecoders::WithItems<PurchaseReturn, PurchaseReturnLineItem>
ChangeSetDecoders::jsonToPurchaseReturnWithItems(const QJsonObject& json, const Now& now) {
    return withItems(jsonToPurchaseReturn(json, now), json, now, &jsonToPurchaseReturnLineItem);
}

ChangeSetDecoders::WithItems<ProcurementChallan, ChallanItem>
ChangeSetDecoders::jsonToChallanWithItems(const QJsonObject& json, const Now& now) {
    // jsonToChallanItem is defined with std::function<QDateTime()> where withItems expects Now.
    // The pointer fits only because the two are the same type.
    return withItems(jsonToChallan(json, now), json, now, &jsonToChallanItem);
}

// now is a function, not a time: one call of it constructs the record, and the reader receives the
// function itself. A field that is not assigned below keeps what the constructor gave it, so a new
// field of the record needs its own line here.
ProcurementChallan ChangeSetDecoders::jsonToChallan(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    ProcurementChallan c(now());
    c.challanId = r.requiredText(S("challanId"));
    c.challanNo = r.requiredText(S("challanNo"));
    c.supplierId = r.requiredText(S("supplierId"));
    c.supplierName = r.requiredText(S("supplierName"));
    // Field and key differ: the estimated value travels under the key totalAmount.
    c.totalEstimatedValue = r.number(S("totalAmount"));
    c.generatedAt = r.dateOrNow(S("generatedAt"));
    c.status = r.requiredText(S("status"));
    c.vendorId = r.requiredText(S("vendorId"));
    // Read as a required date, with no fallback to now as generatedAt has: an invented time would
    // pass for the time of a real change. The other header, party, payment and history decoders
    // treat lastModifiedAt the same way.
    c.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    c.isDeleted = r.boolean(S("isDeleted"), false);
    return c;
}

// The ids, the number, the customer's name, the invoice date and the payment mode use the required
// calls, while contact, delivery and workflow details use the OrNull ones. The amounts are
// independent reads: no total or balance is derived here from the other figures.
Invoice ChangeSetDecoders::jsonToInvoice(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    Invoice i(now());
    i.invoiceId = r.requiredText(S("invoiceId"));
    i.invoiceNo = r.requiredText(S("invoiceNo"));
    i.customerId = r.requiredText(S("customerId"));
    i.customerName = r.requiredText(S("customerName"));
    i.vendorId = r.requiredText(S("vendorId"));
    i.userId = r.text(S("userId"));
    i.invoiceDate = r.requiredDate(S("invoiceDate"));
    // The second argument is the default handed to the reader, so retail, draft and unpaid
    // describe the most basic new invoice.
    i.invoiceType = r.enumeration(S("invoiceType"), InvoiceType::retail);
    i.status = r.enumeration(S("status"), InvoiceStatus::draft);
    i.paymentStatus = r.enumeration(S("paymentStatus"), PaymentStatus::unpaid);
    i.customerPhone = r.textOrNull(S("customerPhone"));
    i.customerEmail = r.textOrNull(S("customerEmail"));
    i.customerGst = r.textOrNull(S("customerGst"));
    i.deliveryAddress = r.textOrNull(S("deliveryAddress"));
    i.deliveryCity = r.textOrNull(S("deliveryCity"));
    i.deliveryState = r.textOrNull(S("deliveryState"));
    i.deliveryPincode = r.textOrNull(S("deliveryPincode"));
    // Zero is a real coordinate, so it could not stand for "no position"; the OrNull call keeps
    // the two apart.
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
    i.createdAt = r.dateOrNow(S("createdAt"));
    // These step times stay null when absent. Falling back to now, as createdAt does, would mark a
    // step as done that has not been reached.
    i.confirmedAt = r.dateOrNull(S("confirmedAt"));
    i.pickingStartedAt = r.dateOrNull(S("pickingStartedAt"));
    i.pickedAt = r.dateOrNull(S("pickedAt"));
    i.dispatchedAt = r.dateOrNull(S("dispatchedAt"));
    i.deliveredAt = r.dateOrNull(S("deliveredAt"));
    i.completedAt = r.dateOrNull(S("completedAt"));
    i.cancelledAt = r.dateOrNull(S("cancelledAt"));
    i.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    i.lastModifiedBy = r.text(S("lastModifiedBy"));
    i.lastSyncedAt = r.dateOrNull(S("lastSyncedAt"));
    i.isSynced = r.boolean(S("isSynced"), false);
    i.isDeleted = r.boolean(S("isDeleted"), false);
    i.deletedAt = r.dateOrNull(S("deletedAt"));
    i.deletedBy = r.textOrNull(S("deletedBy"));
    i.syncVersion = int(r.integer(S("syncVersion"), 1));
    i.createdBy = r.text(S("createdBy"));
    return i;
}

// A line names its invoice and vendor itself instead of inheriting them from the header, and
// withItems relies on that vendorId. Unlike the invoice, a line's lastModifiedAt falls back to
// now.
InvoiceLineItem ChangeSetDecoders::jsonToInvoiceLineItem(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    InvoiceLineItem l(now());
    l.lineItemId = r.requiredText(S("lineItemId"));
    l.invoiceId = r.requiredText(S("invoiceId"));
    l.vendorId = r.requiredText(S("vendorId"));
    l.productId = r.requiredText(S("productId"));
    l.productName = r.requiredText(S("productName"));
    l.genericName = r.text(S("genericName"));
    l.hsnCode = r.text(S("hsnCode"));
    l.batchId = r.textOrNull(S("batchId"));
    l.batchNumber = r.textOrNull(S("batchNumber"));
    l.expiryDate = r.dateOrNull(S("expiryDate"));
    // The reader is given two keys for one field. The same goes for rate with unitPrice and for
    // amount with total further down, so a rename must keep both spellings in mind.
    l.orderedQuantity = r.numberEither(S("orderedQuantity"), S("quantity"));
    l.pickedQuantity = r.number(S("pickedQuantity"));
    l.deliveredQuantity = r.number(S("deliveredQuantity"));
    l.acceptedQuantity = r.number(S("acceptedQuantity"));
    l.rejectedQuantity = r.number(S("rejectedQuantity"));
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
    // Plain text with a default, not an enumeration like the status of the invoice, so no list of
    // permitted values is applied here.
    l.itemStatus = r.text(S("itemStatus"), QStringLiteral("pending"));
    l.rejectionReason = r.textOrNull(S("rejectionReason"));
    l.returnReason = r.textOrNull(S("returnReason"));
    // The defaults belong together: with no pack data the line stands for a pack of 1.0 "piece".
    // Dosage also starts at 1.0 and not at zero, whereas the day counts below start at 0.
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
    l.lastModifiedAt = r.dateOrNow(S("lastModifiedAt"));
    l.isSynced = r.boolean(S("isSynced"), false);
    return l;
}

// The status is plain text that defaults to "completed", so a return has no draft stage by default
// as an invoice has. The customer's id is mandatory but the name is not, the reverse of the
// strictness jsonToInvoice applies to the name.
SalesReturn ChangeSetDecoders::jsonToSalesReturn(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    SalesReturn s(now());
    s.returnId = r.requiredText(S("returnId"));
    s.returnNo = r.requiredText(S("returnNo"));
    s.originalInvoiceId = r.text(S("originalInvoiceId"));
    // Filled from the key invoiceNo; the purchase return reads its field of the same name from
    // originalInvoiceNo.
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
    s.status = r.text(S("status"), QStringLiteral("completed"));
    s.createdAt = r.dateOrNow(S("createdAt"));
    s.createdBy = r.text(S("createdBy"));
    s.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    s.lastModifiedBy = r.text(S("lastModifiedBy"));
    s.isDeleted = r.boolean(S("isDeleted"), false);
    return s;
}

// An entry must say who made the change and when: changedBy, changedByName and changedAt all use
// required calls, and changedAt has no fallback to now. No id of the entry itself is read;
// invoiceId and vendorId tie it to its invoice.
InvoiceStatusHistory ChangeSetDecoders::jsonToStatusHistory(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    InvoiceStatusHistory h(now());
    h.invoiceId = r.requiredText(S("invoiceId"));
    h.vendorId = r.requiredText(S("vendorId"));
    h.fromStatus = r.enumeration(S("fromStatus"), InvoiceStatus::draft);
    h.toStatus = r.enumeration(S("toStatus"), InvoiceStatus::draft);
    h.changedBy = r.requiredText(S("changedBy"));
    h.changedByName = r.requiredText(S("changedByName"));
    h.changedAt = r.requiredDate(S("changedAt"));
    h.notes = r.textOrNull(S("notes"));
    h.reason = r.textOrNull(S("reason"));
    h.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    h.isDeleted = r.boolean(S("isDeleted"), false);
    return h;
}

// Both quantities go through whole(), so a figure beyond the int range refuses the item and, when
// read through withItems, the entire challan. No date is read from the item; the clock only serves
// the constructor and the reader.
ChallanItem ChangeSetDecoders::jsonToChallanItem(const QJsonObject& json, const std::function<QDateTime()>& now) {
    const ChangeSetReader r(json, now);
    ChallanItem i(now());
    i.challanId = r.requiredText(S("challanId"));
    i.productId = r.requiredText(S("productId"));
    i.productName = r.requiredText(S("productName"));
    i.genericName = r.text(S("genericName"));
    i.suggestedQuantity = whole(r, "suggestedQuantity");
    i.orderQuantity = whole(r, "orderQuantity");
    i.unit = r.text(S("unit"));
    i.lastCostPrice = r.number(S("lastCostPrice"));
    i.vendorId = r.requiredText(S("vendorId"));
    return i;
}

// The two flags have opposite defaults: isActive starts true and isDeleted false, so a customer
// sent without either counts as live.
Customer ChangeSetDecoders::jsonToCustomer(const QJsonObject& json, const std::function<QDateTime()>& now) {
    const ChangeSetReader r(json, now);
    Customer c(now());
    c.customerId = r.requiredText(S("customerId"));
    c.name = r.requiredText(S("name"));
    c.phone = r.textOrNull(S("phone"));
    c.email = r.textOrNull(S("email"));
    c.gstNumber = r.textOrNull(S("gstNumber"));
    c.address = r.textOrNull(S("address"));
    c.city = r.textOrNull(S("city"));
    c.state = r.textOrNull(S("state"));
    c.pincode = r.textOrNull(S("pincode"));
    c.creditLimit = r.number(S("creditLimit"));
    c.outstandingBalance = r.number(S("outstandingBalance"));
    c.vendorId = r.requiredText(S("vendorId"));
    c.isActive = r.boolean(S("isActive"), true);
    c.createdAt = r.dateOrNow(S("createdAt"));
    c.createdBy = r.text(S("createdBy"));
    c.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    c.lastModifiedBy = r.text(S("lastModifiedBy"));
    c.lastSyncedAt = r.dateOrNull(S("lastSyncedAt"));
    c.isSynced = r.boolean(S("isSynced"), false);
    c.isDeleted = r.boolean(S("isDeleted"), false);
    c.deletedAt = r.dateOrNull(S("deletedAt"));
    c.deletedBy = r.textOrNull(S("deletedBy"));
    return c;
}

Supplier ChangeSetDecoders::jsonToSupplier(const QJsonObject& json, const std::function<QDateTime()>& now) {
    const ChangeSetReader r(json, now);
    Supplier s(now());
    s.supplierId = r.requiredText(S("supplierId"));
    s.name = r.requiredText(S("name"));
    s.phone = r.textOrNull(S("phone"));
    s.email = r.textOrNull(S("email"));
    s.gstNumber = r.textOrNull(S("gstNumber"));
    // gstin is a second spelling that is consulted only when gstNumber yields no value. The test
    // asks whether a value is held, not whether its text is empty, and gstNumber wins when both
    // are present.
    if (!s.gstNumber) s.gstNumber = r.textOrNull(S("gstin"));
    s.address = r.textOrNull(S("address"));
    s.city = r.textOrNull(S("city"));
    s.state = r.textOrNull(S("state"));
    s.pincode = r.textOrNull(S("pincode"));
    s.outstandingBalance = r.number(S("outstandingBalance"));
    s.vendorId = r.requiredText(S("vendorId"));
    s.isActive = r.boolean(S("isActive"), true);
    s.createdAt = r.dateOrNow(S("createdAt"));
    s.createdBy = r.text(S("createdBy"));
    s.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    s.lastModifiedBy = r.text(S("lastModifiedBy"));
    s.lastSyncedAt = r.dateOrNull(S("lastSyncedAt"));
    s.isSynced = r.boolean(S("isSynced"), false);
    s.isDeleted = r.boolean(S("isDeleted"), false);
    s.deletedAt = r.dateOrNull(S("deletedAt"));
    s.deletedBy = r.textOrNull(S("deletedBy"));
    return s;
}

// receivedBy and receivedAt are read with required calls, so the time of receipt is never replaced
// by the time of decoding.
Payment ChangeSetDecoders::jsonToPayment(const QJsonObject& json, const std::function<QDateTime()>& now) {
    const ChangeSetReader r(json, now);
    Payment p(now());
    p.paymentId = r.requiredText(S("paymentId"));
    p.invoiceId = r.requiredText(S("invoiceId"));
    p.vendorId = r.requiredText(S("vendorId"));
    p.amount = r.number(S("amount"));
    p.paymentMode = r.requiredText(S("paymentMode"));
    p.transactionId = r.textOrNull(S("transactionId"));
    p.receivedBy = r.requiredText(S("receivedBy"));
    p.receivedAt = r.requiredDate(S("receivedAt"));
    p.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    p.isDeleted = r.boolean(S("isDeleted"), false);
    return p;
}

// The supplier's id is mandatory while the name is not. As with a sales return, the status
// defaults to "completed".
PurchaseReturn ChangeSetDecoders::jsonToPurchaseReturn(const QJsonObject& json,
                                                         const std::function<QDateTime()>& now) {
    const ChangeSetReader r(json, now);
    PurchaseReturn p(now());
    p.returnId = r.requiredText(S("returnId"));
    p.returnNo = r.requiredText(S("returnNo"));
    p.supplierId = r.requiredText(S("supplierId"));
    p.vendorId = r.requiredText(S("vendorId"));
    p.supplierName = r.text(S("supplierName"));
    p.userId = r.text(S("userId"));
    p.createdBy = r.text(S("createdBy"));
    p.lastModifiedBy = r.text(S("lastModifiedBy"));
    p.returnDate = r.requiredDate(S("returnDate"));
    p.originalInvoiceNo = r.textOrNull(S("originalInvoiceNo"));
    p.reason = r.textOrNull(S("reason"));
    p.subtotal = r.number(S("subtotal"));
    p.cgst = r.number(S("cgst"));
    p.sgst = r.number(S("sgst"));
    p.igst = r.number(S("igst"));
    p.totalAmount = r.number(S("totalAmount"));
    p.status = r.text(S("status"), S("completed"));
    p.createdAt = r.dateOrNow(S("createdAt"));
    p.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    p.isDeleted = r.boolean(S("isDeleted"), false);
    return p;
}

// batchId is mandatory here, whereas an invoice line may go without one. The price comes from
// costRate, not from rate as in a sales return line.
PurchaseReturnLineItem ChangeSetDecoders::jsonToPurchaseReturnLineItem(const QJsonObject& json,
                                                                         const std::function<QDateTime()>& now) {
    const ChangeSetReader r(json, now);
    PurchaseReturnLineItem l(now());
    l.returnId = r.requiredText(S("returnId"));
    l.vendorId = r.requiredText(S("vendorId"));
    l.productId = r.requiredText(S("productId"));
    l.batchId = r.requiredText(S("batchId"));
    l.productName = r.text(S("productName"));
    l.batchNumber = r.text(S("batchNumber"));
    l.unit = r.text(S("unit"));
    l.createdBy = r.text(S("createdBy"));
    l.lastModifiedBy = r.text(S("lastModifiedBy"));
    l.quantity = r.number(S("quantity"));
    l.costRate = r.number(S("costRate"));
    l.amount = r.number(S("amount"));
    l.gstRate = r.number(S("gstRate"));
    l.cgst = r.number(S("cgst"));
    l.sgst = r.number(S("sgst"));
    l.igst = r.number(S("igst"));
    l.createdAt = r.dateOrNow(S("createdAt"));
    l.lastModifiedAt = r.dateOrNow(S("lastModifiedAt"));
    return l;
}

// Mirrors the purchase return line: batchId is mandatory and lastModifiedAt falls back to now. The
// price is read from rate alone, without the unitPrice alternative that an invoice line accepts.
SalesReturnLineItem ChangeSetDecoders::jsonToSalesReturnLineItem(const QJsonObject& json,
                                                                const std::function<QDateTime()>& now) {
    const ChangeSetReader r(json, now);
    SalesReturnLineItem l(now());
    l.returnId = r.requiredText(S("returnId"));
    l.vendorId = r.requiredText(S("vendorId"));
    l.productId = r.requiredText(S("productId"));
    l.productName = r.text(S("productName"));
    l.batchId = r.requiredText(S("batchId"));
    l.batchNumber = r.text(S("batchNumber"));
    l.quantity = r.number(S("quantity"));
    l.unit = r.text(S("unit"));
    l.rate = r.number(S("rate"));
    l.amount = r.number(S("amount"));
    l.gstRate = r.number(S("gstRate"));
    l.cgst = r.number(S("cgst"));
    l.sgst = r.number(S("sgst"));
    l.igst = r.number(S("igst"));
    l.createdAt = r.dateOrNow(S("createdAt"));
    l.createdBy = r.text(S("createdBy"));
    l.lastModifiedAt = r.dateOrNow(S("lastModifiedAt"));
    l.lastModifiedBy = r.text(S("lastModifiedBy"));
    return l;
}
