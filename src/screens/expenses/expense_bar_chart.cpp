/*
 * Draws bars whose unscaled heights barHeights() works out from the values and the maximum given
 * at construction. The first showEvent starts one animation that moves m_grown from 0 to 1 and
 * asks for a repaint at each step. paintEvent scales the heights by m_grown, so the animation
 * holds no geometry and a resize is picked up at the next paint.
 */
#include "screens/expenses/expense_bar_chart.h"

#include <QFontMetrics>
#include <algorithm>
#include <QPainter>
#include <QVariantAnimation>

#include "services/expenses/expense_list_figures.h"
#include "widgets/theme_tones.h"

ExpenseBarChart::ExpenseBarChart(std::vector<Bar> bars, double maxValue, QWidget* parent)
    : QWidget(parent), m_bars(std::move(bars)), m_max(maxValue) {
    setObjectName(QStringLiteral("expenseBarChart"));
    setFixedHeight(kHeight);
    setMinimumWidth(120);
}

std::vector<double> ExpenseBarChart::barHeights() const {
    std::vector<double> out;
    for (const Bar& b : m_bars) out.push_back(ExpenseListFigures::barHeight(b.value, m_max));
    return out;
}

void ExpenseBarChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget reappears; the flag keeps the bars from rising
    // again.
    if (m_started) return;
    m_started = true;
    auto* rise = new QVariantAnimation(this);
    rise->setStartValue(0.0);
    rise->setEndValue(1.0);
    rise->setDuration(600);
    rise->setEasingCurve(QEasingCurve::OutCubic);
    connect(rise, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_grown = v.toDouble();
        update();
    });
    rise->start(QAbstractAnimation::DeleteWhenStopped);
}

void ExpenseBarChart::paintEvent(QPaintEvent*) {
    if (m_bars.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont small = font();
    small.setPointSizeF(7.5);
    QFont bold = small;
    bold.setBold(true);
    const QFontMetrics fm(small);
    const int labelHeight = fm.height() * 2 + 2;
    // Two label lines and the gaps are kept free below: with a font height of 12, labelHeight is
    // 26 and the baseline lies at 130 - 26 - 2 = 102.
    const double baseline = height() - labelHeight - 2;
    const double columnWidth = double(width()) / double(m_bars.size());
    std::vector<double> heights = barHeights();
    // The minimum is applied after scaling, so a bar has its least height from the first frame,
    // even at value 0.
    for (double& h : heights) h = std::max(ExpenseListFigures::kBarMinHeight, h * m_grown);
    for (std::size_t i = 0; i < m_bars.size(); ++i) {
        const Bar& b = m_bars[i];
        const double left = columnWidth * double(i);
        // Four bars in 240 px get 60 px columns; 0.6 of that is 36, so the cap of 28 applies and
        // leaves 16 px on either side.
        const double barWidth = std::min(28.0, columnWidth * 0.6);
        const QRectF bar(left + (columnWidth - barWidth) / 2, baseline - heights[i], barWidth, heights[i]);
        p.setPen(Qt::NoPen);
        p.setBrush(b.color);
        p.drawRoundedRect(bar, 3, 3);
        if (b.value > 0) {
            p.setFont(bold);
            p.setPen(b.color);
            const QRectF above(left, bar.top() - fm.height() - 2, columnWidth, fm.height());
            p.drawText(above, Qt::AlignCenter,
                       QFontMetrics(bold).elidedText(ExpenseMoney::whole(b.value), Qt::ElideRight, int(columnWidth)));
        }
        p.setFont(small);
        p.setPen(tone::inkMuted);
        p.drawText(QRectF(left, baseline + 2, columnWidth, labelHeight), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   b.label);
    }
}
