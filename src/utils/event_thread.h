#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <thread>

class QEventLoop;

// A thread of its own running a Qt event loop, joined whole: stop() and the destructor return only
// once the native thread has ended, its thread-local clean-up (the cryptography library's among it)
// done. A QThread's wait() returns before that clean-up has run, so a QThread ended late in the
// process tears its state down beside the process's own clean-up.
class EventThread {
public:
    // `name` is the thread's name as the system shows it (15 characters at most).
    explicit EventThread(const QString& name);
    ~EventThread();
    EventThread(const EventThread&) = delete;
    EventThread& operator=(const EventThread&) = delete;

    // An object living on the thread: a call posted to it runs there, and objects made there with
    // it as parent are deleted there by stop().
    QObject* context() const { return m_context; }
    // Runs `work` on the thread and waits for it; at once when called there.
    void runAndWait(const std::function<void()>& work);
    // Ends the loop, deletes the context and the objects it owns on the thread, and joins the
    // thread. Later calls do nothing. Never called from the thread itself.
    void stop();

private:
    std::thread m_thread;
    QObject* m_context = nullptr;
    QEventLoop* m_loop = nullptr;
};
