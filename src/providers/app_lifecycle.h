#pragma once

#include <QObject>
#include <QThreadPool>
#include <functional>

// What the application's lifecycle asks of the sync engine. Each call may block; the listener
// runs them off the GUI thread and does not wait for them.
class SyncLifecycle {
public:
    virtual ~SyncLifecycle() = default;
    // Uploads what is pending before the pause.
    virtual void triggerLogoutSync() = 0;
    virtual void pauseNetworkActivity() = 0;
    virtual void resumeNetworkActivity() = 0;
    // Stops timers, sockets and the peer server.
    virtual void shutdown() = 0;
};

// What it asks of the team chat.
class ChatLifecycle {
public:
    virtual ~ChatLifecycle() = default;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
};

enum class LifecycleState { resumed, inactive, hidden, paused, detached };

// Hands the application's lifecycle to the sync engine and the chat: a pause uploads what is
// pending and pauses both, a resume resumes both, the end of the process stops both. Every
// operation is started without waiting for it; the participants ignore what does not apply (a
// second pause, a resume without a pause). A participant that does not exist yet is asked for
// through its source, which may make it, and is skipped when there is none.
class AppLifecycleListener : public QObject {
    Q_OBJECT
public:
    using SyncSource = std::function<SyncLifecycle*()>;
    using ChatSource = std::function<ChatLifecycle*()>;

    AppLifecycleListener(SyncSource sync, ChatSource chat, QObject* parent = nullptr);
    // Waits for the operations it started.
    ~AppLifecycleListener() override;

    // Follows the application's state and its end (the window system's suspension is the pause,
    // becoming active again the resume, the quit the end).
    void installOn(QObject* application);

    void onStateChanged(LifecycleState state);
    // Waits until every operation started so far has ended.
    void waitForStarted();

private Q_SLOTS:
    void onApplicationState(Qt::ApplicationState state);

private:
    void start(std::function<void()> operation);

    SyncSource m_sync;
    ChatSource m_chat;
    QThreadPool m_pool;
};
