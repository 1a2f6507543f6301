#pragma once

#include <QStyledItemDelegate>

// A return of goods drawn as a card: an optional round badge in its accent, the return's number (the
// display text) with its total at the right, the party's line and a quiet reference line under it,
// and an optional "›" that says the card opens. The model gives each part by the roles below; the
// highlighted card is the view's current row.
class ReturnRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum DataRole {
        BadgeRole = Qt::UserRole + 700,
        // The accent (a QColor) of the badge and of the total; none leaves the total in the ink.
        AccentRole,
        AmountRole,
        PartyRole,
        ReferenceRole,
        // Whether the card carries the "›" (a bool).
        ArrowRole,
    };

    explicit ReturnRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QRect cardRect(const QRect& row);
};
