#pragma once

#include <QJsonObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "models/taxonomy_models.h"
#include "services/common/books_session.h"
#include "services/merge/change_application.h"
#include "services/sync/sync_taxonomy.h"

class AppDatabase;
class Clock;
class Preferences;
class TaxonomyCloudClient;

// The taxonomy as this terminal keeps it: the cloud's tree cached in the vendor's database and kept
// current (the categories paged, the changes since the last run, the cloud nodes behind the shop's
// own sub-categories), and the shop's own tree as the catalogue screens read it.
//
// In every shop record handed out here `remoteId` is the shop row's local id and the parent id is
// the shop's local parent id, the same ids a stored product keeps as its taxonomy links; records of
// the cloud's tree carry the cloud's ids.
//
// Readiness: the selected taxonomy is ready once something has marked it so (the local check when
// the shop already has sub-categories, or the hydration, whatever its outcome); from then on it stays
// ready for the life of the service. Waiters before that are released together. Listeners hear of
// every change of a flag, of a delta sync that completed and of a hydration that fetched; they are
// called on the thread that made the change, with no lock held.
//
// Every operation is blocking (never on the GUI thread). The cloud steps never throw; without an
// open database the reads answer empty lists.
class TaxonomyService : public SyncTaxonomy, public TaxonomyHydration {
public:
    struct Dependencies {
        // The open database and the signed-in vendor ("" when nobody is signed in).
        BooksSession session;
        // The device's own clock: the delta cursor and the stamps of selected nodes take it.
        const Clock* deviceClock = nullptr;
        Preferences* preferences = nullptr;
        // None: the terminal has no cloud, as if it were always offline.
        std::shared_ptr<TaxonomyCloudClient> cloud;
        std::function<std::optional<QString>()> accessToken;
    };

    static inline const QString kSyncTimeSuffix = QStringLiteral("_last_taxonomy_sync_time");
    static inline const QString kEpochSince = QStringLiteral("1970-01-01T00:00:00");
    // How far back of the previous request's time a delta sync asks, so that a change the cloud
    // stamped a little behind this terminal's clock is not skipped.
    static constexpr qint64 kCursorOverlapSecs = 120;

    explicit TaxonomyService(Dependencies dependencies);

    TaxonomyCloudClient* cloud() const { return m_deps.cloud.get(); }

    // ---- Readiness ----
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
    int addListener(std::function<void()> listener);
    void removeListener(int id);

    // ---- Keeping the cache current ----
    // The cloud nodes behind the vendor's live sub-categories that the cache lacks: all at once
    // through "selected-tree", else one sub-category after another. Marks the selected taxonomy
    // ready whatever comes of it.
    void hydrateSelectedTaxonomy(const Vendor& vendor) override;
    // What the cloud changed since the last run's request (less kCursorOverlapSecs); the cursor
    // moves only when the answer was stored.
    void syncTaxonomyDelta() override;
    // Every cloud category, 100 to a page.
    void syncCategoriesDelta() override;
    // One cloud sub-category (its object as the cloud sent it) cached with its category, product
    // types and attribute definitions, in one transaction. Throws when the object names no category
    // ("Category ID not found for subcategory"), offline, or when the database is not open.
    void selectSubCategory(qint64 subCategoryId, const QJsonObject& subCategory);
    // The preference key of the delta cursor for the signed-in vendor.
    QString lastTaxonomySyncKey() const;

    // ---- The shop's own tree ----
    std::vector<Category> getLocalCategories();                                   // by name
    std::vector<SubCategory> getSelectedSubCategories();                          // stored order
    std::vector<SubCategory> getLocalSubCategoriesOfCategory(qint64 categoryId);  // by name
    std::vector<ProductType> getProductTypesForSubCategory(qint64 subCategoryId); // by name

    // ---- The cached cloud tree of the vendor (live nodes, by name) ----
    std::vector<Category> getGlobalCategories();
    std::vector<SubCategory> getAllLocalSubCategories();
    std::vector<ProductType> getAllLocalProductTypes();
    // The cached sub-categories of a cloud category, fetched and cached first when none are.
    std::vector<SubCategory> loadAndSaveSubcategoriesForCategory(qint64 categoryId);
    std::vector<ProductType> loadAndSaveProductTypesForSubcategory(qint64 subCategoryId);

    // ---- Search over the cached cloud tree (never the cloud) ----
    // {"categories", "subCategories", "productTypes"}: every live product type of each category a
    // name matches anywhere, with the sub-categories and categories above them. Never throws.
    QJsonObject searchTaxonomy(const QString& query);
    static QJsonObject emptySearchAnswer();
    // {"categories", "subCategories"}: every live sub-category a text touches as searchTaxonomy
    // finds them, whether or not a product type stands under it, with their categories. Never throws.
    QJsonObject searchSubcategories(const QString& query);
    bool isOnline() const { return online(); }

    // ---- Custom product types ----
    // Whether `name` is free for a new product type under the cloud sub-category: not a live cached
    // cloud type of it, nor a live shop type of the shop sub-category linked to it (names compared
    // trimmed, ignoring case; `exceptShopTypeId` is left out, for the type being renamed), and then
    // what the cloud answers. Offline, or when the cloud cannot be asked, the name counts as free; an
    // answer whose "unique" is null or missing refuses it. Never throws.
    bool checkProductTypeUniqueness(qint64 subCategoryId, const QString& name,
                                    std::optional<qint64> exceptShopTypeId = std::nullopt);

private:
    std::shared_ptr<AppDatabase> openDatabase() const;
    QString vendorId() const { return m_deps.session.vendorId ? m_deps.session.vendorId() : QString(); }
    QDateTime deviceNow() const;
    bool online() const;
    void notifyListeners();
    void setCategoriesLoaded();
    void checkLocalCategories();
    // "1970-01-01T00:00:00", or the stored cursor less the overlap, in UTC to the second.
    QString sinceValue(const QString& key);
    void hydrateMissing(const std::shared_ptr<AppDatabase>& db, const QString& vendorId,
                        const std::vector<qint64>& missing);
    void hydrateOneByOne(const std::vector<qint64>& ids);
    template <class Model, class Row, class Read, class Fetch>
    std::vector<Model> loadAndSave(qint64 parentId, const QString& parentKey, const QString& bundleKey,
                                   const QString& errorPrefix, Read read, Fetch fetch);

    Dependencies m_deps;
    mutable std::mutex m_mutex; // field lock
    std::condition_variable m_readyChanged;
    bool m_selectedReady = false;
    bool m_categoriesLoaded = false;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 1;
    std::atomic<bool> m_badCursorLogged{false};
};
