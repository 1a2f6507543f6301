#include <QElapsedTimer>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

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

// The program's close ends an exchange that waits on an answer that does not come, as cancelled
// rather than timed out, and an exchange begun after it sends nothing.
TEST(HttpTransport, TheCloseCancelsAnExchangeInFlightAndSendsNoneAfterIt) {
    RawHttpServer held;
    held.answer(QByteArray(), false);
    std::atomic<bool> closing = false;
    HttpExchangeHooks hooks;
    hooks.closing = &closing;
    std::thread closer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (held.requests().isEmpty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        closing = true;
    });
    const HttpExchangeOutcome cut = httpExchange(get(held), limits(8000), hooks);
    closer.join();
    ASSERT_EQ(held.requests().size(), 1);
    EXPECT_TRUE(cut.cancelled);
    EXPECT_FALSE(cut.timedOut.has_value());
    EXPECT_FALSE(cut.headRead);
    EXPECT_FALSE(cut.complete);

    const HttpExchangeOutcome after = httpExchange(get(held), limits(8000), hooks);
    EXPECT_TRUE(after.cancelled);
    EXPECT_EQ(held.requests().size(), 1) << "an exchange after the close was sent";
}

// A server whose every answer is written by the test, byte by byte if it likes: for each request
// head that comes, `serve` is told the socket, which connection it came on (from 0) and which
// request of that connection it is (from 0), writes what it wants and says whether to keep the
// connection open for another.
class ScriptedServer {
public:
    using Serve = std::function<bool(int socket, int connection, int request)>;
    explicit ScriptedServer(Serve serve) : m_serve(std::move(serve)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(m_listener, 16) == 0 &&
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &size) == 0)
            m_port = ntohs(at.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~ScriptedServer() {
        m_stop = true;
        m_acceptor.join();
        for (std::thread& t : m_connections) t.join();
        ::close(m_listener);
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/state").arg(m_port)); }
    int connections() const { return m_accepted.load(); }

    static void write(int socket, const QByteArray& bytes) {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::send(socket, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0) return;
            at += n;
        }
    }
    // `bytes` in `pieces` writes of about equal size, a few milliseconds apart, each its own segment.
    static void writeInPieces(int socket, const QByteArray& bytes, qsizetype pieces) {
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const qsizetype step = std::max<qsizetype>(1, (bytes.size() + pieces - 1) / pieces);
        for (qsizetype at = 0; at < bytes.size(); at += step) {
            write(socket, bytes.mid(at, step));
            std::this_thread::sleep_for(std::chrono::milliseconds(pieces > 2 ? 1 : 20));
        }
    }

private:
    void acceptLoop() {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int socket = ::accept(m_listener, nullptr, nullptr);
            if (socket < 0) continue;
            const int index = m_accepted++;
            m_connections.emplace_back([this, socket, index] { serveConnection(socket, index); });
        }
    }
    void serveConnection(int socket, int connection) {
        QByteArray seen;
        int request = 0;
        bool open = true;
        while (open && !m_stop) {
            pollfd p{socket, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            seen.append(buffer, qsizetype(n));
            for (qsizetype end; open && (end = seen.indexOf("\r\n\r\n")) >= 0;) {
                seen.remove(0, end + 4);
                open = m_serve(socket, connection, request++);
            }
        }
        ::close(socket);
    }

    Serve m_serve;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_accepted = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections; // touched by the acceptor only until the destructor joins it
};

// An answer whose framing can be read two ways is refused, however its bytes are split on the way:
// whole, in two pieces, or a byte at a time.
TEST(HttpTransport, AnAnswerFramedTwoWaysIsRefusedHoweverItArrives) {
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    struct Case {
        const char* name;
        QByteArray answer;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"two lengths that disagree", ok + "Content-Length: 17\r\nContent-Length: 18\r\n\r\n" + QByteArray(18, 'x'), true},
        {"two lengths that agree", ok + "Content-Length: 4\r\nContent-Length: 4\r\n\r\nsafe", true},
        {"a list of lengths", ok + "Content-Length: 17, 18\r\n\r\n" + QByteArray(18, 'x'), true},
        {"a signed length", ok + "Content-Length: +4\r\n\r\nsafe", true},
        {"a length of 10^23 with 2 bytes", ok + "Content-Length: 100000000000000000000000\r\n\r\nok", true},
        {"a length with white space before its colon", ok + "Content-Length : 4\r\n\r\nsafe", true},
        {"gzip, then chunked", ok + "Transfer-Encoding: gzip, chunked\r\n\r\n4\r\nsafe\r\n0\r\n\r\n", true},
        {"chunked twice", ok + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nsafe\r\n0\r\n\r\n", true},
        {"a length beside chunked", ok + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nsafe\r\n0\r\n\r\n", true},
        {"an HTTP/2 status line", "HTTP/2 200\r\nContent-Length: 4\r\n\r\nsafe", true},
        {"a status of two digits", "HTTP/1.1 20 OK\r\nContent-Length: 4\r\n\r\nsafe", true},
        {"a NUL in a header", ok + "X-Note: a" + '\0' + "b\r\nContent-Length: 4\r\n\r\nsafe", true},
        {"a CR alone inside a header", ok + "X-Note: a\rContent-Length: 9\r\nContent-Length: 4\r\n\r\nsafe", true},
        {"a folded header", ok + "X-Note: a\r\n Content-Length: 9\r\nContent-Length: 4\r\n\r\nsafe", true},
        {"a plain length", ok + "Content-Length: 4\r\n\r\nsafe", false},
        {"plain chunks", ok + "Transfer-Encoding: Chunked\r\n\r\n4\r\nsafe\r\n0\r\n\r\n", false},
        {"an HTTP/1.0 answer", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nsafe", false},
    };
    for (const qsizetype pieces : {qsizetype(1), qsizetype(2), qsizetype(1 << 20)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pieces == 1 ? ", whole" : pieces == 2 ? ", in two" : ", byte by byte"));
            ScriptedServer server([&](int socket, int, int) {
                ScriptedServer::writeInPieces(socket, c.answer, std::min(pieces, c.answer.size()));
                return false;
            });
            const HttpExchangeOutcome out = httpExchange({server.url(), "GET", {}, {}}, limits());
            EXPECT_EQ(out.unreadable, c.refused);
            EXPECT_EQ(out.complete, !c.refused);
            EXPECT_FALSE(out.timedOut);
            if (c.refused) {
                EXPECT_FALSE(out.headRead);
            } else {
                EXPECT_EQ(out.status, 200);
                EXPECT_EQ(out.body, "safe");
            }
        }
    }
}

// A length beyond what the call keeps fails once the head is read, though some of the body came
// with it and the rest never comes.
TEST(HttpTransport, ALengthBeyondTheCapFailsOnceTheHeadIsRead) {
    ScriptedServer server([](int socket, int, int) {
        ScriptedServer::write(socket, "HTTP/1.1 200 OK\r\nContent-Length: 10485760\r\n\r\n0123456789");
        return true;
    });
    const HttpExchangeOutcome out = httpExchange({server.url(), "GET", {}, {}}, limits(60000));
    EXPECT_TRUE(out.oversized);
    EXPECT_FALSE(out.timedOut) << "the call did not wait for the rest";
}

// Whatever a server sends after a whole answer on a kept connection is never taken for the next
// call's answer: that call goes on a new connection and gets its own.
TEST(HttpTransport, BytesAfterAnAnswerOnAKeptConnectionNeverAnswerTheNextCall) {
    const QByteArray first = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst";
    const QByteArray chunkedFirst = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\n0\r\n\r\n";
    const QByteArray smuggled = "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n{\"smuggled\":true}";
    const QByteArray timeout = "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray answer;
        QByteArray after; // written once the answer has been taken
        bool thenClose;
    };
    const std::vector<Case> cases = {
        {"an answer past the length, in the same write", first + smuggled, {}, false},
        {"an answer past the last chunk, in the same write", chunkedFirst + smuggled, {}, false},
        {"an answer past the length, later", first, smuggled, false},
        {"an answer past the last chunk, later", chunkedFirst, smuggled, false},
        {"a stray byte, later", first, "x", false},
        {"a 408 on the idle connection, then the close", first, timeout, true},
        {"a 408 on the idle connection, left open", first, timeout, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server([&](int socket, int connection, int request) {
            if (connection == 0 && request == 0) {
                ScriptedServer::write(socket, c.answer);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ScriptedServer::write(socket, c.after);
                return !c.thenClose;
            }
            ScriptedServer::write(socket, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond");
            return true;
        });
        const HttpExchangeOutcome one = httpExchange({server.url(), "GET", {}, {}}, limits());
        ASSERT_TRUE(one.complete);
        EXPECT_EQ(one.body, "first");
        // The connection lies idle while what came after the answer arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const HttpExchangeOutcome two = httpExchange({server.url(), "GET", {}, {}}, limits());
        EXPECT_TRUE(two.complete);
        EXPECT_EQ(two.status, 200);
        EXPECT_EQ(two.body, "second");
    }
}

} // namespace
