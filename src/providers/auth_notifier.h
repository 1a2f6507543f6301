#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include "models/user.h"

class AuthService;

// The signed-in user as the screens and the router watch it. It starts with the user the session
// holds and takes every user (or none) the session publishes afterwards; a change made on a worker
// thread reaches this holder on its own thread, where userChanged() is emitted.
class AuthNotifier : public QObject {
    Q_OBJECT
public:
    explicit AuthNotifier(AuthService& auth);
    ~AuthNotifier() override;

    std::optional<User> user() const { return m_user; }
    bool isSignedIn() const { return m_user.has_value(); }

    // Ends the session through the service; blocking, so never on the GUI thread. The holder then
    // hears "nobody" like every other listener.
    void logout();

Q_SIGNALS:
    void userChanged();

private:
    struct Relay;
    void apply(const std::optional<User>& user);

    AuthService& m_auth;
    std::shared_ptr<Relay> m_relay;
    int m_subscription = 0;
    std::optional<User> m_user;
};
