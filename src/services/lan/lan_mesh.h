#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QNetworkInterface>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "services/change_sets/lan_cursor_keys.h"
#include "services/lan/hub_stock.h"
#include "services/lan/lan_signature.h"

class AppDatabase;
class PeerClient;
class PeerServer;
class Preferences;
class QThread;
class QTimer;
class QUdpSocket;
class QUrl;
class SyncService;
struct PeerResponse;

// The LAN half of the sync engine: this terminal's presence on the shop's network, the table of the
// other counters it hears, the election of the hub, the peer interface they pull from and push to,
// and the passes that pull from and push to them.
//
// Threads: the sockets, the peer server and the timers live on one "lan-network" thread of the
// mesh's own; change sets are built and merged on the mesh's pool (and on the peer server's), so
// presence and the election never wait for a merge. The peer table and the hub are read from any
// thread under one field lock that is never held across a call out. Every public method is safe
// from any thread except the mesh's own network thread (start and shutdown wait for it).
class LanMesh {
public:
    // Who is signed in here; every text "" when nobody is.
    struct Session {
        QString userId;
        QString vendorId;
        QString userName;
        QString role;
        // The terminal key of this counter's own context: the mesh knows every counter by it, so two
        // counters signed in as one user are two peers. Without it the LAN side stays off.
        QString terminalId;
    };

    // A user of this terminal's users table, as the role test needs it.
    struct PeerUser {
        QString vendorId;
        QString role;
        bool isActive = true;
        bool isBlocked = false;
    };

    // One counter heard on the LAN, known by its terminal key.
    struct Peer {
        // The source address of its last presence: where it is reached.
        QString host;
        int port = 0;
        // The address it announces (the same, or it would not have been heard).
        QString ip;
        bool isLeader = false;
        QString userName;
        bool isCloudSyncEligible = false;
        // Lower case; "" when none was announced.
        QString role;
        // The counter's key; every presence that is heard names one.
        QString terminalId;
        // Who is signed in there: it decides the counter's role and what it may receive.
        QString userId;
    };

    enum class Change { peers, leader, pass };

    struct Dependencies {
        std::function<Session()> session;
        // The shop's LAN key; without it the LAN side does not start.
        LanHmac hmac;
        // The server-corrected clock.
        std::function<QDateTime()> now;
        // Where the pull cursors are kept.
        Preferences* preferences = nullptr;
        // Builds this terminal's change sets and merges the peers'.
        SyncService* sync = nullptr;
        // The user of this terminal's users table with that id, or none.
        std::function<std::optional<PeerUser>(const QString& userId)> peerUser;
        // Marks the signed-in user present for the day; none registered: nothing is marked.
        std::function<void()> markPresentLocally;
        // Told on any thread whenever what the screens read may have changed.
        std::function<void(Change)> changed;
        // The interfaces to choose an address from; the machine's when not given.
        std::function<QList<QNetworkInterface>()> interfaces;
        // The open vendor database, whose batches the hub reserves from; throws when none is open.
        std::function<std::shared_ptr<AppDatabase>()> database;
    };

    struct Options {
        static constexpr quint16 kDefaultUdpPort = 45450;
        // The address to announce and serve on; chosen from the interfaces when empty.
        QString address;
        // Where datagrams go; the broadcast address of the chosen address's interface when empty.
        QString broadcast;
        quint16 udpPort = kDefaultUdpPort;
        // One second of the LAN timers (presence 5, clean-up and election 15, hub sync 30 to 120).
        int secondMs = 1000;
        int presenceSecs = 5;
        int maintenanceSecs = 15;
        // A peer silent for more whole seconds than this goes at the next clean-up.
        int peerTimeoutSecs = 20;
        int connectLimitMs = 5000;
        // A reservation waits this long for the hub's connection, and as long again for its answer.
        int reserveLimitMs = 3000;
        // A bill of the LAN side's first seconds waits at most this long for the first election.
        int firstElectionWaitMs = 8000;
        // A new hub waits at most this long for the counters it hears to hand over their open
        // reservations before it serves without the ones still missing.
        int settleLimitMs = 3000;
    };

    static inline const QString kCursorPrefix = lan_cursors::kPrefix;
    static inline const QString kCursorsByTerminalKey = lan_cursors::kByTerminalKey;
    // The categories that only an administrator's or manager's terminal may hand to another.
    static const QStringList& administrativeCategories();

    LanMesh(Dependencies dependencies, Options options);
    // Shuts down.
    ~LanMesh();
    LanMesh(const LanMesh&) = delete;
    LanMesh& operator=(const LanMesh&) = delete;

    // Brings the LAN side up once: the address, the peer server on it, the UDP sockets and the
    // timers. Nothing opens without a signed-in user of a shop and the shop's key; a failing step
    // closes what this call opened, so a later call tries again. Returns whether it runs. Blocking.
    bool start();
    // Closes the peer server and the sockets, stops the timers, forgets the peers and the hub.
    // Waits for the passes that are running. `start` may run again afterwards.
    void shutdown();
    // The timers stop; datagrams are still heard and peers still served, but no pass starts.
    void pauseNetworkActivity();
    void resumeNetworkActivity();
    // The signed-in user changed: a LAN side started for another user (or for nobody) goes down.
    void onSessionChanged();

    // The peer nudge after a local write: this terminal's next hub sync comes in 30 s, and the
    // others are asked to pull. Nothing before the LAN side runs.
    void broadcastPeerSyncRequest();

    // ---- stock reservations on the hub (blocking; never on the mesh's network thread) ----
    // Takes `quantity` whole units of the batch for the invoice on the hub's copy of the stock. True
    // at once on the hub itself; otherwise only when the hub answers a signed, fresh 200 with
    // "ok" true. In the first seconds after the start it waits for the first election. No hub
    // known then, no answer in time, a refusal or a failed signature: false. The
    // request id is sent again with the release, so a reserve the hub receives after its release
    // changes nothing.
    // On the hub itself it holds the units among the open reservations a later hub is handed. While
    // the hub's election settles (its answer 503 "Election settling", or this terminal's own) it asks
    // again, within twice the reservation limit. A refusal the hub signed (409) puts its "error" in
    // `hubReason` when given; any other failure leaves it empty.
    bool reserveStockOnHub(const QString& batchId, const QString& invoiceId, int quantity, const QString& vendorId,
                           const QString& requestId, QString* hubReason = nullptr);
    // Gives the reservation back to the hub it was asked of (within ten minutes), even when another
    // hub has been elected since, and to the hub known now, which may have been handed it; never
    // over the network to this terminal. Never fails.
    void releaseStockOnHub(const QString& batchId, const QString& invoiceId, int quantity, const QString& vendorId,
                           const QString& requestId);

    // ---- state the screens read ----
    bool isStarted() const { return m_started.load(); }
    bool isPaused() const { return m_paused.load(); }
    bool isLeader() const { return m_isLeader.load(); }
    bool isLanSyncing() const { return m_isLanSyncing.load(); }
    // The hub, with its election settled: it serves reservations.
    bool isSettled() const;
    // A reservation is waiting for the counters to choose a hub or for the hub's election to settle.
    bool isWaitingForHub() const { return m_waiting.load() > 0; }
    // By terminal key, in the order they were first heard.
    QList<QPair<QString, Peer>> activePeers() const;
    // The hub's terminal key, and the user signed in there.
    std::optional<QString> hubTerminalId() const;
    std::optional<QString> hubUserId() const;
    std::optional<QString> hubIp() const;
    QString localIp() const;
    quint16 lanPort() const { return m_lanPort.load(); }
    int hubSyncIntervalSecs() const { return m_hubIntervalSecs.load(); }

    // ---- the steps the timers run ----
    void cleanupPeers();
    void reelectLeader();
    // Numeric, part by part; a part that is not a number counts as 0.
    static int compareIps(const QString& a, const QString& b);
    // The first IPv4 address of a preferred (wired or wireless) interface, else of any other that
    // is not cellular; none when there is none.
    static std::optional<QString> selectBestLocalIp(const QList<QNetworkInterface>& interfaces);
    // The broadcast address of the interface that holds `address`; 255.255.255.255 when none does.
    static QString broadcastFor(const QString& address, const QList<QNetworkInterface>& interfaces);

    // ---- the passes (blocking; on a pool thread) ----
    // Pulls the peer's changes since the cursor, merges them, pushes this terminal's; true when
    // something was exchanged. Never throws.
    bool syncWithPeer(const QString& peerTerminalId, const Peer& peer);
    void syncWithPeers();
    bool syncWithHub();
    void onSyncTimerTick();
    // The time the next pull from that peer asks from (the epoch of the first pull when none).
    QDateTime pullSince(const QString& peerTerminalId) const;
    static QString cursorKey(const QString& peerTerminalId);

    // The delays the hub-sync timer was armed with, in seconds, oldest first (for the schedule's
    // observers; kept for the last 64).
    QList<int> armedHubIntervals() const;

private:
    void onThread(std::function<void()> work) const;
    bool startOnThread();
    void stopOnThread();
    void startTimers();
    void stopTimers();
    void scheduleNextSync();
    void runOnPool(std::function<void()> work);
    void notify(Change change) const;

    void broadcastPresence();
    void send(const QByteArray& json);
    void readDatagrams();
    void handleDatagram(const QByteArray& datagram, const QHostAddress& sender);
    QByteArray presenceJson() const;
    QByteArray syncRequestJson() const;

    void installRoutes(PeerServer& server);
    bool isUnrestricted(const QString& userId) const;
    // The hub's peer record while one other than this terminal is known; none otherwise.
    std::optional<Peer> hubPeer() const;
    // One signed reservation request to the hub within the reservation limits.
    PeerResponse sendToHub(const Peer& hub, const QString& path, const QByteArray& body, const QString& vendorId,
                           QString* nonce) const;
    QJsonObject withoutAdministrative(QJsonObject changes, const QString& senderUserId) const;
    // The settled hub, read from atomics only (asked under the hub stock's lock).
    bool serving() const { return m_isLeader.load() && m_settled.load(); }
    // A cleanup and an election a second from now, unless one is due already (any thread).
    void electSoon();
    // Hands this terminal's open reservations to the hub it elected; tried again shortly, and at
    // each election, until a signed 200 comes back.
    void handOver();
    // One hand-over to the hub known now; gives that hub's terminal id (none when there is none)
    // and whether it took the hand-over.
    std::optional<QString> handOverOnce(bool* handed);
    // A counter handed its open reservations to this terminal.
    void noteHandOver(const QString& peerTerminalId);
    // Once per preferences: cursors kept under the peers' user ids name no counter; the next pull
    // from each peer starts from the beginning, which the merge takes without doubling anything.
    void dropUserCursors();
    // Under m_fieldMutex: the hub settles once nobody it waits for is left.
    void settleIfDoneLocked();
    // Until the first election after the start has chosen a hub (or could have): a bill made in the
    // LAN side's first seconds waits for it instead of being refused.
    void waitForFirstElection() const;

    // What a pull from a peer brought: whether its change set was taken, whether that held any rows,
    // and the cursor the peer gave for the next pull.
    struct Pulled {
        bool accepted = false;
        bool gotData = false;
        QString cursor;
    };
    // None when the peer's answer fails authentication; throws when the peer cannot be reached.
    std::optional<Pulled> pullFromPeer(const PeerClient& client, const QUrl& base, const Session& s,
                                       const QString& peerTerminalId, const Peer& peer, const QDateTime& since);
    // Whether there was anything of this terminal's since `since` to push; throws when the peer cannot
    // be reached.
    bool pushToPeer(const PeerClient& client, const QUrl& base, const Session& s, const QString& peerTerminalId,
                    const Peer& peer, const QDateTime& since);

    Dependencies m_dependencies;
    Options m_options;
    lan::LanCrypto m_crypto;
    lan::NonceLedger m_datagramNonces;
    HubStock m_hubStock;

    std::unique_ptr<QThread> m_thread;
    QObject* m_context = nullptr; // lives on m_thread; owns the sockets, server and timers
    PeerServer* m_server = nullptr;
    QUdpSocket* m_receiver = nullptr;
    QUdpSocket* m_sender = nullptr;
    QTimer* m_presenceTimer = nullptr;
    QTimer* m_maintenanceTimer = nullptr;
    QTimer* m_hubTimer = nullptr;
    // Once, a presence interval and a second after the start: a counter that heard nobody by then
    // is the hub until the next election.
    QTimer* m_loneTimer = nullptr;
    QTimer* m_electTimer = nullptr;
    QThreadPool m_pool;
    QMutex m_startMutex;

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_isLeader{false};
    std::atomic<bool> m_isLanSyncing{false};
    std::atomic<int> m_hubIntervalSecs{30};
    std::atomic<quint16> m_lanPort{0};
    // When the LAN side last came up, on the steady clock (ms since its epoch).
    std::atomic<qint64> m_upSinceMs{0};
    // Whether this terminal, as hub, holds the open reservations of the counters it heard.
    mutable std::atomic<bool> m_settled{false};
    // When this terminal last became the hub, on the steady clock.
    std::atomic<qint64> m_leaderSinceMs{0};
    std::atomic<int> m_waiting{0};
    std::atomic<bool> m_handingOver{false};

    mutable QMutex m_fieldMutex;
    // Guarded by m_fieldMutex.
    QString m_localIp;
    QString m_broadcast;
    QString m_startedFor; // the user the LAN side runs for
    // By terminal key.
    QStringList m_peerOrder;
    QHash<QString, Peer> m_peers;
    QHash<QString, QDateTime> m_peerLastSeen;
    std::optional<QString> m_hubTerminalId;
    std::optional<QString> m_hubUserId;
    std::optional<QString> m_hubIp;
    QList<int> m_armed;
    // The hub each reservation of the last ten minutes was asked of, and what it asked, by request id.
    struct Asked {
        Peer hub;
        HubStock::Held held;
        // Granted by a signed answer. Only those are handed over: one still unanswered is the
        // asked hub's to hand over should it grant it, and a new hub must not take it for granted.
        bool granted = false;
    };
    QHash<QString, Asked> m_askedHub;
    // The counters (by terminal key) a new hub waits for to hand over, and those that handed over
    // since it last was not the hub.
    mutable QSet<QString> m_awaiting;
    QSet<QString> m_handedFrom;
    // The hub (terminal key) this terminal's open reservations were handed to; "" while not handed.
    QString m_handedOverTo;
};
