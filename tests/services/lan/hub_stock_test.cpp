// Stock reservations on the hub: its "/reserve" and "/release" routes against signed requests of a
// test's own making, and the counters' client calls against a real hub, a hub whose answers come
// late and a listener that does not hold the shop's key, all on loopback addresses.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>
#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

#include "database/daos/financial_dao.h"
#include "database/daos/product_dao.h"
#include "database/mappers/product_mapper.h"
#include "models/stock_ledger.h"
#include "services/lan/lan_terminal.h"
#include "support/log_capture.h"

namespace {

using namespace lan_tests;

const QString kHubAddress = QStringLiteral("127.0.0.2");

// Answers each connection on a thread of its own with what `answer` makes of the request's bytes.
class ScriptedListener : public QThread {
public:
    using Answer = std::function<QByteArray(const QByteArray& request)>;

    // Blocks until run() is listening and has stored its port, so port() is valid as soon as the
    // constructor returns. The thread starts in the body, when the members it uses have been
    // built.
    explicit ScriptedListener(Answer answer) : m_answer(std::move(answer)) {
        start();
        m_ready.acquire();
    }
    // The wait has to happen here, since run() and its workers use members that are destroyed
    // right after this body. It can last as long as an answer still being made, because run()
    // joins its workers before it ends.
    ~ScriptedListener() override {
        m_stop.store(true);
        wait();
    }
    quint16 port() const { return m_port.load(); }
    // How many requests began with `start` ("POST /reserve").
    int requestsStartingWith(const QByteArray& start) const {
        // Worker threads append to the list while a test counts, hence the lock in a const method
        // and the mutable mutex.
        QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const QByteArray& line : m_firstLines) n += line.startsWith(start) ? 1 : 0;
        return n;
    }

    // The header's value in a request's raw bytes; empty when it has none.
    static QByteArray header(const QByteArray& request, const QByteArray& name) {
        for (const QByteArray& line : request.left(request.indexOf("\r\n\r\n")).split('\n')) {
            // The first colon splits the line, so a value with colons of its own, such as a
            // timestamp, stays whole. Trimming takes off the carriage return that splitting at the
            // line feed leaves behind.
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    // Forwards the request to `host:port` and gives back its answer.
    static QByteArray relay(const QByteArray& request, const QString& host, quint16 port) {
        // The socket is made, used and destroyed on the calling worker's thread, with blocking
        // waits in place of an event loop. The request's bytes go out unchanged, so a signature
        // made by the counter still holds at the hub.
        QTcpSocket out;
        out.connectToHost(host, port);
        if (!out.waitForConnected(2000)) return {};
        out.write(request);
        out.waitForBytesWritten(2000);
        QByteArray answer;
        while (out.state() == QAbstractSocket::ConnectedState && out.waitForReadyRead(2000)) answer += out.readAll();
        // No length is parsed: reading goes on until the other side closes or two seconds bring
        // nothing new. The last readAll picks up bytes that arrived together with the close.
        return answer + out.readAll();
    }

protected:
    // The server is created here because a Qt socket object belongs to the thread that makes it.
    // This thread runs no event loop, so the short waitForNewConnection calls are what accept
    // connections, and between them the stop flag is seen within about 20 ms.
    void run() override {
        Server server;
        std::vector<std::thread> workers;
        // Called from within waitForNewConnection, so the worker list is touched by this thread
        // alone and needs no lock.
        server.onConnection = [&](qintptr descriptor) {
            workers.emplace_back([this, descriptor] { serve(descriptor); });
        };
        // Port 0 lets the system pick a free one. It must be stored before m_ready is released, or
        // the constructor could return while port() still gives 0.
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        m_port.store(server.serverPort());
        m_ready.release();
        while (!m_stop.load()) server.waitForNewConnection(20);
        // A std::thread destroyed while joinable ends the process, and the workers use this
        // object's members, so they are joined before run() returns.
        for (std::thread& w : workers) w.join();
    }

private:
    // Hands on the bare descriptor where QTcpServer would build a socket on the listening thread.
    // That lets serve() create its QTcpSocket on the worker that uses it.
    struct Server : QTcpServer {
        std::function<void(qintptr)> onConnection;
        void incomingConnection(qintptr descriptor) override { onConnection(descriptor); }
    };

    // Reads one request, notes its first line, answers it and closes. A request may come in
    // several pieces, so it counts as whole once the length its headers promise has arrived, or
    // when two seconds pass without more.
    void serve(qintptr descriptor) {
        QTcpSocket in;
        in.setSocketDescriptor(descriptor);
        QByteArray request;
        qsizetype needed = -1;
        while (in.waitForReadyRead(2000)) {
            request += in.readAll();
            const qsizetype end = request.indexOf("\r\n\r\n");
            // Worked out once, when the blank line is first seen. With the headers ending at byte
            // 180 and a Content-Length of 75, the request is whole at 180 + 4 + 75 = 259 bytes.
            // Without that header the empty value reads as 0, and the headers alone are enough.
            if (end >= 0 && needed < 0) needed = end + 4 + header(request, "Content-Length").toLongLong();
            if (needed >= 0 && request.size() >= needed) break;
        }
        {
            // Held for the append alone: an answer may sleep for seconds, and other workers or a
            // counting test would otherwise wait for it. The line is noted before the answer is
            // made, so a request counts even if its answer comes late.
            QMutexLocker lock(&m_mutex);
            m_firstLines.append(request.left(request.indexOf("\r\n")));
        }
        // Runs on the worker's thread, so with several connections open the function can be
        // running more than once at a time.
        const QByteArray answer = m_answer(request);
        // The asker may have given up during a slow answer; then there is nobody to write to.
        if (in.state() == QAbstractSocket::ConnectedState) {
            in.write(answer);
            in.waitForBytesWritten(2000);
            in.disconnectFromHost();
        }
    }

    // Set before the thread starts and not changed afterwards, so the workers call it without a
    // lock.
    Answer m_answer;
    QSemaphore m_ready;
    std::atomic<bool> m_stop{false};
    std::atomic<quint16> m_port{0};
    mutable QMutex m_mutex;
    // Guarded by m_mutex: the workers write it and the test's thread reads it.
    QList<QByteArray> m_firstLines;
};

// The status is fixed at 200; a caller wanting another replaces the text "200 OK". Each extra
// header must bring its own line end, since the Connection line follows directly after them.
QByteArray httpAnswer(const QByteArray& body, const QByteArray& extraHeaders = {}) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body;
}

// Gives each test a hub that has already elected itself and holds the product P1 but no batches.
// Tests add the batches they need and check the hub's database directly, so an answer that claims
// one thing while the stock says another is noticed.
class HubStockTest : public ::testing::Test {
protected:
    // The LAN side must run before the election. A fatal failure here keeps the test body from
    // running against a hub that never came up.
    void SetUp() override {
        hub = makeTerminal(kHubAddress, kAdmin, QStringLiteral("admin"), quiet);
        ASSERT_TRUE(hub->mesh->start());
        // Alone: the hub, with nobody's open reservations to wait for.
        hub->mesh->reelectLeader();
        ASSERT_TRUE(hub->mesh->isSettled());
        product(*hub, QStringLiteral("P1"));
    }

    // Keeps timers out of a test's way: 100000 seconds of 1000 ms are more than a day, so no
    // repeated presence or maintenance falls within it. Elections then happen where the test asks
    // for them, and a counter without a hub gives up after a short wait.
    static void quiet(Terminal::Setup& s) {
        s.presenceSecs = 100000;
        s.maintenanceSecs = 100000;
        s.secondMs = 1000;
        s.firstElectionWaitMs = 300;
    }

    std::unique_ptr<Terminal> makeTerminal(const QString& address, const QString& userId, const QString& role,
                                           const std::function<void(Terminal::Setup&)>& adjust = {}) {
        Terminal::Setup s;
        s.address = address;
        s.userId = userId;
        s.role = role;
        s.udpPort = udpPort;
        // Applied last, so it can replace anything set above, including the presence port, as
        // apart() does. The terminal comes back with its LAN side not started; the test calls
        // start() on its mesh.
        if (adjust) adjust(s);
        return std::make_unique<Terminal>(s);
    }

    static void product(Terminal& t, const QString& id) {
        ProductsCompanion p;
        p.productId = id;
        p.vendorId = kVendor;
        p.name = QStringLiteral("Product ") + id;
        sql::insert(t.app.connection(), p);
    }
    // Adds a batch of P1 to the given terminal. Leaving out the received count means none has been
    // sold yet: batch(t, id, 5) receives 5 and has 5, while batch(t, id, 7, 10) has 3 gone
    // already.
    static void batch(Terminal& t, const QString& id, int available, int received = 0) {
        ProductBatchesCompanion b;
        b.batchId = id;
        b.vendorId = kVendor;
        b.productId = QStringLiteral("P1");
        b.batchNumber = QStringLiteral("NO-") + id;
        b.quantityReceived = qint64(received > 0 ? received : available);
        b.quantityAvailable = qint64(available);
        // Three days old and marked as synced, so a test can tell the two apart afterwards: a
        // reservation should clear the synced mark and leave this time alone.
        b.lastModifiedAt = t.clock.now().addDays(-3);
        b.isSynced = true;
        sql::insert(t.app.connection(), b);
    }
    // Reads the hub's own database, not a counter's. The batch must exist there, as the result is
    // dereferenced unchecked.
    qint64 available(const QString& batchId) const {
        return hub->app.productDao().getBatchById(kVendor, batchId)->quantityAvailable;
    }
    // One row per batch and invoice of the shop; an empty result means that the invoice holds
    // nothing of the batch.
    std::optional<StockLedgerRow> ledger(const QString& batchId, const QString& invoiceId) const {
        return hub->app.financialDao().getLedgerEntry(kVendor, batchId, invoiceId);
    }

    static QByteArray body(const QString& batchId, const QString& qty, const QString& invoiceId,
                           const QString& requestId, const QString& vendorId = kVendor) {
        // Built as text, not with QJsonObject, so that malformed quantities can be sent. The
        // quantity goes in as raw JSON: 2.5 stays a number with a fraction, and a quoted "3"
        // becomes a string. A null QString leaves the field out altogether.
        QString text = QStringLiteral(R"({"batchId":"%1")").arg(batchId);
        if (!qty.isNull()) text += QStringLiteral(R"(,"qty":)") + qty;
        text += QStringLiteral(R"(,"vendorId":"%1","invoiceId":"%2","requestId":"%3"})")
                    .arg(vendorId, invoiceId, requestId);
        return text.toUtf8();
    }
    // Signed as a counter signs it, sent straight to the hub's peer port.
    PeerResponse post(const QString& path, const QByteArray& bytes, QString* nonce = nullptr,
                      int behindSecs = 0) const {
        RawRequest r;
        r.method = "POST";
        r.path = path;
        r.body = bytes;
        // Taken from the hub's test clock, so a request stays fresh after a test has moved that
        // clock. A positive behindSecs makes the asking counter's time lag by that much.
        r.timestamp = lan::timestampText(hub->clock.now().addSecs(-behindSecs));
        r.vendorId = kVendor;
        r.peerUserId = kCashier;
        // Signing follows the other fields so that it works on their final values.
        r.signWith(keyed(kShopKey));
        // The hub signs its answer over the request's nonce, so a caller needs it to check that
        // answer with signedByHub.
        if (nonce) *nonce = r.nonce;
        return r.send(kHubAddress, hub->mesh->lanPort());
    }
    // The request id is what marks a retry: passing the same one again repeats a request, and
    // leaving it out makes a new one.
    PeerResponse reserve(const QString& batchId, const QString& qty, const QString& invoiceId,
                         const QString& requestId = QUuid::createUuid().toString(QUuid::WithoutBraces)) const {
        return post(QStringLiteral("/reserve"), body(batchId, qty, invoiceId, requestId));
    }
    PeerResponse release(const QString& batchId, const QString& invoiceId, const QString& requestId) const {
        // The quantity is sent as 0 on purpose: what comes back is what the ledger holds for the
        // invoice, not a figure from the request.
        return post(QStringLiteral("/release"), body(batchId, QStringLiteral("0"), invoiceId, requestId));
    }
    // Accepts approvals alone: without a status argument the answer is checked as a 200, so a
    // properly signed 409 gives false here.
    bool signedByHub(const PeerResponse& answer, const QString& nonce) const {
        return PeerClient(keyed(kShopKey), {}).verifyAnswer(answer, nonce, hub->clock.now());
    }

    // Quiet, and on a presence port of its own: a counter that hears only the test's datagrams (the
    // fixture's hub answers a newcomer's first presence with its own).
    std::function<void(Terminal::Setup&)> apart() {
        // Captures the fixture by pointer, so the returned function must not outlive the test.
        // quiet() comes first and the port afterwards.
        return [this](Terminal::Setup& s) {
            quiet(s);
            s.udpPort = apartPort;
        };
    }

    // Picked anew for each test's fixture, so that terminals of different tests are not on one
    // presence port. It is set before SetUp builds the hub, which needs it.
    quint16 udpPort = freeUdpPort();
    quint16 apartPort = freeUdpPort();
    // Declared last and therefore destroyed first. Some tests reset it to put another hub, or
    // none, in its place.
    std::unique_ptr<Terminal> hub;
};

// ---- the hub's routes ----

TEST_F(HubStockTest, TheHubTakesWhatItHoldsAndRefusesWhatItDoesNot) {
    batch(*hub, QStringLiteral("B1"), 5);
    // Remembered to show below that the reservation does not touch the batch's modification time.
    const QDateTime before = hub->app.productDao().getBatchById(kVendor, QStringLiteral("B1"))->lastModifiedAt;

    QString nonce;
    const PeerResponse taken =
        post(QStringLiteral("/reserve"),
             body(QStringLiteral("B1"), QStringLiteral("5"), QStringLiteral("INV-1"), QStringLiteral("req-1")), &nonce);
    EXPECT_EQ(taken.status, 200);
    EXPECT_EQ(taken.body, R"({"ok":true,"error":null})");
    EXPECT_TRUE(signedByHub(taken, nonce)) << "a counter trusts only a signed approval";
    EXPECT_EQ(available(QStringLiteral("B1")), 0);
    // A figure of this terminal: unsynced, so it travels, yet the batch keeps its version, so an
    // edit of it made on another counter is not beaten.
    const ProductBatchRow b1 = *hub->app.productDao().getBatchById(kVendor, QStringLiteral("B1"));
    EXPECT_FALSE(b1.isSynced);
    EXPECT_EQ(b1.lastModifiedAt, before);
    const auto entry = ledger(QStringLiteral("B1"), QStringLiteral("INV-1"));
    ASSERT_TRUE(entry);
    // Units taken are negative in the ledger: 5 available and 5 asked for leave 0 and a delta of
    // -5. The amount stays 0, as a reservation moves units and no money.
    EXPECT_EQ(entry->appliedDelta, -5);
    EXPECT_DOUBLE_EQ(entry->appliedAmount, 0);

    struct Case {
        const char* name;
        QString batchId;
        int status;
        QByteArray body;
    };
    // Both ask for a single unit under another invoice: the first finds the batch emptied by
    // INV-1, the second names a batch that was not inserted.
    const std::vector<Case> refusals{
        {"nothing left", QStringLiteral("B1"), 409, R"({"ok":false,"error":"Only 0 unit(s) available"})"},
        {"a batch the hub does not have", QStringLiteral("B-NONE"), 409, R"({"ok":false,"error":"Batch not found"})"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        QString nonce;
        const PeerResponse answer =
            post(QStringLiteral("/reserve"),
                 body(c.batchId, QStringLiteral("1"), QStringLiteral("INV-2"), QUuid::createUuid().toString()), &nonce);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        // Signed, so the counter may show the hub's reason; signed as a refusal, never as an approval.
        EXPECT_TRUE(PeerClient(keyed(kShopKey), {}).verifyAnswer(answer, nonce, hub->clock.now(), 409));
        // The same signature checked as an approval must fail, since the status is part of what
        // was signed.
        EXPECT_FALSE(signedByHub(answer, nonce));
    }
    // A refusal leaves no ledger row behind, so there is nothing for a later release to give back.
    EXPECT_FALSE(ledger(QStringLiteral("B1"), QStringLiteral("INV-2")));
}

TEST_F(HubStockTest, AQuantityThatIsNoWholeNumberInRangeOrAnotherShopsBodyChangesNothing) {
    batch(*hub, QStringLiteral("B1"), 5);
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        QByteArray answer;
    };
    // One message covers a fraction, a missing value, a wrong type and both ends of the range,
    // just outside which 0 and 1000001 lie.
    const QByteArray qtyError = R"({"ok":false,"error":"Reserve error: qty must be a whole number from 1 to 1000000"})";
    const auto withQty = [](const QString& qty) {
        return body(QStringLiteral("B1"), qty, QStringLiteral("INV-1"), QStringLiteral("req-q"));
    };
    // The cases share one batch and one invoice, so a quantity wrongly taken by one would also
    // show in those after it. In the last case the request is signed for the right shop and just
    // the body names another.
    const std::vector<Case> cases{
        {"2.5", withQty(QStringLiteral("2.5")), 500, qtyError},
        {"missing", withQty(QString()), 500, qtyError},
        {"0", withQty(QStringLiteral("0")), 500, qtyError},
        {"-3", withQty(QStringLiteral("-3")), 500, qtyError},
        {"1000001", withQty(QStringLiteral("1000001")), 500, qtyError},
        {"a text", withQty(QStringLiteral("\"3\"")), 500, qtyError},
        {"not JSON", "qty=3", 500, R"({"ok":false,"error":"Reserve error: the body is not a JSON object"})"},
        {"another vendor in the body",
         body(QStringLiteral("B1"), QStringLiteral("3"), QStringLiteral("INV-1"), QStringLiteral("req-v"),
              QStringLiteral("VND-OTHER")),
         403, "Vendor mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PeerResponse answer = post(QStringLiteral("/reserve"), c.body);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.answer);
        EXPECT_EQ(available(QStringLiteral("B1")), 5);
        EXPECT_FALSE(ledger(QStringLiteral("B1"), QStringLiteral("INV-1")));
    }
    // The release route makes the same vendor check as the reserve route.
    const PeerResponse foreign =
        post(QStringLiteral("/release"), body(QStringLiteral("B1"), QStringLiteral("3"), QStringLiteral("INV-1"),
                                              QStringLiteral("req-v"), QStringLiteral("VND-OTHER")));
    EXPECT_EQ(foreign.status, 403);
}

TEST_F(HubStockTest, AReservationIsTheQuantityHeldSoRetriesAndReleasesCountOnce) {
    batch(*hub, QStringLiteral("B1"), 5);
    const QString inv = QStringLiteral("INV-1");
    // The second pass repeats the request id, as a counter does when an answer got lost. It is
    // approved again while the batch stays at 5 - 3 = 2.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const PeerResponse answer = reserve(QStringLiteral("B1"), QStringLiteral("3"), inv, QStringLiteral("req-1"));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(available(QStringLiteral("B1")), 2) << "one deduction";
    }
    // The held quantity follows what is asked for the pair: one more, then two back.
    EXPECT_EQ(reserve(QStringLiteral("B1"), QStringLiteral("4"), inv, QStringLiteral("req-2")).status, 200);
    // The new quantity replaces the old one and is not added to it: holding 4 of 5 leaves 1, and
    // going down to 2 next leaves 3.
    EXPECT_EQ(available(QStringLiteral("B1")), 1);
    EXPECT_EQ(reserve(QStringLiteral("B1"), QStringLiteral("2"), inv, QStringLiteral("req-3")).status, 200);
    EXPECT_EQ(available(QStringLiteral("B1")), 3);
    EXPECT_EQ(ledger(QStringLiteral("B1"), inv)->appliedDelta, -2);
    // Stamped with the asking counter's time, not the hub's.
    ASSERT_EQ(post(QStringLiteral("/reserve"), body(QStringLiteral("B1"), QStringLiteral("3"), inv, QStringLiteral("req-t")),
                   nullptr, 100)
                  .status,
              200);
    // The post above was signed 100 seconds behind the hub's clock, and both times in the ledger
    // row follow that signature.
    EXPECT_EQ(ledger(QStringLiteral("B1"), inv)->appliedAt, hub->clock.now().addSecs(-100));
    EXPECT_EQ(ledger(QStringLiteral("B1"), inv)->lastModifiedAt, hub->clock.now().addSecs(-100));
    // Back to 2 held, so that the next request starts from 3 free units.
    ASSERT_EQ(reserve(QStringLiteral("B1"), QStringLiteral("2"), inv, QStringLiteral("req-u")).status, 200);
    // What an invoice already holds counts as available to it: 3 free and 2 of its own make 5,
    // which is still fewer than the 6 asked for.
    const PeerResponse tooMany = reserve(QStringLiteral("B1"), QStringLiteral("6"), inv, QStringLiteral("req-4"));
    EXPECT_EQ(tooMany.body, R"({"ok":false,"error":"Only 5 unit(s) available"})") << "its own 2 count";

    // The first pass gives back the 2 units held and removes the row. The second finds nothing to
    // give back, is approved all the same and leaves the batch at 5.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QString nonce;
        const PeerResponse back =
            post(QStringLiteral("/release"),
                 body(QStringLiteral("B1"), QStringLiteral("0"), inv, QStringLiteral("req-3")), &nonce);
        EXPECT_EQ(back.status, 200);
        EXPECT_EQ(back.body, R"({"ok":true})");
        EXPECT_TRUE(signedByHub(back, nonce));
        EXPECT_EQ(available(QStringLiteral("B1")), 5);
        EXPECT_FALSE(ledger(QStringLiteral("B1"), inv));
    }
    // Every move was a figure of the hub's: the batch keeps the version it was received with.
    EXPECT_EQ(hub->app.productDao().getBatchById(kVendor, QStringLiteral("B1"))->lastModifiedAt,
              hub->clock.now().addDays(-3));

    // A release that overtakes its reserve: the reserve, when it comes, changes nothing.
    EXPECT_EQ(release(QStringLiteral("B1"), QStringLiteral("INV-9"), QStringLiteral("req-9")).status, 200);
    // Carries the id of the release that was just served. Were it approved, units would stay held
    // for a bill that has already given them up.
    const PeerResponse late =
        reserve(QStringLiteral("B1"), QStringLiteral("2"), QStringLiteral("INV-9"), QStringLiteral("req-9"));
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(late.body, R"({"ok":false,"error":"Reservation cancelled"})");
    EXPECT_EQ(available(QStringLiteral("B1")), 5);
    EXPECT_FALSE(ledger(QStringLiteral("B1"), QStringLiteral("INV-9")));
    // Ten minutes on, the id is forgotten.
    hub->clock.advanceSecs(601);
    // The clock moved 601 seconds, one past the ten minutes, so the same request is now treated as
    // a new one and served.
    EXPECT_EQ(
        reserve(QStringLiteral("B1"), QStringLiteral("2"), QStringLiteral("INV-9"), QStringLiteral("req-9")).status,
        200);
}

TEST_F(HubStockTest, AReleaseGivesBackNoSaleThatArrivedAndNoMoreThanWasReceived) {
    // The bill itself reached the hub and was applied under its own key: a stray release keeps it.
    batch(*hub, QStringLiteral("B1"), 7, 10);
    // Written straight into the ledger, without a reservation: 10 received less the 3 of this bill
    // are the 7 in the batch.
    hub->app.financialDao().upsertLedgerEntry(StockLedgerMapper::toCompanion(StockLedger::entry(
        QStringLiteral("B1"), hub->clock.now(), QStringLiteral("INV-SOLD"), kVendor, hub->clock.now(), -3, 3)));
    // Approved although nothing moves; giving the 3 units back would put the batch at 10 and lose
    // a real sale.
    EXPECT_EQ(release(QStringLiteral("B1"), QStringLiteral("INV-SOLD"), QStringLiteral("req-s")).status, 200);
    EXPECT_EQ(available(QStringLiteral("B1")), 7);
    EXPECT_TRUE(ledger(QStringLiteral("B1"), QStringLiteral("INV-SOLD")));

    // A batch set back to what was received meanwhile holds no more than that.
    batch(*hub, QStringLiteral("B2"), 4);
    EXPECT_EQ(reserve(QStringLiteral("B2"), QStringLiteral("3"), QStringLiteral("INV-2"), QStringLiteral("r2")).status,
              200);
    // Holding 3 had left 1 free. Setting the batch to 4 while those are still held makes the
    // release come to 4 + 3 = 7, which has to stop at the 4 received.
    hub->app.productDao().setBatchAvailable(kVendor, QStringLiteral("B2"), 4);
    EXPECT_EQ(release(QStringLiteral("B2"), QStringLiteral("INV-2"), QStringLiteral("r2")).status, 200);
    EXPECT_EQ(available(QStringLiteral("B2")), 4);
}

// ---- the counters' calls ----

TEST_F(HubStockTest, OnTheHubItselfOrWithNoHubKnownNothingIsSent) {
    batch(*hub, QStringLiteral("B1"), 5);
    hub->mesh->reelectLeader(); // alone: it is the hub
    ASSERT_TRUE(hub->mesh->isLeader());
    // 99 units of a batch of 5 are approved: on the hub itself the call returns true without
    // looking at the stock.
    EXPECT_TRUE(
        hub->mesh->reserveStockOnHub(QStringLiteral("B1"), QStringLiteral("INV-1"), 99, kVendor, QStringLiteral("r1")));
    hub->mesh->releaseStockOnHub(QStringLiteral("B1"), QStringLiteral("INV-1"), 99, kVendor, QStringLiteral("r1"));
    EXPECT_EQ(available(QStringLiteral("B1")), 5) << "its own bill takes its own stock";

    auto counter = makeTerminal(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"), quiet);
    LogCapture log;
    EXPECT_FALSE(counter->mesh->reserveStockOnHub(QStringLiteral("B1"), QStringLiteral("INV-1"), 1, kVendor,
                                                  QStringLiteral("r2")))
        << "its LAN side never started";
    // Starting is not enough. The quiet settings bring no election within the 300 ms wait, so the
    // counter still has no hub to ask.
    ASSERT_TRUE(counter->mesh->start());
    EXPECT_FALSE(counter->mesh->reserveStockOnHub(QStringLiteral("B1"), QStringLiteral("INV-1"), 1, kVendor,
                                                  QStringLiteral("r3")))
        << "no election has run within the wait";
    EXPECT_TRUE(log.contains(QStringLiteral("SyncService: Stock reservation failed - no hub available")));
    EXPECT_EQ(available(QStringLiteral("B1")), 5);
}

TEST_F(HubStockTest, ALoneCounterBillsFromItsFirstSecondsWithoutARefusal) {
    // A busy machine runs the network thread's timers late: here its presence at 250 ms waits for
    // the session until 600 ms, so the lone counter's election, due at 300 ms, comes after that.
    for (const int stallMs : {0, 600}) {
        SCOPED_TRACE(stallMs);
        // On a presence port of its own: it hears nobody (the fixture's hub would answer its first
        // presence with its own).
        auto lone = makeTerminal(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"),
                                 [](Terminal::Setup& s) {
                                     // Seconds of 50 ms put the first presence at 5 x 50 = 250 ms
                                     // and the election one such second later, at 300 ms.
                                     s.secondMs = 50;
                                     s.udpPort = freeUdpPort();
                                 });
        ASSERT_TRUE(lone->mesh->start());
        std::thread stall;
        if (stallMs > 0) {
            // Makes sure that the stall thread holds the session lock before the test goes on;
            // otherwise the election might run first and the delay would test nothing.
            QSemaphore held;
            stall = std::thread([&, stallMs] {
                QMutexLocker lock(&lone->sessionMutex);
                held.release();
                QThread::msleep(stallMs);
            });
            held.acquire();
        }
        EXPECT_FALSE(lone->mesh->isLeader()) << "not before a presence interval and a second";
        LogCapture log;
        // Asked at once: it waits for its own election instead of refusing.
        EXPECT_TRUE(lone->mesh->reserveStockOnHub(QStringLiteral("B1"), QStringLiteral("INV-1"), 1, kVendor,
                                                  QStringLiteral("r1")));
        // Being its own hub is why the call was approved: no batch B1 was ever inserted in this
        // terminal.
        EXPECT_TRUE(lone->mesh->isLeader());
        EXPECT_EQ(lone->mesh->hubUserId(), kCashier);
        EXPECT_FALSE(log.contains(QStringLiteral("SyncService: Stock reservation failed - no hub available")));
        // The thread locks a mutex inside the terminal, so it has to be finished before the
        // terminal goes away.
        if (stall.joinable()) stall.join();

        // The LAN side started again (a changed network) forgets the hub it knew and waits for the
        // next election as at the first start.
        lone->mesh->shutdown();
        EXPECT_FALSE(lone->mesh->hubUserId().has_value());
        ASSERT_TRUE(lone->mesh->start());
        EXPECT_TRUE(lone->mesh->reserveStockOnHub(QStringLiteral("B1"), QStringLiteral("INV-2"), 1, kVendor,
                                                  QStringLiteral("r2")));
        EXPECT_FALSE(log.contains(QStringLiteral("SyncService: Stock reservation failed - no hub available")));
    }
}

TEST_F(HubStockTest, TwoCountersOfOneAddressElectTheSameSingleHub) {
    // Two data folders on one computer: one address, and a presence port of their own (the
    // fixture's hub stays out of it). The terminal keys decide, whatever the users' order; without
    // keys the users do.
    struct Case {
        QString managerKey;
        QString cashierKey;
        QString hub;
    };
    const Case cases[] = {
        {QStringLiteral("A7Q"), QStringLiteral("K2Z"), kManager},
        {QStringLiteral("K2Z"), QStringLiteral("A7Q"), kCashier},
        {QString(), QString(), std::min(kCashier, kManager)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.managerKey.toStdString() + " / " + c.cashierKey.toStdString());
        const quint16 shared = freeUdpPort();
        // The inner function copies the port and the key, since it is called after this one has
        // returned and its parameter is gone.
        const auto talking = [shared](const QString& key) {
            return [shared, key](Terminal::Setup& s) {
                s.secondMs = 20;
                s.udpPort = shared;
                s.terminalId = key;
            };
        };
        auto first = makeTerminal(QStringLiteral("127.0.0.4"), kManager, QStringLiteral("manager"), talking(c.managerKey));
        auto second =
            makeTerminal(QStringLiteral("127.0.0.4"), kCashier, QStringLiteral("cashier"), talking(c.cashierKey));
        ASSERT_TRUE(first->mesh->start());
        ASSERT_TRUE(second->mesh->start());
        // Both hear each other, and after the elections both name the same hub, which alone acts as hub.
        ASSERT_TRUE(eventually([&] {
            // Before an election both hub ids may be empty and so equal. Asking for exactly one
            // leader as well rules that out.
            return first->peerIds() == QStringList{second->terminalId()} &&
                   second->peerIds() == QStringList{first->terminalId()} &&
                   first->mesh->hubUserId() == second->mesh->hubUserId() &&
                   first->mesh->isLeader() != second->mesh->isLeader();
        }));
        EXPECT_EQ(first->mesh->hubUserId(), c.hub);
        EXPECT_EQ(second->mesh->isLeader(), c.hub == kCashier);
    }
}

TEST_F(HubStockTest, TwoCountersAskingForTheLastUnitsAtOnceGetThemOnce) {
    // With seconds of 20 ms a presence goes out about every 100 ms and maintenance runs about
    // every 300 ms, so the terminals find each other and elect by themselves.
    const auto talking = [](Terminal::Setup& s) {
        s.presenceSecs = 5;
        s.maintenanceSecs = 15;
        s.secondMs = 20;
    };
    // The hub announces itself too from here on.
    hub.reset();
    // The old hub was reset first because this call builds the new terminal before assigning it,
    // and two would otherwise share one address. The new one needs its product and batch inserted
    // again.
    hub = makeTerminal(kHubAddress, kAdmin, QStringLiteral("admin"), talking);
    product(*hub, QStringLiteral("P1"));
    batch(*hub, QStringLiteral("B1"), 3);
    ASSERT_TRUE(hub->mesh->start());
    auto first = makeTerminal(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"), talking);
    auto second = makeTerminal(QStringLiteral("127.0.0.4"), kManager, QStringLiteral("manager"), talking);
    ASSERT_TRUE(first->mesh->start());
    ASSERT_TRUE(second->mesh->start());
    // Both counters must name the hub, and the hub must know that it is one, before either asks;
    // otherwise a refusal could mean that no hub was known.
    ASSERT_TRUE(eventually([&] {
        return first->mesh->hubUserId() == kAdmin && second->mesh->hubUserId() == kAdmin && hub->mesh->isLeader();
    }));

    std::atomic<int> approved{0};
    std::atomic<bool> go{false};
    // Each thread spins until the flag is set, so that the two requests start as close together as
    // possible. Their invoices and request ids differ, so neither passes for a retry of the other.
    const auto ask = [&](Terminal& t, const QString& invoiceId) {
        while (!go.load()) std::this_thread::yield();
        if (t.mesh->reserveStockOnHub(QStringLiteral("B1"), invoiceId, 3, kVendor,
                                      QUuid::createUuid().toString(QUuid::WithoutBraces)))
            approved.fetch_add(1);
    };
    std::thread a([&] { ask(*first, QStringLiteral("INV-A")); });
    std::thread b([&] { ask(*second, QStringLiteral("INV-B")); });
    go.store(true);
    a.join();
    b.join();
    // Each asks for all 3 units: whoever comes first leaves 0, and the other is refused.
    EXPECT_EQ(approved.load(), 1);
    EXPECT_EQ(available(QStringLiteral("B1")), 0);
}

TEST_F(HubStockTest, TwoCountersSignedInAsOneUserAreTwoPeersWithOneHub) {
    // One login on both counters of one computer, as when the shop's internet is down: the mesh
    // tells them apart by their terminal keys, never by the user.
    hub.reset();
    // Address and user will be equal for both terminals; the key is the one thing given to tell
    // them apart.
    const auto counterOf = [](const QString& key) {
        return [key](Terminal::Setup& s) {
            s.presenceSecs = 5;
            s.maintenanceSecs = 15;
            s.secondMs = 20;
            s.terminalId = key;
        };
    };
    auto first = makeTerminal(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"), counterOf(QStringLiteral("M4R")));
    auto second = makeTerminal(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"), counterOf(QStringLiteral("C8D")));
    // Both get the same stock, as it would be after a sync, so the hub has the batch to reserve
    // from.
    for (Terminal* t : {first.get(), second.get()}) {
        product(*t, QStringLiteral("P1"));
        batch(*t, QStringLiteral("B1"), 1);
    }
    ASSERT_TRUE(first->mesh->start());
    ASSERT_TRUE(second->mesh->start());
    ASSERT_TRUE(eventually([&] {
        return first->peerIds() == QStringList{QStringLiteral("C8D")} &&
               second->peerIds() == QStringList{QStringLiteral("M4R")} &&
               first->mesh->hubTerminalId() == QStringLiteral("C8D") &&
               second->mesh->hubTerminalId() == QStringLiteral("C8D") && second->mesh->isSettled();
    }));
    // One hub: the lower key of the one address.
    EXPECT_TRUE(second->mesh->isLeader());
    EXPECT_FALSE(first->mesh->isLeader());
    EXPECT_EQ(first->mesh->hubUserId(), kCashier);

    // Each counter's bill reaches the other within one pull and its push. The mesh's own hub sync
    // runs on its timer as well and may carry them first, leaving this pass nothing new to report,
    // so what is checked is where the bills end up, not what this one pass returned.
    first->addInvoice(QStringLiteral("INV-M4R"), QStringLiteral("Meera Pillai"), first->clock.now().addSecs(-30));
    second->addInvoice(QStringLiteral("INV-C8D"), QStringLiteral("Ravi Kumar"), second->clock.now().addSecs(-30));
    // Peers are looked up by terminal key. The user found there is the same as the counter's own
    // and could not identify the other side.
    const auto peer = first->peer(QStringLiteral("C8D"));
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->userId, kCashier);
    first->mesh->syncWithPeer(QStringLiteral("C8D"), *peer);
    // Gathers the ids over every merge the terminal has applied, since a timed sync and the
    // explicit one may have brought the bills in separate passes.
    const auto invoicesIn = [](const Terminal& t) {
        QStringList ids;
        for (const RecordingMerge::Applied& a : t.merge.applied())
            for (const QJsonValue& v : a.changes.value(QStringLiteral("invoices")).toArray())
                ids << v.toObject().value(QStringLiteral("invoiceId")).toString();
        return ids;
    };
    EXPECT_TRUE(eventually([&] { return invoicesIn(*first).contains(QStringLiteral("INV-C8D")); }));
    EXPECT_TRUE(eventually([&] { return invoicesIn(*second).contains(QStringLiteral("INV-M4R")); }));
    // The sync position is stored under the other terminal's key. Under the user id, two counters
    // with one login would share a single position.
    EXPECT_TRUE(first->preferences.getString(LanMesh::cursorKey(QStringLiteral("C8D"))));
    EXPECT_FALSE(first->preferences.getString(LanMesh::cursorKey(kCashier)));

    // The last unit is promised once: the counter that is not the hub takes it on the hub's stock,
    // where the hub's own bill finds it gone, and a second bill of it is refused.
    const auto reserve = [&](const QString& invoiceId) {
        return first->mesh->reserveStockOnHub(QStringLiteral("B1"), invoiceId, 1, kVendor,
                                              QUuid::createUuid().toString(QUuid::WithoutBraces));
    };
    EXPECT_TRUE(reserve(QStringLiteral("INV-A")));
    // Read from the second counter's database, as that terminal is the hub here; the fixture's own
    // was reset, so available() cannot be used.
    EXPECT_EQ(second->app.productDao().getBatchById(kVendor, QStringLiteral("B1"))->quantityAvailable, 0);
    EXPECT_FALSE(reserve(QStringLiteral("INV-B")));
    EXPECT_EQ(second->app.productDao().getBatchById(kVendor, QStringLiteral("B1"))->quantityAvailable, 0);
}

TEST_F(HubStockTest, APresenceOrRequestWithoutATerminalKeyIsRefused) {
    auto counter = makeTerminal(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"), quiet);
    ASSERT_TRUE(counter->mesh->start());
    Forger from(kHubAddress, udpPort);
    from.send(Forger::signedWith(kShopKey, Forger::presence(QStringLiteral("USR-NOKEY"), kHubAddress,
                                                            counter->clock.now(), true, lan::newNonce(), QStringLiteral("-"))));
    // A proper presence sent after the keyless one. Once it is listed, the counter is known to be
    // taking in datagrams from this sender, and the missing user is a refusal and not a deaf port.
    from.send(Forger::signedWith(kShopKey, Forger::presence(kAdmin, kHubAddress, counter->clock.now())));
    ASSERT_TRUE(eventually([&] { return counter->peerIds() == QStringList{kAdmin}; }));
    EXPECT_FALSE(counter->peer(QStringLiteral("USR-NOKEY")));

    // A signed request naming no terminal is refused before it is read; naming one, it is served.
    struct Case {
        const char* what;
        bool withTerminal;
        int status;
    };
    // Both requests are signed with the shop's key and built alike, so naming the terminal is the
    // one difference behind the two statuses.
    for (const Case c : {Case{"no terminal", false, 403}, Case{"a terminal", true, 200}}) {
        SCOPED_TRACE(c.what);
        RawRequest r;
        r.path = QStringLiteral("/sync/changes/2000-01-01T00:00:00.000");
        r.timestamp = lan::timestampText(hub->clock.now());
        r.vendorId = kVendor;
        r.peerUserId = kCashier;
        r.withTerminal = c.withTerminal;
        r.signWith(keyed(kShopKey));
        const PeerResponse answer = r.send(kHubAddress, hub->mesh->lanPort());
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 403) {
            // The body shows which check refused the request, as a 403 can have other causes, such
            // as a vendor mismatch.
            EXPECT_EQ(answer.body, PeerServer::kHeadersMissing);
        }
    }
}

TEST_F(HubStockTest, AReleaseGoesToTheHubThatWasAskedEvenAfterAnotherIsElected) {
    batch(*hub, QStringLiteral("B1"), 5);
    auto counter = makeTerminal(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"), quiet);
    ASSERT_TRUE(counter->mesh->start());
    // The forged presence names port 9; the real one is put in before signing, since a change made
    // afterwards would break the signature.
    const auto announce = [&](const QString& from, const QString& userId, quint16 peerPort) {
        Forger(from, udpPort)
            .send(Forger::signedWith(kShopKey,
                                     Forger::presence(userId, from, counter->clock.now())
                                         .replace("\"port\":9,", "\"port\":" + QByteArray::number(peerPort) + ",")));
    };
    announce(kHubAddress, kAdmin, hub->mesh->lanPort());
    ASSERT_TRUE(eventually([&] { return counter->peerIds() == QStringList{kAdmin}; }));
    // With presence and maintenance kept quiet, this is what turns the peer just heard into the
    // counter's hub.
    counter->mesh->reelectLeader();
    ASSERT_TRUE(counter->mesh->reserveStockOnHub(QStringLiteral("B1"), QStringLiteral("INV-1"), 3, kVendor,
                                                 QStringLiteral("req-1")));
    EXPECT_EQ(available(QStringLiteral("B1")), 2);

    // A lower address turns up and is elected before the bill gives its units back.
    announce(QStringLiteral("127.0.0.1"), QStringLiteral("USR-NEW"), 9);
    ASSERT_TRUE(eventually([&] { return counter->peerIds().size() == 2; }));
    counter->mesh->reelectLeader();
    ASSERT_EQ(counter->mesh->hubUserId(), QStringLiteral("USR-NEW"));
    // Uses the request id of the reservation, and the units return to the first hub's batch, 2 + 3
    // = 5, although the counter now names another as its hub.
    counter->mesh->releaseStockOnHub(QStringLiteral("B1"), QStringLiteral("INV-1"), 3, kVendor,
                                     QStringLiteral("req-1"));
    EXPECT_EQ(available(QStringLiteral("B1")), 5);
    EXPECT_FALSE(ledger(QStringLiteral("B1"), QStringLiteral("INV-1")));
}

TEST_F(HubStockTest, ALateAnswerIsARefusalAndTheReleaseThatFollowsGivesTheUnitsBack) {
    batch(*hub, QStringLiteral("B1"), 5);
    // Copied out beforehand so that the listener's threads work with a plain number and not with
    // the hub object.
    const quint16 hubPort = hub->mesh->lanPort();
    // Between the counter and the hub: reservations and releases are answered 3.5 s late.
    ScriptedListener slow([hubPort](const QByteArray& request) {
        // The hub is asked before the delay, so the units are already taken while the counter is
        // still waiting. The sleep delays the news, not the deduction.
        const QByteArray answer = ScriptedListener::relay(request, kHubAddress, hubPort);
        if (request.startsWith("POST /reserve") || request.startsWith("POST /release")) QThread::msleep(3500);
        return answer;
    });
    auto counter = makeTerminal(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"), apart());
    ASSERT_TRUE(counter->mesh->start());
    // The hub as the counter hears it: at the relay's port, from the lowest address.
    Forger announce(QStringLiteral("127.0.0.1"), apartPort);
    // The port is replaced before signing, so the counter accepts the relay as the place where
    // kAdmin, the real hub's user, can be reached.
    announce.send(
        Forger::signedWith(kShopKey, Forger::presence(kAdmin, QStringLiteral("127.0.0.1"), counter->clock.now())
                                         .replace("\"port\":9,", "\"port\":" + QByteArray::number(slow.port()) + ",")));
    ASSERT_TRUE(eventually([&] { return counter->peerIds() == QStringList{kAdmin}; }));
    counter->mesh->reelectLeader();
    ASSERT_EQ(counter->mesh->hubUserId(), kAdmin);

    QElapsedTimer timer;
    timer.start();
    // A refusal here does not mean that nothing was taken: the caller has to release with the same
    // request id, or the 3 units stay held.
    EXPECT_FALSE(counter->mesh->reserveStockOnHub(QStringLiteral("B1"), QStringLiteral("INV-1"), 3, kVendor,
                                                  QStringLiteral("req-late")));
    EXPECT_LT(timer.elapsed(), 3500) << "the counter stops waiting after 3 s";
    // Polled because the relay works on a thread of its own: 5 - 3 = 2 shows that the deduction
    // happened behind the refusal.
    EXPECT_TRUE(eventually([&] { return available(QStringLiteral("B1")) == 2; })) << "the hub did take them";

    counter->mesh->releaseStockOnHub(QStringLiteral("B1"), QStringLiteral("INV-1"), 3, kVendor,
                                     QStringLiteral("req-late"));
    // The release is answered late as well, so the stock is polled and not the call's outcome.
    EXPECT_TRUE(eventually([&] { return available(QStringLiteral("B1")) == 5; }));
    EXPECT_FALSE(ledger(QStringLiteral("B1"), QStringLiteral("INV-1")));
}

TEST_F(HubStockTest, AnApprovalTheShopsKeyDidNotSignApprovesNothing) {
    struct Case {
        const char* name;
        std::function<QByteArray(const QByteArray& request)> answer;
    };
    // The very body of a real approval, so nothing but the signature can make the counter refuse
    // it.
    const QByteArray ok = R"({"ok":true,"error":null})";
    const std::vector<Case> cases{
        {"an unsigned refusal with words of its own",
         [](const QByteArray&) {
             return QByteArray(httpAnswer(R"({"ok":false,"error":"Call 555 0100 for stock"})"))
                 .replace("200 OK", "409 Conflict");
         }},
        {"unsigned", [ok](const QByteArray&) { return httpAnswer(ok); }},
        {"signed with another shop's key",
         [ok](const QByteArray& request) {
             // Repeats the request's own nonce and signs the right status and body, which leaves
             // the key as the one thing wrong.
             const QString nonce = QString::fromUtf8(ScriptedListener::header(request, lan::kNonceHeader));
             const QString stamp = lan::timestampText(QDateTime::currentDateTime());
             const QByteArray signature =
                 *lan::LanCrypto(keyed(kOtherKey)).sign(lan::responseText(200, nonce, stamp, ok));
             return httpAnswer(ok, lan::kTimestampHeader + ": " + stamp.toUtf8() + "\r\n" + lan::kFingerprintHeader +
                                       ": " + signature + "\r\n");
         }},
        {"signed with the shop's key over another nonce",
         [ok](const QByteArray&) {
             // The key is right this time, but the nonce is a new one, as if a genuine approval of
             // some other request were sent again.
             const QString stamp = lan::timestampText(QDateTime::currentDateTime());
             const QByteArray signature =
                 *lan::LanCrypto(keyed(kShopKey)).sign(lan::responseText(200, lan::newNonce(), stamp, ok));
             return httpAnswer(ok, lan::kTimestampHeader + ": " + stamp.toUtf8() + "\r\n" + lan::kFingerprintHeader +
                                       ": " + signature + "\r\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the counter and so destroyed after it: the counter is gone before its
        // listener stops.
        ScriptedListener impostor(c.answer);
        auto counter = makeTerminal(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"), apart());
        ASSERT_TRUE(counter->mesh->start());
        Forger announce(QStringLiteral("127.0.0.1"), apartPort);
        announce.send(Forger::signedWith(
            kShopKey, Forger::presence(kAdmin, QStringLiteral("127.0.0.1"), counter->clock.now())
                          .replace("\"port\":9,", "\"port\":" + QByteArray::number(impostor.port()) + ",")));
        ASSERT_TRUE(eventually([&] { return counter->peerIds() == QStringList{kAdmin}; }));
        counter->mesh->reelectLeader();
        // Starts with a text of its own, so that a reason cleared by the call can be told from one
        // it left untouched.
        QString reason = QStringLiteral("unset");
        EXPECT_FALSE(counter->mesh->reserveStockOnHub(QStringLiteral("B1"), QStringLiteral("INV-1"), 1, kVendor,
                                                      QStringLiteral("req-1"), &reason));
        EXPECT_EQ(reason, QString()) << "no reason is taken from an answer the shop's key did not sign";
        // Without this count a counter that failed to ask at all would pass too. The space after
        // the path keeps longer paths from matching, and exactly one request shows that it did not
        // ask again.
        EXPECT_EQ(impostor.requestsStartingWith("POST /reserve "), 1) << "it was asked, and answered";
    }
}

} // namespace
