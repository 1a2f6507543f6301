#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "screens/accounting/chart_of_accounts_figures.h"
#include "services/documents/workbook.h"

class AccountDialog;
class AccountingPeriodBar;
class AppContext;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The shop's chart of accounts: every account under its type and sub-type with its balance at the
// end of the period's last day and its activity within the period, the accounting-equation check,
// filters, search, sorting and exports; three periodic views of what moved month by month, by
// quarter and by financial year; and the dialog that adds or changes an account. A load and a
// periodic load each carry a generation number, so only the latest range's figures are shown.
class ChartOfAccountsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 900;
    enum class ViewMode { accounts, monthly, quarterly, fyear };

    // Where the screen reads from: the accounting service unless a test holds a load back.
    struct Source {
        std::function<std::vector<Account>()> accounts;
        std::function<LedgerTotals(const QDateTime&, const QDateTime&)> totals;
    };

    struct PdfTable {
        QString title;
        QString subtitle;
        QStringList headers;
        std::vector<double> widths;
        std::vector<QStringList> rows;
        QString footer;
    };
    struct ExcelTable {
        QString title;
        QStringList headers;
        std::vector<WorkbookRow> rows;
        QString summary;
    };

    explicit ChartOfAccountsScreen(AppContext& context, QWidget* parent = nullptr, Source source = {});
    ~ChartOfAccountsScreen() override;

    // ---- state ----
    bool isLoading() const { return m_loading; }
    const QString& loadError() const { return m_loadError; }
    const std::vector<Account>& accounts() const { return m_accounts; }
    const LedgerTotals& asOfTotals() const { return m_asOf; }
    const LedgerTotals& periodTotals() const { return m_period; }
    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    ViewMode viewMode() const { return m_mode; }
    std::optional<ViewMode> loadedPeriodicMode() const { return m_loadedMode; }
    bool periodsLoading() const { return m_periodsLoading; }
    const QString& periodsError() const { return m_periodsError; }
    const std::vector<CoaFigures::Period>& periods() const { return m_periods; }
    const CoaFigures::Filter& filter() const { return m_filter; }
    std::vector<Account> filteredAccounts() const;
    bool isWide() const { return width() >= kWideWidth; }
    bool canManage() const;
    // Loads ended (whether shown or dropped as superseded); periodic loads likewise.
    int loadsEnded() const { return m_loadsEnded; }
    int periodLoadsEnded() const { return m_periodLoadsEnded; }

    // ---- actions (the widgets call these too) ----
    void load();
    void setPeriod(const QDateTime& from, const QDateTime& to);
    void selectMode(ViewMode mode);
    void setTypeFilter(const QString& type);
    void setStatusFilter(CoaFigures::StatusFilter status);
    void setSortMode(CoaFigures::SortMode sort);
    void setSearchVisible(bool visible);
    void openAccount(const Account& account);
    // Add mode without an account; null when the user may not manage accounts.
    AccountDialog* showAccountDialog(const std::optional<Account>& account);
    PdfTable pdfTable() const;
    ExcelTable excelTable() const;
    void exportPdf();
    void exportExcel();

    // Ranges of a periodic mode over the screen's period.
    std::vector<StatementRange> buildRanges(ViewMode mode) const;

Q_SIGNALS:
    void loaded();
    void periodsLoaded();
    void exportFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // ---- building ----
    QWidget* buildAppBar();
    QWidget* buildModeTabs();
    void render();
    void renderAppBar();
    void renderHero();
    void renderControlBar();
    QWidget* buildBody();
    QWidget* failedBody(const QString& message, std::function<void()> retry);
    QWidget* accountsBody();
    QWidget* emptyAccounts();
    QWidget* deskTableHeader();
    QWidget* typeSectionHeader(const CoaFigures::TypeSection& section);
    QWidget* subTypeLabel(const QString& type, const CoaFigures::SubTypeGroup& group);
    QWidget* accountCard(const Account& a);
    QWidget* deskRow(const Account& a);
    void attachPress(QWidget* target, const Account& a);
    void placeFab();

    // ---- periodic view ----
    void loadSubPeriods(ViewMode mode);
    QWidget* periodicBody();
    QWidget* periodicBanner();
    QWidget* periodicHeader();
    QWidget* periodRow(int index);
    QWidget* periodDetail(const CoaFigures::Period& period);
    QWidget* periodicGrandTotal();

    AppContext& m_context;
    Source m_source;

    std::vector<Account> m_accounts;
    LedgerTotals m_asOf;
    LedgerTotals m_period;
    bool m_loading = true;
    QString m_loadError;
    quint64 m_generation = 0;
    int m_loadsEnded = 0;

    std::vector<CoaFigures::Period> m_periods;
    bool m_periodsLoading = false;
    QString m_periodsError;
    std::optional<ViewMode> m_loadedMode;
    quint64 m_periodGeneration = 0;
    int m_periodLoadsEnded = 0;
    std::vector<bool> m_periodOpen;

    QDateTime m_from;
    QDateTime m_to;
    ViewMode m_mode = ViewMode::accounts;
    CoaFigures::Filter m_filter;
    bool m_searchVisible = false;
    bool m_renderedWide = false;

    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_searchToggle = nullptr;
    QToolButton* m_sortButton = nullptr;
    QToolButton* m_exportExcel = nullptr;
    QToolButton* m_exportPdf = nullptr;
    AccountingPeriodBar* m_periodBar = nullptr;
    std::vector<QPushButton*> m_tabs;
    QWidget* m_hero = nullptr;
    QWidget* m_controlBar = nullptr;
    QLineEdit* m_searchField = nullptr;
    QWidget* m_statusRow = nullptr;
    QScrollArea* m_bodyArea = nullptr;
    QPushButton* m_fab = nullptr;
    QPointer<AccountDialog> m_dialog;
};
