// The expense list's frame: header, period bars, search and filter bar, the loads, the choice of
// layout and the actions that lead elsewhere.

#include "screens/expenses/expense_list_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/app_router.h"
#include "widgets/scroll_page.h"
#include "widgets/statement_bars.h"
#include "models/expense_categories.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/expense_services.h"
#include "screens/expenses/add_edit_expense_screen.h"
#include "screens/expenses/expense_glyphs.h"
#include "screens/expenses/expense_list_exports.h"
#include "screens/expenses/expense_list_style.h"
#include "services/books/journal_bridge_service.h"
#include "services/expenses/expenses_service.h"
#include "services/session/auth_service.h"
#include "utils/clock.h"
#include "widgets/app_theme.h"
#include "widgets/date_range_dialog.h"
#include "widgets/export_helper.h"
#include "widgets/glyph_icon.h"
#include "widgets/loading_pane.h"
#include "widgets/run_async.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"
#include "widgets/clear_layout.h"

using namespace expense_list_style;

namespace {

const QDate kFirstPickable(2020, 1, 1);

struct PeriodChip {
    ExpensePeriod period;
    const char* glyph;
};
// The order here is the order of the chips in the period bar. Labels come from ExpensePeriods, so
// an entry needs only its period and its glyph.
constexpr PeriodChip kPeriodChips[] = {
    {ExpensePeriod::today, "◷"}, {ExpensePeriod::week, "⇔"}, {ExpensePeriod::month, "▤"},
    {ExpensePeriod::quarter, "◔"}, {ExpensePeriod::fy, "🏛"}, {ExpensePeriod::custom, "☰"},
};

// The button shows nothing but a glyph, so the tooltip text doubles as the accessible name;
// without it a screen reader would have only the symbol to read.
QToolButton* headerButton(const QString& glyph, const QString& tooltip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(glyph);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setCursor(Qt::PointingHandCursor);
    theme::setRole(b, Role::bandChip);
    return b;
}

// The glyph is kept as a property because setPill replaces the whole text each time the figures
// change and needs it again. The pill stays blank until that first call.
QLabel* pill(const QString& glyph, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setProperty("glyph", glyph);
    l->setTextFormat(Qt::PlainText);
    theme::setRole(l, Role::bannerChip);
    return l;
}

// With the glyph "≣" and the text "12 entries" the label reads "≣ 12 entries".
void setPill(QLabel* l, const QString& text) { l->setText(l->property("glyph").toString() + QLatin1Char(' ') + text); }

} // namespace

ExpenseListScreen::ExpenseListScreen(AppContext& context, QWidget* parent)
    : ExpenseListScreen(context, Options{}, parent) {}

// The figures start from the context's clock rather than the system's, as do the later date
// calculations through now(). The order of construction matters: the last line starts the first
// load, which touches nearly every widget made before it.
ExpenseListScreen::ExpenseListScreen(AppContext& context, Options options, QWidget* parent)
    : QWidget(parent), m_context(context), m_options(std::move(options)), m_figures(context.clock().now()) {
    setObjectName(QStringLiteral("expenseListScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    theme::setRole(this, Role::pageGround);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Asked once and kept for the screen's life. When it is false the constructor stops early, so
    // the pane, the bars and the button are never built; that is why the methods that use them
    // test m_permitted first.
    m_permitted = m_context.auth().hasPermission(QStringLiteral("expenses_view"));
    if (!m_permitted) {
        // However the list was opened (the home page, the ledger's card, a route), nothing is read.
        root->addWidget(
            StatementBars::accessDenied(this, QStringLiteral("You do not have permission to view expenses.")));
        return;
    }
    root->addWidget(buildHeader());
    root->addWidget(buildPeriodBar());
    m_subBar = new QFrame(this);
    m_subBar->setObjectName(QStringLiteral("expenseSubBar"));
    theme::setRole(m_subBar, Role::band);
    m_subBarLayout = new QVBoxLayout(m_subBar);
    m_subBarLayout->setContentsMargins(12, 4, 12, 8);
    root->addWidget(m_subBar);

    m_pane = new LoadingPane(this);
    m_pane->setBusySpinner(tone::purple);
    m_pane->failureLabel()->setObjectName(QStringLiteral("expenseLoadErrorText"));
    theme::setRole(m_pane->failureLabel(), Role::toneText, tone::dangerDeep);
    m_pane->retryButton()->setObjectName(QStringLiteral("expenseRetry"));
    m_pane->setRetryable(true);
    // A retry goes through the whole of reload, so the end of the range is worked out again from
    // the current time instead of repeating the failed request's dates.
    connect(m_pane, &LoadingPane::retryRequested, this, &ExpenseListScreen::reload);
    // This is where a finished load reaches the screen: reload only stores the rows in the
    // figures, and the refresh here draws them. loaded() follows the refresh, so a listener finds
    // the widgets already up to date.
    connect(m_pane, &LoadingPane::settled, this, [this] {
        refresh();
        Q_EMIT loaded();
    });
    auto* body = new QWidget;
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    // The summary column and the panel further down are two homes for the same kind of content.
    // Both are built once, and refresh shows one and hides the other according to m_desktop.
    m_summaryColumn = scrollPage(nullptr, body);
    m_summaryColumn->setObjectName(QStringLiteral("expenseSummaryColumn"));
    m_summaryColumn->setFixedWidth(kSummaryWidth);
    m_summaryColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* summaryInner = m_summaryColumn->widget();
    summaryInner->setObjectName(QStringLiteral("expenseSummaryInner"));
    theme::setRole(summaryInner, Role::surfaceGround);
    m_summaryLayout = new QVBoxLayout(summaryInner);
    m_summaryLayout->setContentsMargins(0, 0, 0, 0);
    bodyRow->addWidget(m_summaryColumn);
    m_rule = new QFrame(body);
    m_rule->setFrameShape(QFrame::VLine);
    m_rule->setFixedWidth(1);
    theme::setRole(m_rule, Role::rule);
    bodyRow->addWidget(m_rule);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    // The panel scrolls on its own once it would take more than its share of a short window, so
    // the list below it always keeps room.
    m_panel = scrollPage(nullptr, body);
    m_panel->setObjectName(QStringLiteral("expenseAnalysisPanel"));
    m_panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_panelLayout = new QVBoxLayout(m_panel->widget());
    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    right->addWidget(m_panel);
    right->addWidget(buildSearchFilter());
    m_content = new QWidget(body);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    // Only the content has a stretch, so it takes whatever height the panel and the search bar
    // leave over.
    right->addWidget(m_content, 1);
    bodyRow->addLayout(right, 1);
    m_pane->setContent(body);
    root->addWidget(m_pane, 1);

    // The button is a child of the screen but in no layout, so it floats over the list. Nothing
    // positions it by itself: placeFab has to run after each change of size.
    m_fab = new QPushButton(QStringLiteral("+  Add Expense"), this);
    m_fab->setObjectName(QStringLiteral("addExpenseButton"));
    m_fab->setCursor(Qt::PointingHandCursor);
    theme::setRole(m_fab, Role::pillAction, tone::purple);
    // An empty optional opens the form without an existing expense, which is how a new one is
    // added.
    connect(m_fab, &QPushButton::clicked, this, [this] { openExpense(std::nullopt); });

    // Must be set before the first refresh, which picks the layout by it. The window may not have
    // its final width yet; applyWidth corrects the choice on a later resize.
    m_desktop = window()->width() >= kDesktopWidth;
    // Kept last, since it runs reload and refresh at once and those use the pane, both scroll
    // areas, the search bar and the button.
    applyPeriod(ExpensePeriod::month);
}

QDateTime ExpenseListScreen::now() const { return m_context.clock().now(); }

// Asked anew on each call, unlike m_permitted, so a changed right shows at the next refresh and is
// checked again when the form is about to open.
bool ExpenseListScreen::canManage() const { return m_context.auth().hasPermission(ExpensesService::kManage); }

// ---- header and bars ----

QWidget* ExpenseListScreen::buildHeader() {
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("expenseListHeader"));
    theme::setRole(header, Role::toneBar, tone::purple);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(14, 10, 14, 12);
    auto* first = new QHBoxLayout;
    // The back button exists only where the opener asked for a closable screen. The router is
    // looked up at the click, and without one the click does nothing.
    if (m_options.closable) {
        QToolButton* back = headerButton(QStringLiteral("←"), QStringLiteral("Back"), header);
        back->setObjectName(QStringLiteral("expenseListBack"));
        connect(back, &QToolButton::clicked, this, [this] {
            if (AppRouter* router = AppRouter::of(this)) router->maybePop();
        });
        first->addWidget(back);
    }
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Expense Tracker"), header);
    theme::setRole(title, Role::title);
    titles->addWidget(title);
    // Left empty here, like the total and the three pills below; refreshHeader fills them, so they
    // have text only after the first refresh.
    m_periodLine = new QLabel(header);
    m_periodLine->setObjectName(QStringLiteral("expensePeriodTitle"));
    m_periodLine->setTextFormat(Qt::PlainText);
    theme::setRole(m_periodLine, Role::bandCaption);
    titles->addWidget(m_periodLine);
    first->addLayout(titles, 1);
    QToolButton* excel = headerButton(QStringLiteral("▦"), QStringLiteral("Export Excel"), header);
    connect(excel, &QToolButton::clicked, this, &ExpenseListScreen::exportExcel);
    QToolButton* pdf = headerButton(QStringLiteral("⎙"), QStringLiteral("Export PDF"), header);
    connect(pdf, &QToolButton::clicked, this, &ExpenseListScreen::exportPdf);
    QToolButton* range = headerButton(QStringLiteral("▥"), QStringLiteral("Custom Range"), header);
    connect(range, &QToolButton::clicked, this, &ExpenseListScreen::pickCustomRange);
    first->addWidget(excel);
    first->addWidget(pdf);
    first->addWidget(range);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    auto* totals = new QVBoxLayout;
    auto* caption = new QLabel(QStringLiteral("TOTAL SPENT"), header);
    theme::setRole(caption, Role::bandCaption);
    totals->addWidget(caption);
    m_total = new QLabel(header);
    m_total->setObjectName(QStringLiteral("expenseHeaderTotal"));
    theme::setRole(m_total, Role::headline);
    totals->addWidget(m_total);
    second->addLayout(totals, 1);
    m_countPill = pill(QStringLiteral("≣"), header);
    m_countPill->setObjectName(QStringLiteral("expenseCountPill"));
    m_avgPill = pill(QStringLiteral("∿"), header);
    m_avgPill->setObjectName(QStringLiteral("expenseAveragePill"));
    m_maxPill = pill(QStringLiteral("↗"), header);
    m_maxPill->setObjectName(QStringLiteral("expenseMaxPill"));
    second->addWidget(m_countPill, 0, Qt::AlignBottom);
    second->addWidget(m_avgPill, 0, Qt::AlignBottom);
    second->addWidget(m_maxPill, 0, Qt::AlignBottom);
    column->addLayout(second);
    return header;
}

QWidget* ExpenseListScreen::buildPeriodBar() {
    QScrollArea* scroll = scrollStrip(nullptr, this);
    scroll->setObjectName(QStringLiteral("expensePeriodBar"));
    theme::setRole(scroll, Role::band);
    QWidget* inner = scroll->widget();
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(12, 8, 12, 8);
    for (const PeriodChip& c : kPeriodChips) {
        auto* chip = new QToolButton(inner);
        chip->setObjectName(QStringLiteral("expensePeriodChip"));
        chip->setToolButtonStyle(Qt::ToolButtonTextOnly);
        chip->setText(QString::fromUtf8(c.glyph) + QStringLiteral("  ") + ExpensePeriods::chipLabel(c.period));
        chip->setProperty("label", ExpensePeriods::chipLabel(c.period));
        chip->setCursor(Qt::PointingHandCursor);
        const ExpensePeriod period = c.period;
        // The custom chip changes nothing by itself: it opens the range dialog, and the period
        // moves only once a range is accepted. Cancelling therefore leaves the former period and
        // its rows in place. The other chips switch and load at once.
        connect(chip, &QToolButton::clicked, this, [this, period] {
            if (period == ExpensePeriod::custom)
                pickCustomRange();
            else
                applyPeriod(period);
        });
        // Kept with its period so that refreshHeader can restyle the chips in place; unlike the
        // category chips they are not rebuilt.
        m_periodChips.emplace_back(period, chip);
        row->addWidget(chip);
    }
    row->addStretch(1);
    // The band's purple is the scroll area's own: the view and the chips' row over it stay clear.
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    // Measured after the loop, because the size hint depends on the chips already in the row.
    // Taken earlier it would be too small and cut them off.
    scroll->setFixedHeight(inner->sizeHint().height() + 4);
    return scroll;
}

void ExpenseListScreen::rebuildSubBar() {
    // Built from nothing on each refresh, so the tiles need no updating of their own: the selected
    // one is found by comparing with the figures. A click here ends in another refresh, which
    // replaces the clicked tile too.
    clearLayout(m_subBarLayout);
    const ExpensePeriod period = m_figures.period();
    // Only quarters and financial years have a second choice to make; for the other periods the
    // bar is hidden and takes no room.
    m_subBar->setVisible(period == ExpensePeriod::quarter || period == ExpensePeriod::fy);
    if (period == ExpensePeriod::quarter) {
        auto* caption = new QLabel(QStringLiteral("  ") + ExpensePeriods::fyLabel(m_figures.fyStart()), m_subBar);
        theme::setRole(caption, Role::bandCaption);
        m_subBarLayout->addWidget(caption);
        auto* tiles = new QHBoxLayout;
        static const char* kTiles[] = {"Q1\nApr–Jun", "Q2\nJul–Sep", "Q3\nOct–Dec", "Q4\nJan–Mar"};
        for (int q = 1; q <= 4; ++q) {
            auto* tile = new QToolButton(m_subBar);
            tile->setObjectName(QStringLiteral("expenseQuarterTile"));
            tile->setProperty("quarter", q);
            tile->setProperty("selected", q == m_figures.quarter());
            // Quarters count from 1 and start in April, while the array counts from 0: quarter 4
            // takes kTiles[3], "Q4" with January to March.
            tile->setText(QString::fromUtf8(kTiles[q - 1]));
            tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            const QColor c = quarterColour(q);
            // The chosen quarter is white and lettered in its own tone, the others a veil on the band.
            if (q == m_figures.quarter())
                theme::setRole(tile, Role::bandChipSelected, c);
            else
                theme::setRole(tile, Role::bandChip);
            connect(tile, &QToolButton::clicked, this, [this, q] { setQuarter(q); });
            tiles->addWidget(tile);
        }
        m_subBarLayout->addLayout(tiles);
    } else if (period == ExpensePeriod::fy) {
        auto* row = new QHBoxLayout;
        auto* caption = new QLabel(QStringLiteral("SELECT YEAR  "), m_subBar);
        theme::setRole(caption, Role::bandCaption);
        row->addWidget(caption);
        for (int offset : {0, -1, -2}) {
            auto* chip = new QToolButton(m_subBar);
            chip->setObjectName(QStringLiteral("expenseFyChip"));
            chip->setProperty("offset", offset);
            // The labels run backwards from fyStart(): if that is 2025, the three chips are
            // labelled for 2025, 2024 and 2023. The offset, not the year, is what a click passes
            // on.
            chip->setText(ExpensePeriods::fyLabel(m_figures.fyStart() + offset));
            theme::setRole(chip, offset == m_figures.fyOffset() ? Role::bandChipSelected : Role::bandChip);
            connect(chip, &QToolButton::clicked, this, [this, offset] { setFyOffset(offset); });
            row->addWidget(chip);
        }
        row->addStretch(1);
        m_subBarLayout->addLayout(row);
    }
}

// ---- search and filter bar ----

QWidget* ExpenseListScreen::buildSearchFilter() {
    m_searchBar = new QFrame(this);
    m_searchBar->setObjectName(QStringLiteral("expenseSearchBar"));
    theme::setRole(m_searchBar, Role::surfaceGround);
    auto* column = new QVBoxLayout(m_searchBar);
    column->setContentsMargins(12, 8, 12, 6);
    column->setSpacing(6);
    m_search = new QLineEdit(m_searchBar);
    m_search->setObjectName(QStringLiteral("expenseSearch"));
    m_search->setPlaceholderText(kSearchHint);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(glyphIcon(QStringLiteral("⌕"), tone::inkMuted), QLineEdit::LeadingPosition);
    // Each keystroke filters the rows already loaded; the search never goes back to the service.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_figures.setSearch(text);
        refresh();
    });
    column->addWidget(m_search);
    QScrollArea* chipScroll = scrollStrip(nullptr, m_searchBar);
    QWidget* chips = chipScroll->widget();
    theme::setRole(chips, Role::surfaceGround);
    m_chipsLayout = new QHBoxLayout(chips);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    // The scroll bar's own height is added to the 36 pixels of the chips, so that the bar does not
    // cover them when there are too many to fit.
    chipScroll->setFixedHeight(36 + chipScroll->horizontalScrollBar()->sizeHint().height());
    column->addWidget(chipScroll);
    m_searchSummary = new QWidget(m_searchBar);
    auto* summary = new QHBoxLayout(m_searchSummary);
    summary->setContentsMargins(0, 0, 0, 0);
    m_searchSummaryText = new QLabel(m_searchSummary);
    m_searchSummaryText->setObjectName(QStringLiteral("expenseFilterSummary"));
    m_searchSummaryText->setTextFormat(Qt::PlainText);
    theme::setRole(m_searchSummaryText, Role::caption);
    summary->addWidget(m_searchSummaryText, 1);
    auto* clear = new QPushButton(QStringLiteral("Clear"), m_searchSummary);
    clear->setObjectName(QStringLiteral("expenseFilterClear"));
    clear->setFlat(true);
    clear->setCursor(Qt::PointingHandCursor);
    theme::setRole(clear, Role::textButton, tone::purple);
    connect(clear, &QPushButton::clicked, this, &ExpenseListScreen::clearFilters);
    summary->addWidget(clear);
    column->addWidget(m_searchSummary);
    return m_searchBar;
}

void ExpenseListScreen::rebuildChips() {
    clearLayout(m_chipsLayout);
    // A count above zero is appended to the name, so a category with 3 expenses ends in "  3".
    // Zero means no number, which is how the chip for everything is made.
    auto add = [this](const QString& name, const QString& glyph, const QColor& colour, int count) {
        const bool selected = m_figures.category() == name;
        auto* chip = new QToolButton(m_chipsLayout->parentWidget());
        chip->setObjectName(QStringLiteral("expenseCategoryChip"));
        chip->setProperty("category", name);
        chip->setProperty("count", count);
        chip->setText(glyph + QLatin1Char(' ') + name + (count > 0 ? QStringLiteral("  %1").arg(count) : QString()));
        chip->setCursor(Qt::PointingHandCursor);
        if (selected)
            theme::setRole(chip, Role::outlineChipSelected, colour);
        else
            theme::setRole(chip, Role::outlineChip);
        // The name is captured by value: the reference passed to this lambda is gone long before
        // the chip is clicked.
        connect(chip, &QToolButton::clicked, this, [this, name] { setCategory(name); });
        m_chipsLayout->addWidget(chip);
    };
    add(ExpenseListFigures::kAll, QStringLiteral("▦"), tone::purple, 0);
    for (const ExpenseCategories::Category& c : ExpenseCategories::categories()) {
        const int count = m_figures.categoryCount(c.name);
        // Categories without expenses get no chip, so the row offers only filters that can find
        // something.
        if (count == 0) continue;
        add(c.name, expense_glyphs::categoryGlyph(c.name), expense_glyphs::categoryColour(c.name), count);
    }
    m_chipsLayout->addStretch(1);
}

void ExpenseListScreen::refreshSearchSummary() {
    m_searchSummary->setVisible(m_figures.filtering());
    // Without a filter the line is hidden and its text left as it was, which also saves going
    // through the filtered list.
    if (!m_figures.filtering()) return;
    // With 4 of 10 expenses left by the filter the line reads "⧩ 4 of 10", followed by the sum of
    // those 4.
    m_searchSummaryText->setText(QStringLiteral("⧩ %1 of %2  ·  %3")
                                     .arg(m_figures.filtered().size())
                                     .arg(m_figures.expenses().size())
                                     .arg(ExpenseMoney::money(m_figures.filteredTotal())));
}

// ---- state changes ----

void ExpenseListScreen::applyPeriod(ExpensePeriod period) {
    if (!m_permitted) return;
    m_figures.applyPeriod(period, now());
    // Custom has no dates of its own to derive from the clock, so nothing is loaded here. The load
    // comes from pickCustomRange after it has set the range.
    if (period == ExpensePeriod::custom) {
        refresh();
        return;
    }
    reload();
}

void ExpenseListScreen::setQuarter(int q) {
    m_figures.setQuarter(q, now());
    reload();
}

void ExpenseListScreen::setFyOffset(int offset) {
    m_figures.setFyOffset(offset, now());
    reload();
}

void ExpenseListScreen::setCategory(const QString& category) {
    // A second click on the chosen chip ends here and does not clear the filter; the list is
    // spared a needless rebuild.
    if (m_figures.category() == category) return;
    m_figures.setCategory(category);
    refresh();
}

void ExpenseListScreen::clearFilters() {
    if (!m_permitted) return;
    // The category goes first, so that the refresh set off by clearing the text already sees it
    // reset.
    m_figures.setCategory(ExpenseListFigures::kAll);
    m_search->clear(); // refreshes through the text change
    // Clearing a search box that is already empty emits no text change, so when only a category
    // was set these two lines do the work.
    m_figures.setSearch(QString());
    refresh();
}

void ExpenseListScreen::pickCustomRange() {
    if (!m_permitted) return;
    // One dialog at a time: while the first is still open, further clicks are ignored.
    if (m_rangeDialog) return;
    const QDateTime current = now();
    // A period can end after today. Seen on 10 March, one that ends on 31 March would start the
    // dialog with 10 March as its end; one that ended in February keeps its own end.
    const QDate initialEnd = (m_figures.to() < current ? m_figures.to() : current).date();
    m_rangeDialog = new DateRangeDialog(kFirstPickable, current.date(), m_figures.from().date(), initialEnd, tone::purple, this);
    m_rangeDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_rangeDialog->setWindowTitle(QStringLiteral("Custom Range"));
    QPointer<DateRangeDialog> dialog = m_rangeDialog;
    // open() returns at once, so the choice arrives through this signal. The range must be set
    // before reload, which reads its dates from the figures.
    connect(m_rangeDialog, &QDialog::accepted, this, [this, dialog] {
        if (!dialog) return;
        m_figures.setCustomRange(dialog->start(), dialog->end());
        reload();
    });
    m_rangeDialog->open();
}

// The permission test comes first because m_pane does not exist on a refused screen; loadError
// relies on the same order.
bool ExpenseListScreen::isLoading() const { return m_permitted && m_pane->state() == LoadingPane::State::busy; }

QString ExpenseListScreen::loadError() const { return m_permitted ? m_pane->failureText() : QString(); }

void ExpenseListScreen::reload() {
    if (!m_permitted) return;
    // Both ends are fixed now and copied into the request, so a period chosen while it runs cannot
    // alter what it asks for.
    const QDateTime from = m_figures.from();
    const QDateTime to = m_figures.queryEnd(now());
    // A loader given in the options replaces the service query. Otherwise one is made that holds
    // only the service pointer, not the screen, so the request does not reach into the widget's
    // state.
    Loader loader = m_options.loader;
    if (!loader) {
        ExpensesService* service = &m_context.expenses().service();
        loader = [service](const QDateTime& a, const QDateTime& b) { return service->getExpenseListBetween(a, b); };
    }
    // An older period's answer that arrives late is not this screen's any more.
    m_pane->load([loader, from, to] { return loader(from, to); },
                 [this](std::vector<Expense> rows) {
                     m_figures.setLoaded(std::move(rows));
                     return true;
                 });
    // Brings the header, chips and sub-bar to the new period without waiting for the rows; settled
    // then refreshes again. The lower half is redrawn here only if the pane is showing content.
    refresh();
}

void ExpenseListScreen::openExpense(const std::optional<Expense>& expense) {
    // Adding and editing both pass through here, so the right to manage is tested once for both,
    // even though the button is already hidden without it.
    if (!m_permitted || !canManage()) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The form's callback and the wait after it may finish when this screen is gone. The guarded
    // pointer turns null in that case, and each callback checks it before use.
    QPointer<ExpenseListScreen> self(this);
    JournalBridgeService* bridge = &m_context.books().journalBridge();
    AddEditExpenseScreen::push(*router, m_context, expense, [self, bridge](bool changed) {
        if (!self) return;
        // The list is read again even if the form reports no change; only a reported change goes
        // on to wait for the postings.
        self->reload();
        if (!changed) return;
        // The save's posting runs after the form has closed; once it has, the list reads again so
        // the expense shows its link to the ledger without the user asking.
        runAsync(
            self.data(), [bridge] { bridge->waitForPostings(); },
            [self](AsyncResult<void>) {
                // If a load is already running, no second one is started. Otherwise the list is
                // read once more only when some expense still lacks its journal entry; when all
                // have one there is nothing new to show.
                if (!self || self->isLoading()) return;
                const auto& loaded = self->m_figures.expenses();
                if (std::any_of(loaded.begin(), loaded.end(), [](const Expense& e) { return !e.journalEntryId; }))
                    self->reload();
            });
    });
}

void ExpenseListScreen::exportPdf() {
    if (!m_permitted) return;
    // Exports what is listed, not the whole period: the table is built from the figures with the
    // current category and search applied, and no new load is made.
    const ExpenseListExports::PdfTable t = ExpenseListExports::pdf(m_figures);
    QPointer<ExpenseListScreen> self(this);
    ExportHelper::exportPdf(this, m_context.exportSources(), t.title, t.headers, t.rows, t.columnWidths, t.subtitle,
                            t.footer, [self] {
                                if (self) Q_EMIT self->exportFinished();
                            });
}

void ExpenseListScreen::exportExcel() {
    if (!m_permitted) return;
    const ExpenseListExports::WorkbookTable t = ExpenseListExports::workbook(m_figures);
    // The export reports back through a callback that may come after the screen has closed, so the
    // signal is sent only if it still exists.
    QPointer<ExpenseListScreen> self(this);
    ExportHelper::exportExcel(this, m_context.exportSources(), t.title, t.headers, t.rows, t.summaryLine, [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

// ---- what is shown ----

void ExpenseListScreen::refreshHeader() {
    m_periodLine->setText(m_figures.periodTitle());
    m_total->setText(ExpenseMoney::money(m_figures.total()));
    setPill(m_countPill, QString::number(m_figures.count()) + QStringLiteral(" entries"));
    setPill(m_avgPill, QStringLiteral("Avg ") + ExpenseMoney::money(m_figures.average()));
    setPill(m_maxPill, QStringLiteral("Max ") + ExpenseMoney::money(m_figures.largest()));
    for (auto& [period, chip] : m_periodChips) {
        // The property records the state on the chip itself, while the role gives it its look;
        // both are set on every chip so that the former choice is undone.
        chip->setProperty("selected", period == m_figures.period());
        theme::setRole(chip, period == m_figures.period() ? Role::bandChipSelected : Role::bandChip);
    }
}

// Redraws everything from m_figures and m_desktop, so code that changes either calls this
// afterwards instead of touching widgets. It reads no data from the service and can be repeated
// freely.
void ExpenseListScreen::refresh() {
    if (!m_permitted) return;
    const bool manage = canManage();
    refreshHeader();
    rebuildSubBar();
    m_fab->setVisible(manage);
    placeFab();
    // The header and bars above are valid in any state, but the body has rows to show only when
    // the pane is at its content. While loading or after a failure the work stops here, and
    // settled brings it back.
    if (m_pane->state() != LoadingPane::State::content) return;

    m_summaryColumn->setVisible(m_desktop);
    m_rule->setVisible(m_desktop);
    m_panel->setVisible(!m_desktop);
    // Both are cleared although only one is filled, so that a switch between the narrow and the
    // wide layout leaves no old summary behind in the hidden one.
    clearLayout(m_panelLayout);
    clearLayout(m_summaryLayout);
    if (m_desktop) {
        m_summaryLayout->addWidget(buildSummaryColumn());
    } else {
        m_panelLayout->addWidget(buildSummaryPanel());
        fitPanel();
    }
    rebuildChips();
    refreshSearchSummary();

    clearLayout(m_contentLayout);
    QWidget* content = nullptr;
    // Two kinds of nothing are kept apart: no expenses loaded for the period, and expenses loaded
    // but all hidden by the filter. The first must be tested first, since an empty list also has
    // an empty filtered list.
    if (m_figures.expenses().empty())
        content = emptyState(manage);
    else if (m_figures.filtered().empty())
        content = noResults();
    else
        content = buildList(manage);
    m_contentLayout->addWidget(content);
}

void ExpenseListScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_permitted) return;
    // The layout is settled first, because the panel's height applies only to the narrow one. The
    // two calls after it are needed even when the layout stays the same, as they depend on the
    // screen's size.
    applyWidth();
    fitPanel();
    placeFab();
}

void ExpenseListScreen::applyWidth() {
    const bool desktop = window()->width() >= kDesktopWidth;
    // A resize sends many events, and a refresh rebuilds the list. It runs only when the width
    // crosses kDesktopWidth; a window exactly that wide counts as desktop.
    if (desktop == m_desktop) return;
    m_desktop = desktop;
    refresh();
}

void ExpenseListScreen::fitPanel() {
    // The panel is empty until the first content is drawn, and itemAt(0) would then be null.
    if (m_desktop || m_panelLayout->count() == 0) return;
    const int wanted = m_panelLayout->itemAt(0)->widget()->sizeHint().height();
    // The panel gets the height it wants up to 45 percent of the screen's, a limit that never
    // falls below 120. At a height of 600 it stops at 270; at 200 the share would be 90, so the
    // limit is 120.
    m_panel->setFixedHeight(std::min(wanted, std::max(120, height() * 45 / 100)));
}

void ExpenseListScreen::placeFab() {
    // The size comes first because the position is reckoned from it: on a screen 400 wide a button
    // 140 wide lands at 240, leaving 20 at the right. Raising it keeps it above its sibling
    // widgets.
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 20, height() - m_fab->height() - 20);
    m_fab->raise();
}
