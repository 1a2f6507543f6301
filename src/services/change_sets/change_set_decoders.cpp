/*
 * Turns the JSON objects of a change set into typed records, one decoder for each kind. Each
 * decoder wraps its object in a ChangeSetReader, starts from a fresh record and copies the fields
 * over, giving many missing ones a default and demanding others. Nested objects and lists are
 * decoded on the way, by the smaller decoders or the helpers at the top. A refusal is thrown as
 * RecordRefused and leaves through every level, so a caller gets a complete record or none. The
 * decoders keep no state between calls and store nothing; the current time comes from the `now`
 * function handed in.
 */
#include "services/change_sets/change_set_decoders.h"

#include <QJsonArray>
#include <climits>
#include <cmath>

#include "models/enums.h"
#include "models/record_json.h"
#include "services/change_sets/change_set_reader.h"

namespace {
// Wraps a key as a Latin-1 view without copying it, so the characters must outlive the view; the
// string literals used here do.
const auto S = [](const char* key) { return QLatin1StringView(key); };

// Being [[noreturn]], it lets callers go straight on after a failed check without a return of
// their own. Both parts are filled in by one arg call, so a percent sign inside the key is not
// taken for a placeholder. A damage record without its quantity gives: "quantity" is missing.
[[noreturn]] void refuse(const QString& key, const char* what) {
    throw RecordRefused(QStringLiteral("\"%1\" %2").arg(key, QString::fromLatin1(what)));
}

// A key that is not there and a key holding JSON null count as the same thing, so a sender may
// leave a field out or write null with equal effect.
bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// The object under `key`, or none when it is missing or null; any other kind refuses the record.
std::optional<QJsonObject> objectOrNull(const ChangeSetReader& r, const QString& key) {
    const QJsonValue v = r.value(key);
    // This has to come before the kind check, since null is not an object either and would
    // otherwise refuse the record.
    if (absent(v)) return std::nullopt;
    if (!v.isObject()) refuse(key, "is not an object");
    return v.toObject();
}

// A count that fits an int; without a fallback the key is required.
int whole(const ChangeSetReader& r, const char* key, std::optional<int> fallback) {
    // The check must come before the read: the next line passes 0 when there is no fallback, and a
    // missing required count would then look like a real zero.
    if (!fallback && absent(r.value(S(key)))) refuse(S(key), "is missing");
    const qint64 n = r.integer(S(key), fallback.value_or(0));
    // The range is tested while the number still has 64 bits. 3000000000 is refused here; cast
    // straight to a 32-bit int it would turn into -1294967296.
    if (n < INT_MIN || n > INT_MAX) refuse(S(key), "is out of range");
    return int(n);
}

// Keeps the full 64 bits, unlike whole(), because the taxonomy ids it reads are stored wider than
// an int. A missing or null key refuses the record instead of becoming id 0, which could pass for
// a real one.
qint64 requiredInteger(const ChangeSetReader& r, const QString& key) {
    if (absent(r.value(key))) refuse(key, "is missing");
    return r.integer(key, 0);
}

// The fallback steps in only when the record names no vendor; a vendorId that was sent wins over
// the one the caller passed.
QString vendorOr(const ChangeSetReader& r, const QString& fallback) {
    return r.textOrNull(S("vendorId")).value_or(fallback);
}

// The keys every node of the global taxonomy carries.
template <class Node>
void readCommon(const ChangeSetReader& r, Node& n, const QString& vendorId) {
    // Works for any type with these four members, with no common base class needed. A missing
    // lastModifiedAt is accepted here and left empty, whereas products, batches and users demand
    // theirs.
    n.remoteId = requiredInteger(r, S("remoteId"));
    n.vendorId = vendorOr(r, vendorId);
    n.lastModifiedAt = r.dateOrNull(S("lastModifiedAt"));
    n.isDeleted = r.boolean(S("isDeleted"), false);
}

// Missing or null gives an empty list. One element that is not a text refuses the whole record
// instead of being dropped, so a shortened list is not taken for the full one. Order and
// duplicates are kept as sent.
QStringList idList(const ChangeSetReader& r, const QString& key) {
    const QJsonValue v = r.value(key);
    if (absent(v)) return {};
    if (!v.isArray()) refuse(key, "is not a list");
    QStringList out;
    for (const QJsonValue& id : v.toArray()) {
        if (!id.isString()) refuse(key, "holds a value that is not a text");
        out << id.toString();
    }
    return out;
}
} // namespace

// An empty object is valid and gives a trigger of 10 and a reorder quantity of 0. That differs
// from a product with no reorderPolicy at all, for which this decoder is not called.
ReorderPolicy ChangeSetDecoders::jsonToReorderPolicy(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    ReorderPolicy p;
    p.triggerQuantity = whole(r, "triggerQuantity", 10);
    p.reorderQuantity = whole(r, "reorderQuantity", 0);
    return p;
}

DiscountPolicy ChangeSetDecoders::jsonToDiscountPolicy(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    DiscountPolicy p;
    p.minQuantity = whole(r, "minQuantity", 0);
    p.discountPercentage = r.number(S("discountPercentage"));
    return p;
}

// The conditions stay optional, so "none given" can be told apart from a text; a missing period
// counts as 0 months.
WarrantyPolicy ChangeSetDecoders::jsonToWarrantyPolicy(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    WarrantyPolicy p;
    p.warrantyPeriodMonths = whole(r, "warrantyPeriodMonths", 0);
    p.warrantyConditions = r.textOrNull(S("warrantyConditions"));
    return p;
}

// The key and the value are both demanded, while the label may be missing. A refusal here passes
// through jsonToProduct and so costs the whole product, not just this attribute.
ProductAttribute ChangeSetDecoders::jsonToProductAttribute(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    ProductAttribute a;
    a.key = r.requiredText(S("key"));
    a.value = r.requiredText(S("value"));
    a.label = r.textOrNull(S("label"));
    return a;
}

// Decodes the product's own fields, then its attributes and up to three policies, and rebuilds the
// search text last. That rebuild must stay after the fields it draws on, or it would work from the
// values of an empty product.
Product ChangeSetDecoders::jsonToProduct(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    Product p(now());
    p.productId = r.requiredText(S("productId"));
    p.name = r.requiredText(S("name"));
    p.genericName = r.textOrNull(S("genericName"));
    p.shortName = r.textOrNull(S("shortName"));
    p.sku = r.requiredText(S("sku"));
    p.barcode = r.text(S("barcode"));
    p.hsnCode = r.textOrNull(S("hsnCode"));
    p.gstRate = r.number(S("gstRate"));
    p.hsnApplicable = r.boolean(S("hsnApplicable"), true);
    // The three levels of classification each fall back to "General", so a product sent without
    // them still has a name at each level.
    p.category = r.text(S("category"), S("General"));
    p.subCategory = r.text(S("subCategory"), S("General"));
    p.productType = r.text(S("productType"), S("General"));
    p.brand = r.text(S("brand"));
    const QJsonValue attributes = r.value(S("customAttributes"));
    // A missing list leaves the product with the attributes it was constructed with. A list that
    // is present is appended in its own order, and repeated keys are not merged.
    if (!attributes.isUndefined() && !attributes.isNull()) {
        if (!attributes.isArray()) refuse(S("customAttributes"), "is not a list");
        const QJsonArray attributesList = attributes.toArray();
        for (const QJsonValue& a : attributesList) {
            if (!a.isObject()) refuse(S("customAttributes"), "holds an element that is not an object");
            p.customAttributes.push_back(jsonToProductAttribute(a.toObject(), now));
        }
    }
    p.manufacturer = r.text(S("manufacturer"));
    p.composition = r.text(S("composition"));
    p.formulation = r.text(S("formulation"));
    p.strength = r.text(S("strength"));
    // A missing pack size means one unit, not zero; together with the next line the default pack
    // is 1 piece.
    p.packSize = r.number(S("packSize"), 1.0);
    p.packSizeUnit = r.text(S("packSizeUnit"), S("piece"));
    p.mrp = r.number(S("mrp"));
    p.sellingPrice = r.number(S("sellingPrice"));
    p.costPrice = r.number(S("costPrice"));
    p.margin = r.number(S("margin"));
    p.scheduleType = r.text(S("scheduleType"), S("OTC"));
    p.isPrescriptionRequired = r.boolean(S("isPrescriptionRequired"), false);
    p.storageConditions = r.text(S("storageConditions"));
    p.rackLocation = r.text(S("rackLocation"));
    p.unit = r.text(S("unit"));
    p.defaultDosagePerDay = r.number(S("defaultDosagePerDay"), 1.0);
    p.defaultRefillDays = whole(r, "defaultRefillDays", 0);
    p.vendorId = r.requiredText(S("vendorId"));
    p.totalStock = whole(r, "totalStock", 0);
    // Each policy is replaced only when its object was sent. Missing or null keeps what the
    // Product constructor set, while a text or a list in its place refuses the product.
    if (const auto o = objectOrNull(r, S("reorderPolicy"))) p.reorderPolicy = jsonToReorderPolicy(*o, now);
    if (const auto o = objectOrNull(r, S("discountPolicy"))) p.discountPolicy = jsonToDiscountPolicy(*o, now);
    if (const auto o = objectOrNull(r, S("warrantyPolicy"))) p.warrantyPolicy = jsonToWarrantyPolicy(*o, now);
    p.preferredSupplierId = r.textOrNull(S("preferredSupplierId"));
    // These defaults differ from zero on purpose of meaning: a product that says nothing gets 7
    // return days and a refund of 100 percent, while a sent 0 is a real value and is kept.
    p.returnPeriodDays = whole(r, "returnPeriodDays", 7);
    p.refundPercentage = r.number(S("refundPercentage"), 100.0);
    p.returnToSupplierBeforeExpiryDays = whole(r, "returnToSupplierBeforeExpiryDays", 0);
    p.searchTerms = r.text(S("searchTerms"));
    p.imageUrl = r.textOrNull(S("imageUrl"));
    // The modification time is demanded, unlike lastSyncedAt and createdAt, which may be filled
    // from the clock. A made-up time here would make an old record look freshly changed.
    p.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    p.lastModifiedBy = r.text(S("lastModifiedBy"));
    p.lastSyncedAt = r.dateOrNow(S("lastSyncedAt"));
    p.isSynced = r.boolean(S("isSynced"), false);
    p.isDeleted = r.boolean(S("isDeleted"), false);
    p.deletedAt = r.dateOrNull(S("deletedAt"));
    p.deletedBy = r.textOrNull(S("deletedBy"));
    p.isActive = r.boolean(S("isActive"), true);
    p.createdAt = r.dateOrNow(S("createdAt"));
    p.createdBy = r.text(S("createdBy"));
    // The search text is always this terminal's own, built from the fields it was made of.
    p.updateSearchTerms();
    return p;
}

// A batch must name itself, its product, its batch number and its vendor. Whether that product
// exists is not checked here, nor is it checked that the four quantities agree with each other.
ProductBatch ChangeSetDecoders::jsonToBatch(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    ProductBatch b(now());
    b.batchId = r.requiredText(S("batchId"));
    b.productId = r.requiredText(S("productId"));
    b.batchNumber = r.requiredText(S("batchNumber"));
    b.expiryDate = r.dateOrNull(S("expiryDate"));
    b.manufacturingDate = r.dateOrNull(S("manufacturingDate"));
    b.receivedDate = r.dateOrNow(S("receivedDate"));
    b.quantityReceived = whole(r, "quantityReceived", 0);
    b.quantityAvailable = whole(r, "quantityAvailable", 0);
    b.quantityReserved = whole(r, "quantityReserved", 0);
    b.quantitySold = whole(r, "quantitySold", 0);
    // The cost may arrive under either of two keys, so both have to stay readable.
    b.costPrice = r.numberEither(S("costPrice"), S("purchasePrice"));
    b.mrp = r.number(S("mrp"));
    b.supplierId = r.text(S("supplierId"));
    b.supplierState = r.textOrNull(S("supplierState"));
    const QJsonValue gst = r.value(S("gstRate"));
    // Assigned only when a rate was sent. Otherwise the batch keeps the value from its
    // constructor, so a missing rate is not turned into an explicit 0, which would be a rate of
    // its own.
    if (!gst.isUndefined() && !gst.isNull()) b.gstRate = ChangeSetReader::d(gst, 0.0);
    b.cgst = r.number(S("cgst"));
    b.sgst = r.number(S("sgst"));
    b.igst = r.number(S("igst"));
    b.purchaseOrderId = r.textOrNull(S("purchaseOrderId"));
    b.invoiceNumber = r.textOrNull(S("invoiceNumber"));
    b.vendorId = r.requiredText(S("vendorId"));
    b.status = r.text(S("status"), S("active"));
    b.createdAt = r.dateOrNow(S("createdAt"));
    b.createdBy = r.text(S("createdBy"));
    b.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    b.lastModifiedBy = r.text(S("lastModifiedBy"));
    b.isSynced = r.boolean(S("isSynced"), false);
    b.isDeleted = r.boolean(S("isDeleted"), false);
    b.deletedAt = r.dateOrNull(S("deletedAt"));
    b.deletedBy = r.textOrNull(S("deletedBy"));
    return b;
}

DamageRecord ChangeSetDecoders::jsonToDamage(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    DamageRecord d(now());
    d.damageId = r.text(S("damageId"));
    d.productId = r.requiredText(S("productId"));
    d.productName = r.requiredText(S("productName"));
    d.batchId = r.requiredText(S("batchId"));
    // Passing nullopt makes this count required: a record without a quantity is refused with "is
    // missing" rather than read as a write-off of 0 items.
    d.quantity = whole(r, "quantity", std::nullopt);
    d.reason = r.requiredText(S("reason"));
    d.lossAmount = r.number(S("lossAmount"));
    d.recordedBy = r.requiredText(S("recordedBy"));
    d.vendorId = r.requiredText(S("vendorId"));
    d.recordedAt = r.requiredDate(S("recordedAt"));
    d.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    d.isDeleted = r.boolean(S("isDeleted"), false);
    return d;
}

// The days left, the quantity and the level are taken as the sender computed them; daysToExpiry is
// not worked out again from expiryDate. The alert must name its product, batch and vendor, and
// without a level it counts as "info".
ExpiryAlert ChangeSetDecoders::jsonToExpiryAlert(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    ExpiryAlert a(now());
    a.productId = r.requiredText(S("productId"));
    a.batchId = r.requiredText(S("batchId"));
    a.vendorId = r.requiredText(S("vendorId"));
    a.batchNumber = r.text(S("batchNumber"));
    a.expiryDate = r.requiredDate(S("expiryDate"));
    a.daysToExpiry = whole(r, "daysToExpiry", 0);
    a.quantityAvailable = whole(r, "quantityAvailable", 0);
    a.alertLevel = r.text(S("alertLevel"), S("info"));
    a.isAcknowledged = r.boolean(S("isAcknowledged"), false);
    a.acknowledgedAt = r.dateOrNull(S("acknowledgedAt"));
    a.acknowledgedBy = r.textOrNull(S("acknowledgedBy"));
    a.createdAt = r.dateOrNow(S("createdAt"));
    a.createdBy = r.text(S("createdBy"), S("system"));
    a.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    a.isSynced = r.boolean(S("isSynced"), false);
    a.isDeleted = r.boolean(S("isDeleted"), false);
    return a;
}

// `vendorId` is the owner to use when the node names none, which readCommon settles. The same
// holds for the three taxonomy decoders that follow.
Category ChangeSetDecoders::jsonToCategory(const QJsonObject& json, const QString& vendorId, const Now& now) {
    const ChangeSetReader r(json, now);
    Category c;
    readCommon(r, c, vendorId);
    c.name = r.requiredText(S("name"));
    c.description = r.textOrNull(S("description"));
    return c;
}

SubCategory ChangeSetDecoders::jsonToSubCategory(const QJsonObject& json, const QString& vendorId, const Now& now) {
    const ChangeSetReader r(json, now);
    SubCategory s;
    readCommon(r, s, vendorId);
    // The link to the parent is demanded, as a node without it would have no place in the tree.
    // Product types name their subcategory and attributes their product type in the same way; that
    // the parent exists is not checked here.
    s.categoryId = requiredInteger(r, S("categoryId"));
    s.name = r.requiredText(S("name"));
    s.description = r.textOrNull(S("description"));
    return s;
}

ProductType ChangeSetDecoders::jsonToProductType(const QJsonObject& json, const QString& vendorId, const Now& now) {
    const ChangeSetReader r(json, now);
    ProductType t;
    readCommon(r, t, vendorId);
    t.subCategoryId = requiredInteger(r, S("subCategoryId"));
    t.name = r.requiredText(S("name"));
    t.description = r.textOrNull(S("description"));
    return t;
}

AttributeDefinition ChangeSetDecoders::jsonToAttribute(const QJsonObject& json, const QString& vendorId,
                                                       const Now& now) {
    const ChangeSetReader r(json, now);
    AttributeDefinition a;
    readCommon(r, a, vendorId);
    a.productTypeId = requiredInteger(r, S("productTypeId"));
    a.attrKey = r.requiredText(S("attrKey"));
    a.label = r.requiredText(S("label"));
    a.type = r.requiredText(S("type"));
    const QJsonValue options = r.value(S("options"));
    // Missing and empty differ: without the key a.options stays as constructed, while an empty
    // list is assigned as an empty list. The texts are gathered apart and assigned once all of
    // them have passed.
    if (!options.isUndefined() && !options.isNull()) {
        if (!options.isArray()) throw RecordRefused(QStringLiteral("\"options\" is not a list"));
        QStringList texts;
        for (const QJsonValue& o : options.toArray()) {
            if (!o.isString()) throw RecordRefused(QStringLiteral("\"options\" holds a value that is not a text"));
            texts << o.toString();
        }
        a.options = texts;
    }
    a.isRequired = r.boolean(S("isRequired"), false);
    return a;
}

// Accepts a time in two forms, ISO-8601 text or whole epoch milliseconds, and takes the current
// time when there is none. The key is passed only so that a refusal can name the field. As a
// number, 1700000000000 is 2023-11-14 22:13:20 UTC.
QDateTime ChangeSetDecoders::readTime(const QJsonValue& v, const QString& key, const Now& now) {
    if (absent(v)) return now();
    if (v.isString()) {
        const auto at = recordjson::parseTime(v.toString());
        // A text that does not parse refuses the record; it does not fall back to now(), which
        // would hide a damaged time behind a fresh one.
        if (!at) throw RecordRefused(QStringLiteral("\"%1\" is not an ISO-8601 date-time").arg(key));
        return *at;
    }
    if (v.isDouble()) {
        const double ms = v.toDouble();
        // Only whole, finite numbers pass, so 1.5 is refused. The bound lies below 2^53, where a
        // double still holds every whole number exactly, and well inside qint64, so the cast below
        // neither rounds nor overflows.
        if (!std::isfinite(ms) || ms != std::trunc(ms) || std::fabs(ms) > 8.64e15)
            throw RecordRefused(QStringLiteral("\"%1\" is not a time in epoch milliseconds").arg(key));
        return QDateTime::fromMSecsSinceEpoch(qint64(ms));
    }
    // What is left by now is a boolean, a list or an object, none of which can be read as a time.
    throw RecordRefused(QStringLiteral("\"%1\" is not a time").arg(key));
}

// One decoder serves several levels of the shop's own taxonomy: the caller names the key that
// holds the parent's id and the key that holds the matching global id. The ids are texts here,
// where the global taxonomy above uses integers.
ChangeSetDecoders::ShopTaxonomyNode ChangeSetDecoders::jsonToShopTaxonomyNode(const QJsonObject& json,
                                                                            const QString& parentKey,
                                                                            const QString& globalKey, const Now& now) {
    const ChangeSetReader r(json, now);
    ShopTaxonomyNode n;
    n.vendorId = r.text(S("vendorId"));
    n.remoteId = r.requiredText(S("remoteId"));
    // An empty parentKey marks a level without a parent, and parentRemoteId then keeps its initial
    // value. For other levels the parent's id is required.
    if (!parentKey.isEmpty()) n.parentRemoteId = r.requiredText(parentKey);
    // updatedAt wins when both times are present, and null counts as missing. The key is chosen
    // before the value is read so that a refusal names the field actually used. With neither
    // present, readTime gets an absent lastModifiedAt and returns the current time.
    const QString timeKey = absent(r.value(S("updatedAt"))) ? S("lastModifiedAt") : S("updatedAt");
    n.updatedAt = readTime(r.value(timeKey), timeKey, now);
    n.name = r.text(S("name"));
    n.description = r.textOrNull(S("description"));
    // A node that does not say otherwise counts as the shop's own, and its global id may be
    // missing.
    n.isCustom = r.boolean(S("isCustom"), true);
    n.globalId = r.textOrNull(globalKey);
    n.createdAt = readTime(r.value(S("createdAt")), S("createdAt"), now);
    n.isDeleted = r.boolean(S("isDeleted"), false);
    return n;
}

Vendor ChangeSetDecoders::jsonToVendor(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    Vendor v(now());
    v.vendorId = r.requiredText(S("vendorId"));
    v.businessName = r.requiredText(S("businessName"));
    v.gstNumber = r.text(S("gstNumber"));
    v.tradeLicense = r.textOrNull(S("tradeLicense"));
    v.address = r.text(S("address"));
    v.location = r.text(S("location"));
    v.landmark = r.text(S("landmark"));
    v.pincode = r.text(S("pincode"));
    v.district = r.text(S("district"));
    v.state = r.text(S("state"));
    v.phone = r.text(S("phone"));
    v.email = r.textOrNull(S("email"));
    v.website = r.textOrNull(S("website"));
    // The coordinates stay empty when not sent, because 0 is a real latitude and longitude and
    // would put the shop at a place on the map.
    v.latitude = r.numberOrNull(S("latitude"));
    v.longitude = r.numberOrNull(S("longitude"));
    v.managerSyncEnabled = r.boolean(S("managerSyncEnabled"), false);
    v.lastSyncedAt = r.dateOrNow(S("lastSyncedAt"));
    v.isSynced = r.boolean(S("isSynced"), false);
    v.createdAt = r.dateOrNow(S("createdAt"));
    v.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    return v;
}

// Only the user's id, role, vendor and modification time are demanded; personal and bank details
// may be missing. The password hash is copied as it stands, neither checked nor computed.
User ChangeSetDecoders::jsonToUser(const QJsonObject& json, const std::function<QDateTime()>& now) {
    const ChangeSetReader r(json, now);
    User u(now());
    u.userId = r.requiredText(S("userId"));
    u.passwordHash = r.text(S("passwordHash"));
    // Stored in lower case so that later comparisons need not care how the sender wrote it:
    // "Manager" becomes "manager".
    u.role = r.requiredText(S("role")).toLower();
    u.vendorId = r.requiredText(S("vendorId"));
    u.isActive = r.boolean(S("isActive"), true);
    u.isBlocked = r.boolean(S("isBlocked"), false);
    const QJsonValue permissions = r.value(S("permissions"));
    // Without the key the user keeps the permissions it was constructed with. One element that is
    // not a text refuses the whole user, so no user is stored with part of its permissions.
    if (!permissions.isUndefined() && !permissions.isNull()) {
        if (!permissions.isArray()) throw RecordRefused(QStringLiteral("\"permissions\" is not a list"));
        for (const QJsonValue& p : permissions.toArray()) {
            if (!p.isString())
                throw RecordRefused(QStringLiteral("\"permissions\" holds an element that is not a text"));
            u.permissions << p.toString();
        }
    }
    u.fullName = r.text(S("fullName"));
    u.phone = r.textOrNull(S("phone"));
    u.email = r.textOrNull(S("email"));
    u.panNo = r.textOrNull(S("panNo"));
    u.aadharNo = r.textOrNull(S("aadharNo"));
    u.employeeId = r.textOrNull(S("employeeId"));
    u.location = r.textOrNull(S("location"));
    u.landmark = r.textOrNull(S("landmark"));
    u.pincode = r.textOrNull(S("pincode"));
    u.district = r.textOrNull(S("district"));
    u.state = r.textOrNull(S("state"));
    u.bankName = r.textOrNull(S("bankName"));
    u.accountHolderName = r.textOrNull(S("accountHolderName"));
    u.accountNo = r.textOrNull(S("accountNo"));
    u.ifscCode = r.textOrNull(S("ifscCode"));
    u.lastSyncedAt = r.dateOrNow(S("lastSyncedAt"));
    u.isSynced = r.boolean(S("isSynced"), false);
    u.isDeleted = r.boolean(S("isDeleted"), false);
    u.createdAt = r.dateOrNow(S("createdAt"));
    u.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    return u;
}

// More lenient than most decoders here: only messageId is demanded, and even lastModifiedAt falls
// back to the current time.
ChatMessage ChangeSetDecoders::jsonToChatMessage(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    ChatMessage m(now());
    m.messageId = r.requiredText(S("messageId"));
    m.vendorId = r.text(S("vendorId"));
    // A message that gives no type is read as plain text.
    m.type = r.enumeration(S("type"), ChatMessageType::text);
    m.senderId = r.text(S("senderId"));
    m.senderName = r.text(S("senderName"));
    m.content = r.text(S("content"));
    m.attachmentJson = r.textOrNull(S("attachmentJson"));
    m.replyToMessageId = r.textOrNull(S("replyToMessageId"));
    m.replyToContent = r.textOrNull(S("replyToContent"));
    m.replyToSenderName = r.textOrNull(S("replyToSenderName"));
    // Both id lists go through idList, so a message without them has empty lists, and one bad id
    // refuses the message.
    m.mentionedUserIds = idList(r, S("mentionedUserIds"));
    m.seenByUserIds = idList(r, S("seenByUserIds"));
    m.timestamp = r.dateOrNow(S("timestamp"));
    m.lastModifiedAt = r.dateOrNow(S("lastModifiedAt"));
    m.isDeleted = r.boolean(S("isDeleted"), false);
    return m;
}
