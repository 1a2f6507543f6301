/*
 * Paints a user row as a card of fixed height and answers tooltips over it, reading the content
 * from the model index at each call. The login and action rectangles come from the same functions
 * for painting and for hit tests, so what is drawn and what reacts to the pointer stay in step.
 * The one piece of state is the cell width: `setCellWidth` reports a change and `sizeHint` reads
 * it, so the view has to lay out again after one. Painting runs from back to front: frame, faint
 * corner symbol, names, tags, then the rule and actions.
 */
#include "screens/users/user_card_delegate.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "widgets/painted_card.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

constexpr int kGap = 12; // half the room between two cards
constexpr int kPadX = 18;
constexpr int kPadTop = 16;
constexpr int kPadBottom = 8;
constexpr int kSpacing = 8;
// Side of the square each action symbol is centred in. The rule's height is reckoned from it too,
// so both move together.
constexpr int kAction = 36;
constexpr int kTagPadX = 8;
constexpr int kTagPadY = 2;

using painted::lineHeight;

// A weight of 0 keeps the weight of `base`.
QFont sized(const QFont& base, int pixels, int weight = 0) {
    QFont f = base;
    f.setPixelSize(pixels);
    if (weight > 0) f.setWeight(QFont::Weight(weight));
    return f;
}

// Takes the system's fixed-pitch family, not that of `base`. Both `loginRect` and `paint` come
// here, so the measured width fits the text drawn.
QFont loginFont(const QFont& base) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(typescale::body);
    (void)base;
    return f;
}

// A role the model does not answer gives an invalid QVariant, which converts to an empty list, so
// the card has no tags or actions.
QVariantList listOf(const QModelIndex& index, int role) { return index.data(role).toList(); }

} // namespace

UserCardDelegate::UserCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// True only when the width really changed, so a caller can skip a needless layout; the view is not
// told from here.
bool UserCardDelegate::setCellWidth(int width) {
    if (width == m_width) return false;
    m_width = width;
    return true;
}

QRect UserCardDelegate::cardRect(const QRect& cell) { return cell.adjusted(kGap, kGap, -kGap, -kGap); }

// Until a width above 0 is set, the option's own width is used. The height is 220 + 2 * 12 = 244,
// from which `cardRect` takes the same 24 off again to leave a card of 220.
QSize UserCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {m_width > 0 ? m_width : option.rect.width(), kCardHeight + 2 * kGap};
}

QRect UserCardDelegate::loginRect(const QRect& cell, const QFont& font, const QModelIndex& index) const {
    const QRect card = cardRect(cell);
    const QFont symbol = sized(font, typescale::title);
    const QFont name = theme::roleLook(Role::sectionTitle).font(font);
    // Measured with the shield whatever symbol the row has, exactly as `paint` does. Change one
    // without the other and the login's hit area slips away from its text.
    const int left = card.left() + kPadX + QFontMetrics(symbol).horizontalAdvance(QStringLiteral("🛡")) + kSpacing;
    const QFont login = loginFont(font);
    const int wide = QFontMetrics(login).horizontalAdvance(index.data(LoginRole).toString()) + 8;
    return {left, card.top() + kPadTop + lineHeight(name) + 2, wide, lineHeight(login) + 6};
}

std::vector<QRect> UserCardDelegate::actionRects(const QRect& cell, const QModelIndex& index) const {
    const QRect card = cardRect(cell);
    const int count = int(listOf(index, ActionsRole).size());
    std::vector<QRect> rects;
    // QRect::right() is the last pixel inside, hence the + 1. For a card from 12 to 311 the
    // content ends before 294; three actions start at 294 - 108 = 186 and stand at 186, 222 and
    // 258.
    int x = card.right() - kPadX + 1 - count * kAction;
    for (int i = 0; i < count; ++i, x += kAction)
        rects.emplace_back(x, card.bottom() - kPadBottom + 1 - kAction, kAction, kAction);
    return rects;
}

bool UserCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip;
    const std::vector<QRect> rects = actionRects(option.rect, index);
    const QVariantList actions = listOf(index, ActionsRole);
    for (int i = 0; i < int(rects.size()); ++i)
        if (rects[size_t(i)].contains(event->pos())) tip = actions.value(i).toMap().value(QStringLiteral("tip")).toString();
    // Tried only when no action gave a tip; the row's own tooltip text comes last.
    if (tip.isEmpty() && loginRect(option.rect, option.font, index).contains(event->pos()))
        tip = QStringLiteral("Copy login ID");
    if (tip.isEmpty()) tip = index.data(Qt::ToolTipRole).toString();
    // Hiding matters when the pointer goes from a spot with a tip to one without, where the old
    // tip would otherwise linger.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view->viewport());
    return true;
}

void UserCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool highlighted = option.state & QStyle::State_Selected;
    const QFont& font = option.font;
    const QRect card = cardRect(option.rect);
    // The view hands the same painter to the next cells, so pen, font and render hint have to be
    // put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painted::cardFrame(painter, card, highlighted);

    const QColor colour = index.data(SymbolColourRole).value<QColor>();
    const QString symbol = index.data(SymbolRole).toString();
    const int top = card.top() + kPadTop;
    // The corner's large faint symbol first, so the texts stand over it.
    const QFont corner = sized(font, typescale::display);
    painter->setFont(corner);
    painter->setPen(colour.lighter(170));
    const int cornerWide = QFontMetrics(corner).horizontalAdvance(symbol);
    painter->drawText(QRect(card.right() - kPadX + 1 - cornerWide, top, cornerWide, lineHeight(corner)),
                      Qt::AlignRight | Qt::AlignTop, symbol);
    const QFont symbolFont = sized(font, typescale::title);
    painter->setFont(symbolFont);
    painter->setPen(colour);
    const int symbolWide = QFontMetrics(symbolFont).horizontalAdvance(QStringLiteral("🛡"));
    painter->drawText(QRect(card.left() + kPadX, top, symbolWide, lineHeight(symbolFont)), Qt::AlignLeft | Qt::AlignTop,
                      symbol);

    const int left = card.left() + kPadX + symbolWide + kSpacing;
    // The names stop short of the corner symbol. On a narrow card this can fall left of `left`,
    // which is why the widths below are held at 0 or more.
    const int namesRight = card.right() - kPadX - cornerWide - kSpacing;
    const QFont name = theme::roleLook(Role::sectionTitle).font(font);
    painter->setFont(name);
    painter->setPen(tone::ink);
    // The name is cut at 220 pixels even where more is free: with `left` at 60 and `namesRight` at
    // 400 there is room for 340, but the text is elided at 220.
    painter->drawText(QRect(left, top, qMax(0, namesRight - left), lineHeight(name)), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(name).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                    qMax(0, qMin(220, namesRight - left))));
    const QRect login = loginRect(option.rect, font, index);
    painter->setFont(loginFont(font));
    painter->setPen(tone::inkSoft);
    painter->drawText(login, Qt::AlignLeft | Qt::AlignVCenter, index.data(LoginRole).toString());

    // The tags, under the names.
    const QFont tagFont = theme::roleLook(Role::badge).font(font);
    int x = card.left() + kPadX;
    // The tags clear whichever reaches lower, the corner symbol or the login. With a symbol 44
    // high and a login ending 40 below `top`, they start at 44 + 8 = 52 below it.
    const int tagsTop = top + qMax(lineHeight(corner), login.bottom() + 1 - top) + kSpacing;
    for (const QVariant& t : listOf(index, TagsRole)) {
        const QVariantMap tag = t.toMap();
        const QString text = tag.value(QStringLiteral("text")).toString();
        const RoleLook tagLook = theme::roleLook(Role::badge, tag.value(QStringLiteral("colour")).value<QColor>());
        const QRect box(x, tagsTop, QFontMetrics(tagFont).horizontalAdvance(text) + 2 * kTagPadX,
                        lineHeight(tagFont) + 2 * kTagPadY);
        painted::roundedBox(painter, box, tagLook.background, {}, 1, tagLook.radius);
        painter->setFont(tagFont);
        painter->setPen(tagLook.colour);
        painter->drawText(box, Qt::AlignCenter, text);
        // right() + 1 is the first pixel past the box, so the gap to the next tag is exactly
        // `kSpacing`.
        x = box.right() + 1 + kSpacing;
    }

    // The rule, and the actions under it.
    const std::vector<QRect> actions = actionRects(option.rect, index);
    // Leaves two free rows above the squares: with card.bottom() at 231 they begin at 231 - 8 + 1
    // - 36 = 188 and the rule lies at 185.
    const int ruleY = card.bottom() - kPadBottom - kAction - 2;
    painter->setPen(QPen(tone::line, 1));
    painter->drawLine(card.left() + kPadX, ruleY, card.right() - kPadX, ruleY);
    const QFont glyph = sized(font, typescale::emphasis);
    const QVariantList list = listOf(index, ActionsRole);
    // The list is read from the model a second time after the rectangles were made from it, so
    // both lengths bound the index.
    for (int i = 0; i < int(actions.size()) && i < list.size(); ++i) {
        const QVariantMap action = list[i].toMap();
        painter->setFont(glyph);
        painter->setPen(action.value(QStringLiteral("colour")).value<QColor>());
        painter->drawText(actions[size_t(i)], Qt::AlignCenter, action.value(QStringLiteral("glyph")).toString());
    }
    painter->restore();
}
