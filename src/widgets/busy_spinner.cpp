/*
 * Draws a three-quarter arc whose start moves on with each timer tick. The timer runs only between
 * the show and hide events, so a hidden spinner asks for no repaints.
 */
#include "widgets/busy_spinner.h"

#include <QPainter>
#include <QTimer>

BusySpinner::BusySpinner(QColor color, int diameter, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)), m_diameter(diameter), m_timer(new QTimer(this)) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 40 ms make one turn in about 480 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusySpinner::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize BusySpinner::sizeHint() const { return {m_diameter, m_diameter}; }

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int pen = qMax(2, m_diameter / 8);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise; the minus sign turns the
    // arc clockwise.
    p.drawArc(box, -m_angle * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent*) { m_timer->start(); }
void BusySpinner::hideEvent(QHideEvent*) { m_timer->stop(); }
