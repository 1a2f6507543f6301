#include "services/lan/peer_server.h"

#include <QHttpServerRequest>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

QByteArray headerOf(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return QByteArray();
}

QByteArray reasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    default: return "Error";
    }
}

} // namespace

PeerServer::PeerServer(LanHmac hmac, Checks checks, QObject* parent)
    : QAbstractHttpServer(parent), m_crypto(std::move(hmac)), m_checks(std::move(checks)) {
    m_pool.setMaxThreadCount(2);
}

PeerServer::~PeerServer() {
    close();
    // Their answers are posted to this object, and dropped with it.
    m_pool.waitForDone();
}

void PeerServer::route(const QByteArray& method, const QString& prefix, Handler handler, bool onPool) {
    m_routes.append(Route{method, prefix, std::move(handler), onPool});
}

quint16 PeerServer::listenOn(const QHostAddress& address) {
    auto* server = new QTcpServer(this);
    if (!server->listen(address, 0)) {
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

void PeerServer::close() {
    for (QTcpServer* server : servers()) {
        server->close();
        // The connections it accepted are its children: cut them.
        for (QTcpSocket* socket : server->findChildren<QTcpSocket*>()) socket->abort();
    }
}

bool PeerServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QByteArray fingerprint = headerOf(request, lan::kFingerprintHeader);
    const QString stamp = QString::fromUtf8(headerOf(request, lan::kTimestampHeader));
    const QString nonce = QString::fromUtf8(headerOf(request, lan::kNonceHeader));
    const QString vendor = QString::fromUtf8(headerOf(request, lan::kVendorHeader));
    const auto refuse = [&](const QByteArray& text) {
        answer(socket, PeerAnswer{403, "text/plain", text, false, {}}, nonce);
        return true;
    };
    if (fingerprint.isEmpty() || stamp.isEmpty() || nonce.isEmpty()) return refuse(kHeadersMissing);
    const QString ownVendor = m_checks.vendorId ? m_checks.vendorId() : QString();
    if (vendor.isEmpty() || ownVendor.isEmpty() || vendor != ownVendor) return refuse(kVendorMismatch);
    const QDateTime now = m_checks.now();
    if (!lan::isFresh(stamp, now)) return refuse(kTimestampInvalid);

    PeerRequest peer;
    peer.method = methodName(request.method());
    peer.path = request.url().path(QUrl::FullyDecoded);
    peer.body = request.body();
    peer.nonce = nonce;
    peer.vendorId = vendor;
    peer.peerUserId = QString::fromUtf8(headerOf(request, lan::kPeerUserHeader));
    const QByteArray signedText =
        lan::requestText(peer.method, peer.path, stamp, nonce, vendor, peer.peerUserId, peer.body);
    if (!m_crypto.verify(signedText, fingerprint)) return refuse(kFingerprintMismatch);
    if (!m_nonces.accept(nonce, *lan::parseTimestamp(stamp), now)) return refuse(kReplayed);

    for (const Route& r : std::as_const(m_routes)) {
        const bool matches = r.prefix.endsWith(u'/') ? peer.path.startsWith(r.prefix) : peer.path == r.prefix;
        if (!matches || r.method != peer.method) continue;
        if (!r.onPool) {
            answer(socket, r.handler(peer), nonce);
            return true;
        }
        QPointer<QTcpSocket> alive(socket);
        m_pool.start([this, alive, handler = r.handler, peer] {
            PeerAnswer result;
            try {
                result = handler(peer);
            } catch (const std::exception& e) {
                result = PeerAnswer{500, "text/plain", QByteArray("Error: ") + e.what(), false, {}};
            }
            QMetaObject::invokeMethod(
                this,
                [this, alive, result, nonce = peer.nonce] {
                    if (alive && alive->state() == QAbstractSocket::ConnectedState) answer(alive.data(), result, nonce);
                },
                Qt::QueuedConnection);
        });
        return true;
    }
    answer(socket, PeerAnswer{404, "text/plain", "Not Found", false, {}}, nonce);
    return true;
}

void PeerServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
    answer(socket, PeerAnswer{404, "text/plain", "Not Found", false, {}}, QString());
}

void PeerServer::answer(QTcpSocket* socket, const PeerAnswer& a, const QString& nonce) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reasonOf(a.status) + "\r\n";
    head += "Content-Type: " + a.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    if (a.sign && a.status == 200) {
        const QString stamp = a.timestamp.isEmpty() ? lan::timestampText(m_checks.now()) : a.timestamp;
        const auto signature = m_crypto.sign(lan::responseText(a.status, nonce, stamp, a.body));
        if (signature) {
            head += lan::kTimestampHeader + ": " + stamp.toUtf8() + "\r\n";
            head += lan::kFingerprintHeader + ": " + *signature + "\r\n";
        }
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head + a.body);
    socket->disconnectFromHost();
}
