// The profit and loss statement: its state, loads, the bars above the views and the exports.

#include "screens/accounting/income_statement_screen.h"


#include "widgets/theme_tones.h"

IncomeStatementScreen::IncomeStatementScreen(AppContext& context, QWidget* parent, Source source)
    : BooksStatement(context, parent, QStringLiteral("IncomeStatementScreen"), tone::success, std::move(source)) {
    // Without permission the rest is skipped: no bar, tab or body is added here and start() is not
    // reached.
    if (!permitted()) return;
    addAppBar(QStringLiteral("P & L Statement"), true);
    addYearToDateBar();
    addPeriodTabs(QStringLiteral("Statement"), QStringLiteral("🧾"), QStringLiteral("🏛"));
    addBody();
    start();
}

IncomeStatementScreen::~IncomeStatementScreen() = default;

// ---- loading ----

void IncomeStatementScreen::startLoad(quint64 generation) {
    // The first callable works on copies of the source and the dates and does not capture the
    // screen; the second one does, and is the one place a load writes m_statement.
    runLoad(
        generation,
        [source = m_source, from = periodStart(), end = periodEnd()] {
            return IncomeStatement(source.accounts(), source.totals(from, end));
        },
        [this](IncomeStatement* statement) {
            // A null result leaves an empty statement, so figures of an earlier range don't linger
            // and canExport() finds no accounts.
            m_statement = statement ? std::move(*statement) : IncomeStatement();
        });
}

void IncomeStatementScreen::startSubLoad(quint64 generation, int mode) {
    const Source source = m_source;
    // The accounts come from the statement already held, so the main load has to be in before this
    // one; only the totals are read again, once per range.
    const std::vector<Account> accounts = m_statement.accounts();
    const std::vector<StatementRange> ranges =
        FinancialYear::subPeriods(cutOf(mode), m_from, m_to, RangeLabels::Names);
    runSubLoad(
        generation, mode,
        [source, accounts, ranges] {
            std::vector<IncomeStatementPeriod> out;
            for (const StatementRange& r : ranges)
                out.push_back({r, IncomeStatement(accounts, source.totals(r.from, r.to))});
            return out;
        },
        [this](std::vector<IncomeStatementPeriod> periods) { m_periods = std::move(periods); });
}

// ---- the bars ----

bool IncomeStatementScreen::canExport() const {
    // An export needs a finished load, no error and at least one account.
    return !isLoading() && loadError().isEmpty() && !m_statement.accounts().empty();
}

void IncomeStatementScreen::styleAppBar() {
    // The colour judges the whole period, whatever view is shown.
    const bool profit = isLoading() || !loadError().isEmpty() || m_statement.netProfit() >= 0;
    // The tone turns to danger only for a loaded net below zero; loading, an error and a net of
    // exactly 0 all keep the success tone.
    m_bar.bar->setProperty("profit", profit);
    setAppBarTone(profit ? tone::success : tone::danger);
}

void IncomeStatementScreen::renderBody() {
    Bodies bodies;
    bodies.loading = QStringLiteral("Loading statement…");
    bodies.main = [this] { return statementBody(); };
    bodies.periodic = [this] { return periodicBody(); };
    bodies.periodsHeld = !m_periods.empty();
    bodies.empty = QStringLiteral("No activity in selected range");
    bodies.emptyIcon = QStringLiteral("📊");
    showBodies(bodies);
}

// ---- exports ----

StatementExport IncomeStatementScreen::exportTables() const {
    return StatementExports::incomeStatement(m_statement, m_from, m_to);
}
