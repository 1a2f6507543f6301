/*
 * Draws one party per row as a card and turns clicks on its painted buttons into a signal. Texts
 * and colours come from the model through the roles, and no child widgets are made. Three
 * calculations depend on each other: sizeHint reserves the height that paint fills, and paint and
 * editorEvent both take button places from buttonRect. A change to the paddings or fonts in one of
 * them has to be carried into the others. After a button click the flag waits for takeButtonClick.
 */
#include "screens/customers/party_card_delegate.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/painted_card.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

constexpr int kPad = 14;
constexpr int kGap = 6;
constexpr int kBadge = 36;
constexpr int kButtonPadX = 10;
constexpr int kButtonPadY = 4;

// Half the spacing is cut from every side, so two adjoining cards stand kSpacing (16) apart. A row
// 137 high holds a card 121 high.
QRect cardOf(const QRect& row) {
    return row.adjusted(PartyCardDelegate::kSpacing / 2, PartyCardDelegate::kSpacing / 2,
                        -PartyCardDelegate::kSpacing / 2, -PartyCardDelegate::kSpacing / 2);
}

// A value that is not a colour gives an invalid QColor, which callers pass on as it is.
QColor colourOf(const QModelIndex& index, int role) {
    const QVariant value = index.data(role);
    return value.canConvert<QColor>() ? value.value<QColor>() : QColor();
}

} // namespace

PartyCardDelegate::PartyCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Works from the row's full rectangle and insets it itself, so callers pass the row and not the
// card. Drawing and hit testing agree as long as both use the same font.
QRect PartyCardDelegate::buttonRect(const QRect& row, const QModelIndex& index, Button button, const QFont& font) {
    const QString edit = index.data(EditRole).toString();
    const QString remove = index.data(DeleteRole).toString();
    const QString mine = button == Button::edit ? edit : remove;
    if (mine.isEmpty()) return {};
    const QFontMetrics metrics(font);
    const QRect inner = cardOf(row).adjusted(kPad, kPad, -kPad, -kPad);
    const int high = metrics.height() + 2 * kButtonPadY;
    const auto wide = [&](const QString& text) { return text.isEmpty() ? 0 : metrics.horizontalAdvance(text) + 2 * kButtonPadX; };
    // The delete button ends the card; the edit button stands before it.
    int right = inner.right() + 1;
    // The edit button moves left only when a delete button exists. With the inner edge at 286 and
    // a delete button 60 wide, edit ends at 286 - 60 - 6 = 220; without one it ends at 286.
    if (button == Button::edit && !remove.isEmpty()) right -= wide(remove) + kGap;
    return {right - wide(mine), inner.bottom() + 1 - high, wide(mine), high};
}

// Reads and clears the flag in one step. The flag stays set until this is called, so a handler
// that skips it would let an old button press swallow a later click on a card.
bool PartyCardDelegate::takeButtonClick() { return std::exchange(m_buttonClick, false); }

QSize PartyCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics plain(option.font);
    const QFontMetrics strong(theme::roleLook(Role::strong).font(option.font));
    const int top = qMax(kBadge, strong.height() + plain.height() + kGap);
    const int bottom = qMax(plain.height() + strong.height() + kGap, plain.height() + 2 * kButtonPadY);
    // Adds up the parts paint stacks: paddings, top band, gaps, the 1 pixel rule, bottom band and
    // the spacing cardOf removes. With a plain height of 16 and a strong height of 18, both bands
    // are 40, giving 28 + 40 + 12 + 1 + 40 + 16 = 137.
    const int high = 2 * kPad + top + 2 * kGap + 1 + bottom + kSpacing;
    return {m_cellWidth > 0 ? m_cellWidth : option.rect.width(), high};
}

void PartyCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool highlighted = option.state & QStyle::State_Selected;
    const QRect card = cardOf(option.rect);
    // The view uses the same painter for other items, so pen, brush and render hints are put back
    // by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painted::roundedBox(painter, card,
                        highlighted ? theme::roleLook(Role::cardSelected)
                                    : theme::roleLook(Role::card, colourOf(index, OutlineRole)));

    const QRect inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    const QFont base = option.font;
    const QFont strong = theme::roleLook(Role::strong).font(base);
    const int plainHigh = QFontMetrics(base).height();
    const int strongHigh = QFontMetrics(strong).height();
    const int topHigh = qMax(kBadge, strongHigh + plainHigh + kGap);

    // The initial on its disc.
    const RoleLook monogram = theme::roleLook(Role::monogram, colourOf(index, BadgeFillRole));
    // Centres the disc in the top band: a band of 40 puts the 36 pixel disc 2 pixels down.
    const QRect disc(inner.left(), inner.top() + (topHigh - kBadge) / 2, kBadge, kBadge);
    painter->setPen(Qt::NoPen);
    painter->setBrush(monogram.background);
    painter->drawEllipse(disc);
    // Clears the disc's brush so that later shapes and text do not inherit the fill.
    painter->setBrush(Qt::NoBrush);
    painted::elidedText(painter, disc, index.data(InitialRole).toString(), monogram.font(base), monogram.colour,
                        Qt::AlignHCenter);

    const bool active = index.data(ActiveRole).toBool();
    const QString status = index.data(StatusRole).toString();
    // The status is measured first and gets its full width; the name and phone are elided in what
    // remains between it and the disc.
    const int statusWide = QFontMetrics(base).horizontalAdvance(status);
    const QRect statusBox(inner.right() + 1 - statusWide, inner.top(), statusWide, topHigh);
    painted::elidedText(painter, statusBox, status, base, active ? tone::ink : theme::roleLook(Role::muted).colour,
                        Qt::AlignRight);
    const int textLeft = disc.right() + 1 + kGap * 2;
    const int textRight = statusBox.left() - kGap;
    const int textTop = inner.top() + (topHigh - strongHigh - plainHigh - kGap) / 2;
    painted::elidedText(painter, QRect(textLeft, textTop, textRight - textLeft, strongHigh), index.data().toString(),
                        strong, tone::ink);
    painted::elidedText(painter, QRect(textLeft, textTop + strongHigh + kGap, textRight - textLeft, plainHigh),
                        index.data(PhoneRole).toString(), base, tone::ink);

    const int ruleY = inner.top() + topHigh + kGap;
    painter->setPen(QPen(theme::roleLook(Role::rule).background, 1));
    painter->drawLine(inner.left(), ruleY, inner.right(), ruleY);

    const QRect caption(inner.left(), ruleY + 1 + kGap, inner.width(), plainHigh);
    painted::elidedText(painter, caption, index.data(CaptionRole).toString(), base, tone::ink);
    // The balance keeps to the left half, leaving the right half to the buttons.
    painted::elidedText(painter, QRect(inner.left(), caption.bottom() + 1 + kGap, inner.width() / 2, strongHigh),
                        index.data(BalanceRole).toString(), strong, colourOf(index, BalanceColourRole));

    for (Button button : {Button::edit, Button::remove}) {
        const QRect box = buttonRect(option.rect, index, button, base);
        if (box.isEmpty()) continue;
        painted::roundedBox(painter, box, theme::roleLook(Role::cardButton));
        painted::elidedText(painter, box, index.data(button == Button::edit ? EditRole : DeleteRole).toString(), base,
                            tone::ink, Qt::AlignHCenter);
    }
    painter->restore();
}

bool PartyCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    // A button acts on release; other events go to the base class unchanged.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    for (Button button : {Button::edit, Button::remove}) {
        if (!buttonRect(option.rect, index, button, option.font).contains(at)) continue;
        // The view reports the click on the card after this: it is the button's, not the card's.
        m_buttonClick = true;
        // The flag is already set when the signal goes out, so it holds even while a slot is still
        // running.
        Q_EMIT buttonPressed(index.row(), button);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
