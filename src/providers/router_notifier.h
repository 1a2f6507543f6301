#pragma once

#include <QObject>

class AuthNotifier;
class VersionNotifier;

// Tells the router to re-run its redirect whenever the signed-in user or the update-required flag
// changes.
class RouterNotifier : public QObject {
    Q_OBJECT
public:
    RouterNotifier(AuthNotifier& auth, VersionNotifier& version, QObject* parent = nullptr);

    AuthNotifier& auth() const { return m_auth; }
    VersionNotifier& version() const { return m_version; }

Q_SIGNALS:
    void changed();

private:
    AuthNotifier& m_auth;
    VersionNotifier& m_version;
};
