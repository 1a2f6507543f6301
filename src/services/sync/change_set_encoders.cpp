/*
 * Describes the change-set JSON of each record once, as templates over a writer, and runs that
 * description in two ways: the ToJson methods collect it into an OrderedJson through TreeWriter,
 * and the write overloads send it straight to a JsonWriter. A template opens an object, calls put
 * for its members and closes it; the type of the field picks the put overload and so the form of
 * the value. Members go out in the order of the calls. Records whose model has its own toJson
 * bypass the templates and hand over that finished tree. Nothing is kept between calls.
 */
#include "services/sync/change_set_encoders.h"

#include <type_traits>

namespace {

// Builds an ordered tree through the writer's calls, so one description of a form serves both the
// tree and the bytes.
class TreeWriter {
public:
    // These public calls must match those of JsonWriter that the templates use, since the same
    // template is compiled against both. A container is built apart and joins its parent only when
    // it is closed, so every begin needs its end before the tree is taken.
    void beginObject() { open(OrderedJson::object()); }
    void beginArray() { open(OrderedJson::array()); }
    void endObject() { close(); }
    void endArray() { close(); }
    // Only remembers the name; the next value or begin call uses it. Inside an object a key call
    // must come before each value, because add does not clear the name afterwards. The bytes are
    // read as Latin-1, so names stay plain ASCII.
    void key(std::string_view name) { m_key = QString::fromLatin1(name.data(), qsizetype(name.size())); }
    void null() { add(OrderedJson()); }
    void boolean(bool value) { add(OrderedJson(value)); }
    void integer(qint64 value) { add(OrderedJson(value)); }
    void real(double value) { add(OrderedJson(value)); }
    void string(QStringView value) { add(OrderedJson(value.toString())); }
    // For fixed names from the code's own tables: the bytes are widened as Latin-1, with no UTF-8
    // decoding. Text that comes from records goes through string instead.
    void ascii(std::string_view value) { add(OrderedJson(QString::fromLatin1(value.data(), qsizetype(value.size())))); }
    void utcTime(qint64 millis) {
        char text[JsonWriter::kUtcTimeText];
        const int n = JsonWriter::formatUtcTime(millis, text);
        // A positive result is the length of the text in the buffer. Otherwise Qt formats the same
        // instant in UTC with milliseconds, as it would give "1970-01-01T00:00:00.000Z" for 0.
        add(n > 0 ? OrderedJson(QString::fromLatin1(text, n))
                  : OrderedJson(QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(Qt::ISODateWithMs)));
    }
    // Attaches a finished tree as one value, under the pending key or as the next array element,
    // just like a number or a text.
    void json(const OrderedJson& value) { add(value); }

    // Moves the tree out, so it is to be called once, after the outermost container has been
    // closed.
    OrderedJson take() { return std::move(m_root); }

private:
    // A container still being filled. Its own name has to be kept with it, because the members
    // written inside it overwrite m_key.
    struct Open {
        OrderedJson value;
        QString key; // the member name it goes under in its parent
    };
    void open(OrderedJson container) {
        m_stack.push_back({std::move(container), m_key});
        // The name now belongs to the container on the stack, so the first member inside must
        // bring its own.
        m_key.clear();
    }
    // Closing puts the finished container into the one below it. For "reorderPolicy" inside a
    // product, m_key last held "reorderQuantity"; the saved name is put back first, so that add
    // inserts the object into the product as "reorderPolicy".
    void close() {
        Open done = std::move(m_stack.back());
        // Popped before add runs, so that back() is the parent by then and not the container being
        // closed.
        m_stack.pop_back();
        m_key = done.key;
        add(std::move(done.value));
    }
    // The one place where values join the tree: they go to the innermost open container, or become
    // the root when none is open. A second value at the top level would replace the first.
    void add(OrderedJson value) {
        if (m_stack.empty()) {
            m_root = std::move(value);
            return;
        }
        OrderedJson& parent = m_stack.back().value;
        // An array takes its elements in order and ignores m_key; an object files the value under
        // it.
        if (parent.kind() == OrderedJson::Kind::Array)
            parent.append(std::move(value));
        else
            parent.insert(m_key, std::move(value));
    }

    // The open containers from the outermost to the innermost; the last one receives the values.
    std::vector<Open> m_stack;
    QString m_key;
    // Set when a value arrives with no container open, which for an object means at its closing
    // call.
    OrderedJson m_root;
};

// ---- Values ----

template <class W>
void put(W& w, std::string_view key, const QString& v) {
    // A plain QString is written as text even when it is empty. Only the optional form below can
    // turn into null, so the type of the model's field decides whether a reader may meet null.
    w.key(key);
    w.string(v);
}
// An absent value keeps its key and is written as null, so the set of members does not depend on
// which fields are filled.
template <class W>
void put(W& w, std::string_view key, const std::optional<QString>& v) {
    w.key(key);
    if (v)
        w.string(*v);
    else
        w.null();
}
// The number is passed on as stored; amounts and rates are not rounded here.
template <class W>
void put(W& w, std::string_view key, double v) {
    w.key(key);
    w.real(v);
}
// An absent number becomes null and stays distinct from a stored 0.
template <class W>
void put(W& w, std::string_view key, const std::optional<double>& v) {
    w.key(key);
    if (v)
        w.real(*v);
    else
        w.null();
}
// Needed beside the int overload: without it a bool would be promoted to int and go out as 1 or 0
// instead of true or false.
template <class W>
void put(W& w, std::string_view key, bool v) {
    w.key(key);
    w.boolean(v);
}
// An int converts equally well to bool, double and qint64, so without an overload of its own such
// a call would be ambiguous.
template <class W>
void put(W& w, std::string_view key, int v) {
    w.key(key);
    w.integer(v);
}
template <class W>
void put(W& w, std::string_view key, qint64 v) {
    w.key(key);
    w.integer(v);
}
// As with the other optionals, the key is written either way and only the value turns into null.
template <class W>
void put(W& w, std::string_view key, const std::optional<qint64>& v) {
    w.key(key);
    if (v)
        w.integer(*v);
    else
        w.null();
}
// The time is reduced to its instant before it is written, so its time zone does not show: 05:30
// at offset +05:30 goes out as midnight UTC of the same day. An invalid QDateTime has no instant
// and becomes null.
template <class W>
void put(W& w, std::string_view key, const QDateTime& v) {
    w.key(key);
    if (v.isValid())
        w.utcTime(v.toMSecsSinceEpoch());
    else
        w.null();
}
// Null has two sources here: an optional that is empty, and one that holds an invalid time, which
// the overload above turns into null.
template <class W>
void put(W& w, std::string_view key, const std::optional<QDateTime>& v) {
    if (v)
        put(w, key, *v);
    else {
        w.key(key);
        w.null();
    }
}
// An empty list is written as [], not as null, and the order of the strings is kept.
template <class W>
void put(W& w, std::string_view key, const QStringList& v) {
    w.key(key);
    w.beginArray();
    for (const QString& s : v) w.string(s);
    w.endArray();
}
// Enums go out by name, taken from the table of StoredEnum, never by number. The requires clause
// keeps this template away from the other field types, which have overloads of their own.
template <class W, class E>
requires std::is_enum_v<E>
void put(W& w, std::string_view key, E v) {
    w.key(key);
    const int i = storedEnumIndex(v);
    // Keeps the look-up inside the names table. With three names the indexes 0 to 2 have a text,
    // while -1 or 3 gives an empty text under the same key instead of a read past the table.
    if (i < 0 || i >= storedEnumCount<E>())
        w.ascii(std::string_view());
    else
        w.ascii(StoredEnum<E>::names[std::size_t(i)]);
}
// A record whose own JSON form is the change-set form.
template <class W>
void putForm(W& w, std::string_view key, const OrderedJson& form) {
    w.key(key);
    w.json(form);
}

// ---- Catalogue and stock ----

template <class W>
void productAttribute(W& w, const ProductAttribute& a) {
    // The attribute's own model decides its form; it is placed in the array as a finished tree.
    w.json(a.toJson());
}

// The full product with its attributes and three policies nested inside. Quantities, prices and
// the margin are copied from the record; none is worked out here, so they must already agree with
// each other when the product arrives.
template <class W>
void product(W& w, const Product& p) {
    w.beginObject();
    put(w, "productId", p.productId);
    put(w, "name", p.name);
    put(w, "genericName", p.genericName);
    put(w, "shortName", p.shortName);
    put(w, "sku", p.sku);
    put(w, "barcode", p.barcode);
    put(w, "hsnCode", p.hsnCode);
    put(w, "gstRate", p.gstRate);
    put(w, "hsnApplicable", p.hsnApplicable);
    put(w, "category", p.category);
    put(w, "subCategory", p.subCategory);
    put(w, "productType", p.productType);
    put(w, "brand", p.brand);
    // The array is written even when the product has no attributes, so a reader finds [] and not a
    // missing member.
    w.key("customAttributes");
    w.beginArray();
    for (const ProductAttribute& a : p.customAttributes) productAttribute(w, a);
    w.endArray();
    put(w, "manufacturer", p.manufacturer);
    put(w, "composition", p.composition);
    put(w, "formulation", p.formulation);
    put(w, "strength", p.strength);
    put(w, "packSize", p.packSize);
    put(w, "packSizeUnit", p.packSizeUnit);
    put(w, "mrp", p.mrp);
    put(w, "sellingPrice", p.sellingPrice);
    put(w, "costPrice", p.costPrice);
    put(w, "margin", p.margin);
    put(w, "scheduleType", p.scheduleType);
    put(w, "isPrescriptionRequired", p.isPrescriptionRequired);
    put(w, "storageConditions", p.storageConditions);
    put(w, "rackLocation", p.rackLocation);
    put(w, "unit", p.unit);
    put(w, "defaultDosagePerDay", p.defaultDosagePerDay);
    put(w, "defaultRefillDays", p.defaultRefillDays);
    put(w, "vendorId", p.vendorId);
    put(w, "totalStock", p.totalStock);
    // The policies are always written as objects, with whatever values the record holds. Their
    // member names are spelt again in reorderPolicyToJson, discountPolicyToJson and
    // warrantyPolicyToJson, so a change of name has to be made in both places.
    w.key("reorderPolicy");
    w.beginObject();
    put(w, "triggerQuantity", p.reorderPolicy.triggerQuantity);
    put(w, "reorderQuantity", p.reorderPolicy.reorderQuantity);
    w.endObject();
    w.key("discountPolicy");
    w.beginObject();
    put(w, "minQuantity", p.discountPolicy.minQuantity);
    put(w, "discountPercentage", p.discountPolicy.discountPercentage);
    w.endObject();
    w.key("warrantyPolicy");
    w.beginObject();
    put(w, "warrantyPeriodMonths", p.warrantyPolicy.warrantyPeriodMonths);
    put(w, "warrantyConditions", p.warrantyPolicy.warrantyConditions);
    w.endObject();
    put(w, "preferredSupplierId", p.preferredSupplierId);
    put(w, "returnPeriodDays", p.returnPeriodDays);
    put(w, "refundPercentage", p.refundPercentage);
    put(w, "returnToSupplierBeforeExpiryDays", p.returnToSupplierBeforeExpiryDays);
    put(w, "searchTerms", p.searchTerms);
    put(w, "imageUrl", p.imageUrl);
    put(w, "lastModifiedAt", p.lastModifiedAt);
    put(w, "lastModifiedBy", p.lastModifiedBy);
    put(w, "lastSyncedAt", p.lastSyncedAt);
    put(w, "isSynced", p.isSynced);
    put(w, "isDeleted", p.isDeleted);
    put(w, "deletedAt", p.deletedAt);
    put(w, "deletedBy", p.deletedBy);
    put(w, "isActive", p.isActive);
    put(w, "createdAt", p.createdAt);
    put(w, "createdBy", p.createdBy);
    w.endObject();
}

// The four quantities are written as separate stored figures; nothing here checks that received
// equals available, reserved and sold together.
template <class W>
void batch(W& w, const ProductBatch& b) {
    w.beginObject();
    put(w, "batchId", b.batchId);
    put(w, "productId", b.productId);
    put(w, "batchNumber", b.batchNumber);
    put(w, "expiryDate", b.expiryDate);
    put(w, "manufacturingDate", b.manufacturingDate);
    put(w, "receivedDate", b.receivedDate);
    put(w, "quantityReceived", b.quantityReceived);
    put(w, "quantityAvailable", b.quantityAvailable);
    put(w, "quantityReserved", b.quantityReserved);
    put(w, "quantitySold", b.quantitySold);
    // One stored cost, under both names the readers know it by.
    put(w, "costPrice", b.costPrice);
    // Takes b.costPrice on purpose: a cost of 12.5 gives 12.5 under both keys, and a change to one
    // line alone would let them differ.
    put(w, "purchasePrice", b.costPrice);
    put(w, "mrp", b.mrp);
    put(w, "supplierId", b.supplierId);
    put(w, "supplierState", b.supplierState);
    put(w, "gstRate", b.gstRate);
    put(w, "cgst", b.cgst);
    put(w, "sgst", b.sgst);
    put(w, "igst", b.igst);
    put(w, "purchaseOrderId", b.purchaseOrderId);
    put(w, "invoiceNumber", b.invoiceNumber);
    put(w, "vendorId", b.vendorId);
    put(w, "status", b.status);
    put(w, "createdAt", b.createdAt);
    put(w, "createdBy", b.createdBy);
    put(w, "lastModifiedAt", b.lastModifiedAt);
    put(w, "lastModifiedBy", b.lastModifiedBy);
    put(w, "isSynced", b.isSynced);
    put(w, "isDeleted", b.isDeleted);
    put(w, "deletedAt", b.deletedAt);
    put(w, "deletedBy", b.deletedBy);
    w.endObject();
}

// A deletion is told by the isDeleted flag alone; unlike a batch, this form has no deletedAt or
// deletedBy.
template <class W>
void damage(W& w, const DamageRecord& d) {
    w.beginObject();
    put(w, "damageId", d.damageId);
    put(w, "productId", d.productId);
    put(w, "productName", d.productName);
    put(w, "batchId", d.batchId);
    put(w, "quantity", d.quantity);
    put(w, "reason", d.reason);
    put(w, "lossAmount", d.lossAmount);
    put(w, "recordedBy", d.recordedBy);
    put(w, "vendorId", d.vendorId);
    put(w, "recordedAt", d.recordedAt);
    put(w, "lastModifiedAt", d.lastModifiedAt);
    put(w, "isDeleted", d.isDeleted);
    w.endObject();
}

// ---- The shop's own taxonomy, from its rows ----

template <class W>
void vendorCategory(W& w, const VendorCategoryRow& r) {
    w.beginObject();
    put(w, "remoteId", r.remoteId);
    put(w, "vendorId", r.vendorId);
    put(w, "name", r.name);
    put(w, "description", r.description);
    put(w, "isCustom", r.isCustom);
    put(w, "globalCategoryId", r.globalCategoryId);
    put(w, "createdAt", r.createdAt);
    put(w, "updatedAt", r.updatedAt);
    // The row's updatedAt serves twice, as updatedAt and as lastModifiedAt, the name under which
    // the products and documents here carry their change time.
    put(w, "lastModifiedAt", r.updatedAt);
    put(w, "isDeleted", r.isDeleted);
    w.endObject();
}

// The parent's remote id comes from the caller and not from the row. When the caller has none, the
// member is still written, as null, so the subcategory goes out without a link to its category.
template <class W>
void vendorSubcategory(W& w, const VendorSubcategoryRow& r, const std::optional<QString>& categoryRemoteId) {
    w.beginObject();
    put(w, "remoteId", r.remoteId);
    put(w, "vendorId", r.vendorId);
    put(w, "categoryRemoteId", categoryRemoteId);
    put(w, "name", r.name);
    put(w, "description", r.description);
    put(w, "isCustom", r.isCustom);
    put(w, "globalSubcategoryId", r.globalSubcategoryId);
    put(w, "createdAt", r.createdAt);
    put(w, "updatedAt", r.updatedAt);
    // The same doubling of updatedAt as in vendorCategory.
    put(w, "lastModifiedAt", r.updatedAt);
    put(w, "isDeleted", r.isDeleted);
    w.endObject();
}

// The third level of the taxonomy. It names only its direct parent, the subcategory; the category
// is reached through that record. As above, a parent id that is not given becomes null.
template <class W>
void vendorProductType(W& w, const VendorProductTypeRow& r, const std::optional<QString>& subcategoryRemoteId) {
    w.beginObject();
    put(w, "remoteId", r.remoteId);
    put(w, "vendorId", r.vendorId);
    put(w, "subcategoryRemoteId", subcategoryRemoteId);
    put(w, "name", r.name);
    put(w, "description", r.description);
    put(w, "isCustom", r.isCustom);
    put(w, "globalProductTypeId", r.globalProductTypeId);
    put(w, "createdAt", r.createdAt);
    put(w, "updatedAt", r.updatedAt);
    // Again the one updatedAt under both names.
    put(w, "lastModifiedAt", r.updatedAt);
    put(w, "isDeleted", r.isDeleted);
    w.endObject();
}

// ---- Documents and parties ----

template <class W>
void invoiceLine(W& w, const InvoiceLineItem& l) {
    w.beginObject();
    put(w, "lineItemId", l.lineItemId);
    // Repeated in each line although the lines are nested in their invoice, so that a line written
    // alone by invoiceLineItemToJson still tells where it belongs.
    put(w, "invoiceId", l.invoiceId);
    put(w, "vendorId", l.vendorId);
    put(w, "productId", l.productId);
    put(w, "productName", l.productName);
    put(w, "genericName", l.genericName);
    put(w, "hsnCode", l.hsnCode);
    put(w, "batchId", l.batchId);
    put(w, "batchNumber", l.batchNumber);
    put(w, "expiryDate", l.expiryDate);
    // One figure for each stage of the order, side by side. They are copied, not reconciled:
    // nothing here makes accepted and rejected add up to delivered.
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
    // The stored amount, not a product of rate and quantity worked out here; the discounts and
    // taxes around it are likewise only copied.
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

// The invoice's own fields first, then its lines as the last member. The lines are a separate
// argument and are not compared with the invoice: the caller must pass those that belong to it.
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
    // The stored total. It is not summed from the subtotal, taxes, charges and rounding above, nor
    // from the lines below.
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
    // The times of the stages keep their keys whether or not the stage has been reached; put
    // writes null for one that is absent or invalid.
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
    // Written even without lines, as "items": []. Returns and challans differ: they go through
    // optionalItems, which leaves the member out.
    w.key("items");
    w.beginArray();
    for (const InvoiceLineItem& l : lines) invoiceLine(w, l);
    w.endArray();
    w.endObject();
}

// A payment stands as a record of its own and points to its invoice by invoiceId; it is not nested
// in the invoice's form.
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

// One change of status from `fromStatus` to `toStatus`. None of the members is an id of the entry
// itself; it is described by its invoice, the two statuses and the time of the change.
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

// The credit limit and the outstanding balance are written as stored; the balance is not
// recalculated from invoices or payments here.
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

// Close to the customer's form, but without a credit limit and with the tax number under two keys.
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
    // Must keep reading the same field as the line above, or the two names would give readers
    // different numbers.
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
    // The return comes before the key call, because a name with no value after it would not be
    // valid JSON. An absent "items" therefore means that no lines were passed, which need not mean
    // that the document has none.
    if (lines.empty()) return;
    w.key("items");
    w.beginArray();
    // The callback writes one whole value per line, into the writer it is handed.
    for (const Line& l : lines) writeLine(w, l);
    w.endArray();
}

// Writes members only, without the braces: salesReturn opens the object before and closes it
// after, which leaves room for the lines at the end.
template <class W>
void salesReturnFields(W& w, const SalesReturn& r) {
    put(w, "returnId", r.returnId);
    put(w, "returnNo", r.returnNo);
    put(w, "originalInvoiceId", r.originalInvoiceId);
    // The key is shorter than the field: the number of the original invoice goes out as
    // "invoiceNo" here, while a purchase return sends its own under "originalInvoiceNo".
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
    // Works with any line type that has the fields named below. The rate is passed in as a value
    // together with its key, because the two types store it in fields of different names.
    w.beginObject();
    put(w, "returnId", l.returnId);
    put(w, "vendorId", l.vendorId);
    put(w, "productId", l.productId);
    put(w, "productName", l.productName);
    put(w, "batchId", l.batchId);
    put(w, "batchNumber", l.batchNumber);
    put(w, "quantity", l.quantity);
    put(w, "unit", l.unit);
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

// A rate of 40 goes out as "rate": 40.
template <class W>
void salesReturnLine(W& w, const SalesReturnLineItem& l) {
    returnLine(w, l, "rate", l.rate);
}

// The same figure of 40 would go out as "costRate": 40; the rest of the line is identical to a
// sales return's.
template <class W>
void purchaseReturnLine(W& w, const PurchaseReturnLineItem& l) {
    returnLine(w, l, "costRate", l.costRate);
}

template <class W>
void salesReturn(W& w, const SalesReturn& r, const std::vector<SalesReturnLineItem>& lines) {
    w.beginObject();
    salesReturnFields(w, r);
    // The lambda is needed because the name of a function template cannot be passed as an argument
    // on its own; it fixes the writer's type and forwards to salesReturnLine.
    optionalItems(w, lines, [](W& out, const SalesReturnLineItem& l) { salesReturnLine(out, l); });
    w.endObject();
}

// Members only, as in salesReturnFields; the caller holds the object open. The party is a supplier
// here, where a sales return names a customer and the original invoice's id.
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

// The same frame as salesReturn: open, fields, lines if there are any, close.
template <class W>
void purchaseReturn(W& w, const PurchaseReturn& r, const std::vector<PurchaseReturnLineItem>& lines) {
    w.beginObject();
    purchaseReturnFields(w, r);
    optionalItems(w, lines, [](W& out, const PurchaseReturnLineItem& l) { purchaseReturnLine(out, l); });
    w.endObject();
}

template <class W>
void challanFields(W& w, const ProcurementChallan& c) {
    put(w, "challanId", c.challanId);
    put(w, "challanNo", c.challanNo);
    put(w, "supplierId", c.supplierId);
    put(w, "supplierName", c.supplierName);
    // The name changes on the way out: the challan's estimated value is sent as "totalAmount", so
    // a reader gets an estimate under that key.
    put(w, "totalAmount", c.totalEstimatedValue);
    put(w, "generatedAt", c.generatedAt);
    put(w, "status", c.status);
    put(w, "vendorId", c.vendorId);
    put(w, "lastModifiedAt", c.lastModifiedAt);
    put(w, "isDeleted", c.isDeleted);
}

// Both the suggested and the ordered quantity are sent, so the difference between them stays
// visible. The item names its challan and its product, and has no id member of its own.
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

// Without items only the challan's own fields are written; challanToJson relies on that.
template <class W>
void challan(W& w, const ProcurementChallan& c, const std::vector<ChallanItem>& items) {
    w.beginObject();
    challanFields(w, c);
    optionalItems(w, items, [](W& out, const ChallanItem& i) { challanItem(out, i); });
    w.endObject();
}

// ---- Shop, users, chat ----

template <class W>
void vendor(W& w, const Vendor& v) {
    // No isDeleted member is written, so this form cannot tell of a shop's deletion.
    w.beginObject();
    put(w, "vendorId", v.vendorId);
    put(w, "businessName", v.businessName);
    put(w, "gstNumber", v.gstNumber);
    put(w, "tradeLicense", v.tradeLicense);
    put(w, "address", v.address);
    put(w, "location", v.location);
    put(w, "landmark", v.landmark);
    put(w, "pincode", v.pincode);
    put(w, "district", v.district);
    put(w, "state", v.state);
    put(w, "phone", v.phone);
    put(w, "email", v.email);
    put(w, "website", v.website);
    put(w, "latitude", v.latitude);
    put(w, "longitude", v.longitude);
    put(w, "managerSyncEnabled", v.managerSyncEnabled);
    put(w, "lastSyncedAt", v.lastSyncedAt);
    put(w, "isSynced", v.isSynced);
    put(w, "createdAt", v.createdAt);
    put(w, "lastModifiedAt", v.lastModifiedAt);
    w.endObject();
}

// The default, active and deleted flags are written independently of each other. Nothing here
// makes sure that only one account is the default.
template <class W>
void bankAccount(W& w, const BankAccount& a) {
    w.beginObject();
    put(w, "accountId", a.accountId);
    put(w, "bankName", a.bankName);
    put(w, "accountHolderName", a.accountHolderName);
    put(w, "accountNumber", a.accountNumber);
    put(w, "ifscCode", a.ifscCode);
    put(w, "branchName", a.branchName);
    put(w, "accountType", a.accountType);
    put(w, "upiId", a.upiId);
    put(w, "isDefault", a.isDefault);
    put(w, "isActive", a.isActive);
    put(w, "vendorId", a.vendorId);
    put(w, "createdAt", a.createdAt);
    put(w, "lastModifiedAt", a.lastModifiedAt);
    put(w, "isSynced", a.isSynced);
    put(w, "isDeleted", a.isDeleted);
    w.endObject();
}

template <class W>
void chatMessage(W& w, const ChatMessage& m) {
    w.beginObject();
    put(w, "messageId", m.messageId);
    put(w, "vendorId", m.vendorId);
    put(w, "senderId", m.senderId);
    put(w, "senderName", m.senderName);
    put(w, "content", m.content);
    put(w, "type", m.type);
    // Goes through put, which has no overload for a tree, so the attachment is not nested as an
    // object: a reader has to parse the value itself.
    put(w, "attachmentJson", m.attachmentJson);
    put(w, "replyToMessageId", m.replyToMessageId);
    // The quoted content and its sender's name travel with the id, so a reader can show what was
    // answered without having the original message.
    put(w, "replyToContent", m.replyToContent);
    put(w, "replyToSenderName", m.replyToSenderName);
    put(w, "mentionedUserIds", m.mentionedUserIds);
    put(w, "seenByUserIds", m.seenByUserIds);
    put(w, "isDeleted", m.isDeleted);
    put(w, "timestamp", m.timestamp);
    put(w, "lastModifiedAt", m.lastModifiedAt);
    // The message time again: the readers take it as the creation time.
    put(w, "createdAt", m.timestamp);
    w.endObject();
}

// The journal entry's own form carries its lines; the builder hands them over separately.
OrderedJson journalEntryForm(const JournalEntry& entry, const std::vector<JournalEntryLine>& lines) {
    // Works on a copy, so the caller's entry stays as it was. The passed lines replace those the
    // entry may hold and are not added to them: an entry with two lines and a list of three gives
    // three.
    JournalEntry withLines = entry;
    withLines.lines = lines;
    return withLines.toJson();
}

// Runs one description against a fresh TreeWriter and returns what it built. The description must
// write exactly one complete value, with its containers closed.
template <class F>
OrderedJson tree(F&& write) {
    TreeWriter w;
    write(w);
    return w.take();
}

} // namespace

// ---- As ordered trees ----

OrderedJson ChangeSetEncoders::productToJson(const Product& p) {
    // Uses the same template as the write overload for products, so a member added there appears
    // in both the tree and the bytes.
    return tree([&](TreeWriter& w) { product(w, p); });
}
// The same form that the product's "customAttributes" array holds, since both come from the
// attribute's toJson.
OrderedJson ChangeSetEncoders::productAttributeToJson(const ProductAttribute& a) { return a.toJson(); }
// The policy alone, as a root object with the members it has inside a product.
OrderedJson ChangeSetEncoders::reorderPolicyToJson(const ReorderPolicy& policy) {
    return tree([&](TreeWriter& w) {
        w.beginObject();
        put(w, "triggerQuantity", policy.triggerQuantity);
        put(w, "reorderQuantity", policy.reorderQuantity);
        w.endObject();
    });
}
OrderedJson ChangeSetEncoders::discountPolicyToJson(const DiscountPolicy& policy) {
    return tree([&](TreeWriter& w) {
        w.beginObject();
        put(w, "minQuantity", policy.minQuantity);
        put(w, "discountPercentage", policy.discountPercentage);
        w.endObject();
    });
}
// Like the other two policies, this repeats the member names in product instead of sharing a
// template with it.
OrderedJson ChangeSetEncoders::warrantyPolicyToJson(const WarrantyPolicy& policy) {
    return tree([&](TreeWriter& w) {
        w.beginObject();
        put(w, "warrantyPeriodMonths", policy.warrantyPeriodMonths);
        put(w, "warrantyConditions", policy.warrantyConditions);
        w.endObject();
    });
}
OrderedJson ChangeSetEncoders::batchToJson(const ProductBatch& b) {
    return tree([&](TreeWriter& w) { batch(w, b); });
}
OrderedJson ChangeSetEncoders::damageToJson(const DamageRecord& d) {
    return tree([&](TreeWriter& w) { damage(w, d); });
}
// These four catalogue records define their form in their models, so a change to it belongs there
// and reaches both the tree and the bytes.
OrderedJson ChangeSetEncoders::categoryToJson(const Category& c) { return c.toJson(); }
OrderedJson ChangeSetEncoders::subCategoryToJson(const SubCategory& s) { return s.toJson(); }
OrderedJson ChangeSetEncoders::productTypeToJson(const ProductType& t) { return t.toJson(); }
OrderedJson ChangeSetEncoders::attributeToJson(const AttributeDefinition& a) { return a.toJson(); }
OrderedJson ChangeSetEncoders::vendorCategoryToJson(const VendorCategoryRow& r) {
    return tree([&](TreeWriter& w) { vendorCategory(w, r); });
}
// The caller looks up the parent's remote id beforehand; std::nullopt gives a null member.
OrderedJson ChangeSetEncoders::vendorSubcategoryToJson(const VendorSubcategoryRow& r,
                                                       const std::optional<QString>& categoryRemoteId) {
    return tree([&](TreeWriter& w) { vendorSubcategory(w, r, categoryRemoteId); });
}
OrderedJson ChangeSetEncoders::vendorProductTypeToJson(const VendorProductTypeRow& r,
                                                       const std::optional<QString>& subcategoryRemoteId) {
    return tree([&](TreeWriter& w) { vendorProductType(w, r, subcategoryRemoteId); });
}
// Includes the lines, and an empty list still gives an "items" member.
OrderedJson ChangeSetEncoders::invoiceWithItemsToJson(const Invoice& i, const std::vector<InvoiceLineItem>& lines) {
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
// The return without its lines: the empty list makes optionalItems leave "items" out. The lines
// have their own method, and the write overload below can nest them.
OrderedJson ChangeSetEncoders::salesReturnToJson(const SalesReturn& r) {
    return tree([&](TreeWriter& w) { salesReturn(w, r, {}); });
}
OrderedJson ChangeSetEncoders::salesReturnLineItemToJson(const SalesReturnLineItem& l) {
    return tree([&](TreeWriter& w) { salesReturnLine(w, l); });
}
// Without lines, for the same reason as salesReturnToJson.
OrderedJson ChangeSetEncoders::purchaseReturnToJson(const PurchaseReturn& r) {
    return tree([&](TreeWriter& w) { purchaseReturn(w, r, {}); });
}
OrderedJson ChangeSetEncoders::purchaseReturnLineItemToJson(const PurchaseReturnLineItem& l) {
    return tree([&](TreeWriter& w) { purchaseReturnLine(w, l); });
}
// The challan's own fields only; challanItemToJson gives the items one by one.
OrderedJson ChangeSetEncoders::challanToJson(const ProcurementChallan& c) {
    return tree([&](TreeWriter& w) { challan(w, c, {}); });
}
OrderedJson ChangeSetEncoders::challanItemToJson(const ChallanItem& i) {
    return tree([&](TreeWriter& w) { challanItem(w, i); });
}
OrderedJson ChangeSetEncoders::txnToJson(const FinancialTransaction& t) { return t.toJson(); }
// The lines passed here win over any that the entry already carries, as journalEntryForm sets out.
OrderedJson ChangeSetEncoders::journalEntryWithLinesToJson(const JournalEntry& e,
                                                           const std::vector<JournalEntryLine>& lines) {
    return journalEntryForm(e, lines);
}
OrderedJson ChangeSetEncoders::journalEntryLineToJson(const JournalEntryLine& l) { return l.toJson(); }
OrderedJson ChangeSetEncoders::expenseToJson(const Expense& e) { return e.toJson(); }
OrderedJson ChangeSetEncoders::accountToJson(const Account& a) { return a.toJson(); }
OrderedJson ChangeSetEncoders::vendorToJson(const Vendor& v) {
    return tree([&](TreeWriter& w) { vendor(w, v); });
}
OrderedJson ChangeSetEncoders::bankAccountToJson(const BankAccount& a) {
    return tree([&](TreeWriter& w) { bankAccount(w, a); });
}
// From the user to the salary advance, the models' own toJson decides the form, so the rules of
// the put overloads, such as null for an absent value, do not apply to them here.
OrderedJson ChangeSetEncoders::userToJson(const User& u) { return u.toJson(); }
OrderedJson ChangeSetEncoders::staffToJson(const Staff& s) { return s.toJson(); }
OrderedJson ChangeSetEncoders::attendanceToJson(const AttendanceRecord& r) { return r.toJson(); }
OrderedJson ChangeSetEncoders::staffLeaveToJson(const StaffLeave& l) { return l.toJson(); }
OrderedJson ChangeSetEncoders::leaveBalanceToJson(const StaffLeaveBalance& b) { return b.toJson(); }
OrderedJson ChangeSetEncoders::salaryStructureToJson(const SalaryStructure& s) { return s.toJson(); }
OrderedJson ChangeSetEncoders::payrollRunToJson(const PayrollRun& r) { return r.toJson(); }
OrderedJson ChangeSetEncoders::paySlipToJson(const PaySlip& s) { return s.toJson(); }
OrderedJson ChangeSetEncoders::salaryAdvanceToJson(const SalaryAdvance& a) { return a.toJson(); }
OrderedJson ChangeSetEncoders::chatMessageToJson(const ChatMessage& m) {
    return tree([&](TreeWriter& w) { chatMessage(w, m); });
}

// ---- Into bytes ----

void ChangeSetEncoders::write(JsonWriter& w, const Product& p) { product(w, p); }
// Writes each member directly into the writer, with no tree in between. The writer must be at a
// place where a value may stand, such as after a key or inside an array.
void ChangeSetEncoders::write(JsonWriter& w, const ProductBatch& b) { batch(w, b); }
void ChangeSetEncoders::write(JsonWriter& w, const DamageRecord& d) { damage(w, d); }
// Here a tree is built first and then written as one value, because the model offers its form only
// as an OrderedJson.
void ChangeSetEncoders::write(JsonWriter& w, const Category& c) { w.json(c.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const SubCategory& s) { w.json(s.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const ProductType& t) { w.json(t.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const AttributeDefinition& a) { w.json(a.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const VendorCategoryRow& r) { vendorCategory(w, r); }
// The parent id is handed through unchanged, so the bytes match what vendorSubcategoryToJson
// describes.
void ChangeSetEncoders::write(JsonWriter& w, const VendorSubcategoryRow& r,
                              const std::optional<QString>& categoryRemoteId) {
    vendorSubcategory(w, r, categoryRemoteId);
}
void ChangeSetEncoders::write(JsonWriter& w, const VendorProductTypeRow& r,
                              const std::optional<QString>& subcategoryRemoteId) {
    vendorProductType(w, r, subcategoryRemoteId);
}
// The lines are written one after another as they are read, so even a long invoice needs no tree
// of its own.
void ChangeSetEncoders::write(JsonWriter& w, const Invoice& i, const std::vector<InvoiceLineItem>& lines) {
    invoice(w, i, lines);
}
void ChangeSetEncoders::write(JsonWriter& w, const Payment& p) { payment(w, p); }
void ChangeSetEncoders::write(JsonWriter& w, const InvoiceStatusHistory& h) { statusHistory(w, h); }
void ChangeSetEncoders::write(JsonWriter& w, const Customer& c) { customer(w, c); }
void ChangeSetEncoders::write(JsonWriter& w, const Supplier& s) { supplier(w, s); }
// Unlike salesReturnToJson, this takes the lines and nests them under "items" when there are any.
void ChangeSetEncoders::write(JsonWriter& w, const SalesReturn& r, const std::vector<SalesReturnLineItem>& lines) {
    salesReturn(w, r, lines);
}
// Nests the supplier return's lines in the same way; an empty list leaves no "items" member.
void ChangeSetEncoders::write(JsonWriter& w, const PurchaseReturn& r,
                              const std::vector<PurchaseReturnLineItem>& lines) {
    purchaseReturn(w, r, lines);
}
// With items this gives more than challanToJson, which never has them; without items the two
// describe the same members.
void ChangeSetEncoders::write(JsonWriter& w, const ProcurementChallan& c, const std::vector<ChallanItem>& items) {
    challan(w, c, items);
}
void ChangeSetEncoders::write(JsonWriter& w, const FinancialTransaction& t) { w.json(t.toJson()); }
// Shares journalEntryForm with journalEntryWithLinesToJson, so both replace the entry's lines in
// the same way.
void ChangeSetEncoders::write(JsonWriter& w, const JournalEntry& e, const std::vector<JournalEntryLine>& lines) {
    w.json(journalEntryForm(e, lines));
}
void ChangeSetEncoders::write(JsonWriter& w, const Expense& e) { w.json(e.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const Account& a) { w.json(a.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const Vendor& v) { vendor(w, v); }
void ChangeSetEncoders::write(JsonWriter& w, const BankAccount& a) { bankAccount(w, a); }
// The staff and payroll records down to the salary advance take the same route as the user: the
// model's tree, written whole.
void ChangeSetEncoders::write(JsonWriter& w, const User& u) { w.json(u.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const Staff& s) { w.json(s.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const AttendanceRecord& r) { w.json(r.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const StaffLeave& l) { w.json(l.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const StaffLeaveBalance& b) { w.json(b.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const SalaryStructure& s) { w.json(s.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const PayrollRun& r) { w.json(r.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const PaySlip& s) { w.json(s.toJson()); }
void ChangeSetEncoders::write(JsonWriter& w, const SalaryAdvance& a) { w.json(a.toJson()); }
// Back to the direct route: the message is written by its template, member by member.
void ChangeSetEncoders::write(JsonWriter& w, const ChatMessage& m) { chatMessage(w, m); }
