#include <gtest/gtest.h>

#include "services/lan/peer_client.h"
#include "support/raw_http_server.h"

namespace {

// A peer's answer counts only when it came whole: a change set cut off by a dropped connection must
// not be merged as if it were all there, and a header that would add lines is never sent.
TEST(PeerClientExchange, OnlyAWholeAnswerOfThePeerIsAnAnswer) {
    RawHttpServer peer;
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-Sync-Timestamp: 17\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray answer;
        int status;
        QString error;
    };
    const std::vector<Case> cases = {
        {"whole", chunked + "2\r\n{}\r\n0\r\n\r\n", 200, ""},
        {"a refusal with its reason", "HTTP/1.1 409 Conflict\r\nContent-Length: 2\r\n\r\n{}", 409, ""},
        {"cut before the last chunk", chunked + "2\r\n{}\r\n", 0, "the peer's answer was cut short"},
        {"short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n{}", 0, "the peer's answer was cut short"},
        {"not HTTP", "hello\r\n\r\n", 0, "the peer's answer could not be read"},
    };
    const PeerClient::Limits limits{2000, 5000, 1024};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.answer(c.answer, true);
        const PeerResponse response = PeerClient::perform("POST", peer.base(QStringLiteral("/sync/push")),
                                                          {{"Content-Type", "application/json"}}, "{}", limits);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.error, c.error);
        if (c.status == 200) {
            EXPECT_EQ(response.body, "{}");
            EXPECT_EQ(response.timestamp, "17");
        }
    }
    const PeerResponse refused = PeerClient::perform("GET", peer.base(QStringLiteral("/x")),
                                                     {{"X-Sync-Vendor", "V1\r\nX-Sync-Role: ADMIN"}}, {}, limits);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_EQ(peer.requests().size(), int(cases.size()));
}

} // namespace
