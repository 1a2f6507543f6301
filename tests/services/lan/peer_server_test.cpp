// The peer interface's checks against real requests on a loopback address, the answer signature,
// the sealed bodies and the signed datagrams.

#include <gtest/gtest.h>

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
