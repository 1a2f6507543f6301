#include "services/lan/lan_mesh.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <algorithm>

#include "services/lan/peer_client.h"
#include "services/lan/peer_server.h"
#include "services/sync/sync_service.h"
#include "utils/app_exception.h"
#include "utils/preferences.h"

namespace {

constexpr int kBaseHubSecs = 30;
constexpr int kMaxHubSecs = 120;
// The next pull and push ask again for this long before the cursor, so a row written in the
// cursor's own moments still comes.
constexpr int kCursorOverlapSecs = 120;
const QString kChangesPrefix = QStringLiteral("/sync/changes/");
const QString kReservePath = QStringLiteral("/reserve");
const QString kReleasePath = QStringLiteral("/release");
// How long a reservation remembers the hub it was asked of, for its release.
constexpr int kAskedHubSecs = 600;

QByteArray quoted(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray boolText(bool value) { return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); }

QDateTime firstPullSince() { return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime); }

bool isIpv4(const QString& text) {
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol;
}

} // namespace

const QStringList& LanMesh::administrativeCategories() {
    static const QStringList kKeys{
        QStringLiteral("users"),
        QStringLiteral("vendors"),
        QStringLiteral("bankAccounts"),
        QStringLiteral("salaryStructures"),
        QStringLiteral("payrollRuns"),
        QStringLiteral("paySlips"),
        QStringLiteral("staffLeaveBalances"),
        QStringLiteral("salaryAdvances"),
        QStringLiteral("accounts"),
    };
    return kKeys;
}

LanMesh::LanMesh(Dependencies dependencies, Options options)
    : m_dependencies(std::move(dependencies)), m_options(std::move(options)), m_crypto(m_dependencies.hmac),
      m_hubStock(HubStock::Dependencies{m_dependencies.database, m_dependencies.now}),
      m_thread(std::make_unique<QThread>()) {
    if (!m_dependencies.interfaces) m_dependencies.interfaces = [] { return QNetworkInterface::allInterfaces(); };
    m_thread->setObjectName(QStringLiteral("lan-network"));
    m_thread->start();
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    m_pool.setMaxThreadCount(4);
}

LanMesh::~LanMesh() {
    shutdown();
    onThread([this] { delete m_context; });
    m_thread->quit();
    m_thread->wait();
}

void LanMesh::onThread(std::function<void()> work) const {
    if (QThread::currentThread() == m_thread.get()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::BlockingQueuedConnection);
}

void LanMesh::runOnPool(std::function<void()> work) {
    m_pool.start([work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] background step failed: ") +
                                      QString::fromUtf8(e.what());
        }
    });
}

void LanMesh::notify(Change change) const {
    if (m_dependencies.changed) m_dependencies.changed(change);
}

// ---- start, pause, resume, shutdown ----

bool LanMesh::start() {
    QMutexLocker startLock(&m_startMutex);
    if (m_started.load()) return true;
    const Session session = m_dependencies.session();
    if (session.userId.isEmpty() || session.vendorId.isEmpty()) {
        qDebug() << "SyncService: [LAN SYNC] Nobody of a shop is signed in; the LAN side stays off.";
        return false;
    }
    if (!m_crypto.hasKey()) {
        qDebug() << "SyncService: [LAN SYNC] No shop key; the LAN side stays off.";
        return false;
    }
    const QList<QNetworkInterface> interfaces = m_dependencies.interfaces();
    QString address = m_options.address;
    if (address.isEmpty()) address = selectBestLocalIp(interfaces).value_or(QString());
    if (address.isEmpty() || !isIpv4(address)) {
        qDebug().noquote() << "SyncService: [LAN SYNC] No IPv4 LAN address; the LAN side stays off.";
        return false;
    }
    const QString broadcast = m_options.broadcast.isEmpty() ? broadcastFor(address, interfaces) : m_options.broadcast;
    {
        QMutexLocker lock(&m_fieldMutex);
        m_localIp = address;
        m_broadcast = broadcast;
        m_startedFor = session.userId;
    }
    m_hubIntervalSecs.store(kBaseHubSecs);
    m_paused.store(false);
    bool ok = false;
    onThread([&] {
        ok = startOnThread();
        if (!ok) stopOnThread();
    });
    if (!ok) {
        QMutexLocker lock(&m_fieldMutex);
        m_localIp.clear();
        m_startedFor.clear();
        m_lanPort.store(0);
        return false;
    }
    qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] Serving on %1:%2, announcing to %3")
                              .arg(address)
                              .arg(m_lanPort.load())
                              .arg(broadcast);
    return true;
}

bool LanMesh::startOnThread() {
    const QString address = localIp();
    PeerServer::Checks checks{[this] { return m_dependencies.session().vendorId; }, m_dependencies.now};
    m_server = new PeerServer(m_dependencies.hmac, std::move(checks), m_context);
    installRoutes(*m_server);
    const quint16 port = m_server->listenOn(QHostAddress(address));
    if (port == 0) {
        qDebug().noquote() << "SyncService: [LAN SYNC] The peer server cannot listen on" << address;
        return false;
    }
    m_lanPort.store(port);

    m_receiver = new QUdpSocket(m_context);
    if (!m_receiver->bind(QHostAddress::AnyIPv4, m_options.udpPort,
                          QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        qDebug().noquote() << "SyncService: [LAN SYNC] Cannot listen on UDP port" << m_options.udpPort << ":"
                           << m_receiver->errorString();
        return false;
    }
    QObject::connect(m_receiver, &QUdpSocket::readyRead, m_context, [this] { readDatagrams(); });

    // Datagrams leave from the address they announce.
    m_sender = new QUdpSocket(m_context);
    if (!m_sender->bind(QHostAddress(address), 0)) {
        qDebug().noquote() << "SyncService: [LAN SYNC] Cannot send from" << address << ":" << m_sender->errorString();
        return false;
    }

    m_presenceTimer = new QTimer(m_context);
    QObject::connect(m_presenceTimer, &QTimer::timeout, m_context, [this] { broadcastPresence(); });
    m_maintenanceTimer = new QTimer(m_context);
    QObject::connect(m_maintenanceTimer, &QTimer::timeout, m_context, [this] {
        cleanupPeers();
        reelectLeader();
    });
    m_hubTimer = new QTimer(m_context);
    m_hubTimer->setSingleShot(true);
    QObject::connect(m_hubTimer, &QTimer::timeout, m_context, [this] { runOnPool([this] { onSyncTimerTick(); }); });

    m_started.store(true);
    startTimers();
    scheduleNextSync();
    return true;
}

void LanMesh::startTimers() {
    if (m_presenceTimer) m_presenceTimer->start(m_options.presenceSecs * m_options.secondMs);
    if (m_maintenanceTimer) m_maintenanceTimer->start(m_options.maintenanceSecs * m_options.secondMs);
}

void LanMesh::stopTimers() {
    if (m_presenceTimer) m_presenceTimer->stop();
    if (m_maintenanceTimer) m_maintenanceTimer->stop();
    if (m_hubTimer) m_hubTimer->stop();
}

void LanMesh::stopOnThread() {
    stopTimers();
    delete m_presenceTimer;
    delete m_maintenanceTimer;
    delete m_hubTimer;
    m_presenceTimer = m_maintenanceTimer = m_hubTimer = nullptr;
    if (m_receiver) m_receiver->close();
    delete m_receiver;
    m_receiver = nullptr;
    if (m_sender) m_sender->close();
    delete m_sender;
    m_sender = nullptr;
    // Stops listening, cuts the open connections and waits for the routes still running.
    delete m_server;
    m_server = nullptr;
}

void LanMesh::shutdown() {
    QMutexLocker startLock(&m_startMutex);
    m_started.store(false);
    m_paused.store(false);
    onThread([this] { stopOnThread(); });
    m_pool.waitForDone();
    {
        QMutexLocker lock(&m_fieldMutex);
        m_peers.clear();
        m_peerOrder.clear();
        m_peerLastSeen.clear();
        m_hubIp.reset();
        m_localIp.clear();
        m_startedFor.clear();
    }
    m_lanPort.store(0);
    m_isLeader.store(false);
}

void LanMesh::onSessionChanged() {
    QString startedFor;
    {
        QMutexLocker lock(&m_fieldMutex);
        startedFor = m_startedFor;
    }
    if (!m_started.load() || m_dependencies.session().userId == startedFor) return;
    qDebug() << "SyncService: [LAN SYNC] The signed-in user changed; the LAN side goes down.";
    shutdown();
    QMutexLocker lock(&m_fieldMutex);
    m_hubUserId.reset();
}

void LanMesh::pauseNetworkActivity() {
    if (!m_started.load() || m_paused.exchange(true)) return;
    qDebug() << "SyncService: Pausing network activity/timers.";
    onThread([this] { stopTimers(); });
}

void LanMesh::resumeNetworkActivity() {
    if (!m_started.load() || !m_paused.load()) return;
    m_paused.store(false);
    qDebug() << "SyncService: Resuming network activity/timers.";
    m_hubIntervalSecs.store(kBaseHubSecs);
    onThread([this] {
        startTimers();
        scheduleNextSync();
    });
}

// ---- state ----

QList<QPair<QString, LanMesh::Peer>> LanMesh::activePeers() const {
    QMutexLocker lock(&m_fieldMutex);
    QList<QPair<QString, Peer>> out;
    for (const QString& id : m_peerOrder) out.append({id, m_peers.value(id)});
    return out;
}

std::optional<QString> LanMesh::hubUserId() const {
    QMutexLocker lock(&m_fieldMutex);
    return m_hubUserId;
}

std::optional<QString> LanMesh::hubIp() const {
    QMutexLocker lock(&m_fieldMutex);
    return m_hubIp;
}

QString LanMesh::localIp() const {
    QMutexLocker lock(&m_fieldMutex);
    return m_localIp;
}

QList<int> LanMesh::armedHubIntervals() const {
    QMutexLocker lock(&m_fieldMutex);
    return m_armed;
}

// ---- presence ----

QByteArray LanMesh::presenceJson() const {
    const Session s = m_dependencies.session();
    const QDateTime now = m_dependencies.now();
    QByteArray json = "{\"type\":\"presence\"";
    json += ",\"userId\":" + quoted(s.userId);
    json += ",\"userName\":" + quoted(s.userName);
    json += ",\"vendorId\":" + quoted(s.vendorId);
    json += ",\"port\":" + QByteArray::number(m_lanPort.load());
    json += ",\"ip\":" + quoted(localIp());
    json += ",\"isLeader\":" + boolText(m_isLeader.load());
    json += ",\"lastCloudSync\":null";
    json += ",\"isCloudSyncEligible\":" + boolText(!s.userId.isEmpty());
    json += ",\"role\":" + quoted(s.role);
    json += ",\"ts\":" + quoted(lan::timestampText(now));
    json += ",\"nonce\":" + quoted(lan::newNonce());
    json += '}';
    return json;
}

QByteArray LanMesh::syncRequestJson() const {
    const Session s = m_dependencies.session();
    QByteArray json = "{\"type\":\"sync_request\"";
    json += ",\"vendorId\":" + quoted(s.vendorId);
    json += ",\"fromUserId\":" + quoted(s.userId);
    json += ",\"ts\":" + quoted(lan::timestampText(m_dependencies.now()));
    json += ",\"nonce\":" + quoted(lan::newNonce());
    json += '}';
    return json;
}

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

void LanMesh::broadcastPeerSyncRequest() {
    if (!m_started.load()) return;
    m_hubIntervalSecs.store(kBaseHubSecs);
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            scheduleNextSync();
            if (m_sender) send(syncRequestJson());
        },
        Qt::QueuedConnection);
}

void LanMesh::readDatagrams() {
    while (m_receiver && m_receiver->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_receiver->receiveDatagram(64 * 1024);
        if (datagram.isValid()) handleDatagram(datagram.data(), datagram.senderAddress());
    }
}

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
        if (s.vendorId.isEmpty() || o.value(QStringLiteral("vendorId")).toString() != s.vendorId) return;
        const QDateTime now = m_dependencies.now();
        const QString stamp = o.value(QStringLiteral("ts")).toString();
        const QString nonce = o.value(QStringLiteral("nonce")).toString();
        if (nonce.isEmpty() || !lan::isFresh(stamp, now)) return;
        const QString source = QHostAddress(sender.toIPv4Address()).toString();
        const bool isPresence = type == QStringLiteral("presence");
        if (isPresence) {
            const QJsonValue ip = o.value(QStringLiteral("ip"));
            if (!ip.isString() || ip.toString() != source || sender.toIPv4Address() == 0) return;
        }
        if (!m_datagramNonces.accept(nonce, *lan::parseTimestamp(stamp), now)) return;

        // This terminal's own broadcasts come back to it: only another counter's datagram says
        // that the terminal is at the shop.
        if (m_dependencies.markPresentLocally && source != localIp()) runOnPool(m_dependencies.markPresentLocally);

        if (isPresence) {
            const QJsonValue userValue = o.value(QStringLiteral("userId"));
            const QJsonValue roleValue = o.value(QStringLiteral("role"));
            if (!userValue.isNull() && !userValue.isUndefined() && !userValue.isString())
                throw AppException(QStringLiteral("\"userId\" is not text"));
            if (!roleValue.isNull() && !roleValue.isUndefined() && !roleValue.isString())
                throw AppException(QStringLiteral("\"role\" is not text"));
            const QString userId = userValue.toString();
            if (userId.isEmpty() || userId == s.userId) return;
            Peer peer;
            peer.host = source;
            peer.port = o.value(QStringLiteral("port")).toInt();
            peer.ip = o.value(QStringLiteral("ip")).toString();
            peer.isLeader = o.value(QStringLiteral("isLeader")).toBool(false);
            peer.userName = o.value(QStringLiteral("userName")).toString();
            peer.isCloudSyncEligible = o.value(QStringLiteral("isCloudSyncEligible")).toBool(false);
            peer.role = roleValue.toString().toLower();
            bool isNew = false;
            {
                QMutexLocker lock(&m_fieldMutex);
                isNew = !m_peers.contains(userId);
                if (isNew) m_peerOrder.append(userId);
                m_peers.insert(userId, peer);
                m_peerLastSeen.insert(userId, now);
            }
            notify(Change::peers);
            if (isNew && !m_paused.load()) runOnPool([this, userId, peer] { syncWithPeer(userId, peer); });
        } else if (type == QStringLiteral("sync_request")) {
            const QString from = o.value(QStringLiteral("fromUserId")).toString();
            if (from != s.userId && !m_paused.load()) {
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

void LanMesh::cleanupPeers() {
    const QDateTime now = m_dependencies.now();
    QStringList removed;
    {
        QMutexLocker lock(&m_fieldMutex);
        for (auto it = m_peerLastSeen.begin(); it != m_peerLastSeen.end();) {
            if (it.value().secsTo(now) > m_options.peerTimeoutSecs) {
                removed.append(it.key());
                m_peers.remove(it.key());
                m_peerOrder.removeAll(it.key());
                it = m_peerLastSeen.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const QString& id : std::as_const(removed))
        qDebug().noquote() << "SyncService: [LAN SYNC] Peer " + id + " timed out and removed.";
    if (!removed.isEmpty()) notify(Change::peers);
}

void LanMesh::reelectLeader() {
    struct Candidate {
        QString userId;
        QString ip;
        bool eligible = false;
    };
    const Session s = m_dependencies.session();
    bool changed = false;
    bool leader = false;
    QString hubUser;
    QString hubAddress;
    {
        QMutexLocker lock(&m_fieldMutex);
        if (m_localIp.isEmpty()) return;
        std::vector<Candidate> candidates{{s.userId, m_localIp, !s.userId.isEmpty()}};
        for (const QString& id : std::as_const(m_peerOrder)) {
            const Peer& p = m_peers[id];
            // Only IPv4 addresses are elected.
            if (!p.ip.isEmpty() && isIpv4(p.ip)) candidates.push_back({id, p.ip, p.isCloudSyncEligible});
        }
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.eligible != b.eligible) return a.eligible;
            return compareIps(a.ip, b.ip) < 0;
        });
        const Candidate& hub = candidates.front();
        leader = hub.userId == s.userId;
        m_hubUserId = hub.userId;
        m_hubIp = hub.ip;
        hubUser = hub.userId;
        hubAddress = hub.ip;
        changed = m_isLeader.exchange(leader) != leader;
    }
    if (!changed) return;
    qDebug().noquote() << "SyncService: Leader changed — hub: " + hubUser + " (" + hubAddress +
                              "), isLeader: " + (leader ? "true" : "false");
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

std::optional<QString> LanMesh::selectBestLocalIp(const QList<QNetworkInterface>& interfaces) {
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

QString LanMesh::broadcastFor(const QString& address, const QList<QNetworkInterface>& interfaces) {
    const QHostAddress ip(address);
    for (const QNetworkInterface& iface : interfaces)
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.prefixLength() < 0) continue;
            if (!ip.isInSubnet(entry.ip(), entry.prefixLength())) continue;
            if (!entry.broadcast().isNull()) return entry.broadcast().toString();
            // A loopback network has no broadcast of its own: the top of its range is one.
            const quint32 mask = entry.prefixLength() == 0 ? 0 : ~quint32(0) << (32 - entry.prefixLength());
            return QHostAddress((ip.toIPv4Address() & mask) | ~mask).toString();
        }
    return QStringLiteral("255.255.255.255");
}

// ---- the peer interface ----

bool LanMesh::isUnrestricted(const QString& userId) const {
    if (userId.isEmpty() || !m_dependencies.peerUser) return false;
    const auto user = m_dependencies.peerUser(userId);
    if (!user) return false;
    const QString role = user->role.toLower();
    return user->vendorId == m_dependencies.session().vendorId && user->isActive && !user->isBlocked &&
           (role == QStringLiteral("admin") || role == QStringLiteral("manager"));
}

QJsonObject LanMesh::withoutAdministrative(QJsonObject changes, const QString& senderUserId) const {
    if (isUnrestricted(senderUserId)) return changes;
    for (const QString& key : administrativeCategories()) {
        if (!changes.contains(key)) continue;
        changes.remove(key);
        qDebug().noquote() << "SyncService: [LAN SYNC] Dropped \"" + key + "\" from peer " + senderUserId +
                                  ", whose user may not send it";
    }
    return changes;
}

void LanMesh::installRoutes(PeerServer& server) {
    server.route(
        "GET", QStringLiteral("/status"),
        [](const PeerRequest&) {
            return PeerAnswer{200, "application/json", R"({"status":"online"})", false, {}};
        },
        false);
    server.route(
        "GET", kChangesPrefix,
        [this](const PeerRequest& r) {
            // Taken before the change set is built: the puller's next cursor, so nothing written
            // while it is built is skipped.
            const QString stamp = lan::timestampText(m_dependencies.now());
            try {
                const auto since = lan::parseTimestamp(r.path.mid(kChangesPrefix.size()));
                if (!since) throw AppException(QStringLiteral("the since time is not a date-time"));
                const ChangeSet changes = m_dependencies.sync->getChangesSince(*since, !isUnrestricted(r.peerUserId));
                const auto sealed = m_crypto.seal(changes.json);
                if (!sealed) throw AppException(QStringLiteral("the change set cannot be sealed"));
                return PeerAnswer{200, "application/octet-stream", *sealed, true, stamp};
            } catch (const std::exception& e) {
                return PeerAnswer{500, "text/plain", QByteArray("Sync error: ") + e.what(), false, {}};
            }
        },
        true);
    server.route(
        "POST", QStringLiteral("/sync/push"),
        [this](const PeerRequest& r) {
            try {
                const auto plain = m_crypto.open(r.body);
                if (!plain) throw AppException(QStringLiteral("the body does not decrypt"));
                const QJsonDocument doc = QJsonDocument::fromJson(*plain);
                if (!doc.isObject()) throw AppException(QStringLiteral("the body is not a change set"));
                m_dependencies.sync->applyChangesFrom(withoutAdministrative(doc.object(), r.peerUserId),
                                                      MergeSource::peer(r.peerUserId), false);
                return PeerAnswer{200, "text/plain", "OK", false, {}};
            } catch (const std::exception& e) {
                return PeerAnswer{500, "text/plain", QByteArray("Push error: ") + e.what(), false, {}};
            }
        },
        true);
    // On the pool: a reservation waits for the database, never the presence.
    server.route(
        "POST", kReservePath, [this](const PeerRequest& r) { return m_hubStock.reserve(r); }, true);
    server.route(
        "POST", kReleasePath, [this](const PeerRequest& r) { return m_hubStock.release(r); }, true);
}

// ---- stock reservations on the hub ----

std::optional<LanMesh::Peer> LanMesh::hubPeer() const {
    QMutexLocker lock(&m_fieldMutex);
    if (!m_hubUserId) return std::nullopt;
    const auto it = m_peers.constFind(*m_hubUserId);
    if (it == m_peers.constEnd() || it->host.isEmpty() || it->port <= 0) return std::nullopt;
    return *it;
}

namespace {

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

bool LanMesh::reserveStockOnHub(const QString& batchId, const QString& invoiceId, int quantity, const QString& vendorId,
                                const QString& requestId) {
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

// ---- the passes ----

QString LanMesh::cursorKey(const QString& peerUserId) {
    return kCursorPrefix + QString::fromLatin1(QUrl::toPercentEncoding(peerUserId));
}

QDateTime LanMesh::pullSince(const QString& peerUserId) const {
    const auto stored =
        m_dependencies.preferences ? m_dependencies.preferences->getString(cursorKey(peerUserId)) : std::nullopt;
    const auto cursor = stored ? lan::parseTimestamp(*stored) : std::nullopt;
    if (!cursor) return firstPullSince();
    return cursor->addSecs(-kCursorOverlapSecs);
}

bool LanMesh::syncWithPeer(const QString& peerUserId, const Peer& peer) {
    try {
        if (!m_dependencies.sync) throw AppException(QStringLiteral("no sync engine"));
        const Session s = m_dependencies.session();
        QUrl base;
        base.setScheme(QStringLiteral("http"));
        base.setHost(peer.host);
        base.setPort(peer.port);
        const QDateTime since = pullSince(peerUserId);
        const bool first = since == firstPullSince();
        const QString sinceText = lan::timestampText(since);
        qDebug().noquote() << "SyncService: [LAN SYNC] Requesting changes from peer " + peerUserId + " since " +
                                  sinceText;
        PeerClient::Limits limits;
        limits.connectMs = m_options.connectLimitMs;
        const PeerClient client(m_dependencies.hmac, limits);
        PeerClient::Call pull;
        pull.method = "GET";
        pull.base = base;
        pull.path = kChangesPrefix + sinceText;
        pull.vendorId = s.vendorId;
        pull.peerUserId = s.userId;
        pull.peerRole = s.role;
        pull.now = m_dependencies.now();
        QString nonce;
        const PeerResponse answer = client.send(pull, &nonce);
        if (answer.status == 0) throw AppException(answer.error);

        bool pulled = false;
        bool gotData = false;
        QString cursor;
        if (answer.status == 200) {
            const auto plain =
                client.verifyAnswer(answer, nonce, m_dependencies.now()) ? m_crypto.open(answer.body) : std::nullopt;
            if (!plain) {
                qDebug().noquote() << "SyncService: [LAN SYNC] Peer " + peerUserId +
                                          " response failed authentication — rejecting (possible spoofed peer).";
                return false;
            }
            const QJsonDocument doc = QJsonDocument::fromJson(*plain);
            if (!doc.isObject()) throw AppException(QStringLiteral("the change set is not a JSON object"));
            const QJsonObject changes = withoutAdministrative(doc.object(), peerUserId);
            for (auto it = changes.begin(); it != changes.end(); ++it)
                if (it.value().isArray() && !it.value().toArray().isEmpty()) gotData = true;
            qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] Received %1 change categories from peer %2")
                                      .arg(changes.size())
                                      .arg(peerUserId);
            m_dependencies.sync->applyChangesFrom(changes, MergeSource::peer(peerUserId), first);
            pulled = true;
            cursor = QString::fromUtf8(answer.timestamp);
        } else {
            qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] Peer %1 returned status %2")
                                      .arg(peerUserId)
                                      .arg(answer.status);
        }

        const ChangeSet mine = m_dependencies.sync->getChangesSince(since, !isUnrestricted(peerUserId));
        if (!mine.isEmpty()) {
            qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] Pushing %1 categories to peer %2")
                                      .arg(mine.categories.size())
                                      .arg(peerUserId);
            const auto sealed = m_crypto.seal(mine.json);
            if (!sealed) throw AppException(QStringLiteral("the change set cannot be sealed"));
            PeerClient::Call push;
            push.method = "POST";
            push.base = base;
            push.path = QStringLiteral("/sync/push");
            push.body = *sealed;
            push.contentType = "application/octet-stream";
            push.vendorId = s.vendorId;
            push.peerUserId = s.userId;
            push.now = m_dependencies.now();
            const PeerResponse pushed = client.send(push);
            if (pushed.status == 0) throw AppException(pushed.error);
            qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] Peer %1 push response: %2")
                                      .arg(peerUserId)
                                      .arg(pushed.status);
        }
        if (pulled && m_dependencies.preferences) m_dependencies.preferences->setString(cursorKey(peerUserId), cursor);
        return gotData || !mine.isEmpty();
    } catch (const std::exception& e) {
        qDebug().noquote() << "SyncService: [LAN SYNC] Peer " + peerUserId +
                                  " connection failed: " + QString::fromUtf8(e.what());
        return false;
    }
}

void LanMesh::syncWithPeers() {
    if (m_paused.load()) return;
    QStringList ids;
    {
        QMutexLocker lock(&m_fieldMutex);
        ids = m_peerOrder;
    }
    if (ids.isEmpty()) return;
    bool expected = false;
    if (!m_isLanSyncing.compare_exchange_strong(expected, true)) return;
    qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] Syncing with %1 peers").arg(ids.size());
    notify(Change::pass);
    for (const QString& id : std::as_const(ids)) {
        std::optional<Peer> peer;
        {
            QMutexLocker lock(&m_fieldMutex);
            if (m_peers.contains(id)) peer = m_peers.value(id);
        }
        if (peer) syncWithPeer(id, *peer);
    }
    m_isLanSyncing.store(false);
    m_dependencies.sync->refreshSyncStatus(false);
    notify(Change::pass);
}

bool LanMesh::syncWithHub() {
    if (m_paused.load() || m_isLeader.load()) return false;
    std::optional<QPair<QString, Peer>> hub;
    {
        QMutexLocker lock(&m_fieldMutex);
        if (m_hubUserId && m_peers.contains(*m_hubUserId)) hub = qMakePair(*m_hubUserId, m_peers.value(*m_hubUserId));
    }
    if (!hub) return false;
    bool expected = false;
    if (!m_isLanSyncing.compare_exchange_strong(expected, true)) return false;
    qDebug().noquote() << "SyncService: [LAN SYNC] Initiating sync with hub (" + hub->second.ip + ")";
    notify(Change::pass);
    const bool result = syncWithPeer(hub->first, hub->second);
    m_isLanSyncing.store(false);
    m_dependencies.sync->refreshSyncStatus(false);
    notify(Change::pass);
    return result;
}

void LanMesh::scheduleNextSync() {
    if (!m_hubTimer) return;
    m_hubTimer->stop();
    if (!m_started.load() || m_paused.load()) return;
    const int secs = m_hubIntervalSecs.load();
    {
        QMutexLocker lock(&m_fieldMutex);
        m_armed.append(secs);
        if (m_armed.size() > 64) m_armed.removeFirst();
    }
    m_hubTimer->start(secs * m_options.secondMs);
}

void LanMesh::onSyncTimerTick() {
    if (!m_started.load() || m_paused.load()) return;
    const bool success = !m_isLeader.load() && hubIp().has_value() && syncWithHub();
    const int next = success ? kBaseHubSecs : std::clamp(m_hubIntervalSecs.load() * 2, kBaseHubSecs, kMaxHubSecs);
    m_hubIntervalSecs.store(next);
    QMetaObject::invokeMethod(
        m_context, [this] { scheduleNextSync(); }, Qt::QueuedConnection);
}
