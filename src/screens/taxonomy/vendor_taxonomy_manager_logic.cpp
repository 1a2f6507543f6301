// The manager's state: what the lists hold and how they sort, the counts, and the changes of the
// shop's tree that ticking and unticking make.
#include <algorithm>
#include <functional>

#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "screens/taxonomy/edit_product_type_dialog.h"
#include "screens/taxonomy/vendor_taxonomy_manager_screen.h"
#include "services/taxonomy/taxonomy_service.h"
#include "services/taxonomy/vendor_taxonomy_service.h"
#include "utils/app_exception.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/loading_pane.h"
#include "widgets/run_async.h"

namespace {

// A shop row's link to a cloud node read as the node's id; none when it is not a decimal integer.
std::optional<qint64> linkedId(const std::optional<QString>& link) {
    // "42" gives 42, "abc" and an empty text give none. The ok flag is needed because a failed
    // conversion returns 0, which would otherwise pass for an id.
    if (!link) return std::nullopt;
    bool ok = false;
    const qint64 id = link->toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}

// The cache read at the first load lacks what an opening fetched since; ticking needs the parents.
template <class Node>
void mergeInto(std::vector<Node>& all, const std::vector<Node>& fetched) {
    // Nodes are matched on remoteId: a known one is replaced where it stands, a new one goes to
    // the end, so fetched data wins and a merge adds no id twice. Merging 2 and 3 into 1, 2 gives
    // 1, 2, 3 with 2 renewed.
    for (const Node& node : fetched) {
        const auto held = std::find_if(all.begin(), all.end(), [&](const Node& n) { return n.remoteId == node.remoteId; });
        if (held == all.end())
            all.push_back(node);
        else
            *held = node;
    }
}

// Only exactly 1 takes the singular; 0 reads as many.
QString plural(qint64 n, const QString& one, const QString& many) { return n == 1 ? one : many; }

template <class Row>
bool linksTo(const Row& row, const std::optional<QString>& link, qint64 remoteId) {
    // Compares text, not numbers: a link stored as "07" does not match node 7 here, though
    // linkedId reads it as 7. Deleted rows do not count as links.
    return !row.isDeleted && link && *link == QString::number(remoteId);
}

// Only the name and description are lowered here, so `q` must arrive in lower case. An empty `q`
// matches every name; a missing description is passed over.
bool containsText(const QString& name, const std::optional<QString>& description, const QString& q) {
    return name.toLower().contains(q) || (description && description->toLower().contains(q));
}

// The shop's live row of one kind that links to the cloud node `remoteId` through `link`.
template <class Row>
std::optional<Row> firstLinked(const std::vector<Row>& rows, std::optional<QString> Row::*link, qint64 remoteId) {
    // If several live rows link to the same node, the first in stored order wins. The row is
    // returned as a copy, so it stays usable after m_shop is replaced.
    for (const Row& row : rows)
        if (linksTo(row, row.*link, remoteId)) return row;
    return std::nullopt;
}

// The cloud nodes the shop's live rows of one kind link to, each link read by `read` (none: skipped).
template <class Row, class Read>
auto linkedKeys(const std::vector<Row>& rows, std::optional<QString> Row::*link, Read read) {
    // The set's element type follows from what `read` returns: linkedId makes a set of qint64,
    // asStored a set of QString. Rows that share a link fall together into one key.
    QSet<typename decltype(read(std::optional<QString>()))::value_type> keys;
    for (const Row& row : rows)
        if (!row.isDeleted)
            if (const auto key = read(row.*link)) keys.insert(*key);
    return keys;
}

std::optional<QString> asStored(const std::optional<QString>& link) { return link; }

// The nodes whose name or description holds `q` (already lower case).
template <class Node>
QSet<qint64> matchingIds(const std::vector<Node>& nodes, const QString& q) {
    QSet<qint64> ids;
    for (const Node& node : nodes)
        if (containsText(node.name, node.description, q)) ids.insert(node.remoteId);
    return ids;
}

// What the shop has first, then by name; equal ones keep their order.
template <class Node>
void sortSelectedFirst(std::vector<Node>& nodes, const QSet<qint64>& selected) {
    // With 5 selected, "Tea" (5), "Bread" (2), "Milk" (3) becomes Tea, Bread, Milk. Names compare
    // by character code, so capitals come before small letters.
    std::stable_sort(nodes.begin(), nodes.end(), [&selected](const Node& a, const Node& b) {
        const bool sa = selected.contains(a.remoteId), sb = selected.contains(b.remoteId);
        if (sa != sb) return sa;
        return a.name < b.name;
    });
}

} // namespace

std::optional<ShopCategory> VendorTaxonomyManagerScreen::shopCategoryLinkedTo(qint64 remoteId) const {
    return firstLinked(m_shop.categories, &ShopCategory::globalCategoryId, remoteId);
}

std::optional<ShopSubcategory> VendorTaxonomyManagerScreen::shopSubcategoryLinkedTo(qint64 remoteId) const {
    return firstLinked(m_shop.subcategories, &ShopSubcategory::globalSubcategoryId, remoteId);
}

std::optional<ShopProductType> VendorTaxonomyManagerScreen::shopTypeLinkedTo(qint64 remoteId) const {
    return firstLinked(m_shop.productTypes, &ShopProductType::globalProductTypeId, remoteId);
}

// Replaces the shop's tree and rebuilds the three selection sets from it. They must change
// together: the sets decide what shows as ticked, while the row lookups read m_shop. Change m_shop
// through here, or the two drift apart.
void VendorTaxonomyManagerScreen::applySnapshot(Snapshot snapshot) {
    m_shop = std::move(snapshot);
    m_selectedCategoryIds = linkedKeys(m_shop.categories, &ShopCategory::globalCategoryId, linkedId);
    m_selectedSubcategoryIds = linkedKeys(m_shop.subcategories, &ShopSubcategory::globalSubcategoryId, linkedId);
    // A product type's link is kept as stored: the cloud's ids of types are compared as text.
    m_selectedProductTypeIds = linkedKeys(m_shop.productTypes, &ShopProductType::globalProductTypeId, asStored);
}

std::vector<Category> VendorTaxonomyManagerScreen::sortedCategories() const {
    std::vector<Category> out = m_globalCategories;
    sortSelectedFirst(out, m_selectedCategoryIds);
    return out;
}

std::vector<SubCategory> VendorTaxonomyManagerScreen::sortedSubcategories() const {
    // The query is lowered once here, as matchingIds expects.
    const QString q = m_searchQuery.toLower();
    std::vector<SubCategory> out;
    if (q.isEmpty()) {
        out = m_subcategories;
    } else {
        // A sub-category passes the search by its own name or description, by those of its
        // category, or by those of one of its product types. The ids that match are gathered
        // first, so the loop below only looks them up. Searching "latte" thus keeps "Coffee" when
        // a type "Latte" lies under it.
        const QSet<qint64> a = matchingIds(m_globalCategories, q);
        const QSet<qint64> b = matchingIds(m_allSubcategories, q);
        const QSet<qint64> c = matchingIds(m_allProductTypes, q);
        for (const SubCategory& s : m_subcategories) {
            bool passes = b.contains(s.remoteId) || a.contains(s.categoryId);
            // Types come from the whole cached list, not from m_productTypes, which holds only the
            // types of the sub-category opened last.
            for (const ProductType& t : m_allProductTypes)
                passes = passes || (t.subCategoryId == s.remoteId && c.contains(t.remoteId));
            if (passes) out.push_back(s);
        }
    }
    sortSelectedFirst(out, m_selectedSubcategoryIds);
    return out;
}

VendorTaxonomyManagerScreen::PtEntry VendorTaxonomyManagerScreen::globalProductTypeEntry(const ProductType& t) const {
    PtEntry e;
    e.globalId = t.remoteId;
    e.name = t.name;
    e.description = t.description;
    // The set holds type links as text, so the id is turned into text for the lookup.
    e.isSelected = m_selectedProductTypeIds.contains(QString::number(t.remoteId));
    if (e.isSelected) e.shopType = shopTypeLinkedTo(t.remoteId);
    // Use in stock is recorded by the shop row's id, not the cloud id, so without a shop row the
    // answer is false.
    e.hasProducts = e.shopType && m_shop.productTypesInUse.contains(e.shopType->id);
    return e;
}

// A custom type exists only as a shop row, so its entry counts as selected by definition. globalId
// is left unset, and shopType is filled for the dialogs and the removal to work on.
VendorTaxonomyManagerScreen::PtEntry
VendorTaxonomyManagerScreen::customProductTypeEntry(const ShopProductType& row) const {
    PtEntry e;
    e.name = row.name;
    e.description = row.description;
    e.isSelected = true;
    e.isCustom = true;
    e.hasProducts = m_shop.productTypesInUse.contains(row.id);
    e.shopType = row;
    return e;
}

// Joins two sources: the opened sub-category's cloud types, and the custom types that the shop
// keeps under its own row for that sub-category. The search looks at names only, and an empty
// query lets every name through.
std::vector<VendorTaxonomyManagerScreen::PtEntry> VendorTaxonomyManagerScreen::sortedProductTypes() const {
    const QString q = m_searchQuery.toLower();
    std::vector<PtEntry> out;
    for (const ProductType& t : m_productTypes) {
        if (!t.name.toLower().contains(q)) continue;
        out.push_back(globalProductTypeEntry(t));
    }
    if (m_selectedSubcategory) {
        // Custom rows refer to their parent by the shop's row id, so the cloud sub-category is
        // first translated to its shop row. When the shop has no such row, there are no custom
        // types to add.
        if (const auto shopSub = shopSubcategoryLinkedTo(m_selectedSubcategory->remoteId)) {
            for (const ShopProductType& row : m_shop.productTypes) {
                // Rows that are not custom are left out because the loop above has already
                // produced entries for cloud types, ticked or not.
                if (row.subcategoryId != shopSub->id || !row.isCustom || row.isDeleted) continue;
                if (!row.name.toLower().contains(q)) continue;
                out.push_back(customProductTypeEntry(row));
            }
        }
    }
    // Gives three groups, each by name: ticked cloud types, custom types, then unticked cloud
    // types. With "Mug" custom, "Tea" ticked and "Ale" unticked the order is Tea, Mug, Ale.
    std::stable_sort(out.begin(), out.end(), [](const PtEntry& a, const PtEntry& b) {
        if (a.isSelected != b.isSelected) return a.isSelected;
        if (a.isSelected && a.isCustom != b.isCustom) return !a.isCustom;
        return a.name < b.name;
    });
    return out;
}

QString VendorTaxonomyManagerScreen::categoryPill(const Category& category) const {
    qint64 n = 0;
    // While no sub-category list has been loaded the count stays 0 and the pill reads "Selected"
    // instead of a number.
    if (!m_subcategories.empty()) {
        if (const auto shopCategory = shopCategoryLinkedTo(category.remoteId)) {
            for (const ShopSubcategory& row : m_shop.subcategories) {
                if (!row.globalSubcategoryId || row.isDeleted || row.categoryId != shopCategory->id) continue;
                // The set was filled through linkedId, so the link is read the same way here. A
                // link that is no number is looked up as -1.
                if (m_selectedSubcategoryIds.contains(linkedId(row.globalSubcategoryId).value_or(-1))) ++n;
            }
        }
    }
    return n == 0 ? QStringLiteral("Selected") : QString::number(n) + QStringLiteral(" active");
}

// Counts the shop's live types under this sub-category, custom ones included. One gives "1 product
// type active"; no shop row or no types gives "0 product types active".
QString VendorTaxonomyManagerScreen::subcategoryPill(const SubCategory& sub) const {
    qint64 n = 0;
    if (const auto shopSub = shopSubcategoryLinkedTo(sub.remoteId))
        for (const ShopProductType& row : m_shop.productTypes)
            if (!row.isDeleted && row.subcategoryId == shopSub->id) ++n;
    return QString::number(n) + plural(n, QStringLiteral(" product type"), QStringLiteral(" product types")) +
           QStringLiteral(" active");
}

// Each level counts something different, and levels 2 and 3 go through the sorted lists, so the
// active count there follows the search.
QString VendorTaxonomyManagerScreen::countsText() const {
    if (m_level == 1) {
        // Counts distinct cloud categories, as the set holds each id once, while the types below
        // are counted row by row, custom ones too. Two categories and one type read "2 categories
        // • 1 product type active".
        const qint64 n = m_selectedCategoryIds.size();
        qint64 m = 0;
        for (const ShopProductType& row : m_shop.productTypes)
            if (!row.isDeleted) ++m;
        return QString::number(n) + plural(n, QStringLiteral(" category"), QStringLiteral(" categories")) +
               QStringLiteral(" • ") + QString::number(m) +
               plural(m, QStringLiteral(" product type"), QStringLiteral(" product types")) + QStringLiteral(" active");
    }
    if (m_level == 2) {
        qint64 k = 0;
        for (const SubCategory& s : sortedSubcategories())
            if (m_selectedSubcategoryIds.contains(s.remoteId)) ++k;
        return QString::number(k) + QStringLiteral(" of ") + QString::number(m_subcategories.size()) +
               QStringLiteral(" subcategories active");
    }
    // Both numbers come from the same filtered entries, so a search narrows the total along with
    // the ticked ones.
    const auto entries = sortedProductTypes();
    const auto k = std::count_if(entries.begin(), entries.end(), [](const PtEntry& e) { return e.isSelected; });
    return QString::number(k) + QStringLiteral(" of ") + QString::number(entries.size()) +
           QStringLiteral(" product types active");
}

QString VendorTaxonomyManagerScreen::syncMarkTooltip() const {
    const auto unsynced = [](const auto& rows) {
        // Deleted rows are not skipped: a removal still in the snapshot and not yet synced also
        // counts as waiting.
        return std::any_of(rows.begin(), rows.end(), [](const auto& row) { return !row.isSynced; });
    };
    const bool waiting =
        unsynced(m_shop.categories) || unsynced(m_shop.subcategories) || unsynced(m_shop.productTypes);
    return waiting ? QStringLiteral("Waiting to upload") : QStringLiteral("All synced");
}

// ---- Changes ----------------------------------------------------------------------------------

namespace {

// Reads the shop's tree through the context alone. The async jobs capture a copy of this instead
// of the screen, so the context must outlive them.
struct ShopSnapshotReader {
    AppContext* ctx;
    ShopTree read() const { return ctx->inventory().vendorTaxonomy()->getShopTree(); }
};

} // namespace

// Reads the shop's tree again. With `okText` the outcome is reported either way; without it a
// failed read stays silent and the old snapshot remains.
void VendorTaxonomyManagerScreen::refreshVendorSnapshot(const QString& okText) {
    // Each read takes the next number and is applied only if no later read or change has taken one
    // since. If reads 4 and 5 overlap and 4 ends last, its older tree is dropped.
    const int generation = ++m_snapshotGeneration;
    ++m_pendingSnapshots;
    ShopSnapshotReader reader{&m_ctx};
    runAsync(
        this, [reader] { return reader.read(); },
        [this, generation, okText](AsyncResult<Snapshot> result) {
            // Counted down for dropped and failed results too, or the count would never return to
            // zero.
            --m_pendingSnapshots;
            if (result.ok() && generation == m_snapshotGeneration) applySnapshot(std::move(*result.value));
            redraw();
            if (!okText.isEmpty()) {
                if (result.ok())
                    showOk(okText);
                else
                    showErr(result.message());
            }
            settle();
        });
}

// Loads the cached cloud lists and the shop's tree as one job, so the screen gets all four parts
// together or none.
void VendorTaxonomyManagerScreen::init() {
    // Makes reads already under way stale, so that a late one cannot overwrite the tree this load
    // brings.
    ++m_snapshotGeneration;
    TaxonomyService* taxonomy = m_taxSvc;
    ShopSnapshotReader reader{&m_ctx};
    m_pages->load(
        [taxonomy, reader] {
            FirstLoad load;
            load.categories = taxonomy->getGlobalCategories();
            load.subcategories = taxonomy->getAllLocalSubCategories();
            load.productTypes = taxonomy->getAllLocalProductTypes();
            load.snapshot = reader.read();
            return load;
        },
        [this](FirstLoad load) {
            m_globalCategories = std::move(load.categories);
            m_allSubcategories = std::move(load.subcategories);
            m_allProductTypes = std::move(load.productTypes);
            // Comes with the cloud lists in place, so the redraws that follow see ticks and nodes
            // that belong together.
            applySnapshot(std::move(load.snapshot));
            return true;
        });
    redraw();
}

void VendorTaxonomyManagerScreen::onFirstLoadSettled() {
    // A failure without words of its own still says something went wrong.
    if (m_pages->state() == LoadingPane::State::failed && m_pages->failureText().isEmpty())
        m_pages->showFailed(QStringLiteral("Something went wrong"));
    redraw();
    settle();
}

// Shared way into levels 2 and 3: clears the search, fetches the children of `parentId` and lets
// `opened` store them and move the level. Until the answer arrives the old level and lists stand,
// and after a failure they remain, with `failure` put before the error text.
template <class Node, class Opened>
void VendorTaxonomyManagerScreen::openLevel(std::vector<Node> (TaxonomyService::*fetch)(qint64), qint64 parentId,
                                            Opened opened, const QString& failure) {
    const int generation = ++m_openGeneration;
    m_levelLoading = true;
    m_searchQuery.clear();
    dropSearch();
    redraw();
    TaxonomyService* taxonomy = m_taxSvc;
    runAsync(
        this, [taxonomy, fetch, parentId] { return (taxonomy->*fetch)(parentId); },
        [this, generation, opened, failure](AsyncResult<std::vector<Node>> result) {
            // A newer opening or a step back has taken over. Its own state must not be touched, so
            // this answer is dropped before m_levelLoading is cleared.
            if (generation != m_openGeneration) return;
            m_levelLoading = false;
            if (result.ok())
                opened(std::move(*result.value));
            else
                showErr(failure + result.message());
            redraw();
            settle();
        });
}

void VendorTaxonomyManagerScreen::openCategory(const Category& category) {
    openLevel(
        &TaxonomyService::loadAndSaveSubcategoriesForCategory, category.remoteId,
        [this, category](std::vector<SubCategory> subcategories) {
            // Set only once the fetch has succeeded, so a failed opening leaves the former
            // selection whole. The category is captured by value, as the caller's reference may be
            // gone by then.
            m_selectedCategory = category;
            m_subcategories = std::move(subcategories);
            // selectGlobal and the search look in m_allSubcategories, so what was just fetched has
            // to reach it as well.
            mergeInto(m_allSubcategories, m_subcategories);
            m_level = 2;
        },
        QStringLiteral("Failed to load subcategories: "));
}

void VendorTaxonomyManagerScreen::openSubcategory(const SubCategory& sub) {
    openLevel(
        &TaxonomyService::loadAndSaveProductTypesForSubcategory, sub.remoteId,
        [this, sub](std::vector<ProductType> types) {
            // The parent is looked up afresh from the sub-category's own categoryId instead of
            // trusting the earlier selection. It stays empty when no cached category has that id.
            m_selectedCategory.reset();
            for (const Category& c : m_globalCategories)
                if (c.remoteId == sub.categoryId) {
                    m_selectedCategory = c;
                    break;
                }
            m_selectedSubcategory = sub;
            m_productTypes = std::move(types);
            mergeInto(m_allProductTypes, m_productTypes);
            m_level = 3;
        },
        QStringLiteral("Failed to load product types: "));
}

// Goes up one level and shows the lists still held in memory, without fetching. At level 1 it
// returns early and leaves an opening under way alone.
void VendorTaxonomyManagerScreen::goBack() {
    if (m_level == 3) {
        m_level = 2;
        m_selectedSubcategory.reset();
    } else if (m_level == 2) {
        m_level = 1;
        m_selectedCategory.reset();
    } else {
        return;
    }
    // An opening still on its way would take the screen down again.
    ++m_openGeneration;
    // The cancelled opening returns without clearing this flag, so it is cleared here. Going back
    // from level 2 while a sub-category loads lands on level 1, and the late answer no longer
    // moves it to level 3.
    m_levelLoading = false;
    m_searchQuery.clear();
    dropSearch();
    redraw();
}

void VendorTaxonomyManagerScreen::toggleGlobalProductType(const ProductType& type) {
    // One change at a time: ticks made while a write is running are ignored, not queued.
    if (m_busy) return;
    if (m_selectedProductTypeIds.contains(QString::number(type.remoteId)))
        deselectGlobal(type);
    else
        selectGlobal(type);
}

// Runs `write` and then reads the tree in the same job, so the snapshot that comes back already
// holds the change. It does not check m_busy itself; callers must do so before starting.
void VendorTaxonomyManagerScreen::changeShop(std::function<void(VendorTaxonomyService&)> write, ShopChange change) {
    m_busy = true;
    redraw();
    // Taken before the job starts, so a read begun earlier cannot land afterwards and show the
    // tree as it was before the write.
    const int generation = ++m_snapshotGeneration;
    ShopSnapshotReader reader{&m_ctx};
    runAsync(
        this,
        [reader, write = std::move(write)] {
            write(*reader.ctx->inventory().vendorTaxonomy());
            return reader.read();
        },
        [this, change = std::move(change), generation](AsyncResult<Snapshot> result) {
            // Cleared before settle(), which would otherwise hold back a postponed refresh.
            m_busy = false;
            if (result.ok()) {
                if (generation == m_snapshotGeneration) applySnapshot(std::move(*result.value));
                showOk(change.done);
            } else {
                qDebug().noquote() << QStringLiteral("[TaxonomyScreen] ") + change.step + QStringLiteral(" ERROR: ") +
                                          result.message();
                showErr(change.failure + result.message());
            }
            redraw();
            settle();
        });
}

// Adds a cloud type together with the ids and names of its sub-category and category, found by
// walking up from the type's subCategoryId.
void VendorTaxonomyManagerScreen::selectGlobal(const ProductType& type) {
    // The lists are copied into the job, so it does not depend on the members, which may change
    // while it runs.
    auto write = [type, subs = m_allSubcategories, categories = m_globalCategories](VendorTaxonomyService& shop) {
        const auto sub = std::find_if(subs.begin(), subs.end(),
                                      [&](const SubCategory& s) { return s.remoteId == type.subCategoryId; });
        // Both parents are checked before the shop is written to, so a missing one leaves it
        // untouched.
        if (sub == subs.end()) throw AppException(QStringLiteral("Parent subcategory not found"));
        const auto category = std::find_if(categories.begin(), categories.end(),
                                           [&](const Category& c) { return c.remoteId == sub->categoryId; });
        if (category == categories.end()) throw AppException(QStringLiteral("Parent category not found"));
        shop.addCloudProductType({.categoryId = QString::number(category->remoteId),
                                  .categoryName = category->name,
                                  .subcategoryId = QString::number(sub->remoteId),
                                  .subcategoryName = sub->name,
                                  .subcategoryDescription = sub->description,
                                  .productTypeId = QString::number(type.remoteId),
                                  .productTypeName = type.name,
                                  .productTypeDescription = type.description});
    };
    changeShop(std::move(write), {type.name + QStringLiteral(" added to your taxonomy"), QStringLiteral("Failed to add: "),
                                  QStringLiteral("_selectGlobalPt")});
}

void VendorTaxonomyManagerScreen::removeType(qint64 id, const QString& name, const QString& step) {
    // The failure prefix is empty, so the user sees the error's own text alone. `id` is the shop
    // row's id, not the cloud's.
    changeShop([id](VendorTaxonomyService& shop) { shop.deleteProductType(id); },
               {name + QStringLiteral(" removed"), QString(), step});
}

void VendorTaxonomyManagerScreen::deselectGlobal(const ProductType& type) {
    const auto row = shopTypeLinkedTo(type.remoteId);
    // Nothing to remove when the snapshot holds no live row for this type.
    if (!row) return;
    // Refused before a write is started, as stock refers to the type by this row.
    if (m_shop.productTypesInUse.contains(row->id)) {
        showErr(QStringLiteral("Cannot remove — products in stock use this type. Remove those products first."));
        return;
    }
    removeType(row->id, type.name, QStringLiteral("_deselectGlobalPt"));
}

void VendorTaxonomyManagerScreen::onSyncChanged() {
    // A read started now could land before a running change's own and hide what it wrote.
    if (isLoading() || m_busy) {
        // A flag, not a counter: several sync changes during one write lead to a single refresh
        // afterwards.
        m_refreshWhenIdle = true;
        return;
    }
    refreshVendorSnapshot();
}

// Called at the end of each load, opening, refresh and change. It first starts a refresh that
// onSyncChanged put off, then signals if nothing is left to wait for.
bool VendorTaxonomyManagerScreen::settle() {
    if (m_refreshWhenIdle && !isLoading() && !m_busy) {
        // Cleared before the refresh starts, because that refresh ends in settle() again and would
        // otherwise start another without end.
        m_refreshWhenIdle = false;
        refreshVendorSnapshot();
    }
    if (isSettled()) Q_EMIT settled();
    // Asked again after the signal, since a slot may have started new work.
    return isSettled();
}

// Needs an entry with a shop row. The dialog also gets the cloud id of the row's sub-category, or
// none when that has no numeric link.
void VendorTaxonomyManagerScreen::showEditCustomDialog(const PtEntry& entry) {
    if (!entry.shopType) return;
    std::optional<qint64> global;
    for (const ShopSubcategory& row : m_shop.subcategories)
        if (row.id == entry.shopType->subcategoryId) {
            global = linkedId(row.globalSubcategoryId);
            break;
        }
    auto* dialog = new EditProductTypeDialog(m_ctx, *entry.shopType, global, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_editDialog = dialog;
    // Only an accepted dialog causes a new read; closing it any other way leaves the snapshot as
    // it is.
    connect(dialog, &QDialog::accepted, this,
            [this] { refreshVendorSnapshot(QStringLiteral("Product type updated successfully")); });
    dialog->open();
}

// Refuses at once when stock uses the type, otherwise asks first and removes only after a yes.
void VendorTaxonomyManagerScreen::deleteCustom(const ShopProductType& row) {
    if (m_busy) return;
    if (m_shop.productTypesInUse.contains(row.id)) {
        showErr(QStringLiteral("Cannot remove — products in stock use this type."));
        return;
    }
    ConfirmationDialog::Options options;
    options.title = QStringLiteral("Remove Custom Type");
    options.message = QStringLiteral("Remove \"") + row.name + QStringLiteral("\" from your taxonomy? This cannot be undone.");
    options.confirmLabel = QStringLiteral("Remove");
    auto* dialog = new ConfirmationDialog(this, options);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_removeDialog = dialog;
    // The row is captured by value: the snapshot it came from may be replaced while the dialog is
    // open.
    connect(dialog, &QDialog::finished, this, [this, row](int answer) {
        // m_busy is tested again because open() returns at once, and another change may have begun
        // before the answer came.
        if (answer != QDialog::Accepted || m_busy) return;
        removeType(row.id, row.name, QStringLiteral("_deleteCustomPt"));
    });
    dialog->open();
}

EditProductTypeDialog* VendorTaxonomyManagerScreen::editDialog() const { return m_editDialog.data(); }
ConfirmationDialog* VendorTaxonomyManagerScreen::removeDialog() const { return m_removeDialog.data(); }
