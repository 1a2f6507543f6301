#pragma once

#include <QStyledItemDelegate>

// The row of a picker drawn as a card: a bold title over a line of detail on the left, an amount
// over a quiet line on the right, and, on the highlighted row, the Enter mark. The model gives the
// texts by the roles below (the title as the display text); a detail may carry its own colour. The
// highlighted row is the view's current one.
class CardRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role {
        DetailRole = Qt::UserRole + 100,
        DetailColourRole,
        // A short tag after the detail, in the detail's colour (an expiry's state).
        TagRole,
        AmountRole,
        AmountDetailRole,
        // The quiet line's own colour (a bill's payment state); ink when none is given.
        AmountDetailColourRole,
    };

    explicit CardRowDelegate(QObject* parent = nullptr, bool showEnterMark = true);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The card inside a row's rectangle (the rest is the room between cards).
    static QRect cardRect(const QRect& row);
    // Whether the highlighted row carries the Enter mark (a keyboard is at hand).
    bool showsEnterMark() const { return m_showEnterMark; }

private:
    bool m_showEnterMark;
};
