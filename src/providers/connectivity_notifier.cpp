#include "providers/connectivity_notifier.h"

#include <QNetworkInformation>

ConnectivityNotifier::ConnectivityNotifier(QObject* parent) : QObject(parent) {
    if (!QNetworkInformation::loadDefaultBackend() || !QNetworkInformation::instance()) return;
    QNetworkInformation* info = QNetworkInformation::instance();
    connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { readPlatform(); });
    connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { readPlatform(); });
    readPlatform();
}

void ConnectivityNotifier::readPlatform() {
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) return;
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) {
        report(ConnectivityKind::None);
        return;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi: report(ConnectivityKind::Wifi); break;
    case QNetworkInformation::TransportMedium::Ethernet: report(ConnectivityKind::Ethernet); break;
    case QNetworkInformation::TransportMedium::Cellular: report(ConnectivityKind::Mobile); break;
    default: report(ConnectivityKind::Other); break;
    }
}

void ConnectivityNotifier::report(ConnectivityKind kind) {
    if (kind == m_current) return;
    m_current = kind;
    Q_EMIT changed(kind);
}
