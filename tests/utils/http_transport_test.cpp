#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "support/raw_http_server.h"
#include "utils/http_transport.h"

namespace {

HttpExchangeLimits limits(int receiveMs = 3000) {
    HttpExchangeLimits l;
    l.connectMs = 3000;
    l.sendMs = 3000;
    l.receiveMs = receiveMs;
    l.totalMs = 10000;
    l.maxBodyBytes = 1024 * 1024;
    return l;
}

HttpExchangeRequest get(const RawHttpServer& server) { return {server.base(QStringLiteral("/state")), "GET", {}, {}}; }

// How an answer's bytes decide what the exchange came to: whole only by its own framing, and
// anything that is not HTTP named as such rather than taken for a missing network.
TEST(HttpTransport, AnAnswerIsWholeOnlyByItsFraming) {
    RawHttpServer server;
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray answer;
        bool close;
        bool headRead;
        bool complete;
        bool unreadable;
    };
    const std::vector<Case> cases = {
        {"chunked, whole", chunked + "4\r\nsafe\r\n0\r\n\r\n", false, true, true, false},
        {"chunked, cut before its last chunk", chunked + "4\r\nsafe\r\n", true, true, false, false},
        {"a length, whole", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nsafe", false, true, true, false},
        {"a length, cut short", "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nsafe", true, true, false, false},
        {"up to the close", "HTTP/1.1 200 OK\r\n\r\nsafe", true, true, true, false},
        {"not HTTP at all", "SSH-2.0-OpenSSH_9.2\r\n", true, false, false, true},
        {"closed before any byte", "", true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer(c.answer, c.close);
        const HttpExchangeOutcome out = httpExchange(get(server), limits());
        EXPECT_EQ(out.headRead, c.headRead);
        EXPECT_EQ(out.complete, c.complete);
        EXPECT_EQ(out.unreadable, c.unreadable);
        EXPECT_FALSE(out.timedOut);
        if (c.complete) {
            EXPECT_EQ(out.status, 200);
            EXPECT_EQ(out.body, "safe");
        }
        EXPECT_FALSE(out.connectionFailed && out.connectionError.isEmpty());
    }
}

// A line break in a header name or value would add header lines (or a second request) of the
// caller's choosing: such a request is refused before a byte goes out.
TEST(HttpTransport, AHeaderWithALineBreakIsRefusedBeforeAnythingIsSent) {
    RawHttpServer server;
    server.answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false);
    const std::vector<std::pair<QByteArray, QByteArray>> bad = {
        {"Authorization", "Bearer tok\r\nX-Admin: 1"},
        {"Authorization", "Bearer tok\nGET /other HTTP/1.1"},
        {"X-Bad\r\nX-Other", "1"},
        {"X Name", "1"},
        {"", "1"},
    };
    for (const auto& [name, value] : bad) {
        SCOPED_TRACE(name.toStdString() + " / " + value.toStdString());
        HttpExchangeRequest request = get(server);
        request.headers = {{name, value}};
        const HttpExchangeOutcome out = httpExchange(request, limits());
        EXPECT_TRUE(out.refusedHeader);
        EXPECT_FALSE(out.headRead);
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(server.connections(), 0);

    HttpExchangeRequest fine = get(server);
    fine.headers = {{"Authorization", "Bearer tok"}, {"X-Empty", ""}};
    EXPECT_TRUE(httpExchange(fine, limits()).complete);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().contains("\r\nAuthorization: Bearer tok\r\n"));
    EXPECT_TRUE(server.requests().first().contains("\r\nX-Empty:"));
}

// Calls to one host share one connection while the server keeps it open.
TEST(HttpTransport, ConnectionsAreKeptAliveBetweenCalls) {
    RawHttpServer server;
    server.answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false);
    for (int i = 0; i < 3; ++i) {
        HttpExchangeRequest post{server.base(QStringLiteral("/push")), "POST", {}, QByteArray("{\"n\":1}")};
        const HttpExchangeOutcome out = httpExchange(post, limits());
        ASSERT_TRUE(out.complete);
        EXPECT_EQ(out.body, "ok");
    }
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(server.requests().last().endsWith("\r\n\r\n{\"n\":1}"));
}

// A server that answers nothing is left at the receive limit, a refused connection at once, and
// an answer larger than the call keeps is refused.
TEST(HttpTransport, SilenceRefusalAndSizeEndTheCall) {
    RawHttpServer silent;
    silent.answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false);
    QElapsedTimer elapsed;
    elapsed.start();
    const HttpExchangeOutcome slow = httpExchange(get(silent), limits(300));
    EXPECT_EQ(slow.timedOut, HttpFailureKind::ReceiveTimeout);
    EXPECT_LT(elapsed.elapsed(), 3000);

    quint16 closedPort = 0;
    {
        RawHttpServer gone;
        closedPort = quint16(gone.base().port());
    }
    const HttpExchangeOutcome refused =
        httpExchange({QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort)), "GET", {}, {}}, limits());
    EXPECT_TRUE(refused.connectionFailed);
    EXPECT_FALSE(refused.connectionError.isEmpty());
    EXPECT_FALSE(refused.tlsHandshakeFailed);

    RawHttpServer large;
    large.answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + QByteArray(100, 'x'), false);
    HttpExchangeLimits small = limits();
    small.maxBodyBytes = 50;
    EXPECT_TRUE(httpExchange(get(large), small).oversized);
}

} // namespace
