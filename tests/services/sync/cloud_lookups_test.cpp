// Single requests to the cloud: history, remote invoices, the chat's relay and the one-record pushes.

#include <future>
#include <thread>

#include "support/log_capture.h"
#include "services/sync/sync_cloud_fixture.h"

namespace {

using namespace sync_cloud_test;

class CloudLookupsTest : public SyncCloudTest {
protected:
    static inline const QString kSync = QStringLiteral("/api/v1/sync/");
    // Categories travel as repeated keys of one query, so the pairs are walked in order:
    // entities=invoices&entities=batches gives {invoices, batches}. A lookup by key would return
    // the first one alone.
    QStringList entitiesOf(const CloudStandinServer::RecordedRequest& request) {
        QStringList found;
        for (const auto& [key, value] : QUrlQuery(request.query).queryItems(QUrl::FullyDecoded))
            if (key == QStringLiteral("entities")) found << value;
        return found;
    }
    // The row's last_modified_at is epoch milliseconds taken from the test's clock, so a test can
    // later give the row a stamp that is certain to differ.
    void addUser(const QString& id, bool synced) {
        conn().execute(QStringLiteral("INSERT INTO users (user_id, vendor_id, full_name, is_synced, last_modified_at) "
                                      "VALUES (?, ?, 'Asha Rao', ?, ?)"),
                       {id, demo.vendorId, synced ? 1 : 0, qint64(clock.now().toMSecsSinceEpoch())});
    }
    bool userSynced(const QString& id) {
        return conn().queryScalar(QStringLiteral("SELECT is_synced FROM users WHERE user_id = ?"), {id}).integer() != 0;
    }
};

TEST_F(CloudLookupsTest, WithoutATokenNothingIsAskedAndNothingComesBack) {
    // The engine asks for the token through a callback that reads this member, so clearing it
    // after SetUp takes effect on an engine that is already built.
    token.reset();
    EXPECT_FALSE(sync->fetchHistoricalData(clock.now().addDays(-900), clock.now(), {QStringLiteral("invoices")}));
    EXPECT_FALSE(sync->searchRemoteInvoices(QStringLiteral("INV")));
    EXPECT_FALSE(sync->fetchRemoteInvoice(QStringLiteral("INV-1")));
    EXPECT_FALSE(sync->cloudUploadChatMessage(OrderedJson::object()));
    // The poll returns a struct and not an optional, so "nothing came" shows as an empty message
    // list together with an absent server time.
    const auto poll = sync->cloudPollChat(QStringLiteral("1970-01-01T00:00:00.000Z"));
    EXPECT_TRUE(poll.messages.isEmpty());
    EXPECT_FALSE(poll.serverTime);
    // The server's own record is checked because the return values alone could also mean that
    // requests went out and were refused.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CloudLookupsTest, HistoryAsksOnceForEveryCategoryAndReadsTheRecordsBack) {
    server.setOverride("GET", kSync + QStringLiteral("historical"),
                       answer(200, R"({"invoices":[{"invoiceId":"OLD-1"}],"batches":[]})"));
    const QStringList four{QStringLiteral("invoices"), QStringLiteral("salesReturns"), QStringLiteral("batches"),
                           QStringLiteral("purchaseReturns")};
    // A start in UTC keeps the expected startDate text the same on machines in different time
    // zones.
    const QDateTime start = QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC);
    const auto history = sync->fetchHistoricalData(start, start.addDays(30), four);
    ASSERT_TRUE(history);
    ASSERT_EQ(history->at(QStringLiteral("invoices")).size(), 1u);
    EXPECT_EQ(history->at(QStringLiteral("invoices"))[0].value(QStringLiteral("invoiceId")).toString(),
              QStringLiteral("OLD-1"));
    // An empty list is still an answer: the category has to be present in the result with no
    // records, not left out of it.
    EXPECT_TRUE(history->at(QStringLiteral("batches")).empty());
    const auto sent = server.requests().last();
    // Comparing the lists also checks the order, which must be the caller's. All four names have
    // to sit in this one request.
    EXPECT_EQ(entitiesOf(sent), four);
    const QUrlQuery query(sent.query);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("startDate"), QUrl::FullyDecoded),
              QStringLiteral("2024-04-01T00:00:00.000Z"));

    // The prepared answer holds no journalEntries, so the return value is ignored; this call is
    // about the query a single category produces.
    sync->fetchHistoricalData(start, start.addDays(30), {QStringLiteral("journalEntries")});
    EXPECT_EQ(entitiesOf(server.requests().last()), QStringList{QStringLiteral("journalEntries")});
}

TEST_F(CloudLookupsTest, AnswersOfTheWrongShapeAreNone) {
    struct Case {
        const char* name;
        QString path;
        QByteArray body;
        // The three lookups return different types, so a lambda reduces each result to "none or
        // not" and one loop can drive them all.
        std::function<bool()> isNone;
    };
    const Case cases[] = {
        {"search answered with an object", QStringLiteral("search/invoices"), R"({"invoiceId":"X"})",
         [this] { return !sync->searchRemoteInvoices(QStringLiteral("X")); }},
        {"history category not a list", QStringLiteral("historical"), R"({"invoices":{"invoiceId":"X"}})",
         [this] {
             return !sync->fetchHistoricalData(clock.now().addDays(-900), clock.now(), {QStringLiteral("invoices")});
         }},
        {"single fetch answered with a list", QStringLiteral("entities/invoices/X"), R"([{"invoiceId":"X"}])",
         [this] { return !sync->fetchRemoteInvoice(QStringLiteral("X")); }},
    };
    // These bodies are valid JSON with status 200, so a none here comes from the shape of the
    // answer and not from a failed request or a parse error.
    for (const auto& c : cases) {
        server.setOverride("GET", kSync + c.path, answer(200, c.body));
        EXPECT_TRUE(c.isNone()) << c.name;
    }
}

TEST_F(CloudLookupsTest, RemoteInvoicesAreReadAsTheChangeSetsCarryThem) {
    // QString::arg fills both places marked %1 in one call, so R-2 gives the id R-2 and the number
    // T1/INV/R-2.
    const QString record = QStringLiteral(
        R"({"invoiceId":"%1","invoiceNo":"T1/INV/%1","customerId":"C1","customerName":"Meera Pillai",)"
        R"("vendorId":"V1","invoiceDate":"2026-12-01T10:00:00.000Z","paymentMode":"cash",)"
        R"("totalAmount":250.5,"lastModifiedAt":"2026-12-01T10:00:00.000Z"})");
    server.setOverride("GET", kSync + QStringLiteral("search/invoices"),
                       answer(200, (u'[' + record.arg(QStringLiteral("R-1")) + u',' + record.arg(QStringLiteral("R-2")) +
                                    u']')
                                       .toUtf8()));
    const auto found = sync->searchRemoteInvoices(QStringLiteral("R"));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2);
    // Index 1 is checked because the records must keep the order in which the cloud listed them.
    EXPECT_EQ(found->at(1).invoiceId, QStringLiteral("R-2"));
    EXPECT_EQ(found->at(1).invoiceNo, QStringLiteral("T1/INV/R-2"));
    EXPECT_DOUBLE_EQ(found->at(1).totalAmount, 250.5);
    EXPECT_EQ(QUrlQuery(server.requests().last().query).queryItemValue(QStringLiteral("query")), QStringLiteral("R"));
    // The sync engine reads them itself: no merge is needed for it.
    sync->setMerge(nullptr);
    EXPECT_TRUE(sync->searchRemoteInvoices(QStringLiteral("R")));
    // A record without its number cannot be read, and an answer holding one gives none.
    server.setOverride("GET", kSync + QStringLiteral("search/invoices"),
                       answer(200, (u'[' + record.arg(QStringLiteral("R-1")) + QStringLiteral(R"(,{"invoiceId":"R-3"}])")).toUtf8()));
    EXPECT_FALSE(sync->searchRemoteInvoices(QStringLiteral("R")));
}

TEST_F(CloudLookupsTest, AnInvoiceIdTravelsAsOnePathSegment) {
    // The slash in this id is the point: left as it is, the path would end in two segments, a and
    // b, and name something else.
    backUpElsewhere(QStringLiteral("invoices"), QJsonObject{{QStringLiteral("invoiceId"), QStringLiteral("a/b")},
                                                            {QStringLiteral("customerName"), QStringLiteral("Ravi")}});
    const auto record = sync->fetchRemoteInvoice(QStringLiteral("a/b"));
    // The encoded path is compared because decoding would turn %2F back into a slash and hide the
    // difference.
    EXPECT_TRUE(server.requests().last().encodedPath.endsWith(QStringLiteral("/entities/invoices/a%2Fb")))
        << server.requests().last().encodedPath.toStdString();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value(QStringLiteral("customerName")).toString(), QStringLiteral("Ravi"));
    // The part before the slash must find nothing, which shows the record above was matched by its
    // whole id.
    EXPECT_FALSE(sync->fetchRemoteInvoice(QStringLiteral("a")));
}

TEST_F(CloudLookupsTest, TheChatRelayCountsOnlyAcceptanceAndReadsThePoll) {
    struct Case {
        int status;
        bool accepted;
    };
    OrderedJson message = OrderedJson::object();
    message.insert(QStringLiteral("messageId"), QStringLiteral("M-1"));
    // Not every 2xx status counts: 201 is refused here. The 204 comes with an empty body, so
    // acceptance must not depend on there being JSON to read.
    for (const Case c : {Case{200, true}, Case{202, true}, Case{204, true}, Case{201, false}, Case{500, false}}) {
        server.setOverride("POST", kBackupPath, answer(c.status, c.status == 204 ? QByteArray() : "{}", 1));
        EXPECT_EQ(sync->cloudUploadChatMessage(message), c.accepted) << c.status;
    }
    // The last request is the one answered 500. Its body was sent before that answer, so it shows
    // the envelope as well as an accepted one would.
    const QJsonObject sent = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(sent.value(QStringLiteral("vendorId")).toString(), demo.vendorId);
    // The single message travels as a list of one under data.chatMessages, beside the vendor's id.
    EXPECT_EQ(sent.value(QStringLiteral("data")).toObject().value(QStringLiteral("chatMessages")).toArray().size(), 1);

    server.setOverride("GET", kSync + QStringLiteral("chat/poll"),
                       answer(200, R"({"messages":[{"messageId":"M-2"}],"serverTime":"2026-12-15T10:00:00.000Z"})", 1));
    auto poll = sync->cloudPollChat(QStringLiteral("2026-12-15T09:00:00.000Z"));
    ASSERT_EQ(poll.messages.size(), 1);
    EXPECT_EQ(poll.serverTime, QStringLiteral("2026-12-15T10:00:00.000Z"));
    // A missing message list and a null time must both be read as "nothing" and not as an error.
    server.setOverride("GET", kSync + QStringLiteral("chat/poll"), answer(200, R"({"serverTime":null})", 1));
    poll = sync->cloudPollChat(QStringLiteral("2026-12-15T09:00:00.000Z"));
    EXPECT_TRUE(poll.messages.isEmpty());
    EXPECT_FALSE(poll.serverTime);
}

TEST_F(CloudLookupsTest, AUserPushMarksTheUserSyncedOnlyWhenTheCloudTookIt) {
    addUser(QStringLiteral("U-7"), false);
    server.setOverride("POST", kBackupPath, answer(500, R"({"message":"down"})", 1));
    // Unlike the lookups, which return none, a failed push throws, and the row must keep its
    // unsynced flag.
    EXPECT_THROW(sync->syncUserToCloud(QStringLiteral("U-7")), std::exception);
    EXPECT_FALSE(userSynced(QStringLiteral("U-7")));

    sync->syncUserToCloud(QStringLiteral("U-7"));
    EXPECT_TRUE(userSynced(QStringLiteral("U-7")));
    // The local flag alone would not prove that the record arrived, so the cloud's copy is looked
    // up too.
    EXPECT_TRUE(server.backedUpRecord(demo.vendorId, QStringLiteral("users"), QStringLiteral("U-7")));
}

TEST_F(CloudLookupsTest, AnEditDuringAUserPushStaysUnsynced) {
    addUser(QStringLiteral("U-8"), false);
    CloudStandinServer::Override slow;
    slow.passThrough = true;
    slow.delayMs = 500;
    slow.times = 1;
    server.setOverride("POST", kBackupPath, slow);
    // The push blocks until it is answered, so it needs its own thread; std::launch::async rules
    // out a deferred run that would start at get().
    auto push = std::async(std::launch::async, [this] { sync->syncUserToCloud(QStringLiteral("U-8")); });
    while (server.requestCount("POST", kBackupPath) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The test's clock has not moved since addUser, so the edit is stamped one second later by
    // hand. With equal stamps the two versions could not be told apart by time.
    conn().execute(QStringLiteral("UPDATE users SET full_name = 'Asha R.', last_modified_at = ? WHERE user_id = ?"),
                   {qint64(clock.now().toMSecsSinceEpoch() + 1000), QStringLiteral("U-8")});
    // get() waits for the push to end and rethrows what it threw, so the flag is read after the
    // push had its chance to set it.
    push.get();
    EXPECT_FALSE(userSynced(QStringLiteral("U-8")));
}

TEST_F(CloudLookupsTest, AnUnknownBankAccountIsOneLogLineAndNoRequest) {
    LogCapture capture;
    sync->syncBankAccountToCloud(QStringLiteral("BA-404"));
    EXPECT_TRUE(server.requests().isEmpty());
    int notFound = 0;
    // Lines are counted, not just searched for, so a message logged twice fails the test as well.
    for (const QString& line : capture.lines())
        if (line.contains(QStringLiteral("✗ Bank account BA-404 not found in local DB — nothing to push"))) ++notFound;
    EXPECT_EQ(notFound, 1);
}

} // namespace
