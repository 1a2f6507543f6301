/*
 * Turns cloud JSON into rows of the local taxonomy tables by two routes. The bundle route compares
 * times and fills fields an element omits from the cached row; the selected route overwrites the
 * node, takes parents from the selection and stamps the given time. Both check and convert JSON
 * through the same small readers, which throw on a wrong type, and both gather complete row lists
 * before a single batch write inside the transaction. That order is what makes a bad value store
 * nothing, so no write may move ahead of the conversions.
 */
#include "services/taxonomy/taxonomy_cache_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <optional>

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/misc_dao.h"
#include "utils/app_exception.h"

namespace {

// Marked as not returning, so the readers below can call it as a guard and go on with a value
// known to be of the right type.
[[noreturn]] void wrongType(const QString& key) {
    throw AppException(QStringLiteral("Taxonomy bundle: \"%1\" has a value of the wrong type").arg(key));
}

// A missing or null value fails here as well, which makes this the reader for required numbers.
// Fractions are cut toward zero: 7.9 gives 7 and -7.9 gives -7. The value passes through a double,
// so whole numbers are exact up to 2^53.
qint64 integerOf(const QJsonValue& v, const QString& key) {
    if (!v.isDouble() || !std::isfinite(v.toDouble())) wrongType(key);
    return qint64(std::trunc(v.toDouble()));
}

// Missing and null both mean "not given" and let the caller fall back; a value of another type
// throws instead of being taken as absent.
std::optional<qint64> optionalInteger(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    return integerOf(v, key);
}

// An empty string counts as given, so it replaces a cached text rather than keeping it.
std::optional<QString> optionalText(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) wrongType(key);
    return v.toString();
}

// Only a JSON true or false is accepted; 0, 1 or "true" throws.
std::optional<bool> optionalBool(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isBool()) wrongType(key);
    return v.toBool();
}

// A time with a zone designator is read as that instant; one without as local time.
std::optional<QDateTime> optionalTime(const QJsonObject& o, const QString& key) {
    const auto text = optionalText(o, key);
    if (!text) return std::nullopt;
    // An empty string is present but is no valid time, so it ends in the exception and not in "no
    // time".
    QDateTime at = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(*text, Qt::ISODate);
    if (!at.isValid()) wrongType(key);
    return at;
}

// The list is stored as compact JSON text, for example ["S","M"]. An empty array becomes "[]",
// which is a given value and replaces cached options, while a missing or null one leaves them to
// the fallback.
std::optional<QString> optionsJson(const QJsonObject& o) {
    const QJsonValue v = o.value(QStringLiteral("options"));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isArray()) wrongType(QStringLiteral("options"));
    for (const QJsonValue& entry : v.toArray())
        if (!entry.isString()) wrongType(QStringLiteral("options"));
    return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
}

// One element that is not an object rejects the whole list, and with it the bundle.
std::vector<QJsonObject> listOf(const QJsonObject& bundle, const QString& key) {
    const QJsonValue v = bundle.value(key);
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isArray()) wrongType(key);
    std::vector<QJsonObject> out;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isObject()) wrongType(key);
        out.push_back(e.toObject());
    }
    return out;
}

// What every level shares: the cloud id, the time and the deleted flag of an element.
struct Common {
    qint64 id = 0;
    std::optional<QDateTime> at;
    bool isDeleted = false;
};

// The id is required and throws when absent. A missing isDeleted reads as false, so an element
// that wins over a deleted cached node without carrying the flag makes that node live again.
Common commonOf(const QJsonObject& o) {
    Common c;
    c.id = integerOf(o.value(QStringLiteral("id")), QStringLiteral("id"));
    c.at = optionalTime(o, QStringLiteral("lastModifiedAt"));
    c.isDeleted = optionalBool(o, QStringLiteral("isDeleted")).value_or(false);
    return c;
}

// The cached node gives way when it has no time, or when the element is timed and later.
template <class Row>
bool replaces(const Row* cached, const std::optional<QDateTime>& at) {
    if (!cached || !cached->lastModifiedAt) return true;
    // Times are compared as instants in milliseconds, so differing zones do not matter. With a
    // cached time of 1000, an element at 1000 or without a time leaves the row alone and one at
    // 1001 replaces it.
    return at && at->toMSecsSinceEpoch() > cached->lastModifiedAt->toMSecsSinceEpoch();
}

template <class Row>
std::map<qint64, Row> byRemoteId(std::vector<Row> rows) {
    std::map<qint64, Row> out;
    for (Row& row : rows) out.emplace(row.remoteId, std::move(row)); // the oldest row of an id wins
    return out;
}

// The pointer leads into the map and holds only while the map lives unchanged; null means the node
// is not cached.
template <class Row>
const Row* find(const std::map<qint64, Row>& index, qint64 id) {
    const auto it = index.find(id);
    return it == index.end() ? nullptr : &it->second;
}

std::vector<qint64> idsOf(const std::vector<QJsonObject>& list) {
    std::vector<qint64> ids;
    for (const QJsonObject& o : list) ids.push_back(integerOf(o.value(QStringLiteral("id")), QStringLiteral("id")));
    return ids;
}

// The fields a named node (category, sub-category, product type) takes from the element, else the
// cached row, else the defaults.
template <class Companion, class Row>
void named(Companion& c, const QString& vendorId, const Common& m, const QJsonObject& o, const Row* cached,
           const QDateTime& now, bool stampNow) {
    // The local id is taken before the cached row is let go below, so that an overwritten node
    // still keeps the id of its stored row.
    if (cached) c.id = cached->id;
    // A selected node is the cloud's record as it stands: nothing of the cached copy stays.
    if (stampNow) cached = nullptr;
    c.vendorId = vendorId;
    c.remoteId = m.id;
    // On the bundle route the element's time is taken even when it has none; the cached time is
    // not a fallback, unlike name and description.
    c.lastModifiedAt = stampNow ? std::optional<QDateTime>(now) : m.at;
    const auto name = optionalText(o, QStringLiteral("name"));
    // If the cached name is "Shoes" and the element has no name, a bundle keeps "Shoes", while a
    // selected node gets an empty name because cached is null by now.
    c.name = name ? *name : (cached ? cached->name : QString());
    const auto description = optionalText(o, QStringLiteral("description"));
    c.description = description ? description : (cached ? cached->description : std::nullopt);
    c.isDeleted = stampNow ? false : m.isDeleted;
}

// The element's own parent id comes first, then the cached one, then 0 when neither is known.
qint64 parentOf(const QJsonObject& o, const QString& key, std::optional<qint64> cached) {
    if (const auto given = optionalInteger(o, key)) return *given;
    return cached.value_or(0);
}

// Builds an attribute row by the same fallback rules as named(), for a row type with other fields.
// The cached row again gives its id first and is then ignored when stampNow is set.
AttributeDefinitionsCompanion attributeOf(const QString& vendorId, const Common& m, const QJsonObject& o,
                                          const AttributeDefinitionRow* cached, const QDateTime& now, bool stampNow,
                                          std::optional<qint64> parent) {
    AttributeDefinitionsCompanion c;
    if (cached) c.id = cached->id;
    if (stampNow) cached = nullptr;
    c.vendorId = vendorId;
    c.remoteId = m.id;
    // A parent handed in wins outright: the element's productTypeId is then not read at all, so
    // not even a wrong type there throws.
    c.productTypeId = parent ? *parent
                             : parentOf(o, QStringLiteral("productTypeId"),
                                        cached ? std::optional<qint64>(cached->productTypeId) : std::nullopt);
    // One fallback for the three text fields: the element's value, else the cached row's field
    // reached through the member pointer, else an empty string.
    const auto text = [&](const QString& key, QString AttributeDefinitionRow::*field) {
        const auto given = optionalText(o, key);
        return given ? *given : (cached ? cached->*field : QString());
    };
    c.attrKey = text(QStringLiteral("attrKey"), &AttributeDefinitionRow::attrKey);
    c.label = text(QStringLiteral("label"), &AttributeDefinitionRow::label);
    c.type = text(QStringLiteral("type"), &AttributeDefinitionRow::type);
    const auto required = optionalBool(o, QStringLiteral("isRequired"));
    c.isRequired = required ? *required : (cached ? cached->isRequired : false);
    const auto options = optionsJson(o);
    c.optionsJson = options ? options : (cached ? cached->optionsJson : std::nullopt);
    c.isDeleted = stampNow ? false : m.isDeleted;
    c.lastModifiedAt = stampNow ? std::optional<QDateTime>(now) : m.at;
    return c;
}

} // namespace

int TaxonomyCacheWriter::writeBundle(AppDatabase& db, const QString& vendorId, const QJsonObject& bundle) {
    if (vendorId.isEmpty()) return 0;
    const auto categories = listOf(bundle, QStringLiteral("categories"));
    const auto subCategories = listOf(bundle, QStringLiteral("subCategories"));
    const auto productTypes = listOf(bundle, QStringLiteral("productTypes"));
    const auto attributes = listOf(bundle, QStringLiteral("attributeDefinitions"));
    // The four lists have been type-checked by now, so a malformed list throws even if the others
    // are empty; a bundle with nothing in it opens no transaction.
    if (categories.empty() && subCategories.empty() && productTypes.empty() && attributes.empty()) return 0;
    // Fills the time parameter of the shared builders, which read it only when stampNow is true.
    const QDateTime unused;
    MiscDao& dao = db.miscDao();
    return db.connection().transaction([&] {
        // The cached rows are fetched inside the transaction, one lookup per list, so the
        // comparison and the write see the same state. idsOf() also throws here for an element
        // without a usable id.
        const auto cachedCategories = byRemoteId(dao.getCategoriesByRemoteIdsAny(vendorId, idsOf(categories)));
        const auto cachedSubs = byRemoteId(dao.getSubCategoriesByRemoteIdsAny(vendorId, idsOf(subCategories)));
        const auto cachedTypes = byRemoteId(dao.getProductTypesByRemoteIds(vendorId, idsOf(productTypes)));
        const auto cachedAttributes =
            byRemoteId(dao.getAttributeDefinitionsByRemoteIds(vendorId, idsOf(attributes)));

        std::vector<CategoriesCompanion> cs;
        for (const QJsonObject& o : categories) {
            const Common m = commonOf(o);
            const CategoryRow* cached = find(cachedCategories, m.id);
            // Each element is judged against the row stored before this bundle, not against an
            // earlier element with the same id.
            if (!replaces(cached, m.at)) continue;
            CategoriesCompanion c;
            named(c, vendorId, m, o, cached, unused, false);
            cs.push_back(std::move(c));
        }
        std::vector<SubCategoriesCompanion> ss;
        for (const QJsonObject& o : subCategories) {
            const Common m = commonOf(o);
            const SubCategoryRow* cached = find(cachedSubs, m.id);
            if (!replaces(cached, m.at)) continue;
            SubCategoriesCompanion c;
            named(c, vendorId, m, o, cached, unused, false);
            // The parent is a separate step because named() covers only the fields the three named
            // levels have in common.
            c.categoryId = parentOf(o, QStringLiteral("categoryId"),
                                    cached ? std::optional<qint64>(cached->categoryId) : std::nullopt);
            ss.push_back(std::move(c));
        }
        std::vector<ProductTypesCompanion> ts;
        for (const QJsonObject& o : productTypes) {
            const Common m = commonOf(o);
            const ProductTypeRow* cached = find(cachedTypes, m.id);
            if (!replaces(cached, m.at)) continue;
            ProductTypesCompanion c;
            named(c, vendorId, m, o, cached, unused, false);
            c.subCategoryId = parentOf(o, QStringLiteral("subCategoryId"),
                                       cached ? std::optional<qint64>(cached->subCategoryId) : std::nullopt);
            ts.push_back(std::move(c));
        }
        std::vector<AttributeDefinitionsCompanion> as;
        for (const QJsonObject& o : attributes) {
            const Common m = commonOf(o);
            const AttributeDefinitionRow* cached = find(cachedAttributes, m.id);
            if (!replaces(cached, m.at)) continue;
            // No parent is passed, so the attribute takes its product type from the element or
            // from the cached row.
            as.push_back(attributeOf(vendorId, m, o, cached, unused, false, std::nullopt));
        }
        const int written = int(cs.size() + ss.size() + ts.size() + as.size());
        // All four levels go down in one call, and only after every element has been converted.
        // When each one lost to its cached copy, nothing is written and the result is 0.
        if (written > 0) dao.batchUpsertTaxonomy(cs, ss, ts, as);
        return written;
    });
}

void TaxonomyCacheWriter::writeSelected(AppDatabase& db, const QString& vendorId, const SelectedSubCategory& selected,
                                        const QDateTime& now) {
    MiscDao& dao = db.miscDao();
    // Every value is read before anything is written, so a wrong type stores nothing.
    const Common category = commonOf(selected.category);
    const Common sub = commonOf(selected.subCategory);
    db.connection().transaction([&] {
        std::vector<CategoriesCompanion> cs(1);
        const auto cachedCategory = dao.getCategoryByRemoteId(vendorId, category.id);
        // The pointer refers to the optional declared just above, which has to outlive this call.
        // Only the row's local id is used from it.
        named(cs[0], vendorId, category, selected.category, cachedCategory ? &*cachedCategory : nullptr, now, true);

        std::vector<SubCategoriesCompanion> ss(1);
        const auto cachedSub = dao.getSubCategoryByRemoteId(vendorId, sub.id);
        named(ss[0], vendorId, sub, selected.subCategory, cachedSub ? &*cachedSub : nullptr, now, true);
        // The parent comes from the selection and not from a categoryId in the element, which is
        // not looked at.
        ss[0].categoryId = selected.categoryCloudId;

        std::vector<ProductTypesCompanion> ts;
        std::vector<AttributeDefinitionsCompanion> as;
        for (const QJsonObject& o : selected.productTypes) {
            const Common m = commonOf(o);
            const auto cached = dao.getProductTypeByRemoteId(vendorId, m.id);
            ProductTypesCompanion c;
            named(c, vendorId, m, o, cached ? &*cached : nullptr, now, true);
            // The product type is tied to the sub-category written in this same call, whatever
            // parent its element names.
            c.subCategoryId = sub.id;
            ts.push_back(std::move(c));
            // A product type without an entry is still written, just without attributes. Entries
            // for product types that are not in the list are passed over, since only listed ones
            // are looked up.
            const auto found = selected.attributes.find(m.id);
            if (found == selected.attributes.end()) continue;
            for (const QJsonObject& a : found->second) {
                const Common am = commonOf(a);
                const auto cachedA = dao.getAttributeDefinitionByRemoteId(vendorId, am.id);
                // Passing the product type's id as parent keeps the attribute under the type it
                // was listed for.
                as.push_back(attributeOf(vendorId, am, a, cachedA ? &*cachedA : nullptr, now, true, m.id));
            }
        }
        dao.batchUpsertTaxonomy(cs, ss, ts, as);
    });
}
