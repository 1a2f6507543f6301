#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "services/statements/balance_sheet.h"
#include "services/statements/statement_export.h"

class AccountingAsOfBar;
class AccountingPeriodBar;
class AppContext;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

// What the shop owns and owes on one day: the equation, the assets and liabilities by sub-type, the
// equity with the retained profit or loss and the balance test; or the same sheet at the end of each
// month, quarter or financial year of a range. The exports always hold the as-of sheet. Every load
// carries a generation number, so only the latest date's (and range's) figures are shown; a failed
// load shows its message and "Retry".
class BalanceSheetScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 900;
    enum class ViewMode { snapshot, monthly, quarterly, fyear };

    // Where the screen reads from: the accounting service unless a test holds a load back.
    struct Source {
        std::function<std::vector<Account>()> accounts;
        std::function<LedgerTotals(const QDateTime&, const QDateTime&)> totals;
    };

    explicit BalanceSheetScreen(AppContext& context, QWidget* parent = nullptr, Source source = {});
    ~BalanceSheetScreen() override;

    // ---- state ----
    bool isLoading() const { return m_loading; }
    bool snapLoading() const { return m_snapLoading; }
    const QString& loadError() const { return m_loadError; }
    QDateTime asOf() const { return m_asOf; }
    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    ViewMode viewMode() const { return m_mode; }
    std::optional<ViewMode> loadedMode() const { return m_loadedMode; }
    const BalanceSheet& sheet() const { return m_sheet; }
    const std::vector<BalanceSheetSnapshot>& snapshots() const { return m_snapshots; }
    bool isWide() const { return width() >= kWideWidth; }
    int loadsEnded() const { return m_loadsEnded; }
    int snapLoadsStarted() const { return m_snapLoadsStarted; }
    int snapLoadsEnded() const { return m_snapLoadsEnded; }

    // The sub-type groups of a section: the section's known sub-types in their fixed order, then the
    // others in the order the accounts (largest first) met them.
    static std::vector<AccountGroup> orderedGroups(const QString& type, const std::vector<Account>& accounts);

    // ---- actions (the widgets call these too) ----
    void load();
    // The same statement read again (the refresh button and F5); a periodic view shown is read
    // again once the statement is in.
    void refresh();
    void setAsOf(const QDateTime& asOf);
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
    void loadSnapshots(ViewMode mode);
    void render();
    void renderAppBar();
    void renderBody();
    QWidget* failedBody(const QString& text, bool whole);
    bool canExport() const;

    // ---- the snapshot view (balance_sheet_views.cpp) ----
    QWidget* snapshotBody();
    QWidget* equationCard(QWidget* parent);
    QWidget* metricsStrip(QWidget* parent);
    QWidget* section(const QString& type, QWidget* parent);
    QWidget* equityCard(QWidget* parent);
    QWidget* balanceRow(QWidget* parent);
    // ---- the periodic views (balance_sheet_views.cpp) ----
    QWidget* periodicBody();
    QWidget* snapshotRow(const BalanceSheetSnapshot& snap, int index, QWidget* parent);

    AppContext& m_context;
    Source m_source;

    QDateTime m_asOf;
    QDateTime m_from;
    QDateTime m_to;
    ViewMode m_mode = ViewMode::snapshot;
    bool m_loading = true;
    bool m_snapLoading = false;
    std::optional<ViewMode> m_loadedMode;
    BalanceSheet m_sheet;
    std::vector<BalanceSheetSnapshot> m_snapshots;
    QString m_loadError;
    QString m_snapError;
    quint64 m_generation = 0;
    quint64 m_snapGeneration = 0;
    int m_loadsEnded = 0;
    int m_snapLoadsStarted = 0;
    int m_snapLoadsEnded = 0;
    bool m_renderedWide = false;

    QWidget* m_appBar = nullptr;
    QLabel* m_subtitle = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_exportExcel = nullptr;
    QToolButton* m_exportPdf = nullptr;
    AccountingAsOfBar* m_asOfBar = nullptr;
    AccountingPeriodBar* m_periodBar = nullptr;
    std::vector<QPushButton*> m_tabs;
    QScrollArea* m_bodyArea = nullptr;
};
