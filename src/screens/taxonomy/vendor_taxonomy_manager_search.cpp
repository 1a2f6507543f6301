// The manager's search view: the cached tree's search (or, when it finds nothing, a filter of the
// lists the manager loaded) and the shop's own types, as one list of cards in place of the level.
#include <QLabel>
#include <QTimer>

#include "screens/taxonomy/taxonomy_palette.h"
#include "screens/taxonomy/taxonomy_tile.h"
#include "screens/taxonomy/vendor_taxonomy_manager_screen.h"
#include "services/taxonomy/taxonomy_service.h"
#include "widgets/busy_spinner.h"
#include "widgets/run_async.h"

namespace {

using namespace taxonomy_palette;

// The three lists that one answer is parsed into, carried as the task's single result to the
// callback, which moves them into the members the cards are built from.
struct Found {
    std::vector<Category> categories;
    std::vector<SubCategory> subcategories;
    std::vector<ProductType> productTypes;
};

// Keeps a missing or null description apart from an empty one: anything but a JSON string gives
// nullopt, so a category card falls back to "Category", while "" stays a value and is shown as it
// is.
std::optional<QString> textOf(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// JSON numbers are read as doubles here, so ids stay exact up to 2^53. A missing key, or a value
// that is not a number, gives 0.
qint64 idOf(const QJsonObject& o, const QString& key) { return qint64(o.value(key).toDouble()); }

// The nodes of one kind in a search answer: each its id, name and description, and what `more` reads
// of its own (the id of its parent).
template <class Node, class More>
std::vector<Node> nodesOf(const QJsonObject& answer, const char* key, More more) {
    std::vector<Node> out;
    // A missing key or a value that is no array reads as an empty array, so that kind simply comes
    // back empty.
    for (const QJsonValue& v : answer.value(QLatin1String(key)).toArray()) {
        const QJsonObject o = v.toObject();
        Node n;
        n.remoteId = idOf(o, QStringLiteral("id"));
        n.name = o.value(QStringLiteral("name")).toString();
        n.description = textOf(o.value(QStringLiteral("description")));
        // Called after the shared fields are set, with the same JSON object, so a kind can add its
        // parent id; categories pass a reader that does nothing.
        more(o, n);
        out.push_back(n);
    }
    return out;
}

// `q` must already be lower-cased, since only the name and description are folded here: "shoe"
// finds "Running Shoes", "Shoe" would not. An empty `q` matches every row.
bool matches(const QString& name, const std::optional<QString>& description, const QString& q) {
    return name.toLower().contains(q) || (description && description->toLower().contains(q));
}

template <class Node>
std::vector<Node> filtered(const std::vector<Node>& nodes, const QString& q) {
    std::vector<Node> out;
    for (const Node& n : nodes)
        if (matches(n.name, n.description, q)) out.push_back(n);
    return out;
}

} // namespace

// Every change stops the timer and a text that is not blank starts it anew, so the wait is counted
// from the last keystroke. Text of spaces alone counts as an emptied query.
void VendorTaxonomyManagerScreen::onSearchChanged(const QString& text) {
    m_searchDebounce->stop();
    m_searchWhenShown = false;
    if (text.trimmed().isEmpty()) {
        // A step on its way answers a term that is no longer typed.
        ++m_searchGeneration;
        // The hits go with the query. `globalCategoryName` reads `m_searchCategories` too, so
        // names known only from the search are forgotten as well.
        m_searchCategories.clear();
        m_searchSubcategories.clear();
        m_searchProductTypes.clear();
        m_searching = false;
        redraw();
        settle();
        return;
    }
    // Set before the redraw, so `rebuildSearchView` puts up the spinner during the typing pause
    // already and not just while the request runs.
    m_searching = true;
    m_pendingSearch = text;
    redraw();
    m_searchDebounce->start();
}

// Abandons a search without clearing the lists found or redrawing, which is left to the caller.
// Raising the generation makes the callback of a search still running return early.
void VendorTaxonomyManagerScreen::dropSearch() {
    m_searchDebounce->stop();
    m_searchWhenShown = false;
    ++m_searchGeneration;
    m_searching = false;
}

void VendorTaxonomyManagerScreen::runSearch(const QString& text) {
    // With the screen hidden or the text blank no request starts; the flag is cleared so that the
    // next rebuild does not show a spinner nobody would end.
    if (!isVisible() || text.trimmed().isEmpty()) {
        m_searching = false;
        return;
    }
    ++m_searchRuns;
    // The callback keeps this copy to compare. If search 4 is followed by search 5 and the answer
    // to 4 comes last, 4 differs from 5 and the answer is dropped.
    const int generation = ++m_searchGeneration;
    // The task captures the service pointer and the text instead of `this`, so it does not touch
    // the screen's members while it runs; those are written in the callback.
    TaxonomyService* taxonomy = m_taxSvc;
    runAsync(
        this,
        [taxonomy, text] {
            const QJsonObject answer = taxonomy->searchTaxonomy(text);
            Found f;
            f.categories = nodesOf<Category>(answer, "categories", [](const QJsonObject&, Category&) {});
            f.subcategories = nodesOf<SubCategory>(answer, "subCategories", [](const QJsonObject& o, SubCategory& s) {
                s.categoryId = idOf(o, QStringLiteral("categoryId"));
            });
            f.productTypes = nodesOf<ProductType>(answer, "productTypes", [](const QJsonObject& o, ProductType& t) {
                t.subCategoryId = idOf(o, QStringLiteral("subCategoryId"));
            });
            return f;
        },
        [this, text, generation](AsyncResult<Found> result) {
            // Steps can end out of order: only the one started last, and none once the query was
            // emptied, may fill the lists.
            if (generation != m_searchGeneration) return;
            // Cleared only after the generation check, or an outdated answer would end the spinner
            // of the newer search.
            m_searching = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("[TaxonomyScreen] Server search error: ") + result.message();
            } else if (!result.value->categories.empty() || !result.value->subcategories.empty() ||
                       !result.value->productTypes.empty()) {
                // One kind with hits is enough to replace all three lists, so kinds that are empty
                // in this answer also lose the hits of the search before.
                m_searchCategories = std::move(result.value->categories);
                m_searchSubcategories = std::move(result.value->subcategories);
                m_searchProductTypes = std::move(result.value->productTypes);
            } else {
                // The tree's search matches names only; the lists held here also know descriptions.
                const QString q = text.toLower();
                m_searchCategories = filtered(m_globalCategories, q);
                m_searchSubcategories = filtered(m_allSubcategories, q);
                m_searchProductTypes = filtered(m_allProductTypes, q);
            }
            redraw();
            settle();
        });
}

// The loaded list is asked first, so its name wins when both hold the id; the search's own hits
// cover categories that were not loaded. An id in neither gives "General".
QString VendorTaxonomyManagerScreen::globalCategoryName(qint64 remoteId) const {
    for (const auto* list : {&m_globalCategories, &m_searchCategories})
        for (const Category& c : *list)
            if (c.remoteId == remoteId) return c.name;
    return QStringLiteral("General");
}

QStringList VendorTaxonomyManagerScreen::searchMatches() const { return m_matches; }

// Appends to the layout, `m_tiles` and `m_matches` without clearing them, so they have to be
// emptied before the call or the cards would pile up.
void VendorTaxonomyManagerScreen::rebuildSearchView() {
    if (m_searching) {
        m_listLayout->addWidget(new BusySpinner(levelColour(m_level), 28), 0, Qt::AlignHCenter);
        return;
    }
    const QString q = m_searchQuery.toLower();
    std::vector<ShopProductType> custom;
    // A row without a global id is the shop's own type. These are filtered at every rebuild
    // instead of in `runSearch`, so a change in `m_shop` shows at the next redraw without a new
    // search.
    for (const ShopProductType& row : m_shop.productTypes)
        if (!row.globalProductTypeId && !row.isDeleted && matches(row.name, row.description, q)) custom.push_back(row);
    if (m_searchCategories.empty() && m_searchSubcategories.empty() && m_searchProductTypes.empty() && custom.empty()) {
        m_listLayout->addWidget(emptyState(QStringLiteral("No matching taxonomy found"), QStringLiteral("🔍")));
        return;
    }
    const auto add = [this](TaxonomyTile* tile, const QString& kind) {
        m_listLayout->addWidget(tile);
        m_tiles.push_back(tile);
        m_matches << kind + QStringLiteral(": ") + tile->name();
    };
    for (const Category& c : m_searchCategories) {
        auto* tile = new TaxonomyTile(QStringLiteral("🗂"), c.name);
        tile->setMarked(m_selectedCategoryIds.contains(c.remoteId), c.description.value_or(QStringLiteral("Category")),
                        levelColour(1));
        tile->setControl(new QLabel(QStringLiteral("›")));
        // The category is captured by value, because the next search may replace the list while
        // this tile can still be tapped.
        connect(tile, &TaxonomyTile::tapped, this, [this, c] { openCategory(c); });
        add(tile, QStringLiteral("category"));
    }
    for (const SubCategory& s : m_searchSubcategories) {
        auto* tile = new TaxonomyTile(QStringLiteral("📁"), s.name);
        tile->setMarked(m_selectedSubcategoryIds.contains(s.remoteId),
                        QStringLiteral("Sub-category in ") + globalCategoryName(s.categoryId), levelColour(2));
        tile->setControl(new QLabel(QStringLiteral("›")));
        connect(tile, &TaxonomyTile::tapped, this, [this, s] { openSubcategory(s); });
        add(tile, QStringLiteral("subcategory"));
    }
    for (const ProductType& t : m_searchProductTypes) {
        QString subName = QStringLiteral("General"), categoryName = QStringLiteral("General");
        bool found = false;
        // Looks for the parent among the loaded subcategories, then among the hits. A type whose
        // parent is "Shoes" in category "Clothing" reads "Product Type in Clothing > Shoes"; with
        // no parent found both names stay "General".
        for (const auto* list : {&m_allSubcategories, &m_searchSubcategories}) {
            for (const SubCategory& s : *list)
                if (s.remoteId == t.subCategoryId) {
                    subName = s.name;
                    categoryName = globalCategoryName(s.categoryId);
                    found = true;
                    break;
                }
            // The inner break leaves only the loop over one list; this one keeps the hits from
            // being searched after the loaded list has answered.
            if (found) break;
        }
        const PtEntry entry = globalProductTypeEntry(t);
        TaxonomyTile* tile = productTypeTile(
            entry, QStringLiteral("Product Type in ") + categoryName + QStringLiteral(" > ") + subName);
        // Decided when the card is built: a change of `m_busy` or of the lock takes effect on the
        // tap only after a rebuild.
        if (!m_busy && !entry.locked())
            connect(tile, &TaxonomyTile::tapped, this, [this, t] { toggleGlobalProductType(t); });
        add(tile, QStringLiteral("productType"));
    }
    for (const ShopProductType& row : custom) {
        QString subName = QStringLiteral("General"), categoryName = QStringLiteral("General");
        // Custom types hang on the shop's own rows, so their parents are found by the shop's ids
        // and not by the remote ids used above.
        for (const ShopSubcategory& s : m_shop.subcategories)
            if (s.id == row.subcategoryId) {
                subName = s.name;
                for (const ShopCategory& c : m_shop.categories)
                    if (c.id == s.categoryId) categoryName = c.name;
                break;
            }
        TaxonomyTile* tile = productTypeTile(customProductTypeEntry(row), QStringLiteral("Custom Product Type in ") +
                                                                              categoryName + QStringLiteral(" > ") + subName);
        add(tile, QStringLiteral("customProductType"));
    }
}
