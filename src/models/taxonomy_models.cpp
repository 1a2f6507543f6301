/*
 * Writes and reads the four levels of the product taxonomy as JSON: categories, their
 * subcategories, the product types below those, and the attribute definitions of a product type.
 * Each level below the category carries the id of its parent under its own key, and nothing here
 * checks that the parent exists. Every fromJson first settles the vendor through readVendor and
 * then reads the remaining keys by name. Deletion travels as the isDeleted flag, so a deleted
 * record is written in full like any other.
 */
#include "models/taxonomy_models.h"

#include "models/record_json.h"

using namespace recordjson;

namespace {
// A template because the four records are separate types that share only the member name vendorId,
// not a base class shown by any use here.
template <class Node>
void readVendor(Node& node, const QJsonObject& json, const QString& fallbackVendorId) {
    // The fallback has to go in before the read: the other way round it would replace a vendor
    // sent in the JSON.
    node.vendorId = fallbackVendorId;
    read(json, QStringLiteral("vendorId"), node.vendorId);
}
} // namespace

OrderedJson Category::toJson() const {
    OrderedJson j = OrderedJson::object();
    j.insert(QStringLiteral("remoteId"), remoteId);
    j.insert(QStringLiteral("vendorId"), vendorId);
    j.insert(QStringLiteral("name"), name);
    // The description goes through text() rather than straight in like the name, and its key is
    // written in either case.
    j.insert(QStringLiteral("description"), text(description));
    j.insert(QStringLiteral("lastModifiedAt"), localTime(lastModifiedAt));
    j.insert(QStringLiteral("isDeleted"), isDeleted);
    return j;
}

// The caller supplies the vendor for objects that do not carry one. No current time is passed,
// unlike StaffLeave::fromJson, so nothing here stamps a record with the time of reading.
Category Category::fromJson(const QJsonObject& json, const QString& fallbackVendorId) {
    Category c;
    readVendor(c, json, fallbackVendorId);
    read(json, QStringLiteral("remoteId"), c.remoteId);
    read(json, QStringLiteral("name"), c.name);
    read(json, QStringLiteral("description"), c.description);
    read(json, QStringLiteral("lastModifiedAt"), c.lastModifiedAt);
    read(json, QStringLiteral("isDeleted"), c.isDeleted);
    return c;
}

OrderedJson SubCategory::toJson() const {
    OrderedJson j = OrderedJson::object();
    j.insert(QStringLiteral("remoteId"), remoteId);
    j.insert(QStringLiteral("vendorId"), vendorId);
    // The link to the category above; it must stay the same key that fromJson reads, or the
    // subcategory loses its place in the tree.
    j.insert(QStringLiteral("categoryId"), categoryId);
    j.insert(QStringLiteral("name"), name);
    j.insert(QStringLiteral("description"), text(description));
    j.insert(QStringLiteral("lastModifiedAt"), localTime(lastModifiedAt));
    j.insert(QStringLiteral("isDeleted"), isDeleted);
    return j;
}

// After readVendor the order of the reads does not matter, since each looks up its own key and
// fills its own member.
SubCategory SubCategory::fromJson(const QJsonObject& json, const QString& fallbackVendorId) {
    SubCategory s;
    readVendor(s, json, fallbackVendorId);
    read(json, QStringLiteral("remoteId"), s.remoteId);
    read(json, QStringLiteral("categoryId"), s.categoryId);
    read(json, QStringLiteral("name"), s.name);
    read(json, QStringLiteral("description"), s.description);
    read(json, QStringLiteral("lastModifiedAt"), s.lastModifiedAt);
    read(json, QStringLiteral("isDeleted"), s.isDeleted);
    return s;
}

OrderedJson ProductType::toJson() const {
    OrderedJson j = OrderedJson::object();
    j.insert(QStringLiteral("remoteId"), remoteId);
    j.insert(QStringLiteral("vendorId"), vendorId);
    // A product type names only its subcategory; the category is reached through that
    // subcategory's own categoryId.
    j.insert(QStringLiteral("subCategoryId"), subCategoryId);
    j.insert(QStringLiteral("name"), name);
    j.insert(QStringLiteral("description"), text(description));
    j.insert(QStringLiteral("lastModifiedAt"), localTime(lastModifiedAt));
    j.insert(QStringLiteral("isDeleted"), isDeleted);
    return j;
}

ProductType ProductType::fromJson(const QJsonObject& json, const QString& fallbackVendorId) {
    ProductType p;
    readVendor(p, json, fallbackVendorId);
    read(json, QStringLiteral("remoteId"), p.remoteId);
    read(json, QStringLiteral("subCategoryId"), p.subCategoryId);
    read(json, QStringLiteral("name"), p.name);
    read(json, QStringLiteral("description"), p.description);
    read(json, QStringLiteral("lastModifiedAt"), p.lastModifiedAt);
    read(json, QStringLiteral("isDeleted"), p.isDeleted);
    return p;
}

OrderedJson AttributeDefinition::toJson() const {
    OrderedJson j = OrderedJson::object();
    j.insert(QStringLiteral("remoteId"), remoteId);
    j.insert(QStringLiteral("vendorId"), vendorId);
    j.insert(QStringLiteral("productTypeId"), productTypeId);
    j.insert(QStringLiteral("attrKey"), attrKey);
    j.insert(QStringLiteral("label"), label);
    j.insert(QStringLiteral("type"), type);
    // The options are dereferenced only when there are some to hold; otherwise a
    // default-constructed OrderedJson is stored, so the key is still written. A list with no
    // entries takes the first branch and so stays apart from no list at all.
    j.insert(QStringLiteral("options"), options ? textList(*options) : OrderedJson());
    j.insert(QStringLiteral("isRequired"), isRequired);
    // The deleted flag comes before the time here, the reverse of the other three records.
    j.insert(QStringLiteral("isDeleted"), isDeleted);
    j.insert(QStringLiteral("lastModifiedAt"), localTime(lastModifiedAt));
    return j;
}

AttributeDefinition AttributeDefinition::fromJson(const QJsonObject& json, const QString& fallbackVendorId) {
    AttributeDefinition a;
    readVendor(a, json, fallbackVendorId);
    read(json, QStringLiteral("remoteId"), a.remoteId);
    read(json, QStringLiteral("productTypeId"), a.productTypeId);
    read(json, QStringLiteral("attrKey"), a.attrKey);
    read(json, QStringLiteral("label"), a.label);
    read(json, QStringLiteral("type"), a.type);
    // Read straight into the optional member, the counterpart of the two cases toJson writes.
    read(json, QStringLiteral("options"), a.options);
    read(json, QStringLiteral("isRequired"), a.isRequired);
    read(json, QStringLiteral("isDeleted"), a.isDeleted);
    read(json, QStringLiteral("lastModifiedAt"), a.lastModifiedAt);
    return a;
}
