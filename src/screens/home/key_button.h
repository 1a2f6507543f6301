#pragma once

#include <QPushButton>

// A push button that Enter and Return press as well as Space, so every item of the home screen runs
// from the keyboard once Tab has reached it.
class KeyButton : public QPushButton {
    Q_OBJECT
public:
    explicit KeyButton(const QString& text, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
