/*
 * Draws a bill of the sales list as a card and tells the view how much room it takes. The natural
 * height is added up from the same fonts, paddings and gaps that paint uses, so a line added to
 * one has to be added to the other. paint lays the upper lines from the top and the foot from the
 * bottom, so extra height opens up between them.
 */
#include "screens/invoices/invoice_card_delegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "screens/invoices/invoice_list_model.h"
#include "widgets/painted_card.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

constexpr int kPad = 14;
constexpr int kLineGap = 6;
constexpr int kChipPadX = 6;
constexpr int kChipPadY = 1;

} // namespace

InvoiceCardDelegate::InvoiceCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Four lines with three gaps between them, the padding above and below, and the room around the
// card. With line heights of 20, 18, 18 and 24 this is 28 + 20 + 36 + 24 + 18 + 20 = 146.
int InvoiceCardDelegate::naturalHeight(const QFont& font) {
    const int title = QFontMetrics(theme::roleLook(Role::strong).font(font)).height();
    const int plain = QFontMetrics(font).height();
    const int amount = QFontMetrics(theme::roleLook(Role::sectionTitle).font(font)).height();
    return 2 * kPad + title + 2 * plain + amount + 3 * kLineGap + kSpacing;
}

QSize InvoiceCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // A default QSize is invalid, so the natural height holds until a cell size is set.
    if (m_cell.isValid()) return m_cell;
    return {option.rect.width(), naturalHeight(option.font)};
}

void InvoiceCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool highlighted = option.state & QStyle::State_Selected;
    // Each side gives up 10 pixels, which leaves 20 between neighbouring cards.
    const QRect card = option.rect.adjusted(kSpacing / 2, kSpacing / 2, -kSpacing / 2, -kSpacing / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painted::roundedBox(painter, card, theme::roleLook(highlighted ? Role::cardSelected : Role::card));

    const QRect inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    const QFont base = option.font;
    const QFont strong = theme::roleLook(Role::strong).font(base);
    const int titleHigh = QFontMetrics(strong).height();
    const int plainHigh = QFontMetrics(base).height();

    // The status chip first: the number gives way to it.
    const RoleLook chip = theme::roleLook(Role::solidBadge, index.data(InvoiceListModel::StatusColourRole).value<QColor>());
    const QFont chipFont = chip.font(base);
    const QString status = index.data(InvoiceListModel::StatusRole).toString();
    const QFontMetrics chipMetrics(chipFont);
    // Its width follows the status text. Its height is capped at the title's, so it cannot reach
    // into the customer line.
    const QRect chipBox(inner.right() - chipMetrics.horizontalAdvance(status) - 2 * kChipPadX, inner.top(),
                        chipMetrics.horizontalAdvance(status) + 2 * kChipPadX,
                        qMin(titleHigh, chipMetrics.height() + 2 * kChipPadY));
    RoleLook chipShape = chip;
    // A chip 18 high gets a radius of at most 9, so the corners never overlap.
    chipShape.radius = qMin(chip.radius, chipBox.height() / 2);
    painted::roundedBox(painter, chipBox, chipShape);
    painted::elidedText(painter, chipBox, status, chipFont, chip.colour, Qt::AlignHCenter);

    QRect line(inner.left(), inner.top(), chipBox.left() - kPad - inner.left(), titleHigh);
    painted::elidedText(painter, line, index.data(Qt::DisplayRole).toString(), strong, tone::ink);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a title at 24 and 20
    // high ends at 43, and the next line starts at 50.
    line = QRect(inner.left(), line.bottom() + 1 + kLineGap, inner.width(), plainHigh);
    painted::elidedText(painter, line, index.data(InvoiceListModel::CustomerRole).toString(), base, tone::ink);
    line.translate(0, plainHigh + kLineGap);
    painted::elidedText(painter, line, index.data(InvoiceListModel::DateRole).toString(), base, tone::inkMuted);

    // The foot sits at the card's bottom, however tall the grid makes the card.
    const RoleLook amountLook = theme::roleLook(Role::sectionTitle);
    const QFont amountFont = amountLook.font(base);
    const int footHigh = QFontMetrics(amountFont).height();
    const QRect foot(inner.left(), inner.bottom() + 1 - footHigh, inner.width(), footHigh);
    const QString amount = index.data(InvoiceListModel::AmountRole).toString();
    painted::elidedText(painter, foot, amount, amountFont, amountLook.colour, Qt::AlignRight);
    // The payment mode gets what the amount leaves, less one padding, so a long mode is cut short
    // and the amount stays whole.
    const QRect mode = foot.adjusted(0, 0, -QFontMetrics(amountFont).horizontalAdvance(amount) - kPad, 0);
    painted::elidedText(painter, mode, index.data(InvoiceListModel::ModeRole).toString(), base, tone::ink);
    painter->restore();
}
