// The cashbook: its state, load, the bars above the views and the exports.

#include "screens/accounting/cashbook_screen.h"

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
#include "services/statements/statement_loader.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "widgets/accounting_period_bar.h"
#include "widgets/glyph_icon.h"
#include "widgets/run_async.h"

using JournalWidgets::label;

namespace {

const QColor kAccent(QColor::fromRgba(AccountingPeriodBar::kCashbook));

QString tabStyle(bool selected) {
    return selected ? QStringLiteral("background: %1; color: white; border: 1px solid %1; border-radius: 10px;"
                                     " padding: 6px; font-weight: 700;")
                          .arg(kAccent.name())
                    : QStringLiteral("background: white; color: #616161; border: 1px solid %1;"
                                     " border-radius: 10px; padding: 6px;")
                          .arg(kAccent.name());
}

} // namespace

CashbookScreen::CashbookScreen(AppContext& context, QWidget* parent, Source source)
    : QWidget(parent), m_context(context), m_source(std::move(source)) {
    setObjectName(QStringLiteral("CashbookScreen"));
    AccountingService* accounting = &m_context.books().accounting();
    if (!m_source)
        m_source = [accounting](const QDateTime& from, const QDateTime& to) {
            StatementLoad<Cashbook> load = StatementLoader(*accounting).cashbook(from, to);
            if (!load.ok()) throw AppException(load.error);
            return std::move(*load.value);
        };
    const QDateTime now = m_context.clock().now();
    m_to = now;
    // The month so far, the stretch over which a shop squares its cash and bank.
    m_from = FinancialYear::startOfDay(QDate(now.date().year(), now.date().month(), 1));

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
    root->addWidget(buildFilterRow());
    m_bodyArea = new QScrollArea(this);
    m_bodyArea->setObjectName(QStringLiteral("body"));
    m_bodyArea->setWidgetResizable(true);
    m_bodyArea->setFrameShape(QFrame::NoFrame);
    root->addWidget(m_bodyArea, 1);
    render();
    load();
}

CashbookScreen::~CashbookScreen() = default;

// ---- loading ----

void CashbookScreen::load() {
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_loadError.clear();
    render();
    const Source source = m_source;
    const QDateTime from = FinancialYear::startOfDay(m_from.date());
    const QDateTime to = m_to;
    runAsync(
        this, [source, from, to] { return source(from, to); },
        [this, generation](AsyncResult<Cashbook> result) {
            ++m_loadsEnded;
            // Entries of a period chosen before the last one are dropped.
            if (generation != m_generation) return;
            m_loading = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("CashbookScreen: ✗ load failed: ") + result.message();
                m_loadError = result.message();
                m_book = Cashbook();
            } else {
                m_book = std::move(*result.value);
            }
            render();
            Q_EMIT loaded();
        });
}

void CashbookScreen::setPeriod(const QDateTime& from, const QDateTime& to) {
    m_from = from;
    m_to = to;
    m_periodBar->setPeriod(from, to);
    load();
}

// The periodic views are worked out from the entries held: a tab never reloads.
void CashbookScreen::selectMode(ViewMode mode) {
    m_mode = mode;
    render();
}

void CashbookScreen::setFilter(CashbookFilter filter) {
    m_filter = filter;
    render();
}

void CashbookScreen::setSearch(const QString& text) {
    if (m_searchField->text() != text) {
        m_searchField->setText(text); // comes back here through textChanged
        return;
    }
    m_search = text;
    renderBody();
}

void CashbookScreen::toggleSearch() {
    m_showSearch = !m_showSearch;
    if (!m_showSearch) setSearch(QString());
    render();
    if (m_showSearch) m_searchField->setFocus();
}

std::vector<CashbookScreen::Row> CashbookScreen::rows() const {
    std::vector<Row> out;
    double cash = m_book.openingCash();
    double bank = m_book.openingBank();
    for (CashbookEntry& e : m_book.filtered(m_filter, m_search)) {
        cash += e.cashDr - e.cashCr;
        bank += e.bankDr - e.bankCr;
        out.push_back({std::move(e), cash, bank});
    }
    return out;
}

void CashbookScreen::refresh() { load(); }

// ---- the bars ----

QWidget* CashbookScreen::buildAppBar() {
    m_searchToggle = new QToolButton(this);
    m_searchToggle->setObjectName(QStringLiteral("searchToggle"));
    m_searchToggle->setToolTip(QStringLiteral("Search"));
    connect(m_searchToggle, &QToolButton::clicked, this, &CashbookScreen::toggleSearch);
    StatementBars::AppBar made = StatementBars::appBar(
        this, QStringLiteral("Cashbook"), [this] { exportExcel(); }, [this] { exportPdf(); }, m_searchToggle);
    StatementBars::addRefresh(made, [this] { refresh(); });
    m_back = made.back;
    m_subtitle = made.subtitle;
    m_exportExcel = made.exportExcel;
    m_exportPdf = made.exportPdf;
    made.bar->setStyleSheet(
        QStringLiteral("#appBar { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #004D40,"
                       " stop:1 %1); } #appBar QLabel { color: white; }"
                       " #appBar QToolButton { color: white; border: none; padding: 4px 8px; }"
                       " #appBar QToolButton:disabled { color: #80cbc4; }")
            .arg(kAccent.name()));
    return made.bar;
}

QWidget* CashbookScreen::buildModeTabs() {
    return StatementBars::modeTabs<ViewMode>(this,
                                             {{ViewMode::cashbook, QStringLiteral("Cashbook"), QStringLiteral("📖")},
                                              {ViewMode::monthly, QStringLiteral("Monthly"), QStringLiteral("📅")},
                                              {ViewMode::quarterly, QStringLiteral("Quarterly"), QStringLiteral("📊")},
                                              {ViewMode::fyear, QStringLiteral("Fin. Year"), QStringLiteral("📈")}},
                                             m_tabs, [this](ViewMode mode) { selectMode(mode); });
}

QWidget* CashbookScreen::buildFilterRow() {
    m_filterRow = new QWidget(this);
    m_filterRow->setObjectName(QStringLiteral("filterRow"));
    auto* column = new QVBoxLayout(m_filterRow);
    column->setContentsMargins(12, 4, 12, 4);
    m_searchField = new QLineEdit(m_filterRow);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search narration, type, account…"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->addAction(glyphIcon(QStringLiteral("🔍"), QColor(0x757575)), QLineEdit::LeadingPosition);
    connect(m_searchField, &QLineEdit::textChanged, this, &CashbookScreen::setSearch);
    column->addWidget(m_searchField);
    auto* chips = new QHBoxLayout;
    for (CashbookFilter f :
         {CashbookFilter::All, CashbookFilter::Receipts, CashbookFilter::Payments, CashbookFilter::Contra}) {
        auto* chip = new QPushButton(m_filterRow);
        chip->setObjectName(QStringLiteral("filterChip"));
        chip->setFocusPolicy(Qt::NoFocus);
        connect(chip, &QPushButton::clicked, this, [this, f] { setFilter(f); });
        chips->addWidget(chip);
        m_chips.push_back(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    return m_filterRow;
}

void CashbookScreen::render() {
    m_renderedWide = isWide();
    renderAppBar();
    for (int i = 0; i < int(m_tabs.size()); ++i) {
        const bool on = int(m_mode) == i;
        m_tabs[size_t(i)]->setChecked(on);
        m_tabs[size_t(i)]->setStyleSheet(tabStyle(on));
    }
    QLayout* holder = m_stripHolder->layout();
    while (QLayoutItem* item = holder->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const bool ready = !m_loading && m_loadError.isEmpty();
    m_stripHolder->setVisible(ready);
    if (ready) holder->addWidget(summaryStrip());
    m_filterRow->setVisible(ready && m_mode == ViewMode::cashbook);
    m_searchField->setVisible(m_showSearch);
    renderChips();
    renderBody();
}

bool CashbookScreen::canExport() const { return !m_loading && m_loadError.isEmpty() && !m_book.entries().empty(); }

void CashbookScreen::renderAppBar() {
    m_subtitle->setText(FinancialYear::longDay(m_from.date()) + QStringLiteral(" — ") +
                        FinancialYear::longDay(m_to.date()));
    m_searchToggle->setText(m_showSearch ? QStringLiteral("🔍̸") : QStringLiteral("🔍"));
    m_exportExcel->setEnabled(canExport());
    m_exportPdf->setEnabled(canExport());
    const AppRouter* router = AppRouter::of(this);
    m_back->setVisible(router && router->canPop() && router->currentScreen() == this);
}

void CashbookScreen::renderBody() {
    if (m_loading) {
        auto* w = label(QStringLiteral("Loading cashbook…"), QStringLiteral("loadingIndicator"), nullptr);
        w->setAlignment(Qt::AlignCenter);
        m_bodyArea->setWidget(w);
        return;
    }
    if (!m_loadError.isEmpty()) {
        m_bodyArea->setWidget(failedBody(m_loadError));
        return;
    }
    if (m_mode != ViewMode::cashbook) {
        m_bodyArea->setWidget(periodicBody());
        return;
    }
    if (m_book.entries().empty()) {
        m_bodyArea->setWidget(emptyBody(QStringLiteral("📖"), QStringLiteral("No cash/bank transactions in this period"),
                                        QStringLiteral("Transactions appear here when sales, purchases,\nor expenses "
                                                       "involve cash or bank.")));
        return;
    }
    const std::vector<Row> shown = rows();
    if (shown.empty()) {
        m_bodyArea->setWidget(
            emptyBody(QStringLiteral("⊘"), QStringLiteral("No entries match your filter"), QString()));
        return;
    }
    m_bodyArea->setWidget(isWide() ? desktopTable(shown) : cardList(shown));
}

QWidget* CashbookScreen::failedBody(const QString& message) {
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
    connect(button, &QPushButton::clicked, this, &CashbookScreen::load);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return w;
}

void CashbookScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isWide() != m_renderedWide) {
        m_renderedWide = isWide();
        renderBody();
    }
}

void CashbookScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    renderAppBar();
}

// ---- exports ----

StatementExport CashbookScreen::exportTables() const { return StatementExports::cashbook(m_book); }

void CashbookScreen::exportPdf() {
    if (!canExport()) return;
    QPointer<CashbookScreen> self(this);
    StatementExporting::pdf(this, m_context, exportTables(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

void CashbookScreen::exportExcel() {
    if (!canExport()) return;
    QPointer<CashbookScreen> self(this);
    StatementExporting::excel(this, m_context, exportTables(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}
