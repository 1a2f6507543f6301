#pragma once

#include <QWidget>
#include <any>
#include <optional>
#include <vector>

#include "models/product.h"
#include "screens/catalogue/catalogue_format.h"
#include "widgets/home_page_arguments.h"
#include "widgets/retrying_paged_rows.h"

class AppContext;
class LoadingPane;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class PagedListView;
class ProductRowDelegate;
class QStackedWidget;

// "/products", the home screen's products tab: the shop's active catalogue 20 at a time as the list
// scrolls, each product a painted card in its stock colour, searched 500 ms after the last
// keystroke, with the number of products, stock-outs and open suggestions, the barcode search, and
// exports of what is loaded. A card (a click, or Enter on the highlighted one) opens the product's
// detail, its edit button the product form; the arrows move the highlight and typing on the list
// searches it, for a user who may search.
//
// The list is a paged model: a page that comes back for an older search or reload is dropped, so
// overlapping reloads never list a product twice. A failed page says so and leaves the list and
// its "more" state as they were, so scrolling to the end again retries it.
class ProductsScreen : public QWidget, public HomePageArguments {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr int kSearchDelayMs = 500;

    static inline const QString kDenied = QStringLiteral("You do not have permission to view product inventory.");
    static inline const QString kScannerReady = QStringLiteral("Scanner Ready: Please scan the product barcode now.");

    explicit ProductsScreen(AppContext& context, const std::optional<QString>& initialSearch = std::nullopt,
                            QWidget* parent = nullptr);

    // A new counter reloads the figures and, after them, the list.
    void setRefreshCounter(int counter) override;
    // A new text that is not none replaces the search and reloads the list.
    void setGlobalSearch(const std::optional<QString>& query) override;

    const std::vector<Product>& products() const;
    // Until the first page of the latest reload has come back.
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const;
    bool hasMore() const;
    // Whether a typed search waits for the pause in typing, and how long it still lasts (−1: none).
    bool isSearchPausing() const;
    int searchPauseLeftMs() const;
    // Pages asked for, and reloads from the first page, so far.
    int requestCount() const { return m_requests; }
    int reloadCount() const { return m_reloads; }
    // The columns the list is laid out in: 1 (narrow), 2 (medium) or 3 (wide).
    int columns() const { return m_columns; }

    QLineEdit* searchField() const { return m_search; }
    qint64 staleRateProducts() const { return m_staleRates; }
    // Which body shows: "loading", "list" or "empty".
    QString bodyState() const;
    // The card of the product at `index` in the list's viewport (empty when there is none), where its
    // edit button is drawn (none without the right), and its name as the card shows it.
    QRect cardRect(int index) const;
    std::optional<QRect> editButtonRect(int index) const;
    QString shownName(int index) const;
    // What the card of the product at `index` gives its painter for a role of `ProductRowDelegate`.
    QVariant cardData(int index, int role) const;

    // What the export buttons hand over for the products loaded so far.
    catalogue::WorkbookTable workbookExport() const;
    catalogue::PdfTable pdfExport() const;

    // The list from its first page again (also the refresh button).
    void reload();
    // The three figures, then the list.
    void loadFigures();
    void openProduct(int index);
    void editProduct(int index);
    void openSuggestions();
    void openStaleRates();
    void scan();
    void exportExcel();
    void exportPdf();

Q_SIGNALS:
    // A page came back, whatever it held (tests wait on it).
    void loaded();
    // A read of the list from its first page started.
    void reloading();
    void exportFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildContent();
    void buildList(QWidget* parent);
    QWidget* buildHeader();
    QWidget* buildSearchBar();
    // Puts `text` in the search field and reads the list for it at once.
    void searchAtOnce(const QString& text);
    void pageIn(int offset);
    void pageFailed(const QString& message);
    QVariant rowData(const Product& product, int role) const;
    void showState();
    void applyLayout();
    // The row whose edit button is at `pos` of the list's viewport, −1 when none is.
    int editButtonAt(const QPoint& pos) const;
    // A screen it opened closed: with a save, the list is read again.
    void afterClosed(bool saved);

    AppContext& m_context;
    bool m_denied = false;
    bool m_canSearch = false;
    bool m_canAdd = false;
    bool m_canEdit = false;

    RetryingPagedRows<Product>* m_rows = nullptr;
    // Set until the first page of the latest reload has come back.
    bool m_loading = true;
    int m_requests = 0;
    int m_reloads = 0;
    qint64 m_activeProducts = 0;
    qint64 m_stockOuts = 0;
    qint64 m_activeSuggestions = 0;
    qint64 m_staleRates = 0;
    std::optional<int> m_refreshCounter;
    std::optional<QString> m_globalSearch;
    int m_columns = 0;

    QStackedWidget* m_pages = nullptr;
    QLabel* m_summary = nullptr;
    QBoxLayout* m_titles = nullptr;
    QBoxLayout* m_right = nullptr;
    QWidget* m_figures = nullptr;
    QLabel* m_activeBox = nullptr;
    QLabel* m_stockOutBox = nullptr;
    catalogue::ExportButtons m_exports{};
    QPushButton* m_chip = nullptr;
    // "N products carry a GST rate no longer in force", for a user with product rights.
    QPushButton* m_staleChip = nullptr;
    QWidget* m_searchBar = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_scan = nullptr;
    LoadingPane* m_body = nullptr;
    PagedListView* m_list = nullptr;
    ProductRowDelegate* m_delegate = nullptr;
    QWidget* m_moreSpinner = nullptr;
    // The row whose edit button a press went down on (−1: none).
    int m_pressedEdit = -1;
};
