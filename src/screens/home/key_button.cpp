/*
 * Turns a plain Enter or Return into an animated click on a button that takes the focus, and
 * leaves other keys to QPushButton.
 */
#include "screens/home/key_button.h"

#include <QKeyEvent>

KeyButton::KeyButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
}

void KeyButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        animateClick();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}
