// The peer interface's checks against real requests on a loopback address, the answer signature,
// the sealed bodies and the signed datagrams.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>

#include "support/fixtures.h"
#include "services/lan/lan_test_support.h"

namespace {

using namespace lan_tests;

const QString kVendor = QStringLiteral("VND-DEMO01");
const QString kAddress = QStringLiteral("127.0.0.2");

class PeerServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<ServerOnThread>(
            keyed(kShopKey), PeerServer::Checks{[] { return kVendor; }, [this] { return clock.now(); }});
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

    SharedClock clock;
    std::unique_ptr<ServerOnThread> server;
    quint16 port = 0;
};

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
             r.signWith(keyed(kShopKey));
         },
         PeerServer::kVendorMismatch},
        {"301 s old",
         [this](RawRequest& r) {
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
    r.peerUserId = QStringLiteral("CASHIER-1");
    r.signWith(keyed(kShopKey));
    const PeerResponse first = r.send(kAddress, port);
    ASSERT_EQ(first.status, 200) << first.error.toStdString();
    EXPECT_EQ(first.body, QByteArray(R"(CASHIER-1:{"qty":1})"));
    PeerClient client(keyed(kShopKey), {});
    EXPECT_TRUE(client.verifyAnswer(first, r.nonce, clock.now()));
    EXPECT_FALSE(client.verifyAnswer(first, lan::newNonce(), clock.now())) << "an answer to another request";
    EXPECT_FALSE(PeerClient(keyed(kOtherKey), {}).verifyAnswer(first, r.nonce, clock.now()));
    PeerResponse tampered = first;
    tampered.body += ' ';
    EXPECT_FALSE(client.verifyAnswer(tampered, r.nonce, clock.now()));
    EXPECT_FALSE(client.verifyAnswer(first, r.nonce, clock.now().addSecs(301))) << "a stale answer";

    const PeerResponse again = r.send(kAddress, port);
    EXPECT_EQ(again.status, 403);
    EXPECT_EQ(again.body, PeerServer::kReplayed);
}

TEST_F(PeerServerTest, SignedStatusIsOnlineAndAnUnknownPathIsNotFound) {
    const PeerResponse status = signedRequest().send(kAddress, port);
    EXPECT_EQ(status.status, 200) << status.error.toStdString();
    EXPECT_EQ(status.body, QByteArray(R"({"status":"online"})"));

    const PeerResponse unknown = signedRequest("GET", QStringLiteral("/sync/everything")).send(kAddress, port);
    EXPECT_EQ(unknown.status, 404);
    const PeerResponse unsignedUnknown = RawRequest{}.send(kAddress, port);
    EXPECT_EQ(unsignedUnknown.status, 403) << "the checks come before the router";
}

TEST_F(PeerServerTest, ItListensOnlyOnItsOwnAddressAndClosingRefuses) {
    RawRequest r = signedRequest();
    EXPECT_EQ(r.send(QStringLiteral("127.0.0.1"), port).status, 0) << "not on another address of the machine";
    server->run([](PeerServer& s) { s.close(); });
    EXPECT_EQ(signedRequest().send(kAddress, port).status, 0);
}

// The resident memory of this process, in bytes.
qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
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
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        if (sent < bodyBytes && socket.bytesToWrite() < piece.size()) {
            socket.write(piece.left(std::min<qint64>(piece.size(), bodyBytes - sent)));
            sent += piece.size();
        }
        socket.waitForBytesWritten(10);
        if (socket.waitForReadyRead(10)) answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer;
}

TEST_F(PeerServerTest, AnUnsignedOrOversizeRequestIsRefusedBeforeItsBody) {
    struct Case {
        const char* name;
        QByteArray path;
        bool signedHead;
        qint64 length;
        QByteArray text;
    };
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
        if (c.signedHead)
            head += lan::kTimestampHeader + ": " + lan::timestampText(clock.now()).toUtf8() + "\r\n" +
                    lan::kNonceHeader + ": " + lan::newNonce().toUtf8() + "\r\n" + lan::kFingerprintHeader + ": " +
                    QByteArray(64, 'a') + "\r\n";
        head += "\r\n";
        // The answer comes with no byte of the body sent: it was never waited for.
        const QByteArray early = floodAnswer(kAddress, port, head, 0);
        EXPECT_TRUE(early.startsWith(c.text == PeerServer::kTooLarge ? "HTTP/1.1 413" : "HTTP/1.1 403")) << early.toStdString();
        EXPECT_TRUE(early.endsWith("\r\n\r\n" + c.text)) << early.toStdString();
    }
    // Sending the whole 128 MB anyway: the counter takes in hardly any of it.
    const qint64 before = residentBytes();
    floodAnswer(kAddress, port,
                "POST /sync/push HTTP/1.1\r\nHost: x\r\nContent-Length: 134217728\r\n\r\n", 128LL * 1024 * 1024);
    EXPECT_LT(residentBytes() - before, 8LL * 1024 * 1024);
    // A request within its limits still passes.
    EXPECT_EQ(signedRequest("POST", QStringLiteral("/echo"), QByteArray(60 * 1024, 'b')).send(kAddress, port).status, 200);
}

TEST(LanCrypto, SealedBodiesOpenOnlyWithTheShopKeyAndUnchanged) {
    const lan::LanCrypto shop(keyed(kShopKey));
    const QByteArray plain = R"({"users":[{"passwordHash":"$2b$10$abc","fullName":"Asha"}]})";
    const auto sealed = shop.seal(plain);
    ASSERT_TRUE(sealed);
    EXPECT_FALSE(sealed->contains("passwordHash"));
    EXPECT_EQ(sealed->size(), plain.size() + 28);
    EXPECT_EQ(shop.open(*sealed), plain);
    EXPECT_NE(shop.seal(plain), sealed) << "a fresh IV each time";
    EXPECT_FALSE(lan::LanCrypto(keyed(kOtherKey)).open(*sealed));
    QByteArray flipped = *sealed;
    flipped[20] = char(flipped[20] ^ 1);
    EXPECT_FALSE(shop.open(flipped));
    EXPECT_FALSE(shop.open(sealed->left(10)));
    EXPECT_FALSE(lan::LanCrypto(keyed({})).seal(plain)) << "no key, nothing sealed";
}

TEST(LanCrypto, ADatagramVerifiesOnlyAsSigned) {
    const lan::LanCrypto shop(keyed(kShopKey));
    const QByteArray json = R"({"type":"presence","userId":"U1","ip":"127.0.0.3"})";
    const auto datagram = shop.signDatagram(json);
    ASSERT_TRUE(datagram);
    EXPECT_TRUE(datagram->startsWith(json.chopped(1) + ",\"sig\":\""));
    EXPECT_EQ(shop.verifiedDatagram(*datagram), json);
    QByteArray moved = *datagram;
    moved.replace("127.0.0.3", "127.0.0.1");
    EXPECT_FALSE(shop.verifiedDatagram(moved));
    EXPECT_FALSE(lan::LanCrypto(keyed(kOtherKey)).verifiedDatagram(*datagram));
    EXPECT_FALSE(shop.verifiedDatagram(json)) << "unsigned";
}

TEST(LanSignature, NoncesAreRememberedForTheWindowOnly) {
    lan::NonceLedger ledger;
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
    EXPECT_TRUE(ledger.accept(QStringLiteral("n1"), t0, t0));
    EXPECT_FALSE(ledger.accept(QStringLiteral("n1"), t0, t0.addSecs(299)));
    EXPECT_TRUE(ledger.accept(QStringLiteral("n2"), t0, t0));
    EXPECT_TRUE(lan::isFresh(lan::timestampText(t0.addSecs(-300)), t0));
    EXPECT_FALSE(lan::isFresh(lan::timestampText(t0.addSecs(-301)), t0));
    EXPECT_FALSE(lan::isFresh(lan::timestampText(t0.addSecs(301)), t0));
    EXPECT_EQ(lan::newNonce().size(), 32);
    EXPECT_NE(lan::newNonce(), lan::newNonce());
}

} // namespace
