#pragma once

// One counter's sync engine over a keyed database, a settable clock and the stand-in cloud, with a
// merge that records what it is handed (or refuses it), a record of the limits each request was
// sent with, and switches for the network and the LAN side.

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <mutex>

#include "cloud_standin_server.h"
#include "database/app_database.h"
#include "database/core/database.h"
#include "services/cloud/cloud_http_client.h"
#include "services/merge/sync_merge.h"
#include "services/sync/sync_service.h"
#include "support/fixtures.h"
#include "utils/app_exception.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"

namespace sync_cloud_test {

// Takes in change sets as the real merge would be handed them; can be told to refuse.
class RecordingMerge : public SyncMerge {
public:
    struct Call {
        QJsonObject changes;
        bool fromCloud = false;
        bool skipDelta = false;
    };

    void applyChanges(const QJsonObject& changes, bool fromCloud, bool skipDelta) override {
        std::lock_guard lock(m_mutex);
        // Throws before anything is stored, so a refused change set does not appear in calls().
        if (refuse) throw AppException(QStringLiteral("the merge refused the change set"));
        m_calls.push_back({changes, fromCloud, skipDelta});
    }
    // Returns a copy made under the lock, so a test can go through it while the engine is still
    // merging.
    std::vector<Call> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    std::atomic<bool> refuse{false};

private:
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// What each request asked for and with which silence limit.
class RequestLog : public HttpInterceptor {
public:
    struct Sent {
        QString path;
        QList<QPair<QString, QString>> query;
        std::optional<int> receiveMs;
    };
    void onRequest(HttpRequest& request) override {
        std::lock_guard lock(m_mutex);
        m_sent.push_back({request.path, request.query, request.timeouts.receiveMs});
    }
    std::vector<Sent> sentTo(const QString& path) const {
        std::lock_guard lock(m_mutex);
        std::vector<Sent> found;
        for (const auto& s : m_sent)
            if (s.path == path) found.push_back(s);
        return found;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Sent> m_sent;
};

// Returns the first match, so later values of a repeated key stay unseen. A missing key gives a
// null string, which compares equal to an empty value.
inline QString queryValue(const QList<QPair<QString, QString>>& query, const QString& key) {
    for (const auto& [k, v] : query)
        if (k == key) return v;
    return QString();
}

// Yields milliseconds and a closing Z whatever zone the time is in: 15:30 at UTC+5:30 becomes
// 10:00:00.000Z. Cursors and query values can then be compared as text.
inline QString isoUtc(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }

class SyncCloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Everything below needs the server's address, so a failed start ends SetUp here, with
        // sync still null.
        ASSERT_NE(server.start(), 0);
        demo = server.seedDemo();
        session = {demo.vendorId, QStringLiteral("admin")};
        userId = demo.userId;
        token = server.issueAccessToken(demo.userId, QStringLiteral("COUNTER-1"), 3600);
        HttpClientOptions options;
        // The base already ends in api/v1/sync, which is why requests name short paths such as
        // "backup".
        options.baseUrl = CloudClients::under(server.baseUrl(), QStringLiteral("api/v1/sync"));
        options.timeouts.connectMs = 5000;
        options.timeouts.receiveMs = SyncService::kRestoreReceiveMs;
        options.timeouts.totalMs = 60000;
        options.defaultHeaders = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
        client = std::make_unique<CloudHttpClient>(
            options, std::vector<std::shared_ptr<HttpInterceptor>>{
                         log, std::make_shared<SignatureInterceptor>(security, SignatureInterceptor::Mode::Bearer)});
        SyncService::Cloud c;
        c.client = client.get();
        c.preferences = &preferences;
        c.systemTime = &systemTime;
        // Callbacks, not values: the engine sees a changed user or network state the next time it
        // asks.
        c.userId = [this] { return userId; };
        c.accessToken = [this]() -> std::optional<QString> {
            std::lock_guard lock(tokenMutex);
            return token;
        };
        c.isOnline = [this] { return online.load(); };
        c.lanActive = [this] { return lanActive.load(); };
        sync = std::make_unique<SyncService>(
            SyncService::Dependencies{[this] { return lent(); }, [this] { return session; }}, std::move(c));
        sync->setMerge(&merge);
    }
    void TearDown() override {
        // Waits so that no background thread still uses the fixture when its members are
        // destroyed. The pointer is null if SetUp stopped early.
        if (sync) sync->waitForBackgroundWork();
    }

    // Builds a shared_ptr that points to app but owns nothing, so releasing the last copy does not
    // delete a member of the fixture.
    std::shared_ptr<AppDatabase> lent() { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app); }
    Database& conn() { return app.connection(); }

    // A record of the shop that another counter backed up.
    void backUpElsewhere(const QString& category, const QJsonObject& record) {
        OrderedJson list = OrderedJson::array();
        list.append(OrderedJson::fromJsonValue(record));
        OrderedJson data = OrderedJson::object();
        data.insert(category, list);
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("vendorId"), demo.vendorId);
        body.insert(QStringLiteral("data"), data);
        // Goes through the fixture's own client and not through the engine, so local tables and
        // cursors stay untouched. The request still counts at the server and in the log. The token
        // must be set when this is called.
        HttpRequest request = HttpRequest::post(QStringLiteral("backup"), std::move(body));
        request.setBearer(*token);
        client->send(std::move(request));
    }
    void addProduct(const QString& id) {
        conn().execute(QStringLiteral("INSERT INTO products (product_id, vendor_id, name, is_active, is_deleted) "
                                      "VALUES (?, ?, 'Rice', 1, 0)"),
                       {id, demo.vendorId});
    }
    // The zero in is_synced makes the row pending, so a sign-out has something to upload.
    void addUnsyncedInvoice(const QString& id) {
        conn().execute(QStringLiteral("INSERT INTO invoices (invoice_id, vendor_id, last_modified_at, is_synced) "
                                      "VALUES (?, ?, ?, 0)"),
                       {id, demo.vendorId, qint64(clock.now().toMSecsSinceEpoch())});
    }
    std::optional<QString> restoreCursor() { return preferences.getString(sync->lastRestoreKey()); }
    static CloudStandinServer::Override answer(int status, QByteArray body, int times = -1) {
        CloudStandinServer::Override o;
        o.status = status;
        o.body = std::move(body);
        o.times = times;
        return o;
    }

    static inline const QString kRestorePath = QStringLiteral("/api/v1/sync/restore");
    static inline const QString kBackupPath = QStringLiteral("/api/v1/sync/backup");

    CloudStandinServer server;
    CloudStandinServer::Demo demo;
    // Declared ahead of app and preferences, because both take its path while they are being
    // constructed.
    TempFolder folder;
    AppDatabase app{QStringLiteral("VND-DEMO01"), folder.path(), [](const QString&) { return kTestPassphrase; }};
    Preferences preferences{folder.path()};
    // Starts at the real time and then moves when a test advances it, so expected times can be
    // worked out exactly.
    FixedClock clock{QDateTime::currentDateTime()};
    SystemTime systemTime{preferences, clock};
    MemorySecureStore store;
    SecurityUtils security{store};
    std::shared_ptr<RequestLog> log = std::make_shared<RequestLog>();
    std::mutex tokenMutex;
    std::optional<QString> token;
    std::unique_ptr<CloudHttpClient> client;
    ChangeSetSession session;
    QString userId;
    std::atomic<bool> online{true};
    std::atomic<bool> lanActive{true};
    RecordingMerge merge;
    // Declared last and so destroyed first, while the client, preferences and merge it points to
    // still exist.
    std::unique_ptr<SyncService> sync;
};

} // namespace sync_cloud_test
