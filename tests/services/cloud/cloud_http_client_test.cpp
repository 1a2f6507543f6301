#include <QBuffer>
#include <QElapsedTimer>
#include <QFuture>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtConcurrent>
#include <atomic>
#include <limits>
#include <thread>
#include <gtest/gtest.h>

#include "cloud_standin_server.h"
#include "services/cloud/cloud_http_client.h"
#include "services/sync/cloud_sync_client.h"
#include "support/fixtures.h"
#include "support/raw_http_server.h"
#include "support/log_capture.h"
#include "utils/error_handler.h"
#include "utils/http_transport.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"

namespace {

const QString kShopPath = QStringLiteral("/api/v1/auth/shop");
const QString kRefreshPath = QStringLiteral("/api/v1/auth/refresh");

// A terminal signed in to the stand-in as its demo administrator, with the session client.
class CloudClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server.start(), 0);
        demo = server.seedDemo();
        preferences = std::make_unique<Preferences>(folder.path());
        systemTime = std::make_unique<SystemTime>(*preferences, clock);
        settings.apiBase = server.baseUrl();
        settings.callLimitMs = 1500;
        tokens = std::make_unique<SessionTokens>([this] { return accessToken(); }, [this] { return refresh(); });
        client = CloudClients::session(settings, security, *systemTime, *tokens, [this] { ++signOuts; });
        QMutexLocker lock(&mutex);
        token = server.issueAccessToken(demo.userId, QStringLiteral("device-1"), 3600);
        refreshToken = server.issueRefreshToken(demo.userId, QStringLiteral("device-1"));
    }

    std::optional<QString> accessToken() {
        QMutexLocker lock(&mutex);
        return token;
    }

    // What the session's refresh does: one POST refresh on a refresh client, storing the pair.
    RefreshOutcome refresh() {
        ++refreshCalls;
        std::optional<QString> current;
        {
            QMutexLocker lock(&mutex);
            current = refreshToken;
        }
        if (!current) return RefreshOutcome::refused();
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("refreshToken"), *current);
        body.insert(QStringLiteral("deviceId"), QStringLiteral("device-1"));
        try {
            const HttpResponse answer =
                CloudClients::refresh(settings, security)->send(HttpRequest::post("refresh", body));
            QMutexLocker lock(&mutex);
            token = answer.body[QStringLiteral("token")].toString();
            refreshToken = answer.body[QStringLiteral("refreshToken")].toString();
            return RefreshOutcome::refreshed();
        } catch (const HttpFailure& failure) {
            return RefreshOutcome::ofFailure(failure);
        }
    }

    HttpRequest shopRequest(const QString& bearer) const {
        HttpRequest request = HttpRequest::get(QStringLiteral("shop"));
        request.setBearer(bearer);
        return request;
    }

    // The failure of a call that must fail.
    static std::optional<HttpFailure> failureOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const HttpFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }

    CloudStandinServer server;
    CloudStandinServer::Demo demo;
    TempFolder folder;
    FixedClock clock;
    MemorySecureStore store;
    SecurityUtils security{store};
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<SystemTime> systemTime;
    CloudSettings settings;
    std::unique_ptr<SessionTokens> tokens;
    std::unique_ptr<CloudHttpClient> client;
    QMutex mutex;
    std::optional<QString> token;
    std::optional<QString> refreshToken;
    std::atomic<int> refreshCalls{0};
    std::atomic<int> signOuts{0};
};

TEST_F(CloudClientTest, ExpiredTokenIsRefreshedOnceAndTheRequestReplayed) {
    const QString old = *accessToken();
    server.revokeAccessTokens();
    const HttpResponse answer = client->send(shopRequest(old));
    EXPECT_EQ(answer.statusCode, 200);
    EXPECT_EQ(answer.body[QStringLiteral("vendorId")].toString(), demo.vendorId);
    EXPECT_EQ(server.requestCount("POST", kRefreshPath), 1);
    EXPECT_EQ(server.requestCount("GET", kShopPath), 2);
    EXPECT_NE(*accessToken(), old);
    // The replay carried the new token.
    const auto replay = server.requests().last();
    EXPECT_TRUE(std::any_of(replay.headers.begin(), replay.headers.end(), [&](const auto& h) {
        return h.first.compare("Authorization", Qt::CaseInsensitive) == 0 &&
               h.second == "Bearer " + accessToken()->toUtf8();
    }));
    EXPECT_EQ(signOuts.load(), 0);
}

TEST_F(CloudClientTest, SecondUnauthorizedAnswerReachesTheCallerWithoutAnotherRefresh) {
    CloudStandinServer::Override unauthorized;
    unauthorized.status = 401;
    unauthorized.body = R"({"message":"Unauthorized"})";
    server.setOverride("GET", kShopPath, unauthorized);
    const auto failure = failureOf([&] { client->send(shopRequest(*accessToken())); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->statusCode(), 401);
    EXPECT_EQ(server.requestCount("GET", kShopPath), 2);
    EXPECT_EQ(server.requestCount("POST", kRefreshPath), 1);
    EXPECT_EQ(AppErrorHandler::toUserMessage(*failure), AppErrorHandler::kSessionExpired);
}

TEST_F(CloudClientTest, FailedRefreshSignsOutAndPassesTheUnauthorizedAnswerOn) {
    {
        QMutexLocker lock(&mutex);
        refreshToken.reset();
    }
    server.revokeAccessTokens();
    const auto failure = failureOf([&] { client->send(shopRequest(*accessToken())); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->statusCode(), 401);
    EXPECT_EQ(signOuts.load(), 1);
    EXPECT_EQ(server.requestCount("POST", kRefreshPath), 0);
    EXPECT_EQ(server.requestCount("GET", kShopPath), 1);
}

TEST_F(CloudClientTest, ConcurrentUnauthorizedAnswersShareOneRefresh) {
    const QString old = *accessToken();
    server.revokeAccessTokens();
    // A slow refresh keeps the second 401 arriving while the first refresh runs.
    CloudStandinServer::Override slow;
    slow.passThrough = true;
    slow.delayMs = 300;
    server.setOverride("POST", kRefreshPath, slow);
    const auto call = [&] { return client->send(shopRequest(old)).statusCode; };
    QFuture<int> first = QtConcurrent::run(call);
    QFuture<int> second = QtConcurrent::run(call);
    EXPECT_EQ(first.result(), 200);
    EXPECT_EQ(second.result(), 200);
    EXPECT_EQ(server.requestCount("POST", kRefreshPath), 1);
    EXPECT_EQ(refreshCalls.load(), 1);
    EXPECT_EQ(server.requestCount("GET", kShopPath), 4);
    EXPECT_EQ(signOuts.load(), 0);
}

TEST_F(CloudClientTest, UnauthorizedAnswersToSignInCallsAreNeverRefreshed) {
    struct Case {
        const char* path;
        OrderedJson body;
    };
    OrderedJson login = OrderedJson::object();
    login.insert(QStringLiteral("username"), demo.userId);
    login.insert(QStringLiteral("password"), QStringLiteral("wrong"));
    const std::vector<Case> cases = {
        {"login", login},
        {"otp/send", OrderedJson::object()},
        {"otp/verify", OrderedJson::object()},
        {"verify-email", OrderedJson::object()},
        {"password/reset", OrderedJson::object()},
        {"register", OrderedJson::object()},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        if (path != QStringLiteral("login")) {
            CloudStandinServer::Override unauthorized;
            unauthorized.status = 401;
            unauthorized.body = R"({"message":"Invalid code"})";
            server.setOverride("POST", QStringLiteral("/api/v1/auth/") + path, unauthorized);
        }
        const auto failure = failureOf([&] { client->send(HttpRequest::post(path, c.body)); });
        ASSERT_TRUE(failure) << c.path;
        EXPECT_EQ(failure->statusCode(), 401) << c.path;
        EXPECT_EQ(server.requestCount("POST", QStringLiteral("/api/v1/auth/") + path), 1) << c.path;
    }
    // A call that asks for no refresh (the ping) is answered as well.
    server.revokeAccessTokens();
    HttpRequest ping = HttpRequest::post(QStringLiteral("ping"), OrderedJson::object());
    ping.setBearer(*accessToken());
    ping.isRetry = true;
    EXPECT_EQ(failureOf([&] { client->send(ping); })->statusCode(), 401);
    EXPECT_EQ(refreshCalls.load(), 0);
    EXPECT_EQ(server.requestCount("POST", kRefreshPath), 0);
    EXPECT_EQ(signOuts.load(), 0);
}

TEST_F(CloudClientTest, EveryFailureMapsToItsFixedMessage) {
    struct Case {
        const char* name;
        int status;
        QString expected;
    };
    const std::vector<Case> statuses = {
        {"unauthorized", 401, AppErrorHandler::kSessionExpired}, {"forbidden", 403, AppErrorHandler::kForbidden},
        {"not found", 404, AppErrorHandler::kNotFound},          {"bad request", 400, AppErrorHandler::kClientSide},
        {"conflict", 409, AppErrorHandler::kClientSide},         {"teapot", 418, AppErrorHandler::kClientSide},
        {"server error", 500, AppErrorHandler::kServerError},    {"unavailable", 503, AppErrorHandler::kServerError},
    };
    for (const auto& c : statuses) {
        CloudStandinServer::Override answer;
        answer.status = c.status;
        answer.body = R"({"message":"from the cloud"})";
        server.setOverride("GET", kShopPath, answer);
        HttpRequest request = shopRequest(*accessToken());
        request.isRetry = true;
        const auto failure = failureOf([&] { client->send(request); });
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->kind(), HttpFailureKind::BadResponse) << c.name;
        EXPECT_EQ(AppErrorHandler::toUserMessage(*failure), c.expected) << c.name;
    }
    server.clearOverrides();

    // The server is too slow for the request's receive time-out.
    CloudStandinServer::Override slow;
    slow.passThrough = true;
    slow.delayMs = 3000;
    server.setOverride("GET", kShopPath, slow);
    HttpRequest hurried = shopRequest(*accessToken());
    hurried.timeouts.receiveMs = 200;
    const auto timedOut = failureOf([&] { client->send(hurried); });
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(timedOut->kind(), HttpFailureKind::ReceiveTimeout);
    EXPECT_EQ(AppErrorHandler::toUserMessage(*timedOut), AppErrorHandler::kTimeout);

    // Cancelled while waiting for that slow answer.
    HttpRequest cancelled = shopRequest(*accessToken());
    cancelled.cancel = std::make_shared<HttpCancelToken>();
    std::thread canceller([token = cancelled.cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        token->cancel();
    });
    const auto stopped = failureOf([&] { client->send(cancelled); });
    canceller.join();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(AppErrorHandler::toUserMessage(*stopped), AppErrorHandler::kCancelled);

    // Nobody listens on the port.
    CloudSettings closed;
    closed.apiBase = refusingLocalAddress();
    const auto refused = failureOf(
        [&] { CloudClients::session(closed, security, *systemTime, *tokens, {})->send(HttpRequest::post("login")); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), HttpFailureKind::ConnectionError);
    EXPECT_FALSE(refused->response().has_value());
    EXPECT_EQ(AppErrorHandler::toUserMessage(*refused), AppErrorHandler::kNoInternet);
}

TEST(AppErrorHandler, KindsWithoutAStandInScene) {
    struct Case {
        const char* name;
        HttpFailure failure;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"connect time-out", HttpFailure(HttpFailureKind::ConnectionTimeout, "t"), AppErrorHandler::kTimeout},
        {"send time-out", HttpFailure(HttpFailureKind::SendTimeout, "t"), AppErrorHandler::kTimeout},
        {"bad certificate", HttpFailure(HttpFailureKind::BadCertificate, "c"), AppErrorHandler::kUnexpectedNetwork},
        {"bad response without a status", HttpFailure(HttpFailureKind::BadResponse, "r"), AppErrorHandler::kClientSide},
        {"TLS handshake", HttpFailure(HttpFailureKind::ConnectionError, "h", std::nullopt, true),
         AppErrorHandler::kTlsFailed},
        {"unknown", HttpFailure(HttpFailureKind::Unknown, "u"), AppErrorHandler::kUnexpectedNetwork},
    };
    for (const auto& c : cases) EXPECT_EQ(AppErrorHandler::toUserMessage(c.failure), c.expected) << c.name;
    EXPECT_EQ(AppErrorHandler::toUserMessage(AppException(QStringLiteral("disk full"))), AppErrorHandler::kUnexpected);
    EXPECT_EQ(AppErrorHandler::toUserMessage(std::make_exception_ptr(42)), AppErrorHandler::kUnexpected);
    EXPECT_EQ(AppErrorHandler::toUserMessage(std::make_exception_ptr(HttpFailure(HttpFailureKind::Cancelled, "x"))),
              AppErrorHandler::kCancelled);
}

TEST_F(CloudClientTest, ServerTimeIsLearntFromTheDateOfSuccessfulAnswersOnly) {
    const QByteArray date = "Mon, 15 Dec 2025 13:00:00 GMT";
    const qint64 expected =
        QDateTime(QDate(2025, 12, 15), QTime(13, 0), Qt::UTC).toMSecsSinceEpoch() - clock.now().toMSecsSinceEpoch();
    struct Case {
        const char* name;
        int status;
        std::optional<QByteArray> date;
        bool omitDate;
        qint64 offset;
    };
    const std::vector<Case> cases = {
        {"success with a date", 200, date, false, expected},
        {"error answer with a date", 404, date, false, 0},
        {"success without a date", 200, std::nullopt, true, 0},
        {"success with an unreadable date", 200, QByteArray("yesterday at noon"), false, 0},
        // A clock moved by years would stamp every record with that year.
        {"a date in 9999", 200, QByteArray("Fri, 31 Dec 9999 23:59:59 GMT"), false, 0},
        {"the epoch", 200, QByteArray("Thu, 01 Jan 1970 00:00:00 GMT"), false, 0},
        {"just before 2024", 200, QByteArray("Sun, 31 Dec 2023 23:59:59 GMT"), false, 0},
        {"just after 2100", 200, QByteArray("Fri, 01 Jan 2100 00:00:01 GMT"), false, 0},
    };
    for (const auto& c : cases) {
        TempFolder own;
        Preferences prefs(own.path());
        SystemTime time(prefs, clock);
        auto session = CloudClients::session(settings, security, time, *tokens, {});
        CloudStandinServer::Override answer;
        answer.passThrough = c.status == 200;
        answer.status = c.status;
        answer.date = c.date;
        answer.omitDate = c.omitDate;
        server.setOverride("GET", kShopPath, answer);
        HttpRequest request = shopRequest(*accessToken());
        request.isRetry = true;
        LogCapture logs;
        try {
            session->send(request);
        } catch (const HttpFailure&) {
        }
        const bool outOfRange = QByteArray(c.name).startsWith("just") || QByteArray(c.name).startsWith("a date in") ||
                                QByteArray(c.name) == "the epoch";
        EXPECT_EQ(logs.contains(QStringLiteral("ignored a server time outside 2024-2100")), outOfRange) << c.name;
        EXPECT_EQ(time.offsetMs(), c.offset) << c.name;
        EXPECT_EQ(prefs.getInt(SystemTime::kOffsetKey).value_or(0), c.offset) << c.name;
    }
}

// A JSON object of about `bytes` bytes.
QByteArray paddedJson(qsizetype bytes) {
    return R"({"vendorId":"VND-DEMO01","pad":")" + QByteArray(bytes, 'x') + R"("})";
}

// Every cloud client ends a call within its whole limit, however slowly the server sends.
TEST_F(CloudClientTest, ATrickledAnswerEndsAtTheWholeCallLimit) {
    auto refreshClient = CloudClients::refresh(settings, security);
    auto directiveClient = CloudClients::directive(settings, security, *tokens);
    auto syncClient = CloudSyncClient::make(settings, security, *systemTime, *tokens);
    struct Case {
        const char* name;
        QByteArray method;
        QString path;
        std::function<void()> call;
    };
    HttpRequest shop = shopRequest(*accessToken());
    shop.isRetry = true;
    HttpRequest directives = HttpRequest::get(QStringLiteral("directives"));
    directives.query = {{QStringLiteral("terminalId"), QStringLiteral("T-1")}};
    const std::vector<Case> cases = {
        {"session client", "GET", kShopPath, [&] { client->send(shop); }},
        {"refresh client", "POST", kRefreshPath,
         [&] { refreshClient->send(HttpRequest::post(QStringLiteral("refresh"), OrderedJson::object())); }},
        {"directive client", "GET", QStringLiteral("/api/v1/sync/directives"),
         [&] { directiveClient->send(directives); }},
        {"sync client", "GET", QStringLiteral("/api/v1/sync/directives"), [&] { syncClient->send(directives); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 120 bytes, one every 100 ms: never silent for long, twelve seconds in all.
        CloudStandinServer::Override trickle;
        trickle.body = paddedJson(80);
        trickle.trickleBytes = 1;
        trickle.trickleIntervalMs = 100;
        server.setOverride(c.method, c.path, trickle);
        QElapsedTimer elapsed;
        elapsed.start();
        const auto failure = failureOf(c.call);
        EXPECT_TRUE(failure);
        if (!failure) continue;
        EXPECT_EQ(AppErrorHandler::toUserMessage(*failure), AppErrorHandler::kTimeout);
        EXPECT_LT(elapsed.elapsed(), 5000);
    }
}

TEST_F(CloudClientTest, RedirectsAreAnswersNeverFollowed) {
    // Where a followed redirect would carry the password, code or token.
    CloudStandinServer elsewhere;
    ASSERT_NE(elsewhere.start(), 0);
    elsewhere.seedDemo();
    auto refreshClient = CloudClients::refresh(settings, security);
    auto directiveClient = CloudClients::directive(settings, security, *tokens);
    OrderedJson login = OrderedJson::object();
    login.insert(QStringLiteral("username"), demo.userId);
    login.insert(QStringLiteral("password"), demo.password);
    OrderedJson code = OrderedJson::object();
    code.insert(QStringLiteral("sessionId"), QStringLiteral("s-1"));
    code.insert(QStringLiteral("otp"), QStringLiteral("123456"));
    HttpRequest shop = shopRequest(*accessToken());
    struct Case {
        const char* name;
        int status;
        QByteArray method;
        QString path;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"sign-in", 307, "POST", QStringLiteral("/api/v1/auth/login"),
         [&] { client->send(HttpRequest::post(QStringLiteral("login"), login)); }},
        {"one-time code", 308, "POST", QStringLiteral("/api/v1/auth/otp/verify"),
         [&] { client->send(HttpRequest::post(QStringLiteral("otp/verify"), code)); }},
        {"bearer token", 302, "GET", kShopPath, [&] { client->send(shop); }},
        {"refresh", 307, "POST", kRefreshPath,
         [&] { refreshClient->send(HttpRequest::post(QStringLiteral("refresh"), OrderedJson::object())); }},
        {"directives", 301, "GET", QStringLiteral("/api/v1/sync/directives"),
         [&] { directiveClient->send(HttpRequest::get(QStringLiteral("directives"))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloudStandinServer::Override moved;
        moved.status = c.status;
        moved.headers = {{"Location", elsewhere.baseUrl().toString().toLatin1() + c.path.toLatin1()}};
        server.setOverride(c.method, c.path, moved);
        const auto failure = failureOf(c.call);
        EXPECT_TRUE(failure);
        if (!failure) continue;
        EXPECT_EQ(failure->statusCode(), c.status);
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    EXPECT_EQ(signOuts.load(), 0);
}

TEST_F(CloudClientTest, AnAnswerTooLargeOrCutShortIsAFailure) {
    HttpRequest shop = shopRequest(*accessToken());
    shop.isRetry = true;
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<qint64> announced;
        bool cutChunked = false;
        std::optional<qsizetype> chunkedCutAt = std::nullopt;
    };
    // Every byte of the body, and no last chunk: JSON that reads, but not the whole answer.
    constexpr qsizetype kAllOfIt = std::numeric_limits<qsizetype>::max();
    const std::vector<Case> cases = {
        {"beyond 32 MB of JSON", paddedJson(33 * 1024 * 1024), std::nullopt},
        {"cut short of its length", paddedJson(100), 4096},
        {"cut short mid-JSON", QByteArray(R"({"vendorId":"VND)"), 64},
        {"chunked, broken off", paddedJson(100), std::nullopt, true},
        {"chunked, broken off in the first chunk", QByteArray(R"({"vendorId":"VND-1"})"), std::nullopt, true},
        {"chunked, all of the JSON but not the last chunk", paddedJson(100), std::nullopt, false, kAllOfIt},
        {"chunked, broken off before any chunk", paddedJson(100), std::nullopt, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloudStandinServer::Override answer;
        answer.body = c.body;
        answer.announcedLength = c.announced;
        answer.cutChunked = c.cutChunked;
        answer.chunkedCutAt = c.chunkedCutAt;
        server.setOverride("GET", kShopPath, answer);
        const auto failure = failureOf([&] { client->send(shop); });
        EXPECT_TRUE(failure);
        if (!failure) continue;
        EXPECT_EQ(failure->kind(), HttpFailureKind::BadResponse);
        EXPECT_FALSE(failure->response().has_value());
        EXPECT_EQ(AppErrorHandler::toUserMessage(*failure), AppErrorHandler::kClientSide);
    }
    // An answer of the announced length still passes.
    CloudStandinServer::Override whole;
    whole.body = paddedJson(1024 * 1024);
    server.setOverride("GET", kShopPath, whole);
    EXPECT_EQ(client->send(shop).body[QStringLiteral("vendorId")].toString(), demo.vendorId);
}

std::optional<HttpFailure> failureOfCall(const std::function<void()>& call) {
    try {
        call();
    } catch (const HttpFailure& failure) {
        return failure;
    }
    return std::nullopt;
}

// Whatever the body holds, an answer counts only when it arrived whole by its own framing.
TEST(CloudHttpClientFraming, OnlyAWholeAnswerIsAnAnswer) {
    RawHttpServer raw;
    HttpClientOptions options;
    options.baseUrl = raw.base();
    // A whole answer on a connection left open must not wait for its close.
    options.timeouts.receiveMs = 3000;
    const CloudHttpClient client(options);
    const QByteArray json = R"({"ok":true})";
    const QByteArray chunked =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray answer;
        bool close;
        // None: a success with the JSON body.
        std::optional<QString> failure;
    };
    const QString cut = QStringLiteral("The server's answer ended before its announced length.");
    const std::vector<Case> cases = {
        {"chunked, whole, open", chunked + "B\r\n" + json + "\r\n0\r\n\r\n", false, std::nullopt},
        {"chunked with extensions and trailer fields",
         chunked + "4;part=1\r\n" + json.left(4) + "\r\n7;part=2\r\n" + json.mid(4) + "\r\n0\r\nX-Sum: 11\r\n\r\n",
         true, std::nullopt},
        {"chunked, cut before the last chunk", chunked + "B\r\n" + json + "\r\n", true, cut},
        {"chunked, last chunk without its blank line", chunked + "B\r\n" + json + "\r\n0\r\n", true, cut},
        {"chunked, cut inside a chunk", chunked + "B\r\n" + json.left(6), true, cut},
        {"a length, whole, open", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n" + json, false, std::nullopt},
        {"a length, cut short", "HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n" + json, true, cut},
        {"up to the close", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n" + json, true, std::nullopt},
        {"chunked, a size that is no number", chunked + "?B\r\n" + json + "\r\n0\r\n\r\n", true,
         QStringLiteral("The server's answer could not be read.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        raw.answer(c.answer, c.close);
        QElapsedTimer elapsed;
        elapsed.start();
        std::optional<HttpResponse> response;
        const auto failure = failureOfCall([&] { response = client.send(HttpRequest::get(QStringLiteral("state"))); });
        EXPECT_LT(elapsed.elapsed(), 2000);
        if (c.failure) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->kind(), HttpFailureKind::BadResponse);
            EXPECT_EQ(QString::fromUtf8(failure->what()), *c.failure);
            EXPECT_FALSE(failure->response().has_value());
            continue;
        }
        ASSERT_FALSE(failure) << failure->what();
        EXPECT_EQ(response->statusCode, 200);
        EXPECT_EQ(response->rawBody, json);
        EXPECT_TRUE(response->body[QStringLiteral("ok")].toBool());
    }
}

TEST(CloudHttpClientFraming, TheRequestSaysItsHostLengthAndHeadersAndNoCompression) {
    RawHttpServer raw;
    raw.answer("HTTP/1.1 201 Created\r\nContent-Length: 0\r\nX-Id: 7\r\n\r\n", false);
    HttpClientOptions options;
    options.baseUrl = raw.base();
    options.defaultHeaders = {{"Accept", "application/json"}};
    const CloudHttpClient client(options);
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("subject"), QStringLiteral("Printer ₹"));
    HttpRequest post = HttpRequest::post(QStringLiteral("support/tickets"), body);
    post.query = {{QStringLiteral("a b"), QStringLiteral("c&d")}};
    post.setBearer(QStringLiteral("tok"));
    const HttpResponse response = client.send(post);
    EXPECT_EQ(response.statusCode, 201);
    EXPECT_EQ(response.header("x-id"), QByteArray("7"));
    ASSERT_EQ(raw.requests().size(), 1);
    const QByteArray sent = raw.requests().first();
    const QByteArray expectedBody = body.toJson();
    const QString port = QString::number(raw.base().port());
    EXPECT_TRUE(sent.startsWith("POST /api/support/tickets?a%20b=c%26d HTTP/1.1\r\n")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("\r\nHost: 127.0.0.1:" + port.toLatin1() + "\r\n"));
    EXPECT_TRUE(sent.contains("\r\nAccept: application/json\r\n"));
    EXPECT_TRUE(sent.contains("\r\nAuthorization: Bearer tok\r\n"));
    EXPECT_TRUE(sent.contains("\r\nContent-Type: application/json\r\n"));
    EXPECT_TRUE(sent.contains("\r\nContent-Length: " + QByteArray::number(expectedBody.size()) + "\r\n"));
    EXPECT_FALSE(sent.toLower().contains("accept-encoding"));
    EXPECT_TRUE(sent.endsWith("\r\n\r\n" + expectedBody));

    // HEAD reads no body, whatever length it announces.
    raw.answer("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", false);
    HttpRequest head = HttpRequest::get(QStringLiteral("installer"));
    head.method = "HEAD";
    EXPECT_EQ(client.send(head).statusCode, 200);
    EXPECT_TRUE(raw.requests().last().startsWith("HEAD /api/installer HTTP/1.1\r\n"));
}

// Where a client follows redirects (the download site), a 303, or a 301 or 302 to a POST, asks the
// new place with a GET and no body; 307 and 308 repeat the request as it was; a bearer token stays
// with the host it was meant for.
TEST(CloudHttpClientFraming, AFollowedRedirectAsksTheNewPlaceAsItsStatusSays) {
    RawHttpServer first;
    RawHttpServer second;
    second.answer("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nhere", false);
    HttpClientOptions options;
    options.baseUrl = first.base();
    options.followRedirects = true;
    const CloudHttpClient client(options);
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("n"), 1);
    struct Case {
        int status;
        QByteArray method;
        QByteArray expectedMethod;
        bool bodyKept;
    };
    const std::vector<Case> cases = {
        {302, "GET", "GET", false}, {301, "POST", "GET", false}, {303, "POST", "GET", false},
        {303, "PUT", "GET", false}, {307, "POST", "POST", true}, {308, "PUT", "PUT", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " to " + c.method.toStdString());
        first.answer("HTTP/1.1 " + QByteArray::number(c.status) + " Moved\r\nLocation: " + second.base().toEncoded() +
                         "/moved?x=1\r\nContent-Length: 0\r\n\r\n",
                     false);
        HttpRequest request = HttpRequest::get(QStringLiteral("policy"));
        request.method = c.method;
        if (c.method != "GET") request.body = body;
        request.setBearer(QStringLiteral("secret-token"));
        EXPECT_EQ(client.send(request).rawBody, "here");
        const QByteArray asked = second.requests().last();
        EXPECT_TRUE(asked.startsWith(c.expectedMethod + " /api/moved?x=1 HTTP/1.1\r\n")) << asked.toStdString();
        EXPECT_EQ(asked.endsWith("\r\n\r\n" + body.toJson()), c.bodyKept);
        EXPECT_EQ(asked.contains("Content-Type:"), c.bodyKept);
        EXPECT_FALSE(asked.contains("secret-token"));
        EXPECT_TRUE(first.requests().last().contains("Authorization: Bearer secret-token"));
    }
    // Without its Location a redirect is the answer.
    first.answer("HTTP/1.1 302 Moved\r\nContent-Length: 0\r\n\r\n", false);
    const auto failure = failureOfCall([&] { client.send(HttpRequest::get(QStringLiteral("policy"))); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->statusCode(), 302);
}

// A self-signed certificate for 127.0.0.1, made for these tests only.
const QByteArray kTestCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBjzCCATagAwIBAgIUViyPvW/FQgcR58f43j1c3lBasGcwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNzE4MTc1OVoYDzIxMjYxMTIz
MTgxNzU5WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAARQjBv/aWpwsVSvrEW4Td+EDtftsaZxqg/GSpiEGPf91EG5mCsOH4Rf
Vm6K3H/8fEYCJKKWnJlzaisfOPFn9yHBo2QwYjAdBgNVHQ4EFgQURADS12gjkSDb
pBfXZmjbm+WHLqAwHwYDVR0jBBgwFoAURADS12gjkSDbpBfXZmjbm+WHLqAwDwYD
VR0RBAgwBocEfwAAATAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0cAMEQC
ICmJEfv26ZXKjpl4xng31xrTn+btjNdB5UDahnydwTyXAiAP4JXwe3H2GeHFxejP
F+0/+DrcHfYvXj+OR2m7Hx4N7g==
-----END CERTIFICATE-----
)";
const QByteArray kTestKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgo6VUuLwJhvEJOYTj
v4YMpAWqvJddFiPlwVNUFkzmaS2hRANCAARQjBv/aWpwsVSvrEW4Td+EDtftsaZx
qg/GSpiEGPf91EG5mCsOH4RfVm6K3H/8fEYCJKKWnJlzaisfOPFn9yHB
-----END PRIVATE KEY-----
)";

// The system's checks decide over TLS: a certificate they do not trust ends the handshake (the
// failure says so), and a trusted one carries answers read by the same framing rules.
TEST(CloudHttpClientFraming, OverTlsTheSystemsChecksDecideAndAnswersAreReadTheSameWay) {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    const QSslCertificate certificate(kTestCertificate, QSsl::Pem);
    QSslConfiguration serving = QSslConfiguration::defaultConfiguration();
    serving.setLocalCertificate(certificate);
    serving.setPrivateKey(QSslKey(kTestKey, QSsl::Ec, QSsl::Pem));
    serving.setPeerVerifyMode(QSslSocket::VerifyNone);
    RawHttpServer raw(serving);
    HttpClientOptions options;
    options.baseUrl = raw.base();
    options.timeouts.receiveMs = 3000;
    const CloudHttpClient client(options);
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nsafe\r\n";
    raw.answer(chunked + "0\r\n\r\n", false);

    const auto refused = failureOfCall([&] { client.send(HttpRequest::get(QStringLiteral("state"))); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), HttpFailureKind::ConnectionError);
    EXPECT_TRUE(refused->tlsHandshakeFailed());
    EXPECT_EQ(AppErrorHandler::toUserMessage(*refused), AppErrorHandler::kTlsFailed);
    EXPECT_TRUE(raw.requests().isEmpty());

    // Trusted as the system's own authorities are, for this test alone.
    setTrustedAuthoritiesForTesting(kTestCertificate);
    const auto restore = qScopeGuard([] { setTrustedAuthoritiesForTesting(std::nullopt); });
    EXPECT_EQ(client.send(HttpRequest::get(QStringLiteral("state"))).rawBody, "safe");
    ASSERT_EQ(raw.requests().size(), 1);
    EXPECT_TRUE(raw.requests().first().contains("\r\nHost: 127.0.0.1:" + QByteArray::number(raw.base().port())));
    raw.answer(chunked, true);
    const auto cut = failureOfCall([&] { client.send(HttpRequest::get(QStringLiteral("state"))); });
    ASSERT_TRUE(cut);
    EXPECT_EQ(QString::fromUtf8(cut->what()), QStringLiteral("The server's answer ended before its announced length."));
}

// A download keeps only a whole answer: a cut chunked installer is a failure after its bytes went
// to the sink, so the caller throws the part away.
TEST(CloudHttpClientFraming, ADownloadCutBeforeItsLastChunkFails) {
    RawHttpServer raw;
    HttpClientOptions options;
    options.baseUrl = raw.base();
    const CloudHttpClient client(options);
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray answer;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"whole", chunked + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", true},
        {"cut", chunked + "5\r\nhello\r\n6\r\n world\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        raw.answer(c.answer, true);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        qint64 lastReceived = 0;
        qint64 lastTotal = 0;
        const auto failure = failureOfCall([&] {
            client.download(HttpRequest::get(QStringLiteral("installer")), sink, [&](qint64 received, qint64 total) {
                lastReceived = received;
                lastTotal = total;
            });
        });
        EXPECT_EQ(failure.has_value(), !c.whole);
        EXPECT_EQ(sink.data(), "hello world");
        EXPECT_EQ(lastReceived, 11);
        EXPECT_EQ(lastTotal, -1);
    }
}

TEST_F(CloudClientTest, StandInRefusesRequestsWithAWrongSignature) {
    // Signed with this build's key: a GET over its last segment, a POST without body over "", a
    // DELETE over the user id.
    EXPECT_EQ(client->send(shopRequest(*accessToken())).statusCode, 200);
    HttpRequest stamp = HttpRequest::post(QStringLiteral("stamp-sync"));
    stamp.setBearer(*accessToken());
    EXPECT_EQ(client->send(stamp).statusCode, 200);
    OrderedJson cashier = OrderedJson::object();
    cashier.insert(QStringLiteral("passwordHash"), QStringLiteral("pw"));
    cashier.insert(QStringLiteral("role"), QStringLiteral("CASHIER"));
    cashier.insert(QStringLiteral("fullName"), QStringLiteral("Ravi"));
    HttpRequest create = HttpRequest::post(QStringLiteral("users"), cashier);
    create.setBearer(*accessToken());
    const QString userId = client->send(create).body[QStringLiteral("userId")].toString();
    HttpRequest remove = HttpRequest::del(QStringLiteral("users/") + userId);
    remove.setBearer(*accessToken());
    EXPECT_EQ(client->send(remove).statusCode, 200);
    EXPECT_TRUE(server.user(userId)->deleted);

    // Another key, or a signature over another body, is refused before the route runs.
    MemorySecureStore otherStore;
    SecurityUtils otherKey(otherStore, QStringLiteral("not_the_key_3456789abcdefghijklmnopqr"));
    auto forged = CloudClients::session(settings, otherKey, *systemTime, *tokens, {});
    const auto wrongKey = failureOf([&] { forged->send(shopRequest(*accessToken())); });
    ASSERT_TRUE(wrongKey);
    EXPECT_EQ(wrongKey->statusCode(), 403);
    EXPECT_EQ(wrongKey->response()->bodyMessage(), QStringLiteral("Invalid request signature"));

    HttpClientOptions plain;
    plain.baseUrl = CloudClients::under(server.baseUrl(), QStringLiteral("api/v1/auth"));
    OrderedJson other = OrderedJson::object();
    other.insert(QStringLiteral("role"), QStringLiteral("ADMIN"));
    HttpRequest tampered = HttpRequest::post(QStringLiteral("users"), cashier);
    tampered.setBearer(*accessToken());
    tampered.setHeader("X-App-Fingerprint", security.calculateFingerprint(other).toLatin1());
    const auto usersBefore = server.users().size();
    EXPECT_EQ(failureOf([&] { CloudHttpClient(plain).send(tampered); })->statusCode(), 403);
    EXPECT_EQ(server.users().size(), usersBefore);
}

} // namespace
