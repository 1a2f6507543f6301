#pragma once

#include <QFrame>

// A card that works as one button: a left click released on it, Enter, Return or Space emits
// activated() (a disabled card gets none of them). It takes the keyboard's focus; its look is the
// screen's.
class ActivatableCard : public QFrame {
    Q_OBJECT
public:
    explicit ActivatableCard(QWidget* parent = nullptr);

Q_SIGNALS:
    void activated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_pressed = false;
};
