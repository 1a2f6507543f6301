#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

// Tells, once, when the next frame of a window is on the screen: the first paint of any widget in
// it, then the return to the event loop, by which time the painted frame has been handed to the
// window system. The time is the steady clock's, which every process on the machine shares.
class NextFrameWatch : public QObject {
public:
    using Callback = std::function<void(std::chrono::steady_clock::time_point)>;

    // The watch lives with the window and goes once it has reported.
    static void arm(QWidget* window, Callback onFrame) { new NextFrameWatch(window, std::move(onFrame)); }

    // Work the next frame does not need: it runs one turn of the event loop after that frame, so
    // that whatever waited for the frame itself (its report, another watch) comes first. Dropped
    // when `context` goes before then.
    static void after(QWidget* window, QObject* context, std::function<void()> work) {
        arm(window, [context = QPointer<QObject>(context), work = std::move(work)](auto) {
            if (context) QTimer::singleShot(0, context.data(), work);
        });
    }

    // Nanoseconds of the steady clock, as printed for another process to compare.
    static qint64 nanoseconds(std::chrono::steady_clock::time_point t) {
        return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
    }

private:
    NextFrameWatch(QWidget* window, Callback onFrame)
        : QObject(window), m_window(window), m_onFrame(std::move(onFrame)) {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_painted = true;
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_onFrame(std::chrono::steady_clock::now());
                deleteLater();
            });
        }
        return false;
    }

    QWidget* m_window;
    Callback m_onFrame;
    bool m_painted = false;
};
