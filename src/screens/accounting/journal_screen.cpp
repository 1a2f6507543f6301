// The journal: its state, loading, the bars above the views, the new entry and the exports.

#include "screens/accounting/journal_screen.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "screens/accounting/journal_widgets.h"
#include "screens/accounting/statement_bars.h"
#include "screens/accounting/manual_journal_entry_screen.h"
#include "services/books/accounting_service.h"
#include "services/session/auth_service.h"
#include "services/statements/financial_year.h"
#include "utils/clock.h"
#include "widgets/accounting_period_bar.h"
#include "widgets/export_helper.h"
#include "widgets/glyph_icon.h"
#include "widgets/run_async.h"

using namespace JournalFigures;
using JournalWidgets::label;

namespace {

const QColor kAccent(QColor::fromRgba(AccountingPeriodBar::kJournal));

QString tabStyle(bool selected) {
    return selected ? QStringLiteral("background: %1; color: white; border-radius: 10px; padding: 6px;"
                                     " font-weight: 700;")
                          .arg(kAccent.name())
                    : QStringLiteral("background: white; color: #616161; border: 1px solid #e0e0e0;"
                                     " border-radius: 10px; padding: 6px;");
}

} // namespace

JournalScreen::JournalScreen(AppContext& context, QWidget* parent, Source source)
    : QWidget(parent), m_context(context), m_source(std::move(source)) {
    setObjectName(QStringLiteral("JournalScreen"));
    if (!m_source.entries) {
        AccountingService* accounting = &m_context.books().accounting();
        m_source.entries = [accounting](const QDateTime& a, const QDateTime& b) {
            return accounting->getJournalEntriesBetween(a, b);
        };
    }
    const QDateTime now = m_context.clock().now();
    m_to = now;
    // The whole first day, as the header names it.
    m_from = FinancialYear::startOfDay(now.date().addDays(-30));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildAppBar());
    m_periodBar = new AccountingPeriodBar(
        m_from, m_to, kAccent, m_context.clock(),
        [this](const QDateTime& start, const QDateTime& end) { setPeriod(start, end); }, this);
    root->addWidget(m_periodBar);
    root->addWidget(buildModeTabs());
    m_summaryHolder = new QWidget(this);
    m_summaryHolder->setObjectName(QStringLiteral("summaryHolder"));
    auto* summaryLayout = new QVBoxLayout(m_summaryHolder);
    summaryLayout->setContentsMargins(12, 8, 12, 0);
    root->addWidget(m_summaryHolder);
    root->addWidget(searchFilterBar());
    m_bodyArea = new QScrollArea(this);
    m_bodyArea->setObjectName(QStringLiteral("body"));
    m_bodyArea->setWidgetResizable(true);
    m_bodyArea->setFrameShape(QFrame::NoFrame);
    root->addWidget(m_bodyArea, 1);

    m_fab = new QPushButton(QStringLiteral("✎  New Entry"), this);
    m_fab->setObjectName(QStringLiteral("newEntry"));
    m_fab->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 20px; padding: 10px 18px;"
                                        " font-weight: 700;")
                             .arg(kAccent.name()));
    connect(m_fab, &QPushButton::clicked, this, [this] { openNewEntry(); });
    render();
    load();
}

JournalScreen::~JournalScreen() = default;

bool JournalScreen::canPost() const { return m_context.auth().hasPermission(QStringLiteral("accounting_manage")); }

std::vector<JournalEntry> JournalScreen::filteredEntries() const { return filtered(m_entries, m_filter); }

// ---- loading ----

void JournalScreen::load() {
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_loadError.clear();
    render();
    const Source source = m_source;
    const QDateTime from = m_from;
    const QDateTime end = FinancialYear::endOfDay(m_to);
    runAsync(
        this, [source, from, end] { return source.entries(from, end); },
        [this, generation](AsyncResult<std::vector<JournalEntry>> result) {
            ++m_loadsEnded;
            // A load of a period chosen before the latest one is dropped.
            if (generation != m_generation) return;
            m_loading = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("JournalScreen: ✗ load failed: ") + result.message();
                m_loadError = result.message();
            } else {
                m_entries = std::move(*result.value);
            }
            render();
            Q_EMIT loaded();
        });
}

void JournalScreen::setPeriod(const QDateTime& from, const QDateTime& to) {
    m_from = from;
    m_to = to;
    m_periodBar->setPeriod(from, to);
    load();
}

void JournalScreen::selectMode(ViewMode mode) {
    m_mode = mode;
    render();
}

void JournalScreen::setTypeFilter(const QString& type) {
    m_filter.type = typeChoices().contains(type) ? type : QStringLiteral("All");
    const int index = m_typeDropdown->findData(m_filter.type);
    if (m_typeDropdown->currentIndex() != index) {
        const QSignalBlocker block(m_typeDropdown);
        m_typeDropdown->setCurrentIndex(index);
    }
    restyleTypeDropdown();
    renderBody();
}

void JournalScreen::setSearch(const QString& text) {
    if (m_searchField->text() != text) {
        m_searchField->setText(text); // comes back here through textChanged
        return;
    }
    m_filter.search = text;
    renderBody();
}

void JournalScreen::toggleOrder() {
    m_filter.newestFirst = !m_filter.newestFirst;
    m_orderButton->setText(m_filter.newestFirst ? QStringLiteral("↓") : QStringLiteral("↑"));
    renderBody();
}

ManualJournalEntryScreen* JournalScreen::openNewEntry() {
    if (!canPost()) return nullptr;
    if (m_entryScreen) return m_entryScreen;
    AppRouter* router = AppRouter::of(this);
    if (!router) return nullptr;
    QPointer<JournalScreen> self(this);
    m_entryScreen = ManualJournalEntryScreen::push(*router, m_context, [self](bool posted) {
        if (self && posted) self->load();
    });
    return m_entryScreen;
}

// ---- the bars ----

QWidget* JournalScreen::buildAppBar() {
    const StatementBars::AppBar made = StatementBars::appBar(
        this, QStringLiteral("Journal"), [this] { exportExcel(); }, [this] { exportPdf(); });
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

QWidget* JournalScreen::buildModeTabs() {
    return StatementBars::modeTabs<ViewMode>(this,
                                             {{ViewMode::list, QStringLiteral("Entries"), QStringLiteral("☰")},
                                              {ViewMode::monthly, QStringLiteral("Monthly"), QStringLiteral("📅")},
                                              {ViewMode::quarterly, QStringLiteral("Quarterly"), QStringLiteral("📊")},
                                              {ViewMode::fyear, QStringLiteral("Fin. Year"), QStringLiteral("🏛")}},
                                             m_tabs, [this](ViewMode mode) { selectMode(mode); });
}

QWidget* JournalScreen::searchFilterBar() {
    m_searchBar = new QWidget(this);
    m_searchBar->setObjectName(QStringLiteral("searchFilterBar"));
    auto* row = new QHBoxLayout(m_searchBar);
    row->setContentsMargins(12, 6, 12, 6);
    m_searchField = new QLineEdit(m_searchBar);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search narration, account…"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->addAction(glyphIcon(QStringLiteral("🔍"), QColor(0x757575)), QLineEdit::LeadingPosition);
    m_searchField->setFixedHeight(38);
    connect(m_searchField, &QLineEdit::textChanged, this, &JournalScreen::setSearch);
    row->addWidget(m_searchField, 1);
    m_orderButton = new QToolButton(m_searchBar);
    m_orderButton->setObjectName(QStringLiteral("orderButton"));
    m_orderButton->setText(QStringLiteral("↓"));
    m_orderButton->setFixedSize(38, 38);
    connect(m_orderButton, &QToolButton::clicked, this, &JournalScreen::toggleOrder);
    row->addWidget(m_orderButton);
    m_typeDropdown = new QComboBox(m_searchBar);
    m_typeDropdown->setObjectName(QStringLiteral("typeDropdown"));
    m_typeDropdown->setFixedHeight(38);
    for (const QString& value : typeChoices()) {
        const QString text = value == QLatin1String("All")
                                 ? choiceLabel(value)
                                 : glyph(styleOf(value).icon) + QStringLiteral("  ") + choiceLabel(value);
        m_typeDropdown->addItem(text, value);
        if (value != QLatin1String("All"))
            m_typeDropdown->setItemData(m_typeDropdown->count() - 1, colorOf(value), Qt::ForegroundRole);
    }
    connect(m_typeDropdown, &QComboBox::currentIndexChanged, this, [this](int index) {
        setTypeFilter(index < 0 ? QStringLiteral("All") : m_typeDropdown->itemData(index).toString());
    });
    row->addWidget(m_typeDropdown);
    restyleTypeDropdown();
    return m_searchBar;
}

void JournalScreen::restyleTypeDropdown() {
    if (m_filter.type == QLatin1String("All")) {
        m_typeDropdown->setStyleSheet(QString());
        return;
    }
    const QColor c = colorOf(m_filter.type);
    m_typeDropdown->setStyleSheet(
        QStringLiteral("QComboBox { background: %1; color: %2; font-weight: 600; border: 1px solid %2;"
                       " border-radius: 6px; padding: 0 8px; }")
            .arg(JournalWidgets::tint(c), c.name()));
}

void JournalScreen::render() {
    m_renderedWide = isWide();
    renderAppBar();
    for (int i = 0; i < int(m_tabs.size()); ++i) {
        const bool on = int(m_mode) == i;
        m_tabs[size_t(i)]->setChecked(on);
        m_tabs[size_t(i)]->setStyleSheet(tabStyle(on));
    }
    renderBody();
    placeFab();
}

void JournalScreen::renderAppBar() {
    m_subtitle->setText(FinancialYear::shortDay(m_from.date()) + QStringLiteral(" – ") +
                        FinancialYear::shortDay(m_to.date()));
    // Only what was loaded counts: a filter that leaves nothing still exports the headers.
    m_exportExcel->setEnabled(!m_entries.empty());
    m_exportPdf->setEnabled(!m_entries.empty());
    const AppRouter* router = AppRouter::of(this);
    m_back->setVisible(router && router->canPop() && router->currentScreen() == this);
}

void JournalScreen::renderBody() {
    const bool ready = !m_loading && m_loadError.isEmpty();
    const bool listing = ready && m_mode == ViewMode::list;
    m_searchBar->setVisible(listing);
    m_summaryHolder->setVisible(listing);
    if (m_loading) {
        auto* w = label(QStringLiteral("Loading journal…"), QStringLiteral("loadingIndicator"), nullptr);
        w->setAlignment(Qt::AlignCenter);
        m_bodyArea->setWidget(w);
        return;
    }
    if (!m_loadError.isEmpty()) {
        m_bodyArea->setWidget(failedBody());
        return;
    }
    const std::vector<JournalEntry> list = filteredEntries();
    if (listing) {
        QLayout* holder = m_summaryHolder->layout();
        while (QLayoutItem* item = holder->takeAt(0)) {
            if (QWidget* w = item->widget()) w->deleteLater();
            delete item;
        }
        holder->addWidget(summaryStrip(list));
        m_bodyArea->setWidget(listBody(list, isWide()));
    } else {
        m_bodyArea->setWidget(periodicBody(list));
    }
}

QWidget* JournalScreen::failedBody() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("failedBody"));
    auto* column = new QVBoxLayout(w);
    column->addStretch(1);
    auto* text = label(m_loadError, QStringLiteral("failedText"), w, QStringLiteral("color: #C62828;"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* button = new QPushButton(QStringLiteral("Retry"), w);
    button->setObjectName(QStringLiteral("retryButton"));
    connect(button, &QPushButton::clicked, this, &JournalScreen::load);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return w;
}

void JournalScreen::placeFab() {
    m_fab->setVisible(canPost());
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 24, height() - m_fab->height() - 24);
    m_fab->raise();
}

void JournalScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isWide() != m_renderedWide) {
        m_renderedWide = isWide();
        renderBody();
    }
    placeFab();
}

void JournalScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    renderAppBar();
    placeFab();
}

// ---- exports ----

PdfTable JournalScreen::pdfTable() const { return JournalFigures::pdfTable(filteredEntries(), m_from, m_to); }

ExcelTable JournalScreen::excelTable() const { return JournalFigures::excelTable(filteredEntries(), m_from, m_to); }

void JournalScreen::exportPdf() {
    if (m_entries.empty()) return;
    const PdfTable t = pdfTable();
    QPointer<JournalScreen> self(this);
    ExportHelper::exportPdf(this, m_context, t.title, t.headers, t.rows, t.widths, t.subtitle, t.footer, [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

void JournalScreen::exportExcel() {
    if (m_entries.empty()) return;
    const ExcelTable t = excelTable();
    QPointer<JournalScreen> self(this);
    ExportHelper::exportExcel(this, m_context, t.title, t.headers, t.rows, t.summary, [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}
