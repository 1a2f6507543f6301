#pragma once

// Pieces the LAN tests share: a shop key, a clock the test moves from any thread, a peer server on
// a thread of its own, and signed raw requests that a test can spoil one part of.

#include <QMessageAuthenticationCode>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <memory>

#include "services/lan/lan_signature.h"
#include "services/lan/peer_client.h"
#include "services/lan/peer_server.h"
#include "utils/clock.h"

namespace lan_tests {

inline LanHmac keyed(const QByteArray& key) {
    return [key](const QByteArray& message) -> std::optional<QByteArray> {
        if (key.isEmpty()) return std::nullopt;
        return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
    };
}

inline const QByteArray kShopKey = "shop-key-of-the-demo-store-0123456789";
inline const QByteArray kOtherKey = "shop-key-of-another-store-9876543210";

// A clock that any thread reads while the test moves it.
class SharedClock : public Clock {
public:
    explicit SharedClock(QDateTime start = QDateTime::currentDateTime()) : m_ms(start.toMSecsSinceEpoch()) {}
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(m_ms.load()); }
    void advanceSecs(qint64 secs) { m_ms.fetch_add(secs * 1000); }
    void set(const QDateTime& at) { m_ms = at.toMSecsSinceEpoch(); }

private:
    std::atomic<qint64> m_ms;
};

// Runs `work` on `object`'s thread and waits for it.
template <typename Work>
void onThreadOf(QObject* object, Work work) {
    QMetaObject::invokeMethod(object, work, Qt::BlockingQueuedConnection);
}

// A peer server listening on `address`, on a thread of its own.
class ServerOnThread {
public:
    ServerOnThread(LanHmac hmac, PeerServer::Checks checks) {
        m_thread.start();
        m_anchor = new QObject;
        m_anchor->moveToThread(&m_thread);
        onThreadOf(m_anchor, [&] { m_server = new PeerServer(std::move(hmac), std::move(checks)); });
    }
    ~ServerOnThread() {
        onThreadOf(m_anchor, [this] {
            delete m_server;
            delete m_anchor;
        });
        m_thread.quit();
        m_thread.wait();
    }
    template <typename Work>
    void run(Work work) {
        onThreadOf(m_anchor, [&] { work(*m_server); });
    }
    quint16 listen(const QString& address) {
        quint16 port = 0;
        run([&](PeerServer& s) { port = s.listenOn(QHostAddress(address)); });
        return port;
    }

private:
    QThread m_thread;
    QObject* m_anchor = nullptr;
    PeerServer* m_server = nullptr;
};

// A request signed as a peer signs it; a test changes one part before sending.
struct RawRequest {
    QByteArray method = "GET";
    QString path = QStringLiteral("/status");
    QByteArray body;
    QString timestamp;
    QString nonce = lan::newNonce();
    QString vendorId;
    QString peerUserId;
    // The asking counter's key; empty: the user's id (as the test counters' keys are), else "RAW".
    QString peerTerminalId;
    bool withTerminal = true;
    QByteArray signature;
    bool withNonce = true;

    void signWith(const LanHmac& hmac) {
        signature =
            *lan::LanCrypto(hmac).sign(lan::requestText(method, path, timestamp, nonce, vendorId, peerUserId, body));
    }
    PeerResponse send(const QString& address, quint16 port) const {
        QList<QPair<QByteArray, QByteArray>> headers{
            {lan::kFingerprintHeader, signature},
            {lan::kTimestampHeader, timestamp.toUtf8()},
            {lan::kVendorHeader, vendorId.toUtf8()},
        };
        if (withNonce) headers.append({lan::kNonceHeader, nonce.toUtf8()});
        if (!peerUserId.isEmpty()) headers.append({lan::kPeerUserHeader, peerUserId.toUtf8()});
        if (withTerminal) {
            const QString key = !peerTerminalId.isEmpty() ? peerTerminalId
                                : !peerUserId.isEmpty()   ? peerUserId
                                                          : QStringLiteral("RAW");
            headers.append({lan::kPeerTerminalHeader, key.toUtf8()});
        }
        PeerClient::Limits limits;
        limits.connectMs = 3000;
        limits.callMs = 10000;
        QUrl url(QStringLiteral("http://%1:%2").arg(address).arg(port));
        url.setPath(path);
        return PeerClient::perform(method, url, headers, body, limits);
    }
};

} // namespace lan_tests
