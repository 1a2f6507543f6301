/*
 * Draws one list row by hand and tells the view how much room it needs. setCell() stores the
 * cell's width and the grid's card height, sizeHint() turns them, or the row's own lines, into a
 * cell size, and paint() fills the cell it is then given. Both count with the same paddings,
 * avatar size and badge measure, so a change to the layout in one has to be carried into the
 * other. No row's data is kept here: the parts are read from the index on each call.
 */
#include "screens/staff/person_row_delegate.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "widgets/painted_card.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

constexpr int kGap = 6; // half the room between two cards
constexpr int kPad = 12;
constexpr int kSpacing = 10;
constexpr int kAvatar = 44;
constexpr int kBadgePadX = 8;
constexpr int kBadgePadY = 2;

using painted::lineHeight;

// The role and base font must be those given to badgeSize() for this box, or the text may not fit
// it. Background and border are drawn only where the role's look has a valid colour for them, and
// the text takes the caller's colour when the look has none.
void paintBadge(QPainter* painter, const QRect& box, const QString& text, const QColor& colour, const QFont& base,
                Role role = Role::outlineBadge) {
    const RoleLook look = theme::roleLook(role, colour);
    QPainterPath path;
    // The half-pixel inset puts the middle of a one-pixel pen on pixel centres, so the border
    // stays sharp under antialiasing and within the box.
    path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), look.radius, look.radius);
    if (look.background.isValid()) painter->fillPath(path, look.background);
    if (look.border.isValid()) {
        painter->setPen(QPen(look.border, qMax(1, look.borderWidth)));
        painter->drawPath(path);
    }
    painter->setFont(look.font(base));
    painter->setPen(look.colour.isValid() ? look.colour : colour);
    painter->drawText(box, Qt::AlignCenter, text);
}

QSize badgeSize(const QString& text, const QFont& base, Role role = Role::outlineBadge) {
    const QFont font = theme::roleLook(role).font(base);
    return {QFontMetrics(font).horizontalAdvance(text) + 2 * kBadgePadX, lineHeight(font) + 2 * kBadgePadY};
}

} // namespace

PersonRowDelegate::PersonRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

bool PersonRowDelegate::setCell(int width, int gridHeight) {
    if (width == m_width && gridHeight == m_gridHeight) return false;
    m_width = width;
    m_gridHeight = gridHeight;
    return true;
}

QRect PersonRowDelegate::cardRect(const QRect& cell) { return cell.adjusted(kGap, kGap, -kGap, -kGap); }

QSize PersonRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = m_width > 0 ? m_width : option.rect.width();
    // The grid height is the card's own, so the gap that cardRect() takes off is added here: 100
    // becomes a cell of 112.
    if (m_gridHeight > 0) return {width, m_gridHeight + 2 * kGap};
    const QFont strong = theme::roleLook(Role::strong).font(option.font);
    // A badge's height comes from its font and not its text, so "X" stands for any warning. Its
    // room is counted even when the row has no warning.
    int lines = qMax(lineHeight(strong), badgeSize(QStringLiteral("X"), option.font).height()) + lineHeight(option.font);
    if (!index.data(NoteRole).toString().isEmpty()) lines += lineHeight(option.font);
    // The avatar sets the least height: 44 + 24 + 12 gives a cell of 80 however short the lines
    // are.
    return {width, qMax(kAvatar, lines) + 2 * kPad + 2 * kGap};
}

void PersonRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool highlighted = option.state & QStyle::State_Selected;
    const QFont& font = option.font;
    const QRect card = cardRect(option.rect);
    // The view passes one painter from row to row, so the pen, brush, font and antialiasing set
    // below must be undone by the restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painted::cardFrame(painter, card, highlighted);

    const QRect body = card.adjusted(kPad, kPad, -kPad, -kPad);
    // The avatar: the initials on the sweep of the person's two tones.
    const QRect avatar(body.left(), body.top() + (body.height() - kAvatar) / 2, kAvatar, kAvatar);
    QLinearGradient sweep(avatar.topLeft(), avatar.bottomRight());
    sweep.setColorAt(0, index.data(SweepFromRole).value<QColor>());
    sweep.setColorAt(1, index.data(SweepToRole).value<QColor>());
    painter->setPen(Qt::NoPen);
    painter->setBrush(sweep);
    painter->drawEllipse(avatar);
    QFont initialsFont = font;
    initialsFont.setWeight(QFont::ExtraBold);
    painter->setFont(initialsFont);
    painter->setPen(tone::surface);
    painter->drawText(avatar, Qt::AlignCenter, index.data(InitialsRole).toString());

    // At the right: the chevron, and the kind's badge before it.
    painter->setFont(font);
    painter->setPen(tone::inkMuted);
    const QString chevron = QStringLiteral("›");
    const int chevronWide = QFontMetrics(font).horizontalAdvance(chevron);
    painter->drawText(QRect(body.right() + 1 - chevronWide, body.top(), chevronWide, body.height()), Qt::AlignCenter,
                      chevron);
    // The last pixel the next part may use. QRect::right() lies inside the rectangle: with a body
    // ending at 299 and a chevron 6 wide, the chevron covers 294 to 299 and right is 283, ten
    // pixels clear of it.
    int right = body.right() - chevronWide - kSpacing;
    const QString kind = index.data(KindRole).toString();
    if (!kind.isEmpty()) {
        const QSize size = badgeSize(kind, font, Role::solidBadge);
        const QRect box(right + 1 - size.width(), body.top() + (body.height() - size.height()) / 2, size.width(),
                        size.height());
        // White on its tone, so the kind reads on any card; never over the avatar on a narrow one.
        if (box.left() > avatar.right() + kSpacing) {
            paintBadge(painter, box, kind, index.data(KindColourRole).value<QColor>(), font, Role::solidBadge);
            // Only a badge that was drawn takes room from the lines; when it is left out they run
            // up to the chevron's gap.
            right = box.left() - kSpacing;
        }
    }

    // The lines, centred beside the avatar.
    const int left = avatar.right() + 1 + kSpacing;
    const int wide = qMax(0, right - left + 1);
    const QFont strong = theme::roleLook(Role::strong).font(font);
    const QString warning = index.data(WarningRole).toString();
    const QSize warningSize = warning.isEmpty() ? QSize() : badgeSize(warning, font);
    // A default QSize has a height of -1, so without a warning the name's own line height wins.
    const int firstHigh = qMax(lineHeight(strong), warningSize.height());
    const QString note = index.data(NoteRole).toString();
    const int linesHigh = firstHigh + lineHeight(font) + (note.isEmpty() ? 0 : lineHeight(font));
    int y = body.top() + qMax(0, (body.height() - linesHigh) / 2);
    // The badge's width and gap come off before the name is cut, so a long name gives way to the
    // warning. The badge is then placed by the width of the cut name, which keeps it right behind
    // a short one.
    const QString name = QFontMetrics(strong).elidedText(
        index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
        qMax(0, wide - (warning.isEmpty() ? 0 : warningSize.width() + kSpacing)));
    painter->setFont(strong);
    painter->setPen(tone::ink);
    painter->drawText(QRect(left, y, wide, firstHigh), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!warning.isEmpty()) {
        const QRect box(left + QFontMetrics(strong).horizontalAdvance(name) + kSpacing,
                        y + (firstHigh - warningSize.height()) / 2, warningSize.width(), warningSize.height());
        paintBadge(painter, box, warning, tone::danger, font);
    }
    y += firstHigh;
    const QFont muted = theme::roleLook(Role::muted).font(font);
    painter->setFont(muted);
    painter->setPen(theme::roleLook(Role::muted).colour);
    painter->drawText(QRect(left, y, wide, lineHeight(muted)), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(muted).elidedText(index.data(DetailRole).toString(), Qt::ElideRight, wide));
    y += lineHeight(muted);
    if (!note.isEmpty()) {
        painter->setFont(font);
        painter->setPen(tone::ink);
        painter->drawText(QRect(left, y, wide, lineHeight(font)), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(note, Qt::ElideRight, wide));
    }
    painter->restore();
}
