#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <chrono>

// What the mesh's files share: the first hub-sync delay, the hub's reservation paths, the text form
// of the datagrams' and reservation bodies' strings, the steady clock and the address test.
namespace lan_mesh {

inline constexpr int kBaseHubSecs = 30;
inline const QString kReservePath = QStringLiteral("/reserve");
inline const QString kReleasePath = QStringLiteral("/release");
inline const QString kHandOverPath = QStringLiteral("/handover");

inline QByteArray quoted(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Milliseconds on the steady clock: the waits of the election and the first bill do not move with
// the wall clock (set by hand or by the network).
inline qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline bool isIpv4(const QString& text) {
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol;
}

} // namespace lan_mesh
