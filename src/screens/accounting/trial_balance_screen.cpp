// The trial balance: its state, loads, the bars above the views and the exports.

#include "screens/accounting/trial_balance_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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
#include "widgets/glyph_icon.h"
#include "widgets/run_async.h"

using JournalWidgets::label;

namespace {

const QColor kAccent(QColor::fromRgba(AccountingPeriodBar::kTrialBalance));

QString tabStyle(bool selected) {
    return selected ? QStringLiteral("background: %1; color: white; border: 1px solid %1; border-radius: 10px;"
                                     " padding: 6px; font-weight: 700;")
                          .arg(kAccent.name())
                    : QStringLiteral("background: white; color: %1; border: 1px solid %1;"
                                     " border-radius: 10px; padding: 6px;")
                          .arg(kAccent.name());
}

SubPeriodMode cutOf(TrialBalanceScreen::ViewMode mode) {
    switch (mode) {
    case TrialBalanceScreen::ViewMode::quarterly: return SubPeriodMode::Quarterly;
    case TrialBalanceScreen::ViewMode::fyear: return SubPeriodMode::FinancialYear;
    default: return SubPeriodMode::Monthly;
    }
}

} // namespace

TrialBalanceScreen::TrialBalanceScreen(AppContext& context, QWidget* parent, Source source)
    : QWidget(parent), m_context(context), m_source(std::move(source)) {
    setObjectName(QStringLiteral("TrialBalanceScreen"));
    AccountingService* accounting = &m_context.books().accounting();
    // Every account that is not deleted: an inactive one may still hold a balance the book needs.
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
    m_stripHolder = new QWidget(this);
    m_stripHolder->setObjectName(QStringLiteral("stripHolder"));
    auto* strip = new QVBoxLayout(m_stripHolder);
    strip->setContentsMargins(12, 6, 12, 0);
    root->addWidget(m_stripHolder);
    root->addWidget(buildSearchBar());
    m_bodyArea = new QScrollArea(this);
    m_bodyArea->setObjectName(QStringLiteral("body"));
    m_bodyArea->setWidgetResizable(true);
    m_bodyArea->setFrameShape(QFrame::NoFrame);
    root->addWidget(m_bodyArea, 1);
    render();
    load();
}

TrialBalanceScreen::~TrialBalanceScreen() = default;

// ---- loading ----

void TrialBalanceScreen::load() {
    const quint64 generation = ++m_generation;
    // A sub-period load still running belongs to the period before this one.
    ++m_subGeneration;
    m_loading = true;
    m_loadError.clear();
    m_subError.clear();
    m_subPeriods.clear();
    m_loadedMode.reset();
    render();
    const Source source = m_source;
    const QDateTime from = FinancialYear::startOfDay(m_from.date());
    const QDateTime end = FinancialYear::endOfDay(m_to);
    runAsync(
        this,
        [source, from, end] {
            auto accounts = source.accounts();
            auto opening = source.totals(FinancialYear::balanceStart(), FinancialYear::openingEnd(from));
            auto period = source.totals(from, end);
            return TrialBalance(std::move(accounts), std::move(opening), std::move(period));
        },
        [this, generation](AsyncResult<TrialBalance> result) {
            ++m_loadsEnded;
            if (generation != m_generation) return;
            m_loading = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("TrialBalanceScreen: ✗ load failed: ") + result.message();
                m_loadError = result.message();
                m_statement = TrialBalance();
            } else {
                m_statement = std::move(*result.value);
            }
            // A periodic tab chosen while the accounts loaded is loaded now, over those accounts.
            const bool subAsked = m_subLoading && m_mode != ViewMode::accounts && result.ok();
            m_subLoading = false;
            render();
            if (subAsked) loadSubPeriods(m_mode);
            Q_EMIT loaded();
        });
}

void TrialBalanceScreen::loadSubPeriods(ViewMode mode) {
    const quint64 generation = ++m_subGeneration;
    ++m_subLoadsStarted;
    m_subLoading = true;
    m_subError.clear();
    renderBody();
    const Source source = m_source;
    const std::vector<StatementRange> ranges = FinancialYear::subPeriods(cutOf(mode), m_from, m_to, RangeLabels::Keys);
    runAsync(
        this,
        [source, ranges] {
            std::vector<TrialBalancePeriod> out;
            for (const StatementRange& r : ranges) out.push_back({r, source.totals(r.from, r.to)});
            return out;
        },
        [this, generation, mode](AsyncResult<std::vector<TrialBalancePeriod>> result) {
            ++m_subLoadsEnded;
            // Sub-periods of an earlier period or of a tab left meanwhile are dropped.
            if (generation != m_subGeneration) return;
            m_subLoading = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("TrialBalanceScreen: ✗ sub-periods failed: ") + result.message();
                m_subError = result.message();
            } else {
                m_subPeriods = std::move(*result.value);
                m_loadedMode = mode;
            }
            renderBody();
            Q_EMIT loaded();
        });
}

void TrialBalanceScreen::setPeriod(const QDateTime& from, const QDateTime& to) {
    m_from = from;
    m_to = to;
    m_periodBar->setPeriod(from, to);
    m_subLoading = false;
    load();
}

void TrialBalanceScreen::selectMode(ViewMode mode) {
    m_mode = mode;
    if (mode == ViewMode::accounts) {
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
    m_subPeriods.clear();
    m_loadedMode.reset();
    render();
    loadSubPeriods(mode);
}

void TrialBalanceScreen::setSearch(const QString& text) {
    if (m_searchField->text() != text) {
        m_searchField->setText(text); // comes back here through textChanged
        return;
    }
    m_search = text;
    render();
}

void TrialBalanceScreen::toggleShowAll() {
    m_showAll = !m_showAll;
    render();
}

// ---- the bars ----

QWidget* TrialBalanceScreen::buildAppBar() {
    const StatementBars::AppBar made = StatementBars::appBar(
        this, QStringLiteral("Trial Balance"), [this] { exportExcel(); }, [this] { exportPdf(); });
    m_back = made.back;
    m_subtitle = made.subtitle;
    m_exportExcel = made.exportExcel;
    m_exportPdf = made.exportPdf;
    made.bar->setStyleSheet(QStringLiteral("#appBar { background: %1; } #appBar QLabel { color: white; }"
                                           " #appBar QToolButton { color: white; border: none; padding: 4px 8px; }"
                                           " #appBar QToolButton:disabled { color: #80cbc4; }")
                                .arg(kAccent.name()));
    return made.bar;
}

QWidget* TrialBalanceScreen::buildModeTabs() {
    return StatementBars::modeTabs<ViewMode>(this,
                                             {{ViewMode::accounts, QStringLiteral("Accounts"), QStringLiteral("🌳")},
                                              {ViewMode::monthly, QStringLiteral("Monthly"), QStringLiteral("📅")},
                                              {ViewMode::quarterly, QStringLiteral("Quarterly"), QStringLiteral("📊")},
                                              {ViewMode::fyear, QStringLiteral("Fin. Year"), QStringLiteral("🏛")}},
                                             m_tabs, [this](ViewMode mode) { selectMode(mode); });
}

QWidget* TrialBalanceScreen::buildSearchBar() {
    m_searchBar = new QWidget(this);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    auto* row = new QHBoxLayout(m_searchBar);
    row->setContentsMargins(12, 6, 12, 6);
    m_searchField = new QLineEdit(m_searchBar);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search account name or code…"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->addAction(glyphIcon(QStringLiteral("🔍"), QColor(0x757575)), QLineEdit::LeadingPosition);
    m_searchField->setFixedHeight(38);
    connect(m_searchField, &QLineEdit::textChanged, this, &TrialBalanceScreen::setSearch);
    row->addWidget(m_searchField, 1);
    // The desktop's pull-to-refresh: the same period read again.
    auto* refresh = new QToolButton(m_searchBar);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setText(QStringLiteral("⟳"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setFixedSize(38, 38);
    connect(refresh, &QToolButton::clicked, this, &TrialBalanceScreen::load);
    row->addWidget(refresh);
    return m_searchBar;
}

void TrialBalanceScreen::render() {
    m_renderedWide = isWide();
    renderAppBar();
    for (int i = 0; i < int(m_tabs.size()); ++i) {
        const bool on = int(m_mode) == i;
        m_tabs[size_t(i)]->setChecked(on);
        m_tabs[size_t(i)]->setStyleSheet(tabStyle(on));
    }
    renderBody();
}

void TrialBalanceScreen::renderAppBar() {
    m_subtitle->setText(FinancialYear::longDay(m_from.date()) + QStringLiteral(" — ") +
                        FinancialYear::longDay(m_to.date()));
    const bool any = !m_loading && m_loadError.isEmpty() && !rows().empty();
    m_exportExcel->setEnabled(any);
    m_exportPdf->setEnabled(any);
    const AppRouter* router = AppRouter::of(this);
    m_back->setVisible(router && router->canPop() && router->currentScreen() == this);
}

void TrialBalanceScreen::renderBody() {
    QLayout* holder = m_stripHolder->layout();
    while (QLayoutItem* item = holder->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const bool ready = !m_loading && m_loadError.isEmpty();
    const bool accounts = ready && m_mode == ViewMode::accounts;
    m_stripHolder->setVisible(accounts);
    m_searchBar->setVisible(accounts);
    if (m_loading) {
        auto* w = label(QStringLiteral("Loading trial balance…"), QStringLiteral("loadingIndicator"), nullptr);
        w->setAlignment(Qt::AlignCenter);
        m_bodyArea->setWidget(w);
        return;
    }
    if (!m_loadError.isEmpty()) {
        m_bodyArea->setWidget(failedBody(m_loadError));
        return;
    }
    if (accounts) {
        const std::vector<TrialBalanceRow> shown = rows();
        holder->addWidget(summaryStrip(shown));
        if (shown.empty())
            m_bodyArea->setWidget(emptyState());
        else
            m_bodyArea->setWidget(isWide() ? wideAccounts(shown) : narrowAccounts(shown));
        return;
    }
    if (m_subLoading) {
        auto* w = label(QStringLiteral("Loading periods…"), QStringLiteral("loadingIndicator"), nullptr);
        w->setAlignment(Qt::AlignCenter);
        m_bodyArea->setWidget(w);
        return;
    }
    if (!m_subError.isEmpty()) {
        m_bodyArea->setWidget(failedBody(m_subError));
        return;
    }
    m_bodyArea->setWidget(m_subPeriods.empty() || m_loadedMode != m_mode ? emptyState() : periodicBody(m_mode));
}

QWidget* TrialBalanceScreen::failedBody(const QString& message) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("failedBody"));
    auto* column = new QVBoxLayout(w);
    column->addStretch(1);
    auto* text = label(message, QStringLiteral("failedText"), w, QStringLiteral("color: #C62828;"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* button = new QPushButton(QStringLiteral("Retry"), w);
    button->setObjectName(QStringLiteral("retryButton"));
    const bool whole = !m_loadError.isEmpty();
    connect(button, &QPushButton::clicked, this, [this, whole] {
        if (whole)
            load();
        else
            loadSubPeriods(m_mode);
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return w;
}

void TrialBalanceScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isWide() != m_renderedWide) {
        m_renderedWide = isWide();
        renderBody();
    }
}

void TrialBalanceScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    renderAppBar();
}

// ---- exports ----

StatementExport TrialBalanceScreen::exportTables() const {
    return StatementExports::trialBalance(m_statement, rows(), m_from, m_to);
}

void TrialBalanceScreen::exportPdf() {
    if (m_loading || rows().empty()) return;
    QPointer<TrialBalanceScreen> self(this);
    StatementExporting::pdf(this, m_context, exportTables(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

void TrialBalanceScreen::exportExcel() {
    if (m_loading || rows().empty()) return;
    QPointer<TrialBalanceScreen> self(this);
    StatementExporting::excel(this, m_context, exportTables(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}
