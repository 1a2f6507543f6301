// The balance sheet: its state, loads, the bars above the views and the exports.

#include "screens/accounting/balance_sheet_screen.h"


#include "providers/app_context.h"
#include "utils/clock.h"
#include "screens/accounting/accounting_as_of_bar.h"
#include "screens/accounting/accounting_period_bar.h"
#include "widgets/theme_tones.h"

BalanceSheetScreen::BalanceSheetScreen(AppContext& context, QWidget* parent, Source source)
    : BooksStatement(context, parent, QStringLiteral("BalanceSheetScreen"), tone::primary, std::move(source)) {
    // Without permission no bars are made and m_asOfBar stays null, which is why setAsOf and
    // setPeriod return on the same test before they touch a bar.
    if (!permitted()) return;
    const QDateTime now = m_context.clock().now();
    m_asOf = now;

    addAppBar(QStringLiteral("Balance Sheet"), true);
    m_asOfBar = new AccountingAsOfBar(
        m_asOf, m_context.clock(), [this](const QDateTime& date) { setAsOf(date); }, this);
    addPart(m_asOfBar);
    addYearToDateBar();
    addPeriodTabs(QStringLiteral("Snapshot"), QStringLiteral("🏦"), QStringLiteral("📈"));
    addBody();
    start();
}

BalanceSheetScreen::~BalanceSheetScreen() = default;

// ---- loading ----

void BalanceSheetScreen::startLoad(quint64 generation) {
    const Source source = m_source;
    // The end is worked out here and captured with a copy of the source, so the loading function
    // reads no member of the screen.
    const QDateTime end = FinancialYear::endOfDay(m_asOf);
    // When no sheet is handed back, an empty one replaces the old figures, so they are not left on
    // show under the new date.
    runLoad(
        generation,
        [source, end] {
            auto accounts = source.accounts();
            auto totals = source.totals(FinancialYear::balanceStart(), end);
            return BalanceSheet(std::move(accounts), std::move(totals));
        },
        [this](BalanceSheet* sheet) { m_sheet = sheet ? std::move(*sheet) : BalanceSheet(); });
}

// Reuses the accounts of the as-of sheet, so that sheet has to be loaded first. Each snapshot
// counts from balanceStart() to its own date and not from the previous snapshot: three dates mean
// three calls for totals, each cumulative.
void BalanceSheetScreen::startSubLoad(quint64 generation, int mode) {
    const Source source = m_source;
    const std::vector<Account> accounts = m_sheet.accounts();
    const auto dates = BalanceSheet::snapshotDates(cutOf(mode), m_from, m_to);
    runSubLoad(
        generation, mode,
        [source, accounts, dates] {
            std::vector<BalanceSheetSnapshot> out;
            for (const auto& [name, date] : dates)
                out.push_back({name, date,
                               BalanceSheet(accounts, source.totals(FinancialYear::balanceStart(),
                                                                    FinancialYear::endOfDay(date)))});
            return out;
        },
        [this](std::vector<BalanceSheetSnapshot> snapshots) { m_snapshots = std::move(snapshots); });
}

void BalanceSheetScreen::setAsOf(const QDateTime& asOf) {
    if (!permitted()) return;
    m_asOf = asOf;
    m_asOfBar->setAsOf(asOf);
    m_subLoading = false;
    load();
}

void BalanceSheetScreen::setPeriod(const QDateTime& from, const QDateTime& to) {
    if (!permitted()) return;
    m_from = from;
    m_to = to;
    m_periodBar->setPeriod(from, to);
    // The held snapshots belong to the old range, so they are dropped and no mode counts as
    // loaded, even if no periodic view is open now.
    m_loadedMode.reset();
    m_snapshots.clear();
    if (m_mode == 0) {
        render();
        return;
    }
    // startSubLoad takes its accounts from m_sheet, which is still being read here, so the
    // periodic load is only marked as waiting.
    if (isLoading()) {
        m_subLoading = true;
        render();
        return;
    }
    loadSubPeriods();
}

// ---- the bars ----

void BalanceSheetScreen::renderParts() {
    const bool snapshot = viewMode() == ViewMode::snapshot;
    m_asOfBar->setVisible(snapshot);
    m_periodBar->setVisible(!snapshot);
}

bool BalanceSheetScreen::canExport() const {
    // Judged by the as-of sheet alone, since that is what exportTables writes in every view.
    return !isLoading() && loadError().isEmpty() && !m_sheet.accounts().empty();
}

QString BalanceSheetScreen::subtitle() const {
    if (viewMode() == ViewMode::snapshot) return QStringLiteral("As of ") + FinancialYear::longDay(m_asOf.date());
    return StatementFrame::subtitle();
}

// While loading or after a failed load the bar takes the balanced tone, so the danger tone appears
// only for a loaded sheet whose sides differ.
void BalanceSheetScreen::styleAppBar() {
    // The colour judges the as-of sheet, whatever view is shown.
    const bool balanced = isLoading() || !loadError().isEmpty() || listed(m_sheet).balanced();
    m_bar.bar->setProperty("balanced", balanced);
    setAppBarTone(balanced ? tone::accent : tone::danger);
}

void BalanceSheetScreen::renderBody() {
    Bodies bodies;
    bodies.loading = QStringLiteral("Loading balance sheet…");
    bodies.main = [this] { return snapshotBody(); };
    bodies.periodic = [this] { return periodicBody(); };
    // periodicBody takes the last snapshot without a test, so an empty list has to be reported
    // here.
    bodies.periodsHeld = !m_snapshots.empty();
    bodies.empty = QStringLiteral("📅\nNo data in selected range");
    showBodies(bodies);
}

// ---- exports ----

StatementExport BalanceSheetScreen::exportTables() const { return StatementExports::balanceSheet(m_sheet, m_asOf); }
