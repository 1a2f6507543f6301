#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "models/financial_transaction.h"
#include "services/books/financial_service.h"
#include "widgets/home_page_arguments.h"

class AppContext;
class LedgerRowsModel;
class LoadingPane;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
namespace PaintedRows {
class ListView;
}

// The money page: every financial transaction of the shop, newest first, fifty at a time as the
// list is scrolled to its end (a search by short words a stretch at a time), searched 500 ms after
// the last keystroke and narrowed by the filter panel; totals of what is loaded, exports of it, and
// a row opens its voucher. Above the list, the tiles that record receipts, payments and refunds
// (and open the dues), and the cards of the accounting screens. The home screen's ledger page,
// reloaded when its refresh counter changes.
class LedgerScreen : public QWidget, public HomePageArguments {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 500;
    static constexpr int kLoadMoreMargin = 200;

    struct Filters {
        std::optional<std::pair<QDate, QDate>> dateRange;
        std::optional<double> minAmount;
        std::optional<double> maxAmount;
        std::optional<FinancialTransactionType> type;
        std::optional<EntityType> entityType;
        QString paymentMode = QStringLiteral("All");
        QString sortBy = QStringLiteral("date");
        bool ascending = false;
    };
    // A quick-action tile: what it records (none: the dues), its texts and its permission.
    struct QuickAction {
        QString title;
        QString subtitle;
        QString hint;
        QString permission; // empty: always shown
        std::optional<FinancialTransactionType> type;
    };
    struct Tool {
        QString title;
        QString subtitle;
        QString screenName;
    };
    static const std::vector<QuickAction>& quickActions();
    static const std::vector<Tool>& tools();
    static const QStringList& paymentModes();

    LedgerScreen(AppContext& context, int refreshCounter = 0, QWidget* parent = nullptr);
    ~LedgerScreen() override;

    void setRefreshCounter(int counter) override;

    // ---- what is shown ----
    bool canView() const { return m_canView; }
    const std::vector<FinancialTransaction>& transactions() const;
    bool isLoading() const;
    bool isLoadingMore() const;
    bool hasMore() const;
    // Every page fetch the screen has started, and those ended.
    int fetchCount() const;
    int fetchesDone() const;
    const Filters& filters() const { return m_filters; }
    int countActiveFilters() const;
    // The labels of the active-filter chips, in order.
    QStringList activeFilterChips() const;
    QString dateSubtitle() const;
    // The tiles shown, by title.
    QStringList quickActionTitles() const;
    bool showsTable() const { return m_showsTable; }

    // ---- what the user does ----
    void loadInitialData();
    void loadMoreTransactions();
    void showTransactionDetail(int index);
    void showTransactionDialog(FinancialTransactionType type);
    void navigateToDues();
    void openTool(int index);
    void openGstReturn();
    void exportPdf();
    void exportExcel();

    // The filter panel's controls.
    void openFilters();
    void closeFilters();
    void applyFilters();
    void selectDateRange();
    void setDateRange(std::optional<std::pair<QDate, QDate>> range);
    void toggleType(FinancialTransactionType type);
    void toggleEntityType(EntityType type);
    void togglePaymentMode(const QString& mode);
    void setSortBy(const QString& key);
    void setAscending(bool ascending);
    void removeChip(const QString& label);
    void resetFilters();

Q_SIGNALS:
    void loaded();
    void exportFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class Width { narrow, medium, wide };
    Width widthClass() const;

    void buildDenied();
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* buildSummaryStrip(QWidget* parent);
    QWidget* buildFilterPanel();
    void pageIn(int count);
    void pageFailed(const QString& message);
    void renderAll();
    void renderHeader();
    void renderQuickActions();
    void renderTools();
    // Shows the transactions read so far, as table rows or cards by the width.
    void renderList();
    void renderSummary();
    void renderFilterBar();
    void renderFilterPanel();
    void onAmountEdited(bool minimum, const QString& text);
    void onScrolled(int value);
    bool handleKey(const QKeyEvent& key, bool act);
    bool ownsKeyTarget(QObject* watched) const;
    void afterFilterChange();

    AppContext& m_context;
    bool m_canView = false;
    bool m_canExport = false;
    bool m_canFilter = false;
    int m_refreshCounter = 0;

    bool m_loadedOnce = false;
    Filters m_filters;
    std::optional<Width> m_renderedWidth;

    QLineEdit* m_search = nullptr;
    QPushButton* m_clearSearch = nullptr;
    QTimer* m_debounce = nullptr;
    QLineEdit* m_minField = nullptr;
    QLineEdit* m_maxField = nullptr;

    QLabel* m_badge = nullptr;
    QPushButton* m_gst = nullptr;
    QPushButton* m_excel = nullptr;
    QPushButton* m_pdf = nullptr;
    QPushButton* m_filterButton = nullptr;
    QFrame* m_filterBar = nullptr;
    QHBoxLayout* m_chips = nullptr;

    LoadingPane* m_pane = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_quickCaption = nullptr;
    QGridLayout* m_quickGrid = nullptr;
    QGridLayout* m_toolsGrid = nullptr;
    QLabel* m_logCaption = nullptr;
    QLabel* m_records = nullptr;
    QWidget* m_summary = nullptr;
    QGridLayout* m_summaryGrid = nullptr;
    QWidget* m_summaryTiles[4] = {nullptr, nullptr, nullptr, nullptr};
    QLabel* m_netCaption = nullptr;
    QLabel* m_net = nullptr;
    QLabel* m_netTrend = nullptr;
    QLabel* m_totalDebit = nullptr;
    QLabel* m_totalCredit = nullptr;
    QLabel* m_countValue = nullptr;
    QWidget* m_empty = nullptr;
    PaintedRows::ListView* m_list = nullptr; // the transactions' rows, one part of the scrolled page
    LedgerRowsModel* m_rowsModel = nullptr;  // the transactions, read a page at a time
    QWidget* m_moreSpinner = nullptr;
    bool m_showsTable = false;

    QWidget* m_panelHost = nullptr;
    QFrame* m_panel = nullptr;
    QVBoxLayout* m_panelSections = nullptr;
    QPointer<QWidget> m_watchedWindow;
};
