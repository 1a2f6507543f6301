/*
 * Measures, paints and hit-tests one reminder card from the values the model gives by role. The
 * height comes from sizeHint, and the drawing, the tooltips and the public rectangles all start
 * from the same row rectangle, font and index, so what is seen and what can be clicked stay in
 * step. Nothing is cached between calls: the action list is read from the model each time it is
 * measured or drawn. The only state is the stacked flag, which changes both the height and the
 * place of the actions, so a view has to lay its rows out again after it changes.
 */
#include "screens/catalogue/reminder_row_delegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "widgets/painted_card.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

constexpr int kGap = 4; // half the room between two cards
constexpr int kPad = 12;
constexpr int kSpacing = 8;
constexpr int kCheck = 18;
// A fixed height in pixels: unlike the text lines it does not grow with the font.
constexpr int kButtonHigh = 28;
constexpr int kButtonPadX = 10;
constexpr int kBadgePadX = 8;

using painted::lineHeight;
QFont strongFont(const QFont& base) { return theme::roleLook(Role::strong).font(base); }
// The badge's font differs from the card's, so its width and height have to be measured with this
// font and not with the row's.
QFont badgeFont(const QFont& base) { return theme::roleLook(Role::solidBadge).font(base); }

// A role that the model leaves unset turns into an empty list here, which gives a card without
// actions and texts that run to its right edge.
QVariantList actionsOf(const QModelIndex& index) { return index.data(ReminderRowDelegate::ActionsRole).toList(); }

} // namespace

ReminderRowDelegate::ReminderRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// One pixel is left free at each side and 4 above and below, so neighbouring cards stand 8 apart.
// A row 100 high gives a card of 92.
QRect ReminderRowDelegate::cardRect(const QRect& row) { return row.adjusted(1, kGap, -1, -kGap); }

// The padding comes off the card, not the row: a row 100 high gives a body of 68. sizeHint adds
// the same 32 back, so a change to either has to be made in both.
QRect ReminderRowDelegate::bodyRect(const QRect& row) const { return cardRect(row).adjusted(kPad, kPad, -kPad, -kPad); }

// The first line is as high as the taller of the name and the badge, the badge having 2 pixels
// above and below its text. The product and phone lines are counted even when empty, the notice
// line only when there is one. paint steps down by the same amounts, so a line added there must be
// counted here too.
int ReminderRowDelegate::textsHeight(const QFont& font, const QModelIndex& index) const {
    int high = qMax(lineHeight(strongFont(font)), lineHeight(badgeFont(font)) + 4) + 2 * lineHeight(font);
    if (!index.data(NoteRole).toString().isEmpty()) high += lineHeight(font);
    return high;
}

QSize ReminderRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int texts = textsHeight(option.font, index);
    // Stacked, the buttons add their own band below the texts; side by side, the taller of the two
    // decides. Texts of 60 give a body of 60 + 8 + 28 = 96 stacked but 60 beside the buttons, so
    // rows of 128 and 92.
    const int body = m_stacked ? texts + kSpacing + kButtonHigh : qMax(texts, kButtonHigh);
    return {option.rect.width(), body + 2 * kPad + 2 * kGap};
}

QRect ReminderRowDelegate::checkRect(const QRect& row, const QFont& font) const {
    const QRect body = bodyRect(row);
    // The same first-line height as in textsHeight and paint, which keeps the box centred on the
    // customer's name and not on the whole card.
    const int high = qMax(lineHeight(strongFont(font)), lineHeight(badgeFont(font)) + 4);
    return {body.left(), body.top() + (high - kCheck) / 2, kCheck, kCheck};
}

// Returns one rectangle for each entry of the action list, in the list's order, so a position in
// the result is also the position of the action in the model's list. The font must be the one the
// row is painted with, as the widths follow the text.
std::vector<QRect> ReminderRowDelegate::actionRects(const QRect& row, const QFont& font,
                                                    const QModelIndex& index) const {
    const QRect body = bodyRect(row);
    const QVariantList actions = actionsOf(index);
    const QFontMetrics metrics(font);
    std::vector<int> widths;
    int total = 0;
    for (const QVariant& a : actions) {
        const QVariantMap action = a.toMap();
        // A mark has no frame and needs just 4 pixels beyond its text, where a button takes 10 of
        // padding at each side.
        const int wide = metrics.horizontalAdvance(action.value(QStringLiteral("text")).toString()) +
                         (action.value(QStringLiteral("mark")).toBool() ? 4 : 2 * kButtonPadX);
        widths.push_back(wide);
        total += wide;
    }
    // There is one gap fewer than there are actions; the qMax keeps an empty list from giving a
    // negative total.
    total += kSpacing * qMax(0, int(widths.size()) - 1);
    // The actions end at the card's right, beside the texts or under them.
    const int top = m_stacked ? body.bottom() + 1 - kButtonHigh : body.top() + (body.height() - kButtonHigh) / 2;
    // QRect::right() is the last pixel inside, hence the + 1. With widths of 50 and 70 and a right
    // edge of 399, the total is 128 and x starts at 272: the second action then starts at 330 and
    // ends on 399.
    int x = body.right() + 1 - total;
    std::vector<QRect> rects;
    for (int wide : widths) {
        rects.emplace_back(x, top, wide, kButtonHigh);
        x += wide + kSpacing;
    }
    return rects;
}

// Marks and disabled actions are found too, so a caller that wants to take the action has to check
// whether it is enabled. A point in the gap between two actions gives −1.
int ReminderRowDelegate::actionAt(const QRect& row, const QFont& font, const QModelIndex& index,
                                  const QPoint& pos) const {
    const std::vector<QRect> rects = actionRects(row, font, index);
    for (int i = 0; i < int(rects.size()); ++i)
        if (rects[size_t(i)].contains(pos)) return i;
    return -1;
}

bool ReminderRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        // The event's position and the option's rectangle are both in the viewport's coordinates,
        // so they can be compared without mapping.
        const int at = actionAt(option.rect, option.font, index, event->pos());
        if (at >= 0) {
            const QString tip = actionsOf(index).value(at).toMap().value(QStringLiteral("tip")).toString();
            // Over an action without a tip, one still showing from a neighbour is taken down. The
            // event counts as handled either way, so the base class does not put the item's
            // general tooltip there.
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(event->globalPos(), tip, view->viewport());
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void ReminderRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view's highlight and the model's tick are separate states: a card can have either, both
    // or neither. The tick picks the card's look, while the highlight only replaces the border's
    // colour and makes it at least 2 wide.
    const bool highlighted = option.state & QStyle::State_Selected;
    const bool checked = index.data(CheckedRole).toBool();
    const QFont& font = option.font;
    const QFont strong = strongFont(font);
    const QFont badgeF = badgeFont(font);
    // The view uses one painter for many rows, so the pen, font and render hint set below are
    // undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const RoleLook look = theme::roleLook(checked ? Role::cardSelected : Role::card);
    const QColor border = highlighted ? tone::action : look.border;
    painted::roundedBox(painter, cardRect(option.rect), look.background, border,
                        qMax(look.borderWidth, highlighted ? 2 : 1), look.radius);

    // The tick box.
    const QRect check = checkRect(option.rect, font);
    painted::roundedBox(painter, check, checked ? tone::accent : tone::surface, checked ? tone::accent : tone::line, 1,
                        radius::small);
    if (checked) {
        painter->setPen(QPen(tone::surface, 2));
        painter->drawPolyline(QPolygon({QPoint(check.left() + 4, check.center().y()),
                                        QPoint(check.left() + 8, check.bottom() - 4),
                                        QPoint(check.right() - 3, check.top() + 4)}));
    }

    const QRect body = bodyRect(option.rect);
    const std::vector<QRect> actions = actionRects(option.rect, font, index);
    const int textsLeft = check.right() + 1 + kSpacing;
    int textsRight = body.right();
    // Beside the texts, the actions take their room first and the texts end before the leftmost
    // one. Stacked, or with no actions, the texts keep the full width.
    if (!m_stacked && !actions.empty()) textsRight = actions.front().left() - kSpacing;
    const int wide = qMax(0, textsRight - textsLeft + 1);

    // The name and its badge.
    const int firstHigh = qMax(lineHeight(strong), lineHeight(badgeF) + 4);
    const QString badge = index.data(BadgeRole).toString();
    // The badge is measured before the name so that the name is the part that gets shortened. With
    // 200 pixels and a badge of 60, the name has at most 132, and the 8 of spacing and the badge
    // fill the rest.
    const int badgeWide = QFontMetrics(badgeF).horizontalAdvance(badge) + 2 * kBadgePadX;
    const QString name =
        QFontMetrics(strong).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, qMax(0, wide - badgeWide - kSpacing));
    painter->setFont(strong);
    painter->setPen(tone::ink);
    const QRect nameRect(textsLeft, body.top(), wide, firstHigh);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!badge.isEmpty()) {
        const RoleLook b = theme::roleLook(Role::solidBadge, index.data(BadgeColourRole).value<QColor>());
        // Placed after the shortened name as measured, so the badge follows a short name closely
        // instead of standing at the right edge.
        const QRect box(textsLeft + QFontMetrics(strong).horizontalAdvance(name) + kSpacing,
                        body.top() + (firstHigh - lineHeight(badgeF) - 4) / 2, badgeWide, lineHeight(badgeF) + 4);
        painted::roundedBox(painter, box, b.background, {}, 0, b.radius);
        painter->setFont(badgeF);
        painter->setPen(b.colour);
        painter->drawText(box, Qt::AlignCenter, badge);
    }

    // The lines under it.
    painter->setFont(font);
    const QFontMetrics metrics(font);
    int y = body.top() + firstHigh;
    painter->setPen(tone::ink);
    painter->drawText(QRect(textsLeft, y, wide, lineHeight(font)), Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(index.data(ProductRole).toString(), Qt::ElideRight, wide));
    y += lineHeight(font);
    const QString phone = index.data(PhoneRole).toString();
    painter->drawText(QRect(textsLeft, y, wide, lineHeight(font)), Qt::AlignLeft | Qt::AlignVCenter, phone);
    // The finish text starts where the phone's text ends, and at the left edge when there is no
    // phone, without a leading gap. It gets only the room left on the line, never less than zero.
    const int finishLeft = textsLeft + metrics.horizontalAdvance(phone) + (phone.isEmpty() ? 0 : kSpacing);
    const QColor finishColour = index.data(FinishColourRole).value<QColor>();
    // A reminder without a finish colour of its own falls back to the muted ink.
    painter->setPen(finishColour.isValid() ? finishColour : tone::inkMuted);
    painter->drawText(QRect(finishLeft, y, qMax(0, textsRight - finishLeft + 1), lineHeight(font)),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(index.data(FinishRole).toString(), Qt::ElideRight,
                                         qMax(0, textsRight - finishLeft + 1)));
    y += lineHeight(font);
    const QString note = index.data(NoteRole).toString();
    if (!note.isEmpty()) {
        painter->setPen(tone::ink);
        painter->drawText(QRect(textsLeft, y, wide, lineHeight(font)), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(note, Qt::ElideRight, wide));
    }

    // The actions: buttons, and a sign where an action is already done.
    const QVariantList list = actionsOf(index);
    // The rectangles and the list come from two separate reads of the model, so the loop stops at
    // the shorter one.
    for (int i = 0; i < int(actions.size()) && i < list.size(); ++i) {
        const QVariantMap action = list[i].toMap();
        const QRect rect = actions[size_t(i)];
        const bool enabled = action.value(QStringLiteral("enabled")).toBool();
        if (!action.value(QStringLiteral("mark")).toBool()) {
            const RoleLook button = theme::roleLook(Role::secondaryAction);
            painted::roundedBox(painter, rect, button.background.isValid() ? button.background : tone::surface,
                                button.border.isValid() ? button.border : tone::line, qMax(1, button.borderWidth),
                                button.radius > 0 ? button.radius : radius::small);
        }
        painter->setFont(font);
        // A disabled action keeps its frame and place; only its text is muted.
        painter->setPen(enabled ? tone::ink : tone::inkMuted);
        painter->drawText(rect, Qt::AlignCenter, action.value(QStringLiteral("text")).toString());
    }
    painter->restore();
}
