#pragma once

#include <QObject>

#include "services/session/auth_service.h"

// The network state the session and the health bar follow: the platform's network information
// where it has a backend; anything else reports through report() (and tests do).
class ConnectivityNotifier : public QObject {
    Q_OBJECT
public:
    explicit ConnectivityNotifier(QObject* parent = nullptr);

    ConnectivityKind current() const { return m_current; }
    // Takes a new state; emits changed() only when it differs from the last one.
    void report(ConnectivityKind kind);

Q_SIGNALS:
    void changed(ConnectivityKind kind);

private:
    void readPlatform();

    ConnectivityKind m_current = ConnectivityKind::Other;
};
