/*
 * Turns changes of the application's state into calls on the sync engine and the team chat. Qt's
 * state signal and the quit signal both end in onStateChanged(), which fetches the participants
 * from their sources and hands each call to a thread pool as a task of its own. Only the quit and
 * the destructor wait for those tasks.
 */
#include "providers/app_lifecycle.h"

#include <QDebug>
#include <QCoreApplication>
#include <exception>

AppLifecycleListener::AppLifecycleListener(SyncSource sync, ChatSource chat, QObject* parent)
    : QObject(parent), m_sync(std::move(sync)), m_chat(std::move(chat)) {}

// The tasks hold bare participant pointers, so the sync engine and the chat must still exist while
// this waits.
AppLifecycleListener::~AppLifecycleListener() { m_pool.waitForDone(); }

void AppLifecycleListener::installOn(QObject* application) {
    // The state signal belongs to the GUI application; it is connected by name so that this layer
    // needs Qt Core only.
    auto* app = qobject_cast<QCoreApplication*>(application);
    // Under a plain QCoreApplication nothing is connected, not even the quit.
    if (!app || !app->inherits("QGuiApplication")) return;
    // Losing the focus or being minimised is not a pause: the counter keeps syncing while the
    // cashier looks at another program.
    connect(app, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
            SLOT(onApplicationState(Qt::ApplicationState)));
    // The quit is held up until the shutdown tasks and any earlier ones have ended, so no task may
    // wait for this thread.
    connect(app, &QCoreApplication::aboutToQuit, this, [this] {
        onStateChanged(LifecycleState::detached);
        waitForStarted();
    });
}

void AppLifecycleListener::onApplicationState(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationSuspended: onStateChanged(LifecycleState::paused); break;
    case Qt::ApplicationActive: onStateChanged(LifecycleState::resumed); break;
    case Qt::ApplicationHidden: onStateChanged(LifecycleState::hidden); break;
    case Qt::ApplicationInactive: onStateChanged(LifecycleState::inactive); break;
    }
}

void AppLifecycleListener::onStateChanged(LifecycleState state) {
    SyncLifecycle* sync = nullptr;
    ChatLifecycle* chat = nullptr;
    // Asking a source may make the participant, so hidden and inactive, which start nothing, do
    // not ask.
    if (state == LifecycleState::paused || state == LifecycleState::resumed || state == LifecycleState::detached) {
        sync = m_sync ? m_sync() : nullptr;
        chat = m_chat ? m_chat() : nullptr;
    }
    switch (state) {
    case LifecycleState::paused:
        if (sync) {
            start([sync] { sync->triggerLogoutSync(); });
            start([sync] { sync->pauseNetworkActivity(); });
        }
        if (chat) start([chat] { chat->pause(); });
        break;
    case LifecycleState::resumed:
        if (sync) start([sync] { sync->resumeNetworkActivity(); });
        if (chat) start([chat] { chat->resume(); });
        break;
    case LifecycleState::detached:
        if (sync) start([sync] { sync->shutdown(); });
        if (chat) start([chat] { chat->stop(); });
        break;
    case LifecycleState::inactive:
    case LifecycleState::hidden: break;
    }
}

void AppLifecycleListener::waitForStarted() { m_pool.waitForDone(); }

void AppLifecycleListener::start(std::function<void()> operation) {
    m_pool.start([operation = std::move(operation)] {
        // An exception leaving a pool task would end the process; here it costs only its own step.
        try {
            operation();
        } catch (const std::exception& e) {
            qDebug().noquote() << "AppLifecycleListener: lifecycle step failed: " + QString::fromUtf8(e.what());
        }
    });
}
