#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QVBoxLayout;

// A sheet that rises from the foot of the window over a dimmed barrier covering it: a click on the
// barrier, or Escape, closes it with no choice. Its white card is rounded at the top and stands at
// most (or, when fixed, exactly) a share of the window's height; the sheet fills the card's column.
class BottomSheet : public QDialog {
    Q_OBJECT
public:
    QFrame* card() const { return m_card; }

protected:
    struct Card {
        QString name;
        double heightShare;
        bool fixedHeight = false;
    };

    BottomSheet(QWidget* context, const QString& name, const Card& card);

    QVBoxLayout* column() const { return m_column; }
    // The small grip centred at the top of the card.
    void addHandle();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QFrame* m_card;
    QVBoxLayout* m_column;
};
