/*
 * Builds new products, makes their ids and search text, and converts custom attributes to and from
 * JSON. Creation copies the form's values, sets the starting state, then derives the margin and
 * the search text from them. It takes the product id as given, so the caller has to obtain one
 * beforehand. Reading attributes is strict: the first bad element throws, and no partial list is
 * returned.
 */
#include "models/product.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include "models/record_ids.h"
#include "utils/app_exception.h"
#include "utils/unique_time.h"

namespace {

// A member that may be missing or null; present, it must be text.
std::optional<QString> optionalText(const QJsonObject& map, const QString& member) {
    // QJsonObject gives Undefined for a missing member, which is distinct from a stored null; both
    // mean none here.
    const QJsonValue v = map.value(member);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) throw AppException(QStringLiteral("Product attribute \"%1\" is not text").arg(member));
    return v.toString();
}

} // namespace

OrderedJson ProductAttribute::toJson() const {
    OrderedJson j = OrderedJson::object();
    j.insert(QStringLiteral("key"), key);
    j.insert(QStringLiteral("value"), value);
    // The member is written even without a label, so each stored attribute has the same three
    // members.
    j.insert(QStringLiteral("label"), label ? OrderedJson(*label) : OrderedJson());
    return j;
}

ProductAttribute ProductAttribute::fromJson(const QJsonObject& map) {
    ProductAttribute a;
    a.key = optionalText(map, QStringLiteral("key")).value_or(QString());
    a.value = optionalText(map, QStringLiteral("value")).value_or(QString());
    a.label = optionalText(map, QStringLiteral("label"));
    return a;
}

Product Product::create(const CreateArgs& args, const QDateTime& now) {
    // The constructor sets the created, modified and synced times to this one moment.
    Product p(now);
    p.productId = args.productId;
    p.name = args.name;
    p.genericName = args.genericName;
    p.shortName = args.shortName;
    p.sku = args.sku;
    p.barcode = args.barcode;
    p.hsnCode = args.hsnCode;
    p.gstRate = args.gstRate;
    p.hsnApplicable = args.hsnApplicable;
    p.brand = args.brand;
    p.category = args.category;
    p.subCategory = args.subCategory;
    p.productType = args.productType;
    p.mrp = args.mrp;
    p.sellingPrice = args.sellingPrice;
    p.costPrice = args.costPrice;
    p.unit = args.unit;
    p.vendorId = args.vendorId;
    p.createdBy = args.createdBy;
    p.manufacturer = args.manufacturer;
    p.composition = args.composition;
    p.formulation = args.formulation;
    p.strength = args.strength;
    p.packSize = args.packSize;
    p.packSizeUnit = args.packSizeUnit;
    p.scheduleType = args.scheduleType;
    p.isPrescriptionRequired = args.isPrescriptionRequired;
    p.storageConditions = args.storageConditions;
    p.rackLocation = args.rackLocation;
    p.description = args.description;
    p.returnPeriodDays = args.returnPeriodDays;
    p.refundPercentage = args.refundPercentage;
    p.returnToSupplierBeforeExpiryDays = args.returnToSupplierBeforeExpiryDays;
    p.defaultDosagePerDay = args.defaultDosagePerDay;
    p.defaultRefillDays = args.defaultRefillDays;
    p.customAttributes = args.customAttributes;
    // A policy the form leaves out gets the defaults of its struct, such as a reorder trigger of
    // 10 units.
    p.reorderPolicy = args.reorderPolicy.value_or(ReorderPolicy{});
    p.discountPolicy = args.discountPolicy.value_or(DiscountPolicy{});
    p.warrantyPolicy = args.warrantyPolicy.value_or(WarrantyPolicy{});

    // The margin below is a percentage of the cost, not of the selling price: cost 80 and price
    // 100 give 20 / 80 * 100 = 25.
    p.totalStock = 0;
    p.isSynced = false;
    p.isDeleted = false;
    p.isActive = true;
    p.lastModifiedBy = args.createdBy;
    // Written so that a cost that is zero, negative or not a number gives no margin.
    p.margin = args.costPrice > 0 ? (args.sellingPrice - args.costPrice) / args.costPrice * 100 : 0;
    p.searchTerms.clear();
    // Must follow the copying above, since it reads the product's own fields and not `args`.
    p.updateSearchTerms();
    return p;
}

QString Product::makeId(const QString& vendorId, const QString& terminalKey, const QDateTime& now,
                        QRandomGenerator& random) {
    // The time is passed through a process-wide source and not used directly, so the number in the
    // id can differ from `now`.
    return vendorId + QStringLiteral("-PRD-") + record_ids::terminalPiece(terminalKey) + u'-' +
           QString::number(UniqueMillis::process().next(now)) + u'-' + record_ids::randomAlphanumeric(4, random);
}

// Nothing calls this when a field changes, so code that edits a name, barcode, category, brand or
// attribute must call it again, or searches use the old text.
void Product::updateSearchTerms() {
    QStringList values;
    values.reserve(int(customAttributes.size()));
    // Only the values become searchable; keys and labels are left out.
    for (const ProductAttribute& a : customAttributes) values << a.value.toLower();
    // Missing parts stay in the list as empty texts and leave extra blanks: name "Soap" with no
    // generic or short name and barcode "123" starts "soap   123", with three blanks between.
    const QStringList parts{
        name.toLower(),
        genericName.value_or(QString()).toLower(),
        shortName.value_or(QString()).toLower(),
        barcode.toLower(),
        category.toLower(),
        subCategory.toLower(),
        productType.toLower(),
        brand.value_or(QString()).toLower(),
        values.join(u' '),
    };
    searchTerms = parts.join(u' ').trimmed();
}

QString Product::attributesToJson(const std::vector<ProductAttribute>& attributes) {
    OrderedJson list = OrderedJson::array();
    for (const ProductAttribute& a : attributes) list.append(a.toJson());
    return QString::fromUtf8(list.toJson());
}

std::vector<ProductAttribute> Product::attributesFromJson(const QString& text) {
    std::vector<ProductAttribute> out;
    // Only truly empty text means no attributes; text of blanks alone goes to the parser and
    // throws.
    if (text.isEmpty()) return out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Tested before the array check so that broken text is reported with the parser's own reason.
    if (error.error != QJsonParseError::NoError)
        throw AppException(QStringLiteral("Product attributes are not valid JSON: %1").arg(error.errorString()));
    if (!doc.isArray()) throw AppException(QStringLiteral("Product attributes are not a list"));
    const QJsonArray array = doc.array();
    out.reserve(std::size_t(array.size()));
    for (const QJsonValue& element : array) {
        // toObject would turn a number or text into an empty object, and so into a blank
        // attribute; this test prevents that.
        if (!element.isObject()) throw AppException(QStringLiteral("A product attribute is not an object"));
        out.push_back(ProductAttribute::fromJson(element.toObject()));
    }
    return out;
}
