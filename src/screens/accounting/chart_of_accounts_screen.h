#pragma once

#include <QPointer>

#include "screens/accounting/chart_of_accounts_figures.h"
#include "screens/accounting/journal_figures.h"
#include "screens/accounting/statement_frame.h"

class AccountDialog;
class QToolButton;

enum class ChartOfAccountsView { accounts, monthly, quarterly, fyear };

// The shop's chart of accounts: every account under its type and sub-type with its balance at the
// end of the period's last day and its activity within the period, the accounting-equation check,
// filters, search, sorting and exports; three periodic views of what moved month by month, by
// quarter and by financial year; and the dialog that adds or changes an account.
class ChartOfAccountsScreen : public BooksStatement<ChartOfAccountsView> {
    Q_OBJECT
public:
    using PdfTable = JournalFigures::PdfTable;
    using ExcelTable = JournalFigures::ExcelTable;

    explicit ChartOfAccountsScreen(AppContext& context, QWidget* parent = nullptr, Source source = {});
    ~ChartOfAccountsScreen() override;

    // ---- state ----
    const std::vector<Account>& accounts() const { return m_accounts; }
    const LedgerTotals& asOfTotals() const { return m_asOf; }
    const LedgerTotals& periodTotals() const { return m_period; }
    const std::vector<CoaFigures::Period>& periods() const { return m_periods; }
    const CoaFigures::Filter& filter() const { return m_filter; }
    std::vector<Account> filteredAccounts() const;
    bool canManage() const;

    // ---- actions (the widgets call these too) ----
    void setTypeFilter(const QString& type);
    void setStatusFilter(CoaFigures::StatusFilter status);
    void setSortMode(CoaFigures::SortMode sort);
    void setSearchVisible(bool visible);
    void openAccount(const Account& account);
    // Add mode without an account; null when the user may not manage accounts.
    AccountDialog* showAccountDialog(const std::optional<Account>& account);
    PdfTable pdfTable() const;
    ExcelTable excelTable() const;

    // Ranges of a periodic mode over the screen's period.
    std::vector<StatementRange> buildRanges(ViewMode mode) const;

private:
    void startLoad(quint64 generation) override;
    void startSubLoad(quint64 generation, int mode) override;
    void clearSubFigures() override;
    void renderBody() override;
    void renderParts() override;
    bool canExport() const override { return !m_accounts.empty(); }
    QString subtitle() const override;
    void styleAppBar() override;
    void relayout() override { render(); }
    void writePdf(ExportHelper::Done done) override { writeTable(pdfTable(), std::move(done)); }
    void writeExcel(ExportHelper::Done done) override { writeTable(excelTable(), std::move(done)); }

    // ---- building ----
    QWidget* barTools();
    void renderHero();
    void renderControlBar();
    QWidget* accountsBody();
    // An empty page named `name`: `icon` over `text`, and a button `action` that does `pressed`.
    QWidget* emptyView(const QString& name, const QString& icon, const QString& text, const QString& action,
                       const QString& actionName, std::function<void()> pressed);
    QWidget* emptyAccounts();
    QWidget* deskTableHeader();
    QWidget* typeSectionHeader(const CoaFigures::TypeSection& section);
    QWidget* subTypeLabel(const QString& type, const CoaFigures::SubTypeGroup& group);
    QWidget* accountCard(const Account& a);
    QWidget* deskRow(const Account& a);
    void attachPress(QWidget* target, const Account& a);

    // ---- periodic view ----
    QWidget* periodicBody();
    QWidget* noPeriods();
    QWidget* periodicBanner();
    QWidget* periodicHeader();
    QWidget* periodRow(int index);
    QWidget* periodDetail(const CoaFigures::Period& period);
    QWidget* periodicGrandTotal();

    std::vector<Account> m_accounts;
    LedgerTotals m_asOf;
    LedgerTotals m_period;
    std::vector<CoaFigures::Period> m_periods;
    std::vector<bool> m_periodOpen;

    CoaFigures::Filter m_filter;
    bool m_searchVisible = false;

    QToolButton* m_searchToggle = nullptr;
    QToolButton* m_sortButton = nullptr;
    QWidget* m_hero = nullptr;
    QWidget* m_statusRow = nullptr;
    QPointer<AccountDialog> m_dialog;
};
