// The mesh's presence on the shop's network: the signed datagrams it sends and hears, the table of
// the peers heard, and the election of the hub among them.

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>

#include "services/lan/lan_mesh.h"
#include "services/lan/lan_mesh_support.h"
#include "utils/app_exception.h"

using lan_mesh::isIpv4;
using lan_mesh::kBaseHubSecs;
using lan_mesh::quoted;

namespace {

QByteArray boolText(bool value) { return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); }

} // namespace

// Builds the text by hand and takes a new timestamp and nonce on each call, so a presence must be
// built anew for every send: a repeated text carries a used nonce, which handleDatagram drops.
// Signing is left to send().
QByteArray LanMesh::presenceJson() const {
    const Session s = m_dependencies.session();
    const QDateTime now = m_dependencies.now();
    QByteArray json = "{\"type\":\"presence\"";
    json += ",\"userId\":" + quoted(s.userId);
    json += ",\"userName\":" + quoted(s.userName);
    json += ",\"vendorId\":" + quoted(s.vendorId);
    // Listeners store this as the port they call this counter on; hubPeer() treats zero or less as
    // unreachable.
    json += ",\"port\":" + QByteArray::number(m_lanPort.load());
    // Has to be the address the datagram really leaves from, since a listener compares it with the
    // sender address and drops the presence when they differ.
    json += ",\"ip\":" + quoted(localIp());
    json += ",\"isLeader\":" + boolText(m_isLeader.load());
    json += ",\"lastCloudSync\":null";
    // Being signed in is the whole rule, and reelectLeader() applies the same one to its own
    // entry. Both must change together, or counters would rank this one differently and choose
    // different hubs.
    json += ",\"isCloudSyncEligible\":" + boolText(!s.userId.isEmpty());
    json += ",\"role\":" + quoted(s.role);
    json += ",\"terminalId\":" + quoted(s.terminalId);
    json += ",\"ts\":" + quoted(lan::timestampText(now));
    json += ",\"nonce\":" + quoted(lan::newNonce());
    json += '}';
    return json;
}

// Names its sender under "fromTerminalId" where a presence uses "terminalId"; handleDatagram picks
// the key by the type. It carries no address, so the address check there applies to presences
// alone.
QByteArray LanMesh::syncRequestJson() const {
    const Session s = m_dependencies.session();
    QByteArray json = "{\"type\":\"sync_request\"";
    json += ",\"vendorId\":" + quoted(s.vendorId);
    json += ",\"fromUserId\":" + quoted(s.userId);
    json += ",\"fromTerminalId\":" + quoted(s.terminalId);
    json += ",\"ts\":" + quoted(lan::timestampText(m_dependencies.now()));
    json += ",\"nonce\":" + quoted(lan::newNonce());
    json += '}';
    return json;
}

// Gives up silently without a socket or a signature. The target is copied under the lock and the
// socket written after it, so m_fieldMutex is not held during network work.
void LanMesh::send(const QByteArray& json) {
    if (!m_sender) return;
    const auto datagram = m_crypto.signDatagram(json);
    if (!datagram) return;
    QString target;
    {
        QMutexLocker lock(&m_fieldMutex);
        target = m_broadcast;
    }
    m_sender->writeDatagram(*datagram, QHostAddress(target), m_options.udpPort);
}

void LanMesh::broadcastPresence() {
    if (!m_sender || localIp().isEmpty()) return;
    send(presenceJson());
}

// The interval is reset at once, while the timer and the socket are left to the thread of
// m_context, because Qt objects of that kind may only be used from their own thread.
void LanMesh::broadcastPeerSyncRequest() {
    if (!m_started.load()) return;
    m_hubIntervalSecs.store(kBaseHubSecs);
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            scheduleNextSync();
            // Checked when the queued call runs, not when it was posted: the socket may be gone by
            // then.
            if (m_sender) send(syncRequestJson());
        },
        Qt::QueuedConnection);
}

void LanMesh::readDatagrams() {
    while (m_receiver && m_receiver->hasPendingDatagrams()) {
        // The limit is above the largest UDP payload over IPv4 (65,507 bytes), so no such datagram
        // is cut short, which would break its signature.
        const QNetworkDatagram datagram = m_receiver->receiveDatagram(64 * 1024);
        if (datagram.isValid()) handleDatagram(datagram.data(), datagram.senderAddress());
    }
}

// Checks run from signature to shop, freshness, sender and nonce, and only then does anything
// change. A presence then updates the peer table and may cause an answer, an election and a sync;
// a sync request only causes a sync.
void LanMesh::handleDatagram(const QByteArray& datagram, const QHostAddress& sender) {
    // Unsigned, foreign-keyed or altered datagrams are dropped before anything reads them.
    const auto signedText = m_crypto.verifiedDatagram(datagram);
    if (!signedText) return;
    try {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(*signedText, &error);
        if (!doc.isObject()) throw AppException(QStringLiteral("not a JSON object: ") + error.errorString());
        const QJsonObject o = doc.object();
        const QString type = o.value(QStringLiteral("type")).toString();
        const Session s = m_dependencies.session();
        // A missing "vendorId" reads as empty text, so without the first test a signed-out
        // terminal would match a datagram that names no shop.
        if (s.vendorId.isEmpty() || o.value(QStringLiteral("vendorId")).toString() != s.vendorId) return;
        const QDateTime now = m_dependencies.now();
        const QString stamp = o.value(QStringLiteral("ts")).toString();
        const QString nonce = o.value(QStringLiteral("nonce")).toString();
        if (nonce.isEmpty() || !lan::isFresh(stamp, now)) return;
        const QString source = QHostAddress(sender.toIPv4Address()).toString();
        const bool isPresence = type == QStringLiteral("presence");
        // Counters are known by their terminal key: one that names none is nobody the mesh can keep.
        const QJsonValue terminalValue =
            o.value(isPresence ? QStringLiteral("terminalId") : QStringLiteral("fromTerminalId"));
        const QString senderTerminal = terminalValue.isString() ? terminalValue.toString().trimmed() : QString();
        if (senderTerminal.isEmpty()) return;
        const bool own = senderTerminal == s.terminalId;
        if (isPresence) {
            const QJsonValue ip = o.value(QStringLiteral("ip"));
            if (!ip.isString() || ip.toString() != source || sender.toIPv4Address() == 0) return;
        }
        // The nonce is spent only after the checks above, so a datagram refused there does not use
        // one up, and before any effect, so a repeat does nothing. Dereferencing the stamp relies
        // on isFresh() having refused text that does not parse.
        if (!m_datagramNonces.accept(nonce, *lan::parseTimestamp(stamp), now)) return;

        // This terminal's own broadcasts come back to it: only another counter's datagram says
        // that the terminal is at the shop.
        if (m_dependencies.markPresentLocally && !own) runOnPool(m_dependencies.markPresentLocally);

        if (isPresence) {
            const QJsonValue userValue = o.value(QStringLiteral("userId"));
            const QJsonValue roleValue = o.value(QStringLiteral("role"));
            // Null or missing counts as empty text, and only another JSON type is an error. An
            // empty user ends the handling below, while an empty role is kept.
            if (!userValue.isNull() && !userValue.isUndefined() && !userValue.isString())
                throw AppException(QStringLiteral("\"userId\" is not text"));
            if (!roleValue.isNull() && !roleValue.isUndefined() && !roleValue.isString())
                throw AppException(QStringLiteral("\"role\" is not text"));
            const QString userId = userValue.toString();
            // A signed-out counter is not listed as a peer and so cannot be elected, although its
            // datagram has already marked this terminal as present.
            if (userId.isEmpty() || own) return;
            const QString terminalId = senderTerminal;
            Peer peer;
            peer.host = source;
            peer.port = o.value(QStringLiteral("port")).toInt();
            peer.ip = o.value(QStringLiteral("ip")).toString();
            peer.isLeader = o.value(QStringLiteral("isLeader")).toBool(false);
            peer.userName = o.value(QStringLiteral("userName")).toString();
            peer.isCloudSyncEligible = o.value(QStringLiteral("isCloudSyncEligible")).toBool(false);
            peer.role = roleValue.toString().toLower();
            peer.terminalId = terminalId;
            peer.userId = userId;
            bool isNew = false;
            bool disagrees = false;
            {
                QMutexLocker lock(&m_fieldMutex);
                // Must be read before the insert below. It also keeps m_peerOrder free of
                // duplicates, as an id is appended only when the table lacks it.
                isNew = !m_peers.contains(terminalId);
                if (isNew) m_peerOrder.append(terminalId);
                // A counter the hub had not heard may hold what another hub promised (it may have
                // been one, alone): the hub serves again once it has handed that over.
                if (isNew && m_isLeader.load() && !m_handedFrom.contains(terminalId)) {
                    m_awaiting.insert(terminalId);
                    // The clock restarts only if the hub was settled. One that is already waiting
                    // keeps its first start time, so a run of newcomers cannot keep pushing back
                    // the limit in isSettled().
                    if (m_settled.exchange(false)) m_leaderSinceMs.store(lan_mesh::steadyMs());
                }
                m_peers.insert(terminalId, peer);
                // Uses this terminal's clock, not the datagram's stamp, so cleanupPeers() measures
                // silence with one clock.
                m_peerLastSeen.insert(terminalId, now);
                // It calls itself the hub where this terminal names another, or no longer does.
                disagrees = peer.isLeader != (m_hubTerminalId == terminalId);
            }
            notify(Change::peers);
            // A newcomer hears the shop at once, not a presence interval later.
            if (isNew) broadcastPresence();
            // The counters agree on a new hub within a second of hearing of it, so the open
            // reservations reach it before anyone asks it for units.
            if (isNew || disagrees) electSoon();
            // The job gets its own copy of the peer, since the table entry may change or vanish
            // before it runs. A paused mesh still lists and elects peers but starts no sync.
            if (isNew && !m_paused.load()) runOnPool([this, terminalId, peer] { syncWithPeer(terminalId, peer); });
        } else if (type == QStringLiteral("sync_request")) {
            if (!own && !m_paused.load()) {
                m_hubIntervalSecs.store(kBaseHubSecs);
                scheduleNextSync();
                runOnPool([this] { syncWithPeers(); });
            }
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SyncService: WebSocket message parse error (non-fatal): ") +
                                  QString::fromUtf8(e.what());
    }
}

// Forgets the counters not heard for longer than the timeout. It starts no election itself;
// reelectLeader() sees the shorter table when it next runs.
void LanMesh::cleanupPeers() {
    const QDateTime now = m_dependencies.now();
    QStringList removed;
    {
        QMutexLocker lock(&m_fieldMutex);
        for (auto it = m_peerLastSeen.begin(); it != m_peerLastSeen.end();) {
            // With a timeout of 30, a peer silent for 30 seconds stays and one silent for 31 goes.
            if (it.value().secsTo(now) > m_options.peerTimeoutSecs) {
                removed.append(it.key());
                m_peers.remove(it.key());
                m_peerOrder.removeAll(it.key());
                // Comes last because it.key() refers into the entry being erased.
                it = m_peerLastSeen.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (!removed.isEmpty()) {
        QMutexLocker lock(&m_fieldMutex);
        // A counter that is gone hands nothing over.
        for (const QString& id : std::as_const(removed)) {
            m_awaiting.remove(id);
            // Should it come back, it may hold what another hub promised meanwhile.
            m_handedFrom.remove(id);
        }
        // If the counter that left was the last one awaited, the hub can serve now instead of
        // waiting for its settling limit.
        settleIfDoneLocked();
    }
    for (const QString& id : std::as_const(removed))
        qDebug().noquote() << "SyncService: [LAN SYNC] Peer " + id + " timed out and removed.";
    if (!removed.isEmpty()) notify(Change::peers);
}

// There is no vote: each counter sorts itself and the peers it hears by the same rules and takes
// the first, so counters with the same table reach the same hub. State changes under the lock;
// hand-over, broadcast and notification follow after it.
void LanMesh::reelectLeader() {
    struct Candidate {
        QString terminalId;
        QString userId;
        QString ip;
        bool eligible = false;
    };
    const Session s = m_dependencies.session();
    bool changed = false;
    bool leader = false;
    bool handOverDue = false;
    QString hubTerminal;
    QString hubUser;
    QString hubAddress;
    {
        QMutexLocker lock(&m_fieldMutex);
        // Without an address or a terminal key the earlier hub and role stay as they were.
        if (m_localIp.isEmpty() || s.terminalId.isEmpty()) return;
        // This terminal is always a candidate, so front() below has an entry even when no peer is
        // heard.
        std::vector<Candidate> candidates{{s.terminalId, s.userId, m_localIp, !s.userId.isEmpty()}};
        for (const QString& id : std::as_const(m_peerOrder)) {
            // This operator would insert an empty peer for an unknown id, so m_peerOrder and
            // m_peers must hold the same ids.
            const Peer& p = m_peers[id];
            // Only IPv4 addresses are elected.
            if (!p.ip.isEmpty() && isIpv4(p.ip)) candidates.push_back({id, p.userId, p.ip, p.isCloudSyncEligible});
        }
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.eligible != b.eligible) return a.eligible;
            // Two counters of one address (two data folders on one computer) are told apart by
            // their terminal key, the same way on each of them.
            if (const int byIp = compareIps(a.ip, b.ip); byIp != 0) return byIp < 0;
            return a.terminalId < b.terminalId;
        });
        const Candidate& hub = candidates.front();
        leader = hub.terminalId == s.terminalId;
        // Compared before the id is overwritten: a different hub has been handed nothing yet, so
        // the record of the last hand-over must not count for it.
        if (m_hubTerminalId != hub.terminalId) m_handedOverTo.clear();
        m_hubTerminalId = hub.terminalId;
        m_hubUserId = hub.userId;
        m_hubIp = hub.ip;
        hubTerminal = hub.terminalId;
        hubUser = hub.userId;
        hubAddress = hub.ip;
        if (leader && !m_isLeader.load()) {
            // Not serving until the counters it hears have handed over what the hub before it promised.
            m_settled.store(false);
            m_leaderSinceMs.store(lan_mesh::steadyMs());
            m_awaiting.clear();
            // A counter may hand over before this terminal has noticed its own election;
            // noteHandOver() recorded it, and it is not awaited again.
            for (const QString& id : std::as_const(m_peerOrder))
                if (!m_handedFrom.contains(id)) m_awaiting.insert(id);
        } else if (!leader && m_isLeader.load()) {
            // Stops granting before anything is handed over: the hand-over holds every grant.
            m_settled.store(false);
            // Should this terminal become hub again, every counter must hand over anew, as it may
            // hold promises made by the hub in between.
            m_handedFrom.clear();
            m_awaiting.clear();
        }
        // Set after m_settled was cleared: isSettled() reads both without the lock and could
        // otherwise see a new leader with an old "settled". The result tells only whether this
        // terminal's own role changed, not whether the hub moved from one peer to another.
        changed = m_isLeader.exchange(leader) != leader;
        // Has to follow the role change, since it does nothing for a non-leader. A lone counter
        // awaits nobody and settles here at once.
        if (leader) settleIfDoneLocked();
        // Stays true until handOver() records a success, so later elections try a failed hand-over
        // again.
        handOverDue = !leader && m_handedOverTo != hub.terminalId;
    }
    // Runs on the pool because handOver() waits for the network and sleeps between tries. It
    // precedes the return below, as a move between two other counters also needs a hand-over.
    if (handOverDue) runOnPool([this] { handOver(); });
    if (!changed) return;
    qDebug().noquote() << "SyncService: Leader changed — hub: " + hubUser + " at terminal " + hubTerminal + " (" +
                              hubAddress + "), isLeader: " + (leader ? "true" : "false");
    // The others hear of it at once.
    if (m_started.load())
        QMetaObject::invokeMethod(m_context, [this] { broadcastPresence(); }, Qt::QueuedConnection);
    notify(Change::leader);
}

int LanMesh::compareIps(const QString& a, const QString& b) {
    const QStringList pa = a.split(u'.');
    const QStringList pb = b.split(u'.');
    for (int i = 0; i < 4; ++i) {
        const int x = i < pa.size() ? pa[i].toInt() : 0;
        const int y = i < pb.size() ? pb[i].toInt() : 0;
        if (x != y) return x - y;
    }
    return 0;
}

// The first usable address on a preferred interface wins at once; otherwise the first usable one
// elsewhere is returned, or nothing. The order of the list therefore decides between equals.
std::optional<QString> LanMesh::selectBestLocalIp(const QList<QNetworkInterface>& interfaces) {
    // Interfaces with these prefixes are skipped outright and do not serve as a fallback either.
    // Prefixes must be lower case, because names are lowered before the test.
    static const QStringList kCellular{QStringLiteral("rmnet"), QStringLiteral("pdp_ip"), QStringLiteral("ccmni"),
                                       QStringLiteral("ppp"), QStringLiteral("radio")};
    static const QStringList kPreferred{QStringLiteral("wlan"), QStringLiteral("ap"), QStringLiteral("p2p"),
                                        QStringLiteral("eth"), QStringLiteral("en")};
    const auto startsWithAny = [](const QString& name, const QStringList& prefixes) {
        return std::any_of(prefixes.cbegin(), prefixes.cend(), [&](const QString& p) { return name.startsWith(p); });
    };
    std::optional<QString> fallback;
    for (const QNetworkInterface& iface : interfaces) {
        const QString name = iface.name().toLower();
        if (startsWithAny(name, kCellular)) continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // Leaves out IPv6, 127.x.x.x and the self-assigned 169.254.x.x addresses.
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal()) continue;
            if (startsWithAny(name, kPreferred)) {
                qDebug().noquote() << "SyncService: selected IP " + ip.toString() + " via preferred interface " +
                                          iface.name();
                return ip.toString();
            }
            if (!fallback) fallback = ip.toString();
        }
    }
    if (fallback)
        qDebug().noquote() << "SyncService: selected IP " + *fallback + " (fallback, no preferred interface found)";
    return fallback;
}

// Finds the interface network that contains the address and returns its broadcast address.
QString LanMesh::broadcastFor(const QString& address, const QList<QNetworkInterface>& interfaces) {
    const QHostAddress ip(address);
    for (const QNetworkInterface& iface : interfaces)
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            // Qt reports a negative prefix length when the netmask is unknown, and no subnet can
            // be worked out from that.
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.prefixLength() < 0) continue;
            if (!ip.isInSubnet(entry.ip(), entry.prefixLength())) continue;
            if (!entry.broadcast().isNull()) return entry.broadcast().toString();
            // A loopback network has no broadcast of its own: the top of its range is one.
            const quint32 mask = entry.prefixLength() == 0 ? 0 : ~quint32(0) << (32 - entry.prefixLength());
            return QHostAddress((ip.toIPv4Address() & mask) | ~mask).toString();
        }
    // The limited broadcast address, used when no interface network contains the address; routers
    // do not forward it.
    return QStringLiteral("255.255.255.255");
}
