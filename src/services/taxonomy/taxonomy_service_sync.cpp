// The cloud half of TaxonomyService: the delta sync, the category pages, the hydration of the shop's
// selected sub-categories and the loads on demand.
#include <QDebug>
#include <QJsonArray>
#include <cmath>
#include <future>
#include <set>

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "database/mappers/taxonomy_mapper.h"
#include "services/session/database_service.h"
#include "services/taxonomy/taxonomy_cache_writer.h"
#include "services/taxonomy/taxonomy_cloud_client.h"
#include "services/taxonomy/taxonomy_service.h"
#include "utils/app_exception.h"
#include "utils/error_text.h"
#include "utils/preferences.h"

namespace {

void log(const QString& line) { qDebug().noquote() << line; }

// The stored cursor's form: local time to the millisecond, without a zone.
const QString kCursorFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
// Requests of the per-sub-category hydration in flight at once.
constexpr std::size_t kParallelFetches = 4;
// A cloud that never sends a short page must not keep the terminal paging for ever.
constexpr int kMaxCategoryPages = 1000;

// Accepts only a JSON number without a fraction: 12 and 12.0 give 12, while 12.5, the string "12",
// null and a missing value give nothing.
std::optional<qint64> wholeNumber(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    return qint64(d);
}

// The category of a single sub-category object: its `categoryId`, else its nested category's id.
qint64 categoryIdOf(const QJsonObject& subCategory) {
    const QJsonValue direct = subCategory.value(QStringLiteral("categoryId"));
    // The nested category is consulted only when categoryId is missing or null. A categoryId that
    // is present but not a whole number goes straight to the throw, even beside a usable nested
    // id: null with a nested 7 gives 7, while "7" with a nested 7 throws.
    if (!direct.isUndefined() && !direct.isNull()) {
        if (const auto id = wholeNumber(direct)) return *id;
    } else {
        // toObject() on a missing or non-object category gives an empty object, so the lookup
        // yields undefined and ends in the throw below.
        const QJsonValue nested = subCategory.value(QStringLiteral("category")).toObject().value(QStringLiteral("id"));
        if (const auto id = wholeNumber(nested)) return *id;
    }
    throw AppException(QStringLiteral("Category ID not found for subcategory"));
}

} // namespace

// ---- Delta sync --------------------------------------------------------------------------------

QString TaxonomyService::sinceValue(const QString& key) {
    // With no preferences, no stored cursor or an unreadable one, the answer is the epoch, which
    // asks for every change. Otherwise the overlap is taken off and the time turned to UTC:
    // 10:00:30.250 stored on a terminal at UTC+2 becomes 09:58:30.250, then 07:58:30. Dropping the
    // milliseconds only moves the start earlier, so no change is lost by it.
    const auto stored = m_deps.preferences ? m_deps.preferences->getString(key) : std::nullopt;
    if (!stored || stored->isEmpty()) return kEpochSince;
    QDateTime at = QDateTime::fromString(*stored, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(*stored, Qt::ISODate);
    if (!at.isValid()) {
        // exchange() returns the earlier value, so the line is logged once in the service's life,
        // even when two threads meet the bad cursor together.
        if (!m_badCursorLogged.exchange(true))
            log(QStringLiteral("[TAXONOMY] The stored taxonomy sync time cannot be read; asking for every change."));
        return kEpochSince;
    }
    return at.addSecs(-kCursorOverlapSecs).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Runs only online, with a token and a signed-in vendor; otherwise it returns without a trace.
// Everything after that sits in one try, so a failed request, a malformed answer or a failed write
// ends in a log line and leaves the cursor where it was.
void TaxonomyService::syncTaxonomyDelta() {
    if (!online()) return;
    const auto token = m_deps.accessToken ? m_deps.accessToken() : std::nullopt;
    if (!token || vendorId().isEmpty()) return;
    try {
        const QString key = lastTaxonomySyncKey();
        const QString since = sinceValue(key);
        // The cursor is the moment the question was asked: whatever the cloud changes while the
        // answer is on its way is in the next answer.
        const QDateTime askedAt = deviceNow();
        const HttpResponse response = m_deps.cloud->get(QStringLiteral("sync"), {{QStringLiteral("since"), since}}, token);
        // get() throws for a status outside 200-299, so this catches the other successes, such as
        // 204, which bring no changes to store. The cursor stays put.
        if (response.statusCode != 200) return;
        if (!response.body.isObject()) throw AppException(QStringLiteral("the answer is not an object"));
        const auto db = openDatabase();
        if (!db) throw AppException(DatabaseService::kNotInitialized);
        TaxonomyCacheWriter::writeBundle(*db, vendorId(), response.body.toObject());
        // This must stay after writeBundle(): if the write throws, the cursor is not moved and the
        // next run asks for the same span again. Moved earlier, a failed write would lose those
        // changes for good.
        if (m_deps.preferences) m_deps.preferences->setString(key, askedAt.toString(kCursorFormat));
        // No flag changes in a delta sync, so listeners have to be told explicitly that the cache
        // is new.
        notifyListeners();
        log(QStringLiteral("Taxonomy delta sync complete."));
    } catch (const std::exception& e) {
        log(QStringLiteral("Taxonomy delta sync error: ") + errorText(e));
    }
}

// Collects all pages in memory and stores them in one bundle. Offline or after a failure it falls
// back to what the cache holds, so categories stored by an earlier run can still set the loaded
// flag.
void TaxonomyService::syncCategoriesDelta() {
    if (!online()) {
        checkLocalCategories();
        return;
    }
    try {
        QJsonArray all;
        // Pages count from 0 and a short page is the last: 230 categories come as 100, 100 and 30,
        // while exactly 200 take a third, empty page to end. fetchCategories() also answers empty
        // on a failure, which ends the loop the same way, and the pages already gathered are still
        // stored.
        for (int page = 0; page < kMaxCategoryPages; ++page) {
            const std::vector<QJsonObject> piece = m_deps.cloud->fetchCategories(page);
            for (const QJsonObject& o : piece) all.append(o);
            if (int(piece.size()) < TaxonomyCloudClient::kCategoryPageSize) break;
        }
        // An empty result may mean a failed first page as well as a cloud without categories, so
        // nothing is written and the loaded flag is left alone.
        if (all.isEmpty()) return;
        const auto db = openDatabase();
        if (!db) throw AppException(DatabaseService::kNotInitialized);
        TaxonomyCacheWriter::writeBundle(*db, vendorId(), QJsonObject{{QStringLiteral("categories"), all}});
        setCategoriesLoaded();
        log(QStringLiteral("[TAXONOMY] syncCategoriesDelta: %1 categories stored.").arg(all.size()));
    } catch (const std::exception& e) {
        log(QStringLiteral("[TAXONOMY] syncCategoriesDelta error: ") + errorText(e));
        checkLocalCategories();
    }
}

// ---- Hydration of the selected taxonomy --------------------------------------------------------

void TaxonomyService::hydrateSelectedTaxonomy(const Vendor& vendor) {
    // Compares the cloud ids linked to the shop's sub-categories with the cache and fetches only
    // the difference. When there is nothing to fetch, or no token to fetch with, it marks the
    // taxonomy ready at once so that waiters are not held up for a request that will not be made.
    const auto db = openDatabase();
    if (!db) return;
    std::vector<qint64> linked;
    for (const VendorSubcategoryRow& row : db->vendorTaxonomyDao().getAllSubcategoriesForVendor(vendor.vendorId)) {
        // A sub-category without a cloud id has nothing to hydrate, and an id that does not parse
        // as a whole number is passed over as well.
        if (!row.globalSubcategoryId) continue;
        bool ok = false;
        const qint64 id = row.globalSubcategoryId->toLongLong(&ok);
        if (ok) linked.push_back(id);
    }
    if (linked.empty()) {
        markSelectedReady();
        return;
    }
    std::set<qint64> cached;
    for (const SubCategoryRow& row : db->miscDao().getSubCategoriesByRemoteIdsAny(vendor.vendorId, linked))
        cached.insert(row.remoteId);
    // Each missing id is kept once, in the order first met: links 5, 7, 5, 9 with 7 cached leave 5
    // and 9. Several shop sub-categories may link to one cloud node.
    std::vector<qint64> missing;
    for (const qint64 id : linked)
        if (!cached.count(id) && std::find(missing.begin(), missing.end(), id) == missing.end()) missing.push_back(id);
    if (missing.empty()) {
        log(QStringLiteral("[TAXONOMY] All selected subcategories already have local metadata."));
        markSelectedReady();
        return;
    }
    if (!online()) {
        log(QStringLiteral("[TAXONOMY] Offline — will hydrate selected taxonomy on next sync."));
        // Offline, readiness rests on the signed-in vendor's own sub-categories: the shop's tree
        // can be read without the cloud nodes. The missing ids are not remembered; the next run
        // works them out again.
        if (!getSelectedSubCategories().empty()) markSelectedReady();
        return;
    }
    if (!m_deps.accessToken || !m_deps.accessToken()) {
        markSelectedReady();
        return;
    }
    // Failures derived from std::exception are caught and logged inside, so the readiness mark
    // below is reached even when neither route fetched anything.
    hydrateMissing(db, vendor.vendorId, missing);
    markSelectedReady();
    // markSelectedReady() is silent when the flag was already set, so this call is what announces
    // the new nodes on a later hydration. On the first one listeners are called twice.
    notifyListeners();
}

// Tries one bulk request for all ids and turns to one request per sub-category when that fails in
// any way: a status other than 200, an exception, or an answer that cannot be stored.
void TaxonomyService::hydrateMissing(const std::shared_ptr<AppDatabase>& db, const QString&,
                                     const std::vector<qint64>& missing) {
    // The ids travel as one comma-separated parameter, for example "5,9".
    QStringList ids;
    for (const qint64 id : missing) ids << QString::number(id);
    log(QStringLiteral("[TAXONOMY] Hydrating %1 missing selected subcategories via bulk endpoint...").arg(missing.size()));
    try {
        const HttpResponse response = m_deps.cloud->get(QStringLiteral("selected-tree"),
                                                        {{QStringLiteral("ids"), ids.join(QLatin1Char(','))}},
                                                        m_deps.accessToken());
        if (response.statusCode == 200) {
            // Thrown on purpose inside the try: the catch below logs it and starts the fallback.
            if (!response.body.isObject()) throw AppException(QStringLiteral("the answer is not an object"));
            TaxonomyCacheWriter::writeBundle(*db, vendorId(), response.body.toObject());
            log(QStringLiteral("[TAXONOMY] Bulk hydration complete."));
        } else {
            // Reached only for a success status other than 200, since get() throws for the rest
            // and those go through the catch.
            log(QStringLiteral("[TAXONOMY] Bulk endpoint unavailable (%1), falling back to per-subcategory hydration.")
                    .arg(response.statusCode));
            hydrateOneByOne(missing);
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("[TAXONOMY] hydrateSelectedTaxonomy error: ") + errorText(e) +
            QStringLiteral(". Falling back to legacy."));
        // An exception raised inside a catch block is not caught by the same try, so the fallback
        // needs its own to keep a failure from reaching the caller.
        try {
            hydrateOneByOne(missing);
        } catch (const std::exception& again) {
            log(QStringLiteral("[TAXONOMY] Legacy fallback also failed: ") + errorText(again));
        }
    }
}

// Works in two phases: the sub-category objects are fetched in parallel batches, then each is
// completed and stored one after another on the calling thread. Ten ids go out in batches of 4, 4
// and 2.
void TaxonomyService::hydrateOneByOne(const std::vector<qint64>& ids) {
    // One slot per id, at the same index; a slot left empty means that id could not be fetched and
    // is skipped when storing.
    std::vector<std::optional<QJsonObject>> answers(ids.size());
    for (std::size_t start = 0; start < ids.size(); start += kParallelFetches) {
        std::vector<std::future<std::optional<QJsonObject>>> inFlight;
        for (std::size_t i = start; i < std::min(ids.size(), start + kParallelFetches); ++i) {
            // launch::async forces a thread of its own; a deferred task would run only at get(),
            // one at a time. The id is captured by value because the loop variable moves on while
            // the task runs.
            inFlight.push_back(std::async(std::launch::async, [this, id = ids[i]]() -> std::optional<QJsonObject> {
                // Caught inside the task, because an exception would otherwise come out of get()
                // and abandon the answers of all the other ids.
                try {
                    const HttpResponse r = m_deps.cloud->get(QStringLiteral("subcategories/") + QString::number(id));
                    if (r.statusCode != 200 || !r.body.isObject()) return std::nullopt;
                    return r.body.toObject();
                } catch (const std::exception& e) {
                    log(QStringLiteral("[TAXONOMY] Failed to fetch subcategory %1: ").arg(id) + errorText(e));
                    return std::nullopt;
                }
            }));
        }
        // get() waits for each task, so the next batch starts only when the slowest of this one is
        // done. That is what holds the limit on requests in flight, and no task outlives the batch
        // that uses `this`.
        for (std::size_t k = 0; k < inFlight.size(); ++k) answers[start + k] = inFlight[k].get();
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!answers[i]) continue;
        // Each id has its own try, so one sub-category that cannot be completed does not stop
        // those after it.
        try {
            selectSubCategory(ids[i], *answers[i]);
        } catch (const std::exception& e) {
            log(QStringLiteral("[TAXONOMY] Legacy hydration failed for %1: ").arg(ids[i]) + errorText(e));
        }
    }
}

// Gathers everything from the cloud before opening the database, so a throw on the way leaves the
// cache untouched and no transaction waits on the network. The ids used come from the object
// itself.
void TaxonomyService::selectSubCategory(qint64, const QJsonObject& subCategory) {
    TaxonomyCacheWriter::SelectedSubCategory selected;
    selected.categoryCloudId = categoryIdOf(subCategory);
    selected.subCategory = subCategory;
    if (!m_deps.cloud) throw AppException(TaxonomyCloudClient::kOfflineMessage);
    // This fetch throws on failure, while the product type and attribute fetches below answer an
    // empty list. A missing category therefore stops the whole selection, but missing types or
    // attributes do not.
    selected.category = m_deps.cloud->fetchCategory(selected.categoryCloudId);
    const auto subId = wholeNumber(subCategory.value(QStringLiteral("id")));
    if (!subId) throw AppException(QStringLiteral("Taxonomy bundle: \"id\" has a value of the wrong type"));
    selected.productTypes = m_deps.cloud->fetchProductTypes(*subId);
    // A type without a whole-number id gets no attribute request, yet stays in productTypes for
    // the writer to judge.
    for (const QJsonObject& type : selected.productTypes)
        if (const auto typeId = wholeNumber(type.value(QStringLiteral("id"))))
            selected.attributes[*typeId] = m_deps.cloud->fetchAttributeDefinitions(*typeId);
    const auto db = openDatabase();
    if (!db) throw AppException(DatabaseService::kNotInitialized);
    TaxonomyCacheWriter::writeSelected(*db, vendorId(), selected, deviceNow());
}

// ---- Loads on demand ---------------------------------------------------------------------------

template <class Model, class Row, class Read, class Fetch>
std::vector<Model> TaxonomyService::loadAndSave(qint64 parentId, const QString& parentKey, const QString& bundleKey,
                                                const QString& errorPrefix, Read read, Fetch fetch) {
    // Answers from the cache when it holds anything for the parent, so a cached list is not
    // refreshed here. Otherwise it fetches, stores and reads again; offline, on an empty answer or
    // on a failure the result is an empty list, nothing is remembered, and the next call tries
    // again.
    const auto db = openDatabase();
    if (!db) return {};
    const QString vendor = vendorId();
    if (auto cached = read(*db, vendor); !cached.empty()) return cached;
    if (!online()) return {};
    try {
        const std::vector<QJsonObject> fetched = fetch(parentId);
        if (fetched.empty()) return {};
        QJsonArray list;
        // Taken by value because the parent id may have to be added: for parent 12, {"id": 40}
        // becomes {"id": 40, "categoryId": 12}. A parent the cloud did send is kept, even if it
        // differs.
        for (QJsonObject o : fetched) {
            const QJsonValue parent = o.value(parentKey);
            if (parent.isUndefined() || parent.isNull()) o.insert(parentKey, double(parentId));
            list.append(o);
        }
        TaxonomyCacheWriter::writeBundle(*db, vendor, QJsonObject{{bundleKey, list}});
        // Read back from the cache instead of converting the answer, so the first call returns the
        // same rows in the same order as later ones.
        return read(*db, vendor);
    } catch (const std::exception& e) {
        log(errorPrefix + errorText(e));
        return {};
    }
}

std::vector<SubCategory> TaxonomyService::loadAndSaveSubcategoriesForCategory(qint64 categoryId) {
    // Model and Row are named because no argument reveals them; the two lambdas supply the rest.
    // The reading lambda runs before the fetch and again after the write, so it must have no side
    // effects.
    return loadAndSave<SubCategory, SubCategoryRow>(
        categoryId, QStringLiteral("categoryId"), QStringLiteral("subCategories"),
        QStringLiteral("[TAXONOMY] loadAndSaveSubcategoriesForCategory error: "),
        [categoryId](AppDatabase& db, const QString& vendor) {
            std::vector<SubCategory> out;
            for (const SubCategoryRow& row : db.miscDao().getSubCategories(vendor, categoryId))
                out.push_back(SubCategoryRowMapper::toModel(row));
            return out;
        },
        [this](qint64 id) { return m_deps.cloud->fetchSubCategories(id); });
}

std::vector<ProductType> TaxonomyService::loadAndSaveProductTypesForSubcategory(qint64 subCategoryId) {
    // Same path as for sub-categories, one level lower: the parent key is "subCategoryId" and the
    // bundle holds "productTypes".
    return loadAndSave<ProductType, ProductTypeRow>(
        subCategoryId, QStringLiteral("subCategoryId"), QStringLiteral("productTypes"),
        QStringLiteral("[TAXONOMY] loadAndSaveProductTypesForSubcategory error: "),
        [subCategoryId](AppDatabase& db, const QString& vendor) {
            std::vector<ProductType> out;
            for (const ProductTypeRow& row : db.miscDao().getProductTypes(vendor, subCategoryId))
                out.push_back(ProductTypeRowMapper::toModel(row));
            return out;
        },
        [this](qint64 id) { return m_deps.cloud->fetchProductTypes(id); });
}
