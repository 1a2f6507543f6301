// The peer interface's checks against real requests on a loopback address, the answer signature,
// the sealed bodies and the signed datagrams.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "support/fixtures.h"
#include "services/lan/lan_test_support.h"

namespace {

using namespace lan_tests;

const QString kVendor = QStringLiteral("VND-DEMO01");
const QString kAddress = QStringLiteral("127.0.0.2");

// Runs a server on its own thread and talks to it over real sockets. Requests are stamped from the
// same clock the server checks against, so a request signed now is fresh however far the clock has
// been moved.
class PeerServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<ServerOnThread>(
            keyed(kShopKey), PeerServer::Checks{[] { return kVendor; }, [this] { return clock.now(); }});
        // The routes go in on the server's own thread and before it listens, so no request can
        // arrive ahead of them.
        server->run([](PeerServer& s) {
            s.route(
                "GET", QStringLiteral("/status"),
                [](const PeerRequest&) {
                    return PeerAnswer{200, "application/json", R"({"status":"online"})", false, {}};
                },
                false);
            // Answers on the pool, signed, with what it was sent and who sent it.
            s.route(
                "POST", QStringLiteral("/echo"),
                [](const PeerRequest& r) {
                    return PeerAnswer{200, "text/plain", r.peerUserId.toUtf8() + ':' + r.body, true, {}};
                },
                true);
        });
        port = server->listen(kAddress);
        ASSERT_NE(port, 0);
    }

    // Signs last, because the signature covers the method, path, time, nonce, vendor, user and
    // body. A test that changes one of these afterwards either signs again, to reach that field's
    // own check, or keeps the old signature, to be refused for its fingerprint.
    RawRequest signedRequest(const QByteArray& method = "GET", const QString& path = QStringLiteral("/status"),
                             const QByteArray& body = {}) {
        RawRequest r;
        r.method = method;
        r.path = path;
        r.body = body;
        r.timestamp = lan::timestampText(clock.now());
        r.vendorId = kVendor;
        r.signWith(keyed(kShopKey));
        return r;
    }

    // Declared before the server, whose checks read it from another thread, so it is destroyed
    // after the server has stopped.
    SharedClock clock;
    std::unique_ptr<ServerOnThread> server;
    quint16 port = 0;
};

// Spoils one part at a time of a request that /echo would otherwise answer with 200. The refusal
// text as the whole body shows which check spoke and that the route did not run. The cases without
// a time, or with one that cannot be read, keep their old signature and still get their own text,
// so those checks come before the fingerprint's.
TEST_F(PeerServerTest, EveryRefusalHasItsOwnTextAndComesBeforeTheRoute) {
    struct Case {
        const char* name;
        std::function<void(RawRequest&)> spoil;
        QByteArray text;
    };
    const std::vector<Case> cases{
        {"no nonce", [](RawRequest& r) { r.withNonce = false; }, PeerServer::kHeadersMissing},
        {"no time stamp", [](RawRequest& r) { r.timestamp.clear(); }, PeerServer::kHeadersMissing},
        {"other vendor",
         [](RawRequest& r) {
             r.vendorId = QStringLiteral("VND-OTHER");
             // Signed again with the right key, which leaves the vendor as the only thing wrong.
             r.signWith(keyed(kShopKey));
         },
         PeerServer::kVendorMismatch},
        {"301 s old",
         [this](RawRequest& r) {
             // One second past the 300 s a time stamp is good for; it is signed again so that the
             // age alone is refused.
             r.timestamp = lan::timestampText(clock.now().addSecs(-301));
             r.signWith(keyed(kShopKey));
         },
         PeerServer::kTimestampInvalid},
        {"not a time", [](RawRequest& r) { r.timestamp = QStringLiteral("yesterday"); }, PeerServer::kTimestampInvalid},
        {"body changed after signing", [](RawRequest& r) { r.body = R"({"qty":999})"; },
         PeerServer::kFingerprintMismatch},
        {"another shop's key", [](RawRequest& r) { r.signWith(keyed(kOtherKey)); }, PeerServer::kFingerprintMismatch},
        {"sender claims another user after signing", [](RawRequest& r) { r.peerUserId = QStringLiteral("ADMIN-1"); },
         PeerServer::kFingerprintMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawRequest r = signedRequest("POST", QStringLiteral("/echo"), R"({"qty":1})");
        c.spoil(r);
        const PeerResponse answer = r.send(kAddress, port);
        EXPECT_EQ(answer.status, 403) << answer.error.toStdString();
        EXPECT_EQ(answer.body, c.text);
    }
}

TEST_F(PeerServerTest, ARequestIsTakenOnceAndItsAnswerIsSignedOverItsNonce) {
    RawRequest r = signedRequest("POST", QStringLiteral("/echo"), R"({"qty":1})");
    // Set after signedRequest has signed, and the user is part of the signed text, so the request
    // needs a new signature.
    r.peerUserId = QStringLiteral("CASHIER-1");
    r.signWith(keyed(kShopKey));
    const PeerResponse first = r.send(kAddress, port);
    ASSERT_EQ(first.status, 200) << first.error.toStdString();
    EXPECT_EQ(first.body, QByteArray(R"(CASHIER-1:{"qty":1})"));
    PeerClient client(keyed(kShopKey), {});
    EXPECT_TRUE(client.verifyAnswer(first, r.nonce, clock.now()));
    // The answer's signature covers the nonce of the request, so a good answer does not verify for
    // a different one.
    EXPECT_FALSE(client.verifyAnswer(first, lan::newNonce(), clock.now())) << "an answer to another request";
    EXPECT_FALSE(PeerClient(keyed(kOtherKey), {}).verifyAnswer(first, r.nonce, clock.now()));
    PeerResponse tampered = first;
    // One added space is enough to break the signature over the body.
    tampered.body += ' ';
    EXPECT_FALSE(client.verifyAnswer(tampered, r.nonce, clock.now()));
    EXPECT_FALSE(client.verifyAnswer(first, r.nonce, clock.now().addSecs(301))) << "a stale answer";

    // The same request once more, still fresh and rightly signed: what refuses it is its nonce,
    // which the first sending used up.
    const PeerResponse again = r.send(kAddress, port);
    EXPECT_EQ(again.status, 403);
    EXPECT_EQ(again.body, PeerServer::kReplayed);
}

TEST_F(PeerServerTest, SignedStatusIsOnlineAndAnUnknownPathIsNotFound) {
    const PeerResponse status = signedRequest().send(kAddress, port);
    EXPECT_EQ(status.status, 200) << status.error.toStdString();
    EXPECT_EQ(status.body, QByteArray(R"({"status":"online"})"));

    // Rightly signed, so it passes the checks and gets as far as the router, which has no such
    // path.
    const PeerResponse unknown = signedRequest("GET", QStringLiteral("/sync/everything")).send(kAddress, port);
    EXPECT_EQ(unknown.status, 404);
    // Carries no vendor, time or signature, and its path is the struct's default, /status. That
    // route would have given 200, so the 403 comes from the checks.
    const PeerResponse unsignedUnknown = RawRequest{}.send(kAddress, port);
    EXPECT_EQ(unsignedUnknown.status, 403) << "the checks come before the router";
}

TEST_F(PeerServerTest, ItListensOnlyOnItsOwnAddressAndClosingRefuses) {
    RawRequest r = signedRequest();
    // Status 0 means that no HTTP answer came at all, unlike a refusal, which has a status of its
    // own.
    EXPECT_EQ(r.send(QStringLiteral("127.0.0.1"), port).status, 0) << "not on another address of the machine";
    // run() waits until the server's thread has closed, so the request below cannot slip in before
    // it.
    server->run([](PeerServer& s) { s.close(); });
    EXPECT_EQ(signedRequest().send(kAddress, port).status, 0);
}

// The resident memory of this process, in bytes.
qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    // The second field counts resident pages, taken here as 4,096 bytes each: 2,560 pages make 10
    // MB. A field that is missing gives 0.
    return fields.value(1).toLongLong() * 4096;
}

// Sends `head`, then up to `bodyBytes` of filler made as it goes, and returns what came back once
// the counter answered and closed. The body is offered only while the socket takes it, so the
// sender holds about a megabyte at a time.
QByteArray floodAnswer(const QString& address, quint16 port, const QByteArray& head, qint64 bodyBytes) {
    QTcpSocket socket;
    socket.connectToHost(address, port);
    if (!socket.waitForConnected(3000)) return {};
    socket.write(head);
    const QByteArray piece(1024 * 1024, 'x');
    QByteArray answer;
    QDeadlineTimer deadline(20000);
    qint64 sent = 0;
    // Goes on until the counter closes or 20 s have passed. This thread runs no event loop, so the
    // two short waits inside are what moves bytes in and out.
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        if (sent < bodyBytes && socket.bytesToWrite() < piece.size()) {
            socket.write(piece.left(std::min<qint64>(piece.size(), bodyBytes - sent)));
            // Counts a whole piece even when the last one was shorter; the sum is only used to
            // stop offering more.
            sent += piece.size();
        }
        socket.waitForBytesWritten(10);
        if (socket.waitForReadyRead(10)) answer += socket.readAll();
    }
    // Picks up what arrived together with the close, after the loop had seen the socket leave its
    // connected state.
    answer += socket.readAll();
    return answer;
}

// Declares large bodies and sends none of them, so an answer shows that the head alone was judged.
// Then it sends one in full and measures the memory.
TEST_F(PeerServerTest, AnUnsignedOrOversizeRequestIsRefusedBeforeItsBody) {
    struct Case {
        const char* name;
        QByteArray path;
        bool signedHead;
        qint64 length;
        QByteArray text;
    };
    // The unsigned 128 MB request is refused for its headers and not its size, so the headers are
    // looked at first. The small routes have a tighter limit than /sync/push, and %65 is an
    // encoded "e", so the limit has to be found from the decoded path.
    const std::vector<Case> cases{
        {"unsigned, 128 MB", "/sync/push", false, 128LL * 1024 * 1024, PeerServer::kHeadersMissing},
        {"signed head, 65 MB", "/sync/push", true, 65LL * 1024 * 1024, PeerServer::kTooLarge},
        {"signed head, a 65 KB reservation", "/reserve", true, 65LL * 1024, PeerServer::kTooLarge},
        {"signed head, a 65 KB release", "/rel%65ase", true, 65LL * 1024, PeerServer::kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray head = "POST " + c.path + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(c.length) +
                          "\r\n" + lan::kVendorHeader + ": " + kVendor.toUtf8() + "\r\n";
        // The fingerprint has the length of a real one but is made up: the size must be refused
        // without waiting for a body to check it against.
        if (c.signedHead)
            head += lan::kTimestampHeader + ": " + lan::timestampText(clock.now()).toUtf8() + "\r\n" +
                    lan::kNonceHeader + ": " + lan::newNonce().toUtf8() + "\r\n" + lan::kFingerprintHeader + ": " +
                    QByteArray(64, 'a') + "\r\n";
        head += "\r\n";
        // The answer comes with no byte of the body sent: it was never waited for.
        const QByteArray early = floodAnswer(kAddress, port, head, 0);
        EXPECT_TRUE(early.startsWith(c.text == PeerServer::kTooLarge ? "HTTP/1.1 413" : "HTTP/1.1 403")) << early.toStdString();
        // The text has to follow the blank line directly and end the answer, so nothing else is in
        // the body.
        EXPECT_TRUE(early.endsWith("\r\n\r\n" + c.text)) << early.toStdString();
    }
    // Sending the whole 128 MB anyway: the counter takes in hardly any of it.
    const qint64 before = residentBytes();
    floodAnswer(kAddress, port,
                "POST /sync/push HTTP/1.1\r\nHost: x\r\nContent-Length: 134217728\r\n\r\n", 128LL * 1024 * 1024);
    // Server and sender share this process, so the sender's own buffers, one or two megabytes,
    // count towards the 8 MB too.
    EXPECT_LT(residentBytes() - before, 8LL * 1024 * 1024);
    // A request within its limits still passes.
    EXPECT_EQ(signedRequest("POST", QStringLiteral("/echo"), QByteArray(60 * 1024, 'b')).send(kAddress, port).status, 200);
}

// A head that passes every check made before the body: the three security headers, the vendor,
// a fresh time stamp; its fingerprint is made up, so only the body's signature refuses it.
QByteArray passingHead(const QDateTime& now, qint64 length) {
    return "POST /sync/push HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(length) + "\r\n" +
           lan::kVendorHeader + ": " + kVendor.toUtf8() + "\r\n" + lan::kTimestampHeader + ": " +
           lan::timestampText(now).toUtf8() + "\r\n" + lan::kNonceHeader + ": " + lan::newNonce().toUtf8() + "\r\n" +
           lan::kFingerprintHeader + ": " + QByteArray(64, 'a') + "\r\n\r\n";
}

// A connection to the counter from `source` (any 127/8 address is this machine's), left open; -1
// when it could not be made.
int connectFrom(const char* source, quint16 port) {
    // A plain socket, because the source address is chosen by binding before connecting. The
    // caller owns the handle it gets and closes it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, kAddress.toLatin1().constData(), &to.sin_addr);
    // On Linux this limit covers connect as well as send, so a counter that stops taking bytes
    // holds a sender for 10 s at most per call.
    const timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    // The source port was left at 0, so the system picks one and many connections can come from
    // the same address.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray& bytes) {
    for (qsizetype at = 0; at < bytes.size();) {
        // A send may take part of the bytes, hence the loop. MSG_NOSIGNAL turns writing to a
        // closed connection into an error; otherwise SIGPIPE would end the whole test run.
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += n;
    }
    return true;
}

// How many of `fds` the counter has closed by the time `want` of them are, or `ms` have passed.
int closedByCounter(const std::vector<int>& fds, int want, int ms) {
    // Marks the connections already counted: a closed one stays readable, so poll reports it again
    // in each round.
    std::vector<char> closed(fds.size(), 0);
    int count = 0;
    QDeadlineTimer deadline(ms);
    while (count < want && !deadline.hasExpired()) {
        std::vector<pollfd> polls;
        // Built in the order of `fds`, so that index i means the same connection in all three
        // lists.
        for (int fd : fds) polls.push_back({fd, POLLIN, 0});
        if (::poll(polls.data(), nfds_t(polls.size()), 20) <= 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (closed[i] || !(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            // Reads without blocking and throws the bytes away. A refusal's text may come before
            // the close, which then shows in a later round.
            const ssize_t n = ::recv(fds[i], buffer, sizeof buffer, MSG_DONTWAIT);
            // Nothing read means an orderly close. An error such as a reset counts as closed too,
            // while EAGAIN just means there is nothing to read yet.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                closed[i] = 1;
                ++count;
            }
        }
    }
    return count;
}

// Whether `done` holds within `ms` (the counter works on a thread of its own meanwhile).
bool eventually(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    // Looks at `done` before the deadline, so it gets one more try after the last sleep.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int openHandles() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) ++count;
        ::closedir(dir);
    }
    // Runs three higher than the handles open before the call, since it includes the entries "."
    // and ".." and the handle of the directory being read.
    return count;
}

// The most this process has had resident since the mark was last reset.
qint64 peakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}
// Writing 5 sets the peak back to what is resident now. Without it, a higher peak from an earlier
// test would hide what the next measurement adds.
void resetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// Checks the default limits as plain numbers, with no server running, so that a changed default
// fails here when it leaves the range the other rules depend on.
TEST(PeerServerLimits, TheDefaultsLetAWholeChangeSetThroughAndBoundEverythingElse) {
    const PeerServer::Limits d;
    EXPECT_EQ(d.headTimeoutMs, 5000);
    EXPECT_GE(d.maxUnverifiedBodyBytes, PeerServer::kMaxBodyBytes) << "a change set of the largest size is taken";
    // The allowance has to take one body of the largest size but may go at most 16 MB beyond it.
    EXPECT_LE(d.maxUnverifiedBodyBytes, PeerServer::kMaxBodyBytes + 16LL * 1024 * 1024);
    EXPECT_GE(d.maxPerAddress, 2) << "a counter pulls while it pushes";
    EXPECT_LE(d.maxPerAddress, 8);
    EXPECT_GE(d.maxConnections, 16);
    EXPECT_LE(d.maxConnections, 64);
    // A desktop session's 1,024 handles: the connections keep well away from them.
    EXPECT_LE(std::min(d.maxConnections, 1024 / d.handleShareDivisor), 128);
    // The slowest counter on the shop's Wi-Fi still sends a 64 MB change set within the time a
    // sync waits, and a sender of a byte at a time is cut within seconds.
    EXPECT_GE(d.bodyFloorBytesPerSecond, 1024);
    // At 256 KB a second, 64 MB take 256 s. A higher floor would cut off counters that still send
    // at that rate.
    EXPECT_LE(d.bodyFloorBytesPerSecond, 256 * 1024);
    EXPECT_LE(d.bodyWindowMs, 10000);
}

// Bounds shortened so the test does not wait out the real ones.
class PeerServerGuardTest : public PeerServerTest {
protected:
    void SetUp() override {
        // The base comes first because it makes the server. The shorter limits are then set on the
        // server's thread, before a test opens its first connection.
        PeerServerTest::SetUp();
        // `limits` starts as the defaults, so what is not changed here, such as maxPerAddress,
        // keeps its real value.
        limits.headTimeoutMs = 300;
        limits.bodyWindowMs = 300;
        limits.answerTimeoutMs = 1000;
        limits.maxConnections = 16;
        limits.tickMs = 50;
        server->run([this](PeerServer& s) { s.setLimits(limits); });
    }
    int held() {
        int n = 0;
        // Asked on the server's own thread, where the connections are handled, so the number is
        // not read in the middle of a change.
        server->run([&](PeerServer& s) { n = s.connections(); });
        return n;
    }
    // A good peer's signed request is answered, and soon.
    void expectAGoodPeerAnswered() {
        QElapsedTimer took;
        took.start();
        const PeerResponse answer = signedRequest().send(kAddress, port);
        EXPECT_EQ(answer.status, 200) << answer.error.toStdString();
        // Tighter than the limits of the request itself, 3 s to connect and 10 s for the call, so
        // an answer that comes late fails here although it is a 200.
        EXPECT_LT(took.elapsed(), 1000);
    }
    PeerServer::Limits limits;
};

// Opens far more connections than the counter may hold, first from one address and then from
// forty, and checks after both that a good peer is still served.
TEST_F(PeerServerGuardTest, AThousandStalledConnectionsLeaveTheCounterItsHandlesAndItsPeers) {
    // As few handles as a desktop session gives, counting the thousand this test itself opens.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit tight = before;
    // The server shares this process and its handle limit. The thousand client ends use up all but
    // about a hundred, so a server that kept its thousand ends as well would run out.
    tight.rlim_cur = rlim_t(openHandles() + 1000 + 100);
    ASSERT_LE(tight.rlim_cur, before.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Puts things back when the test ends, also when an ASSERT leaves it early: without this, the
    // tests that follow would run with the lowered limit.
    struct Restore {
        rlimit limit;
        std::vector<int> fds;
        ~Restore() {
            for (int fd : fds) ::close(fd);
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    } restore{before, {}};

    // The few it holds are closed as well once their head's time runs out: a count that took longer
    // than that (a loaded machine opens and polls a thousand sockets slowly) may include them.
    const auto refusedAtOnce = [&](int closed, int refused, const QElapsedTimer& since) {
        // Within the head's time the number must match exactly; later, connections that timed out
        // may add to it, so it can only be a lower bound.
        if (since.elapsed() < limits.headTimeoutMs)
            EXPECT_EQ(closed, refused) << "all but a few are refused at once";
        else
            EXPECT_GE(closed, refused) << "all but a few are refused at once";
    };

    // One stranger, a thousand connections that never send a byte.
    QElapsedTimer since;
    since.start();
    for (int i = 0; i < 1000; ++i) {
        // Connecting succeeds even for those about to be refused, because the system completes the
        // handshake itself; the refusal shows later as a close.
        const int fd = connectFrom("127.0.0.9", port);
        ASSERT_GE(fd, 0) << i;
        restore.fds.push_back(fd);
    }
    // With a limit of 4 per address, for example, 996 of the thousand must be closed and 4 may
    // stay.
    refusedAtOnce(closedByCounter(restore.fds, 1000 - limits.maxPerAddress, 10000), 1000 - limits.maxPerAddress,
                  since);
    EXPECT_LE(held(), limits.maxPerAddress);
    QTemporaryFile file;
    // Opening a file takes a handle from the same limit, so this fails if the connections have
    // used them up.
    EXPECT_TRUE(file.open()) << "the counter can still open its files";
    expectAGoodPeerAnswered();

    // Strangers from many addresses: a few dozen at most are held, and none past its head's time.
    std::vector<int> many;
    since.start();
    for (int i = 0; i < 40; ++i) {
        const int fd = connectFrom(QByteArray("127.0.1." + QByteArray::number(i + 1)).constData(), port);
        ASSERT_GE(fd, 0);
        many.push_back(fd);
        restore.fds.push_back(fd);
    }
    // The first stranger may still hold its share of the 16 places. With 4 per address, 12 are
    // free for the forty, so 40 - 16 + 4 = 28 are refused.
    refusedAtOnce(closedByCounter(many, 40 - limits.maxConnections + limits.maxPerAddress, 5000),
                  40 - limits.maxConnections + limits.maxPerAddress, since);
    EXPECT_LE(held(), limits.maxConnections);
    EXPECT_TRUE(eventually([&] { return held() == 0; }, 3000)) << "each head's time ran out";
    expectAGoodPeerAnswered();
}

TEST_F(PeerServerGuardTest, ASenderTooSlowForItsHeadOrItsBodyIsCut) {
    struct Case {
        const char* name;
        QByteArray start;   // sent at once
        QByteArray trickle; // then a byte of it every 30 ms
    };
    // The first head has no blank line to end it. The second is complete and declares 100,000
    // bytes, of which at most 1,000 would come, at about 33 a second.
    const std::vector<Case> cases{
        {"a head that never ends", "POST /sync/push HTTP/1.1\r\n", QByteArray(1000, 'x')},
        {"a body a byte at a time", passingHead(clock.now(), 100000), QByteArray(1000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = connectFrom("127.0.0.7", port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd, c.start));
        QElapsedTimer since;
        since.start();
        bool cut = false;
        for (char byte : c.trickle) {
            // This call also sets the pace: it waits up to 30 ms for the close before the next
            // byte goes out.
            if (closedByCounter({fd}, 1, 30) == 1) {
                cut = true;
                break;
            }
            // A send that fails also shows that the counter has dropped the connection.
            if (!sendAll(fd, QByteArray(1, byte))) {
                cut = true;
                break;
            }
        }
        ::close(fd);
        EXPECT_TRUE(cut);
        // The whole trickle would take about 30 s, so ending within 3 s means the counter cut it.
        EXPECT_LT(since.elapsed(), 3000);
        // A closed socket on this side is not enough: the server must have let go of its own
        // connection as well.
        EXPECT_TRUE(eventually([&] { return held() == 0; }, 2000));
    }
}

// Sends eight full bodies with a made-up signature in parallel and compares the peak memory, not
// the amount left at the end, since a short burst would be gone by then.
TEST_F(PeerServerTest, EightForgedFullSizeBodiesAtOnceCostLessThanOneHundredMegabytes) {
    constexpr qint64 kBody = PeerServer::kMaxBodyBytes;
    const QByteArray head = passingHead(clock.now(), kBody);
    resetPeakResident();
    const qint64 before = peakResidentBytes();
    ASSERT_GT(before, 0);
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i)
        senders.emplace_back([&, i] {
            // Eight different source addresses, so the limit per address does not turn the senders
            // away before their bodies count.
            const int fd = connectFrom(QByteArray("127.0.2." + QByteArray::number(i + 1)).constData(), port);
            if (fd < 0) return;
            // Each sender repeats one piece of a megabyte, which keeps the senders' own part of
            // the measured memory near 8 MB.
            const QByteArray piece(1024 * 1024, 'x');
            if (sendAll(fd, head))
                for (qint64 sent = 0; sent < kBody && sendAll(fd, piece);) sent += piece.size();
            // Waits for the counter to close first. Closing from this side right after the last
            // byte could end the exchange before the body was judged.
            closedByCounter({fd}, 1, 10000);
            ::close(fd);
        });
    for (std::thread& t : senders) t.join();
    EXPECT_LT(peakResidentBytes() - before, 100LL * 1024 * 1024);
    const PeerResponse answer = signedRequest().send(kAddress, port);
    EXPECT_EQ(answer.status, 200) << answer.error.toStdString();
}

TEST(LanCrypto, SealedBodiesOpenOnlyWithTheShopKeyAndUnchanged) {
    const lan::LanCrypto shop(keyed(kShopKey));
    const QByteArray plain = R"({"users":[{"passwordHash":"$2b$10$abc","fullName":"Asha"}]})";
    const auto sealed = shop.seal(plain);
    ASSERT_TRUE(sealed);
    // The sealed bytes must not show the field names of the plain text.
    EXPECT_FALSE(sealed->contains("passwordHash"));
    EXPECT_EQ(sealed->size(), plain.size() + 28);
    EXPECT_EQ(shop.open(*sealed), plain);
    EXPECT_NE(shop.seal(plain), sealed) << "a fresh IV each time";
    EXPECT_FALSE(lan::LanCrypto(keyed(kOtherKey)).open(*sealed));
    QByteArray flipped = *sealed;
    // One changed bit is enough for opening to fail; no altered text comes out.
    flipped[20] = char(flipped[20] ^ 1);
    EXPECT_FALSE(shop.open(flipped));
    // Ten bytes are fewer than the 28 that sealing adds, so this must be refused as too short to
    // hold a body.
    EXPECT_FALSE(shop.open(sealed->left(10)));
    EXPECT_FALSE(lan::LanCrypto(keyed({})).seal(plain)) << "no key, nothing sealed";
}

TEST(LanCrypto, ADatagramVerifiesOnlyAsSigned) {
    const lan::LanCrypto shop(keyed(kShopKey));
    const QByteArray json = R"({"type":"presence","userId":"U1","ip":"127.0.0.3"})";
    const auto datagram = shop.signDatagram(json);
    ASSERT_TRUE(datagram);
    // The signature becomes the last member of the object: the closing brace is taken off and
    // "sig" goes in its place.
    EXPECT_TRUE(datagram->startsWith(json.chopped(1) + ",\"sig\":\""));
    // Verifying gives back the JSON as it was before signing, without the added member.
    EXPECT_EQ(shop.verifiedDatagram(*datagram), json);
    QByteArray moved = *datagram;
    // The changed datagram is still well-formed and of the same length, so what refuses it is the
    // signature.
    moved.replace("127.0.0.3", "127.0.0.1");
    EXPECT_FALSE(shop.verifiedDatagram(moved));
    EXPECT_FALSE(lan::LanCrypto(keyed(kOtherKey)).verifiedDatagram(*datagram));
    EXPECT_FALSE(shop.verifiedDatagram(json)) << "unsigned";
}

TEST(LanSignature, NoncesAreRememberedForTheWindowOnly) {
    lan::NonceLedger ledger;
    // A fixed moment, so the edges of the window do not depend on when the test runs.
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
    EXPECT_TRUE(ledger.accept(QStringLiteral("n1"), t0, t0));
    // The same nonce 299 s later is still inside the window and must be refused.
    EXPECT_FALSE(ledger.accept(QStringLiteral("n1"), t0, t0.addSecs(299)));
    EXPECT_TRUE(ledger.accept(QStringLiteral("n2"), t0, t0));
    // The limit of 300 s is itself still fresh, 301 s is not, and a time stamp from the future is
    // held to the same distance.
    EXPECT_TRUE(lan::isFresh(lan::timestampText(t0.addSecs(-300)), t0));
    EXPECT_FALSE(lan::isFresh(lan::timestampText(t0.addSecs(-301)), t0));
    EXPECT_FALSE(lan::isFresh(lan::timestampText(t0.addSecs(301)), t0));
    EXPECT_EQ(lan::newNonce().size(), 32);
    EXPECT_NE(lan::newNonce(), lan::newNonce());
}

} // namespace
