#include <QDir>
#include <QFile>
#include <QToolButton>

#include "cloud_standin_server.h"
#include "support/named_child.h"
#include "support/app_context_fixture.h"
#include "support/fixtures.h"
#include "screens/session/status_pill.h"
#include "screens/session/system_health_bar.h"

namespace {

// Reaching the server is what counts, so 401 and 404 are as good as 200. The limit is 500, the
// first status treated as an error.
TEST(SystemHealthBarOutcome, InternetStatusFromTheHeadRequest) {
    const auto answered = [](int status) {
        HttpExchangeOutcome o;
        o.headRead = o.complete = true;
        o.status = status;
        return o;
    };
    // Both the plain socket failure and the TLS failure set connectionFailed. With the TLS flag
    // the socket's own text is replaced, so "certificate refused" must come out as "Cannot reach
    // server"; without it the text is passed on, or a fixed one if it is empty.
    const auto failed = [](QString why, bool tls = false) {
        HttpExchangeOutcome o;
        o.connectionFailed = true;
        o.connectionError = std::move(why);
        o.tlsHandshakeFailed = tls;
        return o;
    };
    HttpExchangeOutcome timedOut;
    timedOut.timedOut = HttpFailureKind::ConnectionTimeout;
    HttpExchangeOutcome unreadable;
    unreadable.unreadable = true;
    struct Case {
        const char* name;
        HttpExchangeOutcome outcome;
        CheckStatus expected;
        QString message;
    };
    const std::vector<Case> cases = {
        {"not found is an answer", answered(404), CheckStatus::ok, ""},
        {"unauthorised is an answer", answered(401), CheckStatus::ok, ""},
        {"plain answer", answered(200), CheckStatus::ok, ""},
        {"server error", answered(503), CheckStatus::error, "Server error (503)"},
        {"first server error", answered(500), CheckStatus::error, "Server error (500)"},
        {"time ran out", timedOut, CheckStatus::error, "Connection timed out"},
        {"refused", failed("Could not connect to api.example"), CheckStatus::error, "Could not connect to api.example"},
        {"socket failure without text", failed(""), CheckStatus::error, "No internet access"},
        {"TLS handshake", failed("certificate refused", true), CheckStatus::error, "Cannot reach server"},
        {"not an HTTP answer", unreadable, CheckStatus::error, "Cannot reach server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [status, message] = SystemHealthBar::internetOutcome(c.outcome);
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(message, c.message);
    }
}

// The probe must not leave its file in the user's folder. The file is looked for by name, and then
// the whole listing, hidden entries included, has to be empty in case something was left under
// another name.
TEST(SystemHealthBarOutcome, StorageProbeLeavesNothingBehind) {
    TempFolder folder;
    EXPECT_TRUE(SystemHealthBar::probeStorage(folder.path()));
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(SystemHealthBar::kProbeFileName)));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // This path is never created, so the probe must report failure and not make the folder itself.
    EXPECT_FALSE(SystemHealthBar::probeStorage(folder.file(QStringLiteral("missing"))));
    EXPECT_FALSE(SystemHealthBar::probeStorage(QString()));
}

class SystemHealthBarTest : public ::testing::Test {
protected:
    // A start() result of 0 means the server is not running. A fatal failure in SetUp() keeps the
    // test body from running without it.
    void SetUp() override { ASSERT_NE(server.start(), 0); }

    // A bar shown over `cloud` and `folder`, waited for until both checks have ended.
    std::unique_ptr<SystemHealthBar> showBar(const QUrl& cloud, const QString& folder) {
        // The checks start when the bar is shown. Its first state is read before the event loop
        // runs, so it is still "checking" and the recheck button is hidden.
        auto bar = std::make_unique<SystemHealthBar>(cloud, folder);
        bar->show();
        EXPECT_EQ(bar->internetStatus(), CheckStatus::checking);
        EXPECT_TRUE(namedChild<QToolButton>(&*bar, QStringLiteral("recheckButton"))->isHidden());
        EXPECT_TRUE(settle(*bar));
        return bar;
    }

    // Waits until neither status is "checking", at most ten seconds, and returns false if the time
    // runs out. It says nothing about success: an error also ends a check.
    static bool settle(SystemHealthBar& bar) {
        return processEventsUntil(
            [&] {
                return bar.internetStatus() != CheckStatus::checking && bar.storageStatus() != CheckStatus::checking;
            },
            10000);
    }

    // The cloud cannot be reached.
    static QUrl unreachable() { return refusingLocalAddress(); }

    // Shared by the steps of one test. A bar is a local of the test body, so it is destroyed
    // before the server and folder it points to.
    CloudStandinServer server;
    TempFolder folder;
};

TEST_F(SystemHealthBarTest, PillsFollowTheCloudAndTheFolder) {
    struct Case {
        const char* name;
        std::optional<int> forcedStatus;
        bool reachable;
        bool folderExists;
        CheckStatus internet;
        QString internetMessage;
        CheckStatus storage;
    };
    const std::vector<Case> cases = {
        {"cloud answers 404, folder writable", std::nullopt, true, true, CheckStatus::ok, "", CheckStatus::ok},
        {"cloud answers 503", 503, true, true, CheckStatus::error, "Server error (503)", CheckStatus::ok},
        {"folder missing", std::nullopt, true, false, CheckStatus::ok, "", CheckStatus::error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server outlives each row, so the 503 of the second row would otherwise still answer
        // in the third, which expects the cloud to be fine.
        server.clearOverrides();
        if (c.forcedStatus) {
            CloudStandinServer::Override answer;
            answer.status = *c.forcedStatus;
            answer.body = "{}";
            server.setOverride("OTHER", QStringLiteral("/"), answer);
        }
        // The missing folder is a path inside the temporary folder that nobody creates.
        const QString where = c.folderExists ? folder.path() : folder.file(QStringLiteral("gone"));
        auto bar = showBar(server.baseUrl(), where);
        EXPECT_EQ(bar->internetStatus(), c.internet);
        EXPECT_EQ(bar->internetMessage(), c.internetMessage);
        EXPECT_EQ(namedChild<StatusPill>(&*bar, QStringLiteral("internetPill"))->status(), c.internet);
        EXPECT_EQ(namedChild<StatusPill>(&*bar, QStringLiteral("internetPill"))->toolTip(), c.internetMessage);
        EXPECT_EQ(bar->storageStatus(), c.storage);
        EXPECT_EQ(bar->storageMessage(),
                  c.storage == CheckStatus::ok ? QString() : QStringLiteral("Storage not accessible"));
        EXPECT_TRUE(namedChild<QToolButton>(&*bar, QStringLiteral("recheckButton"))->isVisible());
        EXPECT_EQ(namedChild<QToolButton>(&*bar, QStringLiteral("recheckButton"))->toolTip(), QStringLiteral("Recheck"));
    }
    // Only the address itself is asked, never the API's paths.
    for (const auto& request : server.requests()) EXPECT_EQ(request.path, QStringLiteral("/"));
}

// The socket's text depends on the platform, so the test does not compare it word for word. It
// requires some text and rules out two of the fixed ones, which would mean that the failure was
// put in the wrong class.
TEST_F(SystemHealthBarTest, UnreachableCloudGivesTheSocketsMessage) {
    auto bar = showBar(unreachable(), folder.path());
    EXPECT_EQ(bar->internetStatus(), CheckStatus::error);
    EXPECT_FALSE(bar->internetMessage().isEmpty());
    EXPECT_NE(bar->internetMessage(), QStringLiteral("Cannot reach server"));
    EXPECT_NE(bar->internetMessage(), QStringLiteral("Connection timed out"));
    EXPECT_EQ(bar->storageStatus(), CheckStatus::ok);
}

TEST_F(SystemHealthBarTest, RecheckAndConnectivityChanges) {
    CloudStandinServer::Override failing;
    failing.status = 502;
    failing.body = "{}";
    server.setOverride("OTHER", QStringLiteral("/"), failing);
    auto bar = showBar(server.baseUrl(), folder.path());
    // Starting from an error proves that the later ok comes from the recheck and not from the
    // first run.
    ASSERT_EQ(bar->internetStatus(), CheckStatus::error);

    // Recheck starts over from "checking", without its button until both checks end.
    server.clearOverrides();
    namedChild<QToolButton>(&*bar, QStringLiteral("recheckButton"))->click();
    EXPECT_EQ(bar->internetStatus(), CheckStatus::checking);
    EXPECT_EQ(bar->storageStatus(), CheckStatus::checking);
    EXPECT_TRUE(namedChild<QToolButton>(&*bar, QStringLiteral("recheckButton"))->isHidden());
    ASSERT_TRUE(settle(*bar));
    EXPECT_EQ(bar->internetStatus(), CheckStatus::ok);
    EXPECT_TRUE(namedChild<QToolButton>(&*bar, QStringLiteral("recheckButton"))->isVisible());

    // Losing the network is an error at once, with no request.
    const int asked = int(server.requests().size());
    // The change is reported by a direct call, so the machine's real network plays no part. The
    // pill and its tooltip must change before the call returns.
    bar->connectivityChanged(ConnectivityKind::None);
    EXPECT_EQ(bar->internetStatus(), CheckStatus::error);
    EXPECT_EQ(bar->internetMessage(), QStringLiteral("No network connection"));
    EXPECT_EQ(namedChild<StatusPill>(&*bar, QStringLiteral("internetPill"))->toolTip(), QStringLiteral("No network connection"));
    EXPECT_EQ(int(server.requests().size()), asked);

    // Getting it back asks the cloud again, keeping the red pill until the answer.
    bar->connectivityChanged(ConnectivityKind::Wifi);
    EXPECT_EQ(bar->internetStatus(), CheckStatus::error);
    EXPECT_EQ(bar->storageStatus(), CheckStatus::ok);
    // settle() would not do here: the status is still error, not "checking", so it would return at
    // once. The wait is therefore for ok itself. One request more than before shows that the cloud
    // was asked once.
    ASSERT_TRUE(processEventsUntil([&] { return bar->internetStatus() == CheckStatus::ok; }));
    EXPECT_EQ(int(server.requests().size()), asked + 1);
}

} // namespace
