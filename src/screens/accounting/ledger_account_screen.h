#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "screens/accounting/ledger_account_figures.h"
#include "screens/accounting/page_reading.h"
#include "screens/accounting/statement_exporting.h"
#include "widgets/loading_pane.h"
#include "widgets/statement_bars.h"

class AccountingPeriodBar;
class AppContext;
class AppRouter;
class LedgerAccountModel;
class QComboBox;
namespace PaintedRows {
class ListView;
}

// The ledger of one account over a period: the balance brought down, every line posted to it in
// date order with the balance after it, the period's totals and the closing balance; exported as a
// PDF and a workbook. The account given is shown even when it is no longer active. Every ledger load
// carries a generation number, so the last chosen account and period win; a failed load shows its
// message and "Retry".
//
// A ledger opens on its first page of lines, its opening and its totals taken from the running
// totals, so a long history costs no more to open than a short one; the next page is read as the
// table is scrolled to its end (or while it does not fill its view), and an export reads every page
// left first.
class LedgerAccountScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kInactiveMark = QStringLiteral(" (inactive)");

    // Where the screen reads from: the accounting service unless a test holds a load back.
    struct Source {
        std::function<std::vector<Account>()> activeAccounts;
        std::function<LedgerTotals(const QDateTime&, const QDateTime&)> totals;
        std::function<AccountingService::LedgerPage(const QString& accountId, const QDateTime&, const QDateTime&,
                                                    const std::optional<AccountingService::LedgerMark>& after)>
            page;
    };

    explicit LedgerAccountScreen(AppContext& context, std::optional<Account> account = std::nullopt,
                                 QWidget* parent = nullptr, Source source = {});
    ~LedgerAccountScreen() override;

    // Pushes the screen on its own route with `account`, or none.
    static LedgerAccountScreen* push(AppRouter& router, std::optional<Account> account);

    // ---- state ----
    // Without "accounting_view" the screen shows only "Access Denied" and reads nothing.
    bool permitted() const { return m_permitted; }
    bool isLoading() const { return m_accountsLoading || m_ledgerLoading || m_reading.running(); }
    // Whether the period has lines past those loaded.
    bool hasMore() const { return m_next.has_value(); }
    const QString& loadError() const { return m_loadError; }
    // The accounts the selector lists: the active ones and, when it is not among them, the one given.
    const std::vector<Account>& accounts() const { return m_accounts; }
    const std::optional<Account>& selected() const { return m_selected; }
    // The lines loaded so far, in ledger order.
    const std::vector<LedgerFigures::Line>& lines() const { return m_lines; }
    double opening() const { return m_opening; }
    // The period's totals and closing balance, of every line whether loaded or not.
    const LedgerFigures::Totals& periodTotals() const { return m_totals; }
    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    int loadsEnded() const { return m_loadsEnded; }
    bool canExport() const {
        return m_selected && !m_ledgerLoading && !m_reading.running() && m_loadError.isEmpty() && !m_lines.empty();
    }

    // ---- actions (the widgets call these too) ----
    void selectAccount(const QString& accountId);
    void setPeriod(const QDateTime& from, const QDateTime& to);
    void pickRange();
    void retry();
    // Reads the next page when there is one and none is being read.
    void loadMore();
    // The tables of the lines loaded; the exports below read the rest first.
    StatementExport exportTables() const;
    void exportPdf();
    void exportExcel();

Q_SIGNALS:
    void loaded();
    void exportFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildSelectorBar();
    void loadAccounts();
    void loadLedger();
    // Drops the answer of every load still running and numbers the next.
    int nextLoad();
    // Reads the lines the period still has off the GUI thread: the next page (`all` false, the table
    // scrolled to its end) or every one, then runs `then`.
    void readPages(bool all, std::function<void()> then);
    void startRead();
    // Adds a page's lines with the balance after each, and their rows to the table on show.
    void append(std::vector<LedgerFigures::Line> more, std::optional<AccountingService::LedgerMark> next);
    // Writes the whole period's lines, read first where they are not yet.
    void exportWhole(StatementExporting::Writer write);
    void render();
    void renderAppBar();
    void renderSelector();
    void renderBody();
    QWidget* summaryBar(QWidget* parent);
    QWidget* sumChip(const QString& caption, double value, const QColor& colour, QWidget* parent);
    // The table of the lines in place of the body's message.
    void showTable();
    void showMessage(LoadingPane::State state, const QString& text);

    AppContext& m_context;
    Source m_source;
    std::optional<Account> m_given;

    std::vector<Account> m_accounts;
    std::optional<Account> m_selected;
    QDateTime m_from;
    QDateTime m_to;
    std::vector<LedgerFigures::Line> m_lines;
    std::vector<double> m_after; // the balance after each loaded line
    std::optional<AccountingService::LedgerMark> m_next;
    LedgerFigures::Totals m_totals;
    double m_opening = 0;
    PageReading m_reading;
    bool m_permitted = false;
    bool m_accountsLoading = true;
    bool m_ledgerLoading = false;
    bool m_accountsFailed = false;
    QString m_loadError;
    int m_loadsEnded = 0;

    StatementBars::AppBar m_bar;
    QComboBox* m_selector = nullptr;
    AccountingPeriodBar* m_periodBar = nullptr;
    QWidget* m_summaryHolder = nullptr;
    LoadingPane* m_pane = nullptr;
    PaintedRows::ListView* m_list = nullptr; // the table, over the lines loaded
    LedgerAccountModel* m_model = nullptr;
    bool m_tableShown = false;
};
