/*
 * Turns the platform's reachability and transport medium into one ConnectivityKind and signals
 * when it changes. followPlatform() reads the starting state silently, and later platform signals
 * pass through readPlatform() to report(), which drops repeats.
 */
#include "providers/connectivity_notifier.h"

#include <QNetworkInformation>

ConnectivityNotifier::ConnectivityNotifier(QObject* parent) : QObject(parent) {}

void ConnectivityNotifier::followPlatform() {
    if (m_following) return;
    // Set before the backend is tried, so a failed load is not tried again; the state then moves
    // only through report().
    m_following = true;
    if (!QNetworkInformation::loadDefaultBackend() || !QNetworkInformation::instance()) return;
    QNetworkInformation* info = QNetworkInformation::instance();
    connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { readPlatform(true); });
    connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { readPlatform(true); });
    readPlatform(false);
}

void ConnectivityNotifier::readPlatform(bool announce) {
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) return;
    // Anything not plainly disconnected counts as connected, so an unknown reachability or medium
    // gives Other, not None.
    ConnectivityKind kind = ConnectivityKind::Other;
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) {
        kind = ConnectivityKind::None;
    } else {
        switch (info->transportMedium()) {
        case QNetworkInformation::TransportMedium::WiFi: kind = ConnectivityKind::Wifi; break;
        case QNetworkInformation::TransportMedium::Ethernet: kind = ConnectivityKind::Ethernet; break;
        case QNetworkInformation::TransportMedium::Cellular: kind = ConnectivityKind::Mobile; break;
        default: break;
        }
    }
    if (announce)
        report(kind);
    else
        m_current = kind;
}

void ConnectivityNotifier::report(ConnectivityKind kind) {
    if (kind == m_current) return;
    // Stored before the signal, so a listener that asks current() gets the new state.
    m_current = kind;
    Q_EMIT changed(kind);
}
