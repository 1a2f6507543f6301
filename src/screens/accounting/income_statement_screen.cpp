// The profit and loss statement: its state, loads, the bars above the views and the exports.

#include "screens/accounting/income_statement_screen.h"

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
#include "widgets/accounting_period_bar.h"
#include "widgets/run_async.h"

using JournalWidgets::label;

namespace {

const QColor kAccent(QColor::fromRgba(AccountingPeriodBar::kIncomeStatement));

QString tabStyle(bool selected) {
    return selected ? QStringLiteral("background: %1; color: white; border: 1px solid %1; border-radius: 10px;"
                                     " padding: 6px; font-weight: 700;")
                          .arg(kAccent.name())
                    : QStringLiteral("background: white; color: #607D8B; border: 1px solid #DDE5F0;"
                                     " border-radius: 10px; padding: 6px;");
}

SubPeriodMode cutOf(IncomeStatementScreen::ViewMode mode) {
    switch (mode) {
    case IncomeStatementScreen::ViewMode::quarterly: return SubPeriodMode::Quarterly;
    case IncomeStatementScreen::ViewMode::fyear: return SubPeriodMode::FinancialYear;
    default: return SubPeriodMode::Monthly;
    }
}

int widthClass(const IncomeStatementScreen* s) { return s->isNarrow() ? 0 : s->isWide() ? 2 : 1; }

} // namespace

IncomeStatementScreen::IncomeStatementScreen(AppContext& context, QWidget* parent, Source source)
    : QWidget(parent), m_context(context), m_source(std::move(source)) {
    setObjectName(QStringLiteral("IncomeStatementScreen"));
    AccountingService* accounting = &m_context.books().accounting();
    // Every account that is not deleted: an inactive account's postings still belong to the profit.
    if (!m_source.accounts) m_source.accounts = [accounting] { return accounting->getAllAccounts(); };
    if (!m_source.totals)
        m_source.totals = [accounting](const QDateTime& a, const QDateTime& b) {
            return accounting->getLedgerTotals(a, b);
        };
    const QDateTime now = m_context.clock().now();
    m_to = now;
    m_from = FinancialYear::startOfDay(QDate(FinancialYear::fyYear(now.date()), 4, 1));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildAppBar());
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

IncomeStatementScreen::~IncomeStatementScreen() = default;

// ---- loading ----

void IncomeStatementScreen::load() {
    const quint64 generation = ++m_generation;
    // A sub-period load still running belongs to the period before this one.
    ++m_subGeneration;
    m_loading = true;
    m_loadError.clear();
    m_subError.clear();
    m_periods.clear();
    m_loadedMode.reset();
    render();
    const Source source = m_source;
    const QDateTime from = FinancialYear::startOfDay(m_from.date());
    const QDateTime end = FinancialYear::endOfDay(m_to);
    runAsync(
        this,
        [source, from, end] {
            auto accounts = source.accounts();
            auto totals = source.totals(from, end);
            return IncomeStatement(std::move(accounts), std::move(totals));
        },
        [this, generation](AsyncResult<IncomeStatement> result) {
            ++m_loadsEnded;
            if (generation != m_generation) return;
            m_loading = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("IncomeStatementScreen: ✗ load failed: ") + result.message();
                m_loadError = result.message();
                m_statement = IncomeStatement();
            } else {
                m_statement = std::move(*result.value);
            }
            // A periodic tab chosen while the accounts loaded is loaded now, over those accounts.
            const bool subAsked = m_subLoading && m_mode != ViewMode::statement && result.ok();
            m_subLoading = false;
            render();
            if (subAsked) loadSubPeriods(m_mode);
            Q_EMIT loaded();
        });
}

void IncomeStatementScreen::loadSubPeriods(ViewMode mode) {
    const quint64 generation = ++m_subGeneration;
    ++m_subLoadsStarted;
    m_subLoading = true;
    m_subError.clear();
    renderBody();
    const Source source = m_source;
    const std::vector<Account> accounts = m_statement.accounts();
    const std::vector<StatementRange> ranges = FinancialYear::subPeriods(cutOf(mode), m_from, m_to, RangeLabels::Names);
    runAsync(
        this,
        [source, accounts, ranges] {
            std::vector<IncomeStatementPeriod> out;
            for (const StatementRange& r : ranges)
                out.push_back({r, IncomeStatement(accounts, source.totals(r.from, r.to))});
            return out;
        },
        [this, generation, mode](AsyncResult<std::vector<IncomeStatementPeriod>> result) {
            ++m_subLoadsEnded;
            // Sub-periods of an earlier period or of a tab left meanwhile are dropped.
            if (generation != m_subGeneration) return;
            m_subLoading = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("IncomeStatementScreen: ✗ sub-periods failed: ") +
                                          result.message();
                m_subError = result.message();
            } else {
                m_periods = std::move(*result.value);
                m_loadedMode = mode;
            }
            render();
            Q_EMIT loaded();
        });
}

// A new period reloads the statement only: a periodic view waits for its tab or "Retry".
void IncomeStatementScreen::setPeriod(const QDateTime& from, const QDateTime& to) {
    m_from = from;
    m_to = to;
    m_periodBar->setPeriod(from, to);
    m_subLoading = false;
    load();
}

void IncomeStatementScreen::selectMode(ViewMode mode) {
    m_mode = mode;
    if (mode == ViewMode::statement) {
        // Whatever sub-period load is still running no longer belongs to the view shown.
        if (m_subLoading && !m_loading) ++m_subGeneration;
        if (!m_loading) m_subLoading = false;
        render();
        return;
    }
    if (m_loadedMode == mode && !m_subLoading) {
        render();
        return;
    }
    if (m_loading) {
        // Loaded once the accounts are in.
        m_subLoading = true;
        render();
        return;
    }
    m_periods.clear();
    m_loadedMode.reset();
    render();
    loadSubPeriods(mode);
}

void IncomeStatementScreen::refresh() {
    if (m_mode != ViewMode::statement) m_subLoading = true;
    load();
}

// ---- the bars ----

QWidget* IncomeStatementScreen::buildAppBar() {
    StatementBars::AppBar made = StatementBars::appBar(
        this, QStringLiteral("P & L Statement"), [this] { exportExcel(); }, [this] { exportPdf(); });
    StatementBars::addRefresh(made, [this] { refresh(); });
    m_back = made.back;
    m_subtitle = made.subtitle;
    m_exportExcel = made.exportExcel;
    m_exportPdf = made.exportPdf;
    m_appBar = made.bar;
    return made.bar;
}

QWidget* IncomeStatementScreen::buildModeTabs() {
    return StatementBars::modeTabs<ViewMode>(
        this,
        {{ViewMode::statement, QStringLiteral("Statement"), QStringLiteral("🧾")},
         {ViewMode::monthly, QStringLiteral("Monthly"), QStringLiteral("📅")},
         {ViewMode::quarterly, QStringLiteral("Quarterly"), QStringLiteral("📊")},
         {ViewMode::fyear, QStringLiteral("Fin. Year"), QStringLiteral("🏛")}},
        m_tabs, [this](ViewMode mode) { selectMode(mode); });
}

void IncomeStatementScreen::render() {
    m_renderedWidthClass = widthClass(this);
    renderAppBar();
    for (int i = 0; i < int(m_tabs.size()); ++i) {
        const bool on = int(m_mode) == i;
        m_tabs[size_t(i)]->setChecked(on);
        m_tabs[size_t(i)]->setStyleSheet(tabStyle(on));
    }
    renderBody();
}

bool IncomeStatementScreen::canExport() const {
    return !m_loading && m_loadError.isEmpty() && !m_statement.accounts().empty();
}

void IncomeStatementScreen::renderAppBar() {
    m_subtitle->setText(FinancialYear::longDay(m_from.date()) + QStringLiteral(" — ") +
                        FinancialYear::longDay(m_to.date()));
    // The colour judges the whole period, whatever view is shown.
    const bool profit = m_loading || !m_loadError.isEmpty() || m_statement.netProfit() >= 0;
    m_appBar->setProperty("profit", profit);
    m_appBar->setStyleSheet(
        QStringLiteral("#appBar { background: %1; } #appBar QLabel { color: white; }"
                       " #appBar QToolButton { color: white; border: none; padding: 4px 8px; }"
                       " #appBar QToolButton:disabled { color: #a5d6a7; }")
            .arg(profit ? QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1B5E20, stop:0.5 #2E7D32,"
                                         " stop:1 #388E3C)")
                        : QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #7B1818, stop:0.5 #C62828,"
                                         " stop:1 #E53935)")));
    m_exportExcel->setEnabled(canExport());
    m_exportPdf->setEnabled(canExport());
    const AppRouter* router = AppRouter::of(this);
    m_back->setVisible(router && router->canPop() && router->currentScreen() == this);
}

void IncomeStatementScreen::renderBody() {
    if (m_loading || (m_mode != ViewMode::statement && m_subLoading)) {
        auto* w = label(QStringLiteral("Loading statement…"), QStringLiteral("loadingIndicator"), nullptr);
        w->setAlignment(Qt::AlignCenter);
        m_bodyArea->setWidget(w);
        return;
    }
    if (!m_loadError.isEmpty()) {
        m_bodyArea->setWidget(failedBody(m_loadError, true));
        return;
    }
    if (m_mode == ViewMode::statement) {
        m_bodyArea->setWidget(statementBody());
        return;
    }
    if (!m_subError.isEmpty()) {
        m_bodyArea->setWidget(failedBody(m_subError, false));
        return;
    }
    if (m_periods.empty() || m_loadedMode != m_mode) {
        m_bodyArea->setWidget(failedBody(QStringLiteral("No activity in selected range"), false));
        m_bodyArea->widget()->setObjectName(QStringLiteral("emptyState"));
        return;
    }
    m_bodyArea->setWidget(periodicBody());
}

QWidget* IncomeStatementScreen::failedBody(const QString& message, bool whole) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("failedBody"));
    auto* column = new QVBoxLayout(w);
    column->addStretch(1);
    const bool failed = whole || !m_subError.isEmpty();
    if (!failed) column->addWidget(label(QStringLiteral("📊"), QStringLiteral("emptyIcon"), w), 0, Qt::AlignHCenter);
    auto* text =
        label(message, QStringLiteral("failedText"), w, failed ? QStringLiteral("color: #C62828;") : QString());
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* button = new QPushButton(QStringLiteral("Retry"), w);
    button->setObjectName(QStringLiteral("retryButton"));
    connect(button, &QPushButton::clicked, this, [this, whole] {
        // After a whole failure the periodic view shown is read again with the statement, as a refresh does.
        if (whole)
            refresh();
        else
            loadSubPeriods(m_mode);
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return w;
}

void IncomeStatementScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (widthClass(this) != m_renderedWidthClass) {
        m_renderedWidthClass = widthClass(this);
        renderBody();
    }
}

void IncomeStatementScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    renderAppBar();
}

// ---- exports ----

StatementExport IncomeStatementScreen::exportTables() const {
    return StatementExports::incomeStatement(m_statement, m_from, m_to);
}

void IncomeStatementScreen::exportPdf() {
    if (!canExport()) return;
    QPointer<IncomeStatementScreen> self(this);
    StatementExporting::pdf(this, m_context, exportTables(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

void IncomeStatementScreen::exportExcel() {
    if (!canExport()) return;
    QPointer<IncomeStatementScreen> self(this);
    StatementExporting::excel(this, m_context, exportTables(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}
