#pragma once

#include <QStyledItemDelegate>

// A product short of stock drawn as a card in the colour of its state: the name (the display text)
// over the generic name with the state's badge at the right, a meter of the stock against its
// trigger, a row of captioned figures and a foot line (the supplier, or a quiet stand-in when
// there is none, with the product's code at the right). The model gives each part by the roles
// below; the highlighted card is the view's current row.
class StockAlertRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum DataRole {
        SubtitleRole = Qt::UserRole + 300,
        BadgeRole,
        // The state's colour (a QColor): the badge and the meter.
        AccentRole,
        // How full the meter is, 0..1.
        ProgressRole,
        // The figures: their captions and values (QStringList) and each value's colour (a list of QColor).
        FigureCaptionsRole,
        FigureValuesRole,
        FigureColoursRole,
        FootRole,
        // Whether the foot is a stand-in (shown quiet and slanted).
        FootIsPlaceholderRole,
        CodeRole,
    };

    explicit StockAlertRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The card inside a row (the rest is the room between cards).
    static QRect cardRect(const QRect& row);
};
