/*
 * Writes product, batch, customer, invoice and invoice line rows straight to JSON without building
 * a full record in between. Each public function takes the same path: Types notes how every column
 * is stored, check tests the row against its table's schema, a static set of Col entries ties
 * members to column positions, and FromRow writes the members in order. FromRow relies on check
 * having passed, and since check runs before beginObject, a row it refuses leaves the writer
 * untouched. Rows must hold the table's columns in schema order from position 0, because positions
 * come from the schema.
 */
#include "services/change_sets/change_set_direct.h"

#include <array>
#include <stdexcept>
#include <type_traits>

#include "database/tables/catalogue_tables.h"
#include "database/tables/invoice_tables.h"
#include "database/tables/party_tables.h"
#include "models/product.h"

namespace change_set_direct {

namespace {

// One column of a table: its place in the row and its declaration.
struct Col {
    // Serves both as the index into the schema's columns and as the index into the row. The
    // default of -1 matches no column; col() always replaces it.
    int at = -1;
    // Borrowed from the schema, as table is; both are passed to readInteger when a value is not
    // stored as an integer. The entries sit in function-local statics, so the schema they point
    // into must stay in place for as long as rows are written.
    const ColumnInfo* info = nullptr;
    const QString* table = nullptr;
};

// Finds the position by subtracting the start of the column list from the pointer found, which
// works only because column() points into that same list; a pointer to a copy would give a
// meaningless number. An unknown name is a mistake in this code, hence logic_error. Thrown while a
// static is being initialised, it leaves that static unset, so the next call tries again.
Col col(const TableSchema& schema, const char* sqlName) {
    const ColumnInfo* info = schema.column(QLatin1String(sqlName));
    if (!info) throw std::logic_error(std::string("no such column: ") + sqlName);
    return Col{int(info - schema.columns.data()), info, &schema.sqlName};
}

// The stored kind of every column of the row, asked of the engine once.
class Types {
public:
    // The limit is tested before the loop because the array has a fixed size: 64 columns fit, 65
    // throw. The widest list below, the one for invoices, names 59 columns, so a table that grows
    // by more than a few needs kMax raised as well.
    explicit Types(const RowView& v) : m_count(v.size()) {
        if (m_count > kMax) throw std::logic_error("a row wider than the change set's direct forms know");
        for (int i = 0; i < m_count; ++i) m_types[std::size_t(i)] = v.type(i);
    }
    // There is no bounds check, so i must be a position inside the row. Positions from col() meet
    // this when the row has all the columns of its schema.
    SqlValue::Type operator[](int i) const { return m_types[std::size_t(i)]; }

private:
    static constexpr int kMax = 64;
    int m_count;
    std::array<SqlValue::Type, kMax> m_types{};
};

// A column kind without its nullability.
template <class K, class = void>
struct BaseKind {
    using type = K;
};
// Chosen when K has a member type Inner, as a wrapper for a nullable column has; the primary
// template above returns K itself otherwise. This lets check call one fromSql and name one
// enumeration type whether or not the column may be NULL.
template <class K>
struct BaseKind<K, std::void_t<typename K::Inner>> {
    using type = typename K::Inner;
};

// Fails as the row's record read fails, for every column, written to the form or not: a NULL where
// none may be, a value its column's reader refuses, a time out of range, an unknown enumeration.
template <class Row>
void check(const RowView& v, const Types& types) {
    // An empty record used only to drive forEachField, which supplies the position and kind of
    // each column. Its field values are ignored, as the unnamed parameter shows, so a single
    // constant instance per row type is enough.
    static const Row shape{};
    const TableSchema& schema = Row::schema();
    // A return inside this lambda finishes one column and not the whole check; a failure leaves by
    // exception. The position i is used for the schema and for the row alike, so the record's
    // fields must be listed in the order of the schema's columns.
    shape.forEachField([&](int i, const auto&, auto kind) {
        using K = decltype(kind);
        using B = typename BaseKind<K>::type;
        const ColumnInfo& column = schema.columns[std::size_t(i)];
        const SqlValue::Type type = types[i];
        // NULL is settled before the kinds are told apart, so the branches below see only real
        // values. The test is needed for text columns too, since the text branch accepts
        // everything that reaches it.
        if (type == SqlValue::Type::Null) {
            if constexpr (!K::nullable)
                throw RowReadException(QStringLiteral("Null check operator used on a null value: %1.%2 is NULL")
                                           .arg(schema.sqlName, column.sqlName));
            return;
        }
        // The branches are picked at compile time from K::kind, so a nullable wrapper has to
        // expose the kind of its inner type. Each branch accepts the usual stored type without
        // making an SqlValue; only unusual values pay for the slower reader at the end.
        if constexpr (K::kind == ColumnKind::Text) {
            return; // any stored value reads as text
        } else if constexpr (K::kind == ColumnKind::Real) {
            if (type == SqlValue::Type::Real || type == SqlValue::Type::Integer) return;
        } else if constexpr (K::kind == ColumnKind::DateTime) {
            if (type == SqlValue::Type::Integer) {
                const qint64 ms = v.integer(i);
                // Both limits are inclusive: a time of exactly kMaxMillis, or its negative, passes
                // without a DateTime being built.
                if (ms > DateTimeConverter::kMaxMillis || ms < -DateTimeConverter::kMaxMillis)
                    DateTimeConverter::fromSql(ms); // refuses it
                return;
            }
        } else if constexpr (K::kind == ColumnKind::Enumeration) {
            if (type == SqlValue::Type::Integer) {
                // The stored number must be the index of a known enumeration value. FromRow::name
                // later uses the same number as an array index with no test of its own, so this
                // check is what keeps that access inside the array.
                if (!storedEnumFromIndex<typename B::Type>(v.integer(i)))
                    B::fromSql(v.value(i), column, schema.sqlName);
                return;
            }
        } else {
            // The remaining kinds are held as whole numbers, so any stored integer is accepted
            // here, including one wider than int.
            if (type == SqlValue::Type::Integer) return;
        }
        // Anything else takes the column's own reader, which accepts or refuses it.
        B::fromSql(v.value(i), column, schema.sqlName);
    });
}

// Writes members from the row's columns, each as its record field would be written. The row has
// been checked, so every value here reads.
class FromRow {
public:
    // Keeps references only, so the writer, the row and the types must outlive this object. The
    // functions below create all of them in, or receive them for, a single call.
    FromRow(JsonWriter& w, const RowView& v, const Types& types) : m_w(w), m_v(v), m_types(types) {}

    // Stored text goes to the writer from its UTF-8 bytes, with no QString made on the way. A
    // number stored in a text column takes the default branch and is turned into text first, in
    // line with check, which accepts any non-NULL value for text.
    void text(std::string_view key, const Col& c) {
        m_w.key(key);
        switch (m_types[c.at]) {
        case SqlValue::Type::Text: m_w.stringUtf8(m_v.utf8(c.at)); break;
        case SqlValue::Type::Null: m_w.null(); break;
        default: m_w.string(m_v.value(c.at).toText());
        }
    }
    void integer(std::string_view key, const Col& c) {
        m_w.key(key);
        if ((m_types[c.at] == SqlValue::Type::Null))
            m_w.null();
        else
            m_w.integer(whole(c));
    }
    // A record field of int: the stored number as that field holds it.
    void int32(std::string_view key, const Col& c) {
        // The cast keeps the low 32 bits, so a stored 4294967301 is written as 5, the value an int
        // field would hold. There is no NULL branch, so this suits columns that may not be NULL.
        m_w.key(key);
        m_w.integer(int(whole(c)));
    }
    void boolean(std::string_view key, const Col& c) {
        m_w.key(key);
        // Any stored number other than 0 counts as true, so 2 is written as true just like 1. As
        // with int32, NULL is not handled here.
        m_w.boolean(whole(c) != 0);
    }
    void real(std::string_view key, const Col& c) {
        m_w.key(key);
        // A whole number stored in a real column is still written through real(): a stored 5 goes
        // out as the double 5.0. NULL ends in the default branch.
        switch (m_types[c.at]) {
        case SqlValue::Type::Real: m_w.real(m_v.real(c.at)); break;
        case SqlValue::Type::Integer: m_w.real(double(m_v.integer(c.at))); break;
        default: m_w.null();
        }
    }
    void time(std::string_view key, const Col& c) {
        m_w.key(key);
        if ((m_types[c.at] == SqlValue::Type::Null)) {
            m_w.null();
            return;
        }
        const qint64 ms = whole(c);
        // The text formatted into probe is thrown away; the call only finds out whether the time
        // can be formatted directly. A result of zero or less leads to the round trip through
        // DateTimeConverter, whose milliseconds are then written instead of the stored ones.
        char probe[JsonWriter::kUtcTimeText];
        if (JsonWriter::formatUtcTime(ms, probe) > 0)
            m_w.utcTime(ms);
        else // far from today: exactly as the record's local time gives it
            m_w.utcTime(DateTimeConverter::fromSql(ms).toMSecsSinceEpoch());
    }
    template <class E>
    void name(std::string_view key, const Col& c) {
        // Writes the name that belongs to the stored index, so the JSON carries a word and not a
        // number. check validates the index against the column's own enumeration, not against E,
        // so the caller must name the same type as the column, or the index may point to a wrong
        // name or past the end.
        m_w.key(key);
        m_w.ascii(StoredEnum<E>::names[std::size_t(whole(c))]);
    }
    // The product's attribute list, as its record holds it.
    void attributes(std::string_view key, const Col& c) {
        m_w.key(key);
        // Shortcut for an empty list, which avoids parsing. It compares the exact two bytes, so "[
        // ]" with a space inside does not match and takes the longer way below.
        if (m_types[c.at] == SqlValue::Type::Text && m_v.utf8(c.at) == QByteArrayView("[]")) {
            m_w.beginArray();
            m_w.endArray();
            return;
        }
        const QString stored = m_types[c.at] == SqlValue::Type::Text
                                   ? QString::fromUtf8(m_v.utf8(c.at).data(), m_v.utf8(c.at).size())
                                   : m_v.value(c.at).toText();
        // The stored text is parsed and written again element by element, not copied. The output
        // therefore has the form that ProductAttribute::toJson gives, whatever the spacing or
        // extra keys of the stored text.
        const std::vector<ProductAttribute> list = Product::attributesFromJson(stored);
        m_w.beginArray();
        for (const ProductAttribute& a : list) m_w.json(a.toJson());
        m_w.endArray();
    }
    JsonWriter& out() { return m_w; }

private:
    // Gives the stored integer directly, or lets readInteger convert a value stored as another
    // type. The second path is the reason each Col carries its column's declaration and table
    // name. It serves int32, boolean, time and name, so all of them treat such values alike.
    qint64 whole(const Col& c) const {
        if (m_types[c.at] == SqlValue::Type::Integer) return m_v.integer(c.at);
        return column_kinds::readInteger(m_v.value(c.at), *c.info, *c.table);
    }

    JsonWriter& m_w;
    const RowView& m_v;
    const Types& m_types;
};

} // namespace

// Writes one product as a complete JSON object. Adding a member takes three matching edits: the
// Col in the struct, its col() call at the same place in the initialiser, and the line that writes
// it.
void product(JsonWriter& w, const RowView& v) {
    const Types types(v);
    check<ProductRow>(v, types);
    const TableSchema& s = ProductRow::schema();
    // Looked up once, on the first call, and reused for every later row. Members and initialisers
    // are paired by position alone: swapping two col() calls still compiles and puts one column's
    // value under another's key, and a missing one at the end leaves a Col at -1, which no row can
    // answer.
    static const struct {
        Col productId, name, genericName, shortName, sku, barcode, hsnCode, gstRate, hsnApplicable, category,
            subCategory, productType, brand, customAttributes, manufacturer, composition, formulation, strength,
            packSize, packSizeUnit, mrp, sellingPrice, costPrice, margin, scheduleType, isPrescriptionRequired,
            storageConditions, rackLocation, unit, defaultDosagePerDay, defaultRefillDays, vendorId, totalStock,
            reorderTrigger, reorderQty, discountMinQty, discountPct, warrantyMonths, warrantyConditions,
            preferredSupplierId, returnPeriodDays, refundPercentage, returnBeforeExpiryDays, searchTerms, imageUrl,
            lastModifiedAt, lastModifiedBy, lastSyncedAt, isSynced, isDeleted, deletedAt, deletedBy, isActive,
            createdAt, createdBy;
    } c{col(s, "product_id"),
        col(s, "name"),
        col(s, "generic_name"),
        col(s, "short_name"),
        col(s, "sku"),
        col(s, "barcode"),
        col(s, "hsn_code"),
        col(s, "gst_rate"),
        col(s, "hsn_applicable"),
        col(s, "category"),
        col(s, "sub_category"),
        col(s, "product_type"),
        col(s, "brand"),
        col(s, "custom_attributes_json"),
        col(s, "manufacturer"),
        col(s, "composition"),
        col(s, "formulation"),
        col(s, "strength"),
        col(s, "pack_size"),
        col(s, "pack_size_unit"),
        col(s, "mrp"),
        col(s, "selling_price"),
        col(s, "cost_price"),
        col(s, "margin"),
        col(s, "schedule_type"),
        col(s, "is_prescription_required"),
        col(s, "storage_conditions"),
        col(s, "rack_location"),
        col(s, "unit"),
        col(s, "default_dosage_per_day"),
        col(s, "default_refill_days"),
        col(s, "vendor_id"),
        col(s, "total_stock"),
        col(s, "reorder_trigger_qty"),
        col(s, "reorder_qty"),
        col(s, "discount_min_qty"),
        col(s, "discount_pct"),
        col(s, "warranty_period_months"),
        col(s, "warranty_conditions"),
        col(s, "preferred_supplier_id"),
        col(s, "return_period_days"),
        col(s, "refund_percentage"),
        col(s, "return_to_supplier_before_expiry_days"),
        col(s, "search_terms"),
        col(s, "image_url"),
        col(s, "last_modified_at"),
        col(s, "last_modified_by"),
        col(s, "last_synced_at"),
        col(s, "is_synced"),
        col(s, "is_deleted"),
        col(s, "deleted_at"),
        col(s, "deleted_by"),
        col(s, "is_active"),
        col(s, "created_at"),
        col(s, "created_by")};
    // f and w are the same writer, so calls on either land in the output in the order they are
    // made. That is what allows the nested objects below to be opened on w and filled through f.
    FromRow f(w, v, types);
    w.beginObject();
    f.text("productId", c.productId);
    f.text("name", c.name);
    f.text("genericName", c.genericName);
    f.text("shortName", c.shortName);
    f.text("sku", c.sku);
    f.text("barcode", c.barcode);
    f.text("hsnCode", c.hsnCode);
    f.real("gstRate", c.gstRate);
    f.boolean("hsnApplicable", c.hsnApplicable);
    f.text("category", c.category);
    f.text("subCategory", c.subCategory);
    f.text("productType", c.productType);
    f.text("brand", c.brand);
    f.attributes("customAttributes", c.customAttributes);
    f.text("manufacturer", c.manufacturer);
    f.text("composition", c.composition);
    f.text("formulation", c.formulation);
    f.text("strength", c.strength);
    f.real("packSize", c.packSize);
    f.text("packSizeUnit", c.packSizeUnit);
    f.real("mrp", c.mrp);
    f.real("sellingPrice", c.sellingPrice);
    f.real("costPrice", c.costPrice);
    f.real("margin", c.margin);
    f.text("scheduleType", c.scheduleType);
    f.boolean("isPrescriptionRequired", c.isPrescriptionRequired);
    f.text("storageConditions", c.storageConditions);
    f.text("rackLocation", c.rackLocation);
    f.text("unit", c.unit);
    f.real("defaultDosagePerDay", c.defaultDosagePerDay);
    f.int32("defaultRefillDays", c.defaultRefillDays);
    f.text("vendorId", c.vendorId);
    f.int32("totalStock", c.totalStock);
    // The table keeps the policies as flat columns; here they are regrouped into nested objects.
    // Each beginObject needs its endObject before the next product member, or that member would
    // end up inside the policy. The warranty object is written even if its conditions are NULL,
    // with null as the member's value.
    w.key("reorderPolicy");
    w.beginObject();
    f.int32("triggerQuantity", c.reorderTrigger);
    f.int32("reorderQuantity", c.reorderQty);
    w.endObject();
    w.key("discountPolicy");
    w.beginObject();
    f.int32("minQuantity", c.discountMinQty);
    f.real("discountPercentage", c.discountPct);
    w.endObject();
    w.key("warrantyPolicy");
    w.beginObject();
    f.int32("warrantyPeriodMonths", c.warrantyMonths);
    f.text("warrantyConditions", c.warrantyConditions);
    w.endObject();
    f.text("preferredSupplierId", c.preferredSupplierId);
    f.int32("returnPeriodDays", c.returnPeriodDays);
    f.real("refundPercentage", c.refundPercentage);
    f.int32("returnToSupplierBeforeExpiryDays", c.returnBeforeExpiryDays);
    f.text("searchTerms", c.searchTerms);
    f.text("imageUrl", c.imageUrl);
    f.time("lastModifiedAt", c.lastModifiedAt);
    f.text("lastModifiedBy", c.lastModifiedBy);
    f.time("lastSyncedAt", c.lastSyncedAt);
    f.boolean("isSynced", c.isSynced);
    f.boolean("isDeleted", c.isDeleted);
    f.time("deletedAt", c.deletedAt);
    f.text("deletedBy", c.deletedBy);
    f.boolean("isActive", c.isActive);
    f.time("createdAt", c.createdAt);
    f.text("createdBy", c.createdBy);
    w.endObject();
}

// Follows the same steps as product, with types and check first, so a batch with an unreadable
// column is refused before its object is opened.
void batch(JsonWriter& w, const RowView& v) {
    const Types types(v);
    check<ProductBatchRow>(v, types);
    const TableSchema& s = ProductBatchRow::schema();
    // The order of the names must match the order of the col() calls below, since nothing but
    // position connects them. A column name missing from the schema shows up as a logic_error when
    // the first batch is written, not at compile time.
    static const struct {
        Col batchId, productId, batchNumber, expiryDate, manufacturingDate, receivedDate, quantityReceived,
            quantityAvailable, quantityReserved, quantitySold, costPrice, mrp, supplierId, supplierState, gstRate, cgst,
            sgst, igst, purchaseOrderId, invoiceNumber, vendorId, status, createdAt, createdBy, lastModifiedAt,
            lastModifiedBy, isSynced, isDeleted, deletedAt, deletedBy;
    } c{col(s, "batch_id"),
        col(s, "product_id"),
        col(s, "batch_number"),
        col(s, "expiry_date"),
        col(s, "manufacturing_date"),
        col(s, "received_date"),
        col(s, "quantity_received"),
        col(s, "quantity_available"),
        col(s, "quantity_reserved"),
        col(s, "quantity_sold"),
        col(s, "cost_price"),
        col(s, "mrp"),
        col(s, "supplier_id"),
        col(s, "supplier_state"),
        col(s, "gst_rate"),
        col(s, "cgst"),
        col(s, "sgst"),
        col(s, "igst"),
        col(s, "purchase_order_id"),
        col(s, "invoice_number"),
        col(s, "vendor_id"),
        col(s, "status"),
        col(s, "created_at"),
        col(s, "created_by"),
        col(s, "last_modified_at"),
        col(s, "last_modified_by"),
        col(s, "is_synced"),
        col(s, "is_deleted"),
        col(s, "deleted_at"),
        col(s, "deleted_by")};
    FromRow f(w, v, types);
    w.beginObject();
    f.text("batchId", c.batchId);
    f.text("productId", c.productId);
    f.text("batchNumber", c.batchNumber);
    f.time("expiryDate", c.expiryDate);
    f.time("manufacturingDate", c.manufacturingDate);
    f.time("receivedDate", c.receivedDate);
    f.int32("quantityReceived", c.quantityReceived);
    f.int32("quantityAvailable", c.quantityAvailable);
    f.int32("quantityReserved", c.quantityReserved);
    f.int32("quantitySold", c.quantitySold);
    f.real("costPrice", c.costPrice);
    // The same column goes out under two keys: a batch with a cost price of 12.5 carries 12.5 as
    // costPrice and again as purchasePrice. Both must keep the same source, or readers of the two
    // keys would disagree.
    f.real("purchasePrice", c.costPrice);
    f.real("mrp", c.mrp);
    f.text("supplierId", c.supplierId);
    f.text("supplierState", c.supplierState);
    f.real("gstRate", c.gstRate);
    f.real("cgst", c.cgst);
    f.real("sgst", c.sgst);
    f.real("igst", c.igst);
    f.text("purchaseOrderId", c.purchaseOrderId);
    f.text("invoiceNumber", c.invoiceNumber);
    f.text("vendorId", c.vendorId);
    f.text("status", c.status);
    f.time("createdAt", c.createdAt);
    f.text("createdBy", c.createdBy);
    f.time("lastModifiedAt", c.lastModifiedAt);
    f.text("lastModifiedBy", c.lastModifiedBy);
    f.boolean("isSynced", c.isSynced);
    f.boolean("isDeleted", c.isDeleted);
    f.time("deletedAt", c.deletedAt);
    f.text("deletedBy", c.deletedBy);
    w.endObject();
}

// The keys written here are exactly those that ChangeSetDecoders::jsonToCustomer reads, so a key
// renamed on one side has to be renamed on the other. The column names in the table are separate
// and may change without touching the JSON.
void customer(JsonWriter& w, const RowView& v) {
    const Types types(v);
    check<CustomerRow>(v, types);
    const TableSchema& s = CustomerRow::schema();
    // Paired by position with the list below, as in product. The entries are constant after the
    // first call, and the language guarantees that only one thread initialises them.
    static const struct {
        Col customerId, name, phone, email, gstNumber, address, city, state, pincode, creditLimit, outstandingBalance,
            vendorId, isActive, createdAt, createdBy, lastModifiedAt, lastModifiedBy, lastSyncedAt, isSynced, isDeleted,
            deletedAt, deletedBy;
    } c{col(s, "customer_id"),
        col(s, "name"),
        col(s, "phone"),
        col(s, "email"),
        col(s, "gst_number"),
        col(s, "address"),
        col(s, "city"),
        col(s, "state"),
        col(s, "pincode"),
        col(s, "credit_limit"),
        col(s, "outstanding_balance"),
        col(s, "vendor_id"),
        col(s, "is_active"),
        col(s, "created_at"),
        col(s, "created_by"),
        col(s, "last_modified_at"),
        col(s, "last_modified_by"),
        col(s, "last_synced_at"),
        col(s, "is_synced"),
        col(s, "is_deleted"),
        col(s, "deleted_at"),
        col(s, "deleted_by")};
    FromRow f(w, v, types);
    w.beginObject();
    f.text("customerId", c.customerId);
    f.text("name", c.name);
    f.text("phone", c.phone);
    f.text("email", c.email);
    f.text("gstNumber", c.gstNumber);
    f.text("address", c.address);
    f.text("city", c.city);
    f.text("state", c.state);
    f.text("pincode", c.pincode);
    f.real("creditLimit", c.creditLimit);
    f.real("outstandingBalance", c.outstandingBalance);
    f.text("vendorId", c.vendorId);
    f.boolean("isActive", c.isActive);
    f.time("createdAt", c.createdAt);
    f.text("createdBy", c.createdBy);
    f.time("lastModifiedAt", c.lastModifiedAt);
    f.text("lastModifiedBy", c.lastModifiedBy);
    f.time("lastSyncedAt", c.lastSyncedAt);
    f.boolean("isSynced", c.isSynced);
    f.boolean("isDeleted", c.isDeleted);
    f.time("deletedAt", c.deletedAt);
    f.text("deletedBy", c.deletedBy);
    w.endObject();
}

// Writes the members of an invoice but leaves its object open: there is a beginObject and no
// matching endObject. The caller must add whatever else belongs to the invoice, such as its lines,
// and then close the object; closing it here would leave no place for them.
void invoiceWithoutItems(JsonWriter& w, const RowView& v) {
    const Types types(v);
    check<InvoiceRow>(v, types);
    const TableSchema& s = InvoiceRow::schema();
    // The longest of the position-paired lists, and so the one closest to the 64 columns that
    // Types can hold.
    static const struct {
        Col invoiceId, vendorId, invoiceNo, userId, invoiceDate, invoiceType, status, paymentStatus, customerId,
            customerName, customerPhone, customerEmail, customerGst, deliveryAddress, deliveryCity, deliveryState,
            deliveryPincode, deliveryLatitude, deliveryLongitude, subtotal, cgst, sgst, igst, discount, deliveryCharges,
            roundOff, totalAmount, paymentMode, paidAmount, balanceAmount, bankAccountId, bankAccountName,
            deliveryPersonId, deliveryPersonName, estimatedDeliveryTime, actualDeliveryTime, pickerUserId,
            pickerUserName, customerNotes, internalNotes, deliveryNotes, rejectionReason, createdAt, confirmedAt,
            pickingStartedAt, pickedAt, dispatchedAt, deliveredAt, completedAt, cancelledAt, lastModifiedAt,
            lastModifiedBy, lastSyncedAt, isSynced, isDeleted, deletedAt, deletedBy, syncVersion, createdBy;
    } c{col(s, "invoice_id"),
        col(s, "vendor_id"),
        col(s, "invoice_no"),
        col(s, "user_id"),
        col(s, "invoice_date"),
        col(s, "invoice_type"),
        col(s, "status"),
        col(s, "payment_status"),
        col(s, "customer_id"),
        col(s, "customer_name"),
        col(s, "customer_phone"),
        col(s, "customer_email"),
        col(s, "customer_gst"),
        col(s, "delivery_address"),
        col(s, "delivery_city"),
        col(s, "delivery_state"),
        col(s, "delivery_pincode"),
        col(s, "delivery_latitude"),
        col(s, "delivery_longitude"),
        col(s, "subtotal"),
        col(s, "cgst"),
        col(s, "sgst"),
        col(s, "igst"),
        col(s, "discount"),
        col(s, "delivery_charges"),
        col(s, "round_off"),
        col(s, "total_amount"),
        col(s, "payment_mode"),
        col(s, "paid_amount"),
        col(s, "balance_amount"),
        col(s, "bank_account_id"),
        col(s, "bank_account_name"),
        col(s, "delivery_person_id"),
        col(s, "delivery_person_name"),
        col(s, "estimated_delivery_time"),
        col(s, "actual_delivery_time"),
        col(s, "picker_user_id"),
        col(s, "picker_user_name"),
        col(s, "customer_notes"),
        col(s, "internal_notes"),
        col(s, "delivery_notes"),
        col(s, "rejection_reason"),
        col(s, "created_at"),
        col(s, "confirmed_at"),
        col(s, "picking_started_at"),
        col(s, "picked_at"),
        col(s, "dispatched_at"),
        col(s, "delivered_at"),
        col(s, "completed_at"),
        col(s, "cancelled_at"),
        col(s, "last_modified_at"),
        col(s, "last_modified_by"),
        col(s, "last_synced_at"),
        col(s, "is_synced"),
        col(s, "is_deleted"),
        col(s, "deleted_at"),
        col(s, "deleted_by"),
        col(s, "sync_version"),
        col(s, "created_by")};
    FromRow f(w, v, types);
    w.beginObject();
    f.text("invoiceId", c.invoiceId);
    f.text("vendorId", c.vendorId);
    f.text("invoiceNo", c.invoiceNo);
    f.text("userId", c.userId);
    f.time("invoiceDate", c.invoiceDate);
    // The three enumerations are stored as numbers and written as names. The template argument is
    // not compared with the column, so it has to be the enumeration that InvoiceRow declares for
    // it.
    f.name<InvoiceType>("invoiceType", c.invoiceType);
    f.name<InvoiceStatus>("status", c.status);
    f.name<PaymentStatus>("paymentStatus", c.paymentStatus);
    f.text("customerId", c.customerId);
    f.text("customerName", c.customerName);
    f.text("customerPhone", c.customerPhone);
    f.text("customerEmail", c.customerEmail);
    f.text("customerGst", c.customerGst);
    f.text("deliveryAddress", c.deliveryAddress);
    f.text("deliveryCity", c.deliveryCity);
    f.text("deliveryState", c.deliveryState);
    f.text("deliveryPincode", c.deliveryPincode);
    f.real("deliveryLatitude", c.deliveryLatitude);
    f.real("deliveryLongitude", c.deliveryLongitude);
    f.real("subtotal", c.subtotal);
    f.real("cgst", c.cgst);
    f.real("sgst", c.sgst);
    f.real("igst", c.igst);
    f.real("discount", c.discount);
    f.real("deliveryCharges", c.deliveryCharges);
    f.real("roundOff", c.roundOff);
    f.real("totalAmount", c.totalAmount);
    f.text("paymentMode", c.paymentMode);
    f.real("paidAmount", c.paidAmount);
    f.real("balanceAmount", c.balanceAmount);
    f.text("bankAccountId", c.bankAccountId);
    f.text("bankAccountName", c.bankAccountName);
    f.text("deliveryPersonId", c.deliveryPersonId);
    f.text("deliveryPersonName", c.deliveryPersonName);
    f.time("estimatedDeliveryTime", c.estimatedDeliveryTime);
    f.time("actualDeliveryTime", c.actualDeliveryTime);
    f.text("pickerUserId", c.pickerUserId);
    f.text("pickerUserName", c.pickerUserName);
    f.text("customerNotes", c.customerNotes);
    f.text("internalNotes", c.internalNotes);
    f.text("deliveryNotes", c.deliveryNotes);
    f.text("rejectionReason", c.rejectionReason);
    f.time("createdAt", c.createdAt);
    // A step that has no time stored is written as null and its key is kept, so the set of keys is
    // the same for every invoice. jsonToInvoice reads these keys back with dateOrNull.
    f.time("confirmedAt", c.confirmedAt);
    f.time("pickingStartedAt", c.pickingStartedAt);
    f.time("pickedAt", c.pickedAt);
    f.time("dispatchedAt", c.dispatchedAt);
    f.time("deliveredAt", c.deliveredAt);
    f.time("completedAt", c.completedAt);
    f.time("cancelledAt", c.cancelledAt);
    f.time("lastModifiedAt", c.lastModifiedAt);
    f.text("lastModifiedBy", c.lastModifiedBy);
    f.time("lastSyncedAt", c.lastSyncedAt);
    f.boolean("isSynced", c.isSynced);
    f.boolean("isDeleted", c.isDeleted);
    f.time("deletedAt", c.deletedAt);
    f.text("deletedBy", c.deletedBy);
    f.int32("syncVersion", c.syncVersion);
    // The last member written here; the invoice object is still open when the function returns.
    f.text("createdBy", c.createdBy);
}

// Writes one invoice line as an object that is opened and closed here, unlike the invoice itself,
// so it can stand as an element of a list. Lines are checked one at a time: a refused line throws
// after earlier output may already have been written, and the caller has to discard that.
void invoiceLine(JsonWriter& w, const RowView& v) {
    const Types types(v);
    check<InvoiceLineItemRow>(v, types);
    const TableSchema& s = InvoiceLineItemRow::schema();
    // Paired by position with the col() calls, as in the other forms; a column added in the middle
    // must be added at the same place in both.
    static const struct {
        Col lineItemId, invoiceId, vendorId, productId, productName, genericName, hsnCode, batchId, batchNumber,
            expiryDate, orderedQuantity, pickedQuantity, deliveredQuantity, acceptedQuantity, rejectedQuantity,
            returnedQuantity, unit, mrp, rate, unitDiscount, bulkDiscount, discount, amount, gstRate, cgst, sgst, igst,
            itemStatus, rejectionReason, returnReason, packSize, packSizeUnit, dosagePerDay, durationDays,
            returnPeriodDays, refundPercentage, warrantyPeriodMonths, warrantyConditions, pickedBy, pickedAt, createdAt,
            lastModifiedAt, isSynced;
    } c{col(s, "line_item_id"),
        col(s, "invoice_id"),
        col(s, "vendor_id"),
        col(s, "product_id"),
        col(s, "product_name"),
        col(s, "generic_name"),
        col(s, "hsn_code"),
        col(s, "batch_id"),
        col(s, "batch_number"),
        col(s, "expiry_date"),
        col(s, "ordered_quantity"),
        col(s, "picked_quantity"),
        col(s, "delivered_quantity"),
        col(s, "accepted_quantity"),
        col(s, "rejected_quantity"),
        col(s, "returned_quantity"),
        col(s, "unit"),
        col(s, "mrp"),
        col(s, "rate"),
        col(s, "unit_discount"),
        col(s, "bulk_discount"),
        col(s, "discount"),
        col(s, "amount"),
        col(s, "gst_rate"),
        col(s, "cgst"),
        col(s, "sgst"),
        col(s, "igst"),
        col(s, "item_status"),
        col(s, "rejection_reason"),
        col(s, "return_reason"),
        col(s, "pack_size"),
        col(s, "pack_size_unit"),
        col(s, "dosage_per_day"),
        col(s, "duration_days"),
        col(s, "return_period_days"),
        col(s, "refund_percentage"),
        col(s, "warranty_period_months"),
        col(s, "warranty_conditions"),
        col(s, "picked_by"),
        col(s, "picked_at"),
        col(s, "created_at"),
        col(s, "last_modified_at"),
        col(s, "is_synced")};
    FromRow f(w, v, types);
    w.beginObject();
    f.text("lineItemId", c.lineItemId);
    f.text("invoiceId", c.invoiceId);
    f.text("vendorId", c.vendorId);
    f.text("productId", c.productId);
    f.text("productName", c.productName);
    f.text("genericName", c.genericName);
    f.text("hsnCode", c.hsnCode);
    f.text("batchId", c.batchId);
    f.text("batchNumber", c.batchNumber);
    f.time("expiryDate", c.expiryDate);
    // Quantities on a line are reals, unlike the whole-number quantities of a batch, so a stored
    // 2.5 keeps its fraction.
    f.real("orderedQuantity", c.orderedQuantity);
    f.real("pickedQuantity", c.pickedQuantity);
    f.real("deliveredQuantity", c.deliveredQuantity);
    f.real("acceptedQuantity", c.acceptedQuantity);
    f.real("rejectedQuantity", c.rejectedQuantity);
    f.real("returnedQuantity", c.returnedQuantity);
    f.text("unit", c.unit);
    f.real("mrp", c.mrp);
    // Only the first of the spellings jsonToInvoiceLineItem accepts is written: orderedQuantity,
    // rate and amount, never quantity, unitPrice or total.
    f.real("rate", c.rate);
    f.real("unitDiscount", c.unitDiscount);
    f.real("bulkDiscount", c.bulkDiscount);
    f.real("discount", c.discount);
    f.real("amount", c.amount);
    f.real("gstRate", c.gstRate);
    f.real("cgst", c.cgst);
    f.real("sgst", c.sgst);
    f.real("igst", c.igst);
    f.text("itemStatus", c.itemStatus);
    f.text("rejectionReason", c.rejectionReason);
    f.text("returnReason", c.returnReason);
    f.real("packSize", c.packSize);
    f.text("packSizeUnit", c.packSizeUnit);
    f.real("dosagePerDay", c.dosagePerDay);
    f.int32("durationDays", c.durationDays);
    f.int32("returnPeriodDays", c.returnPeriodDays);
    f.real("refundPercentage", c.refundPercentage);
    f.int32("warrantyPeriodMonths", c.warrantyPeriodMonths);
    f.text("warrantyConditions", c.warrantyConditions);
    f.text("pickedBy", c.pickedBy);
    f.time("pickedAt", c.pickedAt);
    f.time("createdAt", c.createdAt);
    f.time("lastModifiedAt", c.lastModifiedAt);
    f.boolean("isSynced", c.isSynced);
    w.endObject();
}

} // namespace change_set_direct
