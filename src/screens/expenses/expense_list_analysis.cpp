// The expense list's analysis of every loaded expense: the collapsible panel of the narrow layout
// and the summary column of the wide one.

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "models/expense_categories.h"
#include "screens/expenses/expense_bar_chart.h"
#include "screens/expenses/expense_glyphs.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/expenses/expense_list_style.h"
#include "widgets/app_theme.h"
#include "widgets/card_tap.h"

using namespace expense_list_style;

namespace {

const QStringList& shownModes() {
    static const QStringList modes{QStringLiteral("cash"), QStringLiteral("bank_transfer"), QStringLiteral("upi"),
                                   QStringLiteral("card")};
    return modes;
}

// The mode's total; none when it has no expenses.
std::optional<double> modeTotal(const ExpenseListFigures::Totals& totals, const QString& mode) {
    for (const auto& [key, sum] : totals)
        if (key == mode) return sum;
    return std::nullopt;
}

QLabel* sectionLabel(const QString& caption, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QStringLiteral("expenseSectionLabel"));
    l->setStyleSheet(AppTheme::css(u"color: @inkFaint; font-size: 10px; font-weight: 700; letter-spacing: 1.5px;"));
    return l;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(AppTheme::css(u"color: @line;"));
    return line;
}

// A thin bar filled to `share` in `colour` over a pale tint of it.
QProgressBar* shareBar(double share, const QColor& colour, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 1000);
    bar->setValue(int(std::lround(std::clamp(share, 0.0, 1.0) * 1000)));
    bar->setTextVisible(false);
    bar->setFixedHeight(5);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                           .arg(rgba(colour, 0.15), colour.name()));
    return bar;
}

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
    icon->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 5px;").arg(rgba(colour, 0.12), colour.name()));
    row->addWidget(icon);
    auto* label = new QLabel(name, w);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    row->addWidget(label, 1);
    auto* value = new QLabel(ExpenseMoney::money(amount), w);
    value->setObjectName(QStringLiteral("amount"));
    value->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(colour.name()));
    row->addWidget(value);
    auto* pct = new QLabel(w->property("percent").toString(), w);
    pct->setObjectName(QStringLiteral("percent"));
    pct->setMinimumWidth(36);
    pct->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pct->setStyleSheet(AppTheme::css(u"color: @inkFaint;"));
    row->addWidget(pct);
    column->addLayout(row);
    column->addWidget(shareBar(ExpenseListFigures::share(amount, total), colour, w));
    return w;
}

} // namespace

// ---- shared pieces ----

QWidget* ExpenseListScreen::catBar(const QString& category, double amount, double total, bool tappable) {
    QWidget* w = shareLine(QStringLiteral("expenseCategoryLine"), expense_glyphs::categoryGlyph(category), category,
                           amount, total, expense_glyphs::categoryColour(category), nullptr);
    if (tappable) {
        w->setCursor(Qt::PointingHandCursor);
        w->installEventFilter(new CardTap(w, [this, category] {
            setCategory(m_figures.category() == category ? ExpenseListFigures::kAll : category);
        }));
    }
    return w;
}

QWidget* ExpenseListScreen::modeBar(const QString& mode, double amount, double total) {
    return shareLine(QStringLiteral("expenseModeLine"), expense_glyphs::modeGlyph(mode),
                     ExpenseCategories::modeLabel(mode), amount, total,
                     QColor::fromRgba(ExpenseCategories::modeColor(mode)), nullptr);
}

QWidget* ExpenseListScreen::trendChart() {
    std::vector<ExpenseBarChart::Bar> bars;
    double max = 0;
    if (m_figures.chartsQuarters()) {
        const ExpenseListFigures::Totals quarters = m_figures.quarterlyTrend();
        for (int i = 0; i < int(quarters.size()); ++i)
            bars.push_back({quarters[std::size_t(i)].first, quarters[std::size_t(i)].second, quarterColour(i + 1)});
        max = ExpenseListFigures::quarterChartMax(quarters);
    } else {
        const ExpenseListFigures::Totals months = m_figures.monthlyTrend();
        if (months.empty()) return new QWidget;
        for (const auto& [label, sum] : months) bars.push_back({label, sum, kMonthBarColour});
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
    const struct {
        const char* label;
        QString value;
        QColor colour;
        const char* glyph;
    } tiles[] = {
        {"Total", ExpenseMoney::money(m_figures.total()), kTotalColour, "👛"},
        {"Count", QString::number(m_figures.count()), kCountColour, "≣"},
        {"Avg", ExpenseMoney::money(m_figures.average()), kAverageColour, "∿"},
        {"Largest", ExpenseMoney::money(m_figures.largest()), kLargestColour, "↗"},
    };
    for (const auto& t : tiles) {
        auto* tile = new QFrame(w);
        tile->setObjectName(QStringLiteral("expenseKpi"));
        tile->setProperty("label", QString::fromUtf8(t.label));
        tile->setProperty("value", t.value);
        tile->setStyleSheet(QStringLiteral("#expenseKpi { background: %1; border-radius: 8px; }").arg(rgba(t.colour, 0.08)));
        auto* column = new QVBoxLayout(tile);
        column->setSpacing(1);
        for (auto [text, style] : {std::pair{QString::fromUtf8(t.glyph), QStringLiteral("color: %1;").arg(t.colour.name())},
                                   std::pair{t.value, QStringLiteral("color: %1; font-weight: 800;").arg(t.colour.name())},
                                   std::pair{QString::fromUtf8(t.label), QStringLiteral("color: %1; font-size: 10px;")
                                                                              .arg(lightened(t.colour, 0.35).name())}}) {
            auto* l = new QLabel(text, tile);
            l->setTextFormat(Qt::PlainText);
            l->setAlignment(Qt::AlignCenter);
            l->setStyleSheet(style);
            column->addWidget(l);
        }
        row->addWidget(tile, 1);
    }
    return w;
}

QWidget* ExpenseListScreen::buildSummaryPanel() {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("expenseAnalysis"));
    panel->setProperty("open", m_summaryOpen);
    panel->setStyleSheet(AppTheme::css(u"#expenseAnalysis { background: @surface; }"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    auto* header = new QWidget(panel);
    header->setObjectName(QStringLiteral("expenseAnalysisHeader"));
    header->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("ANALYSIS"), header);
    caption->setStyleSheet(QStringLiteral("color: %1; font-weight: 800; letter-spacing: 1.5px;").arg(kPurple.name()));
    h->addWidget(caption);
    const ExpenseListFigures::Totals cats = m_figures.categoryTotals();
    if (!m_summaryOpen)
        for (std::size_t i = 0; i < cats.size() && i < 5; ++i) {
            auto* dot = new QLabel(QStringLiteral("●"), header);
            dot->setObjectName(QStringLiteral("expenseAnalysisDot"));
            dot->setStyleSheet(QStringLiteral("color: %1; font-size: 9px;").arg(expense_glyphs::categoryColour(cats[i].first).name()));
            h->addWidget(dot);
        }
    h->addStretch(1);
    h->addWidget(new QLabel(m_summaryOpen ? QStringLiteral("▲") : QStringLiteral("▼"), header));
    header->installEventFilter(new CardTap(header, [this] {
        m_summaryOpen = !m_summaryOpen;
        refresh();
    }));
    column->addWidget(header);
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
            if (!sum || *sum == 0) continue;
            const QColor c = QColor::fromRgba(ExpenseCategories::modeColor(mode));
            auto* tile = new QFrame(panel);
            tile->setObjectName(QStringLiteral("expenseModeTile"));
            tile->setProperty("mode", mode);
            tile->setStyleSheet(QStringLiteral("#expenseModeTile { background: %1; border-radius: 8px; }").arg(rgba(c, 0.08)));
            auto* tc = new QVBoxLayout(tile);
            tc->setSpacing(0);
            const QString pct = ExpenseListFigures::percent(ExpenseListFigures::share(*sum, total));
            for (auto [text, size] : {std::pair{expense_glyphs::modeGlyph(mode), 13},
                                      std::pair{ExpenseCategories::modeLabel(mode), 10}, std::pair{pct, 17},
                                      std::pair{ExpenseMoney::money(*sum), 10}}) {
                auto* l = new QLabel(text, tile);
                l->setTextFormat(Qt::PlainText);
                l->setAlignment(Qt::AlignCenter);
                l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                                     .arg(c.name())
                                     .arg(size)
                                     .arg(size == 17 ? 800 : 500));
                tc->addWidget(l);
            }
            row->addWidget(tile, 1);
        }
        column->addLayout(row);
    }

    if (!cats.empty()) {
        column->addWidget(divider(panel));
        column->addWidget(sectionLabel(QStringLiteral("CATEGORY BREAKDOWN"), panel));
        const int shown = std::min<int>(int(cats.size()), ExpenseListFigures::kPanelCategoryRows);
        for (int i = 0; i < shown; ++i) column->addWidget(catBar(cats[std::size_t(i)].first, cats[std::size_t(i)].second, total, false));
        if (int(cats.size()) > ExpenseListFigures::kPanelCategoryRows) {
            auto* more = new QLabel(QStringLiteral("+ %1 more").arg(int(cats.size()) - ExpenseListFigures::kPanelCategoryRows), panel);
            more->setObjectName(QStringLiteral("expenseMoreCategories"));
            more->setStyleSheet(AppTheme::css(u"color: @inkFaint; font-size: 11px;"));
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
        trendRow->installEventFilter(new CardTap(trendRow, [this] {
            m_showTrend = !m_showTrend;
            refresh();
        }));
        column->addWidget(trendRow);
        if (m_showTrend) column->addWidget(trendChart());
    }
    return panel;
}

// ---- wide: the summary column ----

QWidget* ExpenseListScreen::buildSummaryColumn() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("expenseSummary"));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(sectionLabel(QStringLiteral("PERIOD SUMMARY"), w));
    const struct {
        const char* caption;
        QString value;
        QColor colour;
        const char* glyph;
    } stats[] = {
        {"Total Spent", ExpenseMoney::money(m_figures.total()), kTotalColour, "👛"},
        {"Transactions", QString::number(m_figures.count()), kCountColour, "≣"},
        {"Average", ExpenseMoney::money(m_figures.average()), kAverageColour, "∿"},
        {"Largest Entry", ExpenseMoney::money(m_figures.largest()), kLargestColour, "↗"},
    };
    for (const auto& s : stats) {
        auto* stat = new QWidget(w);
        stat->setObjectName(QStringLiteral("expenseDeskStat"));
        stat->setProperty("caption", QString::fromUtf8(s.caption));
        stat->setProperty("value", s.value);
        auto* row = new QHBoxLayout(stat);
        row->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel(QString::fromUtf8(s.glyph), stat);
        icon->setFixedSize(34, 34);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; color: %2;").arg(rgba(s.colour, 0.12), s.colour.name()));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* caption = new QLabel(QString::fromUtf8(s.caption), stat);
        caption->setStyleSheet(AppTheme::css(u"color: @inkFaint; font-size: 11px;"));
        texts->addWidget(caption);
        auto* value = new QLabel(s.value, stat);
        value->setObjectName(QStringLiteral("value"));
        value->setStyleSheet(QStringLiteral("color: %1; font-weight: 800; font-size: 15px;").arg(s.colour.name()));
        texts->addWidget(value);
        row->addLayout(texts, 1);
        column->addWidget(stat);
    }

    const double total = m_figures.total();
    column->addWidget(divider(w));
    column->addWidget(sectionLabel(QStringLiteral("PAYMENT MODES"), w));
    const ExpenseListFigures::Totals modes = m_figures.modeTotals();
    for (const QString& mode : shownModes()) {
        const std::optional<double> sum = modeTotal(modes, mode);
        if (sum && *sum != 0) column->addWidget(modeBar(mode, *sum, total));
    }
    column->addWidget(divider(w));
    column->addWidget(sectionLabel(QStringLiteral("BY CATEGORY"), w));
    for (const auto& [category, sum] : m_figures.categoryTotals()) column->addWidget(catBar(category, sum, total, true));
    if (m_figures.columnShowsTrend()) {
        column->addWidget(divider(w));
        column->addWidget(sectionLabel(
            m_figures.chartsQuarters() ? QStringLiteral("QUARTERLY TREND") : QStringLiteral("MONTHLY TREND"), w));
        column->addWidget(trendChart());
    }
    column->addStretch(1);
    return w;
}
