/*
 * Paints each row of an item view as a rounded card with two lines of text. paint() works from the
 * outside in: the card, then the Enter mark, then the right column, and last the title and detail,
 * which are elided to the width left over. sizeHint() adds up the same gaps, paddings and line
 * heights that paint() uses, so a change to the layout in one must be made in the other.
 */
#include "widgets/card_row_delegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "widgets/theme_tones.h"

namespace {

constexpr int kGap = 2;      // half the room between two cards
constexpr int kPadX = 12;
constexpr int kPadY = 10;
constexpr int kLineGap = 4;
constexpr int kRadius = 8;

QFont bold(QFont font) {
    font.setWeight(QFont::Bold);
    return font;
}

QFont small(QFont font) {
    // A font sized in points reports a pixel size of -1, so its line height stands in. A 14 pixel
    // font gives 11, and the result never falls below 9.
    font.setPixelSize(qMax(9, (font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height()) - 3));
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

CardRowDelegate::CardRowDelegate(QObject* parent, bool showEnterMark)
    : QStyledItemDelegate(parent), m_showEnterMark(showEnterMark) {}

// Each card gives up 2 pixels above and below, so neighbours stand 4 apart.
QRect CardRowDelegate::cardRect(const QRect& row) { return row.adjusted(1, kGap, -1, -kGap); }

QSize CardRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int lines = QFontMetrics(bold(option.font)).height() + kLineGap + QFontMetrics(option.font).height();
    return {option.rect.width(), lines + 2 * kPadY + 2 * kGap};
}

void CardRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool highlighted = option.state & QStyle::State_Selected;
    const QRect card = cardRect(option.rect);
    // The view's painter is used for other rows too, so pen, font and hints are put back at the
    // end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const int border = highlighted ? 2 : 1;
    QPainterPath outline;
    // A stroke is centred on its path, so the outline is drawn in by half the border (1 or 0.5
    // pixels) to keep the whole stroke inside the card.
    outline.addRoundedRect(QRectF(card).adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0), kRadius,
                           kRadius);
    painter->fillPath(outline, highlighted ? tone::accentFaint : tone::surface);
    painter->setPen(QPen(highlighted ? tone::action : tone::line, border));
    painter->drawPath(outline);

    QRect inner = card.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    if (highlighted && m_showEnterMark) {
        const QString mark = QStringLiteral("↵");
        const int wide = QFontMetrics(option.font).horizontalAdvance(mark);
        painter->setFont(option.font);
        painter->setPen(tone::ink);
        painter->drawText(QRect(inner.right() - wide, inner.top(), wide, inner.height()), Qt::AlignCenter, mark);
        // Narrowing the inner area here moves the right column, and with it the limit of the left
        // texts, clear of the mark.
        inner.setRight(inner.right() - wide - kPadX);
    }
    const QFont titleFont = bold(option.font);
    const int topHigh = QFontMetrics(titleFont).height();
    const QRect top(inner.left(), inner.top(), inner.width(), topHigh);
    // QRect::bottom() is the last row inside the rectangle, hence the 1 before the gap.
    const QRect bottom(inner.left(), top.bottom() + 1 + kLineGap, inner.width(), QFontMetrics(option.font).height());

    // The right column first: the texts on the left give way to it.
    const QString amount = index.data(AmountRole).toString();
    const QString amountDetail = index.data(AmountDetailRole).toString();
    // Each text is measured in the font it is drawn with, and the wider one sets the column.
    const int rightWide = qMax(QFontMetrics(titleFont).horizontalAdvance(amount),
                               QFontMetrics(option.font).horizontalAdvance(amountDetail));
    painter->setPen(tone::ink);
    painter->setFont(titleFont);
    painter->drawText(top, Qt::AlignRight | Qt::AlignVCenter, amount);
    painter->setFont(option.font);
    const QVariant amountColour = index.data(AmountDetailColourRole);
    // An absent or invalid colour leaves the ink pen set above in place.
    if (amountColour.canConvert<QColor>() && amountColour.value<QColor>().isValid())
        painter->setPen(amountColour.value<QColor>());
    painter->drawText(bottom, Qt::AlignRight | Qt::AlignVCenter, amountDetail);
    // With inner.right() at 300 and a right column 60 wide, the left texts end at 300 - 60 - 12 =
    // 228; with no right texts they run to the edge.
    const int leftRight = rightWide > 0 ? inner.right() - rightWide - kPadX : inner.right();

    QRect title = top;
    title.setRight(leftRight);
    painter->setFont(titleFont);
    painter->setPen(tone::ink);
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                         title.width()));

    const QVariant colour = index.data(DetailColourRole);
    painter->setPen(colour.canConvert<QColor>() && colour.value<QColor>().isValid() ? colour.value<QColor>()
                                                                                     : tone::inkMuted);
    QRect detail = bottom;
    detail.setRight(leftRight);
    const QString detailText = index.data(DetailRole).toString();
    painter->setFont(option.font);
    const QString shown = QFontMetrics(option.font).elidedText(detailText, Qt::ElideRight, detail.width());
    painter->drawText(detail, Qt::AlignLeft | Qt::AlignVCenter, shown);
    const QString tag = index.data(TagRole).toString();
    if (!tag.isEmpty()) {
        const QFont tagFont = small(option.font);
        QRect tagRect = detail;
        // The tag follows the detail as shown, after any eliding: a text 80 wide puts it 86 from
        // the left. It keeps the pen chosen for the detail.
        tagRect.setLeft(detail.left() + QFontMetrics(option.font).horizontalAdvance(shown) + kPadX / 2);
        painter->setFont(tagFont);
        painter->drawText(tagRect, Qt::AlignLeft | Qt::AlignVCenter, tag);
    }
    painter->restore();
}
