/*
 * Reads and edits a shop's own tree of categories, subcategories and product types in the local
 * database, and links its nodes to those of the cloud. Creating a node runs in a transaction that
 * checks the name against its live siblings, then links an existing row, restores a soft-deleted
 * one or inserts a new one. The entry points for writing demand an administrator, except the
 * overloads taking CallerChecked, which join the same make functions after that step. Written rows
 * are marked unsynced, and announcements to the sync hook wait for the commit. Deleting the last
 * product type of a branch also removes the parents it leaves empty.
 */
#include "services/taxonomy/vendor_taxonomy_service.h"

#include <QDebug>
#include <QUuid>

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/misc_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "database/mappers/taxonomy_mapper.h"
#include "services/session/database_service.h"
#include "services/taxonomy/taxonomy_exceptions.h"
#include "utils/clock.h"
#include "utils/error_handler.h"



namespace {

// The sync hook receives these strings as the table of a change, so its receiver depends on their
// exact spelling.
const QString kCategories = QStringLiteral("vendor_categories");
const QString kSubcategories = QStringLiteral("vendor_subcategories");
const QString kProductTypes = QStringLiteral("vendor_product_types");

void log(const QString& line) { qDebug().noquote() << QStringLiteral("[VendorTaxonomyService] ") + line; }

QString quoted(const QString& name) { return u'"' + name + u'"'; }

// Siblings clash on the trimmed name without regard to case.
template <class Row>
const Row* clashing(const std::vector<Row>& siblings, const QString& name, qint64 except = 0) {
    // The result points into `siblings`, so a caller that reads the row must keep the vector in a
    // variable; a temporary will do where the pointer is only tested for null. For example, "
    // Green Tea" and "green tea" share the key "green tea".
    const QString key = name.trimmed().toLower();
    // `except` lets a row keep its own name during an update. Its default of 0 leaves out no
    // stored row, because checkInsertedId refuses ids below 1.
    for (const Row& row : siblings)
        if (row.id != except && row.name.trimmed().toLower() == key) return &row;
    return nullptr;
}

// A stored node taken into the shop's tree again (linked to a cloud node, restored or copied): custom
// unless it names a cloud node, live, and unsynced until the cloud has it.
template <class Row>
void retake(Row& row, std::optional<QString> Row::*cloudId, const std::optional<QString>& id, const QDateTime& at) {
    // Changes the row in memory only, so the caller has to store it afterwards. The member pointer
    // picks the link field of the level at hand: id "42" gives a linked row with isCustom false,
    // and nullopt clears an earlier link and gives isCustom true. Id, remoteId, name, description
    // and createdAt stay as they were.
    row.*cloudId = id;
    row.isCustom = !id;
    row.isDeleted = false;
    row.isSynced = false;
    row.updatedAt = at;
    // An error from an earlier sync attempt says nothing about the row's new state.
    row.syncError = std::nullopt;
}

// An absent text stays absent, but a text of blanks becomes an empty string and not nullopt.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return text->trimmed();
}

// A random UUID needs no round trip to the cloud, so a node can be created offline and still have
// an id of its own.
QString newRemoteId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Throwing here, inside the caller's transaction, keeps a row with an unusable id from being
// announced or returned.
void checkInsertedId(qint64 id) {
    if (id < 1)
        throw AppException(QStringLiteral("Database insert failed: invalid ID returned (%1)").arg(id));
}

// Gives nullopt for an absent text and also for one that is not a number or does not fit into 64
// bits: "17" gives 17, "17a" gives nullopt. Callers therefore cannot tell a missing link from a
// non-numeric one.
std::optional<qint64> wholeNumber(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

VendorTaxonomyService::VendorTaxonomyService(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

// The service does not keep the database alive itself. The returned pointer does so while the
// caller holds it, which is why methods keep it in a local variable for as long as they use a DAO
// reference taken from it.
std::shared_ptr<AppDatabase> VendorTaxonomyService::database() const {
    auto db = m_deps.database.lock();
    if (!db) throw AppException(DatabaseService::kNotInitialized);
    return db;
}

// Without a device clock the timestamps come from the system's local time.
QDateTime VendorTaxonomyService::now() const {
    return m_deps.deviceClock ? m_deps.deviceClock->now() : QDateTime::currentDateTime();
}

// Fails closed: with no hook to ask, the caller counts as not being an administrator.
void VendorTaxonomyService::requireAdministrator() const {
    if (!m_deps.isActiveAdministrator || !m_deps.isActiveAdministrator())
        throw AppException(AppErrorHandler::kForbidden);
}

void VendorTaxonomyService::announce(Database& db, const QString& operation, const QString& table,
                                     qint64 rowId) const {
    // Without a hook there is nobody to tell, and the row's isSynced flag alone records that it
    // still has to go out. Otherwise the hook and the change are captured by value, because the
    // callback may run after the caller's arguments are gone.
    if (!m_deps.onSyncRequired) return;
    // The other terminals and the cloud hear of the change only once it is committed.
    db.afterCommit([hook = m_deps.onSyncRequired, change = TaxonomyChange{operation, table, rowId}] { hook(change); });
}

// ---- Reads -------------------------------------------------------------------------------------

std::vector<VendorCategoryRow> VendorTaxonomyService::getCategories() {
    log(QStringLiteral("Fetching categories for ") + m_deps.vendorId);
    return database()->vendorTaxonomyDao().getCategoriesForVendor(m_deps.vendorId);
}

std::vector<VendorSubcategoryRow> VendorTaxonomyService::getSubcategories(qint64 categoryId) {
    log(QStringLiteral("Fetching subcategories for category %1").arg(categoryId));
    return database()->vendorTaxonomyDao().getSubcategoriesForCategory(m_deps.vendorId, categoryId);
}

std::vector<VendorProductTypeRow> VendorTaxonomyService::getProductTypes(qint64 subcategoryId) {
    log(QStringLiteral("Fetching product types for subcategory %1").arg(subcategoryId));
    return database()->vendorTaxonomyDao().getProductTypesForSubcategory(m_deps.vendorId, subcategoryId);
}

std::vector<VendorSubcategoryRow> VendorTaxonomyService::getAllSubcategories() {
    return database()->vendorTaxonomyDao().getAllSubcategoriesForVendor(m_deps.vendorId);
}

std::vector<VendorProductTypeRow> VendorTaxonomyService::getAllProductTypes() {
    return database()->vendorTaxonomyDao().getAllProductTypesForVendor(m_deps.vendorId);
}

QSet<qint64> VendorTaxonomyService::getProductTypeIdsWithProducts() {
    return database()->vendorTaxonomyDao().getProductTypeIdsUsedByProducts(m_deps.vendorId);
}

// Collects the whole tree as models for one caller. The three levels come as flat lists, not
// nested, and the ids of product types used by products travel beside them.
ShopTree VendorTaxonomyService::getShopTree() {
    const std::shared_ptr<AppDatabase> db = database();
    VendorTaxonomyDao& dao = db->vendorTaxonomyDao();
    ShopTree tree;
    for (const VendorCategoryRow& r : dao.getCategoriesForVendor(m_deps.vendorId))
        tree.categories.push_back(ShopTaxonomyRowMapper::toModel(r));
    for (const VendorSubcategoryRow& r : dao.getAllSubcategoriesForVendor(m_deps.vendorId))
        tree.subcategories.push_back(ShopTaxonomyRowMapper::toModel(r));
    for (const VendorProductTypeRow& r : dao.getAllProductTypesForVendor(m_deps.vendorId))
        tree.productTypes.push_back(ShopTaxonomyRowMapper::toModel(r));
    tree.productTypesInUse = dao.getProductTypeIdsUsedByProducts(m_deps.vendorId);
    return tree;
}

// ---- Categories --------------------------------------------------------------------------------

VendorCategoryRow VendorTaxonomyService::insertOrRestoreCategory(AppDatabase& db, const QString& name,
                                                                 const QDateTime& at) {
    // Relies on the caller for two things it does not check itself: that no live category has this
    // name, and that a transaction is open around the call.
    VendorTaxonomyDao& dao = db.vendorTaxonomyDao();
    const QString trimmed = name.trimmed();
    // Restoring is tried before inserting, so a name deleted earlier comes back under its old id
    // and remoteId instead of as a second row.
    if (auto deleted = dao.getSoftDeletedCategoryByName(m_deps.vendorId, trimmed)) {
        log(QStringLiteral("Restoring soft-deleted category %1 id=%2").arg(quoted(trimmed)).arg(deleted->id));
        // The restored row becomes custom even if it was linked before it was deleted;
        // copyFromGlobalCategory sets the link again afterwards.
        retake(*deleted, &VendorCategoryRow::globalCategoryId, std::nullopt, at);
        dao.updateCategory(*deleted, true);
        return *deleted;
    }
    VendorCategoryRow row;
    row.vendorId = m_deps.vendorId;
    row.remoteId = newRemoteId();
    row.name = trimmed;
    row.isCustom = true;
    row.createdAt = at;
    row.updatedAt = at;
    row.isDeleted = false;
    row.isSynced = false;
    const qint64 id = dao.insertCategory(row);
    checkInsertedId(id);
    log(QStringLiteral("Category %1 created with id=%2").arg(quoted(name)).arg(id));
    // Nothing here writes the new id into `row`, so the stored row is read back for callers that
    // need its id, as makeCategory does for its announcement.
    return dao.getCategoryById(id).value_or(row);
}

// With `syncImmediately` false the category is stored as unsynced but not announced.
VendorCategoryRow VendorTaxonomyService::createCategory(const QString& name, bool syncImmediately) {
    log(QStringLiteral("Creating category %1 for %2").arg(quoted(name), m_deps.vendorId));
    requireAdministrator();
    return makeCategory(name, syncImmediately);
}

// The unnamed CallerChecked argument stands in for the administrator check, which this overload
// skips. Whoever passes it must have settled the permission beforehand. The new category is
// announced without a choice.
VendorCategoryRow VendorTaxonomyService::createCategory(const QString& name, const CallerChecked&) {
    log(QStringLiteral("Creating category %1 for %2").arg(quoted(name), m_deps.vendorId));
    return makeCategory(name, true);
}

VendorCategoryRow VendorTaxonomyService::makeCategory(const QString& name, bool syncImmediately) {
    if (name.trimmed().isEmpty()) throw taxonomy::ValidationException(QStringLiteral("Category name cannot be empty"));
    const auto db = database();
    // The name check and the write share one transaction, so that no other write can slip in
    // between them and take the name.
    return db->connection().transaction([&] {
        // A category that is already linked to the cloud blocks the name just as a custom one
        // does. Linking by name is left to copyFromGlobalCategory.
        if (clashing(db->vendorTaxonomyDao().getCategoriesForVendor(m_deps.vendorId), name))
            throw taxonomy::DuplicateNameException(QStringLiteral("Category %1 already exists").arg(quoted(name)));
        const VendorCategoryRow row = insertOrRestoreCategory(*db, name, now());
        if (syncImmediately) announce(db->connection(), QStringLiteral("CREATE"), kCategories, row.id);
        return row;
    });
}

// Brings a cloud category into the shop in one of three ways: a live category of that name with
// the same link is returned untouched, one with another link or none is linked to this id, and
// otherwise a row is restored or inserted and then linked. A custom "drinks" copied from cloud
// category "7" named "Drinks" keeps its id and its spelling and becomes linked to "7".
VendorCategoryRow VendorTaxonomyService::copyFromGlobalCategory(const QString& globalCategoryId, const QString& name) {
    log(QStringLiteral("Copying global category %1 for %2").arg(quoted(name), m_deps.vendorId));
    requireAdministrator();
    if (name.trimmed().isEmpty()) throw taxonomy::ValidationException(QStringLiteral("Category name cannot be empty"));
    const auto db = database();
    VendorTaxonomyDao& dao = db->vendorTaxonomyDao();
    const QDateTime at = now();
    // One transaction: a failed link leaves no custom copy behind.
    return db->connection().transaction([&] {
        // Held in a variable because `found` points into it.
        const auto active = dao.getCategoriesForVendor(m_deps.vendorId);
        if (const VendorCategoryRow* found = clashing(active, name)) {
            // Repeating the same copy writes nothing and announces nothing, so the call can be
            // made again without effect.
            if (found->globalCategoryId == globalCategoryId) {
                log(QStringLiteral("Category %1 already linked — reusing id=%2").arg(quoted(name)).arg(found->id));
                return *found;
            }
            log(QStringLiteral("Linking existing category %1 id=%2 to globalCategoryId=%3")
                    .arg(quoted(found->name))
                    .arg(found->id)
                    .arg(globalCategoryId));
            VendorCategoryRow linked = *found;
            retake(linked, &VendorCategoryRow::globalCategoryId, globalCategoryId, at);
            dao.updateCategory(linked, true);
            announce(db->connection(), QStringLiteral("UPDATE"), kCategories, linked.id);
            return linked;
        }
        // This step yields a custom row without a link, so retake and a second update are needed
        // before it counts as a copy of the cloud category. The receiver still hears of one
        // CREATE, also where a deleted row was restored.
        VendorCategoryRow copy = insertOrRestoreCategory(*db, name, at);
        retake(copy, &VendorCategoryRow::globalCategoryId, globalCategoryId, at);
        dao.updateCategory(copy, true);
        announce(db->connection(), QStringLiteral("CREATE"), kCategories, copy.id);
        return copy;
    });
}

// ---- Sub-categories ----------------------------------------------------------------------------

VendorProductTypeRow VendorTaxonomyService::addCloudProductType(const CloudBranch& branch) {
    log(QStringLiteral("Adding cloud product type %1 for %2").arg(quoted(branch.productTypeName), m_deps.vendorId));
    requireAdministrator();
    const auto db = database();
    VendorTaxonomyDao& dao = db->vendorTaxonomyDao();
    // The steps below open transactions of their own on the same connection, so `transaction` has
    // to accept being called inside another. The outer one ties category, subcategory and product
    // type together as one change.
    return db->connection().transaction([&] {
        std::optional<VendorCategoryRow> category;
        // Matched by cloud id and not by name, so a linked category is found even where the shop's
        // name for it differs from the cloud's.
        for (const VendorCategoryRow& row : dao.getCategoriesForVendor(m_deps.vendorId))
            if (!row.isDeleted && row.globalCategoryId == branch.categoryId) {
                category = row;
                break;
            }
        // No category carries the link yet. The copy may still end in an existing one, since a
        // live category of the same name is linked instead of doubled.
        if (!category) category = copyFromGlobalCategory(branch.categoryId, branch.categoryName);
        std::optional<VendorSubcategoryRow> sub;
        // Searches the whole shop and not just `category`, so a linked subcategory is reused
        // wherever it sits.
        for (const VendorSubcategoryRow& row : dao.getAllSubcategoriesForVendor(m_deps.vendorId))
            if (!row.isDeleted && row.globalSubcategoryId == branch.subcategoryId) {
                sub = row;
                break;
            }
        // The false holds back a separate announcement for the subcategory; the product type
        // created below has its own.
        if (!sub)
            sub = createSubcategory(category->id, branch.subcategoryName, branch.subcategoryDescription,
                                    branch.subcategoryId, false);
        // Passing the cloud id matters: without it, refuseCloudClash could reject the name for
        // matching the very cloud type that is being added.
        return createProductType(branch.productTypeName, sub->id, branch.productTypeDescription,
                                 branch.productTypeId);
    });
}

VendorSubcategoryRow VendorTaxonomyService::createSubcategory(qint64 categoryId, const QString& name,
                                                              const std::optional<QString>& description,
                                                              const std::optional<QString>& globalSubcategoryId,
                                                              bool syncImmediately) {
    log(QStringLiteral("Creating subcategory %1 under category %2 for %3")
            .arg(quoted(name))
            .arg(categoryId)
            .arg(m_deps.vendorId));
    requireAdministrator();
    return makeSubcategory(categoryId, name, description, globalSubcategoryId, syncImmediately);
}

// Skips the administrator check on the word of the caller, like the matching createCategory. It
// makes a custom subcategory, with neither description nor cloud link, and announces it.
VendorSubcategoryRow VendorTaxonomyService::createSubcategory(qint64 categoryId, const QString& name,
                                                              const CallerChecked&) {
    log(QStringLiteral("Creating subcategory %1 under category %2 for %3")
            .arg(quoted(name))
            .arg(categoryId)
            .arg(m_deps.vendorId));
    return makeSubcategory(categoryId, name, std::nullopt, std::nullopt, true);
}

// Shared by both createSubcategory overloads and does no permission check of its own. A cloud id
// changes what a name clash means: without one the clash is an error, with one the existing
// subcategory is linked and returned.
VendorSubcategoryRow VendorTaxonomyService::makeSubcategory(qint64 categoryId, const QString& name,
                                                            const std::optional<QString>& description,
                                                            const std::optional<QString>& globalSubcategoryId,
                                                            bool syncImmediately) {
    if (name.trimmed().isEmpty()) throw taxonomy::ValidationException(QStringLiteral("Subcategory name cannot be empty"));
    const auto db = database();
    VendorTaxonomyDao& dao = db->vendorTaxonomyDao();
    return db->connection().transaction([&] {
        const auto category = dao.getCategoryById(categoryId);
        // A category of another shop gets the same answer as a missing or deleted one, so the
        // error does not reveal that the id exists.
        if (!category || category->isDeleted || category->vendorId != m_deps.vendorId)
            throw taxonomy::NotFoundExc(QStringLiteral("Category not found"));
        const QDateTime at = now();
        const auto siblings = dao.getSubcategoriesForCategory(m_deps.vendorId, categoryId);
        if (const VendorSubcategoryRow* found = clashing(siblings, name)) {
            if (!globalSubcategoryId)
                throw taxonomy::DuplicateNameException(QStringLiteral("Subcategory %1 already exists").arg(quoted(name)));
            log(QStringLiteral("Linking existing subcategory %1 id=%2 to globalSubcategoryId=%3")
                    .arg(quoted(found->name))
                    .arg(found->id)
                    .arg(*globalSubcategoryId));
            // `found` points to a const row, so the changes go into a copy. The copy keeps the
            // name and description the shop already had, and the arguments for both are not used.
            VendorSubcategoryRow linked = *found;
            retake(linked, &VendorSubcategoryRow::globalSubcategoryId, globalSubcategoryId, at);
            dao.updateSubcategory(linked, true);
            return linked;
        }
        const QString trimmed = name.trimmed();
        VendorSubcategoryRow row;
        // The search is bound to this category, so a subcategory of the same name deleted under
        // another category stays deleted.
        if (auto deleted = dao.getSoftDeletedSubcategoryByName(m_deps.vendorId, categoryId, trimmed)) {
            log(QStringLiteral("Restoring soft-deleted subcategory %1 id=%2").arg(quoted(trimmed)).arg(deleted->id));
            row = *deleted;
            retake(row, &VendorSubcategoryRow::globalSubcategoryId, globalSubcategoryId, at);
            dao.updateSubcategory(row, true);
        } else {
            row.vendorId = m_deps.vendorId;
            row.categoryId = categoryId;
            row.remoteId = newRemoteId();
            row.name = trimmed;
            row.description = trimmedOrNone(description);
            // Custom means that no cloud node stands behind the row, so this flag and the link
            // have to be set together, as retake does.
            row.isCustom = !globalSubcategoryId;
            row.globalSubcategoryId = globalSubcategoryId;
            row.createdAt = at;
            row.updatedAt = at;
            row.isDeleted = false;
            row.isSynced = false;
            const qint64 id = dao.insertSubcategory(row);
            checkInsertedId(id);
            // `row` is returned and announced without being read back, so it must take over the
            // new id here.
            row.id = id;
            log(QStringLiteral("Subcategory %1 created with id=%2").arg(quoted(name)).arg(id));
        }
        if (syncImmediately) announce(db->connection(), QStringLiteral("CREATE"), kSubcategories, row.id);
        return row;
    });
}

// ---- Product types -----------------------------------------------------------------------------

void VendorTaxonomyService::refuseCloudClash(AppDatabase& db, const VendorSubcategoryRow& sub,
                                             const QString& name) const {
    // The shop stores the link as text while the cached cloud tree is searched by number. A
    // subcategory with no link, or with one that is not a whole number, has no cloud siblings to
    // compare, and the name passes.
    const auto cloudSub = wholeNumber(sub.globalSubcategoryId);
    if (!cloudSub) return;
    const QString key = name.trimmed().toLower();
    // Compares with the locally cached cloud types, by the same trimmed and lower-cased key that
    // `clashing` uses, so the check also works offline.
    for (const ProductTypeRow& type : db.miscDao().findLiveProductTypesOfSubCategories({*cloudSub}))
        if (type.name.trimmed().toLower() == key)
            throw taxonomy::DuplicateNameException(
                QStringLiteral("Product type %1 already exists in global taxonomy").arg(quoted(name)));
}

VendorProductTypeRow VendorTaxonomyService::createProductType(const QString& name, qint64 subcategoryId,
                                                              const std::optional<QString>& description,
                                                              const std::optional<QString>& globalProductTypeId) {
    log(QStringLiteral("Creating product type %1 under subcategory %2 for %3")
            .arg(quoted(name))
            .arg(subcategoryId)
            .arg(m_deps.vendorId));
    requireAdministrator();
    return makeProductType(name, subcategoryId, description, globalProductTypeId);
}

// For callers that have settled the permission themselves. The type is created as custom, so its
// name is also checked against the cached cloud types.
VendorProductTypeRow VendorTaxonomyService::createProductType(const QString& name, qint64 subcategoryId,
                                                              const CallerChecked&) {
    log(QStringLiteral("Creating product type %1 under subcategory %2 for %3")
            .arg(quoted(name))
            .arg(subcategoryId)
            .arg(m_deps.vendorId));
    return makeProductType(name, subcategoryId, std::nullopt, std::nullopt);
}

// Follows the pattern of makeSubcategory, with two differences: a name without a cloud id must
// also be free in the cloud branch its subcategory is linked to, and the outcome is announced
// without a flag to hold it back.
VendorProductTypeRow VendorTaxonomyService::makeProductType(const QString& name, qint64 subcategoryId,
                                                            const std::optional<QString>& description,
                                                            const std::optional<QString>& globalProductTypeId) {
    if (name.trimmed().isEmpty()) throw taxonomy::ValidationException(QStringLiteral("Product type name cannot be empty"));
    const auto db = database();
    VendorTaxonomyDao& dao = db->vendorTaxonomyDao();
    return db->connection().transaction([&] {
        const auto sub = dao.getSubcategoryById(subcategoryId);
        // Missing, deleted and belonging to another shop all look the same to the caller.
        if (!sub || sub->isDeleted || sub->vendorId != m_deps.vendorId)
            throw taxonomy::NotFoundExc(QStringLiteral("Subcategory not found"));
        const QDateTime at = now();
        const auto siblings = dao.getProductTypesForSubcategory(m_deps.vendorId, subcategoryId);
        // The shop's own siblings come first. With a cloud id, a type entered by hand under the
        // same name is turned into the linked one, so its id stays valid for products that use it.
        if (const VendorProductTypeRow* found = clashing(siblings, name)) {
            if (!globalProductTypeId)
                throw taxonomy::DuplicateNameException(QStringLiteral("Product type %1 already exists").arg(quoted(name)));
            log(QStringLiteral("Linking existing product type %1 id=%2 to globalProductTypeId=%3")
                    .arg(quoted(found->name))
                    .arg(found->id)
                    .arg(*globalProductTypeId));
            VendorProductTypeRow linked = *found;
            retake(linked, &VendorProductTypeRow::globalProductTypeId, globalProductTypeId, at);
            dao.updateProductType(linked, true);
            announce(db->connection(), QStringLiteral("UPDATE"), kProductTypes, linked.id);
            return linked;
        }
        // Done before the search for deleted rows, so a custom type is not restored under a name
        // that the cloud has since taken.
        if (!globalProductTypeId) refuseCloudClash(*db, *sub, name);
        const QString trimmed = name.trimmed();
        VendorProductTypeRow row;
        if (auto deleted = dao.getSoftDeletedProductTypeByName(m_deps.vendorId, subcategoryId, trimmed)) {
            log(QStringLiteral("Restoring soft-deleted product type %1 id=%2").arg(quoted(trimmed)).arg(deleted->id));
            row = *deleted;
            // The restored row takes the link passed in, and nullopt turns a formerly linked type
            // into a custom one.
            retake(row, &VendorProductTypeRow::globalProductTypeId, globalProductTypeId, at);
            dao.updateProductType(row, true);
        } else {
            row.vendorId = m_deps.vendorId;
            row.subcategoryId = subcategoryId;
            row.remoteId = newRemoteId();
            row.name = trimmed;
            row.description = trimmedOrNone(description);
            row.isCustom = !globalProductTypeId;
            row.globalProductTypeId = globalProductTypeId;
            row.createdAt = at;
            row.updatedAt = at;
            row.isDeleted = false;
            row.isSynced = false;
            const qint64 id = dao.insertProductType(row);
            checkInsertedId(id);
            row.id = id;
            log(QStringLiteral("Product type %1 created with id=%2").arg(quoted(name)).arg(id));
        }
        // Reached by restored and inserted rows alike, so a restored type is also announced as
        // CREATE; linking an existing one has returned earlier with UPDATE.
        announce(db->connection(), QStringLiteral("CREATE"), kProductTypes, row.id);
        return row;
    });
}

// Changes name and description but leaves the type's subcategory, cloud link and isCustom flag
// alone. The checks run inside the transaction, against the same state that is then written.
void VendorTaxonomyService::updateProductType(qint64 id, const QString& name,
                                              const std::optional<QString>& description) {
    log(QStringLiteral("Updating product type %1 for %2").arg(id).arg(m_deps.vendorId));
    requireAdministrator();
    const auto db = database();
    VendorTaxonomyDao& dao = db->vendorTaxonomyDao();
    db->connection().transaction([&] {
        auto stored = dao.getProductTypeById(id);
        if (!stored || stored->isDeleted || stored->vendorId != m_deps.vendorId)
            throw taxonomy::NotFoundExc(QStringLiteral("Product type not found"));
        if (name.trimmed().isEmpty()) throw taxonomy::ValidationException(QStringLiteral("Product type name cannot be empty"));
        // Passing `id` leaves the type itself out, so among the shop's siblings "Tea" may become
        // "tea", while a second type named "TEA" would block it.
        if (clashing(dao.getProductTypesForSubcategory(m_deps.vendorId, stored->subcategoryId), name, id))
            throw taxonomy::DuplicateNameException(QStringLiteral("Product type %1 already exists").arg(quoted(name)));
        // If the parent row cannot be found there is no cloud link to follow, and the cloud check
        // is skipped.
        if (const auto sub = dao.getSubcategoryById(stored->subcategoryId)) refuseCloudClash(*db, *sub, name);
        VendorProductTypeRow changed = *stored;
        changed.name = name;
        // An absent description means "keep the stored one"; clearing it takes an empty string.
        if (description) changed.description = description;
        changed.updatedAt = now();
        // The cloud still has the old values, so the row counts as unsynced again and an earlier
        // sync error is dropped.
        changed.isSynced = false;
        changed.syncError = std::nullopt;
        dao.updateProductType(changed, true);
        log(QStringLiteral("Product type %1 updated").arg(id));
        announce(db->connection(), QStringLiteral("UPDATE"), kProductTypes, id);
    });
}

void VendorTaxonomyService::deleteProductType(qint64 id) {
    log(QStringLiteral("Deleting product type %1 for %2").arg(id).arg(m_deps.vendorId));
    requireAdministrator();
    const auto db = database();
    VendorTaxonomyDao& dao = db->vendorTaxonomyDao();
    db->connection().transaction([&] {
        const auto stored = dao.getProductTypeById(id);
        if (!stored || stored->vendorId != m_deps.vendorId) throw taxonomy::NotFoundExc(QStringLiteral("Product type not found"));
        // Counted inside the transaction, so the number belongs to the same state as the delete. A
        // single product is enough to refuse.
        const qint64 inUse = dao.countProductsUsingProductType(m_deps.vendorId, id);
        if (inUse >= 1)
            throw taxonomy::ConstraintViolationException(
                QStringLiteral("Cannot delete product type with %1 products. Delete products first.").arg(inUse));
        // Must come before cascadeFrom, which looks at the product types that are left; otherwise
        // this one would keep its subcategory alive.
        dao.softDeleteProductType(id);
        log(QStringLiteral("Product type %1 deleted").arg(id));
        announce(db->connection(), QStringLiteral("DELETE"), kProductTypes, id);
        cascadeFrom(*db, stored->subcategoryId);
    });
}

// Walks upward from a subcategory and stops at the first level that still has children. If product
// type 21 was the last in subcategory 8, and 8 the last in category 3, both 8 and 3 go; with
// another subcategory 9 under category 3, only 8 goes. It runs in the caller's transaction, and
// linked nodes are removed in the same way as custom ones.
void VendorTaxonomyService::cascadeFrom(AppDatabase& db, qint64 subcategoryId) {
    VendorTaxonomyDao& dao = db.vendorTaxonomyDao();
    if (!dao.getProductTypesForSubcategory(m_deps.vendorId, subcategoryId).empty()) return;
    const auto sub = dao.getSubcategoryById(subcategoryId);
    if (!sub) return;
    log(QStringLiteral("Cascading delete: Subcategory %1 is now empty. Soft deleting.").arg(sub->id));
    dao.softDeleteSubcategory(sub->id);
    announce(db.connection(), QStringLiteral("DELETE"), kSubcategories, sub->id);
    // The subcategory has to be soft-deleted by now, or it would itself count as a remaining child
    // of the category.
    if (!dao.getSubcategoriesForCategory(m_deps.vendorId, sub->categoryId).empty()) return;
    const auto category = dao.getCategoryById(sub->categoryId);
    if (!category) return;
    log(QStringLiteral("Cascading delete: Category %1 is now empty. Soft deleting.").arg(category->id));
    dao.softDeleteCategory(category->id);
    // Each removed level gets its own announcement, queued after that of its child.
    announce(db.connection(), QStringLiteral("DELETE"), kCategories, category->id);
}
