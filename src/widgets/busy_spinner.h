/*
 * Declares a fixed-size widget that animates itself while shown, each tick of its own timer
 * changing the angle that the next paint reads.
 */
#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A small spinning circle: the sign that work is running.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(QColor color, int diameter = 16, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    int m_diameter;
    // Degrees, kept from 0 to 359 by the wrap in the timer's handler.
    int m_angle = 0;
    QTimer* m_timer;
};
