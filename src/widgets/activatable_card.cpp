#include "widgets/activatable_card.h"

#include <QKeyEvent>
#include <QMouseEvent>

ActivatableCard::ActivatableCard(QWidget* parent) : QFrame(parent) { setFocusPolicy(Qt::StrongFocus); }

void ActivatableCard::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the card before its release is let go, as a button lets it go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT activated();
    QFrame::mouseReleaseEvent(event);
}

void ActivatableCard::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        Q_EMIT activated();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}
