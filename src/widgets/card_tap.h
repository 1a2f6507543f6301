#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <functional>

// Runs `tapped` when the left mouse button is released over the widget it filters (a list's card,
// which is no button of its own). Installed on the card and owned by it.
class CardTap : public QObject {
public:
    CardTap(QObject* parent, std::function<void()> tapped) : QObject(parent), m_tapped(std::move(tapped)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_tapped();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_tapped;
};
