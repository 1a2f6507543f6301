/*
 * Holds the update-required flag and signals only when a check changes it.
 */
#include "providers/version_notifier.h"

#include <QTimer>

VersionNotifier::VersionNotifier(std::function<bool()> isUpdateRequired, QObject* parent)
    : QObject(parent), m_isUpdateRequired(std::move(isUpdateRequired)) {
    // The zero timer defers the check to the event loop, giving callers time to connect first.
    QTimer::singleShot(0, this, &VersionNotifier::checkVersion);
}

void VersionNotifier::checkVersion() {
    const bool required = m_isUpdateRequired && m_isUpdateRequired();
    if (required == m_updateRequired) return;
    m_updateRequired = required;
    Q_EMIT updateRequiredChanged(required);
}
