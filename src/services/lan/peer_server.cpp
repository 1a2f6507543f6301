#include "services/lan/peer_server.h"

#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>

namespace {

// A request head beyond this is no request of a counter.
constexpr qsizetype kMaxHeadBytes = 16 * 1024;
constexpr qint64 kBodyReadBytes = 1024 * 1024;

QByteArray reasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

PeerAnswer plain(int status, const QByteArray& text) { return PeerAnswer{status, "text/plain", text, false, {}}; }

} // namespace

PeerServer::PeerServer(LanHmac hmac, Checks checks, QObject* parent)
    : QObject(parent), m_crypto(std::move(hmac)), m_checks(std::move(checks)) {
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

quint16 PeerServer::listenOn(const QHostAddress& address, quint16 port) {
    auto* server = new QTcpServer(this);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
    m_servers.append(server);
    return server->serverPort();
}

void PeerServer::close() {
    for (QTcpServer* server : std::as_const(m_servers)) {
        server->close();
        // The connections it accepted are its children: cut them.
        for (QTcpSocket* socket : server->findChildren<QTcpSocket*>()) socket->abort();
    }
}

void PeerServer::accept(QTcpServer* server) {
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        m_incoming.insert(socket, Incoming{});
        // Qt would otherwise take in the whole body behind a head that is still to be judged.
        socket->setReadBufferSize(kMaxHeadBytes);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_incoming.remove(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0) readFrom(socket);
    }
}

void PeerServer::readFrom(QTcpSocket* socket) {
    auto it = m_incoming.find(socket);
    if (it == m_incoming.end()) {
        // Answered already: what else comes is thrown away.
        socket->readAll();
        return;
    }
    Incoming& in = *it;
    if (!in.headRead) {
        // Only up to the end of the head; the body stays in the socket until the head passed.
        while (socket->bytesAvailable() > 0 && !in.buffer.endsWith("\r\n\r\n")) {
            if (in.buffer.size() >= kMaxHeadBytes) break;
            in.buffer += socket->read(1);
        }
        if (!readHead(socket, in)) return;
    }
    const qint64 wanted = in.length - in.buffer.size();
    if (wanted > 0) in.buffer += socket->read(std::min<qint64>(wanted, socket->bytesAvailable()));
    if (in.buffer.size() < in.length) return;
    const Incoming whole = std::move(in);
    m_incoming.erase(it);
    handle(socket, whole, whole.buffer);
}

bool PeerServer::readHead(QTcpSocket* socket, Incoming& in) {
    const auto refuse = [&](const PeerAnswer& a) {
        m_incoming.remove(socket);
        answer(socket, a, QString());
        return false;
    };
    if (!in.buffer.endsWith("\r\n\r\n")) {
        if (in.buffer.size() >= kMaxHeadBytes) return refuse(plain(400, "Bad Request"));
        return false;
    }
    const QList<QByteArray> lines = in.buffer.chopped(4).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) return refuse(plain(400, "Bad Request"));
    in.method = first[0];
    in.target = first[1];
    bool lengthRead = true;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) return refuse(plain(400, "Bad Request"));
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) in.length = value.toLongLong(&lengthRead);
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) return refuse(plain(411, "Length Required"));
        in.headers.append({name, value});
    }
    if (!lengthRead || in.length < 0) return refuse(plain(400, "Bad Request"));
    in.headRead = true;
    in.buffer.clear();
    if (const auto refusal = refusalOf(in)) return refuse(*refusal);
    socket->setReadBufferSize(kBodyReadBytes);
    return true;
}

std::optional<PeerAnswer> PeerServer::refusalOf(const Incoming& in) const {
    const auto header = [&](const QByteArray& name) {
        for (const auto& [key, value] : in.headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        return QByteArray();
    };
    if (header(lan::kFingerprintHeader).isEmpty() || header(lan::kTimestampHeader).isEmpty() ||
        header(lan::kNonceHeader).isEmpty())
        return plain(403, kHeadersMissing);
    if (m_checks.requireTerminalId && header(lan::kPeerTerminalHeader).trimmed().isEmpty())
        return plain(403, kHeadersMissing);
    const QString vendor = QString::fromUtf8(header(lan::kVendorHeader));
    const QString ownVendor = m_checks.vendorId ? m_checks.vendorId() : QString();
    if (vendor.isEmpty() || ownVendor.isEmpty() || vendor != ownVendor) return plain(403, kVendorMismatch);
    if (!lan::isFresh(QString::fromUtf8(header(lan::kTimestampHeader)), m_checks.now()))
        return plain(403, kTimestampInvalid);
    const QString path = QUrl::fromEncoded(in.target).path(QUrl::FullyDecoded);
    const bool small = std::find(std::begin(kSmallBodyPaths), std::end(kSmallBodyPaths), path) != std::end(kSmallBodyPaths);
    if (in.length > (small ? kMaxSmallBodyBytes : kMaxBodyBytes)) return plain(413, kTooLarge);
    return std::nullopt;
}

void PeerServer::handle(QTcpSocket* socket, const Incoming& in, QByteArray body) {
    const auto header = [&](const QByteArray& name) {
        for (const auto& [key, value] : in.headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        return QByteArray();
    };
    const QByteArray fingerprint = header(lan::kFingerprintHeader);
    const QString stamp = QString::fromUtf8(header(lan::kTimestampHeader));
    const QString nonce = QString::fromUtf8(header(lan::kNonceHeader));
    const auto refuse = [&](const QByteArray& text) { answer(socket, plain(403, text), nonce); };

    PeerRequest peer;
    peer.method = in.method;
    peer.path = QUrl::fromEncoded(in.target).path(QUrl::FullyDecoded);
    peer.body = std::move(body);
    peer.nonce = nonce;
    peer.vendorId = QString::fromUtf8(header(lan::kVendorHeader));
    peer.peerUserId = QString::fromUtf8(header(lan::kPeerUserHeader));
    peer.peerTerminalId = QString::fromUtf8(header(lan::kPeerTerminalHeader)).trimmed();
    peer.sentAt = lan::parseTimestamp(stamp).value_or(QDateTime());
    const QByteArray signedText =
        lan::requestText(peer.method, peer.path, stamp, nonce, peer.vendorId, peer.peerUserId, peer.body);
    if (!m_crypto.verify(signedText, fingerprint)) return refuse(kFingerprintMismatch);
    if (!m_nonces.accept(nonce, *lan::parseTimestamp(stamp), m_checks.now())) return refuse(kReplayed);

    for (const Route& r : std::as_const(m_routes)) {
        const bool matches = r.prefix.endsWith(u'/') ? peer.path.startsWith(r.prefix) : peer.path == r.prefix;
        if (!matches || r.method != peer.method) continue;
        if (!r.onPool) {
            answer(socket, r.handler(peer), nonce);
            return;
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
        return;
    }
    answer(socket, plain(404, "Not Found"), nonce);
}

void PeerServer::answer(QTcpSocket* socket, const PeerAnswer& a, const QString& nonce) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reasonOf(a.status) + "\r\n";
    head += "Content-Type: " + a.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    // A 200 and a hub's refusal (409) are signed when they ask to be; the status is in the signed text.
    if (a.sign && (a.status == 200 || a.status == 409)) {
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
