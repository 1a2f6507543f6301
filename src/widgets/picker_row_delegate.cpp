/*
 * Paints a picker row from the model's roles and works out its height. Painting goes inwards:
 * frame, symbol, end mark and right column each take their width from the room that is left, then
 * the name with its tag and the lines below fill the rest. That order matters, since each step
 * draws in the rectangle the one before it has shrunk. sizeHint adds up the same line heights,
 * gaps and pads that paint steps through, so a change to one belongs in the other.
 */
#include "widgets/picker_row_delegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// Left free above and below the card inside its own row, so the cards of two touching rows stand 4
// apart.
constexpr int kGap = 2;
constexpr int kPad = 10;
constexpr int kLineGap = 2;
constexpr int kRadius = 8;
constexpr int kBadge = 36;
constexpr int kTagPadX = 4;

QFont withWeight(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

QFont tagFont(QFont font) {
    font.setPixelSize(typescale::caption);
    return font;
}

// A role left unset and one holding an invalid colour both give `otherwise`. Its default is itself
// invalid, which callers read as no fill.
QColor colourOf(const QModelIndex& index, int role, const QColor& otherwise = {}) {
    const QVariant value = index.data(role);
    if (!value.canConvert<QColor>()) return otherwise;
    const QColor colour = value.value<QColor>();
    return colour.isValid() ? colour : otherwise;
}

// Draws the symbol at the left of `inner` (in its badge) and gives back the room left of it.
QRect drawSymbol(QPainter* painter, QRect inner, const QModelIndex& index, const QFont& font) {
    const QString symbol = index.data(PickerRowDelegate::SymbolRole).toString();
    if (symbol.isEmpty()) return inner;
    const QColor fill = colourOf(index, PickerRowDelegate::SymbolFillRole);
    // In a badge the symbol gets the badge's fixed width; alone it takes only what its text
    // measures.
    const int wide = fill.isValid() ? kBadge : QFontMetrics(font).horizontalAdvance(symbol);
    const QRect place(inner.left(), inner.top(), wide, inner.height());
    if (fill.isValid()) {
        const QRect badge(place.left(), place.center().y() - kBadge / 2, kBadge, kBadge);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawEllipse(badge);
        painter->setBrush(Qt::NoBrush);
    }
    painter->setPen(tone::ink);
    painter->setFont(font);
    painter->drawText(place, Qt::AlignCenter, symbol);
    // QRect::right() is the last pixel inside, hence the 1. With `inner` starting at 11 and a
    // badge of 36, place.right() is 46 and the texts start at 57.
    inner.setLeft(place.right() + 1 + kPad);
    return inner;
}

} // namespace

PickerRowDelegate::PickerRowDelegate(Look look, QObject* parent) : QStyledItemDelegate(parent), m_look(look) {}

// On a highlighted row that asks for it, the Enter mark replaces the row's own mark; the two are
// not shown together.
QString PickerRowDelegate::markOf(const QModelIndex& index, bool highlighted) {
    if (highlighted && index.data(EnterMarkRole).toBool()) return QStringLiteral("↵");
    return index.data(MarkRole).toString();
}

QStringList PickerRowDelegate::textsOf(const QModelIndex& index, bool highlighted) {
    QStringList texts;
    for (int role : {int(SymbolRole), int(Qt::DisplayRole), int(TagRole)}) texts << index.data(role).toString();
    texts << index.data(LinesRole).toStringList();
    for (int role : {int(AmountRole), int(AmountDetailRole)}) texts << index.data(role).toString();
    texts << markOf(index, highlighted);
    // Roles the model leaves unset came in as empty strings; they are dropped here, as are empty
    // entries among the lines.
    texts.removeAll(QString());
    return texts;
}

// The lines and the amount's detail sit side by side, so the larger count sets the height, not the
// sum. With a bold height of 20, a plain height of 18 and two lines: 20 + 2 * (18 + 2) = 60, then
// 24 for pads and gaps gives 84.
QSize PickerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int lines = int(index.data(LinesRole).toStringList().size());
    const int rightLines = index.data(AmountDetailRole).toString().isEmpty() ? 0 : 1;
    int high = QFontMetrics(withWeight(option.font, QFont::Bold)).height() +
               qMax(lines, rightLines) * (QFontMetrics(option.font).height() + kLineGap);
    // A short row still has to hold the whole badge.
    if (colourOf(index, SymbolFillRole).isValid()) high = qMax(high, kBadge);
    return {option.rect.width(), high + 2 * kPad + 2 * kGap};
}

// A plain row that is not highlighted matches neither branch and gets no frame.
void PickerRowDelegate::paintFrame(QPainter* painter, const QRect& card, bool highlighted,
                                   const QModelIndex& index) const {
    QPainterPath shape;
    if (m_look == Look::card) {
        // Half the pen's width, 2 or 1, so that the outline stays inside the card.
        const qreal half = highlighted ? 1.0 : 0.5;
        shape.addRoundedRect(QRectF(card).adjusted(half, half, -half, -half), kRadius, kRadius);
        painter->fillPath(shape, highlighted ? colourOf(index, HighlightFillRole, tone::accentFaint) : tone::surface);
        painter->setPen(QPen(highlighted ? colourOf(index, HighlightBorderRole, tone::action) : tone::line,
                             highlighted ? 2 : 1));
        painter->drawPath(shape);
    } else if (highlighted) {
        shape.addRoundedRect(QRectF(card), kRadius, kRadius);
        painter->fillPath(shape, tone::line);
    }
}

void PickerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool highlighted = option.state & QStyle::State_Selected;
    const QRect card = option.rect.adjusted(1, kGap, -1, -kGap);
    // The view paints its rows with one painter, so the pens, fonts and render hint set below must
    // be undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintFrame(painter, card, highlighted, index);

    QRect inner = drawSymbol(painter, card.adjusted(kPad, kPad, -kPad, -kPad), index, option.font);
    const QFontMetrics plain(option.font);
    const QString mark = markOf(index, highlighted);
    if (!mark.isEmpty()) {
        const int wide = plain.horizontalAdvance(mark);
        painter->setPen(tone::ink);
        painter->setFont(option.font);
        painter->drawText(QRect(inner.right() - wide, inner.top(), wide, inner.height()), Qt::AlignCenter, mark);
        inner.setRight(inner.right() - wide - kPad);
    }

    const QFont bold = withWeight(option.font, QFont::Bold);
    const QFontMetrics boldMetrics(bold);
    // The right column first: the texts on the left give way to it.
    const QString amount = index.data(AmountRole).toString();
    const QString amountDetail = index.data(AmountDetailRole).toString();
    // The wider of the two texts sets the column. It is 0 when both are empty, and the texts on
    // the left then keep the full width.
    const int rightWide = qMax(boldMetrics.horizontalAdvance(amount), plain.horizontalAdvance(amountDetail));
    QRect line(inner.left(), inner.top(), inner.width(), boldMetrics.height());
    if (rightWide > 0) {
        painter->setPen(colourOf(index, AmountColourRole, tone::ink));
        painter->setFont(bold);
        painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter, amount);
        painter->setFont(option.font);
        painter->drawText(QRect(line.left(), line.bottom() + 1 + kLineGap, line.width(), plain.height()),
                          Qt::AlignRight | Qt::AlignVCenter, amountDetail);
        // Both rectangles are narrowed: `line` bounds the name and tag, `inner` the lines below.
        inner.setRight(inner.right() - rightWide - kPad);
        line.setRight(inner.right());
    }

    const QString tag = index.data(TagRole).toString();
    const QFont small = tagFont(option.font);
    const QFontMetrics smallMetrics(small);
    // The tag's room is set aside before the name is shortened, so a long name is cut and the tag
    // stays. A tag text 30 wide reserves 30 + 8 + 10 = 48, the last 10 being the gap before it.
    const int tagWide = tag.isEmpty() ? 0 : smallMetrics.horizontalAdvance(tag) + 2 * kTagPadX + kPad;
    const QString name = boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                qMax(0, line.width() - tagWide));
    painter->setFont(bold);
    painter->setPen(highlighted ? colourOf(index, HighlightNameColourRole, tone::ink) : tone::ink);
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!tag.isEmpty()) {
        // Measured from the name as shortened, so the tag follows directly after what is drawn.
        const int left = line.left() + boldMetrics.horizontalAdvance(name) + kPad;
        const QRect box(left, line.center().y() - smallMetrics.height() / 2,
                        smallMetrics.horizontalAdvance(tag) + 2 * kTagPadX, smallMetrics.height());
        const QColor fill = colourOf(index, TagFillRole);
        if (fill.isValid()) {
            QPainterPath back;
            back.addRoundedRect(QRectF(box), radius::small, radius::small);
            painter->fillPath(back, fill);
        }
        painter->setPen(colourOf(index, TagColourRole, tone::inkMuted));
        painter->setFont(small);
        painter->drawText(box, Qt::AlignCenter, tag);
    }

    const QStringList lines = index.data(LinesRole).toStringList();
    const QVariant italicLine = index.data(ItalicLineRole);
    // An unset role would turn into 0 through toInt() and set the first line in italics.
    const int italic = italicLine.isValid() ? italicLine.toInt() : -1;
    painter->setPen(tone::ink);
    int top = line.bottom() + 1 + kLineGap;
    for (int i = 0; i < lines.size(); ++i) {
        QFont font = option.font;
        // Italic letters can differ in width, so each line is shortened with the metrics of its
        // own font.
        font.setItalic(i == italic);
        painter->setFont(font);
        const QRect row(inner.left(), top, inner.width(), plain.height());
        painter->drawText(row, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(lines[i], Qt::ElideRight, row.width()));
        top += plain.height() + kLineGap;
    }
    painter->restore();
}
