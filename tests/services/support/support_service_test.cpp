#include "services/support/support_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <future>
#include <limits>
#include <mutex>

#include "cloud_standin_server.h"
#include "services/cloud/cloud_http_client.h"
#include "support/log_capture.h"
#include "utils/clock.h"
#include "utils/secure_storage.h"
#include "utils/security_utils.h"

namespace {

const QString kTickets = QStringLiteral("/api/v1/sync/support/tickets");

class FixedTestClock : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2025, 3, 13), QTime(12, 0), Qt::LocalTime); }
};

// The demo shop's administrator over the stand-in, with a token refresh that is counted and can be
// refused.
class SupportServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the server must be listening before baseUrl() is read, and the demo
        // shop must exist before a token can be issued for its user.
        ASSERT_NE(server.start(), 0);
        demo = server.seedDemo();
        setToken(server.issueAccessToken(demo.userId, QStringLiteral("COUNTER-1"), 3600));
        tokens = std::make_unique<SessionTokens>([this] { return token(); },
                                                 [this] {
                                                     // Counted before the refusal is decided, so a
                                                     // refused refresh counts as one too; it leaves the
                                                     // old token in place.
                                                     refreshes.fetch_add(1);
                                                     if (refuseRefresh.load()) return RefreshOutcome::refused();
                                                     setToken(server.issueAccessToken(
                                                         demo.userId, QStringLiteral("COUNTER-1"), 3600));
                                                     return RefreshOutcome::refreshed();
                                                 });
        CloudSettings settings;
        settings.apiBase = server.baseUrl();
        support = std::make_unique<SupportService>(SupportService::makeHttp(settings, security, *tokens), clock);
    }

    // Returns a copy made under the lock, since a call on one thread may ask for the token while a
    // refresh on another replaces it.
    std::optional<QString> token() {
        std::lock_guard lock(m_tokenMutex);
        return m_token;
    }
    void setToken(std::optional<QString> value) {
        std::lock_guard lock(m_tokenMutex);
        m_token = std::move(value);
    }

    // Keeps the server's order, so index 0 is the first send. The path is compared whole: a reply
    // to a ticket does not count among the calls to the list.
    QList<CloudStandinServer::RecordedRequest> sentTo(const QByteArray& method, const QString& path) const {
        QList<CloudStandinServer::RecordedRequest> found;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path) found << r;
        return found;
    }
    // HTTP header names ignore case. A header that is missing gives an empty array, the same as
    // one sent empty.
    static QByteArray header(const CloudStandinServer::RecordedRequest& r, const QByteArray& name) {
        for (const auto& [n, v] : r.headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
        return {};
    }
    void answer(const QByteArray& method, const QString& path, int status, const QByteArray& body, int times = 1,
                int delayMs = 0) {
        CloudStandinServer::Override o;
        o.status = status;
        o.body = body;
        o.times = times;
        o.delayMs = delayMs;
        server.setOverride(method, path, o);
    }
    // Turns the expected exception into its text, so that a case can compare it in one line. A
    // call that passes gives a marker text instead, and an exception that is no AppException goes
    // on to fail the test.
    template <class Call>
    static QString failureOf(Call call) {
        try {
            call();
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    }

    CloudStandinServer server;
    CloudStandinServer::Demo demo;
    FixedTestClock clock;
    MemorySecureStore store;
    SecurityUtils security{store};
    // The tokens and the service are declared after the clock and security that the service is
    // built from. Members are destroyed in reverse order, so the service goes first and its tokens
    // next.
    std::unique_ptr<SessionTokens> tokens;
    std::unique_ptr<SupportService> support;
    std::atomic<int> refreshes{0};
    std::atomic<bool> refuseRefresh{false};

private:
    std::mutex m_tokenMutex;
    std::optional<QString> m_token;
};

TEST_F(SupportServiceTest, TheListIsTheShopsTicketsSignedOverTicketsWithTheBearer) {
    server.addSupportTicket(demo.vendorId, {{"subject", "Printer offline"}, {"status", "in_progress"}});
    server.addSupportTicket(demo.vendorId, {{"subject", "Wrong GST total"}, {"priority", "urgent"}});
    server.addSupportTicket(QStringLiteral("OTHER"), {{"subject", "Not ours"}});

    const std::vector<SupportTicket> tickets = support->getTickets();
    ASSERT_EQ(tickets.size(), 2u);
    EXPECT_EQ(tickets[0].subject, QStringLiteral("Wrong GST total"));
    // The "urgent" of this ticket is expected to come out as medium and not to fail the list. The
    // newest ticket is first: the one added second stands at index 0.
    EXPECT_EQ(tickets[0].priority, TicketPriority::medium);
    EXPECT_EQ(tickets[1].status, TicketStatus::inProgress);

    const auto sent = sentTo("GET", kTickets);
    ASSERT_EQ(sent.size(), 1);
    // The fingerprint is taken over the word "tickets" and not over the full path of the request.
    EXPECT_EQ(QString::fromLatin1(header(sent[0], "X-App-Fingerprint")),
              security.calculateFingerprint(std::nullopt, QStringLiteral("tickets")));
    EXPECT_EQ(QString::fromLatin1(header(sent[0], "Authorization")), QStringLiteral("Bearer ") + *token());
}

TEST_F(SupportServiceTest, AnswersThatDoNotReadFailWithTheCallsOwnMessage) {
    struct Case {
        const char* name;
        QByteArray method;
        QString path;
        QByteArray body;
        QString message;
        std::function<void(SupportService&)> call;
    };
    const auto list = [](SupportService& s) { s.getTickets(); };
    const auto detail = [](SupportService& s) { s.getTicketDetail(QStringLiteral("TKT-9")); };
    const auto create = [](SupportService& s) {
        s.createTicket(QStringLiteral("S"), QStringLiteral("D"), QStringLiteral("LOW"), std::nullopt);
    };
    // All these answers arrive with status 200 and are valid JSON, so only their shape is wrong.
    // Each must end in the message of the call that was made: an answer without "tickets" must not
    // pass for a shop that has none.
    const Case cases[] = {
        {"no tickets: not an empty list", "GET", kTickets, R"({"message":"ok"})", SupportService::kTicketsUnreadable, list},
        {"tickets of another type", "GET", kTickets, R"({"tickets":{}})", SupportService::kTicketsUnreadable, list},
        {"a ticket without its subject", "GET", kTickets, R"({"tickets":[{"ticketId":"T","vendorId":"V"}]})",
         SupportService::kTicketsUnreadable, list},
        {"a list in place of the object", "GET", kTickets, R"([])", SupportService::kTicketsUnreadable, list},
        {"a detail without its ticket", "GET", kTickets + "/TKT-9", R"({"messages":[]})",
         SupportService::kTicketUnreadable, detail},
        {"a new ticket without its id", "POST", kTickets, R"({"id":"T"})", SupportService::kCreateUnreadable, create},
        {"a new ticket id of another type", "POST", kTickets, R"({"ticketId":7})", SupportService::kCreateUnreadable,
         create},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.method, c.path, 200, c.body);
        EXPECT_EQ(failureOf([&] { c.call(*support); }), c.message);
    }
}

TEST_F(SupportServiceTest, AnUnauthorizedAnswerIsRefreshedOnceAndSentOnceMore) {
    struct Case {
        const char* name;
        int unauthorized;
        bool refuse;
        bool succeeds;
        int refreshesExpected;
        int sendsExpected;
    };
    // After the name come the number of 401 answers and whether the refresh is refused, then what
    // must follow. In the second case the first send gets a 401, one refresh follows, the second
    // send gets a 401 too and the call gives up: one refresh, two sends.
    const Case cases[] = {
        {"401, refresh good: sent twice", 1, false, true, 1, 2},
        {"401 again after the refresh: the caller's failure", 2, false, false, 1, 2},
        {"refresh refused: the 401 is the caller's", 1, true, false, 1, 1},
    };
    const QString id = server.addSupportTicket(demo.vendorId, {{"subject", "Scanner"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        refreshes.store(0);
        refuseRefresh.store(c.refuse);
        server.refuseSupportCalls(c.unauthorized);
        LogCapture log;
        std::optional<int> status;
        try {
            EXPECT_EQ(support->getTicketDetail(id).ticket.subject, QStringLiteral("Scanner"));
        } catch (const HttpFailure& failure) {
            status = failure.statusCode();
        }
        EXPECT_EQ(!status.has_value(), c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(status, std::optional<int>(401));
        }
        EXPECT_EQ(refreshes.load(), c.refreshesExpected);
        const auto sent = sentTo("GET", kTickets + QLatin1Char('/') + id);
        EXPECT_EQ(sent.size(), c.sendsExpected);
        if (c.sendsExpected == 2) {
            EXPECT_NE(header(sent[0], "Authorization"), header(sent[1], "Authorization"));
        }
        EXPECT_FALSE(log.contains(*token()));
        server.refuseSupportCalls(0);
    }
}

TEST_F(SupportServiceTest, TwoCallsMeetingA401TogetherShareOneRefresh) {
    // Both first answers are held back long enough for both calls to be in flight.
    answer("GET", kTickets, 401, R"({"message":"Token expired"})", 2, 300);
    // launch::async gives each call a thread of its own; a deferred call would only start at
    // get(), and the two would run one after the other.
    auto first = std::async(std::launch::async, [this] { return support->getTickets().size(); });
    auto second = std::async(std::launch::async, [this] { return support->getTickets().size(); });
    EXPECT_EQ(first.get(), 0u);
    EXPECT_EQ(second.get(), 0u);
    EXPECT_EQ(refreshes.load(), 1);
    // Two sends answered with a 401 and one resend for each call make four, though the refresh
    // between them happens once.
    EXPECT_EQ(sentTo("GET", kTickets).size(), 4);
}

TEST_F(SupportServiceTest, BodiesLeaveOutTheNamesThatAreNotGiven) {
    const QString withoutName =
        support->createTicket(QStringLiteral("Till slow"), QStringLiteral("Since Monday"), QStringLiteral("HIGH"), {});
    const QString withName = support->createTicket(QStringLiteral("Drawer"), QStringLiteral("Stuck"),
                                                   QStringLiteral("LOW"), QStringLiteral("Asha Rao"));
    const auto created = sentTo("POST", kTickets);
    ASSERT_EQ(created.size(), 2);
    // Compared as bytes, so the order of the members counts, and an absent name must leave no
    // member behind, neither null nor empty.
    EXPECT_EQ(created[0].body, R"({"subject":"Till slow","description":"Since Monday","priority":"HIGH"})");
    EXPECT_EQ(created[1].body,
              R"({"subject":"Drawer","description":"Stuck","priority":"LOW","submittedByName":"Asha Rao"})");
    const auto stored = server.supportTicket(withoutName);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value("ticket").toObject().value("priority").toString(), QStringLiteral("HIGH"));
    EXPECT_TRUE(server.supportTicket(withName).has_value());

    support->replyToTicket(withoutName, QStringLiteral("Any news?"), std::nullopt);
    support->replyToTicket(withoutName, QStringLiteral("Thanks"), QStringLiteral("Asha Rao"));
    const auto replies = sentTo("POST", kTickets + QLatin1Char('/') + withoutName + QStringLiteral("/reply"));
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies[0].body, R"({"message":"Any news?"})");
    EXPECT_EQ(replies[1].body, R"({"message":"Thanks","senderName":"Asha Rao"})");
    const TicketDetail detail = support->getTicketDetail(withoutName);
    // Two replies were sent but three messages are expected, so creating the ticket accounts for
    // the first; index 2 is the latest reply.
    ASSERT_EQ(detail.messages.size(), 3u);
    EXPECT_TRUE(detail.messages[2].isFromShop());
    EXPECT_EQ(detail.messages[2].message, QStringLiteral("Thanks"));
}

TEST_F(SupportServiceTest, ATicketIdTravelsAsOneEncodedSegment) {
    // Left unencoded, a slash would split the id into two segments, a question mark would start a
    // query and a hash would cut off the rest. Dots inside a longer id are accepted, unlike an id
    // made of dots alone.
    for (const QString& id : {QStringLiteral("a/b?c"), QStringLiteral("x y#1"), QStringLiteral("a..b")}) {
        SCOPED_TRACE(id.toStdString());
        server.addSupportTicket(demo.vendorId, {{"ticketId", id}, {"subject", "Odd id"}});
        server.clearRequests();
        EXPECT_EQ(support->getTicketDetail(id).ticket.ticketId, id);
        support->replyToTicket(id, QStringLiteral("ok"), std::nullopt);
        const auto sent = server.requests();
        ASSERT_EQ(sent.size(), 2);
        const QString segment = sent[0].encodedPath.mid(kTickets.size() + 1);
        EXPECT_FALSE(segment.contains(QLatin1Char('/'))) << segment.toStdString();
        EXPECT_EQ(QUrl::fromPercentEncoding(segment.toUtf8()), id);
        EXPECT_TRUE(sent[0].query.isEmpty());
        EXPECT_EQ(sent[1].encodedPath, sent[0].encodedPath + QStringLiteral("/reply"));
        // Signed over the id itself, which the stand-in checks.
        EXPECT_EQ(sent[0].status, 200);
        EXPECT_EQ(sent[1].status, 201);
    }
}

TEST_F(SupportServiceTest, AnIdThatCannotBeOneSegmentIsRefusedUnsent) {
    // An empty id would name the list, dots would be folded into the parent path.
    for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(failureOf([&] { support->getTicketDetail(id); }), SupportService::kInvalidTicketId);
        EXPECT_EQ(failureOf([&] { support->replyToTicket(id, QStringLiteral("hi"), std::nullopt); }),
                  SupportService::kInvalidTicketId);
    }
    // Nothing in SetUp sends a request, so an empty record shows that both calls stopped before
    // the network.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SupportServiceTest, AStatusOutsideTheSuccessRangeIsTheCallersFailure) {
    answer("POST", kTickets + QStringLiteral("/TKT-1/reply"), 500, R"({"message":"boom"})");
    try {
        support->replyToTicket(QStringLiteral("TKT-1"), QStringLiteral("hello"), std::nullopt);
        ADD_FAILURE() << "the reply passed for sent";
    } catch (const HttpFailure& failure) {
        EXPECT_EQ(failure.statusCode(), std::optional<int>(500));
    }
    // Refreshing is the response to a 401; a 500 must not set it off.
    EXPECT_EQ(refreshes.load(), 0);
}

// The cloud made the ticket but its answer lacks the last chunk: the caller is told of a failure
// (never handed the id as if the answer were whole), and nothing is sent again on its behalf.
TEST_F(SupportServiceTest, ANewTicketsAnswerCutBeforeItsLastChunkIsAFailure) {
    CloudStandinServer::Override cut;
    cut.passThrough = true;
    cut.chunkedCutAt = std::numeric_limits<qsizetype>::max();
    cut.times = 1;
    server.setOverride("POST", kTickets, cut);
    try {
        support->createTicket(QStringLiteral("Printer offline"), QStringLiteral("Since noon"), QStringLiteral("HIGH"),
                              std::nullopt);
        ADD_FAILURE() << "a cut answer passed for a new ticket";
    } catch (const HttpFailure& failure) {
        EXPECT_EQ(failure.kind(), HttpFailureKind::BadResponse);
        // No response is attached, so a caller cannot pick the id out of the unfinished answer.
        EXPECT_FALSE(failure.response().has_value());
    }
    // A second POST would have made a second ticket.
    EXPECT_EQ(sentTo("POST", kTickets).size(), 1);
    EXPECT_EQ(refreshes.load(), 0);
    // The whole answer of the next one reads.
    EXPECT_FALSE(support->createTicket(QStringLiteral("Again"), QStringLiteral("D"), QStringLiteral("LOW"), std::nullopt)
                     .isEmpty());
}

} // namespace
