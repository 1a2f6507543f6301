// Stock reservations asked of the hub by this counter, and their release to the hub they were
// asked of.

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>

#include "services/lan/lan_mesh.h"
#include "services/lan/lan_mesh_support.h"
#include "services/lan/peer_client.h"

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
    if (!m_hubUserId) return std::nullopt;
    const auto it = m_peers.constFind(*m_hubUserId);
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
    call.peerUserId = m_dependencies.session().userId;
    call.now = m_dependencies.now();
    return client.send(call, nonce);
}

void LanMesh::waitForFirstElection() const {
    // The first election ends a presence interval and a second after the start (the lone counter's
    // own), or at the first clean-up when peers were heard; a little more covers the timer's lateness.
    const qint64 settleMs = qint64(m_options.presenceSecs + 2) * m_options.secondMs;
    const qint64 maintenanceMs = qint64(m_options.maintenanceSecs + 1) * m_options.secondMs;
    while (m_started.load() && !m_isLeader.load() && !hubUserId()) {
        const qint64 upFor = QDateTime::currentMSecsSinceEpoch() - m_upSinceMs.load();
        bool heardPeers = false;
        {
            QMutexLocker lock(&m_fieldMutex);
            heardPeers = !m_peers.isEmpty();
        }
        if (upFor > std::min<qint64>(heardPeers ? maintenanceMs : settleMs, m_options.firstElectionWaitMs)) return;
        QThread::msleep(20);
    }
}

bool LanMesh::reserveStockOnHub(const QString& batchId, const QString& invoiceId, int quantity, const QString& vendorId,
                                const QString& requestId) {
    if (!m_isLeader.load() && !hubUserId()) {
        qDebug() << "SyncService: Waiting for the shop's counters to choose a hub";
        waitForFirstElection();
    }
    if (m_isLeader.load()) return true;
    if (!hubUserId()) {
        qDebug() << "SyncService: Stock reservation failed - no hub available";
        return false;
    }
    const auto hub = hubPeer();
    if (!hub) return false;
    {
        const QDateTime now = m_dependencies.now();
        QMutexLocker lock(&m_fieldMutex);
        for (auto it = m_askedHub.begin(); it != m_askedHub.end();) {
            if (it.value().second.secsTo(now) > kAskedHubSecs)
                it = m_askedHub.erase(it);
            else
                ++it;
        }
        m_askedHub.insert(requestId, qMakePair(*hub, now));
    }
    qDebug().noquote()
        << QStringLiteral("SyncService: Attempting to reserve %1 units of %2 on hub").arg(quantity).arg(batchId);
    QString nonce;
    const PeerResponse answer = sendToHub(
        *hub, kReservePath, reservationBody(batchId, quantity, vendorId, invoiceId, requestId), vendorId, &nonce);
    if (answer.status == 0) {
        qDebug().noquote() << "SyncService: reserveStockOnHub failed: " + answer.error;
        return false;
    }
    qDebug().noquote() << QStringLiteral("SyncService: Hub reservation response: %1").arg(answer.status);
    if (answer.status != 200) return false;
    // A listener without the shop's key cannot sign: an answer that fails the check approves nothing.
    if (!PeerClient(m_dependencies.hmac, {}).verifyAnswer(answer, nonce, m_dependencies.now())) {
        qDebug() << "SyncService: reserveStockOnHub failed: the hub's answer failed authentication";
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body);
    return doc.isObject() && doc.object().value(QStringLiteral("ok")).toBool(false);
}

void LanMesh::releaseStockOnHub(const QString& batchId, const QString& invoiceId, int quantity, const QString& vendorId,
                                const QString& requestId) {
    std::optional<Peer> hub;
    {
        QMutexLocker lock(&m_fieldMutex);
        if (const auto asked = m_askedHub.constFind(requestId); asked != m_askedHub.constEnd()) hub = asked->first;
        m_askedHub.remove(requestId);
    }
    if (!hub && !m_isLeader.load()) hub = hubPeer();
    if (!hub) return;
    const PeerResponse answer = sendToHub(
        *hub, kReleasePath, reservationBody(batchId, quantity, vendorId, invoiceId, requestId), vendorId, nullptr);
    if (answer.status == 0) {
        qDebug().noquote() << "SyncService: releaseStockOnHub failed (non-fatal): " + answer.error;
        return;
    }
    qDebug().noquote() << QStringLiteral("SyncService: Hub release response: %1").arg(answer.status);
}
