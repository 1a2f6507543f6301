/*
 * Checks the pincode lookup end to end over HTTP: which answers become a district and state, how a
 * request is signed, and which inputs never leave the device. Most tests call service(), which
 * pairs a fresh PincodeService with the fixture's server, key and fixed clock, and run lookup()
 * through onWorker. Refusals, timeouts and unusable answers all come back as an empty optional, so
 * several tests also look at the server's request log to tell why. The last test leaves the
 * fixture's server aside and goes through the application context, where the settings choose the
 * address.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <gtest/gtest.h>

#include "cloud_standin_server.h"
#include "providers/shell_services.h"
#include "services/cloud/cloud_http_client.h"
#include "services/shell/pincode_service.h"
#include "support/app_context_fixture.h"
#include "support/fixtures.h"
#include "utils/secure_storage.h"
#include "utils/security_utils.h"

namespace {

// A key of the right form that is not the build's, so the test proves which key signs.
const QString kKey = QStringLiteral("pincode_test_key_0123456789abcdefghij");
// Used both to place overrides and to rebuild the signed message, so the two cannot drift apart.
const QString kPath = QStringLiteral("/pincode/560001");

// Matches names without regard to case, as HTTP header names are. A missing header gives an empty
// array, which is how a test shows that one was not sent.
QByteArray header(const CloudStandinServer::RecordedRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

class PincodeServiceTest : public ::testing::Test {
protected:
    // A failed assertion in SetUp keeps the test body from running against a server that is not
    // listening.
    void SetUp() override { ASSERT_NE(server.start(), 0); }

    PincodeService service(const QString& key = kKey, int callLimitMs = PincodeService::kCallLimitMs) {
        // Shared and captured by value in the signing function, so the signer lives as long as the
        // returned service needs it. The store is a fixture member and outlives both.
        auto signer = std::make_shared<SecurityUtils>(store, key);
        return PincodeService(
            server.baseUrl(), [signer](const QByteArray& message) { return signer->signingHmac(message); }, clock,
            callLimitMs);
    }
    // Counts by path prefix, whatever code follows, so a malformed pincode that had been sent
    // would be counted as well.
    int pincodeRequests() {
        int n = 0;
        for (const auto& request : server.requests()) n += request.path.startsWith(QStringLiteral("/pincode/"));
        return n;
    }

    // Given the same key that service() signs with by default; a test that passes another key gets
    // its requests refused.
    CloudStandinServer server{CloudStandinServer::Options{kKey}};
    MemorySecureStore store;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
};

TEST_F(PincodeServiceTest, AnswersOfTheServiceBecomeADistrictAndStateOrNone) {
    struct Case {
        const char* name;
        std::optional<QByteArray> body; // none: the stand-in's own answer for the pincode
        int status;
        std::optional<PincodeData> expected;
    };
    // A result needs status 200 and a JSON object whose two fields are strings, null or absent.
    // Null and absent fields become empty strings, so "nulls" still yields a value, while a field
    // of another type spoils the whole answer. A well-formed body under 202 or 500 counts for
    // nothing.
    const std::vector<Case> cases = {
        {"known", std::nullopt, 200, PincodeData{QStringLiteral("Bengaluru Urban"), QStringLiteral("Karnataka")}},
        {"state missing", QByteArray(R"({"district":"Mysuru"})"), 200, PincodeData{QStringLiteral("Mysuru"), {}}},
        {"nulls", QByteArray(R"({"district":null,"state":null})"), 200, PincodeData{}},
        {"unknown", QByteArray(R"({"message":"Pincode not found"})"), 404, std::nullopt},
        {"server error", QByteArray(R"({"district":"X","state":"Y"})"), 500, std::nullopt},
        {"other 2xx", QByteArray(R"({"district":"X","state":"Y"})"), 202, std::nullopt},
        {"not an object", QByteArray(R"(["Mysuru","Karnataka"])"), 200, std::nullopt},
        {"not JSON", QByteArray("Mysuru, Karnataka"), 200, std::nullopt},
        {"district a number", QByteArray(R"({"district":5,"state":"Karnataka"})"), 200, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Overrides stay until cleared, so without this a case with no body would get the previous
        // case's answer.
        server.clearOverrides();
        if (c.body) {
            CloudStandinServer::Override answer;
            answer.status = c.status;
            answer.body = *c.body;
            server.setOverride("GET", kPath, answer);
        }
        const auto result = onWorker([&] { return service().lookup(QStringLiteral("560001")); });
        // Fatal, because the comparisons below dereference `expected` whenever there is a result.
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (result) {
            EXPECT_EQ(result->district, c.expected->district);
            EXPECT_EQ(result->state, c.expected->state);
        }
    }
}

TEST_F(PincodeServiceTest, SignsTheAppIdTheDeviceSecondAndThePath) {
    // The 999 ms tell rounding down from rounding to nearest: 1765800000999 must give 1765800000,
    // not 1765800001. The second call, 1000 ms later, gives 1765800001.
    clock->set(QDateTime::fromMSecsSinceEpoch(1765800000999LL));
    ASSERT_TRUE(onWorker([&] { return service().lookup(QStringLiteral("560001")); }));
    clock->advanceMs(1000);
    ASSERT_TRUE(onWorker([&] { return service().lookup(QStringLiteral("560001")); }));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    QList<QByteArray> signatures;
    for (int i = 0; i < 2; ++i) {
        const auto& request = requests[i];
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, kPath);
        EXPECT_EQ(header(request, "X-App-ID"), "quarno-shop");
        // Whole seconds, rounded down.
        const QByteArray timestamp = QByteArray::number(1765800000LL + i);
        EXPECT_EQ(header(request, "X-Timestamp"), timestamp);
        // Worked out here without SecurityUtils: HMAC-SHA256 in Base64 over, for the first
        // request, "quarno-shop:1765800000:/pincode/560001".
        const QByteArray expected = QMessageAuthenticationCode::hash("quarno-shop:" + timestamp + ":" + kPath.toUtf8(),
                                                                     kKey.toUtf8(), QCryptographicHash::Sha256)
                                        .toBase64();
        EXPECT_EQ(header(request, "X-Signature"), expected);
        // The cloud's own fingerprint is not what this service checks.
        EXPECT_TRUE(header(request, "X-App-Fingerprint").isEmpty());
        signatures << header(request, "X-Signature");
    }
    // Path and key are the same in both requests, so the difference comes from the timestamp being
    // part of the signed text.
    EXPECT_NE(signatures[0], signatures[1]);
}

TEST_F(PincodeServiceTest, ARefusedSignatureOrNoServiceGivesNone) {
    // Another key: the service refuses the request, which reads as an unknown pincode.
    EXPECT_FALSE(onWorker([&] {
        return service(QStringLiteral("another_key_0123456789abcdefghijklmno")).lookup(QStringLiteral("560001"));
    }));
    // Shows that the request did arrive and was refused there; the empty result alone could also
    // mean that it was never sent.
    EXPECT_EQ(server.requests().last().status, 401);

    // Nothing listens there.
    auto signer = std::make_shared<SecurityUtils>(store, kKey);
    // Built by hand because service() always points at the fixture's server.
    const PincodeService nowhere(
        QUrl(QStringLiteral("http://127.0.0.1:9")),
        [signer](const QByteArray& message) { return signer->signingHmac(message); }, clock);
    EXPECT_FALSE(onWorker([&] { return nowhere.lookup(QStringLiteral("560001")); }));
}

TEST_F(PincodeServiceTest, OnlySixAsciiDigitsAreEverSent) {
    // Wrong lengths, a letter, blanks, a path and "56%30001", which would turn into 560001 if
    // percent-decoded. The last entry is six characters outside ASCII, so checking the length
    // alone would let it through.
    for (const char* text : {"56000", "56000a", "5600011", " 560001", "560 01", "", "../../x", "56%30001",
                             "\xef\xbc\x95\xef\xbc\x96\xef\xbc\x90\xef\xbc\x90\xef\xbc\x90\xef\xbc\x91"}) {
        const QString pincode = QString::fromUtf8(text);
        EXPECT_FALSE(PincodeService::isPincode(pincode)) << text;
        EXPECT_FALSE(onWorker([&] { return service().lookup(pincode); })) << text;
    }
    // Tells "not sent" from "sent and not found", which look the same to the caller of lookup().
    EXPECT_EQ(pincodeRequests(), 0);
    EXPECT_TRUE(onWorker([&] { return service().lookup(QStringLiteral("560001")); }));
    // The valid pincode raises the count to 1, which proves that the zero above was not a counter
    // that misses requests.
    EXPECT_EQ(pincodeRequests(), 1);
}

TEST_F(PincodeServiceTest, AServiceSilentPastTheCallLimitGivesNone) {
    CloudStandinServer::Override late;
    late.passThrough = true;
    late.delayMs = 3000;
    // Stays in place for both calls: the 3000 ms delay lies past the 300 ms limit and well within
    // the 10000 ms one, so only the limit decides the outcome.
    server.setOverride("GET", kPath, late);
    // A short limit stands in for the ten seconds; the answer would come well after it.
    EXPECT_FALSE(onWorker([&] { return service(kKey, 300).lookup(QStringLiteral("560001")); }));
    // Given the time, the same service answers.
    EXPECT_TRUE(onWorker([&] { return service(kKey, 10000).lookup(QStringLiteral("560001")); }));
}

TEST_F(PincodeServiceTest, TheContextAsksTheServiceOfItsSettings) {
    CloudStandinServer pincodes; // the build's signing key, as the context's
    ASSERT_NE(pincodes.start(), 0);
    pincodes.setPincodeAnswer(QStringLiteral("400001"),
                              QJsonObject{{QStringLiteral("district"), QStringLiteral("Mumbai")},
                                          {QStringLiteral("state"), QStringLiteral("Maharashtra")}});
    // A pincode service set apart from the cloud.
    TestAppContext apart(std::nullopt, [&](Preferences& preferences) {
        // Written into the preferences while the context is being set up, with no cloud address
        // given, so the lookup can reach this server only through this setting.
        preferences.setString(CloudSettings::kPincodeBaseKey, pincodes.baseUrl().toString());
    });
    const auto found = onWorker([&] { return apart->shell().pincode().lookup(QStringLiteral("400001")); });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->district, QStringLiteral("Mumbai"));
    EXPECT_EQ(found->state, QStringLiteral("Maharashtra"));
    EXPECT_EQ(pincodes.requestCount("GET", QStringLiteral("/pincode/400001")), 1);

    // Without one, the cloud given at start answers.
    TestAppContext cloud(pincodes.baseUrl());
    EXPECT_TRUE(onWorker([&] { return cloud->shell().pincode().lookup(QStringLiteral("400001")); }));
    // The same server now plays the cloud, so its count going from 1 to 2 shows that the second
    // context asked it too.
    EXPECT_EQ(pincodes.requestCount("GET", QStringLiteral("/pincode/400001")), 2);
}

} // namespace
