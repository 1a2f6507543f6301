#pragma once

#include <QStyledItemDelegate>

// A person of the shop drawn as a card: a round avatar of initials on a sweep between two tones,
// the name (the display text) with a warning badge after it, a quiet line and an optional third
// line under it, a badge in the colour of a kind at the right and the "›" that says the card opens.
// On a grid every card has one height; in a single column a card takes what its lines need. The
// model gives each part by the roles below; the highlighted card is the view's current row.
class PersonRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum DataRole {
        InitialsRole = Qt::UserRole + 500,
        // The avatar's sweep, from its top left to its bottom right (QColor).
        SweepFromRole,
        SweepToRole,
        // A badge after the name in the danger tone (empty: none).
        WarningRole,
        DetailRole,
        // A third line (empty: none).
        NoteRole,
        KindRole,
        KindColourRole,
    };

    explicit PersonRowDelegate(QObject* parent = nullptr);

    // The width of a cell, and the one height of every card of a grid (0: a single column).
    // Whether anything changed (the view is then laid out again by the caller).
    bool setCell(int width, int gridHeight);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QRect cardRect(const QRect& cell);

private:
    int m_width = 0;
    int m_gridHeight = 0;
};
