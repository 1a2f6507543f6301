#pragma once

#include <QStyledItemDelegate>
#include <vector>

// A login user of the shop drawn as a card of one height: the role's symbol in its colour, the
// full name (the display text) over the login id that copies itself, the role's large faint symbol
// in the corner, a row of tags, and under a rule the actions as symbols at the right. The model
// gives each part by the roles below: a tag is a map of "name", "text" and "colour"; an action a
// map of "name", "glyph", "tip" and "colour". The highlighted card is the view's current row.
class UserCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum DataRole {
        SymbolRole = Qt::UserRole + 600,
        SymbolColourRole,
        LoginRole,
        TagsRole,
        ActionsRole,
    };

    explicit UserCardDelegate(QObject* parent = nullptr);

    // The width of a cell of the view (every card has the one height of `kCardHeight`).
    bool setCellWidth(int width);
    static constexpr int kCardHeight = 220;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    static QRect cardRect(const QRect& cell);
    // Where the login id and each action of the card in `cell` are drawn.
    QRect loginRect(const QRect& cell, const QFont& font, const QModelIndex& index) const;
    std::vector<QRect> actionRects(const QRect& cell, const QModelIndex& index) const;

private:
    int m_width = 0;
};
