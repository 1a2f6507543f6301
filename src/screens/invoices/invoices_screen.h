#pragma once

#include <QDate>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "models/invoice.h"
#include "widgets/home_page_arguments.h"

class AppContext;
class QCheckBox;
class QComboBox;
class QFrame;
class InvoiceCardDelegate;
class InvoiceListModel;
class LoadingPane;
class PagedListView;
class QAbstractScrollArea;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// "/invoices" and the home screen's sales page: the shop's bills, newest first, 20 to a page as the
// list scrolls, searched 500 ms after the last keystroke, filtered by period, status, payment mode,
// amount and sort order, with the total of every matching bill that counts as revenue and exports of
// what is listed. The bills are cards in a grid of one to three columns (a paged model under a
// list view, painted by one delegate); a card clicked, or the highlighted one on Enter, opens the
// bill's detail, and a detail that changed the bill reloads the list. A page of an older read is
// dropped (the model's generation).
class InvoicesScreen : public QWidget, public HomePageArguments {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr int kPauseMs = 500;
    static inline const QString kEmpty = QStringLiteral("No sales records found");

    explicit InvoicesScreen(AppContext& context, int refreshCounter = 0, QWidget* parent = nullptr);

    // A counter other than the last one reloads from the first page.
    void setRefreshCounter(int counter) override;

    // "DRAFT", "READYFORPICKUP": the status's name in capitals.
    static QString statusText(InvoiceStatus status);
    // "#,##,##0.00".
    static QString indian(double value);

    bool isDenied() const { return m_denied; }
    const std::vector<Invoice>& invoices() const;
    double totalRevenue() const;
    bool isLoading() const;
    bool isLoadingMore() const;
    bool hasMore() const;
    // How many page queries were started so far.
    int pageRequests() const;
    int columns() const;

    // ---- filters ----
    int activeFilterCount() const;
    QStringList activeFilterChips() const;
    std::optional<std::pair<QDate, QDate>> dateRange() const { return m_range; }
    std::optional<double> minAmount() const { return m_minAmount; }
    std::optional<double> maxAmount() const { return m_maxAmount; }
    QString paymentMode() const { return m_paymentMode; }
    std::optional<InvoiceStatus> status() const { return m_status; }
    void setDateRange(std::optional<std::pair<QDate, QDate>> range);
    // Choosing the chosen one again clears it (the mode back to "All").
    void chooseStatus(InvoiceStatus status);
    void choosePaymentMode(const QString& mode);
    void setSort(const QString& field, bool ascending);
    void resetFilters();
    void applyFilters();
    void openFilters();
    // The status chips the filter panel offers, in order.
    QStringList offeredStatusChips() const;

    // ---- widgets ----
    QAbstractScrollArea* scrollArea() const;
    // What the body shows in place of cards ("No sales records found"), empty while cards show.
    QString bodyText() const;

    void loadInitial();
    void loadMore();
    void openInvoice(int index);
    void exportExcel();
    void exportPdf();

Q_SIGNALS:
    // A first-page load or a further page came back (tests wait on it).
    void loaded();
    void exportFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildDenied();
    QWidget* buildHeader();
    QWidget* buildSearchRow();
    QWidget* buildBody();
    QFrame* buildFilterPanel();
    void readFailed(const QString& message);
    void onAmountEdited(QLineEdit* field, std::optional<double>& bound);
    void filtersChanged();
    void refreshFilterViews();
    void showBody();
    void layoutCards();
    void placePanel();
    // Hands the model the filters and order as they stand.
    void passQuery();
    QString dateSubtitle() const;
    double loadedTotal() const;

    AppContext& m_context;
    bool m_denied = false;
    bool m_canExport = false;
    bool m_canSeeDrafts = false;
    std::optional<int> m_refreshCounter;

    InvoiceListModel* m_model = nullptr;
    InvoiceCardDelegate* m_cards = nullptr;

    std::optional<std::pair<QDate, QDate>> m_range;
    std::optional<double> m_minAmount;
    std::optional<double> m_maxAmount;
    QString m_paymentMode = QStringLiteral("All");
    std::optional<InvoiceStatus> m_status;
    QString m_sortBy = QStringLiteral("invoiceDate");
    bool m_ascending = false;

    QLineEdit* m_search = nullptr;
    QPushButton* m_filterButton = nullptr;
    QPushButton* m_excel = nullptr;
    QPushButton* m_pdf = nullptr;
    QFrame* m_totalBox = nullptr;
    QLabel* m_totalLabel = nullptr;
    QFrame* m_filterBar = nullptr;
    QHBoxLayout* m_chips = nullptr;
    LoadingPane* m_body = nullptr;
    PagedListView* m_list = nullptr;
    QPushButton* m_emptyClear = nullptr;
    QWidget* m_moreSpinner = nullptr;

    // The filter panel: a drawer at the end side, a sheet from the bottom on a narrow window.
    QFrame* m_panel = nullptr;
    QPushButton* m_rangeButton = nullptr;
    std::vector<std::pair<InvoiceStatus, QPushButton*>> m_statusButtons;
    std::vector<std::pair<QString, QPushButton*>> m_modeButtons;
    QLineEdit* m_minField = nullptr;
    QLineEdit* m_maxField = nullptr;
    QComboBox* m_sortBox = nullptr;
    QCheckBox* m_ascendingBox = nullptr;
};
