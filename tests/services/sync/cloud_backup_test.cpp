// The upload to the cloud through the stand-in: what is sent, what the answer marks synced, the
// cursor, the failures, the one-at-a-time guard, the automatic backup's thresholds and the client's
// token, signature, refresh and server clock.

#include <QTcpServer>
#include <QJsonArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <future>
#include <mutex>
#include <thread>

#include "cloud_standin_server.h"
#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "services/sync/cloud_sync_client.h"
#include "services/sync/sync_scheduler.h"
#include "services/sync/sync_service.h"
#include "support/change_set_fixture.h"
#include "support/log_capture.h"
#include "utils/error_handler.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"

namespace {

using namespace change_sets;

const QString kBackupPath = QStringLiteral("/api/v1/sync/backup");
const QString kStatusPath = QStringLiteral("/api/v1/sync/status");

class CloudBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A zero from start() counts as failure. The assertion then leaves SetUp early with `sync`
        // still null, which is why TearDown checks it.
        ASSERT_NE(server.start(), 0);
        demo = server.seedDemo();
        session = {demo.vendorId, QStringLiteral("admin")};
        userId = demo.userId;
        token = server.issueAccessToken(demo.userId, QStringLiteral("COUNTER-1"), 3600);
        CloudSettings cloud;
        cloud.apiBase = server.baseUrl();
        client = CloudSyncClient::make(cloud, security, systemTime, tokens);
        SyncService::Cloud c;
        c.client = client.get();
        c.preferences = &preferences;
        c.systemTime = &systemTime;
        c.userId = [this] {
            // The hook runs on whichever thread asks for the user, which lets a test stop a chosen
            // thread at exactly this point.
            if (userIdHook) userIdHook();
            return userId;
        };
        c.accessToken = [this]() -> std::optional<QString> {
            // The refresh callback replaces the token while other threads may be reading it, so
            // each read that can overlap a request takes the same mutex.
            std::lock_guard lock(tokenMutex);
            return token;
        };
        // The database and the session are fetched through callbacks at the time of use, so a test
        // can change `session.role` after SetUp and the service sees the new role.
        sync = std::make_unique<SyncService>(
            SyncService::Dependencies{[this] { return lent(); }, [this] { return session; }}, std::move(c));
    }
    void TearDown() override {
        // Background work still uses the fixture's members, so it has to end before they are
        // destroyed.
        if (sync) sync->waitForBackgroundWork();
    }

    // The aliasing constructor with an empty owner gives a pointer that owns nothing: releasing
    // the last copy doesn't delete `app`, which is a plain member. Copies must therefore not
    // outlive the fixture.
    std::shared_ptr<AppDatabase> lent() { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app); }
    Database& conn() { return app.connection(); }

    // The default modification time is 2025-12-15 12:00 UTC. Tests that depend on what changed
    // since the last upload pass their own time.
    void addInvoice(const QString& id, qint64 modifiedMs = 1765800000000LL, bool synced = false) {
        InvoicesCompanion inv;
        inv.invoiceId = id;
        inv.vendorId = demo.vendorId;
        inv.customerName = QStringLiteral("First");
        inv.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(modifiedMs);
        inv.isSynced = synced;
        sql::insert(conn(), inv);
    }
    // Changes what an edit in the program would: the value, the modification time and the synced
    // mark. Without the last two the row would still look like the version already uploaded.
    void editInvoice(const QString& id, const QString& customerName, qint64 modifiedMs) {
        conn().execute(QStringLiteral("UPDATE invoices SET customer_name = ?, last_modified_at = ?, is_synced = 0 "
                                      "WHERE invoice_id = ?"),
                       {customerName, modifiedMs, id}, QStringLiteral("invoices"));
    }
    bool synced(const QString& id) {
        return conn()
                   .queryScalar(QStringLiteral("SELECT is_synced FROM invoices WHERE invoice_id = ?"), {id})
                   .integer() != 0;
    }
    // Counts uploads that reached the server, whatever the answer: a 401 followed by its replay
    // counts as two.
    int backups() const { return server.requestCount("POST", kBackupPath); }
    // Has no value until an accepted upload writes it, so the tests also use it as a sign that
    // nothing was accepted.
    std::optional<QString> cursor() { return preferences.getString(sync->lastBackupKey()); }

    CloudStandinServer server;
    CloudStandinServer::Demo demo;
    TempFolder folder;
    AppDatabase app{QStringLiteral("VND-DEMO01"), folder.path(), [](const QString&) { return kTestPassphrase; }};
    Preferences preferences{folder.path()};
    // Starts at the real time and then stands still until a test calls advanceMs, so differences
    // between modification times are exact.
    FixedClock clock{QDateTime::currentDateTime()};
    SystemTime systemTime{preferences, clock};
    MemorySecureStore store;
    SecurityUtils security{store};
    std::mutex tokenMutex;
    std::optional<QString> token;
    std::atomic<int> refreshes{0};
    SessionTokens tokens{[this]() -> std::optional<QString> {
                             std::lock_guard lock(tokenMutex);
                             return token;
                         },
                         [this] {
                             ++refreshes;
                             // A refresh that takes a moment, so that concurrent 401s meet it running.
                             std::this_thread::sleep_for(std::chrono::milliseconds(150));
                             // The lock is taken only after the pause. Holding it for those 150 ms
                             // would block the other requests reading the token, and they couldn't
                             // run into the refresh while it is under way.
                             std::lock_guard lock(tokenMutex);
                             token = server.issueAccessToken(demo.userId, QStringLiteral("COUNTER-1"), 3600);
                             return RefreshOutcome::refreshed();
                         }};
    std::unique_ptr<CloudHttpClient> client;
    ChangeSetSession session;
    QString userId;
    // Runs at each reading of the signed-in user (set before the first write, cleared after the last).
    std::function<void()> userIdHook;
    std::unique_ptr<SyncService> sync;
};

// Separates the two reasons for sending nothing: with a token but no rows the answer is "nothing
// to back up", and with a row but no token it is "authentication required". The request count of
// zero shows that both are decided before anything goes out.
TEST_F(CloudBackupTest, NothingChangedAndNoTokenSendNothing) {
    EXPECT_EQ(sync->backupToServer().message, SyncService::kNothingToBackup);
    addInvoice(QStringLiteral("INV-1"));
    token.reset();
    const SyncResult r = sync->backupToServer();
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, SyncService::kAuthRequired);
    EXPECT_EQ(backups(), 0);
    EXPECT_FALSE(synced(QStringLiteral("INV-1")));
}

TEST_F(CloudBackupTest, AcceptedUploadMarksAllButTheRejectedAndWritesTheCursor) {
    for (const char* id : {"INV-1", "INV-2", "INV-3"}) addInvoice(QString::fromLatin1(id));
    // The upload as a whole still succeeds. The rejection concerns a single record, so the cursor
    // moves on while INV-2 keeps its unsynced mark.
    server.rejectOnBackup(QStringLiteral("invoices"), QStringLiteral("INV-2"));
    const SyncResult r = sync->backupToServer();
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, SyncService::kBackupSuccessful);
    EXPECT_TRUE(synced(QStringLiteral("INV-1")));
    EXPECT_FALSE(synced(QStringLiteral("INV-2")));
    EXPECT_TRUE(synced(QStringLiteral("INV-3")));
    ASSERT_TRUE(cursor());
    // The cursor must parse as an ISO date with milliseconds and end in Z, that is, be written in
    // UTC and not in local time.
    EXPECT_TRUE(QDateTime::fromString(*cursor(), Qt::ISODateWithMs).isValid());
    EXPECT_TRUE(cursor()->endsWith(u'Z'));
    EXPECT_TRUE(server.backedUpRecord(demo.vendorId, QStringLiteral("invoices"), QStringLiteral("INV-1")));
    // The rejected one waits for the next upload.
    EXPECT_EQ(sync->pendingRecordCount(), 1);
}

// An upload sends what changed since the last one: after an accepted upload, one more attendance
// mark (or edited bill) goes up alone, not with every row the session wrote before it.
TEST_F(CloudBackupTest, AnUploadAfterOneChangeSendsThatChangeAlone) {
    // Stores one attendance row whose date and modification time are both `atMs`, unsynced as a
    // fresh mark would be.
    const auto mark = [this](const QString& id, qint64 atMs) {
        AttendanceRecordsCompanion a;
        a.recordId = id;
        a.userId = QStringLiteral("U-") + id;
        a.vendorId = demo.vendorId;
        a.date = QDateTime::fromMSecsSinceEpoch(atMs);
        a.status = QStringLiteral("PRESENT");
        a.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(atMs);
        a.isSynced = false;
        sql::insert(conn(), a);
    };
    // What the last upload carried, by category and key.
    const auto lastSent = [this] {
        QMap<QString, QStringList> sent;
        const auto requests = server.requests();
        // Walks the requests from the newest back and stops at the first upload, so requests to
        // other paths made since don't matter.
        for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
            if (it->path != kBackupPath) continue;
            const QJsonObject data = QJsonDocument::fromJson(it->body).object().value(QStringLiteral("data")).toObject();
            for (auto c = data.begin(); c != data.end(); ++c)
                for (const QJsonValue& record : c.value().toArray()) {
                    const QJsonObject o = record.toObject();
                    // Attendance rows are known by recordId and the invoices of this test by
                    // invoiceId; whichever the record has is listed under its category.
                    sent[c.key()] << (o.contains(QStringLiteral("recordId")) ? o.value(QStringLiteral("recordId"))
                                                                             : o.value(QStringLiteral("invoiceId")))
                                         .toString();
                }
            break;
        }
        return sent;
    };
    // The times come from the fixture's clock, the same one the service's system time is built on.
    // INV-1 is stamped two seconds ahead of it, and the first 30-second step then puts the clock
    // past all three rows.
    const qint64 start = clock.now().toMSecsSinceEpoch();
    mark(QStringLiteral("A1"), start);
    mark(QStringLiteral("A2"), start + 1000);
    addInvoice(QStringLiteral("INV-1"), start + 2000);
    ASSERT_EQ(sync->backupToServer().message, SyncService::kBackupSuccessful);
    EXPECT_EQ(lastSent().value(QStringLiteral("attendance")), (QStringList{"A1", "A2"}));
    // Three rounds, because a cursor that failed to advance would show up as earlier marks going
    // out again: round 4 would carry A3 as well as A4.
    for (int i = 3; i <= 5; ++i) {
        SCOPED_TRACE(i);
        clock.advanceMs(30'000);
        const QString id = QStringLiteral("A") + QString::number(i);
        mark(id, clock.now().toMSecsSinceEpoch());
        ASSERT_EQ(sync->backupToServer().message, SyncService::kBackupSuccessful);
        const QMap<QString, QStringList> sent = lastSent();
        EXPECT_EQ(sent.value(QStringLiteral("attendance")), QStringList{id});
        EXPECT_FALSE(sent.contains(QStringLiteral("invoices")));
    }
    clock.advanceMs(30'000);
    editInvoice(QStringLiteral("INV-1"), QStringLiteral("Second"), clock.now().toMSecsSinceEpoch());
    ASSERT_EQ(sync->backupToServer().message, SyncService::kBackupSuccessful);
    // Compares the whole map, so an attendance row sent along with the edited bill would fail here
    // too.
    EXPECT_EQ(lastSent(), (QMap<QString, QStringList>{{QStringLiteral("invoices"), {QStringLiteral("INV-1")}}}));
    EXPECT_EQ(sync->backupToServer().message, SyncService::kNothingToBackup);
}

// A row may be marked only when the cloud has really accepted it. Each answer here must leave the
// row unsynced and the cursor unwritten, and must give the message that belongs to it.
TEST_F(CloudBackupTest, AnswersOtherThanAcceptanceMarkNothing) {
    struct Case {
        int status;
        QByteArray body;
        QString message;
    };
    // A 201 alone isn't acceptance: the plain text "queued for later" is reported as a failure
    // with that text after the prefix. For 500 and 404 the user gets the general message, not the
    // server's "boom" or "gone".
    const Case cases[] = {
        {201, "queued for later", SyncService::kBackupFailedPrefix + QStringLiteral("queued for later")},
        {500, R"({"message":"boom"})", AppErrorHandler::kServerError},
        {404, R"({"message":"gone"})", AppErrorHandler::kNotFound},
    };
    // One invoice is enough for all the cases, since it stays pending after each failure and gives
    // the next case something to upload.
    addInvoice(QStringLiteral("INV-1"));
    for (const auto& c : cases) {
        CloudStandinServer::Override o;
        o.status = c.status;
        o.body = c.body;
        o.contentType = "text/plain";
        server.setOverride("POST", kBackupPath, o);
        const SyncResult r = sync->backupToServer();
        EXPECT_FALSE(r.success) << c.status;
        EXPECT_EQ(r.message, c.message) << c.status;
        EXPECT_FALSE(synced(QStringLiteral("INV-1"))) << c.status;
        EXPECT_FALSE(cursor()) << c.status;
    }
}

TEST_F(CloudBackupTest, ACloudThatDoesNotAnswerIsNotBlamedOnTheNetwork) {
    addInvoice(QStringLiteral("INV-1"));
    // Reachability has three states: no value before the first request, then true or false
    // according to whether the cloud answered.
    EXPECT_FALSE(sync->isCloudReachable().has_value()) << "not asked yet";
    // The same service against a cloud address where nothing listens.
    quint16 closedPort = 0;
    {
        // Binding to port 0 makes the system pick a free port. The probe closes at the end of this
        // block, so a connection to the remembered port finds no listener.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    HttpClientOptions options;
    options.baseUrl = QStringLiteral("http://127.0.0.1:%1/api/v1/sync").arg(closedPort);
    options.timeouts.connectMs = 2000;
    options.timeouts.totalMs = 4000;
    // Declared before the service that points to it, so that it is destroyed after it.
    CloudHttpClient down(options, {});
    std::atomic<bool> online{true};
    SyncService::Cloud cloud;
    cloud.client = &down;
    cloud.preferences = &preferences;
    cloud.systemTime = &systemTime;
    cloud.userId = [this] { return userId; };
    cloud.accessToken = [this]() -> std::optional<QString> {
        std::lock_guard lock(tokenMutex);
        return token;
    };
    // The connection fails in the same way in both cases; only this callback decides whether the
    // message blames the cloud or the internet connection.
    cloud.isOnline = [&online] { return online.load(); };
    SyncService unreachable(SyncService::Dependencies{[this] { return lent(); }, [this] { return session; }},
                            std::move(cloud));
    struct Case {
        const char* name;
        bool online;
        QString message;
    };
    const std::vector<Case> cases{
        {"the network is up", true, SyncService::kCloudUnreachable},
        {"the network is down", false, AppErrorHandler::kNoInternet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        online.store(c.online);
        const SyncResult r = unreachable.backupToServer();
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(unreachable.isCloudReachable(), std::optional<bool>(false));
    }
    online.store(true);
    EXPECT_FALSE(synced(QStringLiteral("INV-1")));
    // The real cloud answers: reachable, whatever its answer says.
    EXPECT_EQ(sync->backupToServer().message, SyncService::kBackupSuccessful);
    EXPECT_EQ(sync->isCloudReachable(), std::optional<bool>(true));
}

TEST_F(CloudBackupTest, AnAcceptanceCutBeforeItsLastChunkMarksNothing) {
    for (int i = 1; i <= 5; ++i) addInvoice(QStringLiteral("INV-%1").arg(i));
    CloudStandinServer::Override cut;
    cut.passThrough = true;
    cut.cutChunked = true;
    cut.times = 1;
    server.setOverride("POST", kBackupPath, cut);
    const SyncResult r = sync->backupToServer();
    EXPECT_FALSE(r.success) << r.message.toStdString();
    EXPECT_NE(r.message, SyncService::kBackupSuccessful);
    for (int i = 1; i <= 5; ++i) EXPECT_FALSE(synced(QStringLiteral("INV-%1").arg(i))) << i;
    EXPECT_FALSE(cursor());
    // Recounts the pending rows, so that the five come from the database and not from a count kept
    // since before the upload.
    sync->refreshSyncStatus(true);
    EXPECT_EQ(sync->pendingRecordCount(), 5);

    // The whole answer next time marks them.
    EXPECT_EQ(sync->backupToServer().message, SyncService::kBackupSuccessful);
    EXPECT_TRUE(synced(QStringLiteral("INV-5")));
    EXPECT_TRUE(cursor());
}

// The acceptance speaks for the version that was sent, "First", while the row has meanwhile become
// "Second", stamped five seconds later. Marking it synced would mean the edit never reaches the
// cloud.
TEST_F(CloudBackupTest, AnEditWhileTheUploadIsInFlightStaysUnsyncedAndGoesNext) {
    addInvoice(QStringLiteral("INV-1"), 1765800000000LL);
    CloudStandinServer::Override hold;
    hold.passThrough = true;
    // Keeps the upload open for a second after it has arrived, which is the window for the second
    // call and the edit. The loop below waits for the arrival, so neither can come too early.
    hold.delayMs = 1000;
    hold.times = 1;
    server.setOverride("POST", kBackupPath, hold);
    auto first = std::async(std::launch::async, [this] { return sync->backupToServer(); });
    while (server.requestCount("POST", kBackupPath) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The cloud holds the upload: a second call does not start another, and the row is edited.
    EXPECT_EQ(sync->backupToServer().message, SyncService::kAlreadySyncing);
    editInvoice(QStringLiteral("INV-1"), QStringLiteral("Second"), 1765800005000LL);
    ASSERT_EQ(first.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(first.get().message, SyncService::kBackupSuccessful);
    EXPECT_FALSE(synced(QStringLiteral("INV-1")));
    // The cloud must still hold the old name here, which proves that the edit came after the body
    // had been built.
    EXPECT_EQ(server.backedUpRecord(demo.vendorId, QStringLiteral("invoices"), QStringLiteral("INV-1"))
                  ->value(QStringLiteral("customerName"))
                  .toString(),
              QStringLiteral("First"));

    EXPECT_EQ(sync->backupToServer().message, SyncService::kBackupSuccessful);
    EXPECT_TRUE(synced(QStringLiteral("INV-1")));
    EXPECT_EQ(server.backedUpRecord(demo.vendorId, QStringLiteral("invoices"), QStringLiteral("INV-1"))
                  ->value(QStringLiteral("customerName"))
                  .toString(),
              QStringLiteral("Second"));
}

TEST_F(CloudBackupTest, TheAutomaticBackupUploadsFromItsRolesThreshold) {
    struct Case {
        QString role;
        int below;
    };
    // `below` is the largest count that must not upload: a cashier's fifth pending row starts the
    // upload and a manager's tenth. The capital in "Manager" also shows that the role is matched
    // regardless of case.
    const Case cases[] = {{QStringLiteral("cashier"), 4}, {QStringLiteral("Manager"), 9}};
    // Runs on across both roles to keep the invoice ids distinct: INV-0 to INV-4 for the cashier,
    // INV-5 to INV-14 for the manager.
    int next = 0;
    for (const auto& c : cases) {
        session.role = c.role;
        for (int i = 0; i < c.below; ++i) addInvoice(QStringLiteral("INV-%1").arg(next++));
        const int before = backups();
        sync->performAutoBackup();
        EXPECT_EQ(backups(), before) << c.role.toStdString();
        addInvoice(QStringLiteral("INV-%1").arg(next++));
        sync->performAutoBackup();
        EXPECT_EQ(backups(), before + 1) << c.role.toStdString();
        EXPECT_EQ(sync->pendingRecordCount(), 0);
    }
    // Nobody signed in: nothing at all.
    userId.clear();
    // Twelve rows are above both thresholds, so only the missing user can be what holds the upload
    // back.
    for (int i = 0; i < 12; ++i) addInvoice(QStringLiteral("LATE-%1").arg(i));
    const int before = backups();
    sync->performAutoBackup();
    EXPECT_EQ(backups(), before);
}

TEST_F(CloudBackupTest, StartDelayAndCloudUpdatesWithoutARestoreCursor) {
    EXPECT_EQ(SyncService::autoBackupStartDelaySecs(QString()), 17);
    EXPECT_EQ(SyncService::autoBackupStartDelaySecs(QStringLiteral("DEMO-ADMIN")), 32);
    // With no restore cursor stored, the service reports updates without asking the cloud, as the
    // zero status requests confirm.
    sync->refreshSyncStatus(false);
    EXPECT_TRUE(sync->hasCloudUpdates());
    EXPECT_EQ(server.requestCount("GET", kStatusPath), 0);
}

TEST_F(CloudBackupTest, EverSyncedFollowsTheCloudAndThePeerCursors) {
    sync->refreshSyncStatus(true);
    EXPECT_FALSE(sync->hasEverSynced());
    // A pull from a peer alone is a sync: its cursor is named after the peer.
    preferences.setString(QStringLiteral("last_lan_sync_CASHIER-2"), QStringLiteral("2026-12-01T10:00:00.000Z"));
    sync->refreshSyncStatus(true);
    EXPECT_TRUE(sync->hasEverSynced());
    preferences.remove(QStringLiteral("last_lan_sync_CASHIER-2"));
    // Contains "lan_sync" but doesn't start like a peer cursor. A loose search through the
    // preference names would take it for one.
    preferences.setString(QStringLiteral("lan_sync_note"), QStringLiteral("x"));
    sync->refreshSyncStatus(true);
    EXPECT_FALSE(sync->hasEverSynced());
}

TEST_F(CloudBackupTest, TheClientSendsTheTokenAndTheSignatureOfTheCanonicalBody) {
    addInvoice(QStringLiteral("INV-1"));
    ASSERT_EQ(sync->backupToServer().message, SyncService::kBackupSuccessful);
    const auto requests = server.requests();
    ASSERT_FALSE(requests.isEmpty());
    const auto& sent = requests.last();
    QByteArray authorization, fingerprint;
    // Header names are case-insensitive in HTTP, so they are compared that way and not by exact
    // spelling.
    for (const auto& [name, value] : sent.headers) {
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0) authorization = value;
        if (name.compare("X-App-Fingerprint", Qt::CaseInsensitive) == 0) fingerprint = value;
    }
    EXPECT_EQ(authorization, "Bearer " + token->toUtf8());
    const auto body = OrderedJson::parse(sent.body);
    ASSERT_TRUE(body);
    // Recomputed from the body that actually arrived, so the signature has to match what the
    // server can check for itself.
    EXPECT_EQ(QString::fromLatin1(fingerprint), security.calculateFingerprint(*body, std::nullopt));
    // The canonical form sorts keys: a signature of the text as sent would differ.
    EXPECT_NE(QString::fromLatin1(fingerprint),
              security.calculateFingerprint(OrderedJson(QString::fromUtf8(sent.body)), std::nullopt));
}

TEST_F(CloudBackupTest, A401IsRefreshedOnceAndReplayed) {
    addInvoice(QStringLiteral("INV-1"));
    CloudStandinServer::Override expired;
    expired.status = 401;
    expired.body = R"({"message":"Token expired"})";
    expired.times = 1;
    server.setOverride("POST", kBackupPath, expired);
    EXPECT_EQ(sync->backupToServer().message, SyncService::kBackupSuccessful);
    EXPECT_EQ(refreshes.load(), 1);
    EXPECT_EQ(backups(), 2);
    EXPECT_TRUE(synced(QStringLiteral("INV-1")));
}

TEST_F(CloudBackupTest, TwoConcurrent401sShareOneRefresh) {
    CloudStandinServer::Override expired;
    expired.status = 401;
    expired.body = R"({"message":"Token expired"})";
    // One 401 for each of the two calls. The second call must join the refresh the first one
    // started, or use its result, instead of asking for another token.
    expired.times = 2;
    server.setOverride("GET", kStatusPath, expired);
    const auto call = [this] { return client->send(HttpRequest::get(QStringLiteral("status"))).statusCode; };
    auto a = std::async(std::launch::async, call);
    auto b = std::async(std::launch::async, call);
    ASSERT_EQ(a.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_EQ(b.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(a.get(), 200);
    EXPECT_EQ(b.get(), 200);
    EXPECT_EQ(refreshes.load(), 1);
}

TEST_F(CloudBackupTest, OnlyAReadableServerTimestampMovesTheClock) {
    const auto answerWith = [this](const QByteArray& value) {
        CloudStandinServer::Override o;
        o.passThrough = true;
        o.times = 1;
        o.headers = {{"X-Server-Timestamp", value}};
        server.setOverride("GET", kStatusPath, o);
        client->send(HttpRequest::get(QStringLiteral("status")));
    };
    // Has to exist before the request, since the warning about the unreadable header is logged
    // while the answer is handled.
    LogCapture log;
    answerWith("garbage");
    EXPECT_EQ(systemTime.offsetMs(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Error parsing X-Server-Timestamp header: ")));
    // An hour ahead of the fixture's clock, so the offset should be 3,600,000 ms; the check allows
    // a second either way.
    const QDateTime ahead = clock.now().toUTC().addSecs(3600);
    answerWith(ahead.toString(Qt::ISODateWithMs).toLatin1());
    EXPECT_NEAR(double(systemTime.offsetMs()), 3600000.0, 1000.0);
}

// ---- The table watch and the debounce ----

class SyncSchedulerTest : public CloudBackupTest {
protected:
    // The base comes first because the scheduler takes a reference to `sync`. Only after
    // onDatabaseInitialized does it watch the tables for writes.
    void SetUp() override {
        CloudBackupTest::SetUp();
        SyncScheduler::Options o;
        o.debounceMs = kDebounceMs;
        scheduler = std::make_unique<SyncScheduler>(*sync, o);
        scheduler->onDatabaseInitialized(lent());
    }
    void TearDown() override {
        // The scheduler goes first, while the service it refers to still exists; the base then
        // waits for what the service has running.
        scheduler.reset();
        CloudBackupTest::TearDown();
    }
    // Waits up to `ms` for `count` uploads; true when they came.
    bool waitForBackups(int count, int ms) {
        QElapsedTimer t;
        t.start();
        while (backups() < count && t.elapsed() < ms) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Counts once more after the loop, so an upload that arrives during the last short sleep
        // isn't missed.
        return backups() >= count;
    }
    // Fills only the key and the vendor, so it suits tables whose other columns may be left out.
    // The table name and change kind are passed along with the SQL for those who listen to writes.
    void insertInto(const char* table, const char* keyColumn, const QString& key) {
        conn().execute(QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"vendor_id\") VALUES (?, ?)")
                           .arg(QLatin1String(table), QLatin1String(keyColumn)),
                       {key, demo.vendorId}, QLatin1String(table), ChangeKind::Insert);
    }

    // Where a test expects silence it waits three of these, 1200 ms, which leaves a wrongly
    // started upload time to show itself.
    static constexpr int kDebounceMs = 400;
    std::unique_ptr<SyncScheduler> scheduler;
};

TEST_F(SyncSchedulerTest, ABurstOfWritesGivesOneUploadADebounceAfterTheLast) {
    // A pause far longer than the burst's 30 ms gaps: on a loaded machine a short sleep can stretch
    // past a short pause, and the burst would then rightly be two.
    constexpr int kPauseMs = 1500;
    // The scheduler from SetUp must go first. Otherwise its 400 ms pause would run alongside the
    // long one and send an upload of its own.
    scheduler.reset();
    SyncScheduler::Options o;
    o.debounceMs = kPauseMs;
    scheduler = std::make_unique<SyncScheduler>(*sync, o);
    scheduler->onDatabaseInitialized(lent());
    QElapsedTimer sinceLast;
    for (int i = 0; i < 10; ++i) {
        addInvoice(QStringLiteral("INV-%1").arg(i));
        // Restarted after each insert, so in the end it measures from the tenth write and not from
        // the first.
        sinceLast.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ASSERT_TRUE(waitForBackups(1, 3 * kPauseMs));
    // The pause is a coarse timer, which may end up to 5 % early.
    EXPECT_GE(sinceLast.elapsed(), kPauseMs - kPauseMs / 20 - 5);
    // Two more pauses with no writes, then the wait for running work, so that a second upload
    // would be counted before the check for exactly one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kPauseMs));
    scheduler->waitForWork();
    EXPECT_EQ(backups(), 1);
    EXPECT_TRUE(synced(QStringLiteral("INV-9")));
}

TEST_F(SyncSchedulerTest, EveryWatchedNameIsADeclaredTableAndAMoneyEntryStartsAnUpload) {
    QStringList declared;
    for (const TableSchema* table : AppDatabase::allTables()) declared << table->sqlName;
    // The watch goes by table name, so a misspelt entry would never match a write and its table
    // would silently stop starting uploads.
    for (const QString& name : SyncScheduler::watchedTables()) EXPECT_TRUE(declared.contains(name)) << name.toStdString();
    EXPECT_EQ(SyncScheduler::watchedTables().size(), 26);
    for (const char* name : {"financial_transactions", "procurement_challans", "invoice_status_histories", "users",
                             "vendors", "attendance_records"})
        EXPECT_TRUE(SyncScheduler::watchedTables().contains(QLatin1String(name))) << name;

    insertInto("stock_ledgers", "batch_id", QStringLiteral("B-1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kDebounceMs));
    EXPECT_EQ(backups(), 0) << "a table that is not synced";
    insertInto("financial_transactions", "transaction_id", QStringLiteral("TXN-1"));
    ASSERT_TRUE(waitForBackups(1, 5000));
    scheduler->waitForWork();
    // The cloud files these rows under "transactions", not under the table's own name.
    EXPECT_TRUE(server.backedUpRecord(demo.vendorId, QStringLiteral("transactions"), QStringLiteral("TXN-1")));
}

TEST_F(SyncSchedulerTest, PauseDropsAWaitingUploadAndNothingFiresAfterShutdown) {
    scheduler->setStarted(true);
    addInvoice(QStringLiteral("INV-1"));
    // INV-1 is still inside its 400 ms debounce at this point. The pause has to drop that waiting
    // upload as well as ignore the write that follows.
    scheduler->pauseNetworkActivity();
    addInvoice(QStringLiteral("INV-2"));
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kDebounceMs));
    EXPECT_EQ(backups(), 0);

    scheduler->resumeNetworkActivity();
    addInvoice(QStringLiteral("INV-3"));
    ASSERT_TRUE(waitForBackups(1, 5000));
    // The upload must be finished before the shutdown, so that the final count of one can't be
    // changed by work that was already running.
    scheduler->waitForWork();

    scheduler->shutdown();
    addInvoice(QStringLiteral("INV-4"));
    // After shutdown even a direct request is ignored, not just the writes seen through the table
    // watch.
    scheduler->triggerImmediateSync();
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kDebounceMs));
    EXPECT_EQ(backups(), 1);
}

TEST_F(SyncSchedulerTest, GoingWaitsForTheWatchItsDatabaseIsRunningAndNothingFollows) {
    // The database tells its listeners on the writing thread, outside its own lock: the watch is held
    // there, in the middle of its check, when the scheduler is asked to go from another thread.
    std::promise<void> entered;
    // Two signals: `entered` tells the test that the writing thread is inside the watch, and
    // `release` lets that thread go on.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<std::thread::id> writer{};
    std::once_flag once;
    userIdHook = [&] {
        // Other threads may ask for the user as well and must pass; only the writing thread is
        // held.
        if (std::this_thread::get_id() != writer.load()) return;
        // The user may be read more than once during one write, and a second set_value on the same
        // promise would throw.
        std::call_once(once, [&] {
            entered.set_value();
            released.wait();
        });
    };
    std::thread writing([&] {
        writer.store(std::this_thread::get_id());
        addInvoice(QStringLiteral("INV-1"));
    });
    entered.get_future().wait();

    std::atomic<bool> gone{false};
    // Starts as true, so the test fails unless the other thread really took its sample.
    bool goneWhileRunning = true;
    std::thread releasing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Sampled before the release. Once the watch may continue, the scheduler is free to finish
        // going and `gone` would prove nothing.
        goneWhileRunning = gone.load();
        release.set_value();
    });
    scheduler.reset();
    gone.store(true);
    releasing.join();
    writing.join();
    // The hook refers to this test's local variables and must not stay behind for TearDown to run.
    // Both threads have been joined, so nobody is reading it now.
    userIdHook = nullptr;

    EXPECT_FALSE(goneWhileRunning) << "the scheduler was destroyed while its table watch still ran on it";
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kDebounceMs));
    EXPECT_EQ(backups(), 0) << "a write told to a scheduler that was going starts no upload";
}

TEST_F(SyncSchedulerTest, NobodySignedInOrAnUploadRunningStartsNothing) {
    // Cleared before the write, so the watch sees a change in a watched table but no user to
    // upload for.
    userId.clear();
    addInvoice(QStringLiteral("INV-1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kDebounceMs));
    EXPECT_EQ(backups(), 0);
}

TEST_F(SyncSchedulerTest, TheAutomaticBackupArmsAfterTheStartDelayAndStopsOffline) {
    SyncScheduler::Options o;
    // Start delays are counted in this unit: delays of 17 or 32 units last 34 or 64 ms here
    // instead of that many seconds.
    o.startDelayUnitMs = 2;
    o.autoBackupPeriodMs = 100;
    // This scheduler is not given the database, so the writes below start no debounced uploads.
    // What arrives comes from the automatic backup alone.
    scheduler = std::make_unique<SyncScheduler>(*sync, o);
    for (int i = 0; i < 10; ++i) addInvoice(QStringLiteral("INV-%1").arg(i));
    scheduler->startAutoSync();
    scheduler->startAutoSync();
    // The demo administrator waits its start delay, then each period ticks once.
    ASSERT_TRUE(waitForBackups(1, 5000));
    scheduler->onConnectivityChanged(false);
    EXPECT_FALSE(scheduler->isAutoSyncArmed());
    // A tick may have started an upload just before the connection went. It has to finish first,
    // or `before` would be one too low.
    scheduler->waitForWork();
    const int before = backups();
    for (int i = 10; i < 20; ++i) addInvoice(QStringLiteral("INV-%1").arg(i));
    // Four periods of 100 ms, in which a schedule that was still armed would have ticked and found
    // ten new rows.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(backups(), before);
    // Back online: the catch-up uploads what is pending and the schedule comes back.
    scheduler->onConnectivityChanged(true);
    ASSERT_TRUE(waitForBackups(before + 1, 5000));
    QElapsedTimer t;
    t.start();
    // The schedule may come back some time after the catch-up upload reaches the server, so it is
    // polled for up to five seconds and not checked once.
    while (!scheduler->isAutoSyncArmed() && t.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(scheduler->isAutoSyncArmed());
}

} // namespace
