/*
 * Builds the tappable pills of a period bar and the sideways-scrolling strip that holds them.
 * makeStrip() returns a row ending in a stretch, and clear() empties the row up to that stretch so
 * it can be filled again.
 */
#include "screens/accounting/period_chip.h"

#include <QHBoxLayout>
#include <QScrollArea>

#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"
#include "widgets/glyph_icon.h"

PeriodChip::PeriodChip(const QString& label, bool selected, const QColor& color, bool calendarIcon,
                       std::function<void()> onTap, QWidget* parent)
    : QPushButton(label, parent), m_selected(selected) {
    setObjectName(QStringLiteral("periodChip"));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the chip, but a click does not take the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    // A calendar mark from the text font, which every installation has.
    if (calendarIcon) setIcon(glyphIcon(QStringLiteral("\u25A6"), selected ? tone::surface : tone::inkMuted, 14));
    setProperty("chipLabel", label);
    if (selected)
        theme::setRole(this, Role::outlineChipSelected, color);
    else
        theme::setRole(this, Role::outlineChip);
    // onTap is called without a check, so it must hold a function.
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

QHBoxLayout* PeriodChip::makeStrip(QWidget* bar) {
    bar->setObjectName(QStringLiteral("accountingBar"));
    theme::setRole(bar, Role::surfaceGround);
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
    // This stretch keeps the chips at the left. It has to stay the last item, so chips are
    // inserted before it.
    row->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    bar->setFixedHeight(48);
    return row;
}

void PeriodChip::clear(QHBoxLayout* row) {
    // One item is left on purpose: the closing stretch from makeStrip().
    while (row->count() > 1) {
        QLayoutItem* item = row->takeAt(0);
        // A chip may be the one whose tap led here: it goes once its click has returned, and leaves
        // the bar at once.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which does not own its widget; the two are deleted
        // separately.
        delete item;
    }
}
