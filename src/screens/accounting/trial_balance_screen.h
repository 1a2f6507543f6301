#pragma once

#include "screens/accounting/statement_frame.h"
#include "services/statements/trial_balance.h"

enum class TrialBalanceView { accounts, monthly, quarterly, fyear };

// The trial balance of a period: every account's opening, movements and closing balance on its side,
// by type, with the test that the closing debits equal the closing credits; or the period cut into
// months, quarters or financial years with each one's movements. The verdict always judges the whole
// book, whatever the search shows.
class TrialBalanceScreen : public BooksStatement<TrialBalanceView> {
    Q_OBJECT
public:
    explicit TrialBalanceScreen(AppContext& context, QWidget* parent = nullptr, Source source = {});
    ~TrialBalanceScreen() override;

    // ---- state ----
    const TrialBalance& statement() const { return m_statement; }
    const std::vector<TrialBalancePeriod>& subPeriods() const { return m_subPeriods; }
    // The rows shown: the zero-row switch and the search applied.
    std::vector<TrialBalanceRow> rows() const { return m_statement.rows(m_showAll, m_search); }

    // ---- actions (the widgets call these too) ----
    void setSearch(const QString& text);
    void toggleShowAll();
    // Of the rows shown; with a search active the closing line says so.
    StatementExport exportTables() const override;

private:
    void startLoad(quint64 generation) override;
    void startSubLoad(quint64 generation, int mode) override;
    void clearSubFigures() override { m_subPeriods.clear(); }
    void renderBody() override;
    void renderParts() override;
    bool canExport() const override;
    QWidget* buildSearchBar();

    // ---- the accounts view (trial_balance_views.cpp) ----
    QWidget* accountsBody();
    QWidget* summaryStrip(const std::vector<TrialBalanceRow>& rows);
    QWidget* wideAccounts(const std::vector<TrialBalanceRow>& rows);
    QWidget* narrowAccounts(const std::vector<TrialBalanceRow>& rows);
    QWidget* emptyState();
    // ---- the periodic views (trial_balance_periods.cpp) ----
    QWidget* periodicBody(ViewMode mode);
    QWidget* periodBanner(QWidget* parent);
    QWidget* subPeriodRow(const TrialBalancePeriod& period, ViewMode mode, int index, double largestDr,
                          QWidget* parent);

    QString m_search;
    bool m_showAll = false;
    TrialBalance m_statement;
    std::vector<TrialBalancePeriod> m_subPeriods;

    // The strip outlives the list below it, as the search bar does.
    QWidget* m_stripHolder = nullptr;
};
