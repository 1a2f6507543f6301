#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "screens/accounting/ledger_account_figures.h"
#include "widgets/theme_tones.h"

class AccountingPeriodBar;
class AppContext;
class AppRouter;
class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

// The ledger of one account over a period: the balance brought down, every line posted to it in
// date order with the balance after it, the period's totals and the closing balance; exported as a
// PDF and a workbook. The account given is shown even when it is no longer active. Every ledger load
// carries a generation number, so the last chosen account and period win; a failed load shows its
// message and "Retry".
class LedgerAccountScreen : public QWidget {
    Q_OBJECT
public:
    // A balance on the account's own side, and one that crossed to the other side.
    static inline const QColor& kPositive = tone::purple;
    static inline const QColor& kNegative = tone::warning;
    static inline const QString kInactiveMark = QStringLiteral(" (inactive)");

    // Where the screen reads from: the accounting service unless a test holds a load back.
    struct Source {
        std::function<std::vector<Account>()> activeAccounts;
        std::function<LedgerTotals(const QDateTime&, const QDateTime&)> totals;
        std::function<std::vector<JournalEntry>(const QDateTime&, const QDateTime&)> entries;
    };

    explicit LedgerAccountScreen(AppContext& context, std::optional<Account> account = std::nullopt,
                                 QWidget* parent = nullptr, Source source = {});
    ~LedgerAccountScreen() override;

    // Pushes the screen on its own route with `account`, or none.
    static LedgerAccountScreen* push(AppRouter& router, std::optional<Account> account);

    // ---- state ----
    // Without "accounting_view" the screen shows only "Access Denied" and reads nothing.
    bool permitted() const { return m_permitted; }
    bool accountsLoading() const { return m_accountsLoading; }
    bool ledgerLoading() const { return m_ledgerLoading; }
    bool isLoading() const { return m_accountsLoading || m_ledgerLoading; }
    const QString& loadError() const { return m_loadError; }
    // The accounts the selector lists: the active ones and, when it is not among them, the one given.
    const std::vector<Account>& accounts() const { return m_accounts; }
    const std::optional<Account>& selected() const { return m_selected; }
    const std::vector<LedgerFigures::Line>& lines() const { return m_lines; }
    double opening() const { return m_opening; }
    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    int loadsEnded() const { return m_loadsEnded; }
    bool canExport() const { return m_selected && !m_ledgerLoading && m_loadError.isEmpty() && !m_lines.empty(); }

    // ---- actions (the widgets call these too) ----
    void selectAccount(const QString& accountId);
    void setPeriod(const QDateTime& from, const QDateTime& to);
    void pickRange();
    void retry();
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
    void render();
    void renderAppBar();
    void renderSelector();
    void renderBody();
    QWidget* summaryBar(QWidget* parent);
    QWidget* sumChip(const QString& caption, double value, const QColor& colour, QWidget* parent);
    QWidget* buildTable();
    QWidget* failedBody();
    QWidget* message(const QString& text, const QString& name);

    AppContext& m_context;
    Source m_source;
    std::optional<Account> m_given;

    std::vector<Account> m_accounts;
    std::optional<Account> m_selected;
    QDateTime m_from;
    QDateTime m_to;
    std::vector<LedgerFigures::Line> m_lines;
    double m_opening = 0;
    bool m_permitted = false;
    bool m_accountsLoading = true;
    bool m_ledgerLoading = false;
    bool m_accountsFailed = false;
    QString m_loadError;
    quint64 m_generation = 0;
    int m_loadsEnded = 0;

    QLabel* m_subtitle = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_dateRange = nullptr;
    QToolButton* m_exportExcel = nullptr;
    QToolButton* m_exportPdf = nullptr;
    QComboBox* m_selector = nullptr;
    AccountingPeriodBar* m_periodBar = nullptr;
    QWidget* m_summaryHolder = nullptr;
    QScrollArea* m_bodyArea = nullptr;
};
