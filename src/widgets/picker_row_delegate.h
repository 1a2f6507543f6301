#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// The row of a full-page picker: a symbol (in a round badge when the model gives the badge a fill),
// the bold name (with a small tag after it, plain or filled), the lines under it, an amount over a
// line of its own at the right, and a mark at its end. Two looks: a card outlined in the action
// tone when highlighted, or a plain row filled with the line tone when highlighted. The model gives
// the pieces by the roles below (the name as the display text); the highlighted row is the view's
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
        // The fill of the round badge behind the symbol (none: the symbol stands alone).
        SymbolFillRole,
        // The fill behind the tag (none: the tag is a coloured text).
        TagFillRole,
        // The right column: an amount level with the name, a line under it, both in one colour.
        AmountRole,
        AmountDetailRole,
        AmountColourRole,
        // The name's colour while the row is highlighted (none: the ink).
        HighlightNameColourRole,
        // A highlighted card's own fill and outline, where its kind has a tone of its own.
        HighlightFillRole,
        HighlightBorderRole,
    };
    enum class Look { card, plain };

    explicit PickerRowDelegate(Look look, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The mark the row of `index` ends in when drawn highlighted or not (empty: none).
    static QString markOf(const QModelIndex& index, bool highlighted);
    // Every text the row of `index` shows, drawn highlighted or not, in its reading order.
    static QStringList textsOf(const QModelIndex& index, bool highlighted);

private:
    void paintFrame(QPainter* painter, const QRect& card, bool highlighted, const QModelIndex& index) const;

    Look m_look;
};
