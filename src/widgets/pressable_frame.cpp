/*
 * Runs the callback on the left press itself, not on release; other buttons, or an empty callback,
 * fall through to QFrame.
 */
#include "widgets/pressable_frame.h"

#include <QMouseEvent>

PressableFrame::PressableFrame(std::function<void()> onPress, QWidget* parent)
    : QFrame(parent), m_onPress(std::move(onPress)) {
    setCursor(Qt::PointingHandCursor);
}

void PressableFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_onPress) {
        m_onPress();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}
