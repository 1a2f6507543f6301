#include "utils/event_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <future>
#include <memory>
#include <pthread.h>

EventThread::EventThread(const QString& name) {
    std::promise<std::pair<QObject*, QEventLoop*>> ready;
    std::future<std::pair<QObject*, QEventLoop*>> started = ready.get_future();
    const QByteArray threadName = name.left(15).toLocal8Bit();
    m_thread = std::thread([&ready, threadName] {
        pthread_setname_np(pthread_self(), threadName.constData());
        // The loop first: it gives the thread its event dispatcher, which the context's timers and
        // sockets need.
        QEventLoop loop;
        auto context = std::make_unique<QObject>();
        ready.set_value({context.get(), &loop});
        loop.exec();
        context.reset();
        // What was left to be deleted later on this thread goes now, before the thread ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    const auto [context, loop] = started.get();
    m_context = context;
    m_loop = loop;
}

EventThread::~EventThread() { stop(); }

void EventThread::runAndWait(const std::function<void()>& work) {
    if (std::this_thread::get_id() == m_thread.get_id()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection);
}

void EventThread::stop() {
    if (!m_thread.joinable()) return;
    QEventLoop* loop = m_loop;
    QMetaObject::invokeMethod(m_context, [loop] { loop->quit(); }, Qt::QueuedConnection);
    m_thread.join();
    m_context = nullptr;
    m_loop = nullptr;
}
