/*
 * Merges a shop's categories, subcategories and product types with one shared routine. A Level
 * supplies what differs between them: JSON names, lookups, links to the parent and stored calls.
 * applierOf builds a MergeFamily from it and runs applyFamily, with Node as the common form
 * between JSON and the rows. Parents travel by remote id and are stored by local row id, so a
 * parent has to be stored before its children are applied: categories first, then subcategories,
 * then product types.
 */
#include "services/merge/shop_taxonomy_merge.h"

#include <QDebug>
#include <cmath>

#include "database/app_database.h"
#include "database/core/database_error.h"
#include "database/daos/vendor_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "database/mappers/vendor_mapper.h"
#include "models/record_json.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/family_merge.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };
using Node = ShopTaxonomyMerge::Node;

// What differs between the three levels.
template <class Row>
struct Level {
    QString parentKey; // "" for categories
    // The JSON name of the level's global id, handed to the decoder together with parentKey.
    QString globalKey;
    QString logSuffix;
    QString errorPrefix;
    std::function<std::optional<Row>(VendorTaxonomyDao&, const QString& vendorId, const QString& remoteId)> find;
    // The local row id of the parent of that remote id; none when it is not held.
    std::function<std::optional<qint64>(VendorTaxonomyDao&, const QString& vendorId, const QString& remoteId)>
        findParent;
    // The remote id of a stored row's parent.
    std::function<std::optional<QString>(VendorTaxonomyDao&, const Row&)> parentRemoteOf;
    // Reads the global id from the column this level keeps it in; setLinks is its counterpart for
    // writing.
    std::function<std::optional<QString>(const Row&)> globalOf;
    std::function<void(Row&, qint64 parentId, const std::optional<QString>& globalId)> setLinks;
    // The parent's remote id comes as a separate argument because the row holds just a local row
    // id, which means nothing on another terminal.
    std::function<OrderedJson(const Row&, const std::optional<QString>& parentRemoteId)> form;
    std::function<void(VendorTaxonomyDao&, const Row&)> insert;
    std::function<void(VendorTaxonomyDao&, const Row&)> update;
};

// Builds a full row from a node, for storage and for the canonical text. An id of 0 stands for a
// node with no row yet.
template <class Row>
Row rowOf(const Level<Row>& level, const Node& n, qint64 id, qint64 parentId, bool synced) {
    Row r;
    r.id = id;
    r.vendorId = n.vendorId;
    r.remoteId = n.remoteId;
    r.name = n.name;
    r.description = n.description;
    r.isCustom = n.isCustom;
    r.createdAt = n.createdAt;
    r.updatedAt = n.updatedAt;
    r.isDeleted = n.isDeleted;
    r.isSynced = synced;
    // A write replaces the whole row, so a sync error recorded against the earlier version is
    // cleared.
    r.syncError = std::nullopt;
    level.setLinks(r, parentId, n.globalId);
    return r;
}

// The reverse of rowOf. It may need the database, since the parent's remote id has to be looked up
// from the local one.
template <class Row>
Node nodeOf(const Level<Row>& level, VendorTaxonomyDao& dao, const Row& r) {
    Node n;
    n.vendorId = r.vendorId;
    // A row without a remote id gives an empty string, because Node always has one.
    n.remoteId = r.remoteId.value_or(QString());
    n.parentRemoteId = level.parentKey.isEmpty() ? std::nullopt : level.parentRemoteOf(dao, r);
    n.name = r.name;
    n.description = r.description;
    n.isCustom = r.isCustom;
    n.globalId = level.globalOf(r);
    n.createdAt = r.createdAt;
    n.updatedAt = r.updatedAt;
    n.isDeleted = r.isDeleted;
    n.isSynced = r.isSynced;
    return n;
}

// Covers a missing field and an explicit null. An empty string counts as present.
bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// The closure owns the level, and the functions set below refer to it and to the locals of the
// call. That is sound because the family is used up by applyFamily within the same call.
template <class Row>
ChangeApplication::Applier applierOf(Level<Row> level, std::function<void(const Vendor&)> hydrate) {
    return [level = std::move(level), hydrate = std::move(hydrate)](CategoryApplication& app, const QJsonArray& list) {
        // A node without its id or its parent's is nobody's: left out without a word.
        QJsonArray nodes;
        for (const QJsonValue& element : list) {
            // toObject gives an empty object for an element of another type, which would look like
            // a node without an id. The isObject test keeps such elements in the list for
            // applyFamily to deal with.
            const QJsonObject o = element.toObject();
            if (element.isObject() &&
                (absent(o.value(S("remoteId"))) || (!level.parentKey.isEmpty() && absent(o.value(level.parentKey)))))
                continue;
            nodes.append(element);
        }
        // Shared with f.write below; it records whether at least one node was stored.
        bool written = false;
        MergeFamily<Node> f;
        f.keyField = S("remoteId");
        f.logSuffix = level.logSuffix;
        f.read = [&level](const QJsonObject& json, const std::function<QDateTime()>& now) {
            return ChangeSetDecoders::jsonToShopTaxonomyNode(json, level.parentKey, level.globalKey, now);
        };
        f.key = [](const Node& n) { return n.remoteId; };
        // Row id and parent id are both 0 and synced is false for either side, so local numbering
        // and sync state cannot make equal nodes differ. The parent takes part through its remote
        // id.
        f.version = [&level](const Node& n) {
            return VersionOrder::Version{n.updatedAt, n.isDeleted, [&level, &n] {
                                             return VersionOrder::canonicalText(
                                                 level.form(rowOf(level, n, 0, 0, false), n.parentRemoteId));
                                         }};
        };
        // The stored row is turned into a Node as well, so both sides are ranked by the same
        // version function.
        f.lookup = [&level](AppDatabase& db, const QString& vendorId,
                            const QString& key) -> std::optional<StoredVersion<Node>> {
            VendorTaxonomyDao& dao = db.vendorTaxonomyDao();
            const auto row = level.find(dao, vendorId, key);
            if (!row) return std::nullopt;
            return StoredVersion<Node>{row->id, row->isSynced, nodeOf(level, dao, *row)};
        };
        f.write = [&](AppDatabase& db, const Node& n, qint64 rowId, bool synced) {
            VendorTaxonomyDao& dao = db.vendorTaxonomyDao();
            // Stays 0 for categories, whose setLinks ignores it.
            qint64 parentId = 0;
            if (!level.parentKey.isEmpty()) {
                // Nodes lacking the parent field were filtered out above, which is why the id is
                // read here without a test.
                const auto parent = level.findParent(dao, n.vendorId, *n.parentRemoteId);
                if (!parent) {
                    qDebug().noquote() << "SyncService: [MERGE] Skipped " + app.category() + " record " + n.remoteId +
                                              ": its parent " + *n.parentRemoteId + " is not held here";
                    // Leaves this node out without an error, so the other nodes still go on and
                    // written is not set by it.
                    return;
                }
                parentId = *parent;
            }
            const Row row = rowOf(level, n, rowId, parentId, synced);
            try {
                // A positive rowId is the row found by lookup; otherwise the node is new and is
                // inserted.
                if (rowId > 0)
                    level.update(dao, row);
                else
                    level.insert(dao, row);
            } catch (const DatabaseException& e) {
                qDebug().noquote() << level.errorPrefix + e.message();
                // Logged for the level's name, then passed on unchanged, so the caller still
                // learns that the write failed.
                throw;
            }
            // Reached only once the insert or update has gone through.
            written = true;
        };
        // Reads the row again and changes one flag on a copy, so the other columns, a recorded
        // sync error among them, keep their values. The row is found by remote id, which leaves
        // rowId unused.
        f.markSynced = [&level](AppDatabase& db, const Node& stored, qint64 rowId) {
            VendorTaxonomyDao& dao = db.vendorTaxonomyDao();
            const auto row = level.find(dao, stored.vendorId, stored.remoteId);
            if (!row) return;
            Row synced = *row;
            synced.isSynced = true;
            (void)rowId;
            level.update(dao, synced);
        };
        applyFamily(app, nodes, f);

        // Hydration follows a real write only; skipped nodes and mere sync marks do not ask for
        // it. It also needs the shop's profile to be held here.
        if (written && hydrate) {
            if (const auto profile = app.db().vendorDao().getVendorById(app.vendorId()))
                hydrate(VendorRowMapper::toModel(*profile));
        }
    };
}

// The parent is a category, resolved in both directions: findParent goes from remote id to row id
// for writing, parentRemoteOf from row id to remote id for comparing.
Level<VendorSubcategoryRow> subcategoryLevel() {
    Level<VendorSubcategoryRow> l;
    l.parentKey = S("categoryRemoteId");
    l.globalKey = S("globalSubcategoryId");
    l.logSuffix = S(" vendor subcategory changes");
    l.errorPrefix = S("SyncService: Error applying vendor subcategory: ");
    l.find = [](VendorTaxonomyDao& d, const QString& v, const QString& id) {
        return d.getSubcategoryByRemoteIdAny(v, id);
    };
    l.findParent = [](VendorTaxonomyDao& d, const QString& v, const QString& id) -> std::optional<qint64> {
        const auto p = d.getCategoryByRemoteIdAny(v, id);
        return p ? std::optional<qint64>(p->id) : std::nullopt;
    };
    // Gives nothing when the category row is missing and also when it has no remote id of its own.
    l.parentRemoteOf = [](VendorTaxonomyDao& d, const VendorSubcategoryRow& r) -> std::optional<QString> {
        const auto p = d.getCategoryById(r.categoryId);
        return p ? p->remoteId : std::nullopt;
    };
    l.globalOf = [](const VendorSubcategoryRow& r) { return r.globalSubcategoryId; };
    l.setLinks = [](VendorSubcategoryRow& r, qint64 parent, const std::optional<QString>& global) {
        r.categoryId = parent;
        r.globalSubcategoryId = global;
    };
    l.form = [](const VendorSubcategoryRow& r, const std::optional<QString>& parent) {
        return ChangeSetEncoders::vendorSubcategoryToJson(r, parent);
    };
    l.insert = [](VendorTaxonomyDao& d, const VendorSubcategoryRow& r) { d.insertSubcategory(r); };
    l.update = [](VendorTaxonomyDao& d, const VendorSubcategoryRow& r) { d.updateSubcategory(r, true); };
    return l;
}

// One level further down: the parent is a subcategory, so a product type finds its place only
// after that subcategory is stored.
Level<VendorProductTypeRow> productTypeLevel() {
    Level<VendorProductTypeRow> l;
    l.parentKey = S("subcategoryRemoteId");
    l.globalKey = S("globalProductTypeId");
    l.logSuffix = S(" vendor product type changes");
    l.errorPrefix = S("SyncService: Error applying vendor product type: ");
    l.find = [](VendorTaxonomyDao& d, const QString& v, const QString& id) {
        return d.getProductTypeByRemoteIdAny(v, id);
    };
    l.findParent = [](VendorTaxonomyDao& d, const QString& v, const QString& id) -> std::optional<qint64> {
        const auto p = d.getSubcategoryByRemoteIdAny(v, id);
        return p ? std::optional<qint64>(p->id) : std::nullopt;
    };
    l.parentRemoteOf = [](VendorTaxonomyDao& d, const VendorProductTypeRow& r) -> std::optional<QString> {
        const auto p = d.getSubcategoryById(r.subcategoryId);
        return p ? p->remoteId : std::nullopt;
    };
    l.globalOf = [](const VendorProductTypeRow& r) { return r.globalProductTypeId; };
    // The row keeps a link to its subcategory alone; the category above is reached through that
    // one.
    l.setLinks = [](VendorProductTypeRow& r, qint64 parent, const std::optional<QString>& global) {
        r.subcategoryId = parent;
        r.globalProductTypeId = global;
    };
    l.form = [](const VendorProductTypeRow& r, const std::optional<QString>& parent) {
        return ChangeSetEncoders::vendorProductTypeToJson(r, parent);
    };
    l.insert = [](VendorTaxonomyDao& d, const VendorProductTypeRow& r) { d.insertProductType(r); };
    l.update = [](VendorTaxonomyDao& d, const VendorProductTypeRow& r) { d.updateProductType(r, true); };
    return l;
}

// parentKey is left empty, and that switches off the parent filter, the parent lookup on writing
// and the one in nodeOf.
Level<VendorCategoryRow> categoryLevel() {
    Level<VendorCategoryRow> l;
    l.globalKey = S("globalCategoryId");
    l.logSuffix = S(" vendor category changes");
    l.errorPrefix = S("SyncService: Error applying vendor category: ");
    l.find = [](VendorTaxonomyDao& d, const QString& v, const QString& id) {
        return d.getCategoryByRemoteIdAny(v, id);
    };
    // Not called while parentKey is empty; it fills the slot so that the level is complete, as
    // does parentRemoteOf below.
    l.findParent = [](VendorTaxonomyDao&, const QString&, const QString&) -> std::optional<qint64> { return 0; };
    l.parentRemoteOf = [](VendorTaxonomyDao&, const VendorCategoryRow&) -> std::optional<QString> {
        return std::nullopt;
    };
    l.globalOf = [](const VendorCategoryRow& r) { return r.globalCategoryId; };
    l.setLinks = [](VendorCategoryRow& r, qint64, const std::optional<QString>& global) {
        r.globalCategoryId = global;
    };
    // A category has no parent to encode, so the second argument is dropped.
    l.form = [](const VendorCategoryRow& r, const std::optional<QString>&) {
        return ChangeSetEncoders::vendorCategoryToJson(r);
    };
    l.insert = [](VendorTaxonomyDao& d, const VendorCategoryRow& r) { d.insertCategory(r); };
    l.update = [](VendorTaxonomyDao& d, const VendorCategoryRow& r) { d.updateCategory(r, true); };
    return l;
}
} // namespace

// Passes an empty callback, so writing categories never asks for hydration by itself.
ChangeApplication::Applier ShopTaxonomyMerge::categoryApplier() { return applierOf(categoryLevel(), {}); }

// The callback is called at most once per run, after the whole list, however many subcategories
// were written.
ChangeApplication::Applier ShopTaxonomyMerge::subcategoryApplier(std::function<void(const Vendor&)> hydrate) {
    return applierOf(subcategoryLevel(), std::move(hydrate));
}

ChangeApplication::Applier ShopTaxonomyMerge::productTypeApplier(std::function<void(const Vendor&)> hydrate) {
    return applierOf(productTypeLevel(), std::move(hydrate));
}
