/*
 * Painting and mouse helpers that keep no state of their own: each works on the painter, event or
 * `pressed` its caller hands in. Both the themed box and the card frame end in the one roundedBox
 * that draws, and the painting functions leave the pen and font they set on the painter. Between
 * press and release the click filter remembers the control only through `pressed`, so its caller
 * must pass the same variable each time.
 */
#include "widgets/painted_card.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <utility>

#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace painted {

int lineHeight(const QFont& font) { return QFontMetrics(font).height(); }

void roundedBox(QPainter* painter, const QRectF& box, const QColor& fill, const QColor& border, int borderWidth,
                int corner) {
    QPainterPath path;
    // The pen is centred on the path: drawn half its width in, the ring stays inside the box.
    const qreal half = borderWidth / 2.0;
    path.addRoundedRect(box.adjusted(half, half, -half, -half), corner, corner);
    if (fill.isValid()) painter->fillPath(path, fill);
    if (borderWidth > 0 && border.isValid()) {
        painter->setPen(QPen(border, borderWidth));
        painter->drawPath(path);
    }
}

void roundedBox(QPainter* painter, const QRectF& box, const RoleLook& look) {
    roundedBox(painter, box, look.background, look.border, look.borderWidth, look.radius);
}

void cardFrame(QPainter* painter, const QRect& card, bool highlighted) {
    const RoleLook look = theme::roleLook(Role::card);
    roundedBox(painter, QRectF(card), look.background, highlighted ? tone::action : look.border, highlighted ? 2 : 1,
               look.radius);
}

void elidedText(QPainter* painter, const QRect& box, const QString& text, const QFont& font, const QColor& colour,
                Qt::Alignment align) {
    painter->setFont(font);
    painter->setPen(colour.isValid() ? colour : tone::ink);
    painter->drawText(box, align | Qt::AlignVCenter, QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
}

ControlClick filterControlClick(QEvent* event, int& pressed, const std::function<int(const QPoint&, bool)>& clickAt) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return {};
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return {};
    const QPoint pos = mouse->position().toPoint();
    if (type != QEvent::MouseButtonRelease) {
        // A press off any control stores its negative answer too, which clears an older press. A
        // double click comes in place of the second press, so it is treated as one.
        pressed = clickAt(pos, false);
        return {true, pressed >= 0};
    }
    const int wasPressed = std::exchange(pressed, -1);
    const int target = clickAt(pos, false);
    // A release away from any control still ends a press that went down on one.
    if (target < 0) return {true, wasPressed >= 0};
    // Pressing control 1 and releasing on control 2 fires nothing, yet the release is still kept
    // from the list.
    if (target == wasPressed) clickAt(pos, true);
    return {true, true};
}

} // namespace painted
