#pragma once

#include <QHash>
#include <optional>
#include <vector>

#include "config/app_router.h"
#include "models/taxonomy_models.h"
#include "screens/taxonomy/subcategory_choice.h"
#include "screens/taxonomy/taxonomy_page.h"

class AppContext;
class LoadingPane;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TaxonomyService;

// "Select Subcategory": every cached cloud sub-category, narrowed by a search over sub-category and
// category names (and, online, by the cached tree's own search, whose answers come first). A tap
// closes it with a SubcategoryChoice; any other way out gives nothing. Pushed, with no route.
class SelectSubcategoryScreen : public TaxonomyPage, public ClosesWith<SubcategoryChoice> {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 300;

    explicit SelectSubcategoryScreen(AppContext& context, QWidget* parent = nullptr);

    // ---- what tests read ----
    bool isLoading() const;
    bool isSearching() const { return m_searching; }
    // The failed load's text, none unless the load failed.
    std::optional<QString> error() const;
    const std::vector<SubCategory>& results() const { return m_results; }
    // The cards' lines: the name, then "Category: …" when the category is known.
    QStringList cardTexts() const;
    // The line over the field that only the compact header shows.
    // Closes with the shown sub-category at `index`.
    void pick(int index);
    void init();



private:
    void arrange() override;
    void showSearchState();
    void onSearchChanged(const QString& text);
    void runSearch(const QString& text);
    void redraw();

    TaxonomyService* m_taxonomy;
    std::vector<Category> m_categories;
    std::vector<SubCategory> m_allSubcategories;
    std::vector<SubCategory> m_results;
    QHash<qint64, Category> m_categoryById;
    bool m_searching = false;
    int m_searchGeneration = 0;

    QTimer* m_debounce;
    QWidget* m_frame;
    QWidget* m_panel;
    QWidget* m_card;
    QWidget* m_header;
    QLabel* m_hint;
    QWidget* m_searchSpinner;
    QLineEdit* m_search;
    LoadingPane* m_pages;
    class QScrollArea* m_scroll;
};
