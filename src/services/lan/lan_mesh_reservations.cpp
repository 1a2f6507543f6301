// Stock reservations asked of the hub by this counter, and their release to the hub they were
// asked of.

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>

#include "services/lan/lan_mesh.h"
#include "services/lan/lan_mesh_support.h"
#include "services/lan/peer_client.h"

using lan_mesh::kHandOverPath;
using lan_mesh::kReleasePath;
using lan_mesh::kReservePath;
using lan_mesh::quoted;

namespace {

// How long a reservation remembers the hub it was asked of, for its release.
constexpr int kAskedHubSecs = 600;

QByteArray reservationBody(const QString& batchId, int quantity, const QString& vendorId, const QString& invoiceId,
                           const QString& requestId) {
    QByteArray json = "{\"batchId\":" + quoted(batchId);
    json += ",\"qty\":" + QByteArray::number(quantity);
    json += ",\"vendorId\":" + quoted(vendorId);
    json += ",\"invoiceId\":" + quoted(invoiceId);
    json += ",\"requestId\":" + quoted(requestId);
    json += '}';
    return json;
}

} // namespace

std::optional<LanMesh::Peer> LanMesh::hubPeer() const {
    QMutexLocker lock(&m_fieldMutex);
    if (!m_hubTerminalId) return std::nullopt;
    const auto it = m_peers.constFind(*m_hubTerminalId);
    if (it == m_peers.constEnd() || it->host.isEmpty() || it->port <= 0) return std::nullopt;
    return *it;
}

PeerResponse LanMesh::sendToHub(const Peer& hub, const QString& path, const QByteArray& body, const QString& vendorId,
                                QString* nonce) const {
    PeerClient::Limits limits;
    // The connection and then the answer each get the limit; silence longer than it ends the call.
    limits.connectMs = m_options.reserveLimitMs;
    limits.callMs = 2 * m_options.reserveLimitMs;
    limits.maxBytes = 64 * 1024;
    const PeerClient client(m_dependencies.hmac, limits);
    PeerClient::Call call;
    call.method = "POST";
    call.base.setScheme(QStringLiteral("http"));
    call.base.setHost(hub.host);
    call.base.setPort(hub.port);
    call.path = path;
    call.body = body;
    call.contentType = "application/json; charset=utf-8";
    call.vendorId = vendorId;
    const Session s = m_dependencies.session();
    call.peerUserId = s.userId;
    call.peerTerminalId = s.terminalId;
    call.now = m_dependencies.now();
    return client.send(call, nonce);
}

void LanMesh::waitForFirstElection() const {
    // The first election comes a presence interval and a second after the start (the lone counter's
    // own), or a second after the first peer is heard. The wait ends with it, not at the time it is
    // due: on a busy machine the network thread's timers run late, and a bill given up a moment
    // before its counter became the hub would be refused for nothing.
    while (m_started.load() && !m_isLeader.load() && !hubTerminalId()) {
        const qint64 upFor = lan_mesh::steadyMs() - m_upSinceMs.load();
        if (upFor > m_options.firstElectionWaitMs) return;
        QThread::msleep(20);
    }
}

bool LanMesh::isSettled() const {
    if (!m_isLeader.load()) return false;
    if (m_settled.load()) return true;
    // Counters that never hand over (gone, or deaf to this hub) keep it waiting no longer than this.
    const qint64 since = lan_mesh::steadyMs() - m_leaderSinceMs.load();
    if (since < m_options.settleLimitMs) return false;
    QStringList missing;
    {
        QMutexLocker lock(&m_fieldMutex);
        if (!m_isLeader.load() || m_settled.load()) return m_settled.load();
        missing = QStringList(m_awaiting.cbegin(), m_awaiting.cend());
        m_awaiting.clear();
        m_settled.store(true);
    }
    qDebug().noquote() << "SyncService: [LAN SYNC] Hub election settled without the open reservations of " +
                              missing.join(QStringLiteral(", "));
    return true;
}

void LanMesh::settleIfDoneLocked() {
    if (!m_isLeader.load() || m_settled.load() || !m_awaiting.isEmpty()) return;
    m_settled.store(true);
    qDebug() << "SyncService: [LAN SYNC] Hub election settled; the open reservations are held here";
}

void LanMesh::noteHandOver(const QString& peerTerminalId) {
    bool leader = false;
    {
        QMutexLocker lock(&m_fieldMutex);
        m_handedFrom.insert(peerTerminalId);
        m_awaiting.remove(peerTerminalId);
        settleIfDoneLocked();
        leader = m_isLeader.load();
    }
    // A counter takes this terminal for the hub: its own election may not have seen that yet.
    if (!leader) electSoon();
}

void LanMesh::handOver() {
    if (m_isLeader.load() || m_handingOver.exchange(true)) return;
    // A hand-over the network lost (a connection reset while the new hub was still starting, or
    // refused while its address had too many open) is tried again shortly: the hub serves nothing
    // until it has it, and no election would send it again.
    const int pauseMs = std::clamp(m_options.secondMs / 4, 5, 500);
    int failedTries = 0;
    for (;;) {
        std::optional<QString> tried;
        bool handed = false;
        {
            const auto done = qScopeGuard([this] { m_handingOver.store(false); });
            tried = handOverOnce(&handed);
        }
        const std::optional<QString> now = hubTerminalId();
        if (!tried || !now || m_isLeader.load() || !m_started.load()) return;
        if (*now == *tried) {
            if (handed || ++failedTries * pauseMs > std::max(m_options.settleLimitMs, pauseMs)) return;
            QThread::msleep(pauseMs);
        }
        // Otherwise an election while this one was out found the hand-over busy and left its new
        // hub to it: that hub would otherwise wait for this counter until its settling limit.
        // A hand-over started meanwhile takes the hub itself.
        if (m_handingOver.exchange(true)) return;
    }
}

std::optional<QString> LanMesh::handOverOnce(bool* handed) {
    *handed = false;
    const std::optional<QString> hubId = hubTerminalId();
    const std::optional<Peer> hub = hubPeer();
    if (!hubId || !hub) return hubId;
    const Session s = m_dependencies.session();
    if (s.vendorId.isEmpty()) return std::nullopt; // signed out: nothing to hand
    // Taken after this terminal stopped serving: every grant it made is in it.
    QList<HubStock::Held> open = m_hubStock.openReservations();
    {
        const QDateTime now = m_dependencies.now();
        QMutexLocker lock(&m_fieldMutex);
        for (const Asked& asked : std::as_const(m_askedHub))
            if (asked.granted && asked.held.at.secsTo(now) <= kAskedHubSecs && asked.held.vendorId == s.vendorId)
                open.append(asked.held);
    }
    open.removeIf([&](const HubStock::Held& h) { return h.vendorId != s.vendorId; });
    QString nonce;
    const PeerResponse answer =
        sendToHub(*hub, kHandOverPath, HubStock::handOverBody(s.vendorId, open), s.vendorId, &nonce);
    const bool ok = answer.status == 200 &&
                    PeerClient(m_dependencies.hmac, {}).verifyAnswer(answer, nonce, m_dependencies.now()) &&
                    QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("ok")).toBool(false);
    if (!ok) {
        qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] Hand-over to the hub %1 failed (%2 %3)")
                                  .arg(*hubId)
                                  .arg(answer.status)
                                  .arg(answer.error);
        return hubId;
    }
    {
        QMutexLocker lock(&m_fieldMutex);
        if (m_hubTerminalId == hubId) m_handedOverTo = *hubId;
    }
    *handed = true;
    qDebug().noquote()
        << QStringLiteral("SyncService: [LAN SYNC] Handed %1 open reservation(s) to the hub %2").arg(open.size()).arg(*hubId);
    return hubId;
}

bool LanMesh::reserveStockOnHub(const QString& batchId, const QString& invoiceId, int quantity, const QString& vendorId,
                                const QString& requestId, QString* hubReason) {
    if (hubReason) hubReason->clear();
    m_waiting.fetch_add(1);
    const auto waited = qScopeGuard([this] { m_waiting.fetch_sub(1); });
    if (!m_isLeader.load() && !hubTerminalId()) {
        qDebug() << "SyncService: Waiting for the shop's counters to choose a hub";
        waitForFirstElection();
    }
    const HubStock::Held held{batchId, invoiceId, vendorId, requestId, quantity, m_dependencies.now()};
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 limitMs = 2 * qint64(m_options.reserveLimitMs);
    const int pauseMs = std::clamp(m_options.secondMs / 20, 2, 50);
    bool toldSettling = false;
    while (m_started.load()) {
        if (m_isLeader.load()) {
            // Listed only while this terminal still serves: a hub elected after it is handed it.
            if (isSettled() && m_hubStock.holdOwn(held, [this] { return serving(); })) return true;
        } else {
            if (!hubTerminalId()) {
                qDebug() << "SyncService: Stock reservation failed - no hub available";
                return false;
            }
            const auto hub = hubPeer();
            if (!hub) return false;
            {
                const QDateTime now = m_dependencies.now();
                QMutexLocker lock(&m_fieldMutex);
                for (auto it = m_askedHub.begin(); it != m_askedHub.end();) {
                    if (it.value().held.at.secsTo(now) > kAskedHubSecs)
                        it = m_askedHub.erase(it);
                    else
                        ++it;
                }
                m_askedHub.insert(requestId, Asked{*hub, held});
            }
            qDebug().noquote() << QStringLiteral("SyncService: Attempting to reserve %1 units of %2 on hub")
                                      .arg(quantity)
                                      .arg(batchId);
            QString nonce;
            const PeerResponse answer = sendToHub(
                *hub, kReservePath, reservationBody(batchId, quantity, vendorId, invoiceId, requestId), vendorId, &nonce);
            if (answer.status == 0) {
                qDebug().noquote() << "SyncService: reserveStockOnHub failed: " + answer.error;
                return false;
            }
            qDebug().noquote() << QStringLiteral("SyncService: Hub reservation response: %1").arg(answer.status);
            if (answer.status == 409) {
                // Its words only when the shop's key signed them: a stranger on the network must not
                // put a text of its own on the cashier's screen.
                const PeerClient checker(m_dependencies.hmac, {});
                if (hubReason && checker.verifyAnswer(answer, nonce, m_dependencies.now(), 409))
                    *hubReason = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("error")).toString();
                return false;
            }
            if (answer.status != 200 && answer.status != 503) return false;
            if (answer.status == 200) {
                // A listener without the shop's key cannot sign: an answer that fails the check
                // approves nothing.
                if (!PeerClient(m_dependencies.hmac, {}).verifyAnswer(answer, nonce, m_dependencies.now())) {
                    qDebug() << "SyncService: reserveStockOnHub failed: the hub's answer failed authentication";
                    return false;
                }
                const QJsonDocument doc = QJsonDocument::fromJson(answer.body);
                const bool granted = doc.isObject() && doc.object().value(QStringLiteral("ok")).toBool(false);
                if (granted) {
                    QMutexLocker lock(&m_fieldMutex);
                    if (const auto it = m_askedHub.find(requestId); it != m_askedHub.end()) it->granted = true;
                }
                return granted;
            }
            // 503: the counter it asked is not the settled hub (yet); this terminal's own election
            // may be behind, or the hub waits for what it holds.
            if (!toldSettling) {
                {
                    QMutexLocker lock(&m_fieldMutex);
                    m_handedOverTo.clear();
                }
                runOnPool([this] { handOver(); });
            }
            electSoon();
        }
        if (!toldSettling) {
            qDebug() << "SyncService: Waiting for the hub's election to settle";
            toldSettling = true;
        }
        if (elapsed.elapsed() + pauseMs > limitMs) break;
        QThread::msleep(pauseMs);
    }
    qDebug() << "SyncService: Stock reservation failed - the hub's election did not settle in time";
    return false;
}

void LanMesh::releaseStockOnHub(const QString& batchId, const QString& invoiceId, int quantity, const QString& vendorId,
                                const QString& requestId) {
    m_hubStock.forget(requestId);
    std::optional<Peer> asked;
    {
        QMutexLocker lock(&m_fieldMutex);
        if (const auto it = m_askedHub.constFind(requestId); it != m_askedHub.constEnd()) asked = it->hub;
        m_askedHub.remove(requestId);
    }
    // The hub known now may hold it too: the one asked, or this terminal, handed it over.
    std::optional<Peer> current = m_isLeader.load() ? std::nullopt : hubPeer();
    if (current && asked && current->host == asked->host && current->port == asked->port) current.reset();
    for (const std::optional<Peer>& hub : {asked, current}) {
        if (!hub) continue;
        const PeerResponse answer = sendToHub(
            *hub, kReleasePath, reservationBody(batchId, quantity, vendorId, invoiceId, requestId), vendorId, nullptr);
        if (answer.status == 0) {
            qDebug().noquote() << "SyncService: releaseStockOnHub failed (non-fatal): " + answer.error;
            continue;
        }
        qDebug().noquote() << QStringLiteral("SyncService: Hub release response: %1").arg(answer.status);
    }
}
