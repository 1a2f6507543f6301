#include "widgets/picker_row_delegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "widgets/theme_tones.h"

namespace {

constexpr int kGap = 2;
constexpr int kPad = 10;
constexpr int kLineGap = 2;
constexpr int kRadius = 8;

QFont withWeight(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

QFont tagFont(QFont font) {
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    font.setPixelSize(qMax(9, pixels - 3));
    return font;
}

} // namespace

PickerRowDelegate::PickerRowDelegate(Look look, QObject* parent) : QStyledItemDelegate(parent), m_look(look) {}

QString PickerRowDelegate::markOf(const QModelIndex& index, bool highlighted) {
    if (highlighted && index.data(EnterMarkRole).toBool()) return QStringLiteral("↵");
    return index.data(MarkRole).toString();
}

QSize PickerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int lines = int(index.data(LinesRole).toStringList().size());
    const int high = QFontMetrics(withWeight(option.font, QFont::Bold)).height() +
                     lines * (QFontMetrics(option.font).height() + kLineGap);
    return {option.rect.width(), high + 2 * kPad + 2 * kGap};
}

void PickerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool highlighted = option.state & QStyle::State_Selected;
    const QRect card = option.rect.adjusted(1, kGap, -1, -kGap);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    if (m_look == Look::card) {
        const qreal half = highlighted ? 1.0 : 0.5;
        shape.addRoundedRect(QRectF(card).adjusted(half, half, -half, -half), kRadius, kRadius);
        painter->fillPath(shape, highlighted ? tone::accentFaint : tone::surface);
        painter->setPen(QPen(highlighted ? tone::action : tone::line, highlighted ? 2 : 1));
        painter->drawPath(shape);
    } else if (highlighted) {
        shape.addRoundedRect(QRectF(card), kRadius, kRadius);
        painter->fillPath(shape, tone::line);
    }

    QRect inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    const QFontMetrics plain(option.font);
    painter->setPen(tone::ink);
    painter->setFont(option.font);
    const QString symbol = index.data(SymbolRole).toString();
    if (!symbol.isEmpty()) {
        const int wide = plain.horizontalAdvance(symbol);
        painter->drawText(QRect(inner.left(), inner.top(), wide, inner.height()), Qt::AlignCenter, symbol);
        inner.setLeft(inner.left() + wide + kPad);
    }
    const QString mark = markOf(index, highlighted);
    if (!mark.isEmpty()) {
        const int wide = plain.horizontalAdvance(mark);
        painter->drawText(QRect(inner.right() - wide, inner.top(), wide, inner.height()), Qt::AlignCenter, mark);
        inner.setRight(inner.right() - wide - kPad);
    }

    const QFont bold = withWeight(option.font, QFont::Bold);
    const QFontMetrics boldMetrics(bold);
    const QString tag = index.data(TagRole).toString();
    const QFont small = tagFont(option.font);
    const int tagWide = tag.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(tag) + kPad;
    QRect line(inner.left(), inner.top(), inner.width(), boldMetrics.height());
    const QString name = boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                qMax(0, line.width() - tagWide));
    painter->setFont(bold);
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!tag.isEmpty()) {
        const QVariant colour = index.data(TagColourRole);
        painter->setPen(colour.canConvert<QColor>() ? colour.value<QColor>() : tone::inkMuted);
        painter->setFont(small);
        painter->drawText(line.adjusted(boldMetrics.horizontalAdvance(name) + kPad, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, tag);
        painter->setPen(tone::ink);
    }

    const QStringList lines = index.data(LinesRole).toStringList();
    const QVariant italicLine = index.data(ItalicLineRole);
    const int italic = italicLine.isValid() ? italicLine.toInt() : -1;
    int top = line.bottom() + 1 + kLineGap;
    for (int i = 0; i < lines.size(); ++i) {
        QFont font = option.font;
        font.setItalic(i == italic);
        painter->setFont(font);
        const QRect row(inner.left(), top, inner.width(), plain.height());
        painter->drawText(row, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(lines[i], Qt::ElideRight, row.width()));
        top += plain.height() + kLineGap;
    }
    painter->restore();
}
