#include "providers/auth_notifier.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include "services/session/auth_service.h"

// The session calls its listeners from whichever thread changed the user, possibly while this
// holder is being destroyed; the relay is what those calls reach, and it forgets the holder first.
struct AuthNotifier::Relay {
    QMutex mutex;
    AuthNotifier* target = nullptr;

    void deliver(const std::optional<User>& user) {
        QMutexLocker lock(&mutex);
        if (!target) return;
        if (QThread::currentThread() == target->thread()) {
            AuthNotifier* holder = target;
            lock.unlock();
            holder->apply(user);
            return;
        }
        QMetaObject::invokeMethod(
            target, [holder = target, user] { holder->apply(user); }, Qt::QueuedConnection);
    }
};

AuthNotifier::AuthNotifier(AuthService& auth) : m_auth(auth), m_relay(std::make_shared<Relay>()) {
    m_relay->target = this;
    m_user = auth.currentUser();
    std::weak_ptr<Relay> relay = m_relay;
    m_subscription = auth.subscribe([relay](const std::optional<User>& user) {
        if (auto r = relay.lock()) r->deliver(user);
    });
}

AuthNotifier::~AuthNotifier() {
    m_auth.unsubscribe(m_subscription);
    QMutexLocker lock(&m_relay->mutex);
    m_relay->target = nullptr;
}

void AuthNotifier::logout() { m_auth.logout(); }

void AuthNotifier::apply(const std::optional<User>& user) {
    m_user = user;
    Q_EMIT userChanged();
}
