#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "services/statements/statement_export.h"
#include "services/statements/trial_balance.h"

class AccountingPeriodBar;
class AppContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

// The trial balance of a period: every account's opening, movements and closing balance on its side,
// by type, with the test that the closing debits equal the closing credits; or the period cut into
// months, quarters or financial years with each one's movements. The verdict always judges the whole
// book, whatever the search shows. Every load carries a generation number, so only the latest
// period's (and view's) figures are shown; a failed load shows its message and "Retry".
class TrialBalanceScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 900;
    enum class ViewMode { accounts, monthly, quarterly, fyear };

    // Where the screen reads from: the accounting service unless a test holds a load back.
    struct Source {
        std::function<std::vector<Account>()> accounts;
        std::function<LedgerTotals(const QDateTime&, const QDateTime&)> totals;
    };

    explicit TrialBalanceScreen(AppContext& context, QWidget* parent = nullptr, Source source = {});
    ~TrialBalanceScreen() override;

    // ---- state ----
    bool isLoading() const { return m_loading; }
    bool subLoading() const { return m_subLoading; }
    const QString& loadError() const { return m_loadError; }
    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    ViewMode viewMode() const { return m_mode; }
    std::optional<ViewMode> loadedMode() const { return m_loadedMode; }
    const TrialBalance& statement() const { return m_statement; }
    const std::vector<TrialBalancePeriod>& subPeriods() const { return m_subPeriods; }
    // The rows shown: the zero-row switch and the search applied.
    std::vector<TrialBalanceRow> rows() const { return m_statement.rows(m_showAll, m_search); }
    bool showAll() const { return m_showAll; }
    bool isWide() const { return width() >= kWideWidth; }
    int loadsEnded() const { return m_loadsEnded; }
    int subLoadsStarted() const { return m_subLoadsStarted; }
    int subLoadsEnded() const { return m_subLoadsEnded; }

    // ---- actions (the widgets call these too) ----
    void load();
    void setPeriod(const QDateTime& from, const QDateTime& to);
    void selectMode(ViewMode mode);
    void setSearch(const QString& text);
    void toggleShowAll();
    StatementExport exportTables() const;
    void exportPdf();
    void exportExcel();

Q_SIGNALS:
    void loaded();
    void exportFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildModeTabs();
    QWidget* buildSearchBar();
    void loadSubPeriods(ViewMode mode);
    void render();
    void renderAppBar();
    void renderBody();
    QWidget* failedBody(const QString& text);

    // ---- the accounts view (trial_balance_views.cpp) ----
    QWidget* summaryStrip(const std::vector<TrialBalanceRow>& rows);
    QWidget* wideAccounts(const std::vector<TrialBalanceRow>& rows);
    QWidget* narrowAccounts(const std::vector<TrialBalanceRow>& rows);
    QWidget* emptyState();
    // ---- the periodic views (trial_balance_periods.cpp) ----
    QWidget* periodicBody(ViewMode mode);
    QWidget* periodBanner(QWidget* parent);
    QWidget* subPeriodRow(const TrialBalancePeriod& period, ViewMode mode, int index, double largestDr,
                          QWidget* parent);

    AppContext& m_context;
    Source m_source;

    QDateTime m_from;
    QDateTime m_to;
    ViewMode m_mode = ViewMode::accounts;
    QString m_search;
    bool m_showAll = false;
    bool m_loading = true;
    bool m_subLoading = false;
    std::optional<ViewMode> m_loadedMode;
    TrialBalance m_statement;
    std::vector<TrialBalancePeriod> m_subPeriods;
    QString m_loadError;
    QString m_subError;
    quint64 m_generation = 0;
    quint64 m_subGeneration = 0;
    int m_loadsEnded = 0;
    int m_subLoadsStarted = 0;
    int m_subLoadsEnded = 0;
    bool m_renderedWide = false;

    QLabel* m_subtitle = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_exportExcel = nullptr;
    QToolButton* m_exportPdf = nullptr;
    AccountingPeriodBar* m_periodBar = nullptr;
    std::vector<QPushButton*> m_tabs;
    // The strip and search bar outlive the list below them, so typing keeps the field and its focus.
    QWidget* m_stripHolder = nullptr;
    QWidget* m_searchBar = nullptr;
    QLineEdit* m_searchField = nullptr;
    QScrollArea* m_bodyArea = nullptr;
};
