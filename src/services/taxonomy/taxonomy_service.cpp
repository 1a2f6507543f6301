#include "services/taxonomy/taxonomy_service.h"

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "services/session/database_service.h"
#include "utils/app_exception.h"

TaxonomyService::TaxonomyService(BooksSession session) : m_session(std::move(session)) {}

std::shared_ptr<AppDatabase> TaxonomyService::openDatabase() const {
    try {
        return m_session.database();
    } catch (const AppException& e) {
        if (e.message() == DatabaseService::kNotInitialized) return nullptr;
        throw;
    }
}

// ---- Readiness ---------------------------------------------------------------------------------

bool TaxonomyService::waitForSelectedTaxonomy(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    return m_readyChanged.wait_for(lock, limit, [this] { return m_selectedReady; });
}

bool TaxonomyService::isSelectedTaxonomyReady() const {
    std::lock_guard lock(m_mutex);
    return m_selectedReady;
}

void TaxonomyService::markSelectedReady() {
    {
        std::lock_guard lock(m_mutex);
        if (m_selectedReady) return;
        m_selectedReady = true;
    }
    m_readyChanged.notify_all();
}

bool TaxonomyService::categoriesLoaded() const {
    std::lock_guard lock(m_mutex);
    return m_categoriesLoaded;
}

void TaxonomyService::checkLocalTaxonomy() {
    const auto db = openDatabase();
    const QString vendorId = m_session.vendorId();
    if (!db || vendorId.isEmpty()) return;
    if (!isSelectedTaxonomyReady() && !db->vendorTaxonomyDao().getAllSubcategoriesForVendor(vendorId).empty())
        markSelectedReady();
    if (!categoriesLoaded() && !db->miscDao().getCategories(vendorId).empty()) {
        std::lock_guard lock(m_mutex);
        m_categoriesLoaded = true;
    }
}

// ---- The shop's own tree -----------------------------------------------------------------------

std::vector<Category> TaxonomyService::getLocalCategories() {
    const auto db = openDatabase();
    if (!db) return {};
    const QString vendorId = m_session.vendorId();
    std::vector<Category> out;
    for (const VendorCategoryRow& row : db->vendorTaxonomyDao().getCategoriesForVendor(vendorId)) {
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
    const QString vendorId = m_session.vendorId();
    std::vector<SubCategory> out;
    for (const VendorSubcategoryRow& row : db->vendorTaxonomyDao().getAllSubcategoriesForVendor(vendorId)) {
        SubCategory s;
        s.vendorId = vendorId;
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
    const QString vendorId = m_session.vendorId();
    std::vector<ProductType> out;
    for (const VendorProductTypeRow& row :
         db->vendorTaxonomyDao().getProductTypesForSubcategory(vendorId, subCategoryId)) {
        ProductType t;
        t.vendorId = row.vendorId;
        t.remoteId = row.id;
        t.subCategoryId = subCategoryId;
        t.name = row.name;
        t.description = row.description;
        out.push_back(std::move(t));
    }
    return out;
}
