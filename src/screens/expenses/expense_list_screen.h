#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "models/expense.h"
#include "services/expenses/expense_list_figures.h"

class AppContext;
class DateRangeDialog;
class LoadingPane;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The shop's expenses of a chosen period: grouped by day on cards below 1020 px with the analysis
// panel above them, or from 1020 px as a table beside a summary column; filtered by category,
// searched, and exported as a PDF or a workbook. Home page 11, and the route "/expenses" (with a
// back arrow) from the ledger's tools.
//
// "Now" is the device clock. Each load carries a number and only the answer to the latest is
// shown, so a quick second period choice is never overwritten by the first one's late answer. A
// failed load shows its reason with "Retry". Holders of "expenses_manage" add expenses with the
// floating button and open a card or a row to edit it; every close of the form reloads.
class ExpenseListScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesktopWidth = 1020;
    static constexpr int kSummaryWidth = 290;
    static inline const QString kSearchHint = QStringLiteral("Search description, vendor, reference, category…");

    // Blocking: the live expenses dated from the first to the second instant, both included.
    using Loader = std::function<std::vector<Expense>(const QDateTime&, const QDateTime&)>;

    struct Options {
        // Opened as a route over another screen: the header has a back arrow.
        bool closable = false;
        // Where loads read; the expense service when none is given.
        Loader loader;
    };

    explicit ExpenseListScreen(AppContext& context, QWidget* parent = nullptr);
    ExpenseListScreen(AppContext& context, Options options, QWidget* parent = nullptr);

    const ExpenseListFigures& figures() const { return m_figures; }
    bool isDesktop() const { return m_desktop; }
    bool isLoading() const;
    // Without "expenses_view" the screen shows only "Access Denied" and reads nothing.
    bool permitted() const { return m_permitted; }
    // The last load's failure, empty after a success.
    QString loadError() const;
    bool canManage() const;

public Q_SLOTS:
    void applyPeriod(ExpensePeriod period);
    void setQuarter(int q);
    void setFyOffset(int offset);
    void setCategory(const QString& category);
    void clearFilters();
    void pickCustomRange();
    void reload();
    void exportPdf();
    void exportExcel();
    // The expense form, empty for a new expense; its close reloads. Nothing without the right.
    void openExpense(const std::optional<Expense>& expense);

Q_SIGNALS:
    // A load's answer (or failure) has been shown.
    void loaded();
    void exportFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // ---- frame (expense_list_screen.cpp) ----
    QWidget* buildHeader();
    QWidget* buildPeriodBar();
    QWidget* buildSearchFilter();
    void rebuildSubBar();
    void rebuildChips();
    void refresh();
    void refreshHeader();
    void refreshSearchSummary();
    void applyWidth();
    void fitPanel();
    void placeFab();
    QDateTime now() const;

    // ---- bodies (expense_list_views.cpp) ----
    // The day groups of cards (narrow) or the table (wide): one view over a model of the rows.
    QWidget* buildList(bool manage);
    QWidget* emptyState(bool manage);
    QWidget* noResults();

    // ---- analysis (expense_list_analysis.cpp) ----
    QWidget* buildSummaryPanel();
    QWidget* kpiRow();
    QWidget* catBar(const QString& category, double amount, double total, bool tappable);
    QWidget* modeBar(const QString& mode, double amount, double total);
    QWidget* trendChart();
    QWidget* buildSummaryColumn();

    AppContext& m_context;
    Options m_options;
    ExpenseListFigures m_figures;
    bool m_permitted = false;
    bool m_desktop = false;
    bool m_summaryOpen = true;
    bool m_showTrend = false;

    QLabel* m_periodLine = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_countPill = nullptr;
    QLabel* m_avgPill = nullptr;
    QLabel* m_maxPill = nullptr;
    std::vector<std::pair<ExpensePeriod, QToolButton*>> m_periodChips;
    QWidget* m_subBar = nullptr;
    QVBoxLayout* m_subBarLayout = nullptr;

    // Its content is the body: the summary column, the panel, the search bar and the list.
    LoadingPane* m_pane = nullptr;
    QScrollArea* m_summaryColumn = nullptr;
    QVBoxLayout* m_summaryLayout = nullptr;
    QFrame* m_rule = nullptr;
    QScrollArea* m_panel = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;
    QWidget* m_searchBar = nullptr;
    QLineEdit* m_search = nullptr;
    QHBoxLayout* m_chipsLayout = nullptr;
    QWidget* m_searchSummary = nullptr;
    QLabel* m_searchSummaryText = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QPushButton* m_fab = nullptr;
    QPointer<DateRangeDialog> m_rangeDialog;
};
