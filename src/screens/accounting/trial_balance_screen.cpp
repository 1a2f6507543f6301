// The trial balance: its state, loads, the bars above the views and the exports.

#include "screens/accounting/trial_balance_screen.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "widgets/theme_tones.h"

// Runs the trial balance screen: it sets up the bars, loads the figures and decides what each
// render shows. The constructor adds its parts from top to bottom and calls start() last, once the
// strip holder and search bar exist; without permission it stops before adding them. startLoad
// fills m_statement and startSubLoad fills m_subPeriods, and the bodies are built from those two.
// Search and the zero-row switch only change what rows() lets through, so they render again
// without loading.
TrialBalanceScreen::TrialBalanceScreen(AppContext& context, QWidget* parent, Source source)
    : BooksStatement(context, parent, QStringLiteral("TrialBalanceScreen"), tone::teal, std::move(source)) {
    if (!permitted()) return;
    addAppBar(QStringLiteral("Trial Balance"), false);
    setAppBarTone(m_accent);
    addYearToDateBar();
    addPeriodTabs(QStringLiteral("Accounts"), QStringLiteral("🌳"), QStringLiteral("🏛"));
    m_stripHolder = addHolder("stripHolder", 6);
    addPart(buildSearchBar());
    addBody();
    start();
}

TrialBalanceScreen::~TrialBalanceScreen() = default;

// ---- loading ----

void TrialBalanceScreen::startLoad(quint64 generation) {
    // The first function works on copies of the source and the dates and does not touch the
    // screen. Only the second writes to it, and a null result leaves an empty statement instead of
    // the former figures.
    runLoad(
        generation,
        [source = m_source, from = periodStart(), end = periodEnd()] {
            auto accounts = source.accounts();
            // Two separate sums: the opening runs from the start of the balances to the opening's
            // end for `from`, the period from `from` to `end`.
            auto opening = source.totals(FinancialYear::balanceStart(), FinancialYear::openingEnd(from));
            auto period = source.totals(from, end);
            return TrialBalance(std::move(accounts), std::move(opening), std::move(period));
        },
        [this](TrialBalance* statement) { m_statement = statement ? std::move(*statement) : TrialBalance(); });
}

void TrialBalanceScreen::startSubLoad(quint64 generation, int mode) {
    const Source source = m_source;
    // The ranges are cut before the load begins, so a later change of m_from or m_to does not
    // affect it. They carry keys as labels because subPeriodRow takes the year and the quarter or
    // month out of them.
    const std::vector<StatementRange> ranges =
        FinancialYear::subPeriods(cutOf(mode), m_from, m_to, RangeLabels::Keys);
    runSubLoad(
        generation, mode,
        [source, ranges] {
            std::vector<TrialBalancePeriod> out;
            // One reading of the totals per range, kept in the order of the ranges, which is also
            // the order of the rows on screen.
            for (const StatementRange& r : ranges) out.push_back({r, source.totals(r.from, r.to)});
            return out;
        },
        [this](std::vector<TrialBalancePeriod> periods) { m_subPeriods = std::move(periods); });
}

void TrialBalanceScreen::setSearch(const QString& text) {
    // A text that searchShows turns down leaves the search and the view as they are.
    if (!searchShows(text)) return;
    m_search = text;
    render();
}

void TrialBalanceScreen::toggleShowAll() {
    m_showAll = !m_showAll;
    render();
}

// ---- the bars ----

QWidget* TrialBalanceScreen::buildSearchBar() {
    QHBoxLayout* row = searchRow("searchBar", QStringLiteral("Search account name or code…"),
                                 [this](const QString& text) { setSearch(text); });
    // The desktop's pull-to-refresh: the same period read again.
    QToolButton* refresh = StatementBars::refreshButton(m_searchBar, [this] { load(); });
    refresh->setFixedSize(38, 38);
    row->addWidget(refresh);
    return m_searchBar;
}

// No rows means nothing to export, so a search that matches no account switches the export off as
// well.
bool TrialBalanceScreen::canExport() const { return !isLoading() && loadError().isEmpty() && !rows().empty(); }

void TrialBalanceScreen::renderParts() {
    // The strip is emptied at each render and only accountsBody fills it again, so it is hidden
    // with the search bar in the periodic views, during a load and after an error.
    clearHolder(m_stripHolder);
    const bool accounts = !isLoading() && loadError().isEmpty() && viewMode() == ViewMode::accounts;
    m_stripHolder->setVisible(accounts);
    m_searchBar->setVisible(accounts);
}

QWidget* TrialBalanceScreen::accountsBody() {
    const std::vector<TrialBalanceRow> shown = rows();
    // Cleared here too, so that building the body again cannot leave two strips in the holder. The
    // strip goes in before the test for no rows: its switch between active and all accounts must
    // stay within reach when the list is empty.
    clearHolder(m_stripHolder);
    m_stripHolder->layout()->addWidget(summaryStrip(shown));
    if (shown.empty()) return emptyState();
    return isWide() ? wideAccounts(shown) : narrowAccounts(shown);
}

void TrialBalanceScreen::renderBody() {
    Bodies bodies;
    bodies.loading = QStringLiteral("Loading trial balance…");
    bodies.periodsLoading = QStringLiteral("Loading periods…");
    // The bodies are handed over as functions, so none of them is built at this point.
    bodies.main = [this] { return accountsBody(); };
    bodies.periodic = [this] { return periodicBody(viewMode()); };
    bodies.periodsHeld = !m_subPeriods.empty();
    bodies.emptyView = [this] { return emptyState(); };
    showBodies(bodies);
}

// ---- exports ----

StatementExport TrialBalanceScreen::exportTables() const {
    StatementExport out = StatementExports::trialBalance(m_statement, rows(), m_from, m_to);
    // A search of nothing but spaces counts as none. Otherwise the same note goes to the PDF
    // footer and the summary line, since the exported rows are the filtered ones.
    if (!m_search.trimmed().isEmpty()) {
        const QString shown = QStringLiteral("  |  Totals of the rows shown (search: \"%1\")").arg(m_search.trimmed());
        out.pdfFooter += shown;
        out.summaryLine += shown;
    }
    return out;
}
