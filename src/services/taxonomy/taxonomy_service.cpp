/*
 * Holds the readiness flags and their listeners, and reads the shop's own tree and the cached
 * cloud tree out of the vendor's database. Each read opens the database through one helper, which
 * answers null while none is initialized, and then turns DAO rows into models. The local checks
 * look at what is already stored and raise the flags from it. One mutex guards the flags and the
 * listener map; it is released before listeners run, so a listener may call back into the service.
 */
#include "services/taxonomy/taxonomy_service.h"

#include <QDebug>

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "database/mappers/taxonomy_mapper.h"
#include "services/session/database_service.h"
#include "services/taxonomy/taxonomy_cloud_client.h"
#include "utils/app_exception.h"
#include "utils/clock.h"

TaxonomyService::TaxonomyService(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

// Only the "not initialized" failure becomes null, which callers treat as having no data. Any
// other AppException is passed on, so a real database fault is not mistaken for an empty shop.
std::shared_ptr<AppDatabase> TaxonomyService::openDatabase() const {
    try {
        return m_deps.session.database();
    } catch (const AppException& e) {
        // The failure is recognised by its message text, so the session must throw exactly this
        // constant for the null answer to work.
        if (e.message() == DatabaseService::kNotInitialized) return nullptr;
        throw;
    }
}

QDateTime TaxonomyService::deviceNow() const {
    return m_deps.deviceClock ? m_deps.deviceClock->now() : QDateTime::currentDateTime();
}

bool TaxonomyService::online() const { return m_deps.cloud && m_deps.cloud->isOnline(); }

// ---- Readiness ---------------------------------------------------------------------------------

bool TaxonomyService::waitForSelectedTaxonomy(std::chrono::milliseconds limit) {
    // The predicate is tested before waiting and after each wake-up, so a call made once the flag
    // is set returns at once and a spurious wake-up does not end the wait. On timeout the flag's
    // current value is returned.
    std::unique_lock lock(m_mutex);
    return m_readyChanged.wait_for(lock, limit, [this] { return m_selectedReady; });
}

bool TaxonomyService::isSelectedTaxonomyReady() const {
    std::lock_guard lock(m_mutex);
    return m_selectedReady;
}

void TaxonomyService::markSelectedReady() {
    {
        // The flag changes under the lock, so a waiter cannot miss it between its test and its
        // sleep. The block ends before the notifications because std::mutex is not recursive: a
        // listener calling isSelectedTaxonomyReady() would otherwise deadlock.
        std::lock_guard lock(m_mutex);
        if (m_selectedReady) return;
        m_selectedReady = true;
    }
    m_readyChanged.notify_all();
    notifyListeners();
}

bool TaxonomyService::categoriesLoaded() const {
    std::lock_guard lock(m_mutex);
    return m_categoriesLoaded;
}

// There is no early return as in markSelectedReady(), so listeners are called each time, even when
// the flag was already set.
void TaxonomyService::setCategoriesLoaded() {
    {
        std::lock_guard lock(m_mutex);
        m_categoriesLoaded = true;
    }
    notifyListeners();
}

int TaxonomyService::addListener(std::function<void()> listener) {
    std::lock_guard lock(m_mutex);
    // Ids start at 1 and only grow, so a removed listener's id is not given to a later one.
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

// An unknown id is ignored. A notification round that has already taken its copy may still call
// the listener once after this returns, so what it captures must outlive that.
void TaxonomyService::removeListener(int id) {
    std::lock_guard lock(m_mutex);
    m_listeners.erase(id);
}

void TaxonomyService::notifyListeners() {
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard lock(m_mutex);
        // The copy lets a listener add or remove listeners during the round without invalidating
        // the iteration; such changes count from the next round. The map is ordered by id, so
        // listeners run in the order they were added.
        for (const auto& [id, listener] : m_listeners) listeners.push_back(listener);
    }
    for (const auto& listener : listeners) listener();
}

void TaxonomyService::checkLocalCategories() {
    // The flag is never lowered here, so once it is set the database need not be asked again.
    if (categoriesLoaded()) return;
    const auto db = openDatabase();
    const QString vendor = vendorId();
    if (!db || vendor.isEmpty()) return;
    if (!db->miscDao().getCategories(vendor).empty()) setCategoriesLoaded();
}

void TaxonomyService::checkLocalTaxonomy() {
    const auto db = openDatabase();
    const QString vendor = vendorId();
    if (!db || vendor.isEmpty()) return;
    if (!isSelectedTaxonomyReady() && !db->vendorTaxonomyDao().getAllSubcategoriesForVendor(vendor).empty())
        markSelectedReady();
    checkLocalCategories();
}

// The key starts with the vendor, so each vendor on this terminal has its own cursor: "v1" gives
// "v1_last_taxonomy_sync_time".
QString TaxonomyService::lastTaxonomySyncKey() const { return vendorId() + kSyncTimeSuffix; }

// ---- The shop's own tree -----------------------------------------------------------------------

std::vector<Category> TaxonomyService::getLocalCategories() {
    const auto db = openDatabase();
    if (!db) return {};
    std::vector<Category> out;
    for (const VendorCategoryRow& row : db->vendorTaxonomyDao().getCategoriesForVendor(vendorId())) {
        Category c;
        c.vendorId = row.vendorId;
        c.remoteId = row.id;
        c.name = row.name;
        c.description = row.description;
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<SubCategory> TaxonomyService::getSelectedSubCategories() {
    const auto db = openDatabase();
    if (!db) return {};
    const QString vendor = vendorId();
    std::vector<SubCategory> out;
    for (const VendorSubcategoryRow& row : db->vendorTaxonomyDao().getAllSubcategoriesForVendor(vendor)) {
        SubCategory s;
        s.vendorId = vendor;
        s.remoteId = row.id;
        s.categoryId = row.categoryId;
        s.name = row.name;
        s.description = row.description;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<SubCategory> TaxonomyService::getLocalSubCategoriesOfCategory(qint64 categoryId) {
    const auto db = openDatabase();
    if (!db) return {};
    const QString vendor = vendorId();
    std::vector<SubCategory> out;
    for (const VendorSubcategoryRow& row : db->vendorTaxonomyDao().getSubcategoriesForCategory(vendor, categoryId)) {
        SubCategory s;
        s.vendorId = vendor;
        s.remoteId = row.id;
        s.categoryId = row.categoryId;
        s.name = row.name;
        s.description = row.description;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<ProductType> TaxonomyService::getProductTypesForSubCategory(qint64 subCategoryId) {
    const auto db = openDatabase();
    if (!db) return {};
    std::vector<ProductType> out;
    for (const VendorProductTypeRow& row :
         db->vendorTaxonomyDao().getProductTypesForSubcategory(vendorId(), subCategoryId)) {
        ProductType t;
        t.vendorId = row.vendorId;
        t.remoteId = row.id;
        // The parent id comes from the argument, since the query was already limited to that
        // sub-category.
        t.subCategoryId = subCategoryId;
        t.name = row.name;
        t.description = row.description;
        out.push_back(std::move(t));
    }
    return out;
}

// ---- The cached cloud tree ---------------------------------------------------------------------

namespace {
// Model appears only in the return type and cannot be deduced, so callers name it; Row and Map
// follow from the arguments. The rows' order is kept.
template <class Model, class Row, class Map>
std::vector<Model> mapped(const std::vector<Row>& rows, Map map) {
    std::vector<Model> out;
    out.reserve(rows.size());
    for (const Row& row : rows) out.push_back(map(row));
    return out;
}
} // namespace

std::vector<Category> TaxonomyService::getGlobalCategories() {
    const auto db = openDatabase();
    if (!db) return {};
    return mapped<Category>(db->miscDao().getCategories(vendorId()), CategoryRowMapper::toModel);
}

std::vector<SubCategory> TaxonomyService::getAllLocalSubCategories() {
    const auto db = openDatabase();
    if (!db) return {};
    return mapped<SubCategory>(db->miscDao().getSubCategories(vendorId()), SubCategoryRowMapper::toModel);
}

std::vector<ProductType> TaxonomyService::getAllLocalProductTypes() {
    const auto db = openDatabase();
    if (!db) return {};
    return mapped<ProductType>(db->miscDao().getProductTypes(vendorId()), ProductTypeRowMapper::toModel);
}
