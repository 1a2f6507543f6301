#pragma once

#include <QString>
#include <vector>

#include "models/taxonomy_models.h"

class DatabaseService;

// The catalogue categories a shop trades in: those of the cached global tree above the shop's
// selected sub-categories (the terminology takes its wording from them).
class ShopCategoryService {
public:
    explicit ShopCategoryService(DatabaseService& database) : m_database(database) {}

    // In the order the cache lists them. Sub-categories whose global id is empty, not a whole number
    // or not in the cache are passed over. Throws when no database is open or a query fails.
    std::vector<Category> selectedCategories(const QString& vendorId) const;

private:
    DatabaseService& m_database;
};
