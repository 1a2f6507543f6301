/*
 * Builds whole shop counters inside one test process and lets a test drive and watch them. A
 * Terminal joins a LanMesh and a SyncService to its own database, clock and session through
 * callbacks, so a test steers them by moving the clock, changing the session under its mutex or
 * setting a flag. Results come back through the recorded merge, the atomic counts and the mesh's
 * list of peers, which a test can poll with eventually. Forger goes round the mesh and puts
 * hand-made datagrams on the same broadcast port. The constructor builds the mesh without starting
 * it, leaving room to add users and set onPresence first.
 */
#pragma once

// Counters of one shop in one process, each with its own folder, database, preferences, clock and
// signed-in user, announcing an address of 127.0.0.0/8 and broadcasting to 127.255.255.255 on a UDP
// port of the test's own, with the LAN timers scaled down and a merge that records what it is given;
// and datagrams of a test's own making.

#include <QElapsedTimer>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QUdpSocket>
#include <atomic>
#include <memory>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "models/user.h"
#include "services/lan/lan_mesh.h"
#include "services/lan/lan_test_support.h"
#include "services/merge/sync_merge.h"
#include "services/sync/sync_service.h"
#include "support/fixtures.h"
#include "utils/app_exception.h"
#include "utils/preferences.h"

namespace lan_tests {

inline const QString kVendor = QStringLiteral("VND-DEMO01");
inline const QString kAdmin = QStringLiteral("USR-ADMIN");
inline const QString kCashier = QStringLiteral("USR-CASHIER");
inline const QString kManager = QStringLiteral("USR-MANAGER");
inline const QString kBroadcast = QStringLiteral("127.255.255.255");

// Waits up to `ms` for `done`; never hangs the run.
template <typename Done>
inline bool eventually(Done done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (done()) return true;
        QThread::msleep(10);
    }
    // One last look once the time is up, so a condition that came true during the final sleep
    // still counts.
    return done();
}

// Binding to port 0 makes the system choose a free port, which is then read back. The probe closes
// on return, so the number is not reserved for the caller.
inline quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

// Asks for the port without sharing, so the bind fails while another socket holds it. The probe
// lets go of it again on return.
inline bool udpPortFree(quint16 port) {
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}

// Stands where the real merge would and writes no rows: it keeps the change sets in the order they
// came, with both flags. The mutex lets a test read the list while another thread is merging.
class RecordingMerge : public SyncMerge {
public:
    struct Applied {
        QJsonObject changes;
        bool fromCloud = false;
        bool skipDelta = false;
    };
    void applyChanges(const QJsonObject& changes, bool fromCloud, bool skipDelta) override {
        QMutexLocker lock(&m_mutex);
        m_applied.append({changes, fromCloud, skipDelta});
    }
    // Returns a copy taken under the lock, so going through it is not disturbed by a change set
    // that arrives meanwhile.
    QList<Applied> applied() const {
        QMutexLocker lock(&m_mutex);
        return m_applied;
    }

private:
    mutable QMutex m_mutex;
    QList<Applied> m_applied;
};

// One counter: its folder, database, preferences, clock, user, engine and mesh.
class Terminal {
public:
    struct Setup {
        QString address;
        QString userId;
        QString role = QStringLiteral("admin");
        quint16 udpPort = 0;
        // An empty key makes keyed() give no HMAC, which is a counter that has no shop key.
        QByteArray key = kShopKey;
        int secondMs = 20;
        int presenceSecs = 5;
        int maintenanceSecs = 15;
        int firstElectionWaitMs = 8000;
        int settleLimitMs = 3000;
        // Goes into the session and into the rows this counter adds. The database is opened for
        // kVendor whatever is set here.
        QString vendorId = kVendor;
        // The mesh knows a counter by it; left empty, the user's id serves, so that a test's
        // counters of different users are told apart by their users.
        QString terminalId;
    };

    // The callbacks below hold `this`, so the mesh and the sync service must not outlive the
    // Terminal's other members.
    explicit Terminal(Setup setup) : m_setup(std::move(setup)) {
        // Has to come before the session is filled, which copies the id: a Setup with just the
        // user USR-CASHIER gets the terminal id USR-CASHIER too.
        if (m_setup.terminalId.isEmpty()) m_setup.terminalId = m_setup.userId;
        session = {m_setup.userId, m_setup.vendorId, m_setup.userId + QStringLiteral(" Name"), m_setup.role,
                   m_setup.terminalId};
        sync = std::make_unique<SyncService>(
            SyncService::Dependencies{[this]() -> std::shared_ptr<AppDatabase> {
                                          // Lets a test make the sync service's database fail to
                                          // open. The mesh's own provider further down does not
                                          // look at this flag.
                                          if (failBuild.load())
                                              throw AppException(QStringLiteral("the database is busy"));
                                          // Shares no ownership: the pointer leads to the member
                                          // `app` but has an empty owner, so dropping it does not
                                          // delete the database.
                                          return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app);
                                      },
                                      [this] {
                                          QMutexLocker lock(&sessionMutex);
                                          return ChangeSetSession{session.vendorId, session.role};
                                      }});
        sync->setMerge(&merge);
        LanMesh::Dependencies d;
        d.session = [this] {
            QMutexLocker lock(&sessionMutex);
            return session;
        };
        d.hmac = keyed(m_setup.key);
        d.now = [this] { return clock.now(); };
        d.preferences = &preferences;
        d.sync = sync.get();
        // Looks in this counter's own users table, so a peer's user must be in that table, for
        // example through addUser, or the answer is nullopt.
        d.peerUser = [this](const QString& id) -> std::optional<LanMesh::PeerUser> {
            const auto row = app.userDao().getUserById(id);
            if (!row) return std::nullopt;
            return LanMesh::PeerUser{row->vendorId, row->role, row->isActive, row->isBlocked};
        };
        // The count goes up before the hook runs, so a hook that reads `attendance` finds its own
        // mark included.
        d.markPresentLocally = [this] {
            attendance.fetch_add(1);
            if (onPresence) onPresence();
        };
        d.database = [this] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app); };
        d.changed = [this](LanMesh::Change c) {
            if (c == LanMesh::Change::peers) peerChanges.fetch_add(1);
            if (c == LanMesh::Change::leader) leaderChanges.fetch_add(1);
        };
        LanMesh::Options o;
        o.address = m_setup.address;
        o.broadcast = kBroadcast;
        o.udpPort = m_setup.udpPort;
        o.secondMs = m_setup.secondMs;
        o.presenceSecs = m_setup.presenceSecs;
        o.maintenanceSecs = m_setup.maintenanceSecs;
        o.firstElectionWaitMs = m_setup.firstElectionWaitMs;
        o.settleLimitMs = m_setup.settleLimitMs;
        o.connectLimitMs = 2000;
        mesh = std::make_unique<LanMesh>(std::move(d), o);
    }
    // Ends the mesh while the session, clock, database and counts its callbacks reach still exist.
    // The sync service it points to goes later, with the other members.
    ~Terminal() { mesh.reset(); }

    // The row carries this counter's vendor and the time of its own clock, so move the clock first
    // if the creation time matters.
    void addUser(const QString& userId, const QString& role, const QString& passwordHash = QStringLiteral("$2b$10$x")) {
        User::CreateArgs args;
        args.userId = userId;
        args.vendorId = m_setup.vendorId;
        args.fullName = userId;
        args.role = role;
        args.passwordHash = passwordHash;
        args.email = userId.toLower() + QStringLiteral("@shop.test");
        app.userDao().upsertUser(UserMapper::toCompanion(User::create(args, clock.now())));
    }
    // Inserts on the connection directly, so the modified time and the synced flag are the test's
    // own and do not come from the counter's clock.
    void addInvoice(const QString& id, const QString& customer, const QDateTime& modified, bool synced = false) {
        InvoicesCompanion inv;
        inv.invoiceId = id;
        inv.vendorId = m_setup.vendorId;
        inv.customerName = customer;
        inv.lastModifiedAt = modified;
        inv.isSynced = synced;
        sql::insert(app.connection(), inv);
    }
    void signOut() {
        {
            QMutexLocker lock(&sessionMutex);
            session = {};
        }
        // Told after the inner block has released sessionMutex: the mesh reads the session through
        // a callback that locks the same mutex, which is not recursive, so holding it here could
        // deadlock.
        mesh->onSessionChanged();
    }
    QStringList peerIds() const {
        QStringList ids;
        for (const auto& [id, peer] : mesh->activePeers()) ids << id;
        return ids;
    }
    // Gives a copy of the entry, which stays usable after the mesh's list has changed; nullopt
    // when the id is not among the active peers.
    std::optional<LanMesh::Peer> peer(const QString& id) const {
        for (const auto& [key, p] : mesh->activePeers())
            if (key == id) return p;
        return std::nullopt;
    }
    QString address() const { return m_setup.address; }
    QString terminalId() const { return m_setup.terminalId; }

    // Declared before `app` and `preferences`, which take its path when they are built, and
    // therefore destroyed after them.
    TempFolder folder;
    SharedClock clock;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; }};
    Preferences preferences{folder.path()};
    QMutex sessionMutex;
    // Guarded by sessionMutex. Whoever changes it calls the mesh's onSessionChanged afterwards, as
    // signOut does.
    LanMesh::Session session;
    RecordingMerge merge;
    std::atomic<bool> failBuild{false};
    std::atomic<int> attendance{0};
    // Runs with every mark the mesh asks for; set before the mesh starts.
    std::function<void()> onPresence;
    std::atomic<int> peerChanges{0};
    std::atomic<int> leaderChanges{0};
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<LanMesh> mesh;

private:
    Setup m_setup;
};

// Sends datagrams of its own making from a chosen loopback address.
class Forger {
public:
    // The datagrams leave from `from`, which need not match the ip written inside them, so a test
    // can make the two disagree.
    Forger(const QString& from, quint16 port) : m_port(port) { m_socket.bind(QHostAddress(from), 0); }
    void send(const QByteArray& bytes) { m_socket.writeDatagram(bytes, QHostAddress(kBroadcast), m_port); }

    // The counter's terminal key is the user's id unless one is given; "-" leaves the key out.
    static QByteArray presence(const QString& userId, const QString& ip, const QDateTime& at, bool eligible = true,
                               const QString& nonce = lan::newNonce(), const QString& terminalId = QString()) {
        const QString key = terminalId.isEmpty() ? userId : terminalId;
        const QString keyField =
            key == QStringLiteral("-") ? QString() : QStringLiteral(R"(,"terminalId":"%1")").arg(key);
        // The multi-argument arg() fills the places by number in one pass, so %7 may stand before
        // %5. Values go in unescaped and must hold no quotes. The sender is made to claim that it
        // leads.
        return QStringLiteral(R"({"type":"presence","userId":"%1","userName":"Forged","vendorId":"%2","port":9,)"
                              R"("ip":"%3","isLeader":true,"lastCloudSync":null,"isCloudSyncEligible":%4,)"
                              R"("role":"ADMIN"%7,"ts":"%5","nonce":"%6"})")
            .arg(userId, kVendor, ip, eligible ? QStringLiteral("true") : QStringLiteral("false"),
                 lan::timestampText(at), nonce, keyField)
            .toUtf8();
    }
    // Takes a fresh nonce at each call: to repeat a request, send the same bytes twice instead of
    // calling this twice.
    static QByteArray syncRequest(const QString& from, const QDateTime& at, const QString& terminalId = QString()) {
        const QString key = terminalId.isEmpty() ? from : terminalId;
        const QString keyField =
            key == QStringLiteral("-") ? QString() : QStringLiteral(R"(,"fromTerminalId":"%1")").arg(key);
        return QStringLiteral(R"({"type":"sync_request","vendorId":"%1","fromUserId":"%2"%5,"ts":"%3","nonce":"%4"})")
            .arg(kVendor, from, lan::timestampText(at), lan::newNonce(), keyField)
            .toUtf8();
    }
    // Takes the signature without looking whether there is one, so the key must not be empty.
    static QByteArray signedWith(const QByteArray& key, const QByteArray& json) {
        return *lan::LanCrypto(keyed(key)).signDatagram(json);
    }

private:
    QUdpSocket m_socket;
    quint16 m_port;
};

} // namespace lan_tests
