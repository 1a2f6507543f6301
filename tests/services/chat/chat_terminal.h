#pragma once

// Counters of one shop in one process for the team chat: each with its own folder, database,
// preferences, device clock and signed-in user, on an address of 127.0.0.0/8 broadcasting to
// 127.255.255.255 on the test's own ports, and relaying through the stand-in cloud.

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "cloud_standin_server.h"
#include "database/app_database.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "models/user.h"
#include "services/chat/chat_service.h"
#include "services/cloud/cloud_http_client.h"
#include "services/lan/lan_test_support.h"
#include "services/sync/sync_service.h"
#include "support/fixtures.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"

namespace chat_tests {

using lan_tests::kOtherKey;
using lan_tests::kShopKey;
using lan_tests::keyed;
using lan_tests::SharedClock;

inline const QString kBroadcast = QStringLiteral("127.255.255.255");

template <typename Done>
bool eventually(Done done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (done()) return true;
        QThread::msleep(10);
    }
    return done();
}

inline bool portFree(quint16 port, bool tcp) {
    if (tcp) {
        QTcpServer probe;
        return probe.listen(QHostAddress::AnyIPv4, port);
    }
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}

// A port free for UDP and TCP alike, below the range the system hands out to connections (from
// 32768 by default): a connection of a test running alongside would otherwise be given it while the
// terminals have it unbound, and a test that finds it free again after a sign-out would fail.
inline quint16 freePort() {
    for (int tries = 0; tries < 1000; ++tries) {
        const auto port = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        if (portFree(port, false) && portFree(port, true)) return port;
    }
    return 0;
}

// The relay as the sync engine offers it, with a gate a test can hold an upload at.
class Relay : public CloudLookups {
public:
    explicit Relay(SyncService& sync) : m_sync(sync) {}
    std::optional<std::map<QString, std::vector<QJsonObject>>>
    fetchHistoricalData(const QDateTime& start, const QDateTime& end, const QStringList& entities) override {
        return m_sync.fetchHistoricalData(start, end, entities);
    }
    std::optional<QList<Invoice>> searchRemoteInvoices(const QString& q) override {
        return m_sync.searchRemoteInvoices(q);
    }
    std::optional<QJsonObject> fetchRemoteInvoice(const QString& id) override { return m_sync.fetchRemoteInvoice(id); }
    bool cloudUploadChatMessage(const OrderedJson& message) override {
        const bool accepted = m_sync.cloudUploadChatMessage(message);
        if (beforeAnswer) beforeAnswer();
        return accepted;
    }
    ChatPoll cloudPollChat(const QString& since) override { return m_sync.cloudPollChat(since); }

    // Runs once the cloud answered an upload, before the chat hears of it.
    std::function<void()> beforeAnswer;

private:
    SyncService& m_sync;
};

// Stops the thread that armed it at that thread's next use of the chat's database, until the test
// lets it go (or 10 s pass), so that a test can make other work run in the middle of one handling.
class Hold {
public:
    void arm() {
        std::lock_guard lock(m_mutex);
        m_thread = std::this_thread::get_id();
        m_reached = false;
        m_open = false;
    }
    // Called at each use of the database.
    void pass() {
        std::unique_lock lock(m_mutex);
        if (m_thread != std::this_thread::get_id()) return;
        m_thread = {};
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    }
    bool reached() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_reached; });
    }
    void letGo() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread::id m_thread;
    bool m_reached = false;
    bool m_open = false;
};

struct Ports {
    quint16 udp = freePort();
    quint16 image = freePort();
};

// One counter of the shop.
class ChatTerminal {
public:
    struct Setup {
        QString address;
        QString userId;
        QString userName;
        QByteArray key = kShopKey;
        QString vendorId;
        Ports ports;
    };

    ChatTerminal(CloudStandinServer& server, Setup setup, const QStringList& shopUsers) : m_setup(std::move(setup)) {
        session = {m_setup.userId, m_setup.vendorId, m_setup.userName};
        for (const QString& id : shopUsers) addUser(id);
        token = server.issueAccessToken(m_setup.userId, QStringLiteral("COUNTER-") + m_setup.address, 3600);

        HttpClientOptions options;
        options.baseUrl = CloudClients::under(server.baseUrl(), QStringLiteral("api/v1/sync"));
        options.timeouts.connectMs = 5000;
        options.timeouts.receiveMs = 15000;
        options.timeouts.totalMs = 30000;
        options.defaultHeaders = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
        client = std::make_unique<CloudHttpClient>(
            options, std::vector<std::shared_ptr<HttpInterceptor>>{
                         std::make_shared<SignatureInterceptor>(security, SignatureInterceptor::Mode::Bearer)});
        SyncService::Cloud c;
        c.client = client.get();
        c.preferences = &preferences;
        c.systemTime = &systemTime;
        c.userId = [this] { return currentSession().userId; };
        c.accessToken = [this]() -> std::optional<QString> { return token; };
        sync = std::make_unique<SyncService>(
            SyncService::Dependencies{[this] { return lent(); },
                                      [this] { return ChangeSetSession{m_setup.vendorId, QStringLiteral("admin")}; }},
            std::move(c));
        relay = std::make_unique<Relay>(*sync);

        ChatService::Dependencies d;
        d.session = [this] { return currentSession(); };
        d.database = [this] {
            hold.pass();
            return lent();
        };
        d.hmac = keyed(m_setup.key);
        d.now = [this] { return clock.now(); };
        d.preferences = &preferences;
        d.cloud = [this] { return relay.get(); };
        d.lanAddress = [this] { return m_setup.address; };
        d.broadcastFor = [](const QString&) { return kBroadcast; };
        d.notify = [this] { notifications.fetch_add(1); };
        d.setReloadHook = [this](std::function<void()> hook) {
            std::lock_guard lock(hookMutex);
            reloadHook = std::move(hook);
        };
        d.imageFolder = QDir(folder.path()).filePath(QStringLiteral("chat_images"));
        ChatService::Options o;
        o.udpPort = m_setup.ports.udp;
        o.imagePort = m_setup.ports.image;
        o.sweepMs = 50;
        o.pollMs = 600000; // the tests poll by hand
        o.typingOffMs = 300;
        o.fetchLimitMs = 10000; // as shipped: a loaded machine may answer a fetch slowly
        chat = std::make_unique<ChatService>(std::move(d), o);
    }
    ~ChatTerminal() { chat.reset(); }

    std::shared_ptr<AppDatabase> lent() { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app); }
    ChatService::Session currentSession() {
        std::lock_guard lock(sessionMutex);
        return session;
    }
    void signOut() {
        {
            std::lock_guard lock(sessionMutex);
            session = {};
        }
        chat->onSessionChanged();
    }
    void signIn() {
        {
            std::lock_guard lock(sessionMutex);
            session = {m_setup.userId, m_setup.vendorId, m_setup.userName};
        }
        chat->onSessionChanged();
    }
    void addUser(const QString& userId, bool blocked = false, bool active = true) {
        User::CreateArgs args;
        args.userId = userId;
        args.vendorId = m_setup.vendorId;
        args.fullName = userId;
        args.role = QStringLiteral("admin");
        args.passwordHash = QStringLiteral("$2b$10$x");
        args.email = userId.toLower() + QStringLiteral("@shop.test");
        User user = User::create(args, clock.now());
        user.isBlocked = blocked;
        user.isActive = active;
        app.userDao().upsertUser(UserMapper::toCompanion(user));
    }
    std::function<void()> hook() {
        std::lock_guard lock(hookMutex);
        return reloadHook;
    }
    std::optional<ChatMessage> held(const QString& id) const {
        for (const ChatMessage& m : chat->messages())
            if (m.messageId == id) return m;
        return std::nullopt;
    }
    int rowsOf(const QString& id) {
        return int(app.connection()
                       .queryScalar(QStringLiteral("SELECT COUNT(*) FROM chat_messages WHERE message_id = ?"), {id})
                       .integer());
    }
    QString address() const { return m_setup.address; }
    const Ports& ports() const { return m_setup.ports; }
    QString pictureOf(const QString& id) const {
        return QDir(folder.path()).filePath(QStringLiteral("chat_images/") + id + QStringLiteral(".jpg"));
    }

    TempFolder folder;
    SharedClock clock;
    AppDatabase app{QStringLiteral("VND-DEMO01"), folder.path(), [](const QString&) { return kTestPassphrase; }};
    Preferences preferences{folder.path()};
    SystemTime systemTime{preferences, clock};
    MemorySecureStore store;
    SecurityUtils security{store};
    std::optional<QString> token;
    std::unique_ptr<CloudHttpClient> client;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<Relay> relay;
    std::mutex sessionMutex;
    ChatService::Session session;
    std::mutex hookMutex;
    std::function<void()> reloadHook;
    std::atomic<int> notifications{0};
    Hold hold;
    std::unique_ptr<ChatService> chat;

private:
    Setup m_setup;
};

// Signed chat datagrams of a test's own making, sent from a chosen loopback address.
class Forger {
public:
    Forger(const QString& from, quint16 port) : m_port(port) { m_socket.bind(QHostAddress(from), 0); }
    void send(const QByteArray& bytes) { m_socket.writeDatagram(bytes, QHostAddress(kBroadcast), m_port); }
    // The datagram with "ts" and "nonce" added, signed with `key` (unsigned when empty).
    static QByteArray make(OrderedJson datagram, const QDateTime& at, const QByteArray& key = kShopKey,
                           const QString& nonce = lan::newNonce()) {
        datagram.insert(QStringLiteral("ts"), lan::timestampText(at));
        datagram.insert(QStringLiteral("nonce"), nonce);
        if (key.isEmpty()) return datagram.toJson();
        return *lan::LanCrypto(keyed(key)).signDatagram(datagram.toJson());
    }

private:
    QUdpSocket m_socket;
    quint16 m_port;
};

} // namespace chat_tests
