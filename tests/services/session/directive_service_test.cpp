#include <QJsonArray>
#include <gtest/gtest.h>

#include "cloud_standin_server.h"
#include "services/cloud/cloud_http_client.h"
#include "services/session/directive_service.h"
#include "support/fixtures.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/security_utils.h"

namespace {

const QString kDirectivesPath = QStringLiteral("/api/v1/sync/directives");
const QString kAckPath = QStringLiteral("/api/v1/sync/directives/ack");

// Member order matters: the service is built from the client, tokens and preferences, so it is
// declared after them and destroyed before them.
class DirectiveServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server.start(), 0);
        demo = server.seedDemo();
        preferences = std::make_unique<Preferences>(folder.path());
        // Set after start() and before the client is built from settings, so that the client gets
        // the running server's address.
        settings.apiBase = server.baseUrl();
        // The first callback reads the token member at each call, so a test can change or drop the
        // token after SetUp. Refreshing is refused throughout, so no test gets a new token that
        // way.
        tokens = std::make_unique<SessionTokens>([this] { return token; }, [] { return RefreshOutcome::refused(); });
        client = CloudClients::directive(settings, security, *tokens);
        service = std::make_unique<DirectiveService>(*client, *tokens, *preferences,
                                                     [this](const QString& title, const QString& body) {
                                                         shown.push_back({title, body});
                                                     });
        token = server.issueAccessToken(demo.userId, QStringLiteral("device-1"), 3600);
    }

    CloudStandinServer server;
    CloudStandinServer::Demo demo;
    TempFolder folder;
    MemorySecureStore store;
    SecurityUtils security{store};
    std::unique_ptr<Preferences> preferences;
    CloudSettings settings;
    std::optional<QString> token;
    std::unique_ptr<SessionTokens> tokens;
    std::unique_ptr<CloudHttpClient> client;
    std::unique_ptr<DirectiveService> service;
    std::vector<std::pair<QString, QString>> shown;
};

TEST_F(DirectiveServiceTest, ShowsEachNotificationAndAcknowledgesThoseShown) {
    server.addDirective({.id = 17, .title = QStringLiteral("Update"), .body = QStringLiteral("Please update today")});
    server.addDirective({.id = 18, .title = QString(), .body = QStringLiteral("Backup failed"), .withTitle = false});
    service->fetchAndProcess();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], std::make_pair(QStringLiteral("Update"), QStringLiteral("Please update today")));
    // The second directive was queued with withTitle = false, so the service puts its default
    // title in place of the missing one.
    EXPECT_EQ(shown[1], std::make_pair(DirectiveService::kDefaultTitle, QStringLiteral("Backup failed")));
    EXPECT_EQ(server.acknowledgedDirectives(), (QJsonArray{17, 18}));
    const auto ack = server.requests().last();
    // Both ids go out in one request whose body is a bare JSON list, sent after the fetch and
    // therefore last in the log.
    EXPECT_EQ(ack.body, QByteArray("[17,18]"));
    EXPECT_TRUE(ack.query.contains(service->getTerminalId()));

    // Acknowledged ones are not sent again.
    shown.clear();
    service->fetchAndProcess();
    EXPECT_TRUE(shown.empty());
    // Still the one from the first run: a run that receives no directives posts no
    // acknowledgement.
    EXPECT_EQ(server.requestCount("POST", kAckPath), 1);
}

TEST_F(DirectiveServiceTest, NothingIsAskedWithoutAnAccessToken) {
    token.reset();
    // Queued so that the silence below comes from the missing token and not from an empty list.
    server.addDirective({.id = 1, .title = QStringLiteral("t"), .body = QStringLiteral("b")});
    service->fetchAndProcess();
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DirectiveServiceTest, MalformedAnswersShowWhatTheyCanAndAcknowledgeNothingUnsure) {
    struct Case {
        const char* name;
        QByteArray body;
        std::vector<QString> titles;
        bool acknowledged;
    };
    // In the last case B is shown before its id "7" turns out to be a string; the run stops there,
    // so C is not shown and nothing is posted. In the case before it, 5 and "x" are passed over
    // and id 3 is still shown and acknowledged.
    const std::vector<Case> cases = {
        {"no notifications key", R"({})", {}, false},
        {"null notifications", R"({"notifications":null})", {}, false},
        {"elements that are not objects are skipped",
         R"({"notifications":[5,"x",{"id":3,"title":"A","body":"b"}]})",
         {QStringLiteral("A")},
         true},
        {"an id that is not an integer ends the run unacknowledged",
         R"({"notifications":[{"id":"7","title":"B","body":"b"},{"id":8,"title":"C","body":"c"}]})",
         {QStringLiteral("B")},
         false},
    };
    for (const auto& c : cases) {
        shown.clear();
        // Makes the acknowledgement count below belong to this case alone.
        server.clearRequests();
        CloudStandinServer::Override answer;
        answer.body = c.body;
        // Only the GET is replaced; the acknowledgement goes to a different path and method.
        server.setOverride("GET", kDirectivesPath, answer);
        service->fetchAndProcess();
        std::vector<QString> titles;
        for (const auto& s : shown) titles.push_back(s.first);
        EXPECT_EQ(titles, c.titles) << c.name;
        EXPECT_EQ(server.requestCount("POST", kAckPath), c.acknowledged ? 1 : 0) << c.name;
    }
}

TEST_F(DirectiveServiceTest, TerminalIdSurvivesARestartAndIsItsOwn) {
    const QString id = service->getTerminalId();
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    // Shares only the preferences' stored state with the first service, so an equal id must come
    // from there. The callback can be empty because nothing is fetched.
    DirectiveService restarted(*client, *tokens, *preferences, {});
    EXPECT_EQ(restarted.getTerminalId(), id);
    EXPECT_EQ(preferences->getString(DirectiveService::kTerminalIdKey), id);
    TempFolder otherFolder;
    Preferences otherPreferences(otherFolder.path());
    EXPECT_NE(DirectiveService(*client, *tokens, otherPreferences, {}).getTerminalId(), id);
}

} // namespace
