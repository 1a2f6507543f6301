/*
 * Merges two notifiers' signals into one argument-free `changed`, so a listener must read `auth()`
 * and `version()` to learn what changed.
 */
#include "providers/router_notifier.h"

#include "providers/auth_notifier.h"
#include "providers/version_notifier.h"

RouterNotifier::RouterNotifier(AuthNotifier& auth, VersionNotifier& version, QObject* parent)
    : QObject(parent), m_auth(auth), m_version(version) {
    connect(&auth, &AuthNotifier::userChanged, this, &RouterNotifier::changed);
    connect(&version, &VersionNotifier::updateRequiredChanged, this, &RouterNotifier::changed);
}
