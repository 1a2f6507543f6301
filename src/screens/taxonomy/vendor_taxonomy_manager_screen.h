#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "config/app_router.h"
#include "models/shop_taxonomy.h"
#include "models/taxonomy_models.h"

class AppContext;
class LoadingPane;
class ConfirmationDialog;
class EditProductTypeDialog;
class QLabel;
class QLineEdit;
class QTimer;
class QProgressBar;
class QHideEvent;
class QKeyEvent;
class QResizeEvent;
class QShowEvent;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TaxonomyService;
class TaxonomyTile;
class VendorTaxonomyService;

// "/vendor-taxonomy", "Shop Taxonomy": walks the cloud's tree one level at a time (categories,
// their sub-categories, their product types) and marks what the shop has. Ticking a cloud product
// type copies it, with the sub-category and category the shop lacks, into the shop's taxonomy;
// unticking removes it, never while products use it. Escape and the back button go up a level; the
// page closes only from the categories.
class VendorTaxonomyManagerScreen : public QWidget, public PopGuard {
    Q_OBJECT
public:
    // One row of the product-type list: a cloud type (ticked when the shop links to it) or one of the
    // shop's own.
    struct PtEntry {
        std::optional<qint64> globalId;
        QString name;
        std::optional<QString> description;
        bool isSelected = false;
        bool isCustom = false;
        bool hasProducts = false;
        std::optional<ShopProductType> shopType;
        // A ticked cloud type that products use cannot be unticked.
        bool locked() const { return !isCustom && isSelected && hasProducts; }
    };

    explicit VendorTaxonomyManagerScreen(AppContext& context, QWidget* parent = nullptr);

    bool allowPop() const override;

    // ---- what tests and the search view read ----
    int level() const { return m_level; }
    bool isLoading() const;
    bool isBusy() const { return m_busy; }
    // Nothing is running that will still change the screen.
    bool isSettled() const {
        return !isLoading() && !m_levelLoading && !m_busy && !m_searching && m_pendingSnapshots == 0;
    }
    static constexpr int kSearchDebounceMs = 500;
    bool isSearching() const { return m_searching; }
    // How many search steps have run on this screen.
    int searchRuns() const { return m_searchRuns; }
    // The search view's cards in their order, as "kind: name" (kinds "category", "subcategory",
    // "productType", "customProductType").
    QStringList searchMatches() const;
    // The title of the empty state on show, if any, and the line under it.
    QString emptyText() const { return m_emptyText; }
    QString emptyHint() const { return m_emptyHint; }
    std::optional<QString> error() const;
    QString titleText() const;
    QString countsText() const;
    // "All synced", or "Waiting to upload" while a row of the shop's tree is not uploaded.
    QString syncMarkTooltip() const;
    QStringList crumbTexts() const;
    // The tiles of the level on show, in their order.
    std::vector<TaxonomyTile*> tiles() const;
    TaxonomyTile* tile(const QString& name) const;

    std::vector<Category> sortedCategories() const;
    std::vector<SubCategory> sortedSubcategories() const;
    std::vector<PtEntry> sortedProductTypes() const;
    // The entry of a global product type: whether the shop took it, its shop row and whether it is used.
    PtEntry globalProductTypeEntry(const ProductType& type) const;
    // The entry of one of the shop's own types.
    PtEntry customProductTypeEntry(const ShopProductType& row) const;
    // A selected category's pill: "Selected" before any category with sub-categories was opened.
    QString categoryPill(const Category& category) const;
    QString subcategoryPill(const SubCategory& sub) const;

    void openCategory(const Category& category);
    void openSubcategory(const SubCategory& sub);
    void goBack();
    void toggleGlobalProductType(const ProductType& type);
    // Reads the shop's tree again; `okText`, when given, is shown once it is applied.
    void refreshVendorSnapshot(const QString& okText = QString());
    // The edit dialog of one of the shop's own types, and the confirmed removal.
    void showEditCustomDialog(const PtEntry& entry);
    void deleteCustom(const ShopProductType& row);
    EditProductTypeDialog* editDialog() const;
    ConfirmationDialog* removeDialog() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

Q_SIGNALS:
    // Something that was running has ended (tests wait on it).
    void settled();

private:
    using Snapshot = ShopTree;
    struct FirstLoad {
        std::vector<Category> categories;
        std::vector<SubCategory> subcategories;
        std::vector<ProductType> productTypes;
        Snapshot snapshot;
    };

    void init();
    // A sync has moved: the shop's rows may have been uploaded or changed by another terminal.
    void onSyncChanged();
    // One change of the shop's tree as the screen reports it: what it says once done, what comes
    // before the failure's message, and the step a failure is logged under.
    struct ShopChange {
        QString done;
        QString failure;
        QString step;
    };

    void applySnapshot(Snapshot snapshot);
    // Opens a level of the tree: the taxonomy's `fetch` of the children of `parentId` runs on the
    // pool, `opened` takes the nodes it read; a failure shows after `failure`.
    template <class Node, class Opened>
    void openLevel(std::vector<Node> (TaxonomyService::*fetch)(qint64), qint64 parentId, Opened opened,
                   const QString& failure);
    // Writes one change of the shop's tree on the pool, then reads the tree again.
    void changeShop(std::function<void(VendorTaxonomyService&)> write, ShopChange change);
    void selectGlobal(const ProductType& type);
    void deselectGlobal(const ProductType& type);
    void removeType(qint64 id, const QString& name, const QString& step);
    void openAddCustom(bool withChoice);
    void setLevel(int level);
    void showOk(const QString& text);
    void showErr(const QString& text);
    void redraw();
    void rebuildList();
    void rebuildSearchView();
    void onSearchChanged(const QString& text);
    void runSearch(const QString& text);
    // Navigation emptied the query: a step still waiting to start, or on its way, is for a term no
    // longer typed.
    void dropSearch();
    QString globalCategoryName(qint64 remoteId) const;
    QWidget* emptyState(const QString& title, const QString& icon);
    // A product type's tile, in the level list and in the search view alike, with the one control
    // its state allows; the caller connects the tap of a cloud type.
    TaxonomyTile* productTypeTile(const PtEntry& entry, const QString& subtitle);
    std::optional<ShopCategory> shopCategoryLinkedTo(qint64 remoteId) const;
    std::optional<ShopSubcategory> shopSubcategoryLinkedTo(qint64 remoteId) const;
    std::optional<ShopProductType> shopTypeLinkedTo(qint64 remoteId) const;
    bool settle();
    // The first load answered (content or failure): the header and list follow it.
    void onFirstLoadSettled();
    int sideMargin() const;
    void applyMargins();

    AppContext& m_ctx;
    TaxonomyService* m_taxSvc;

    int m_level = 1;
    std::optional<Category> m_selectedCategory;
    std::optional<SubCategory> m_selectedSubcategory;
    std::vector<Category> m_globalCategories;
    std::vector<SubCategory> m_subcategories;
    std::vector<ProductType> m_productTypes;
    std::vector<SubCategory> m_allSubcategories;
    std::vector<ProductType> m_allProductTypes;
    Snapshot m_shop;
    QSet<qint64> m_selectedCategoryIds;
    QSet<qint64> m_selectedSubcategoryIds;
    QSet<QString> m_selectedProductTypeIds;
    bool m_levelLoading = false;
    QString m_searchQuery;
    bool m_busy = false;
    // A later opening or snapshot read supersedes an earlier one still running.
    int m_openGeneration = 0;
    int m_snapshotGeneration = 0;
    int m_pendingSnapshots = 0;
    // A sync moved while a change or the first load ran; the shop's tree is read once it ends.
    bool m_refreshWhenIdle = false;

    QPushButton* m_back;
    QLabel* m_titleIcon;
    QLabel* m_title;
    QLabel* m_counts;
    QPushButton* m_add;
    QLabel* m_syncMark;
    QWidget* m_crumbs;
    class QHBoxLayout* m_crumbLayout;
    class QHBoxLayout* m_searchLayout;
    QWidget* m_scroll = nullptr;
    QProgressBar* m_progress;
    LoadingPane* m_pages;
    QVBoxLayout* m_listLayout = nullptr;
    std::vector<TaxonomyTile*> m_tiles;
    QLineEdit* m_searchField = nullptr;
    QTimer* m_searchDebounce = nullptr;
    // The text the pending step searches for, as typed when the timer was started.
    QString m_pendingSearch;
    // Only the step started last may apply its answer, and none once the query was emptied.
    int m_searchGeneration = 0;
    // The timer was stopped when the screen was covered; it starts again when the screen shows.
    bool m_searchWhenShown = false;
    std::vector<Category> m_searchCategories;
    std::vector<SubCategory> m_searchSubcategories;
    std::vector<ProductType> m_searchProductTypes;
    bool m_searching = false;
    int m_searchRuns = 0;
    QStringList m_matches;
    QString m_emptyText;
    QString m_emptyHint;
    QPointer<EditProductTypeDialog> m_editDialog;
    QPointer<ConfirmationDialog> m_removeDialog;
};
