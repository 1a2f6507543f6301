// The taxonomy family: the cloud's one product tree, served to every signed-in shop.
#include <QHttpServerRequest>
#include <QUrlQuery>

#include "standin_routes.h"

namespace standin {

namespace {

using Level = CloudStandinServer::TaxonomyLevel;

// Returns a reference to the map in the state, and that is essential: treeOf takes an iterator
// from one call and compares it with cend() from another, which is valid only when both come from
// the same map.
const QMap<qint64, QJsonObject>& nodes(const State& st, Level level) { return st.taxonomy[int(level)]; }

// JSON numbers are doubles, exact for whole numbers up to 2^53. A missing or non-numeric member
// reads as 0, so a node without a parent member counts as a child of parent 0.
qint64 idOf(const QJsonObject& o, const QString& key = QStringLiteral("id")) {
    return qint64(o.value(key).toDouble());
}

// Scans the whole level and compares the parent member, as there is no index by parent. The map is
// sorted by id, so the children come out in ascending id order. An unknown parent gives an empty
// list, not an error.
QJsonArray childrenOf(const State& st, Level level, const QString& parentKey, qint64 parent) {
    QJsonArray out;
    for (const QJsonObject& o : nodes(st, level))
        if (idOf(o, parentKey) == parent) out.append(o);
    return out;
}

// Pages count from 0: page=2 with size=20 gives the items at positions 40 to 59. An absent or
// unreadable page reads as 0, the first page, and a page past the end is empty.
QJsonArray page(const QJsonArray& all, const QUrlQuery& q) {
    const int number = q.queryItemValue(QStringLiteral("page")).toInt();
    // The default of 20 applies only when size is absent. A size that is present but unreadable
    // becomes 0 and gives an empty page.
    const int size = q.hasQueryItem(QStringLiteral("size")) ? q.queryItemValue(QStringLiteral("size")).toInt() : 20;
    QJsonArray out;
    for (qsizetype i = qsizetype(number) * size; i < all.size() && i < qsizetype(number + 1) * size; ++i)
        out.append(all.at(i));
    return out;
}

Answer list(const QJsonArray& items) { return Answer::bytes(200, QJsonDocument(items).toJson(QJsonDocument::Compact)); }

// A sub-category with everything below it and its category, as a bundle.
QJsonObject treeOf(const State& st, const QList<qint64>& subIds) {
    // The bundle is flat: four lists whose entries point to each other through their parent ids,
    // with no nesting.
    QJsonArray categories, subs, types, attributes;
    // Sub-categories can share a category, which must appear once: the ids 11 and 12 of the seeded
    // tree both lead to category 1.
    QSet<qint64> seenCategories;
    for (const qint64 id : subIds) {
        const auto sub = nodes(st, Level::SubCategory).constFind(id);
        // An unknown id is left out without an error, so the bundle can hold fewer sub-categories
        // than were asked for.
        if (sub == nodes(st, Level::SubCategory).cend()) continue;
        subs.append(*sub);
        const qint64 categoryId = idOf(*sub, QStringLiteral("categoryId"));
        const auto category = nodes(st, Level::Category).constFind(categoryId);
        if (category != nodes(st, Level::Category).cend() && !seenCategories.contains(categoryId)) {
            seenCategories.insert(categoryId);
            categories.append(*category);
        }
        // Walks down two levels. For sub-category 11 of the seeded tree this adds the types 111
        // and 112 and then the attribute definition 1111, which belongs to 111.
        for (const QJsonValue& type : childrenOf(st, Level::ProductType, QStringLiteral("subCategoryId"), id)) {
            types.append(type);
            for (const QJsonValue& a : childrenOf(st, Level::AttributeDefinition, QStringLiteral("productTypeId"),
                                                  idOf(type.toObject())))
                attributes.append(a);
        }
    }
    return QJsonObject{{QStringLiteral("categories"), categories},
                       {QStringLiteral("subCategories"), subs},
                       {QStringLiteral("productTypes"), types},
                       {QStringLiteral("attributeDefinitions"), attributes}};
}

// What changed after `since` (UTC, with or without a zone).
QJsonObject changedSince(const State& st, const QString& sinceText) {
    QDateTime since = QDateTime::fromString(sinceText, Qt::ISODateWithMs);
    if (!since.isValid()) since = QDateTime::fromString(sinceText, Qt::ISODate);
    // Text without a zone is parsed as local time. setTimeSpec keeps the clock reading and only
    // relabels it, so 10:00 becomes 10:00 UTC. A conversion with toUTC() would shift it by the
    // offset of the machine and move the cursor.
    if (since.isValid() && since.timeSpec() == Qt::LocalTime) since.setTimeSpec(Qt::UTC);
    // The order must follow the values of TaxonomyLevel, because the same index picks the name
    // here and the map in st.taxonomy. A new level needs an entry here and a higher loop bound.
    const QString keys[] = {QStringLiteral("categories"), QStringLiteral("subCategories"),
                            QStringLiteral("productTypes"), QStringLiteral("attributeDefinitions")};
    QJsonObject bundle;
    for (int level = 0; level < 4; ++level) {
        QJsonArray changed;
        for (const QJsonObject& o : st.taxonomy[level]) {
            const QDateTime at =
                QDateTime::fromString(o.value(QStringLiteral("lastModifiedAt")).toString(), Qt::ISODateWithMs);
            // The comparison is strict: a node stamped exactly at the cursor is not sent again,
            // unlike in the sync family's arrivedSince. With the seeded stamp of 10:00:00.000, a
            // cursor of 09:59:59 returns the node and one of 10:00:00 does not. An unreadable
            // cursor returns the full tree, and a node with an unreadable stamp is sent every
            // time.
            if (!since.isValid() || !at.isValid() || at > since) changed.append(o);
        }
        // Inserted even when empty, so the answer has all four members at all times.
        bundle.insert(keys[level], changed);
    }
    return bundle;
}

} // namespace

// Passes on only paths outside its prefix. Below the prefix it answers everything itself, with a
// 404 for unknown paths and for any method but GET, the latter even without a sign-in.
std::optional<Answer> taxonomyRoutes(Exchange& x) {
    if (!x.path.startsWith(kTaxonomyPrefix)) return std::nullopt;
    if (x.method != "GET") return Answer::message(404, QStringLiteral("Not found"));
    if (!x.signedIn()) return Answer::message(401, QStringLiteral("Unauthorized"));
    const QString tail = x.path.mid(kTaxonomyPrefix.size());
    const QUrlQuery q(x.request.url());
    const State& st = x.st;
    const auto value = [&q](const char* key) { return q.queryItemValue(QString::fromLatin1(key)); };

    // The lambda runs at once and gathers the nodes in id order, which keeps the page boundaries
    // stable between requests as long as the level does not change.
    if (tail == QLatin1String("categories")) return list(page(QJsonArray([&] {
        QJsonArray all;
        for (const QJsonObject& o : nodes(st, Level::Category)) all.append(o);
        return all;
    }()), q));
    // Categories and sub-categories are paged, while the two routes after this one return their
    // full list and ignore page and size.
    if (tail == QLatin1String("subcategories"))
        return list(page(childrenOf(st, Level::SubCategory, QStringLiteral("categoryId"), value("categoryId").toLongLong()), q));
    if (tail == QLatin1String("product-types"))
        return list(childrenOf(st, Level::ProductType, QStringLiteral("subCategoryId"), value("subCategoryId").toLongLong()));
    if (tail == QLatin1String("attribute-definitions"))
        return list(childrenOf(st, Level::AttributeDefinition, QStringLiteral("productTypeId"),
                               value("productTypeId").toLongLong()));
    if (tail == QLatin1String("selected-tree")) {
        QList<qint64> ids;
        // Empty parts are skipped, so "11,,12" gives two ids. A part that is not a number becomes
        // 0, which treeOf passes over unless a sub-category 0 exists.
        for (const QString& id : value("ids").split(QLatin1Char(','), Qt::SkipEmptyParts)) ids << id.toLongLong();
        return Answer::json(200, treeOf(st, ids));
    }
    if (tail == QLatin1String("sync")) return Answer::json(200, changedSince(st, value("since")));
    if (tail == QLatin1String("validate-product-type")) {
        // Names are compared trimmed and in lower case, and only within one sub-category: "
        // basmati RICE " is taken under sub-category 11 of the seeded tree but free under 12.
        const QString key = value("name").trimmed().toLower();
        bool unique = true;
        for (const QJsonValue& t : childrenOf(st, Level::ProductType, QStringLiteral("subCategoryId"),
                                              value("subCategoryId").toLongLong()))
            unique = unique && t.toObject().value(QStringLiteral("name")).toString().trimmed().toLower() != key;
        return Answer::json(200, QJsonObject{{QStringLiteral("unique"), unique}});
    }
    // Single nodes by id. The bare list paths were handled above and lack the trailing slash, so
    // they cannot be confused with these prefixes. A rest that is not a number becomes id 0 and
    // normally ends in the 404.
    for (const auto& [prefix, level] : {std::pair{QStringLiteral("categories/"), Level::Category},
                                        std::pair{QStringLiteral("subcategories/"), Level::SubCategory}}) {
        if (!tail.startsWith(prefix)) continue;
        const auto found = nodes(st, level).constFind(tail.mid(prefix.size()).toLongLong());
        if (found == nodes(st, level).cend()) return Answer::message(404, QStringLiteral("Not found"));
        return Answer::json(200, *found);
    }
    return Answer::message(404, QStringLiteral("Not found"));
}

} // namespace standin

// ---- the server's taxonomy state ----

void CloudStandinServer::putTaxonomyNode(TaxonomyLevel level, const QJsonObject& node) {
    // The lock is taken for each node. seedTaxonomy therefore calls this without holding m_mutex,
    // since taking a non-recursive mutex twice in one thread would deadlock.
    QMutexLocker lock(&m_mutex);
    QJsonObject stored = node;
    // changedSince relies on this stamp to find new nodes. One supplied by the caller is kept,
    // which lets the seeded tree carry a fixed time.
    if (!stored.contains(QStringLiteral("lastModifiedAt")))
        stored.insert(QStringLiteral("lastModifiedAt"), m_state->now().toUTC().toString(Qt::ISODateWithMs));
    // The id inside the node is also its map key, so a node with an existing id of that level
    // replaces the old one.
    m_state->taxonomy[int(level)].insert(qint64(stored.value(QStringLiteral("id")).toDouble()), stored);
}

// The match is exact, including letter case, and every category with that name is renamed. The
// result is their number, 0 when none matched. Children refer to a category by id, so they need no
// change.
int CloudStandinServer::renameTaxonomyCategory(const QString& from, const QString& to) {
    QMutexLocker lock(&m_mutex);
    int renamed = 0;
    for (QJsonObject& o : m_state->taxonomy[int(TaxonomyLevel::Category)]) {
        if (o.value(QStringLiteral("name")).toString() != from) continue;
        o.insert(QStringLiteral("name"), to);
        // Without a new stamp, a client whose cursor is later than the old one would never receive
        // the new name through sync.
        o.insert(QStringLiteral("lastModifiedAt"), m_state->now().toUTC().toString(Qt::ISODateWithMs));
        ++renamed;
    }
    return renamed;
}

void CloudStandinServer::seedTaxonomy() {
    const QString at = QStringLiteral("2024-01-15T10:00:00.000Z");
    // Builds one node with the members common to the three upper levels. A null parentKey marks a
    // category, which has no parent member.
    const auto node = [&at](qint64 id, const char* parentKey, qint64 parent, const char* name) {
        QJsonObject o{{QStringLiteral("id"), double(id)},
                      {QStringLiteral("name"), QString::fromUtf8(name)},
                      {QStringLiteral("description"), QJsonValue::Null},
                      {QStringLiteral("isDeleted"), false},
                      {QStringLiteral("lastModifiedAt"), at}};
        if (parentKey) o.insert(QString::fromLatin1(parentKey), double(parent));
        return o;
    };
    struct Type {
        qint64 id;
        const char* name;
    };
    struct Sub {
        qint64 id;
        const char* name;
        std::vector<Type> types;
    };
    struct Cat {
        qint64 id;
        const char* name;
        std::vector<Sub> subs;
        const char* attribute;
    };
    // Each child id is the parent id followed by one digit for its position: category 1,
    // sub-category 11, product type 111. Keep that pattern when adding entries, because the
    // attribute ids below are derived from it.
    const std::vector<Cat> tree{
        {1, "Grocery", {{11, "Rice & Grains", {{111, "Basmati Rice"}, {112, "Sona Masoori"}}}, {12, "Pulses", {{121, "Toor Dal"}}}}, "weight"},
        {2, "Pharmacy", {{21, "Tablets", {{211, "Paracetamol"}}}, {22, "Syrups", {{221, "Cough Syrup"}}}}, "strength"},
        {3, "Apparel", {{31, "Shirts", {{311, "Formal Shirt"}}}, {32, "Sarees", {{321, "Silk Saree"}}}}, "size"},
    };
    for (const Cat& c : tree) {
        putTaxonomyNode(TaxonomyLevel::Category, node(c.id, nullptr, 0, c.name));
        for (const Sub& s : c.subs) {
            putTaxonomyNode(TaxonomyLevel::SubCategory, node(s.id, "categoryId", c.id, s.name));
            for (const Type& t : s.types)
                putTaxonomyNode(TaxonomyLevel::ProductType, node(t.id, "subCategoryId", s.id, t.name));
        }
        // Only the first product type of each category gets an attribute definition, with an id
        // ten times its own plus 1: 111 gives 1111. front() requires that each category has a
        // sub-category and that its first one has a type; an empty list would be undefined
        // behaviour.
        const qint64 firstType = c.subs.front().types.front().id;
        putTaxonomyNode(TaxonomyLevel::AttributeDefinition,
                        QJsonObject{{QStringLiteral("id"), double(firstType * 10 + 1)},
                                    {QStringLiteral("productTypeId"), double(firstType)},
                                    {QStringLiteral("attrKey"), QString::fromLatin1(c.attribute)},
                                    {QStringLiteral("label"), QString::fromLatin1(c.attribute).toUpper()},
                                    {QStringLiteral("type"), QStringLiteral("select")},
                                    {QStringLiteral("options"), QJsonArray{QStringLiteral("Small"), QStringLiteral("Large")}},
                                    {QStringLiteral("isRequired"), false},
                                    {QStringLiteral("isDeleted"), false},
                                    {QStringLiteral("lastModifiedAt"), at}});
    }
}
