/*
 * Lays out and paints a product card for a model row. setShape fixes the shape, cell width and
 * aspect; sizeHint turns them into a cell size, and cardRect and bodyRect cut that cell down to
 * the card and then to the room for its texts. Painting fills the body from the top with names and
 * chips and from the bottom with the price block, so spare height falls between them.
 * contentHeight adds up the same line and chip heights that paint uses, so a change in one needs
 * the other changed too.
 */
#include "screens/catalogue/product_row_delegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "widgets/painted_card.h"
#include "widgets/painted_card.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

constexpr int kGap = 10;     // half the room between two cards
constexpr int kPad = 12;
constexpr int kSpacing = 6;
constexpr int kBar = 4;
constexpr int kButton = 28;
constexpr int kChipPadX = 6;
constexpr int kChipPadY = 2;

using painted::lineHeight;

QFont strongFont(const QFont& base) { return theme::roleLook(Role::strong).font(base); }
QFont mutedFont(const QFont& base) { return theme::roleLook(Role::muted).font(base); }
QFont chipFont(const QFont& base) { return theme::roleLook(Role::chip).font(base); }

int chipHeight(const QFont& base) { return lineHeight(chipFont(base)) + 2 * kChipPadY; }
// Counts the subtitle's line even for a product without one, so the chips start at the same height
// on every card of the same font.
int topRowHeight(const QFont& base) { return lineHeight(strongFont(base)) + lineHeight(mutedFont(base)); }
// At least as high as the edit button, which shares the body's bottom edge: text lines of 12 and
// 13 give 28, not 25. The button therefore never reaches up into the chips' room.
int priceBlockHeight(const QFont& base) {
    return qMax(lineHeight(base) + lineHeight(strongFont(base)), kButton);
}

} // namespace

ProductRowDelegate::ProductRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// A negative width becomes 0, which sizeHint takes as no width set. An aspect of zero or less
// becomes 2.0, since sizeHint divides by it. Both are corrected before the comparison, so
// repeating the same bad value reports no change.
bool ProductRowDelegate::setShape(Shape shape, int cellWidth, double aspect) {
    cellWidth = qMax(0, cellWidth);
    aspect = aspect > 0 ? aspect : 2.0;
    if (shape == m_shape && cellWidth == m_cellWidth && qFuzzyCompare(aspect, m_aspect)) return false;
    m_shape = shape;
    m_cellWidth = cellWidth;
    m_aspect = aspect;
    return true;
}

QRect ProductRowDelegate::cardRect(const QRect& cell) { return cell.adjusted(kGap, kGap, -kGap, -kGap); }

int ProductRowDelegate::contentHeight(const QFont& font) const {
    int high = 2 * kPad + topRowHeight(font) + kSpacing + chipHeight(font) + kSpacing + priceBlockHeight(font);
    // The grid's bar lies on top and costs height; the list's bar stands at the side and costs
    // width instead, in bodyRect.
    if (m_shape == Shape::grid) high += kBar + kSpacing;
    else high += 1 + kSpacing; // the rule over the price
    return high;
}

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int width = m_cellWidth > 0 ? m_cellWidth : option.rect.width();
    int card = contentHeight(option.font);
    // A cell 300 wide holds a card 280 wide, which at aspect 2.0 is 140 high, so the cell becomes
    // 160 high. Texts that need more than 140 win over the aspect.
    if (m_shape == Shape::grid) card = qMax(int((width - 2 * kGap) / m_aspect), card);
    return {width, card + 2 * kGap};
}

QRect ProductRowDelegate::bodyRect(const QRect& cell) const {
    QRect body = cardRect(cell);
    if (m_shape == Shape::grid)
        body.setTop(body.top() + kBar + kSpacing);
    else
        body.setLeft(body.left() + kBar);
    // The grid's top edge has already moved below the bar and its spacing, so it gets no further
    // padding there.
    return body.adjusted(kPad, m_shape == Shape::grid ? 0 : kPad, -kPad, -kPad);
}

QRect ProductRowDelegate::editButtonRect(const QRect& cell, const QFont&) const {
    const QRect body = bodyRect(cell);
    // QRect::right() and bottom() name the last pixel inside, hence the + 1: with a right edge of
    // 99 the button covers 72 to 99.
    return {body.right() - kButton + 1, body.bottom() - kButton + 1, kButton, kButton};
}

// Gives the name exactly as paint draws it, provided the caller passes the same cell and font. The
// stock figure takes its room first: in a body 256 wide, a figure of 40 plus the spacing of 6
// leaves 210 for the name.
QString ProductRowDelegate::shownTitle(const QRect& cell, const QFont& font, const QModelIndex& index) const {
    const QRect body = bodyRect(cell);
    const QFont strong = strongFont(font);
    const QString figure = index.data(FigureRole).toString();
    const int figureWide = figure.isEmpty() ? 0 : QFontMetrics(strong).horizontalAdvance(figure) + kSpacing;
    return QFontMetrics(strong).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                           qMax(0, body.width() - figureWide));
}

// Draws the chips from the left of `line`, each cut to what room is left; gives the x after the last.
int ProductRowDelegate::paintChips(QPainter* painter, const QFont& font, QRect line, const QModelIndex& index) const {
    QStringList chips = index.data(ChipsRole).toStringList();
    if (m_shape == Shape::list) {
        // The wide chips stand after the first one (the category), as the list card lays them out.
        const QStringList wide = index.data(WideChipsRole).toStringList();
        // Chips A, B with wide chips W, X become A, W, X, B. The qMin keeps the position within
        // the list when there is no first chip to follow.
        for (int i = 0; i < wide.size(); ++i) chips.insert(qMin(1 + i, int(chips.size())), wide[i]);
    }
    const QString badge = index.data(BadgeRole).toString();
    const QFont small = chipFont(font);
    const QFontMetrics metrics(small);
    int x = line.left();
    const auto draw = [&](const QString& text, const RoleLook& look) {
        const int room = line.right() + 1 - x;
        // Without room for more than the padding the chip is skipped and x stays put, so all later
        // ones are skipped as well. The badge is drawn last and is thus the first to go.
        if (room <= 2 * kChipPadX) return;
        const QString shown = metrics.elidedText(text, Qt::ElideRight, room - 2 * kChipPadX);
        const QRect box(x, line.top(), metrics.horizontalAdvance(shown) + 2 * kChipPadX, line.height());
        painted::roundedBox(painter, box, look);
        painter->setFont(look.font(font));
        painter->setPen(look.colour.isValid() ? look.colour : tone::ink);
        painter->drawText(box, Qt::AlignCenter, shown);
        x = box.right() + 1 + kSpacing;
    };
    for (const QString& chip : chips) draw(chip.toUpper(), theme::roleLook(Role::chip));
    if (!badge.isEmpty()) draw(badge, theme::roleLook(Role::badge, tone::danger));
    return x;
}

void ProductRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool highlighted = option.state & QStyle::State_Selected;
    const QRect card = cardRect(option.rect);
    const QColor accent = index.data(AccentRole).value<QColor>();
    const QFont& font = option.font;
    // The view uses one painter for many items, so the pen, font and render hint set here must be
    // undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The frame comes first because the bar and the texts are painted over it.
    painted::cardFrame(painter, card, highlighted);

    // The stock colour's bar, inside the card's outline.
    const QRect bar = m_shape == Shape::grid ? QRect(card.left() + 2, card.top() + 2, card.width() - 4, kBar)
                                             : QRect(card.left() + 2, card.top() + 2, kBar, card.height() - 4);
    painter->fillRect(bar, accent);

    const QRect body = bodyRect(option.rect);
    const QFont strong = strongFont(font);
    const QFont muted = mutedFont(font);
    // The top row: the stock figure at the right, the names giving way to it.
    const QString figure = index.data(FigureRole).toString();
    painter->setFont(strong);
    painter->setPen(accent.isValid() ? accent : tone::ink);
    const QRect nameLine(body.left(), body.top(), body.width(), lineHeight(strong));
    painter->drawText(nameLine, Qt::AlignRight | Qt::AlignVCenter, figure);
    // The same sum as in shownTitle; the two must agree, or the name would be cut to a different
    // width than the one it is drawn in.
    const int figureWide = figure.isEmpty() ? 0 : QFontMetrics(strong).horizontalAdvance(figure) + kSpacing;
    painter->setPen(tone::ink);
    painter->drawText(nameLine.adjusted(0, 0, -figureWide, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      shownTitle(option.rect, font, index));
    const QString subtitle = index.data(SubtitleRole).toString();
    if (!subtitle.isEmpty()) {
        // bottom() is the name line's last pixel, so + 1 starts the subtitle directly beneath it.
        const QRect line(body.left(), nameLine.bottom() + 1, body.width() - figureWide, lineHeight(muted));
        painter->setFont(muted);
        painter->setPen(theme::roleLook(Role::muted).colour);
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(muted).elidedText(subtitle, Qt::ElideRight, line.width()));
    }

    const int chipsTop = body.top() + topRowHeight(font) + kSpacing;
    paintChips(painter, font, QRect(body.left(), chipsTop, body.width(), chipHeight(font)), index);

    // The price block stands at the bottom of the card, whatever room the grid's shape leaves.
    const int priceTop = body.bottom() + 1 - priceBlockHeight(font);
    if (m_shape == Shape::list) {
        painter->setPen(QPen(tone::line, 1));
        // The rule lies in the extra height that contentHeight adds for list cards.
        painter->drawLine(body.left(), priceTop - kSpacing, body.right(), priceTop - kSpacing);
    }
    painter->setFont(font);
    painter->setPen(tone::ink);
    painter->drawText(QRect(body.left(), priceTop, body.width(), lineHeight(font)), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(PriceCaptionRole).toString());
    painter->setFont(strong);
    painter->drawText(QRect(body.left(), priceTop + lineHeight(font), body.width(), lineHeight(strong)),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(PriceRole).toString());
    if (index.data(EditableRole).toBool()) {
        // Uses the public function, so a click tested against editButtonRect matches the button
        // drawn here.
        const QRect button = editButtonRect(option.rect, font);
        const RoleLook look = theme::roleLook(Role::cardButton);
        // The outline is at least 1 wide, even where the role's look gives 0.
        painted::roundedBox(painter, button, look.background, look.border, qMax(1, look.borderWidth), look.radius);
        painter->setFont(font);
        painter->setPen(tone::ink);
        painter->drawText(button, Qt::AlignCenter, QStringLiteral("✎"));
    }
    painter->restore();
}
