/*
 * Serves the signed HTTP requests of other counters, one request per connection. A connection
 * passes from accept to readFrom, readHead judges its head and reserves room for its body, handle
 * checks signature and nonce and picks the route, and answer writes and closes. m_held lists the
 * open connections and m_incoming those whose request is still being read; tick compares the two
 * to see which time limit applies. Both maps and the count of reserved bytes are used on this
 * object's thread, and handlers on the pool post their results back to it.
 */
#include "services/lan/peer_server.h"

#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <sys/resource.h>

namespace {

// A request head beyond this is no request of a counter.
constexpr qsizetype kMaxHeadBytes = 16 * 1024;
// Once the head has passed, the socket holds at most this much unread; beyond it the sender has to
// wait.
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
    // Also serves the 500 of a handler that threw.
    default: return "Error";
    }
}

PeerAnswer plain(int status, const QByteArray& text) { return PeerAnswer{status, "text/plain", text, false, {}}; }

// One address however the socket names it (an IPv4 peer on a dual-stack socket comes as ::ffff:a.b.c.d).
QHostAddress senderOf(const QTcpSocket* socket) {
    // Without this, one sender reached over two kinds of socket would count as two addresses
    // against maxPerAddress.
    const QHostAddress address = socket->peerAddress();
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip) : address;
}

} // namespace

PeerServer::PeerServer(LanHmac hmac, Checks checks, QObject* parent)
    : QObject(parent), m_crypto(std::move(hmac)), m_checks(std::move(checks)) {
    m_pool.setMaxThreadCount(2);
    // Created idle; listenOn starts it with the first server that listens.
    m_ticker = new QTimer(this);
    m_ticker->setInterval(m_limits.tickMs);
    connect(m_ticker, &QTimer::timeout, this, &PeerServer::tick);
}

void PeerServer::setLimits(const Limits& limits) {
    m_limits = limits;
    // At least 1 ms, as a QTimer with interval 0 fires on every pass of the event loop.
    m_ticker->setInterval(std::max(1, m_limits.tickMs));
}

// Connections are cut first, then running handlers are waited for, because their tasks hold a
// pointer to this object.
PeerServer::~PeerServer() {
    close();
    // Their answers are posted to this object, and dropped with it.
    m_pool.waitForDone();
}

// The order of the calls matters: handle takes the first route that fits, so a narrow prefix must
// be added before a wider one.
void PeerServer::route(const QByteArray& method, const QString& prefix, Handler handler, bool onPool) {
    m_routes.append(Route{method, prefix, std::move(handler), onPool});
}

// Returns the port really bound, which matters when 0 was asked for and the system chose one; a
// result of 0 means failure. It can be called for several addresses, and the servers share the
// limits and routes.
quint16 PeerServer::listenOn(const QHostAddress& address, quint16 port) {
    auto* server = new QTcpServer(this);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
    m_servers.append(server);
    m_ticker->start();
    return server->serverPort();
}

// Closing a server only ends the taking of new connections. Aborting each socket fires its
// disconnected slot, which clears both maps and gives back the reserved bytes.
void PeerServer::close() {
    m_ticker->stop();
    for (QTcpServer* server : std::as_const(m_servers)) {
        server->close();
        // The connections it accepted are its children: cut them.
        for (QTcpSocket* socket : server->findChildren<QTcpSocket*>()) socket->abort();
    }
}

// With 1024 file handles and a divisor of 4 the share is 256, and the smaller of that and
// maxConnections holds. An unlimited or unreadable handle limit leaves maxConnections alone to
// decide, and the result is at least 1.
int PeerServer::connectionCap() const {
    int fromHandles = INT_MAX;
    rlimit handles{};
    if (::getrlimit(RLIMIT_NOFILE, &handles) == 0 && handles.rlim_cur != RLIM_INFINITY)
        fromHandles = int(std::min<rlim_t>(handles.rlim_cur / rlim_t(std::max(1, m_limits.handleShareDivisor)), INT_MAX));
    return std::max(1, std::min(m_limits.maxConnections, fromHandles));
}

// Setting the reservation to 0 makes a second call harmless, so each way out of m_incoming can
// release without asking whether another did.
void PeerServer::release(Incoming& in) {
    m_unverifiedBytes -= in.reserved;
    in.reserved = 0;
}

// The entries go before the abort, because abort fires the disconnected slot at once; that slot
// then finds nothing left to release.
void PeerServer::drop(QTcpSocket* socket) {
    m_held.remove(socket);
    if (auto it = m_incoming.find(socket); it != m_incoming.end()) {
        release(*it);
        m_incoming.erase(it);
    }
    socket->abort();
    socket->deleteLater();
}

void PeerServer::tick() {
    // Collected first and dropped after the loop, since drop removes from m_held and would upset
    // the iteration.
    QList<QTcpSocket*> late;
    for (auto held = m_held.cbegin(); held != m_held.cend(); ++held) {
        const auto in = m_incoming.find(held.key());
        if (in == m_incoming.end()) {
            // Answered, or still being answered on the pool (that wait is ours, not the sender's).
            if (held->answered.isValid() && held->answered.elapsed() >= m_limits.answerTimeoutMs) late << held.key();
        } else if (!in->headRead) {
            // Measured from the accept, not from the last byte, so a head sent one byte at a time
            // gains no extra time.
            if (held->since.elapsed() >= m_limits.headTimeoutMs) late << held.key();
        } else if (const qint64 spent = in->window.elapsed(); spent >= m_limits.bodyWindowMs) {
            // Bytes times 1000 against rate times milliseconds avoids a division: at a floor of
            // 1000 bytes per second, a window of 5000 ms needs 5000 bytes.
            if (in->windowBytes * 1000 < m_limits.bodyFloorBytesPerSecond * spent) {
                late << held.key();
            } else {
                // Each window is judged alone, so a fast start does not pay for a later stall.
                in->window.restart();
                in->windowBytes = 0;
            }
        }
    }
    for (QTcpSocket* socket : std::as_const(late)) drop(socket);
}

void PeerServer::accept(QTcpServer* server) {
    // One newConnection signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        const QHostAddress from = senderOf(socket);
        const auto fromThere =
            std::count_if(m_held.cbegin(), m_held.cend(), [&](const Held& h) { return h.from == from; });
        // Connections already answered but not yet closed count too, as they still hold a handle.
        if (m_held.size() >= connectionCap() || fromThere >= m_limits.maxPerAddress) {
            // Refused at once: its handle is given back before the next one is taken.
            socket->abort();
            delete socket;
            continue;
        }
        Held held{from, {}, {}};
        held.since.start();
        // Both entries exist before any signal is connected; readFrom takes a socket missing from
        // m_incoming for one already answered.
        m_held.insert(socket, held);
        m_incoming.insert(socket, Incoming{});
        // Qt would otherwise take in the whole body behind a head that is still to be judged.
        socket->setReadBufferSize(kMaxHeadBytes);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Covers a sender that leaves early as well as the normal end after an answer; a
        // reservation still open is given back here.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_held.remove(socket);
            if (auto it = m_incoming.find(socket); it != m_incoming.end()) {
                release(*it);
                m_incoming.erase(it);
            }
            socket->deleteLater();
        });
        // Bytes that came before readyRead was connected may bring no further signal.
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
            // Read one byte at a time so that the buffer ends exactly at the blank line and no
            // body byte lands in the head.
            in.buffer += socket->read(1);
        }
        // False means either that more of the head is awaited or that the request was refused. A
        // refusal removes the entry, so `in` must not be touched after it.
        if (!readHead(socket, in)) return;
    }
    // readHead emptied the buffer, so its size now counts body bytes alone. With a length of 0
    // nothing is wanted and the request is handled in this same call.
    const qint64 wanted = in.length - in.buffer.size();
    if (wanted > 0) {
        const qint64 before = in.buffer.size();
        in.buffer += socket->read(std::min<qint64>(wanted, socket->bytesAvailable()));
        in.windowBytes += in.buffer.size() - before;
    }
    if (in.buffer.size() < in.length) return;
    // Judged at once, on this thread: from here the body is no longer waiting to be verified.
    release(in);
    // Moved out and erased before handling: from here tick sees a request being answered, and
    // later bytes from the sender are discarded.
    const Incoming whole = std::move(in);
    m_incoming.erase(it);
    handle(socket, whole, whole.buffer);
}

bool PeerServer::readHead(QTcpSocket* socket, Incoming& in) {
    // Removes the entry before answering, which ends the reading of this request; `in` is gone
    // afterwards, so callers return at once. The nonce stays empty because these answers are not
    // signed.
    const auto refuse = [&](const PeerAnswer& a) {
        m_incoming.remove(socket);
        answer(socket, a, QString());
        return false;
    };
    if (!in.buffer.endsWith("\r\n\r\n")) {
        // A full buffer without the blank line can never become a valid head; a shorter one just
        // waits for the next readyRead.
        if (in.buffer.size() >= kMaxHeadBytes) return refuse(plain(400, "Bad Request"));
        return false;
    }
    // Drops the closing blank line and splits at the line feed; the carriage return left on each
    // line falls to trimmed().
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
        // A chunked body has no length known beforehand, and the size limit and the reservation
        // both need one.
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) return refuse(plain(411, "Length Required"));
        in.headers.append({name, value});
    }
    // lengthRead turns false only for a length that is no number; a head without the header keeps
    // it true.
    if (!lengthRead || in.length < 0) return refuse(plain(400, "Bad Request"));
    in.headRead = true;
    in.buffer.clear();
    if (const auto refusal = refusalOf(in)) return refuse(*refusal);
    // Room for the body is taken from what all senders share before any byte of it is read; a
    // sender who would take more than is left is told to come back rather than kept waiting.
    if (in.length > m_limits.maxUnverifiedBodyBytes - m_unverifiedBytes) return refuse(plain(503, kBusy));
    in.reserved = in.length;
    m_unverifiedBytes += in.reserved;
    // Made once at its announced size, so a 64 MB body costs 64 MB and not the doubling of a growing one.
    in.buffer.reserve(qsizetype(in.length));
    // Starts with the body, so the time spent on the head does not count against its rate.
    in.window.start();
    socket->setReadBufferSize(kBodyReadBytes);
    return true;
}

// Needs the head alone, so a wrong shop, a stale stamp or an excessive length is turned away
// before any room is reserved. Passing here proves nothing about the sender; the signature is
// checked in handle, once the body is there to be hashed.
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
    // An empty vendor on either side is refused, so a terminal without a vendor of its own serves
    // nobody instead of matching another empty one.
    if (vendor.isEmpty() || ownVendor.isEmpty() || vendor != ownVendor) return plain(403, kVendorMismatch);
    if (!lan::isFresh(QString::fromUtf8(header(lan::kTimestampHeader)), m_checks.now()))
        return plain(403, kTimestampInvalid);
    // Decoded as in handle, so the size limit is chosen by the same path that later picks the
    // route.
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
    // The signature comes before the nonce: only a proven request may enter the ledger, or a
    // forged one could use up the nonce of a genuine request.
    if (!m_crypto.verify(signedText, fingerprint)) return refuse(kFingerprintMismatch);
    // The stamp has a value here, since refusalOf let through only one that parses.
    if (!m_nonces.accept(nonce, *lan::parseTimestamp(stamp), m_checks.now())) return refuse(kReplayed);

    for (const Route& r : std::as_const(m_routes)) {
        // A prefix ending in a slash takes everything below it: "/a/" fits "/a/7" but not "/a".
        // Without the slash the path must be equal.
        const bool matches = r.prefix.endsWith(u'/') ? peer.path.startsWith(r.prefix) : peer.path == r.prefix;
        if (!matches || r.method != peer.method) continue;
        if (!r.onPool) {
            answer(socket, r.handler(peer), nonce);
            return;
        }
        // The sender may leave while the handler works; the pointer then turns null and the result
        // is dropped.
        QPointer<QTcpSocket> alive(socket);
        // The handler and the request are copied into the task, as it outlives this call and its
        // local variables.
        m_pool.start([this, alive, handler = r.handler, peer] {
            PeerAnswer result;
            try {
                result = handler(peer);
            } catch (const std::exception& e) {
                result = PeerAnswer{500, "text/plain", QByteArray("Error: ") + e.what(), false, {}};
            }
            // Sockets belong to this object's thread, so the result is queued to it and the pool
            // thread never touches the socket.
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
        // A stamp set by the handler is kept, and whichever is used is both signed and sent, as
        // the asker rebuilds the text from the header.
        const QString stamp = a.timestamp.isEmpty() ? lan::timestampText(m_checks.now()) : a.timestamp;
        const auto signature = m_crypto.sign(lan::responseText(a.status, nonce, stamp, a.body));
        if (signature) {
            head += lan::kTimestampHeader + ": " + stamp.toUtf8() + "\r\n";
            head += lan::kFingerprintHeader + ": " + *signature + "\r\n";
        }
    }
    head += "Connection: close\r\n\r\n";
    // Starts the clock by which tick drops a peer that does not take its answer or close.
    if (auto held = m_held.find(socket); held != m_held.end()) held->answered.start();
    socket->write(head + a.body);
    // Closes only after the pending bytes are written, whereas abort would throw them away.
    socket->disconnectFromHost();
}
