#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "services/statements/income_statement.h"
#include "services/statements/statement_export.h"

class AccountingPeriodBar;
class AppContext;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

// Whether the shop made a profit in a period and by what margin: revenue, the cost of goods sold,
// gross profit, expenses and the net; or the period cut into months, quarters or financial years.
// The exports hold the whole period's statement whatever view is shown. Every load carries a
// generation number, so only the latest period's (and view's) figures are shown; a failed load
// shows its message and "Retry".
class IncomeStatementScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 900;
    static constexpr int kNarrowWidth = 600;
    enum class ViewMode { statement, monthly, quarterly, fyear };

    // Where the screen reads from: the accounting service unless a test holds a load back.
    struct Source {
        std::function<std::vector<Account>()> accounts;
        std::function<LedgerTotals(const QDateTime&, const QDateTime&)> totals;
    };

    explicit IncomeStatementScreen(AppContext& context, QWidget* parent = nullptr, Source source = {});
    ~IncomeStatementScreen() override;

    // ---- state ----
    bool isLoading() const { return m_loading; }
    bool subLoading() const { return m_subLoading; }
    const QString& loadError() const { return m_loadError; }
    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    ViewMode viewMode() const { return m_mode; }
    std::optional<ViewMode> loadedMode() const { return m_loadedMode; }
    const IncomeStatement& statement() const { return m_statement; }
    const std::vector<IncomeStatementPeriod>& periods() const { return m_periods; }
    bool isWide() const { return width() >= kWideWidth; }
    bool isNarrow() const { return width() < kNarrowWidth; }
    int loadsEnded() const { return m_loadsEnded; }
    int subLoadsStarted() const { return m_subLoadsStarted; }
    int subLoadsEnded() const { return m_subLoadsEnded; }

    // ---- actions (the widgets call these too) ----
    void load();
    // The same statement read again (the refresh button and F5); a periodic view shown is read
    // again once the statement is in.
    void refresh();
    void setPeriod(const QDateTime& from, const QDateTime& to);
    void selectMode(ViewMode mode);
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
    void loadSubPeriods(ViewMode mode);
    void render();
    void renderAppBar();
    void renderBody();
    QWidget* failedBody(const QString& text, bool whole);
    bool canExport() const;

    // ---- the statement view (income_statement_views.cpp) ----
    QWidget* statementBody();
    QWidget* heroCard(QWidget* parent);
    QWidget* metricsStrip(QWidget* parent);
    QWidget* sectionCard(const QString& name, const QString& icon, const QString& title, const QColor& colour,
                         double total, const std::vector<AccountGroup>& groups, bool grouped, QWidget* parent);
    QWidget* grossProfitLine(QWidget* parent);
    QWidget* netProfitCard(QWidget* parent);
    // ---- the periodic views (income_statement_views.cpp) ----
    QWidget* periodicBody();
    QWidget* subPeriodRow(const IncomeStatementPeriod& period, int index, double largestRevenue, QWidget* parent);

    AppContext& m_context;
    Source m_source;

    QDateTime m_from;
    QDateTime m_to;
    ViewMode m_mode = ViewMode::statement;
    bool m_loading = true;
    bool m_subLoading = false;
    std::optional<ViewMode> m_loadedMode;
    IncomeStatement m_statement;
    std::vector<IncomeStatementPeriod> m_periods;
    QString m_loadError;
    QString m_subError;
    quint64 m_generation = 0;
    quint64 m_subGeneration = 0;
    int m_loadsEnded = 0;
    int m_subLoadsStarted = 0;
    int m_subLoadsEnded = 0;
    int m_renderedWidthClass = -1;

    QWidget* m_appBar = nullptr;
    QLabel* m_subtitle = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_exportExcel = nullptr;
    QToolButton* m_exportPdf = nullptr;
    AccountingPeriodBar* m_periodBar = nullptr;
    std::vector<QPushButton*> m_tabs;
    QScrollArea* m_bodyArea = nullptr;
};
