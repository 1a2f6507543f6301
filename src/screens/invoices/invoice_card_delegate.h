#pragma once

#include <QSize>
#include <QStyledItemDelegate>

// A bill of the sales list drawn as a card: its number and a chip of its status on top, the
// customer and the date under them, the payment mode and the amount at the foot. The card and its
// texts take the looks of the theme's roles; the highlighted card (the view's current one) is the
// selected card's look. Every card has the size the list gives it (its grid's cell), or its own
// height in a single column.
class InvoiceCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit InvoiceCardDelegate(QObject* parent = nullptr);

    // The room between two cards (half of it on each side of a card).
    static constexpr int kSpacing = 20;

    // The size of every card's cell (the card and the room around it); an invalid size gives each
    // card its natural height across the row.
    void setCellSize(const QSize& size) { m_cell = size; }
    QSize cellSize() const { return m_cell; }
    // The height a card needs for its lines.
    static int naturalHeight(const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSize m_cell;
};
