#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "models/taxonomy_models.h"
#include "services/books/books_session.h"

class AppDatabase;

// The shop's own taxonomy as the catalogue screens read it, and whether it is ready to be read. In
// every record handed out here `remoteId` is the shop row's local id and the parent id is the
// shop's local parent id, the same ids a stored product keeps as its taxonomy links.
//
// Readiness: the selected taxonomy is ready once something has marked it so (the local check when
// the shop already has sub-categories, or the fetch of the shop's part of the global tree); from
// then on it stays ready for the life of the service. Waiters before that are released together.
//
// The reads are blocking (never on the GUI thread). Without an open database they answer empty
// lists; a failing query is thrown.
class TaxonomyService {
public:
    explicit TaxonomyService(BooksSession session);

    // Blocks until the selected taxonomy is ready or `limit` has passed; true when it is ready.
    bool waitForSelectedTaxonomy(std::chrono::milliseconds limit);
    bool isSelectedTaxonomyReady() const;
    // Marks the selected taxonomy ready and releases every waiter; nothing when it already is.
    void markSelectedReady();

    // Sets the readiness flags from what the database already holds: the selected taxonomy when the
    // shop has live sub-categories, the categories when the global cache holds some of the vendor's.
    // Nothing without an open database or a signed-in vendor.
    void checkLocalTaxonomy();
    bool categoriesLoaded() const;

    // The shop's live categories, by name.
    std::vector<Category> getLocalCategories();
    // The signed-in vendor's live sub-categories, in stored order.
    std::vector<SubCategory> getSelectedSubCategories();
    // The live product types of one shop sub-category (its local id), by name.
    std::vector<ProductType> getProductTypesForSubCategory(qint64 subCategoryId);

private:
    std::shared_ptr<AppDatabase> openDatabase() const;

    BooksSession m_session;
    mutable std::mutex m_mutex; // field lock
    std::condition_variable m_readyChanged;
    bool m_selectedReady = false;
    bool m_categoriesLoaded = false;
};
