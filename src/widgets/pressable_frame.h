#pragma once

#include <QFrame>
#include <functional>

// A frame that reports a press anywhere on it that no child took.
class PressableFrame : public QFrame {
public:
    PressableFrame(std::function<void()> onPress, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onPress;
};
