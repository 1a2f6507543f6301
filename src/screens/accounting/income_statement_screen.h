#pragma once

#include "services/statements/income_statement.h"
#include "screens/accounting/statement_frame.h"

enum class IncomeStatementView { statement, monthly, quarterly, fyear };

// Whether the shop made a profit in a period and by what margin: revenue, the cost of goods sold,
// gross profit, expenses and the net; or the period cut into months, quarters or financial years.
// The exports hold the whole period's statement whatever view is shown.
class IncomeStatementScreen : public BooksStatement<IncomeStatementView> {
    Q_OBJECT
public:
    static constexpr int kNarrowWidth = 600;

    explicit IncomeStatementScreen(AppContext& context, QWidget* parent = nullptr, Source source = {});
    ~IncomeStatementScreen() override;

    // ---- state ----
    const IncomeStatement& statement() const { return m_statement; }
    const std::vector<IncomeStatementPeriod>& periods() const { return m_periods; }
    bool isNarrow() const { return width() < kNarrowWidth; }

    // ---- actions (the widgets call these too) ----
    StatementExport exportTables() const override;

private:
    void startLoad(quint64 generation) override;
    void startSubLoad(quint64 generation, int mode) override;
    void clearSubFigures() override { m_periods.clear(); }
    void renderBody() override;
    bool canExport() const override;
    void styleAppBar() override;
    int widthClass() const override { return isNarrow() ? 0 : isWide() ? 2 : 1; }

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

    IncomeStatement m_statement;
    std::vector<IncomeStatementPeriod> m_periods;
};
