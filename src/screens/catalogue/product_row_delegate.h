#pragma once

#include <QStyledItemDelegate>

// A catalogue product drawn as a card in its stock colour. As a grid card: the colour as a bar on
// top, the name over the generic name on the left and the stock figure on the right, a line of
// chips, the price under its caption and, when the row may be edited, the edit button. As a list
// card (a narrow window): the bar at the side, the wide chips too, a rule over the price. The model
// gives the texts by the roles below (the name as the display text); the highlighted card is the
// view's current row. Every grid card of a list has one size, the one `setShape` gives.
class ProductRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum DataRole {
        SubtitleRole = Qt::UserRole + 200,
        // The figure at the right of the name, in the accent colour.
        FigureRole,
        // The card's colour (a QColor): the bar and the figure.
        AccentRole,
        // The chips, a QStringList; the wide ones show on list cards only.
        ChipsRole,
        WideChipsRole,
        // A warning badge after the chips (empty: none).
        BadgeRole,
        PriceCaptionRole,
        PriceRole,
        // Whether the card carries the edit button (a bool).
        EditableRole,
    };
    enum class Shape { grid, list };

    explicit ProductRowDelegate(QObject* parent = nullptr);

    // The cards' shape and the width of a cell of the view; a grid card is `aspect` times as wide
    // as high, unless its texts need more height. Whether anything changed (the view is then laid
    // out again by the caller).
    bool setShape(Shape shape, int cellWidth, double aspect);
    Shape shape() const { return m_shape; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The card inside a cell (the rest is the room between cards).
    static QRect cardRect(const QRect& cell);
    // Where the edit button of the card in `cell` is drawn.
    QRect editButtonRect(const QRect& cell, const QFont& font) const;
    // The name as the card in `cell` shows it: cut to its room, with "…".
    QString shownTitle(const QRect& cell, const QFont& font, const QModelIndex& index) const;

private:
    // The height the texts of a card need.
    int contentHeight(const QFont& font) const;
    // The body of the card in `cell`: the card less its bar and padding.
    QRect bodyRect(const QRect& cell) const;
    int paintChips(QPainter* painter, const QFont& font, QRect line, const QModelIndex& index) const;

    Shape m_shape = Shape::grid;
    int m_cellWidth = 0;
    double m_aspect = 2.0;
};
