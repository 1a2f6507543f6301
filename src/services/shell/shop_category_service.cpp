/*
 * Climbs from a vendor's selected sub-categories to their categories in three look-ups, the ids
 * found by one being the key of the next. All of them go through one database handle, and nothing
 * is kept between calls.
 */
#include "services/shell/shop_category_service.h"

#include <algorithm>

#include "database/daos/misc_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "database/mappers/taxonomy_mapper.h"
#include "services/session/database_service.h"

std::vector<Category> ShopCategoryService::selectedCategories(const QString& vendorId) const {
    // Every step on one file, even if the vendor is switched meanwhile.
    const auto db = m_database.db();
    std::vector<qint64> found;
    for (const VendorSubcategoryRow& row : db->vendorTaxonomyDao().getAllSubcategoriesForVendor(vendorId)) {
        if (!row.globalSubcategoryId) continue;
        bool whole = false;
        const qint64 remoteId = row.globalSubcategoryId->toLongLong(&whole);
        // "12" passes as 12, while "" and "12a" clear the flag and are skipped.
        if (!whole) continue;
        if (const auto sub = db->miscDao().getSubCategoryByRemoteId(vendorId, remoteId)) found.push_back(sub->remoteId);
    }
    if (found.empty()) return {};
    std::vector<qint64> categoryIds;
    for (const SubCategoryRow& sub : db->miscDao().getSubCategoriesByRemoteIds(vendorId, found)) {
        // Keeps each parent once: sub-categories under 7, 7 and 9 ask for {7, 9}.
        if (std::find(categoryIds.begin(), categoryIds.end(), sub.categoryId) == categoryIds.end())
            categoryIds.push_back(sub.categoryId);
    }
    std::vector<Category> categories;
    for (const CategoryRow& row : db->miscDao().getCategoriesByRemoteIds(vendorId, categoryIds))
        categories.push_back(CategoryRowMapper::toModel(row));
    return categories;
}
