#pragma once

#include <QStyledItemDelegate>

// A party of the party lists drawn as a card: the initial on a disc, the name over the phone, the
// state at the right; under a rule the balance's caption over the balance, and the edit and delete
// buttons where the user may use them. The card takes the theme's card look, outlined in the tone
// the model gives; the highlighted card (the view's current one) is the selected card's look.
// A click on a button is the button's: `buttonPressed` is sent, and the view's report of the same
// click on the card is to open nothing (`takeButtonClick`).
class PartyCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum CardRole {
        InitialRole = Qt::UserRole + 160,
        BadgeFillRole,
        OutlineRole,
        PhoneRole,
        StatusRole,
        ActiveRole,
        CaptionRole,
        BalanceRole,
        BalanceColourRole,
        // The buttons' texts; none: the card has no such button.
        EditRole,
        DeleteRole,
    };
    enum class Button { edit, remove };

    static constexpr int kSpacing = 16;

    explicit PartyCardDelegate(QObject* parent = nullptr);

    // The rectangle of a card's button inside the row's rectangle (empty when the card has none).
    static QRect buttonRect(const QRect& row, const QModelIndex& index, Button button, const QFont& font);
    // True once after a click that a button took: the click is not the card's.
    bool takeButtonClick();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Every card's width in a grid (none: the row's width).
    void setCellWidth(int width) { m_cellWidth = width; }
    int cellWidth() const { return m_cellWidth; }

Q_SIGNALS:
    void buttonPressed(int row, PartyCardDelegate::Button button);

private:
    bool m_buttonClick = false;
    int m_cellWidth = 0;
};
