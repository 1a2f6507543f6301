#pragma once

#include <QStyledItemDelegate>
#include <vector>

// A row of a list drawn as a card with buttons of its own: a bold title with a solid badge at the
// right, a quiet line under it, and a foot of an amount under its caption on the left and the
// row's actions as buttons on the right. The model gives each part by the roles below (the title
// as the display text); the highlighted card is the view's current row. The buttons are painted:
// the screen finds the one under a click with `actionAt` and takes the click from the list
// (`painted::filterControlClick`), and gives the keyboard a way to the same actions.
class ActionCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum DataRole {
        DetailRole = Qt::UserRole + 400,
        BadgeRole,
        // The badge's tone and the amount's (QColor; none: the action tone and ink).
        BadgeColourRole,
        AmountColourRole,
        AmountCaptionRole,
        AmountRole,
        // The buttons' texts, left to right (QStringList; none: the card has no foot of buttons).
        ActionsRole,
    };

    explicit ActionCardDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The card inside a row (the rest is the room between cards).
    static QRect cardRect(const QRect& row);
    // Where each of the row's buttons is, in the row's coordinates, left to right.
    static std::vector<QRect> actionRects(const QRect& row, const QModelIndex& index, const QFont& font);
    // The button under `pos`, −1 when none is.
    static int actionAt(const QRect& row, const QModelIndex& index, const QFont& font, const QPoint& pos);
};
