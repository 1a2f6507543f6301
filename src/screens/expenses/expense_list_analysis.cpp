// The expense list's analysis of every loaded expense: the collapsible panel of the narrow layout
// and the summary column of the wide one.

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "models/expense_categories.h"
#include "screens/expenses/expense_bar_chart.h"
#include "screens/expenses/expense_glyphs.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/expenses/expense_list_style.h"
#include "widgets/card_tap.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

using namespace expense_list_style;

namespace {

// Fixes both which modes the breakdowns show and their order, whatever order the totals come in.
// An expense in a mode outside this list gets no tile or line of its own, though shares are still
// taken of m_figures.total().
const QStringList& shownModes() {
    static const QStringList modes{QStringLiteral("cash"), QStringLiteral("bank_transfer"), QStringLiteral("upi"),
                                   QStringLiteral("card")};
    return modes;
}

// The mode's total; none when it has no expenses.
std::optional<double> modeTotal(const ExpenseListFigures::Totals& totals, const QString& mode) {
    // Totals is walked as a list of pairs, so this is a linear search and the first match wins.
    for (const auto& [key, sum] : totals)
        if (key == mode) return sum;
    return std::nullopt;
}

// The period's four figures, each with its caption on a tile of the panel and in the column.
struct Figure {
    // The short name, shown on the panel's tile; the column shows the longer caption instead.
    const char* label;
    const char* caption;
    QString value;
    QColor colour;
    // UTF-8 bytes like the two texts above, so they go through QString::fromUtf8 before they are
    // shown.
    const char* glyph;
};
// Formats the values once for both layouts, so the panel's tiles and the column's rows read the
// same and keep the same order.
std::array<Figure, 4> periodFigures(const ExpenseListFigures& f) {
    return {{{"Total", "Total Spent", ExpenseMoney::money(f.total()), tone::purple, "👛"},
             {"Count", "Transactions", QString::number(f.count()), tone::accent, "≣"},
             {"Avg", "Average", ExpenseMoney::money(f.average()), tone::success, "∿"},
             {"Largest", "Largest Entry", ExpenseMoney::money(f.largest()), tone::pink, "↗"}}};
}

QLabel* sectionLabel(const QString& caption, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QStringLiteral("expenseSectionLabel"));
    theme::setRole(l, Role::overline, tone::inkFaint);
    return l;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    theme::setRole(line, Role::rule);
    return line;
}

// A thin bar filled to `share` in `colour`.
QProgressBar* shareBar(double share, const QColor& colour, QWidget* parent) {
    // The share is stored in thousandths, so 0.256 becomes 256 of 1000. The clamp matters because
    // QProgressBar ignores a value outside its range, and rounding rather than cutting off keeps
    // 0.9996 a full bar.
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 1000);
    bar->setValue(int(std::lround(std::clamp(share, 0.0, 1.0) * 1000)));
    bar->setTextVisible(false);
    bar->setFixedHeight(5);
    theme::setRole(bar, Role::meter, colour);
    return bar;
}

// Builds the line that catBar and modeBar share: icon, name, amount and percentage in a row, with
// the share bar beneath. The object name tells the two kinds apart, and the properties carry the
// name and percentage as shown.
QWidget* shareLine(const QString& objectName, const QString& glyph, const QString& name, double amount, double total,
                   const QColor& colour, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(objectName);
    w->setProperty("name", name);
    w->setProperty("percent", ExpenseListFigures::percent(ExpenseListFigures::share(amount, total)));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 3, 0, 3);
    column->setSpacing(3);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(glyph, w);
    icon->setFixedSize(22, 22);
    icon->setAlignment(Qt::AlignCenter);
    theme::setRole(icon, Role::iconSquare, colour);
    row->addWidget(icon);
    auto* label = new QLabel(name, w);
    // A name that holds something like <b> must appear as typed; the label's default would guess
    // at rich text.
    label->setTextFormat(Qt::PlainText);
    theme::setRole(label, Role::toneText, colour);
    // The stretch gives spare width to the name, which pushes amount and percentage to the right
    // edge.
    row->addWidget(label, 1);
    auto* value = new QLabel(ExpenseMoney::money(amount), w);
    value->setObjectName(QStringLiteral("amount"));
    theme::setRole(value, Role::strong, colour);
    row->addWidget(value);
    auto* pct = new QLabel(w->property("percent").toString(), w);
    pct->setObjectName(QStringLiteral("percent"));
    // A common least width lets the amounts of stacked lines end at the same place, as long as the
    // percentage fits into 36 px.
    pct->setMinimumWidth(36);
    pct->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    theme::setRole(pct, Role::faint);
    row->addWidget(pct);
    column->addLayout(row);
    column->addWidget(shareBar(ExpenseListFigures::share(amount, total), colour, w));
    return w;
}

} // namespace

// ---- shared pieces ----

QWidget* ExpenseListScreen::catBar(const QString& category, double amount, double total, bool tappable) {
    // Made without a parent; the layout that the caller adds the line to takes it over.
    QWidget* w = shareLine(QStringLiteral("expenseCategoryLine"), expense_glyphs::categoryGlyph(category), category,
                           amount, total, expense_glyphs::categoryColour(category), nullptr);
    if (tappable) {
        w->setCursor(Qt::PointingHandCursor);
        // The category is captured by value because the tap comes long after this call, when the
        // referenced string may be gone.
        w->installEventFilter(new CardTap(w, [this, category] {
            // Works as a toggle: tapping the category already chosen goes back to kAll, tapping
            // another one switches to it.
            setCategory(m_figures.category() == category ? ExpenseListFigures::kAll : category);
        }));
    }
    return w;
}

QWidget* ExpenseListScreen::modeBar(const QString& mode, double amount, double total) {
    // The stored mode key selects glyph, label and colour, while the reader sees only the label.
    // Unlike a category line, this one takes no taps.
    return shareLine(QStringLiteral("expenseModeLine"), expense_glyphs::modeGlyph(mode),
                     ExpenseCategories::modeLabel(mode), amount, total,
                     QColor::fromRgba(ExpenseCategories::modeColor(mode)), nullptr);
}

QWidget* ExpenseListScreen::trendChart() {
    // Picks quarters or months by chartsQuarters(), and takes the chart's maximum from the
    // function that belongs to that choice, since bar heights are measured against it.
    std::vector<ExpenseBarChart::Bar> bars;
    double max = 0;
    if (m_figures.chartsQuarters()) {
        const ExpenseListFigures::Totals quarters = m_figures.quarterlyTrend();
        // Colours go by position and count from 1, so the first entry, index 0, gets
        // quarterColour(1).
        for (int i = 0; i < int(quarters.size()); ++i)
            bars.push_back({quarters[std::size_t(i)].first, quarters[std::size_t(i)].second, quarterColour(i + 1)});
        max = ExpenseListFigures::quarterChartMax(quarters);
    } else {
        const ExpenseListFigures::Totals months = m_figures.monthlyTrend();
        // An empty widget instead of null lets callers add the result to a layout without a check.
        if (months.empty()) return new QWidget;
        for (const auto& [label, sum] : months) bars.push_back({label, sum, tone::purple});
        max = ExpenseListFigures::monthChartMax(months);
    }
    auto* chart = new ExpenseBarChart(std::move(bars), max);
    chart->setProperty("quarters", m_figures.chartsQuarters());
    return chart;
}

// ---- narrow: the analysis panel ----

QWidget* ExpenseListScreen::kpiRow() {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    for (const Figure& t : periodFigures(m_figures)) {
        auto* tile = new QFrame(w);
        tile->setObjectName(QStringLiteral("expenseKpi"));
        tile->setProperty("label", QString::fromUtf8(t.label));
        tile->setProperty("value", t.value);
        theme::setRole(tile, Role::washPanel, t.colour);
        auto* column = new QVBoxLayout(tile);
        column->setSpacing(1);
        // Stacks glyph, value and label from top to bottom. The braced list needs one element
        // type, so each text is made a QString before it is paired with its role.
        for (auto [text, role] : {std::pair{QString::fromUtf8(t.glyph), Role::toneText}, std::pair{t.value, Role::strong},
                                  std::pair{QString::fromUtf8(t.label), Role::caption}}) {
            QLabel* l = plainLabel(text, tile, role, t.colour);
            l->setAlignment(Qt::AlignCenter);
            column->addWidget(l);
        }
        // Equal stretch factors share out the row's width among the tiles.
        row->addWidget(tile, 1);
    }
    return w;
}

QWidget* ExpenseListScreen::buildSummaryPanel() {
    // Reads m_summaryOpen and m_showTrend only while building. The tap handlers flip a flag and
    // call refresh() rather than alter this panel's widgets, so a change shows in a panel built
    // afterwards.
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("expenseAnalysis"));
    panel->setProperty("open", m_summaryOpen);
    theme::setRole(panel, Role::surfaceGround);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    auto* header = new QWidget(panel);
    header->setObjectName(QStringLiteral("expenseAnalysisHeader"));
    header->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("ANALYSIS"), header);
    theme::setRole(caption, Role::overline, tone::purple);
    h->addWidget(caption);
    // Fetched before the closed panel returns, because its header needs the categories for the
    // dots.
    const ExpenseListFigures::Totals cats = m_figures.categoryTotals();
    // Only the closed header hints at the categories, with one dot each for the first five at
    // most: eight categories still give five dots.
    if (!m_summaryOpen)
        for (std::size_t i = 0; i < cats.size() && i < 5; ++i) {
            auto* dot = new QLabel(QStringLiteral("●"), header);
            dot->setObjectName(QStringLiteral("expenseAnalysisDot"));
            theme::setRole(dot, Role::caption, expense_glyphs::categoryColour(cats[i].first));
            h->addWidget(dot);
        }
    h->addStretch(1);
    h->addWidget(new QLabel(m_summaryOpen ? QStringLiteral("▲") : QStringLiteral("▼"), header));
    header->installEventFilter(new CardTap(header, [this] {
        m_summaryOpen = !m_summaryOpen;
        refresh();
    }));
    column->addWidget(header);
    // A closed panel ends at its header, so none of the sections below are built for it.
    if (!m_summaryOpen) return panel;

    column->addWidget(divider(panel));
    column->addWidget(kpiRow());

    const ExpenseListFigures::Totals modes = m_figures.modeTotals();
    const double total = m_figures.total();
    if (!modes.empty()) {
        column->addWidget(divider(panel));
        column->addWidget(sectionLabel(QStringLiteral("PAYMENT MODE BREAKDOWN"), panel));
        auto* row = new QHBoxLayout;
        for (const QString& mode : shownModes()) {
            const std::optional<double> sum = modeTotal(modes, mode);
            // A mode without expenses and one whose sum is exactly 0 are both left out, and the
            // remaining tiles share the row.
            if (!sum || *sum == 0) continue;
            const QColor c = QColor::fromRgba(ExpenseCategories::modeColor(mode));
            auto* tile = new QFrame(panel);
            tile->setObjectName(QStringLiteral("expenseModeTile"));
            tile->setProperty("mode", mode);
            theme::setRole(tile, Role::washPanel, c);
            auto* tc = new QVBoxLayout(tile);
            tc->setSpacing(0);
            const QString pct = ExpenseListFigures::percent(ExpenseListFigures::share(*sum, total));
            for (auto [text, role] : {std::pair{expense_glyphs::modeGlyph(mode), Role::toneText},
                                      std::pair{ExpenseCategories::modeLabel(mode), Role::caption},
                                      std::pair{pct, Role::amount}, std::pair{ExpenseMoney::money(*sum), Role::caption}}) {
                QLabel* l = plainLabel(text, tile, role, c);
                l->setAlignment(Qt::AlignCenter);
                tc->addWidget(l);
            }
            row->addWidget(tile, 1);
        }
        column->addLayout(row);
    }

    if (!cats.empty()) {
        column->addWidget(divider(panel));
        column->addWidget(sectionLabel(QStringLiteral("CATEGORY BREAKDOWN"), panel));
        // Caps the rows at kPanelCategoryRows. With three categories beyond the limit, the label
        // below reads "+ 3 more". The false passed to catBar keeps these lines from setting the
        // category filter.
        const int shown = std::min<int>(int(cats.size()), ExpenseListFigures::kPanelCategoryRows);
        for (int i = 0; i < shown; ++i) column->addWidget(catBar(cats[std::size_t(i)].first, cats[std::size_t(i)].second, total, false));
        if (int(cats.size()) > ExpenseListFigures::kPanelCategoryRows) {
            auto* more = new QLabel(QStringLiteral("+ %1 more").arg(int(cats.size()) - ExpenseListFigures::kPanelCategoryRows), panel);
            more->setObjectName(QStringLiteral("expenseMoreCategories"));
            theme::setRole(more, Role::caption, tone::inkFaint);
            column->addWidget(more);
        }
    }

    if (m_figures.panelOffersTrend()) {
        column->addWidget(divider(panel));
        auto* trendRow = new QWidget(panel);
        trendRow->setObjectName(QStringLiteral("expenseTrendToggle"));
        trendRow->setCursor(Qt::PointingHandCursor);
        auto* tr = new QHBoxLayout(trendRow);
        tr->setContentsMargins(0, 0, 0, 0);
        tr->addWidget(sectionLabel(QStringLiteral("TREND CHART"), trendRow));
        tr->addStretch(1);
        tr->addWidget(new QLabel(m_showTrend ? QStringLiteral("▲") : QStringLiteral("▼"), trendRow));
        // Kept apart from m_summaryOpen, so closing and reopening the panel leaves the trend
        // choice as it was.
        trendRow->installEventFilter(new CardTap(trendRow, [this] {
            m_showTrend = !m_showTrend;
            refresh();
        }));
        column->addWidget(trendRow);
        // The chart is made only when unfolded, and since each new chart starts with m_started
        // false, its bars rise again when it is first shown.
        if (m_showTrend) column->addWidget(trendChart());
    }
    return panel;
}

// ---- wide: the summary column ----

QWidget* ExpenseListScreen::buildSummaryColumn() {
    // Has no folded state: the sections stand open, and only the trend depends on a condition.
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("expenseSummary"));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(sectionLabel(QStringLiteral("PERIOD SUMMARY"), w));
    for (const Figure& s : periodFigures(m_figures)) {
        auto* stat = new QWidget(w);
        stat->setObjectName(QStringLiteral("expenseDeskStat"));
        stat->setProperty("caption", QString::fromUtf8(s.caption));
        stat->setProperty("value", s.value);
        auto* row = new QHBoxLayout(stat);
        row->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel(QString::fromUtf8(s.glyph), stat);
        icon->setFixedSize(34, 34);
        icon->setAlignment(Qt::AlignCenter);
        theme::setRole(icon, Role::iconSquare, s.colour);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* caption = new QLabel(QString::fromUtf8(s.caption), stat);
        theme::setRole(caption, Role::caption, tone::inkFaint);
        texts->addWidget(caption);
        auto* value = new QLabel(s.value, stat);
        value->setObjectName(QStringLiteral("value"));
        theme::setRole(value, Role::sectionTitle, s.colour);
        texts->addWidget(value);
        row->addLayout(texts, 1);
        column->addWidget(stat);
    }

    const double total = m_figures.total();
    column->addWidget(divider(w));
    column->addWidget(sectionLabel(QStringLiteral("PAYMENT MODES"), w));
    const ExpenseListFigures::Totals modes = m_figures.modeTotals();
    // Skips absent and zero modes as the panel does, but the heading above stays even when no line
    // follows.
    for (const QString& mode : shownModes()) {
        const std::optional<double> sum = modeTotal(modes, mode);
        if (sum && *sum != 0) column->addWidget(modeBar(mode, *sum, total));
    }
    column->addWidget(divider(w));
    column->addWidget(sectionLabel(QStringLiteral("BY CATEGORY"), w));
    // Lists every category without the panel's cap, and passes true so that a tap sets or clears
    // the category filter.
    for (const auto& [category, sum] : m_figures.categoryTotals()) column->addWidget(catBar(category, sum, total, true));
    if (m_figures.columnShowsTrend()) {
        column->addWidget(divider(w));
        // The heading asks the same chartsQuarters() as trendChart(), which keeps title and bars
        // in agreement.
        column->addWidget(sectionLabel(
            m_figures.chartsQuarters() ? QStringLiteral("QUARTERLY TREND") : QStringLiteral("MONTHLY TREND"), w));
        column->addWidget(trendChart());
    }
    // Takes up the spare height at the bottom, so the sections stay together at the top instead of
    // spreading apart.
    column->addStretch(1);
    return w;
}
