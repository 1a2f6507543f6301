/*
 * Merges the product tree (categories, sub-categories, product types) and the attribute
 * definitions from incoming change sets. Each builder describes its level in a Level table, and
 * applierOf adapts that table to a MergeFamily, wrapping nodes in Incoming and keying them by
 * their own vendor and remote id. After a stored node is overwritten, the level's rename step
 * carries a changed name over to the shop's products. Those products are matched by names, not
 * ids, which is why the old node is read before the write and the parents' names are looked up.
 */
#include "services/merge/taxonomy_merge.h"

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "database/mappers/taxonomy_mapper.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/family_merge.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

// Earlier than any time a node can carry.
const QDateTime kNoTime = QDateTime::fromMSecsSinceEpoch(-8640000000000000LL, Qt::UTC);

// A node of the tree as the machine handles it: keyed by its own vendor and remote id. It is never
// another shop's record to drop, so it always counts as this shop's.
template <class Node>
struct Incoming {
    // The shop being merged into, which can differ from the vendor the node itself carries.
    QString vendorId;
    Node node;
};

// Vendor "V1" with remote id 42 gives "V1/42". The vendor is part of the key, so equal remote ids
// of two vendors stay apart.
template <class Node>
QString keyOf(const Incoming<Node>& in) {
    return in.node.vendorId + u'/' + QString::number(in.node.remoteId);
}

// A node without a modification time counts as older than one that has it. The callback refers to
// `in`, which must outlive the version.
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
    // Takes a list, as the data-access calls do; applierOf passes one node at a time.
    std::function<void(MiscDao&, const std::vector<Companion>&)> upsert;
    // Renames the shop's products after the stored node was renamed; none for attributes.
    std::function<void(MiscDao&, const QString& shop, const Node& incoming, const Node& stored)> rename;
};

template <class Node, class Row, class Companion>
ChangeApplication::Applier applierOf(Level<Node, Row, Companion> level) {
    // The closure owns the level, and the callbacks below refer to it. That holds because the
    // family is built anew on each call and used within it; a family kept for longer would be left
    // with dangling references.
    return [level = std::move(level)](CategoryApplication& app, const QJsonArray& list) {
        using In = Incoming<Node>;
        const QString shop = app.vendorId();
        MergeFamily<In> f;
        f.keyField = S("remoteId");
        f.logSuffix = level.logSuffix;
        // The wrapper gets the shop's id whatever vendor the node names.
        f.read = [&level, shop](const QJsonObject& json, const std::function<QDateTime()>& now) {
            return In{shop, level.read(json, shop, now)};
        };
        f.key = keyOf<Node>;
        f.version = versionOf<Node>;
        f.lookup = [&level](AppDatabase& db, const QString& vendorId,
                            const QString& key) -> std::optional<StoredVersion<In>> {
            // Undoes keyOf. Splitting at the last slash keeps a vendor id that holds a slash
            // whole.
            const qsizetype slash = key.lastIndexOf(u'/');
            const auto row = level.find(db.miscDao(), key.left(slash), key.mid(slash + 1).toLongLong());
            if (!row) return std::nullopt;
            // The tree has no sync flag of its own: a stored node counts as synced.
            return StoredVersion<In>{row->id, true, In{vendorId, level.toModel(*row)}};
        };
        // A positive rowId means the node is already stored and is overwritten; otherwise it is
        // new. The unnamed flag is ignored, as the tree has no sync state to store.
        f.write = [&level, shop](AppDatabase& db, const In& in, qint64 rowId, bool) {
            std::optional<Row> before;
            // Must run before the upsert: afterwards the look-up would return the new name and the
            // rename would find nothing to change.
            if (rowId > 0) before = level.find(db.miscDao(), in.node.vendorId, in.node.remoteId);
            Companion c = level.toCompanion(in.node);
            if (rowId > 0) c.id = rowId;
            level.upsert(db.miscDao(), {c});
            // A new node has no earlier name, so no products are renamed for it. An empty `rename`
            // is skipped too.
            if (before && level.rename) level.rename(db.miscDao(), shop, in.node, level.toModel(*before));
        };
        // Nothing to write, since a stored node already counts as synced.
        f.markSynced = [](AppDatabase&, const In&, qint64) {};
        applyFamily(app, list, f);
    };
}

} // namespace

ChangeApplication::Applier TaxonomyMerge::categoryApplier() {
    Level<Category, CategoryRow, CategoriesCompanion> l;
    l.logSuffix = S(" taxonomy category changes");
    l.read = ChangeSetDecoders::jsonToCategory;
    l.find = [](MiscDao& dao, const QString& v, qint64 id) { return dao.getCategoryByRemoteId(v, id); };
    l.toModel = CategoryRowMapper::toModel;
    l.toCompanion = CategoryMapper::toCompanion;
    l.upsert = [](MiscDao& dao, const std::vector<CategoriesCompanion>& c) { dao.upsertCategories(c); };
    l.rename = [](MiscDao& dao, const QString& shop, const Category& renamed, const Category& old) {
        // Most fields can change without touching products; they are rewritten just when the name
        // differs.
        if (old.name == renamed.name) return;
        dao.renameProductsAtLevel(shop, MiscDao::TreeLevel::category, old.name, renamed.name);
    };
    return applierOf(std::move(l));
}

ChangeApplication::Applier TaxonomyMerge::subCategoryApplier() {
    Level<SubCategory, SubCategoryRow, SubCategoriesCompanion> l;
    l.logSuffix = S(" taxonomy sub-category changes");
    l.read = ChangeSetDecoders::jsonToSubCategory;
    l.find = [](MiscDao& dao, const QString& v, qint64 id) { return dao.getSubCategoryByRemoteId(v, id); };
    l.toModel = SubCategoryRowMapper::toModel;
    l.toCompanion = SubCategoryMapper::toCompanion;
    l.upsert = [](MiscDao& dao, const std::vector<SubCategoriesCompanion>& c) { dao.upsertSubCategories(c); };
    l.rename = [](MiscDao& dao, const QString& shop, const SubCategory& renamed, const SubCategory& old) {
        if (old.name == renamed.name) return;
        // Only the products under the renamed node's own category: another category's "Others" stays.
        const auto category = dao.getCategoryByRemoteId(renamed.vendorId, renamed.categoryId);
        // Without the parent category the products cannot be narrowed down, so they keep the old
        // name. The node itself has been written by then.
        if (!category) return;
        dao.renameProductsAtLevel(shop, MiscDao::TreeLevel::subCategory, old.name, renamed.name, {category->name});
    };
    return applierOf(std::move(l));
}

ChangeApplication::Applier TaxonomyMerge::productTypeApplier() {
    Level<ProductType, ProductTypeRow, ProductTypesCompanion> l;
    l.logSuffix = S(" taxonomy product type changes");
    l.read = ChangeSetDecoders::jsonToProductType;
    l.find = [](MiscDao& dao, const QString& v, qint64 id) { return dao.getProductTypeByRemoteId(v, id); };
    l.toModel = ProductTypeRowMapper::toModel;
    l.toCompanion = ProductTypeMapper::toCompanion;
    l.upsert = [](MiscDao& dao, const std::vector<ProductTypesCompanion>& c) { dao.upsertProductTypes(c); };
    l.rename = [](MiscDao& dao, const QString& shop, const ProductType& renamed, const ProductType& old) {
        if (old.name == renamed.name) return;
        // A product type knows just its sub-category, so the category is reached through that row.
        // With "Snacks" under "Food", the rename is limited to products under {"Food", "Snacks"},
        // in that order. If either parent is not stored, the products are left alone.
        const auto sub = dao.getSubCategoryByRemoteId(renamed.vendorId, renamed.subCategoryId);
        if (!sub) return;
        const auto category = dao.getCategoryByRemoteId(renamed.vendorId, sub->categoryId);
        if (!category) return;
        dao.renameProductsAtLevel(shop, MiscDao::TreeLevel::productType, old.name, renamed.name,
                                  {category->name, sub->name});
    };
    return applierOf(std::move(l));
}

// `rename` stays unset, so the check in applierOf passes over it and an attribute's new name
// changes the definition alone.
ChangeApplication::Applier TaxonomyMerge::attributeApplier() {
    Level<AttributeDefinition, AttributeDefinitionRow, AttributeDefinitionsCompanion> l;
    l.logSuffix = S(" taxonomy attribute changes");
    l.read = ChangeSetDecoders::jsonToAttribute;
    l.find = [](MiscDao& dao, const QString& v, qint64 id) { return dao.getAttributeDefinitionByRemoteId(v, id); };
    l.toModel = AttributeDefinitionRowMapper::toModel;
    l.toCompanion = AttributeDefinitionMapper::toCompanion;
    l.upsert = [](MiscDao& dao, const std::vector<AttributeDefinitionsCompanion>& c) {
        dao.upsertAttributeDefinitions(c);
    };
    return applierOf(std::move(l));
}
