/*
 * Draws a list row as a card with a title, badge, detail line and optional foot of figure and
 * buttons, all read from the index's data roles. The buttons are painted, not widgets, so mouse
 * handling has to ask actionAt which one lies under a point. sizeHint, paint and actionRects work
 * from the same paddings and line heights; a change to the layout in one must be matched in the
 * others, or text is cut off and clicks miss. Nothing is stored between calls.
 */
#include "screens/catalogue/action_card_delegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "widgets/painted_card.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// Applied above and below each card, so neighbours stand 8 pixels apart.
constexpr int kGap = 4; // half the room between two cards
constexpr int kPad = 14;
constexpr int kLineGap = 4;
constexpr int kBadgePadX = 8;
constexpr int kBadgePadY = 2;
constexpr int kButtonPadX = 12;
constexpr int kButtonPadY = 6;
constexpr int kSpacing = 10;

// The fonts derive from the view's font, so measuring and painting must start from the same base
// to agree.
struct Fonts {
    QFont title, badge, caption, amount;
    explicit Fonts(const QFont& base)
        : title(theme::roleLook(Role::strong).font(base)), badge(theme::roleLook(Role::solidBadge).font(base)),
          caption(theme::roleLook(Role::caption).font(base)), amount(theme::roleLook(Role::strong).font(base)) {}
    // Height of the first line: the taller of the title and the badge with its padding. It is
    // reserved even without a badge, so the detail line starts at the same depth on every card.
    int top() const { return qMax(painted::lineHeight(title), painted::lineHeight(badge) + 2 * kBadgePadY); }
};

// A role the model does not supply yields an invalid colour, which falls back to the given one.
QColor colourOf(const QModelIndex& index, int role, const QColor& otherwise) {
    const QColor colour = index.data(role).value<QColor>();
    return colour.isValid() ? colour : otherwise;
}

// A caption alone opens no foot; it takes an amount or at least one action.
bool hasFoot(const QModelIndex& index) {
    return !index.data(ActionCardDelegate::AmountRole).toString().isEmpty() ||
           !index.data(ActionCardDelegate::ActionsRole).toStringList().isEmpty();
}

int footHeight(const Fonts& fonts, const QFont& base) {
    // The caption stands above the amount, beside the buttons, so the foot takes the taller side.
    // With line heights of 14 and 18 for the figure and 16 for the base font, that is max(32, 16 +
    // 12) = 32.
    const int figure = painted::lineHeight(fonts.caption) + painted::lineHeight(fonts.amount);
    return qMax(figure, painted::lineHeight(base) + 2 * kButtonPadY);
}

} // namespace

ActionCardDelegate::ActionCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect ActionCardDelegate::cardRect(const QRect& row) { return row.adjusted(1, kGap, -1, -kGap); }

QSize ActionCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Fonts fonts(option.font);
    // Adds up what paint lays out from top to bottom. With a top of 20, a base line of 16 and a
    // foot of 32: 20 + 4 + 16 = 40, plus 10 + 32 = 82, plus 28 padding and 8 gap = 118.
    int high = fonts.top() + kLineGap + painted::lineHeight(option.font);
    if (hasFoot(index)) high += kSpacing + footHeight(fonts, option.font);
    return {option.rect.width(), high + 2 * kPad + 2 * kGap};
}

// Takes the whole row, not the card, and must get the font that paint uses, or the rectangles
// differ from the drawn buttons.
std::vector<QRect> ActionCardDelegate::actionRects(const QRect& row, const QModelIndex& index, const QFont& font) {
    const QStringList actions = index.data(ActionsRole).toStringList();
    const QRect body = cardRect(row).adjusted(kPad, kPad, -kPad, -kPad);
    const QFontMetrics metrics(font);
    const int high = painted::lineHeight(font) + 2 * kButtonPadY;
    std::vector<QRect> rects(size_t(actions.size()));
    // The last button ends the card; the ones before stand to its left.
    int right = body.right();
    for (int i = int(actions.size()) - 1; i >= 0; --i) {
        const int wide = metrics.horizontalAdvance(actions[i]) + 2 * kButtonPadX;
        // QRect::right() and bottom() are the last pixel inside, hence the + 1. With right at 299
        // and a width of 60, the button covers 240 to 299, and the next one to its left ends at
        // 229.
        rects[size_t(i)] = QRect(right + 1 - wide, body.bottom() + 1 - high, wide, high);
        right -= wide + kSpacing;
    }
    return rects;
}

// The result is the position in ActionsRole, as the rectangles keep that order although they are
// laid out from the right. The gaps between buttons and the rest of the card give -1.
int ActionCardDelegate::actionAt(const QRect& row, const QModelIndex& index, const QFont& font, const QPoint& pos) {
    const std::vector<QRect> rects = actionRects(row, index, font);
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(pos)) return int(i);
    return -1;
}

void ActionCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Fonts fonts(option.font);
    const QRect card = cardRect(option.rect);
    // The view shares this painter between rows, so the render hint and other changes are undone
    // by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painted::cardFrame(painter, card, option.state & QStyle::State_Selected);
    const QRect body = card.adjusted(kPad, kPad, -kPad, -kPad);

    // The badge at the top right, the title giving way to it.
    const QString badge = index.data(BadgeRole).toString();
    const RoleLook badgeLook = theme::roleLook(Role::solidBadge, colourOf(index, BadgeColourRole, tone::action));
    // Zero stands for no badge, and textWide below relies on that to give the title the full
    // width.
    const int badgeWide = badge.isEmpty() ? 0 : QFontMetrics(fonts.badge).horizontalAdvance(badge) + 2 * kBadgePadX;
    if (!badge.isEmpty()) {
        const QRect box(body.right() + 1 - badgeWide, body.top(), badgeWide,
                        painted::lineHeight(fonts.badge) + 2 * kBadgePadY);
        painted::roundedBox(painter, box, badgeLook.background, {}, 0, badgeLook.radius);
        painted::elidedText(painter, box, badge, fonts.badge, badgeLook.colour, Qt::AlignHCenter);
    }
    // Limits the detail line as well as the title. In a body 300 wide, a 60 wide badge leaves 300
    // - 70 = 230.
    const int textWide = body.width() - (badgeWide > 0 ? badgeWide + kSpacing : 0);
    painted::elidedText(painter, QRect(body.left(), body.top(), textWide, painted::lineHeight(fonts.title)),
                        index.data().toString(), fonts.title, tone::ink);
    const int detailTop = body.top() + fonts.top() + kLineGap;
    painted::elidedText(painter, QRect(body.left(), detailTop, textWide, painted::lineHeight(option.font)),
                        index.data(DetailRole).toString(), option.font, tone::inkMuted);

    if (hasFoot(index)) {
        const std::vector<QRect> buttons = actionRects(option.rect, index, option.font);
        const QStringList actions = index.data(ActionsRole).toStringList();
        for (size_t i = 0; i < buttons.size(); ++i) {
            painted::roundedBox(painter, buttons[i], theme::roleLook(Role::cardButton));
            painted::elidedText(painter, buttons[i], actions[int(i)], option.font, tone::ink, Qt::AlignHCenter);
        }
        // The front rectangle is the leftmost button, so the figure ends 10 pixels before it, or
        // at the card's padding when there are no buttons.
        const int figureRight = buttons.empty() ? body.right() : buttons.front().left() - kSpacing;
        const int captionHigh = painted::lineHeight(fonts.caption);
        // Measured up from the bottom, as the buttons are, so both stand on the same lower edge
        // even if the row is taller than sizeHint asked for.
        const int footTop = body.bottom() + 1 - footHeight(fonts, option.font);
        const QRect caption(body.left(), footTop, figureRight - body.left(), captionHigh);
        painted::elidedText(painter, caption, index.data(AmountCaptionRole).toString(), fonts.caption, tone::inkMuted);
        painted::elidedText(
            painter, QRect(body.left(), footTop + captionHigh, caption.width(), painted::lineHeight(fonts.amount)),
            index.data(AmountRole).toString(), fonts.amount, colourOf(index, AmountColourRole, tone::ink));
    }
    painter->restore();
}
