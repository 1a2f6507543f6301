#pragma once

#include <QStyledItemDelegate>

// The row of a full-page picker: a symbol, the bold name (with a small coloured tag after it),
// the lines under it, and a mark at its end. Two looks: a card outlined in the action tone when
// highlighted, or a plain row filled with the line tone when highlighted. The model gives the
// pieces by the roles below (the name as the display text); the highlighted row is the view's
// current one.
class PickerRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role {
        SymbolRole = Qt::UserRole + 120,
        TagRole,
        TagColourRole,
        // The lines under the name (a QStringList), and the one of them set in italics (−1: none).
        LinesRole,
        ItalicLineRole,
        // A mark the row always ends in.
        MarkRole,
        // Whether the highlighted row ends in the Enter mark (a keyboard is at hand).
        EnterMarkRole,
    };
    enum class Look { card, plain };

    explicit PickerRowDelegate(Look look, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The mark the row of `index` ends in when drawn highlighted or not (empty: none).
    static QString markOf(const QModelIndex& index, bool highlighted);

private:
    Look m_look;
};
