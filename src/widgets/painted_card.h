#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <functional>

class QEvent;
class QPainter;
class QPoint;
struct RoleLook;

// Painting pieces the painted cards of the lists share, so each card draws only what is its own.
namespace painted {

// The height of one line of text in `font`.
int lineHeight(const QFont& font);

// A rounded box: `fill` inside (none when invalid) and a `borderWidth` ring of `border` drawn
// wholly inside `box` (none when invalid or zero wide).
void roundedBox(QPainter* painter, const QRectF& box, const QColor& fill, const QColor& border, int borderWidth,
                int corner);
// The same box in a theme role's fill, border and corner.
void roundedBox(QPainter* painter, const QRectF& box, const RoleLook& look);

// A list's card: the card role's fill and corner, ringed thin in its border, or thicker in the
// action tone while it is the highlighted row.
void cardFrame(QPainter* painter, const QRect& card, bool highlighted);

// Writes `text` in `box` with `font` and `colour` (ink when invalid), aligned by `align` and
// centred upright, cut short with an ellipsis where it is too long.
void elidedText(QPainter* painter, const QRect& box, const QString& text, const QFont& font, const QColor& colour,
                Qt::Alignment align = Qt::AlignLeft);

// The mouse handling of a card's own controls painted in a list's viewport (ticks, actions):
// a left press or double click on a control takes it from the list, and a release over the
// control the press went down on fires it. `clickAt(pos, take)` gives the control under `pos`
// (below zero for none) and fires it when `take` is set; `pressed` keeps the control pressed.
struct ControlClick {
    bool handled = false; // a left-button press, release or double click
    bool taken = false;   // kept from the list
};
ControlClick filterControlClick(QEvent* event, int& pressed, const std::function<int(const QPoint&, bool)>& clickAt);

} // namespace painted
