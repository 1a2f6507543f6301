#pragma once

#include <QStyledItemDelegate>
#include <vector>

// A reminder to a customer drawn as a card: a tick box, the customer's name (the display text) with
// the urgency's badge, the lines under it (the product, the phone beside the finish date, the
// notice already given) and a row of actions at the right, or under the texts on a narrow window.
// A chosen card is outlined in the accent. The model gives each part by the roles below; an action
// is a map of "name", "text", "enabled", "tip" and "mark" (a mark is a sign, not a button).
class ReminderRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum DataRole {
        CheckedRole = Qt::UserRole + 400,
        BadgeRole,
        BadgeColourRole,
        ProductRole,
        PhoneRole,
        FinishRole,
        FinishColourRole,
        // The notice already given (empty: none).
        NoteRole,
        ActionsRole,
    };

    explicit ReminderRowDelegate(QObject* parent = nullptr);

    // Whether the actions stand under the texts (a narrow window).
    void setStacked(bool stacked) { m_stacked = stacked; }
    bool isStacked() const { return m_stacked; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    static QRect cardRect(const QRect& row);
    // Where the tick box and each action of the card in `row` are drawn.
    QRect checkRect(const QRect& row, const QFont& font) const;
    std::vector<QRect> actionRects(const QRect& row, const QFont& font, const QModelIndex& index) const;
    // The action at `pos` of the card in `row`, −1 for none.
    int actionAt(const QRect& row, const QFont& font, const QModelIndex& index, const QPoint& pos) const;

private:
    int textsHeight(const QFont& font, const QModelIndex& index) const;
    QRect bodyRect(const QRect& row) const;

    bool m_stacked = false;
};
