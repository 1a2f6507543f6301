#include "services/merge/taxonomy_merge.h"

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "database/mappers/taxonomy_mapper.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/merge/family_merge.h"
#include "services/merge/merge_reader.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

// Earlier than any time a node can carry.
const QDateTime kNoTime = QDateTime::fromMSecsSinceEpoch(-8640000000000000LL, Qt::UTC);

qint64 requiredInteger(const MergeReader& r, const QString& key) {
    const QJsonValue v = r.value(key);
    if (v.isUndefined() || v.isNull()) throw RecordRefused(QStringLiteral("\"%1\" is missing").arg(key));
    return r.integer(key, 0);
}

QString vendorOr(const MergeReader& r, const QString& fallback) {
    return r.textOrNull(S("vendorId")).value_or(fallback);
}

// A node of the tree as the machine handles it: keyed by its own vendor and remote id. It is never
// another shop's record to drop, so it always counts as this shop's.
template <class Node>
struct Incoming {
    QString vendorId;
    Node node;
};

template <class Node>
QString keyOf(const Incoming<Node>& in) {
    return in.node.vendorId + u'/' + QString::number(in.node.remoteId);
}

template <class Node>
VersionOrder::Version versionOf(const Incoming<Node>& in) {
    return VersionOrder::Version{in.node.lastModifiedAt.value_or(kNoTime), in.node.isDeleted,
                                 [&in] { return VersionOrder::canonicalText(in.node.toJson()); }};
}

// The parts every level shares: the look-up by (vendor, remote id), the write onto the stored row,
// and the rename of the products where the level has one.
template <class Node, class Row, class Companion>
struct Level {
    QString logSuffix;
    std::function<Node(const QJsonObject&, const QString& vendorId, const std::function<QDateTime()>&)> read;
    std::function<std::optional<Row>(MiscDao&, const QString& vendorId, qint64 remoteId)> find;
    std::function<Node(const Row&)> toModel;
    std::function<Companion(const Node&)> toCompanion;
    std::function<void(MiscDao&, const std::vector<Companion>&)> upsert;
    // Renames the shop's products after the stored node was renamed; none for attributes.
    std::function<void(MiscDao&, const QString& shop, const Node& incoming, const Node& stored)> rename;
};

template <class Node, class Row, class Companion>
ChangeApplication::Applier applierOf(Level<Node, Row, Companion> level) {
    return [level = std::move(level)](CategoryApplication& app, const QJsonArray& list) {
        using In = Incoming<Node>;
        const QString shop = app.vendorId();
        MergeFamily<In> f;
        f.keyField = S("remoteId");
        f.logSuffix = level.logSuffix;
        f.read = [&level, shop](const QJsonObject& json, const std::function<QDateTime()>& now) {
            return In{shop, level.read(json, shop, now)};
        };
        f.key = keyOf<Node>;
        f.version = versionOf<Node>;
        f.lookup = [&level](AppDatabase& db, const QString& vendorId,
                            const QString& key) -> std::optional<StoredVersion<In>> {
            const qsizetype slash = key.lastIndexOf(u'/');
            const auto row = level.find(db.miscDao(), key.left(slash), key.mid(slash + 1).toLongLong());
            if (!row) return std::nullopt;
            // The tree has no sync flag of its own: a stored node counts as synced.
            return StoredVersion<In>{row->id, true, In{vendorId, level.toModel(*row)}};
        };
        f.write = [&level, shop](AppDatabase& db, const In& in, qint64 rowId, bool) {
            std::optional<Row> before;
            if (rowId > 0) before = level.find(db.miscDao(), in.node.vendorId, in.node.remoteId);
            Companion c = level.toCompanion(in.node);
            if (rowId > 0) c.id = rowId;
            level.upsert(db.miscDao(), {c});
            if (before && level.rename) level.rename(db.miscDao(), shop, in.node, level.toModel(*before));
        };
        f.markSynced = [](AppDatabase&, const In&, qint64) {};
        applyFamily(app, list, f);
    };
}

template <class Node>
void readCommon(const MergeReader& r, Node& n, const QString& vendorId) {
    n.remoteId = requiredInteger(r, S("remoteId"));
    n.vendorId = vendorOr(r, vendorId);
    n.lastModifiedAt = r.dateOrNull(S("lastModifiedAt"));
    n.isDeleted = r.boolean(S("isDeleted"), false);
}
} // namespace

Category TaxonomyMerge::jsonToCategory(const QJsonObject& json, const QString& vendorId, const Now& now) {
    const MergeReader r(json, now);
    Category c;
    readCommon(r, c, vendorId);
    c.name = r.requiredText(S("name"));
    c.description = r.textOrNull(S("description"));
    return c;
}

SubCategory TaxonomyMerge::jsonToSubCategory(const QJsonObject& json, const QString& vendorId, const Now& now) {
    const MergeReader r(json, now);
    SubCategory s;
    readCommon(r, s, vendorId);
    s.categoryId = requiredInteger(r, S("categoryId"));
    s.name = r.requiredText(S("name"));
    s.description = r.textOrNull(S("description"));
    return s;
}

ProductType TaxonomyMerge::jsonToProductType(const QJsonObject& json, const QString& vendorId, const Now& now) {
    const MergeReader r(json, now);
    ProductType t;
    readCommon(r, t, vendorId);
    t.subCategoryId = requiredInteger(r, S("subCategoryId"));
    t.name = r.requiredText(S("name"));
    t.description = r.textOrNull(S("description"));
    return t;
}

AttributeDefinition TaxonomyMerge::jsonToAttribute(const QJsonObject& json, const QString& vendorId, const Now& now) {
    const MergeReader r(json, now);
    AttributeDefinition a;
    readCommon(r, a, vendorId);
    a.productTypeId = requiredInteger(r, S("productTypeId"));
    a.attrKey = r.requiredText(S("attrKey"));
    a.label = r.requiredText(S("label"));
    a.type = r.requiredText(S("type"));
    const QJsonValue options = r.value(S("options"));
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

ChangeApplication::Applier TaxonomyMerge::categoryApplier() {
    Level<Category, CategoryRow, CategoriesCompanion> l;
    l.logSuffix = S(" taxonomy category changes");
    l.read = jsonToCategory;
    l.find = [](MiscDao& dao, const QString& v, qint64 id) { return dao.getCategoryByRemoteId(v, id); };
    l.toModel = CategoryRowMapper::toModel;
    l.toCompanion = CategoryMapper::toCompanion;
    l.upsert = [](MiscDao& dao, const std::vector<CategoriesCompanion>& c) { dao.upsertCategories(c); };
    l.rename = [](MiscDao& dao, const QString& shop, const Category& renamed, const Category& old) {
        if (old.name == renamed.name) return;
        dao.renameProductsAtLevel(shop, MiscDao::TreeLevel::category, old.name, renamed.name);
    };
    return applierOf(std::move(l));
}

ChangeApplication::Applier TaxonomyMerge::subCategoryApplier() {
    Level<SubCategory, SubCategoryRow, SubCategoriesCompanion> l;
    l.logSuffix = S(" taxonomy sub-category changes");
    l.read = jsonToSubCategory;
    l.find = [](MiscDao& dao, const QString& v, qint64 id) { return dao.getSubCategoryByRemoteId(v, id); };
    l.toModel = SubCategoryRowMapper::toModel;
    l.toCompanion = SubCategoryMapper::toCompanion;
    l.upsert = [](MiscDao& dao, const std::vector<SubCategoriesCompanion>& c) { dao.upsertSubCategories(c); };
    l.rename = [](MiscDao& dao, const QString& shop, const SubCategory& renamed, const SubCategory& old) {
        if (old.name == renamed.name) return;
        // Only the products under the renamed node's own category: another category's "Others" stays.
        const auto category = dao.getCategoryByRemoteId(renamed.vendorId, renamed.categoryId);
        if (!category) return;
        dao.renameProductsAtLevel(shop, MiscDao::TreeLevel::subCategory, old.name, renamed.name, {category->name});
    };
    return applierOf(std::move(l));
}

ChangeApplication::Applier TaxonomyMerge::productTypeApplier() {
    Level<ProductType, ProductTypeRow, ProductTypesCompanion> l;
    l.logSuffix = S(" taxonomy product type changes");
    l.read = jsonToProductType;
    l.find = [](MiscDao& dao, const QString& v, qint64 id) { return dao.getProductTypeByRemoteId(v, id); };
    l.toModel = ProductTypeRowMapper::toModel;
    l.toCompanion = ProductTypeMapper::toCompanion;
    l.upsert = [](MiscDao& dao, const std::vector<ProductTypesCompanion>& c) { dao.upsertProductTypes(c); };
    l.rename = [](MiscDao& dao, const QString& shop, const ProductType& renamed, const ProductType& old) {
        if (old.name == renamed.name) return;
        const auto sub = dao.getSubCategoryByRemoteId(renamed.vendorId, renamed.subCategoryId);
        if (!sub) return;
        const auto category = dao.getCategoryByRemoteId(renamed.vendorId, sub->categoryId);
        if (!category) return;
        dao.renameProductsAtLevel(shop, MiscDao::TreeLevel::productType, old.name, renamed.name,
                                  {category->name, sub->name});
    };
    return applierOf(std::move(l));
}

ChangeApplication::Applier TaxonomyMerge::attributeApplier() {
    Level<AttributeDefinition, AttributeDefinitionRow, AttributeDefinitionsCompanion> l;
    l.logSuffix = S(" taxonomy attribute changes");
    l.read = jsonToAttribute;
    l.find = [](MiscDao& dao, const QString& v, qint64 id) { return dao.getAttributeDefinitionByRemoteId(v, id); };
    l.toModel = AttributeDefinitionRowMapper::toModel;
    l.toCompanion = AttributeDefinitionMapper::toCompanion;
    l.upsert = [](MiscDao& dao, const std::vector<AttributeDefinitionsCompanion>& c) {
        dao.upsertAttributeDefinitions(c);
    };
    return applierOf(std::move(l));
}
