/*
 * Draws a return as a painted card and tells the view how high its row must be. sizeHint and paint
 * add up the same three line heights (strong, plain, caption) and share the same padding, so the
 * room reserved fits what is drawn. paint works from the edges inwards: the badge takes its room
 * from the left of the body, the arrow from the right, and the texts share what is left.
 * Everything shown comes from the index's roles, and nothing is kept from one call to the next.
 */
#include "screens/returns/return_row_delegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "widgets/painted_card.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

constexpr int kGap = 4; // half the room between two cards
constexpr int kPad = 12;
constexpr int kSpacing = 10;
constexpr int kBadge = 40;

using painted::lineHeight;

} // namespace

ReturnRowDelegate::ReturnRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Takes 4 pixels off the top and bottom of a row, so two touching rows leave 8 between their
// cards.
QRect ReturnRowDelegate::cardRect(const QRect& row) { return row.adjusted(1, kGap, -1, -kGap); }

QSize ReturnRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFont strong = theme::roleLook(Role::strong).font(option.font);
    const QFont caption = theme::roleLook(Role::caption).font(option.font);
    const int lines = lineHeight(strong) + lineHeight(option.font) + lineHeight(caption);
    // The taller of badge and texts decides. Texts 50 high give 50 + 24 + 8 = 82, while texts
    // under 40 give 72. The two sums added here are what cardRect and the body's padding in paint
    // take off again.
    return {option.rect.width(), qMax(kBadge, lines) + 2 * kPad + 2 * kGap};
}

void ReturnRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool highlighted = option.state & QStyle::State_Selected;
    const QFont& font = option.font;
    const QRect card = cardRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painted::cardFrame(painter, card, highlighted);

    QRect body = card.adjusted(kPad, kPad, -kPad, -kPad);
    const QColor accent = index.data(AccentRole).value<QColor>();
    const QString badge = index.data(BadgeRole).toString();
    if (!badge.isEmpty()) {
        // The badge: the accent's glyph on a round tint of it.
        const QRect disc(body.left(), body.top() + (body.height() - kBadge) / 2, kBadge, kBadge);
        const RoleLook tinted = theme::roleLook(Role::badge, accent);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tinted.background);
        painter->drawEllipse(disc);
        painter->setFont(font);
        painter->setPen(accent);
        painter->drawText(disc, Qt::AlignCenter, badge);
        // QRect::right() is the last pixel inside, hence the + 1. A body starting at 13 has its
        // disc end at 52 and its texts start at 63.
        body.setLeft(disc.right() + 1 + kSpacing);
    }
    if (index.data(ArrowRole).toBool()) {
        const QString arrow = QStringLiteral("›");
        const int wide = QFontMetrics(font).horizontalAdvance(arrow);
        painter->setFont(font);
        painter->setPen(tone::inkMuted);
        painter->drawText(QRect(body.right() + 1 - wide, body.top(), wide, body.height()), Qt::AlignCenter, arrow);
        body.setRight(body.right() - wide - kSpacing);
    }

    const QFont strong = theme::roleLook(Role::strong).font(font);
    const QFont caption = theme::roleLook(Role::caption).font(font);
    const int linesHigh = lineHeight(strong) + lineHeight(font) + lineHeight(caption);
    // Centres the three lines; in a row too low for them they start at the body's top, not above
    // it.
    int y = body.top() + qMax(0, (body.height() - linesHigh) / 2);
    // The total first: the number gives way to it.
    const QString amount = index.data(AmountRole).toString();
    // A model that gives no accent yields an invalid QColor, which selects the plain font and the
    // ink.
    QFont amountFont = accent.isValid() ? strong : font;
    if (accent.isValid()) amountFont.setWeight(QFont::Black);
    const int amountWide = QFontMetrics(amountFont).horizontalAdvance(amount);
    painter->setFont(amountFont);
    painter->setPen(accent.isValid() ? accent : tone::ink);
    painter->drawText(QRect(body.right() + 1 - amountWide, y, amountWide, lineHeight(strong)),
                      Qt::AlignRight | Qt::AlignVCenter, amount);
    // A body of 300 with a total of 80 leaves the number 210; a total wider than the body leaves
    // 0, not a negative width.
    const int numberWide = qMax(0, body.width() - amountWide - kSpacing);
    painter->setFont(strong);
    painter->setPen(tone::ink);
    painter->drawText(QRect(body.left(), y, numberWide, lineHeight(strong)), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(strong).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                      numberWide));
    y += lineHeight(strong);
    painter->setFont(font);
    painter->drawText(QRect(body.left(), y, body.width(), lineHeight(font)), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(index.data(PartyRole).toString(), Qt::ElideRight, body.width()));
    y += lineHeight(font);
    painter->setFont(caption);
    painter->setPen(theme::roleLook(Role::caption).colour);
    painter->drawText(QRect(body.left(), y, body.width(), lineHeight(caption)), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(caption).elidedText(index.data(ReferenceRole).toString(), Qt::ElideRight,
                                                       body.width()));
    painter->restore();
}
