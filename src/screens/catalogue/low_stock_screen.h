#pragma once

#include <QHash>
#include <QWidget>
#include <vector>

#include "models/party.h"
#include "models/product.h"
#include "screens/catalogue/catalogue_format.h"
#include "widgets/paged_list_model.h"

class AppContext;
class LoadingPane;
class PagedListView;
class QLabel;
class QLineEdit;
class QPushButton;

// "/low-stock", "Low Stock Overview": every active product at or below its reorder trigger, each
// out of stock, critical or low, with counts over all of them, a search, class chips, cards with the
// reorder figures and the preferred supplier (painted rows of one list view, whose highlight the
// arrows move, also from the search field, and where typing searches), the two exports and "Smart
// Reorder". A failed load shows its message (a first one in place of the list) and keeps what was
// listed; the empty texts follow only a load that succeeded.
class LowStockScreen : public QWidget {
    Q_OBJECT
public:
    enum class StockClass { outOfStock, critical, low };
    enum class Filter { all, outOfStock, critical, low };

    explicit LowStockScreen(AppContext& context, QWidget* parent = nullptr);

    // ---- the rules every part of the screen shares ----
    // Stock at or below a quarter of the trigger, rounded up.
    static int criticalLimit(int trigger);
    static StockClass classify(const Product& product);
    static QString classText(StockClass stockClass); // "Out of Stock", "Critical", "Low"
    // The card's bar: stock over trigger, held to 0..1; with no trigger, full when anything is on hand.
    static double progress(const Product& product);
    // Trigger less stock held to 0..999999; the card shows none without a trigger, the sheet always
    // counts it.
    static int cardShortage(const Product& product);
    static int sheetShortage(const Product& product);

    // The products under the current filter and search, out of stock first, then critical, then low,
    // each by stock.
    std::vector<Product> listed() const;
    int count(StockClass stockClass) const;
    catalogue::PdfTable pdfTable() const;
    catalogue::WorkbookTable workbookTable() const;

    void load();
    void setFilter(Filter filter);
    Filter filter() const { return m_filter; }
    bool isLoading() const { return m_loading; }
    const std::vector<Product>& products() const { return m_products; }
    // Which body shows: "loading", "list", "empty" or "error".
    QString bodyState() const;
    QString emptyTitle() const;
    QString errorText() const;
    QPushButton* chip(Filter filter) const { return m_chips[int(filter)]; }
    QPushButton* smartReorderButton() const { return m_smartReorder; }
    QLabel* summaryCount(StockClass stockClass) const { return m_summary[int(stockClass)]; }
    int cardCount() const;
    // A card's label by name: "name", "generic", "badge", "current", "trigger", "shortage", "mrp",
    // "supplier", "sku".
    QString cardText(int index, const QString& label) const;

Q_SIGNALS:
    // A load has ended (tests wait on it).
    void settled();

private:
    QString supplierName(const Product& product) const;
    void refresh();
    void buildBody();
    QVariant rowData(const Product& product, int role) const;

    AppContext& m_context;
    std::vector<Product> m_products;
    QHash<QString, Supplier> m_suppliers;
    bool m_loading = true;
    bool m_loadedOnce = false;
    Filter m_filter = Filter::all;

    QLineEdit* m_search = nullptr;
    QPushButton* m_chips[4] = {};
    QLabel* m_summary[3] = {};
    catalogue::ExportBar m_bar{};
    QPushButton* m_smartReorder = nullptr;
    QPushButton* m_clearFilters = nullptr;
    LoadingPane* m_body = nullptr;
    PagedRowsModel<Product>* m_rows = nullptr;
    PagedListView* m_list = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyLine = nullptr;
    QLabel* m_error = nullptr;
};
