/*
 * Runs this terminal's side of the LAN mesh: the peer server, the UDP sockets that announce it and
 * hear others, and the timers behind presence, election and hub sync. These objects live on one
 * network thread under m_context; other threads reach it through onThread(), which waits, or
 * electSoon(), which does not. Sync ticks go from the hub timer to a small pool. start() checks
 * session, key and address before building anything, and shutdown() takes it all down;
 * m_startMutex keeps the two apart. Peer and hub state is shared under m_fieldMutex, and the
 * running flags are atomic.
 */
#include "services/lan/lan_mesh.h"

#include <QDebug>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include "services/change_sets/change_set_categories.h"
#include "services/lan/lan_mesh_support.h"
#include "services/lan/peer_server.h"

using lan_mesh::isIpv4;
using lan_mesh::kBaseHubSecs;

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QStringList& LanMesh::administrativeCategories() {
    // What a peer's merge refuses from one who is not an active administrator or manager.
    static const QStringList kKeys =
        change_set_categories::keys([](const change_set_categories::Category& c) { return c.peerRestricted; });
    return kKeys;
}

LanMesh::LanMesh(Dependencies dependencies, Options options)
    : m_dependencies(std::move(dependencies)), m_options(std::move(options)), m_crypto(m_dependencies.hmac),
      m_hubStock(HubStock::Dependencies{m_dependencies.database, m_dependencies.now}),
      m_thread(std::make_unique<QThread>()) {
    if (!m_dependencies.interfaces) m_dependencies.interfaces = [] { return QNetworkInterface::allInterfaces(); };
    m_thread->setObjectName(QStringLiteral("lan-network"));
    m_thread->start();
    // Created without a parent, because Qt refuses to move a parented object to another thread.
    // The sockets, timers and server become its children.
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    m_pool.setMaxThreadCount(4);
}

LanMesh::~LanMesh() {
    shutdown();
    // The context is deleted on its own thread, so this must come before quit(): the blocking call
    // needs that thread's event loop still running.
    onThread([this] { delete m_context; });
    m_thread->quit();
    m_thread->wait();
}

// Returns when the work is done, so callers may capture locals by reference. On the network thread
// itself the work is called directly, since a blocking queued call to one's own thread deadlocks.
// The caller must not hold m_fieldMutex when the work takes it.
void LanMesh::onThread(std::function<void()> work) const {
    if (QThread::currentThread() == m_thread.get()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::BlockingQueuedConnection);
}

void LanMesh::runOnPool(std::function<void()> work) {
    m_pool.start([work = std::move(work)] {
        // An exception that left a pool task would end the program, so a failed step is logged and
        // dropped.
        try {
            work();
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] background step failed: ") +
                                      QString::fromUtf8(e.what());
        }
    });
}

void LanMesh::electSoon() {
    if (!m_started.load()) return;
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            // Calls that come while the timer runs are absorbed: three within one delay give one
            // election, timed from the first. The timer is null once the LAN side is down, and is
            // tested on the thread that creates and deletes it.
            if (m_electTimer && !m_electTimer->isActive()) m_electTimer->start(m_options.secondMs);
        },
        Qt::QueuedConnection);
}

void LanMesh::notify(Change change) const {
    if (m_dependencies.changed) m_dependencies.changed(change);
}

// ---- start, pause, resume, shutdown ----

bool LanMesh::start() {
    // Held to the end, so a second caller waits and then finds the LAN side started, and
    // shutdown() cannot cut into a half-done start.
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
    if (session.terminalId.isEmpty()) {
        qDebug() << "SyncService: [LAN SYNC] No terminal key; the LAN side stays off.";
        return false;
    }
    dropUserCursors();
    const QList<QNetworkInterface> interfaces = m_dependencies.interfaces();
    QString address = m_options.address;
    if (address.isEmpty()) address = selectBestLocalIp(interfaces).value_or(QString());
    if (address.isEmpty() || !isIpv4(address)) {
        qDebug().noquote() << "SyncService: [LAN SYNC] No IPv4 LAN address; the LAN side stays off.";
        return false;
    }
    const QString broadcast = m_options.broadcast.isEmpty() ? broadcastFor(address, interfaces) : m_options.broadcast;
    {
        // Released before onThread() below: startOnThread() reads the address under this mutex,
        // and holding it across the blocking call would stop both threads.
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

// Runs on the network thread. On failure it returns with some objects already made; start() then
// calls stopOnThread(), which accepts those still null.
bool LanMesh::startOnThread() {
    const QString address = localIp();
    // The vendor is asked for through the session at each call, not captured once here.
    PeerServer::Checks checks{[this] { return m_dependencies.session().vendorId; }, m_dependencies.now, true};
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
    // The tick runs on the pool, so a slow sync does not hold up datagrams and timers on this
    // thread.
    QObject::connect(m_hubTimer, &QTimer::timeout, m_context, [this] { runOnPool([this] { onSyncTimerTick(); }); });

    m_loneTimer = new QTimer(m_context);
    m_loneTimer->setSingleShot(true);
    QObject::connect(m_loneTimer, &QTimer::timeout, m_context, [this] {
        bool heardNobody = false;
        {
            QMutexLocker lock(&m_fieldMutex);
            heardNobody = m_peers.isEmpty();
        }
        if (heardNobody) reelectLeader();
    });

    m_electTimer = new QTimer(m_context);
    m_electTimer->setSingleShot(true);
    QObject::connect(m_electTimer, &QTimer::timeout, m_context, [this] {
        cleanupPeers();
        reelectLeader();
    });

    m_started.store(true);
    m_upSinceMs.store(lan_mesh::steadyMs());
    startTimers();
    // Heard at once, not an interval later: the others elect with this counter from the start.
    broadcastPresence();
    // One second past the first presence interval, to give others time to be heard: with
    // presenceSecs 5 and secondMs 1000 it fires after 6000 ms. If a peer is known by then, it
    // leaves the election to the other timers.
    m_loneTimer->start((m_options.presenceSecs + 1) * m_options.secondMs);
    scheduleNextSync();
    return true;
}

void LanMesh::startTimers() {
    if (m_presenceTimer) m_presenceTimer->start(m_options.presenceSecs * m_options.secondMs);
    if (m_maintenanceTimer) m_maintenanceTimer->start(m_options.maintenanceSecs * m_options.secondMs);
}

// The lone and election timers are left alone, so a pause does not cancel an election already due.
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
    delete m_loneTimer;
    delete m_electTimer;
    // Nulled so that an election request still queued, or a second stop, finds nothing to touch.
    m_presenceTimer = m_maintenanceTimer = m_hubTimer = m_loneTimer = m_electTimer = nullptr;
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

// The order matters: the network thread's objects go first, so the hub timer adds no more ticks,
// then the pool drains, and the shared state is cleared last, when that work can no longer write
// to it. Harmless when nothing was started.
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
        m_hubTerminalId.reset();
        m_hubUserId.reset();
        m_localIp.clear();
        m_startedFor.clear();
        m_awaiting.clear();
        m_handedFrom.clear();
        m_handedOverTo.clear();
    }
    m_lanPort.store(0);
    m_isLeader.store(false);
    m_settled.store(false);
}

// Takes the LAN side down without restarting it; the new user needs another start(). The id is
// copied out because shutdown() locks the same mutex.
void LanMesh::onSessionChanged() {
    QString startedFor;
    {
        QMutexLocker lock(&m_fieldMutex);
        startedFor = m_startedFor;
    }
    if (!m_started.load() || m_dependencies.session().userId == startedFor) return;
    qDebug() << "SyncService: [LAN SYNC] The signed-in user changed; the LAN side goes down.";
    shutdown();
}

void LanMesh::pauseNetworkActivity() {
    // The exchange lets one of two simultaneous callers through. Sockets and server stay open
    // during a pause, so peers can still reach this terminal.
    if (!m_started.load() || m_paused.exchange(true)) return;
    qDebug() << "SyncService: Pausing network activity/timers.";
    onThread([this] { stopTimers(); });
}

void LanMesh::resumeNetworkActivity() {
    if (!m_started.load() || !m_paused.load()) return;
    m_paused.store(false);
    qDebug() << "SyncService: Resuming network activity/timers.";
    m_hubIntervalSecs.store(kBaseHubSecs);
    // startTimers() does not arm the hub timer, hence the separate scheduleNextSync().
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

// Each hub getter locks for itself, so values from separate calls may belong to different hubs if
// an election falls between them.
std::optional<QString> LanMesh::hubTerminalId() const {
    QMutexLocker lock(&m_fieldMutex);
    return m_hubTerminalId;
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
