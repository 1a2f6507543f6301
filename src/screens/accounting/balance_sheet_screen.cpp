// The balance sheet: its state, loads, the bars above the views and the exports.

#include "screens/accounting/balance_sheet_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "screens/accounting/journal_widgets.h"
#include "screens/accounting/statement_bars.h"
#include "screens/accounting/statement_exporting.h"
#include "services/books/accounting_service.h"
#include "utils/clock.h"
#include "widgets/accounting_as_of_bar.h"
#include "widgets/accounting_period_bar.h"
#include "widgets/run_async.h"

using JournalWidgets::label;

namespace {

const QColor kAccent(QColor::fromRgba(AccountingPeriodBar::kBalanceSheet));

QString tabStyle(bool selected) {
    return selected ? QStringLiteral("background: %1; color: white; border: 1px solid %1; border-radius: 10px;"
                                     " padding: 6px; font-weight: 700;")
                          .arg(kAccent.name())
                    : QStringLiteral("background: white; color: #616161; border: 1px solid %1;"
                                     " border-radius: 10px; padding: 6px;")
                          .arg(kAccent.name());
}

SubPeriodMode cutOf(BalanceSheetScreen::ViewMode mode) {
    switch (mode) {
    case BalanceSheetScreen::ViewMode::quarterly: return SubPeriodMode::Quarterly;
    case BalanceSheetScreen::ViewMode::fyear: return SubPeriodMode::FinancialYear;
    default: return SubPeriodMode::Monthly;
    }
}

QString gradient(bool balanced) {
    return balanced ? QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0D3B8C, stop:0.5 #0D47A1,"
                                     " stop:1 #1976D2)")
                    : QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #7B1818, stop:0.5 #C62828,"
                                     " stop:1 #E53935)");
}

} // namespace

BalanceSheetScreen::BalanceSheetScreen(AppContext& context, QWidget* parent, Source source)
    : QWidget(parent), m_context(context), m_source(std::move(source)) {
    setObjectName(QStringLiteral("BalanceSheetScreen"));
    AccountingService* accounting = &m_context.books().accounting();
    // Every account that is not deleted, as the other statements read them: an inactive account that
    // still holds a balance keeps the sheet whole.
    if (!m_source.accounts) m_source.accounts = [accounting] { return accounting->getAllAccounts(); };
    if (!m_source.totals)
        m_source.totals = [accounting](const QDateTime& a, const QDateTime& b) {
            return accounting->getLedgerTotals(a, b);
        };
    const QDateTime now = m_context.clock().now();
    m_asOf = now;
    m_to = now;
    m_from = FinancialYear::startOfDay(QDate(FinancialYear::fyYear(now.date()), 4, 1));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildAppBar());
    m_asOfBar = new AccountingAsOfBar(
        m_asOf, m_context.clock(), [this](const QDateTime& date) { setAsOf(date); }, this);
    root->addWidget(m_asOfBar);
    m_periodBar = new AccountingPeriodBar(
        m_from, m_to, kAccent, m_context.clock(),
        [this](const QDateTime& start, const QDateTime& end) { setPeriod(start, end); }, this);
    root->addWidget(m_periodBar);
    root->addWidget(buildModeTabs());
    m_bodyArea = new QScrollArea(this);
    m_bodyArea->setObjectName(QStringLiteral("body"));
    m_bodyArea->setWidgetResizable(true);
    m_bodyArea->setFrameShape(QFrame::NoFrame);
    root->addWidget(m_bodyArea, 1);
    render();
    load();
}

BalanceSheetScreen::~BalanceSheetScreen() = default;

// ---- loading ----

void BalanceSheetScreen::load() {
    const quint64 generation = ++m_generation;
    // Snapshots still loading were made over the accounts this load replaces.
    ++m_snapGeneration;
    m_loading = true;
    m_loadError.clear();
    m_snapError.clear();
    m_snapshots.clear();
    m_loadedMode.reset();
    render();
    const Source source = m_source;
    const QDateTime end = FinancialYear::endOfDay(m_asOf);
    runAsync(
        this,
        [source, end] {
            auto accounts = source.accounts();
            auto totals = source.totals(FinancialYear::balanceStart(), end);
            return BalanceSheet(std::move(accounts), std::move(totals));
        },
        [this, generation](AsyncResult<BalanceSheet> result) {
            ++m_loadsEnded;
            if (generation != m_generation) return;
            m_loading = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("BalanceSheetScreen: ✗ load failed: ") + result.message();
                m_loadError = result.message();
                m_sheet = BalanceSheet();
            } else {
                m_sheet = std::move(*result.value);
            }
            // A periodic view chosen while the accounts loaded is loaded now, over those accounts.
            const bool snapAsked = m_snapLoading && m_mode != ViewMode::snapshot && result.ok();
            m_snapLoading = false;
            render();
            if (snapAsked) loadSnapshots(m_mode);
            Q_EMIT loaded();
        });
}

void BalanceSheetScreen::loadSnapshots(ViewMode mode) {
    const quint64 generation = ++m_snapGeneration;
    ++m_snapLoadsStarted;
    m_snapLoading = true;
    m_snapError.clear();
    renderBody();
    const Source source = m_source;
    const std::vector<Account> accounts = m_sheet.accounts();
    const auto dates = BalanceSheet::snapshotDates(cutOf(mode), m_from, m_to);
    runAsync(
        this,
        [source, accounts, dates] {
            std::vector<BalanceSheetSnapshot> out;
            for (const auto& [name, date] : dates)
                out.push_back({name, date,
                               BalanceSheet(accounts, source.totals(FinancialYear::balanceStart(),
                                                                    FinancialYear::endOfDay(date)))});
            return out;
        },
        [this, generation, mode](AsyncResult<std::vector<BalanceSheetSnapshot>> result) {
            ++m_snapLoadsEnded;
            // Snapshots of an earlier range, date or view are dropped.
            if (generation != m_snapGeneration) return;
            m_snapLoading = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("BalanceSheetScreen: ✗ snapshots failed: ") + result.message();
                m_snapError = result.message();
            } else {
                m_snapshots = std::move(*result.value);
                m_loadedMode = mode;
            }
            render();
            Q_EMIT loaded();
        });
}

void BalanceSheetScreen::setAsOf(const QDateTime& asOf) {
    m_asOf = asOf;
    m_asOfBar->setAsOf(asOf);
    m_snapLoading = false;
    load();
}

void BalanceSheetScreen::setPeriod(const QDateTime& from, const QDateTime& to) {
    m_from = from;
    m_to = to;
    m_periodBar->setPeriod(from, to);
    m_loadedMode.reset();
    m_snapshots.clear();
    if (m_mode == ViewMode::snapshot) {
        render();
        return;
    }
    if (m_loading) {
        m_snapLoading = true;
        render();
        return;
    }
    loadSnapshots(m_mode);
}

void BalanceSheetScreen::selectMode(ViewMode mode) {
    m_mode = mode;
    if (mode == ViewMode::snapshot) {
        // Whatever snapshot load is still running no longer belongs to the view shown.
        if (m_snapLoading && !m_loading) ++m_snapGeneration;
        if (!m_loading) m_snapLoading = false;
        render();
        return;
    }
    if (m_loadedMode == mode && !m_snapLoading) {
        render();
        return;
    }
    if (m_loading) {
        // Loaded once the accounts are in.
        m_snapLoading = true;
        render();
        return;
    }
    m_snapshots.clear();
    m_loadedMode.reset();
    render();
    loadSnapshots(mode);
}

void BalanceSheetScreen::refresh() {
    if (m_mode != ViewMode::snapshot) m_snapLoading = true;
    load();
}

// ---- the bars ----

QWidget* BalanceSheetScreen::buildAppBar() {
    StatementBars::AppBar made = StatementBars::appBar(
        this, QStringLiteral("Balance Sheet"), [this] { exportExcel(); }, [this] { exportPdf(); });
    StatementBars::addRefresh(made, [this] { refresh(); });
    m_back = made.back;
    m_subtitle = made.subtitle;
    m_exportExcel = made.exportExcel;
    m_exportPdf = made.exportPdf;
    m_appBar = made.bar;
    return made.bar;
}

QWidget* BalanceSheetScreen::buildModeTabs() {
    return StatementBars::modeTabs<ViewMode>(this,
                                             {{ViewMode::snapshot, QStringLiteral("Snapshot"), QStringLiteral("🏦")},
                                              {ViewMode::monthly, QStringLiteral("Monthly"), QStringLiteral("📅")},
                                              {ViewMode::quarterly, QStringLiteral("Quarterly"), QStringLiteral("📊")},
                                              {ViewMode::fyear, QStringLiteral("Fin. Year"), QStringLiteral("📈")}},
                                             m_tabs, [this](ViewMode mode) { selectMode(mode); });
}

void BalanceSheetScreen::render() {
    m_renderedWide = isWide();
    renderAppBar();
    const bool snapshot = m_mode == ViewMode::snapshot;
    m_asOfBar->setVisible(snapshot);
    m_periodBar->setVisible(!snapshot);
    for (int i = 0; i < int(m_tabs.size()); ++i) {
        const bool on = int(m_mode) == i;
        m_tabs[size_t(i)]->setChecked(on);
        m_tabs[size_t(i)]->setStyleSheet(tabStyle(on));
    }
    renderBody();
}

bool BalanceSheetScreen::canExport() const {
    return !m_loading && m_loadError.isEmpty() && !m_sheet.accounts().empty();
}

void BalanceSheetScreen::renderAppBar() {
    if (m_mode == ViewMode::snapshot)
        m_subtitle->setText(QStringLiteral("As of ") + FinancialYear::longDay(m_asOf.date()));
    else
        m_subtitle->setText(FinancialYear::longDay(m_from.date()) + QStringLiteral(" — ") +
                            FinancialYear::longDay(m_to.date()));
    // The colour judges the as-of sheet, whatever view is shown.
    const bool balanced = m_loading || !m_loadError.isEmpty() || m_sheet.isBalanced();
    m_appBar->setProperty("balanced", balanced);
    m_appBar->setStyleSheet(QStringLiteral("#appBar { background: %1; } #appBar QLabel { color: white; }"
                                           " #appBar QToolButton { color: white; border: none; padding: 4px 8px; }"
                                           " #appBar QToolButton:disabled { color: #90a4ae; }")
                                .arg(gradient(balanced)));
    m_exportExcel->setEnabled(canExport());
    m_exportPdf->setEnabled(canExport());
    const AppRouter* router = AppRouter::of(this);
    m_back->setVisible(router && router->canPop() && router->currentScreen() == this);
}

void BalanceSheetScreen::renderBody() {
    if (m_loading || (m_mode != ViewMode::snapshot && m_snapLoading)) {
        auto* w = label(QStringLiteral("Loading balance sheet…"), QStringLiteral("loadingIndicator"), nullptr);
        w->setAlignment(Qt::AlignCenter);
        m_bodyArea->setWidget(w);
        return;
    }
    if (!m_loadError.isEmpty()) {
        m_bodyArea->setWidget(failedBody(m_loadError, true));
        return;
    }
    if (m_mode == ViewMode::snapshot) {
        m_bodyArea->setWidget(snapshotBody());
        return;
    }
    if (!m_snapError.isEmpty()) {
        m_bodyArea->setWidget(failedBody(m_snapError, false));
        return;
    }
    if (m_snapshots.empty() || m_loadedMode != m_mode) {
        m_bodyArea->setWidget(failedBody(QStringLiteral("📅\nNo data in selected range"), false));
        m_bodyArea->widget()->setObjectName(QStringLiteral("emptyState"));
        return;
    }
    m_bodyArea->setWidget(periodicBody());
}

QWidget* BalanceSheetScreen::failedBody(const QString& message, bool whole) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("failedBody"));
    auto* column = new QVBoxLayout(w);
    column->addStretch(1);
    auto* text = label(message, QStringLiteral("failedText"), w,
                       whole || !m_snapError.isEmpty() ? QStringLiteral("color: #C62828;") : QString());
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* button = new QPushButton(QStringLiteral("Retry"), w);
    button->setObjectName(QStringLiteral("retryButton"));
    connect(button, &QPushButton::clicked, this, [this, whole] {
        // After a whole failure the periodic view shown is read again with the sheet, as a refresh does.
        if (whole) {
            refresh();
            return;
        }
        m_loadedMode.reset();
        loadSnapshots(m_mode);
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return w;
}

void BalanceSheetScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isWide() != m_renderedWide) {
        m_renderedWide = isWide();
        renderBody();
    }
}

void BalanceSheetScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    renderAppBar();
}

// ---- exports ----

StatementExport BalanceSheetScreen::exportTables() const { return StatementExports::balanceSheet(m_sheet, m_asOf); }

void BalanceSheetScreen::exportPdf() {
    if (!canExport()) return;
    QPointer<BalanceSheetScreen> self(this);
    StatementExporting::pdf(this, m_context, exportTables(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

void BalanceSheetScreen::exportExcel() {
    if (!canExport()) return;
    QPointer<BalanceSheetScreen> self(this);
    StatementExporting::excel(this, m_context, exportTables(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}
