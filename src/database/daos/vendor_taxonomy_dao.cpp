/*
 * Keeps a vendor's categories, sub-categories and product types, and the products that refer to
 * them by name and by row id. The three levels share one set of templates: the row type selects
 * the node's schema and parent, and a Level value names the matching product columns. Inserts and
 * updates change the node and its products in one transaction, while the soft deletes touch the
 * node alone. Parents have to be inserted before their children, because a child attaches only
 * products that already link to its parent. Writes that clear the synced mark are picked up by the
 * sync queries until the matching mark call sets it again.
 */
#include "database/daos/vendor_taxonomy_dao.h"

namespace {

const QString kProducts = QStringLiteral("products");

// How a taxonomy level meets the products: the product's name and link columns of the level and,
// below the top level, the product's link to the parent level and the node's parent column.
struct Level {
    QString table;
    QString productName;
    QString productLink;
    QString productParentLink; // empty for categories
};

// The levels form a chain: the productParentLink of one level is the productLink of the level
// above. So vendor_category_id is the category's own link and also the parent link of a
// sub-category, and a renamed product column may need changing in two entries.
const Level kCategoryLevel{QStringLiteral("vendor_categories"), QStringLiteral("category"),
                           QStringLiteral("vendor_category_id"), QString()};
const Level kSubcategoryLevel{QStringLiteral("vendor_subcategories"), QStringLiteral("sub_category"),
                              QStringLiteral("vendor_subcategory_id"), QStringLiteral("vendor_category_id")};
const Level kProductTypeLevel{QStringLiteral("vendor_product_types"), QStringLiteral("product_type"),
                              QStringLiteral("vendor_product_type_id"), QStringLiteral("vendor_subcategory_id")};

// The empty result is what makes the shared code leave out its parent condition for categories.
// The overloads for the lower levels give a plain id, which converts to a filled optional where
// one is expected.
std::optional<qint64> parentOf(const VendorCategoryRow&) { return std::nullopt; }

// The nullable columns a whole-row write sets even where the row holds none.
std::pair<QString, std::optional<QString>> globalLink(const VendorCategoryRow& r) {
    // The column name differs by level, so it travels together with its value; updateNode puts the
    // name into the SQL text and binds the value.
    return {QStringLiteral("global_category_id"), r.globalCategoryId};
}
std::pair<QString, std::optional<QString>> globalLink(const VendorSubcategoryRow& r) {
    return {QStringLiteral("global_subcategory_id"), r.globalSubcategoryId};
}
std::pair<QString, std::optional<QString>> globalLink(const VendorProductTypeRow& r) {
    return {QStringLiteral("global_product_type_id"), r.globalProductTypeId};
}
// A missing text is bound as NULL, while a text that is present but empty stays a text.
SqlValue textOrNull(const std::optional<QString>& v) { return v ? SqlValue(*v) : SqlValue(); }
// The parent is held as its local row id, the same number that products store in their link column
// for that level, so the two can be compared directly.
qint64 parentOf(const VendorSubcategoryRow& row) { return row.categoryId; }
qint64 parentOf(const VendorProductTypeRow& row) { return row.subcategoryId; }

// Adds the quotes and nothing more, so it is meant for the fixed table and column names of this
// file. Values go through placeholders instead.
QString q(const QString& column) { return u'"' + column + u'"'; }

// Products of the vendor that a node of this level holds: those linked to it, and those that carry its
// name under the same parent (a name alone says nothing across parents).
QString heldProducts(const Level& level, SqlParams& params, const QString& vendorId, qint64 id, const QString& name,
                     std::optional<qint64> parentId) {
    // Appends rather than assigns: the caller has already put its SET values in `params`, and
    // those placeholders come first in the statement. The order here, vendor, id, name and then
    // parent, must match the text built below.
    params.insert(params.end(), {vendorId, id, name});
    QString where = QStringLiteral("\"vendor_id\" = ? AND (") + q(level.productLink) + QStringLiteral(" = ? OR (") +
                    q(level.productName) + QStringLiteral(" = ?");
    // For sub-category 7, "Shirts", under category 3, the condition asks for link 7, or for the
    // name "Shirts" together with vendor_category_id 3. A product named "Shirts" under category 5
    // is left alone unless it links to 7.
    if (parentId) {
        where += QStringLiteral(" AND ") + q(level.productParentLink) + QStringLiteral(" = ?");
        params.emplace_back(*parentId);
    }
    // Closes the name-and-parent group and then the OR group. The outer pair keeps the vendor
    // condition in force on both sides of the OR; without it, AND would bind tighter and the name
    // side would match products of other vendors.
    return where + QStringLiteral("))");
}

// The row id alone selects, so the node may belong to any vendor and may be soft-deleted. Callers
// that care have to check the row they get.
template <class Row>
std::optional<Row> byId(Database& db, qint64 id) {
    return sql::selectSingle<Row>(db, QStringLiteral("WHERE \"id\" = ?"), {SqlValue(id)});
}

template <class Row>
std::optional<Row> byRemoteId(Database& db, const QString& vendorId, const QString& remoteId) {
    return sql::selectSingle<Row>(db, QStringLiteral("WHERE \"vendor_id\" = ? AND \"remote_id\" = ?"),
                                  {vendorId, remoteId});
}

// The comparison is strict: a synced row stamped exactly `since` is left out, while an unsynced
// row is returned however old it is. Soft-deleted rows are not filtered, so deletions are
// included.
template <class Row>
std::vector<Row> modifiedSince(Database& db, const QString& vendorId, const QDateTime& since) {
    return sql::select<Row>(db, QStringLiteral("WHERE \"vendor_id\" = ? AND (\"updated_at\" > ? OR \"is_synced\" = 0)"),
                            {vendorId, since});
}

// Soft-deleted nodes are included, since softDeleteNode clears the synced mark and the deletion
// still has to be sent.
template <class Row>
std::vector<Row> unsynced(Database& db, const QString& vendorId) {
    return sql::select<Row>(db, QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_synced\" = 0"), {vendorId});
}

// The statement does not write updated_at, so a node that has just been marked can still come back
// from modifiedSince when its stamp is later than the time asked for. It drops out of unsynced at
// once.
void markSynced(Database& db, const Level& level, const QString& remoteId) {
    db.execute(QStringLiteral("UPDATE ") + q(level.table) +
                   QStringLiteral(" SET \"is_synced\" = 1 WHERE \"remote_id\" = ?"),
               {remoteId}, level.table, ChangeKind::Update);
}

// The node and the product links are written in one transaction, so a failure in either leaves
// neither behind. `member` and `details` serve only the log.
template <class Row>
qint64 insertNode(Database& db, const Level& level, const Row& row, const QString& member, const QString& details) {
    qDebug().noquote() << QStringLiteral("[VendorTaxonomyDao.") + member + QStringLiteral("] Inserting: ") + row.name +
                              QStringLiteral(" (") + details + u')';
    const qint64 id = db.transaction([&]() -> qint64 {
        ColumnMap columns = row.toColumns();
        // The row id is taken out so that the database assigns a fresh one, whatever id the given
        // row carries.
        std::erase_if(columns, [](const ColumnEntry& e) { return e.column->isRowId; });
        const auto failures = validateColumnMap(Row::schema(), columns, true);
        // Thrown inside the transaction and before the insert, so an invalid row leaves no trace.
        if (!failures.empty()) sql::throwInvalid(row.toString(), failures);
        const qint64 newId = sql::insertColumns(db, Row::schema(), columns);
        // A node that arrives already deleted must not collect products.
        if (!row.isDeleted) {
            // The new id is first because it fills the SET placeholder; the vendor and name follow
            // for the WHERE part.
            SqlParams params{newId, row.vendorId, row.name};
            // Only products without a link at this level are taken, so one that already points to
            // another node keeps it.
            QString where = QStringLiteral("\"vendor_id\" = ? AND ") + q(level.productName) +
                            QStringLiteral(" = ? AND ") + q(level.productLink) + QStringLiteral(" IS NULL");
            // Products must already link to the parent, as NULL never equals an id. Say category
            // "Clothing" is inserted and gets id 3: its unlinked products receive
            // vendor_category_id 3, and only then can inserting "Shirts" with categoryId 3 find
            // those whose sub_category is "Shirts". Inserted the other way round, "Shirts" would
            // find none of them.
            if (const std::optional<qint64> parent = parentOf(row)) {
                where += QStringLiteral(" AND ") + q(level.productParentLink) + QStringLiteral(" = ?");
                params.emplace_back(*parent);
            }
            // The table named with this change is products, since those are the rows the statement
            // alters, and not the table of the level.
            db.execute(QStringLiteral("UPDATE \"products\" SET ") + q(level.productLink) +
                           QStringLiteral(" = ? WHERE ") + where,
                       params, kProducts, ChangeKind::Update);
        }
        return newId;
    });
    qDebug().noquote() << QStringLiteral("[VendorTaxonomyDao.") + member + QStringLiteral("] Inserted with id=") +
                              QString::number(id);
    return id;
}

// Reads the stored node before writing it, because products still carry the old name and are found
// by it. The node and its products then change in one transaction. Only a deletion or a new name
// reaches the products.
template <class Row>
void updateNode(Database& db, const Level& level, const Row& row, const QString& member, const QString& noun,
                bool wholeRow) {
    qDebug().noquote() << QStringLiteral("[VendorTaxonomyDao.") + member + QStringLiteral("] Updating ") + noun + u' ' +
                              QString::number(row.id) + QStringLiteral(": ") + row.name;
    db.transaction([&] {
        // The node must be the record's vendor's: a record never writes over another shop's node.
        const auto old = sql::selectSingle<Row>(db, QStringLiteral("WHERE \"id\" = ? AND \"vendor_id\" = ?"),
                                                {SqlValue(row.id), row.vendorId});
        // A node that is missing or belongs to another vendor ends the work here, with nothing
        // written and no error raised.
        if (!old) return;
        const ColumnMap columns = row.toColumns();
        const auto failures = validateColumnMap(Row::schema(), columns, false);
        if (!failures.empty()) sql::throwInvalid(row.toString(), failures);
        sql::updateColumns(db, Row::schema(), columns, QStringLiteral("\"id\" = ? AND \"vendor_id\" = ?"),
                           {SqlValue(row.id), row.vendorId});
        // The update above skips fields that are null, so a description removed in the merged
        // version would keep its old text. This second statement writes the nullable columns
        // explicitly, NULL included.
        if (wholeRow) {
            const auto [globalColumn, global] = globalLink(row);
            // The id alone is enough in this WHERE, since the vendor was checked by the read at
            // the start of the same transaction.
            db.execute(QStringLiteral("UPDATE ") + q(level.table) + QStringLiteral(" SET \"description\" = ?, ") +
                           q(globalColumn) + QStringLiteral(" = ?, \"sync_error\" = ? WHERE \"id\" = ?"),
                       {textOrNull(row.description), textOrNull(global), textOrNull(row.syncError), SqlValue(row.id)},
                       level.table, ChangeKind::Update);
        }

        SqlParams params;
        // Tests the incoming state, not a change of state, so a node that was already deleted has
        // its products detached again. Deletion is tested before the name, so a record that is
        // both renamed and deleted sends its products to "General" and not to the new name.
        if (row.isDeleted) {
            params = {QStringLiteral("General")};
            // Uses the stored name and parent, not the incoming ones, as that is what the products
            // still hold. For a sub-category the parameters end up as "General", vendor, id, old
            // name, parent id.
            const QString where = heldProducts(level, params, row.vendorId, row.id, old->name, parentOf(*old));
            // Only this level's name and link are reset; the product's columns for the other
            // levels stay as they are.
            db.execute(QStringLiteral("UPDATE \"products\" SET ") + q(level.productName) + QStringLiteral(" = ?, ") +
                           q(level.productLink) + QStringLiteral(" = NULL WHERE ") + where,
                       params, kProducts, ChangeKind::Update);
        } else if (row.name != old->name) {
            // The id is bound twice, here for SET and again by heldProducts for the match.
            // Renaming node 7 from "Shirts" to "Tops" binds "Tops", 7, vendor, 7, "Shirts" and
            // then the parent, if there is one. Products that matched by name alone gain the link
            // as well.
            params = {row.name, row.id};
            const QString where = heldProducts(level, params, row.vendorId, row.id, old->name, parentOf(*old));
            db.execute(QStringLiteral("UPDATE \"products\" SET ") + q(level.productName) + QStringLiteral(" = ?, ") +
                           q(level.productLink) + QStringLiteral(" = ? WHERE ") + where,
                       params, kProducts, ChangeKind::Update);
        }
    });
    qDebug().noquote() << QStringLiteral("[VendorTaxonomyDao.") + member + QStringLiteral("] Update complete");
}

// The companion type decides which table is written. Only the three fields set here change and the
// rest of the node is kept. Products are not touched, unlike an update with a deleted row, so a
// caller that wants them moved to "General" has to go through updateNode.
template <class Companion>
void softDeleteNode(Database& db, qint64 id, const QDateTime& at, const QString& member, const QString& noun) {
    qDebug().noquote() << QStringLiteral("[VendorTaxonomyDao.") + member + QStringLiteral("] Soft deleting ") + noun +
                              u' ' + QString::number(id);
    Companion change;
    change.updatedAt = at;
    change.isDeleted = true;
    // Clearing the mark puts the deletion into the next unsynced list.
    change.isSynced = false;
    sql::update(db, change, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
    qDebug().noquote() << QStringLiteral("[VendorTaxonomyDao.") + member + QStringLiteral("] Soft delete complete");
}

// `parentColumn` is read only when a parent id is given, so categories can pass an empty name for
// it. The name is added to the parameters after the parent because its placeholder comes later.
template <class Row>
std::optional<Row> softDeletedByName(Database& db, const QString& parentColumn, std::optional<qint64> parentId,
                                     const QString& vendorId, const QString& name) {
    QString where = QStringLiteral("WHERE \"vendor_id\" = ?");
    SqlParams params{vendorId};
    if (parentId) {
        where += QStringLiteral(" AND ") + q(parentColumn) + QStringLiteral(" = ?");
        params.emplace_back(*parentId);
    }
    params.emplace_back(name);
    // The same name may have been deleted more than once. With "Shirts" deleted on Monday and
    // another on Friday, the descending order and the limit give Friday's.
    return sql::selectSingle<Row>(
        db, where + QStringLiteral(" AND \"name\" = ? AND \"is_deleted\" = 1 ORDER BY \"updated_at\" DESC LIMIT 1"),
        params);
}

} // namespace

// ---- Look-ups ------------------------------------------------------------------------------------

std::optional<VendorCategoryRow> VendorTaxonomyDao::getCategoryByRemoteIdAny(const QString& vendorId,
                                                                             const QString& remoteId) {
    return byRemoteId<VendorCategoryRow>(conn(), vendorId, remoteId);
}
std::optional<VendorSubcategoryRow> VendorTaxonomyDao::getSubcategoryByRemoteIdAny(const QString& vendorId,
                                                                                   const QString& remoteId) {
    return byRemoteId<VendorSubcategoryRow>(conn(), vendorId, remoteId);
}
std::optional<VendorProductTypeRow> VendorTaxonomyDao::getProductTypeByRemoteIdAny(const QString& vendorId,
                                                                                   const QString& remoteId) {
    return byRemoteId<VendorProductTypeRow>(conn(), vendorId, remoteId);
}
std::optional<VendorCategoryRow> VendorTaxonomyDao::getCategoryById(qint64 id) {
    return byId<VendorCategoryRow>(conn(), id);
}
std::optional<VendorSubcategoryRow> VendorTaxonomyDao::getSubcategoryById(qint64 id) {
    return byId<VendorSubcategoryRow>(conn(), id);
}
std::optional<VendorProductTypeRow> VendorTaxonomyDao::getProductTypeById(qint64 id) {
    return byId<VendorProductTypeRow>(conn(), id);
}

// ---- Sync ----------------------------------------------------------------------------------------

std::vector<VendorCategoryRow> VendorTaxonomyDao::getCategoriesModifiedSince(const QString& vendorId,
                                                                             const QDateTime& since) {
    return modifiedSince<VendorCategoryRow>(conn(), vendorId, since);
}
std::vector<VendorSubcategoryRow> VendorTaxonomyDao::getSubcategoriesModifiedSince(const QString& vendorId,
                                                                                   const QDateTime& since) {
    return modifiedSince<VendorSubcategoryRow>(conn(), vendorId, since);
}
std::vector<VendorProductTypeRow> VendorTaxonomyDao::getProductTypesModifiedSince(const QString& vendorId,
                                                                                  const QDateTime& since) {
    return modifiedSince<VendorProductTypeRow>(conn(), vendorId, since);
}
std::vector<VendorCategoryRow> VendorTaxonomyDao::getUnsyncedCategories(const QString& vendorId) {
    return unsynced<VendorCategoryRow>(conn(), vendorId);
}
std::vector<VendorSubcategoryRow> VendorTaxonomyDao::getUnsyncedSubcategories(const QString& vendorId) {
    return unsynced<VendorSubcategoryRow>(conn(), vendorId);
}
std::vector<VendorProductTypeRow> VendorTaxonomyDao::getUnsyncedProductTypes(const QString& vendorId) {
    return unsynced<VendorProductTypeRow>(conn(), vendorId);
}
void VendorTaxonomyDao::markCategorySynced(const QString& remoteId) { markSynced(conn(), kCategoryLevel, remoteId); }
void VendorTaxonomyDao::markSubcategorySynced(const QString& remoteId) {
    markSynced(conn(), kSubcategoryLevel, remoteId);
}
void VendorTaxonomyDao::markProductTypeSynced(const QString& remoteId) {
    markSynced(conn(), kProductTypeLevel, remoteId);
}

// ---- Live lists ----------------------------------------------------------------------------------

std::vector<VendorCategoryRow> VendorTaxonomyDao::getCategoriesForVendor(const QString& vendorId) {
    return sql::select<VendorCategoryRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 ORDER BY \"name\" ASC"), {vendorId});
}
// No order is asked for here, unlike in the list for a single category, so callers that show these
// rows must sort them.
std::vector<VendorSubcategoryRow> VendorTaxonomyDao::getAllSubcategoriesForVendor(const QString& vendorId) {
    return sql::select<VendorSubcategoryRow>(conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0"),
                                             {vendorId});
}
// `categoryId` is the category's local row id, not its remote id.
std::vector<VendorSubcategoryRow> VendorTaxonomyDao::getSubcategoriesForCategory(const QString& vendorId,
                                                                                 qint64 categoryId) {
    return sql::select<VendorSubcategoryRow>(
        conn(),
        QStringLiteral("WHERE \"vendor_id\" = ? AND \"category_id\" = ? AND \"is_deleted\" = 0 ORDER BY \"name\" ASC"),
        {vendorId, categoryId});
}
// Comes back in no set order, as with the vendor-wide sub-category list.
std::vector<VendorProductTypeRow> VendorTaxonomyDao::getAllProductTypesForVendor(const QString& vendorId) {
    return sql::select<VendorProductTypeRow>(conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0"),
                                             {vendorId});
}
std::vector<VendorProductTypeRow> VendorTaxonomyDao::getProductTypesForSubcategory(const QString& vendorId,
                                                                                   qint64 subcategoryId) {
    return sql::select<VendorProductTypeRow>(
        conn(),
        QStringLiteral(
            "WHERE \"vendor_id\" = ? AND \"subcategory_id\" = ? AND \"is_deleted\" = 0 ORDER BY \"name\" ASC"),
        {vendorId, subcategoryId});
}

// ---- Writes --------------------------------------------------------------------------------------

qint64 VendorTaxonomyDao::insertCategory(const VendorCategoryRow& row) {
    return insertNode(conn(), kCategoryLevel, row, QStringLiteral("insertCategory"),
                      QStringLiteral("vendorId=") + row.vendorId);
}
// row.categoryId must be the local row id of a stored category, since the products are matched
// against that same number.
qint64 VendorTaxonomyDao::insertSubcategory(const VendorSubcategoryRow& row) {
    return insertNode(conn(), kSubcategoryLevel, row, QStringLiteral("insertSubcategory"),
                      QStringLiteral("vendorId=") + row.vendorId + QStringLiteral(", categoryId=") +
                          QString::number(row.categoryId));
}
// Matches products through their sub-category link, so the sub-category must have been inserted,
// and its products attached, before this call.
qint64 VendorTaxonomyDao::insertProductType(const VendorProductTypeRow& row) {
    return insertNode(conn(), kProductTypeLevel, row, QStringLiteral("insertProductType"),
                      QStringLiteral("vendorId=") + row.vendorId + QStringLiteral(", subcategoryId=") +
                          QString::number(row.subcategoryId));
}

void VendorTaxonomyDao::updateCategory(const VendorCategoryRow& row, bool wholeRow) {
    updateNode(conn(), kCategoryLevel, row, QStringLiteral("updateCategory"), QStringLiteral("category"), wholeRow);
}
void VendorTaxonomyDao::updateSubcategory(const VendorSubcategoryRow& row, bool wholeRow) {
    updateNode(conn(), kSubcategoryLevel, row, QStringLiteral("updateSubcategory"), QStringLiteral("subcategory"),
               wholeRow);
}
void VendorTaxonomyDao::updateProductType(const VendorProductTypeRow& row, bool wholeRow) {
    updateNode(conn(), kProductTypeLevel, row, QStringLiteral("updateProductType"), QStringLiteral("product type"),
               wholeRow);
}

void VendorTaxonomyDao::softDeleteCategory(qint64 id) {
    softDeleteNode<VendorCategoriesCompanion>(conn(), id, now(), QStringLiteral("softDeleteCategory"),
                                              QStringLiteral("category"));
}
void VendorTaxonomyDao::softDeleteSubcategory(qint64 id) {
    softDeleteNode<VendorSubcategoriesCompanion>(conn(), id, now(), QStringLiteral("softDeleteSubcategory"),
                                                 QStringLiteral("subcategory"));
}
void VendorTaxonomyDao::softDeleteProductType(qint64 id) {
    softDeleteNode<VendorProductTypesCompanion>(conn(), id, now(), QStringLiteral("softDeleteProductType"),
                                                QStringLiteral("product type"));
}

std::optional<VendorCategoryRow> VendorTaxonomyDao::getSoftDeletedCategoryByName(const QString& vendorId,
                                                                                 const QString& name) {
    // Categories have no parent, so the empty column name is never used and the search covers the
    // whole vendor.
    return softDeletedByName<VendorCategoryRow>(conn(), QString(), std::nullopt, vendorId, name);
}
std::optional<VendorSubcategoryRow>
VendorTaxonomyDao::getSoftDeletedSubcategoryByName(const QString& vendorId, qint64 categoryId, const QString& name) {
    return softDeletedByName<VendorSubcategoryRow>(conn(), QStringLiteral("category_id"), categoryId, vendorId, name);
}
std::optional<VendorProductTypeRow>
VendorTaxonomyDao::getSoftDeletedProductTypeByName(const QString& vendorId, qint64 subcategoryId, const QString& name) {
    return softDeletedByName<VendorProductTypeRow>(conn(), QStringLiteral("subcategory_id"), subcategoryId, vendorId,
                                                   name);
}

// Counts by the link alone: a product that merely carries the type's name, with no link yet, is
// not included.
qint64 VendorTaxonomyDao::countProductsUsingProductType(const QString& vendorId, qint64 productTypeId) {
    return countWhere<ProductRow>(QStringLiteral("\"vendor_id\" = ? AND \"vendor_product_type_id\" = ? AND "
                                                 "\"is_deleted\" = 0 AND \"is_active\" = 1"),
                                  {vendorId, productTypeId});
}

// Reads stored usage rows and not the products themselves, so it can differ from
// getProductTypeIdsUsedByProducts. Rows without a product type are skipped, and the set folds
// repeated ids into one.
QSet<qint64> VendorTaxonomyDao::getProductTypeIdsWithProductsForVendor(const QString& vendorId) {
    QSet<qint64> ids;
    for (const VendorTaxonomyUsageRow& row :
         sql::select<VendorTaxonomyUsageRow>(conn(), QStringLiteral("WHERE \"vendor_id\" = ?"), {vendorId})) {
        if (row.productTypeId) ids.insert(*row.productTypeId);
    }
    return ids;
}

QSet<qint64> VendorTaxonomyDao::getProductTypeIdsUsedByProducts(const QString& vendorId) {
    QSet<qint64> ids;
    // NULL links are filtered out in the query, so each row holds an id to read as an integer.
    // DISTINCT keeps the result to one row per product type, however many products share it.
    const auto rows = conn().query(QStringLiteral("SELECT DISTINCT \"vendor_product_type_id\" FROM \"products\" "
                                                  "WHERE \"vendor_id\" = ? AND \"vendor_product_type_id\" IS NOT NULL "
                                                  "AND \"is_deleted\" = 0 AND \"is_active\" = 1"),
                                   {vendorId});
    for (const auto& row : rows) ids.insert(row.at(0).integer());
    return ids;
}
