#include "widgets/activatable_card.h"

#include <QKeyEvent>
#include <QMouseEvent>

ActivatableCard::ActivatableCard(QWidget* parent) : QFrame(parent) { setFocusPolicy(Qt::StrongFocus); }

void ActivatableCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_pressed = true;
    QFrame::mousePressEvent(event);
}

void ActivatableCard::mouseReleaseEvent(QMouseEvent* event) {
    // Only a press begun on the card and released on it counts, as a button counts it: a press
    // dragged off is let go, and a release that ends a press made elsewhere is not a tap.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    if (tapped) Q_EMIT activated();
}

void ActivatableCard::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        // A held key's repeats would open the same page again and again.
        if (!event->isAutoRepeat()) Q_EMIT activated();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}
