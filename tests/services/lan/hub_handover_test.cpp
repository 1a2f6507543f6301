// A change of hub: the counters hand the units the hub before promised to the new one, which serves
// no reservation until it holds them, so two hubs in turn never promise one unit twice.

#include <QRandomGenerator>
#include <QSemaphore>
#include <QUuid>
#include <gtest/gtest.h>
#include <future>
#include <thread>

#include "database/daos/financial_dao.h"
#include "database/daos/product_dao.h"
#include "services/lan/lan_terminal.h"

namespace {

using namespace lan_tests;

const QString kNewHub = QStringLiteral("127.0.0.2");
const QString kOldHub = QStringLiteral("127.0.0.3");

class HubHandOverTest : public ::testing::Test {
protected:
    std::unique_ptr<Terminal> make(const QString& address, const QString& userId,
                                   const std::function<void(Terminal::Setup&)>& adjust) {
        Terminal::Setup s;
        s.address = address;
        s.userId = userId;
        s.role = QStringLiteral("cashier");
        s.udpPort = udpPort;
        adjust(s);
        auto t = std::make_unique<Terminal>(s);
        ProductsCompanion p;
        p.productId = QStringLiteral("P1");
        p.vendorId = kVendor;
        p.name = QStringLiteral("Product P1");
        sql::insert(t->app.connection(), p);
        return t;
    }
    static void batch(Terminal& t, const QString& id, int available) {
        ProductBatchesCompanion b;
        b.batchId = id;
        b.vendorId = kVendor;
        b.productId = QStringLiteral("P1");
        b.batchNumber = QStringLiteral("NO-") + id;
        b.quantityReceived = qint64(available);
        b.quantityAvailable = qint64(available);
        b.lastModifiedAt = t.clock.now().addDays(-3);
        b.isSynced = true;
        sql::insert(t.app.connection(), b);
    }
    static qint64 available(Terminal& t, const QString& batchId) {
        return t.app.productDao().getBatchById(kVendor, batchId)->quantityAvailable;
    }
    // A reservation of `qty` units of B1, signed as a counter signs it, sent straight to `to`.
    static PeerResponse reserveOn(Terminal& to, int qty, const QString& invoiceId) {
        RawRequest r;
        r.method = "POST";
        r.path = QStringLiteral("/reserve");
        r.body = QStringLiteral(R"({"batchId":"B1","qty":%1,"vendorId":"%2","invoiceId":"%3","requestId":"%4"})")
                     .arg(qty)
                     .arg(kVendor, invoiceId, QUuid::createUuid().toString(QUuid::WithoutBraces))
                     .toUtf8();
        r.timestamp = lan::timestampText(to.clock.now());
        r.vendorId = kVendor;
        r.peerUserId = kCashier;
        r.signWith(keyed(kShopKey));
        return r.send(to.address(), to.mesh->lanPort());
    }

    quint16 udpPort = freeUdpPort();
};

// Elections run when the test calls them or a second after a counter hears a change; no presence
// interval or clean-up falls within the test. Only the hand-overs settle a hub.
void handOverOnly(Terminal::Setup& s) {
    s.presenceSecs = 100000;
    s.maintenanceSecs = 100000;
    s.secondMs = 1000;
    s.settleLimitMs = 60000;
}

TEST_F(HubHandOverTest, ANewHubServesOnlyOnceItHoldsWhatTheOldHubPromised) {
    auto old = make(kOldHub, kCashier, handOverOnly);
    auto counter = make(QStringLiteral("127.0.0.4"), kManager, handOverOnly);
    for (Terminal* t : {old.get(), counter.get()}) {
        batch(*t, QStringLiteral("B1"), 3);
        ASSERT_TRUE(t->mesh->start());
    }
    ASSERT_TRUE(eventually([&] { return old->peerIds().size() == 1 && counter->peerIds().size() == 1; }));
    old->mesh->reelectLeader();
    counter->mesh->reelectLeader();
    ASSERT_TRUE(eventually([&] { return old->mesh->isSettled(); })) << "the counter handed over its nothing";
    ASSERT_TRUE(counter->mesh->reserveStockOnHub(QStringLiteral("B1"), QStringLiteral("INV-K"), 3, kVendor,
                                                 QStringLiteral("req-k")));
    EXPECT_EQ(available(*old, QStringLiteral("B1")), 0);

    // A lower address starts: its copy of the batch does not know of the old hub's promise.
    auto hub = make(kNewHub, kAdmin, handOverOnly);
    batch(*hub, QStringLiteral("B1"), 3);
    ASSERT_TRUE(hub->mesh->start());
    ASSERT_TRUE(eventually([&] { return hub->peerIds().size() == 2; }));
    hub->mesh->reelectLeader();
    ASSERT_TRUE(hub->mesh->isLeader());
    // The others elect it a second after hearing it; until they have handed over, it grants nothing.
    const PeerResponse early = reserveOn(*hub, 1, QStringLiteral("INV-EARLY"));
    EXPECT_EQ(early.status, 503);
    EXPECT_EQ(early.body, "Election settling");
    EXPECT_FALSE(hub->mesh->isSettled());

    ASSERT_TRUE(eventually([&] { return hub->mesh->isSettled(); }, 8000));
    EXPECT_EQ(available(*hub, QStringLiteral("B1")), 0) << "the promise reached the new hub";
    const auto entry = hub->app.financialDao().getLedgerEntry(kVendor, QStringLiteral("B1"), QStringLiteral("INV-K"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->appliedDelta, -3);
    const PeerResponse late = reserveOn(*hub, 1, QStringLiteral("INV-LATE"));
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(late.body, R"({"ok":false,"error":"Only 0 unit(s) available"})");
    // The old hub no longer grants either.
    ASSERT_TRUE(eventually([&] { return !old->mesh->isLeader(); }));
    EXPECT_EQ(reserveOn(*old, 1, QStringLiteral("INV-OLD")).status, 503);

    // The bill is not stored after all: both hubs that may hold its units give them back.
    counter->mesh->releaseStockOnHub(QStringLiteral("B1"), QStringLiteral("INV-K"), 3, kVendor, QStringLiteral("req-k"));
    EXPECT_EQ(available(*old, QStringLiteral("B1")), 3);
    EXPECT_EQ(available(*hub, QStringLiteral("B1")), 3);
}

TEST_F(HubHandOverTest, AHandedOverReservationStaysOpenTenMinutesFromItsAskingNotFromTheHandOver) {
    auto hub = make(kNewHub, kAdmin, handOverOnly);
    batch(*hub, QStringLiteral("B1"), 10);
    HubStock stock({[&] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &hub->app); },
                    [&] { return hub->clock.now(); }});
    const QDateTime now = hub->clock.now();
    const auto held = [&](const QString& invoiceId, qint64 quantity, const QDateTime& at) {
        return HubStock::Held{QStringLiteral("B1"), invoiceId, kVendor, QStringLiteral("req-") + invoiceId, quantity, at};
    };
    PeerRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/handover");
    request.vendorId = kVendor;
    request.peerUserId = kCashier;
    request.sentAt = now;
    request.body = HubStock::handOverBody(kVendor, {held(QStringLiteral("INV-RECENT"), 2, now.addSecs(-240)),
                                                    held(QStringLiteral("INV-STALE"), 3, now.addSecs(-660)),
                                                    held(QStringLiteral("INV-AHEAD"), 1, now.addSecs(90))});
    ASSERT_EQ(stock.handOver(request).status, 200);

    // One asked eleven minutes ago is over: nothing taken, nothing to hand on.
    EXPECT_EQ(available(*hub, QStringLiteral("B1")), 7);
    EXPECT_FALSE(hub->app.financialDao().getLedgerEntry(kVendor, QStringLiteral("B1"), QStringLiteral("INV-STALE")));
    QHash<QString, qint64> open;
    for (const HubStock::Held& h : stock.openReservations()) open.insert(h.invoiceId, h.at.toMSecsSinceEpoch());
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open.value(QStringLiteral("INV-RECENT")), now.addSecs(-240).toMSecsSinceEpoch()) << "its own time, not the hand-over's";
    EXPECT_EQ(open.value(QStringLiteral("INV-AHEAD")), now.toMSecsSinceEpoch()) << "a time after the hand-over is not believed";

    // Seven minutes on, the first has been open for eleven and is not handed to a later hub.
    hub->clock.advanceSecs(420);
    QStringList still;
    for (const HubStock::Held& h : stock.openReservations()) still << h.invoiceId;
    EXPECT_EQ(still, QStringList{QStringLiteral("INV-AHEAD")});
}

TEST_F(HubHandOverTest, AHandOverTakenWhileAReservationIsDecidedCarriesItOnlyOnceGranted) {
    auto hub = make(kNewHub, kAdmin, handOverOnly);
    batch(*hub, QStringLiteral("B1"), 2);
    HubStock stock({[&] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &hub->app); },
                    [&] { return hub->clock.now(); }});
    struct Case {
        const char* what;
        int quantity;
        int status;
        bool carried;
    };
    const Case cases[] = {{"refused: more than the batch has", 3, 409, false}, {"granted", 1, 200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A writer holds the hub's file, so the reservation is listed and then waits to be decided.
        std::promise<void> writing;
        QSemaphore letGo;
        std::thread writer([&] {
            hub->app.connection().transaction([&] {
                writing.set_value();
                letGo.acquire();
            });
        });
        writing.get_future().wait();
        PeerRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/reserve");
        request.vendorId = kVendor;
        request.peerUserId = kCashier;
        request.sentAt = hub->clock.now();
        const QString invoiceId = QStringLiteral("INV-%1").arg(c.quantity);
        request.body = QStringLiteral(R"({"batchId":"B1","qty":%1,"vendorId":"%2","invoiceId":"%3","requestId":"req-%3"})")
                           .arg(c.quantity)
                           .arg(kVendor, invoiceId)
                           .toUtf8();
        // Asked under the lock that lists the reservation: once it has been asked, it is listed.
        std::atomic<bool> listed{false};
        auto reserved = std::async(std::launch::async, [&] {
            return stock.reserve(request, [&] {
                listed.store(true);
                return true;
            });
        });
        while (!listed.load()) std::this_thread::yield();
        // The hub stops serving and takes its hand-over while the reservation is still undecided.
        auto handed = std::async(std::launch::async, [&] { return stock.openReservations(); });
        EXPECT_EQ(handed.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
            << "the hand-over was taken before the reservation was decided";
        letGo.release();
        writer.join();
        EXPECT_EQ(reserved.get().status, c.status);
        QStringList carried;
        for (const HubStock::Held& h : handed.get()) carried << h.invoiceId;
        EXPECT_EQ(carried.contains(invoiceId), c.carried) << carried.join(QStringLiteral(", ")).toStdString();
    }
}

TEST_F(HubHandOverTest, TwoCountersRacingForTheLastUnitsAcrossHubChangesNeverGetMoreThanThereAre) {
    // The hubs in turn on 127.0.0.2 and 127.0.0.3; the two counters asking share 127.0.0.4 (two data
    // folders on one computer). Presence every 20 ms; clean-ups and elections as the round drives
    // them, or a few milliseconds after a counter hears a change.
    const auto fast = [](Terminal::Setup& s) {
        s.secondMs = 5;
        s.presenceSecs = 4;
        s.maintenanceSecs = 100000;
        s.settleLimitMs = 60000;
    };
    // Each round moves every clock by a minute or more, as sales a minute apart would: a
    // reservation is open for ten minutes after it was asked, so the hubs hand each other the last
    // ten rounds' promises and the racing round's, not every earlier round's.
    constexpr int kRounds = 100;
    auto old = make(kOldHub, kCashier, fast);
    auto hub = make(kNewHub, kAdmin, fast);
    auto x = make(QStringLiteral("127.0.0.4"), kManager, fast);
    auto y = make(QStringLiteral("127.0.0.4"), QStringLiteral("USR-SECOND"), fast);
    const std::vector<Terminal*> all{old.get(), hub.get(), x.get(), y.get()};
    for (Terminal* t : all) {
        for (int i = 0; i < kRounds; ++i) batch(*t, QStringLiteral("R%1").arg(i), 3);
        // The passes with the peers have nothing to do with the race: they fail at once.
        t->failBuild.store(true);
        ASSERT_TRUE(t->mesh->start());
    }
    // Every counter hears the `count` others and names `hubId`, which has settled.
    const auto agreed = [&](const std::vector<Terminal*>& counters, Terminal& hubOf, int ms = 3000) {
        return eventually(
            [&] {
                for (Terminal* t : counters)
                    if (int(t->peerIds().size()) != int(counters.size()) - 1 ||
                        t->mesh->hubUserId() != hubOf.session.userId)
                        return false;
                return hubOf.mesh->isSettled();
            },
            ms);
    };
    ASSERT_TRUE(agreed(all, *hub));

    int approvedInAll = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const QString batchId = QStringLiteral("R%1").arg(round);
        // The new hub goes; a minute later the others have found it silent past twenty seconds and
        // elect the old one (again, should a last datagram of it land after a clean-up).
        hub->mesh->shutdown();
        bool fellBack = false;
        for (int attempt = 0; attempt < 3 && !fellBack; ++attempt) {
            QThread::msleep(20);
            for (Terminal* t : all) t->clock.advanceSecs(61);
            for (Terminal* t : {old.get(), x.get(), y.get()}) {
                t->mesh->cleanupPeers();
                t->mesh->reelectLeader();
            }
            // Those a clean-up dropped before their next presence come back as newcomers.
            fellBack = agreed({old.get(), x.get(), y.get()}, *old, 1000);
        }
        ASSERT_TRUE(fellBack);

        // The two counters ask while the new hub comes back and is elected again.
        std::atomic<int> approved{0};
        std::atomic<bool> go{false};
        const auto ask = [&](Terminal& t, int qty, int delayMs) {
            while (!go.load()) std::this_thread::yield();
            QThread::msleep(delayMs);
            const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QString invoiceId = QStringLiteral("INV-%1-").arg(round) + t.session.userId;
            if (t.mesh->reserveStockOnHub(batchId, invoiceId, qty, kVendor, requestId))
                approved.fetch_add(qty);
            else
                t.mesh->releaseStockOnHub(batchId, invoiceId, qty, kVendor, requestId);
        };
        auto* random = QRandomGenerator::global();
        std::thread a([&] { ask(*x, 1 + random->bounded(3), random->bounded(8)); });
        std::thread b([&] { ask(*y, 1 + random->bounded(3), random->bounded(8)); });
        go.store(true);
        QThread::msleep(random->bounded(6));
        ASSERT_TRUE(hub->mesh->start());
        a.join();
        b.join();
        EXPECT_LE(approved.load(), 3);
        approvedInAll += approved.load();
        // Once settled, the hub holds every unit promised in the round, by either hub.
        ASSERT_TRUE(agreed(all, *hub));
        EXPECT_TRUE(eventually([&] { return available(*hub, batchId) == 3 - approved.load(); }, 2000))
            << available(*hub, batchId) << " left, " << approved.load() << " approved";
    }
    EXPECT_GT(approvedInAll, kRounds) << "the rounds sold, on one hub or the other";
}

} // namespace
