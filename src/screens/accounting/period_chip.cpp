#include "screens/accounting/period_chip.h"

#include <QHBoxLayout>
#include <QScrollArea>

#include "widgets/app_theme.h"
#include "widgets/glyph_icon.h"

PeriodChip::PeriodChip(const QString& label, bool selected, const QColor& color, bool calendarIcon,
                       std::function<void()> onTap, QWidget* parent)
    : QPushButton(label, parent), m_selected(selected) {
    setObjectName(QStringLiteral("periodChip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A calendar mark from the text font, which every installation has.
    if (calendarIcon) setIcon(glyphIcon(QStringLiteral("\u25A6"), selected ? tone::surface : tone::inkMuted, 14));
    setProperty("chipLabel", label);
    static const QString on = AppTheme::css(u"QPushButton { background: %1; color: @surface; border: 1px solid %1; "
                                            u"border-radius: 14px; padding: 4px 12px; font-weight: 600; }");
    static const QString off = AppTheme::css(u"QPushButton { background: transparent; color: @inkMuted; border: 1px "
                                             u"solid @inkFaint; border-radius: 14px; padding: 4px 12px; }");
    setStyleSheet(selected ? on.arg(color.name()) : off);
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

QHBoxLayout* PeriodChip::makeStrip(QWidget* bar) {
    bar->setObjectName(QStringLiteral("accountingBar"));
    bar->setStyleSheet(AppTheme::css(u"#accountingBar { background: @surface; }"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    auto* outer = new QHBoxLayout(bar);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(bar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* inner = new QWidget(scroll);
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    row->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    bar->setFixedHeight(48);
    return row;
}

void PeriodChip::clear(QHBoxLayout* row) {
    while (row->count() > 1) {
        QLayoutItem* item = row->takeAt(0);
        // A chip may be the one whose tap led here: it goes once its click has returned, and leaves
        // the bar at once.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}
