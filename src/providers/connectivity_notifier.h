#pragma once

#include <QObject>

#include "services/session/auth_service.h"

// The network state the session and the health bar follow: the platform's network information
// where it has a backend, once followPlatform() is called; anything else reports through report()
// (and tests do).
class ConnectivityNotifier : public QObject {
    Q_OBJECT
public:
    explicit ConnectivityNotifier(QObject* parent = nullptr);

    // Loads the platform's backend, takes its present state as the starting one (not a change)
    // and follows it from then on. Loading it asks the system's network service, which the start
    // leaves until its first screen is drawn.
    void followPlatform();

    ConnectivityKind current() const { return m_current; }
    // Takes a new state; emits changed() only when it differs from the last one.
    void report(ConnectivityKind kind);

Q_SIGNALS:
    void changed(ConnectivityKind kind);

private:
    void readPlatform(bool announce);
    bool m_following = false;

    ConnectivityKind m_current = ConnectivityKind::Other;
};
