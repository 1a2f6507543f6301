// Counters of one shop in one process, each with its own folder, database, preferences, clock and
// signed-in user, announcing 127.0.0.2 to 127.0.0.5 and broadcasting to 127.255.255.255 on a UDP
// port of the test's own, with the LAN timers scaled down and a merge that records what it is given.

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "models/user.h"
#include "services/lan/lan_mesh.h"
#include "services/lan/lan_terminal.h"
#include "services/lan/lan_test_support.h"
#include "services/merge/sync_merge.h"
#include "services/sync/sync_service.h"
#include "support/fixtures.h"
#include "utils/app_exception.h"
#include "utils/preferences.h"

namespace {

using namespace lan_tests;

// Counters built here run real meshes in one process, and the tests mostly drive them by hand:
// start them, wait with eventually until a datagram, election or exchange has taken effect, then
// check peers, hub and what the recording merge received. Forged datagrams and hand-made requests
// stand in for counters that misbehave. The presence tests let every counter share the fixture's
// UDP port so that they hear one another, while the pass tests derive from this fixture, give each
// counter its own port and hand syncWithPeer a ready peer record.
class LanMeshTest : public ::testing::Test {
protected:
    std::unique_ptr<Terminal> make(const QString& address, const QString& userId, const QString& role,
                                   std::function<void(Terminal::Setup&)> adjust = {}) {
        Terminal::Setup s;
        s.address = address;
        s.userId = userId;
        s.role = role;
        s.udpPort = port;
        // Runs after the defaults are filled in, so a test can override any of them, the shared
        // port included. An empty function is skipped.
        if (adjust) adjust(s);
        return std::make_unique<Terminal>(s);
    }
    // Each terminal's users table knows the shop's three users.
    static void knowsEveryone(Terminal& t) {
        t.addUser(kAdmin, QStringLiteral("admin"));
        t.addUser(kCashier, QStringLiteral("cashier"));
        t.addUser(kManager, QStringLiteral("manager"));
    }

    // GoogleTest builds a new fixture for each test, so each test picks its own port, and the
    // counters made without an override share it.
    quint16 port = freeUdpPort();
};

// ---- presence, peers and the hub ----

TEST_F(LanMeshTest, CountersHearEachOtherAndAllElectTheLowestAddress) {
    auto a = make(QStringLiteral("127.0.0.2"), kAdmin, QStringLiteral("admin"));
    auto c = make(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"));
    auto m = make(QStringLiteral("127.0.0.4"), kManager, QStringLiteral("manager"));
    // Signed in as the cashier too, on another counter: a counter of its own, known by its key.
    auto twin = make(QStringLiteral("127.0.0.5"), kCashier, QStringLiteral("cashier"),
                     [](Terminal::Setup& s) { s.terminalId = QStringLiteral("K9T"); });
    for (Terminal* t : {a.get(), c.get(), m.get(), twin.get()})
        ASSERT_TRUE(t->mesh->start()) << t->address().toStdString();

    // Four counters, so each should know three others. The ids are compared only after this holds,
    // because the presences arrive in no fixed order.
    const auto heardAll = [&] {
        return a->peerIds().size() == 3 && c->peerIds().size() == 3 && m->peerIds().size() == 3 &&
               twin->peerIds().size() == 3;
    };
    ASSERT_TRUE(eventually(heardAll));
    // Turned into sets because the order of peerIds is not part of what is checked.
    const auto idsOf = [](const Terminal& t) {
        const QStringList ids = t.peerIds();
        return QSet<QString>(ids.begin(), ids.end());
    };
    const QString twinKey = QStringLiteral("K9T");
    // The twin is signed in as the cashier as well. Were peers keyed by user id alone, it would
    // fall together with the real cashier and the admin would know two peers instead of three.
    EXPECT_EQ(idsOf(*a), (QSet<QString>{kCashier, kManager, twinKey}));
    EXPECT_EQ(idsOf(*c), (QSet<QString>{kAdmin, kManager, twinKey}));
    EXPECT_EQ(idsOf(*twin), (QSet<QString>{kAdmin, kCashier, kManager}));
    // The key tells the counters apart, while the record still says who is signed in there.
    EXPECT_EQ(c->peer(twinKey)->userId, kCashier);
    const auto seen = a->peer(kManager);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->host, QStringLiteral("127.0.0.4"));
    EXPECT_EQ(seen->ip, QStringLiteral("127.0.0.4"));
    EXPECT_EQ(seen->port, m->mesh->lanPort());
    EXPECT_EQ(seen->role, QStringLiteral("manager"));
    EXPECT_TRUE(seen->isCloudSyncEligible);

    // The first election after hearing each other (15 scaled seconds) agrees everywhere.
    const auto agreed = [&] {
        // The winner is asked too: it has to name its own address as the hub, not leave it empty.
        for (Terminal* t : {a.get(), c.get(), m.get(), twin.get()})
            if (t->mesh->hubIp() != QStringLiteral("127.0.0.2")) return false;
        return true;
    };
    ASSERT_TRUE(eventually(agreed, 3000));
    EXPECT_TRUE(a->mesh->isLeader());
    EXPECT_FALSE(c->mesh->isLeader());
    EXPECT_FALSE(m->mesh->isLeader());
    EXPECT_EQ(c->mesh->hubUserId(), kAdmin);
}

TEST_F(LanMeshTest, ASilentPeerGoesAtTheFirstCleanUpPastTwentyWholeSeconds) {
    // Puts the timed maintenance far beyond the test's length, so the clean-ups that matter are
    // the ones called by hand below.
    const auto slow = [](Terminal::Setup& s) { s.maintenanceSecs = 100000; };
    auto a = make(QStringLiteral("127.0.0.2"), kAdmin, QStringLiteral("admin"), slow);
    auto c = make(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"), slow);
    ASSERT_TRUE(a->mesh->start());
    ASSERT_TRUE(c->mesh->start());
    ASSERT_TRUE(eventually([&] { return a->peerIds() == QStringList{kCashier}; }));
    // Stopped first, so that no later presence can renew its record once the other clock has
    // moved.
    c->mesh->shutdown();
    QThread::msleep(150); // a datagram still on its way lands before the clock moves
    // The cashier's arrival may already have been counted, so the checks below are relative to
    // this value.
    const int before = a->peerChanges.load();

    // The limit is strict: at an age of 20 s, 20 > 20 is false and the peer stays; one second more
    // gives 21 > 20 and it goes.
    a->clock.advanceSecs(20);
    a->mesh->cleanupPeers();
    EXPECT_EQ(a->peerIds(), QStringList{kCashier}) << "20 s is not more than 20 whole seconds";
    a->clock.advanceSecs(1);
    a->mesh->cleanupPeers();
    EXPECT_TRUE(a->peerIds().isEmpty());
    EXPECT_EQ(a->peerChanges.load(), before + 1);
    a->mesh->cleanupPeers();
    EXPECT_EQ(a->peerChanges.load(), before + 1) << "nothing more to tell";
}

TEST_F(LanMeshTest, TheElectionOrdersByNumberAndNeverPicksASignedOutCounter) {
    EXPECT_LT(LanMesh::compareIps(QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.10")), 0);
    EXPECT_GT(LanMesh::compareIps(QStringLiteral("192.168.1.10"), QStringLiteral("192.168.1.9")), 0);
    EXPECT_EQ(LanMesh::compareIps(QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.2")), 0);
    // Text that is no address still gets a definite place in the order, below 0.0.0.1.
    EXPECT_LT(LanMesh::compareIps(QStringLiteral("a.b"), QStringLiteral("0.0.0.1")), 0);

    // With both timers out of the way, elections happen when the test calls for them, which is
    // what lets it expect exact counts of leader changes.
    const auto quiet = [](Terminal::Setup& s) {
        s.maintenanceSecs = 100000;
        s.presenceSecs = 100000;
    };
    auto t = make(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"), quiet);
    ASSERT_TRUE(t->mesh->start());
    // Sends from the same address that the presence names, since a presence naming another address
    // makes no peer.
    Forger lower(QStringLiteral("127.0.0.2"), port);
    // The last argument marks the counter as not signed in. Key, address and time are all right,
    // so it does become a peer, and the election alone has to turn it down.
    lower.send(Forger::signedWith(kShopKey, Forger::presence(QStringLiteral("USR-SIGNED-OUT"),
                                                             QStringLiteral("127.0.0.2"), t->clock.now(), false)));
    // Without this wait the election could run before the peer is known, and winning it would
    // prove nothing.
    ASSERT_TRUE(eventually([&] { return t->peerIds().size() == 1; }));
    t->mesh->reelectLeader();
    EXPECT_TRUE(t->mesh->isLeader()) << "a lower address that is not signed in loses";
    // The change is told through the event queue: it may land a moment after the election.
    EXPECT_TRUE(eventually([&] { return t->leaderChanges.load() == 1; })) << t->leaderChanges.load();

    // Lower still, and this time signed in, so the hub has to move away from this counter.
    Forger lowest(QStringLiteral("127.0.0.1"), port);
    lowest.send(Forger::signedWith(kShopKey, Forger::presence(kAdmin, QStringLiteral("127.0.0.1"), t->clock.now())));
    ASSERT_TRUE(eventually([&] { return t->peerIds().size() == 2; }));
    t->mesh->reelectLeader();
    EXPECT_FALSE(t->mesh->isLeader());
    EXPECT_EQ(t->mesh->hubUserId(), kAdmin);
    // Two changes in all: first to this counter itself, then to the admin's.
    EXPECT_TRUE(eventually([&] { return t->leaderChanges.load() == 2; })) << t->leaderChanges.load();
}

TEST_F(LanMeshTest, ForgedOrStaleDatagramsMakeNoPeerNoHubAndNoAttendance) {
    const auto quiet = [](Terminal::Setup& s) {
        s.maintenanceSecs = 100000;
        s.presenceSecs = 100000;
    };
    auto t = make(QStringLiteral("127.0.0.4"), kManager, QStringLiteral("manager"), quiet);
    ASSERT_TRUE(t->mesh->start());
    // Its own first presence, which comes back to it as it starts, says nothing of the shop's others.
    Forger from3(QStringLiteral("127.0.0.3"), port);
    const QDateTime now = t->clock.now();
    // Right in everything but the missing signature. The same bytes are signed further down and
    // accepted, which shows that the signature made the difference.
    const QByteArray good = Forger::presence(kCashier, QStringLiteral("127.0.0.3"), now);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases{
        {"unsigned", good},
        {"another shop's key", Forger::signedWith(kOtherKey, good)},
        {"301 s old",
         Forger::signedWith(kShopKey, Forger::presence(kCashier, QStringLiteral("127.0.0.3"), now.addSecs(-301)))},
        {"an ip it is not sent from",
         Forger::signedWith(kShopKey, Forger::presence(QStringLiteral("USR-X"), QStringLiteral("127.0.0.1"), now))},
        {"a sync request signed with another key", Forger::signedWith(kOtherKey, Forger::syncRequest(kCashier, now))},
    };
    for (const Case& c : cases) from3.send(c.bytes);
    // "ip" 127.0.0.9 from 127.0.0.3, and a lower address that would win the election.
    from3.send(Forger::signedWith(kShopKey, Forger::presence(kCashier, QStringLiteral("127.0.0.9"), now)));
    // Nothing is expected to happen, so there is no condition to poll for. The fixed wait gives
    // the datagrams time to arrive and be turned down.
    QThread::msleep(300);
    EXPECT_TRUE(t->peerIds().isEmpty());
    EXPECT_EQ(t->attendance.load(), 0);
    t->mesh->reelectLeader();
    EXPECT_EQ(t->mesh->hubIp(), QStringLiteral("127.0.0.4"));

    // The same presence, signed: one peer and one mark; sent again, nothing more.
    const QByteArray signedGood = Forger::signedWith(kShopKey, good);
    from3.send(signedGood);
    ASSERT_TRUE(eventually([&] { return t->peerIds() == QStringList{kCashier}; }));
    EXPECT_TRUE(eventually([&] { return t->attendance.load() == 1; }));
    // Taken once the first presence has had its effect, so that whatever the repeat adds would
    // show.
    const int changes = t->peerChanges.load();
    // The very same bytes, not a newly signed presence: the repeat has to carry the nonce already
    // seen.
    from3.send(signedGood);
    QThread::msleep(300);
    EXPECT_EQ(t->attendance.load(), 1) << "a replayed nonce";
    EXPECT_EQ(t->peerChanges.load(), changes);
}

TEST_F(LanMeshTest, WithoutTheShopKeyOrASignedInShopNothingOpens) {
    auto keyless =
        make(QStringLiteral("127.0.0.2"), kAdmin, QStringLiteral("admin"), [](Terminal::Setup& s) { s.key.clear(); });
    EXPECT_FALSE(keyless->mesh->start());
    EXPECT_FALSE(keyless->mesh->isStarted());
    EXPECT_EQ(keyless->mesh->lanPort(), 0);
    // Checked while the counter still exists, so the port is free because start never kept it, not
    // because a destructor released it.
    EXPECT_TRUE(udpPortFree(port));

    // The key is left as it was here; it is the empty user that keeps the mesh shut.
    auto nobody = make(QStringLiteral("127.0.0.3"), QString(), QString());
    EXPECT_FALSE(nobody->mesh->start());
    EXPECT_TRUE(udpPortFree(port));
}

TEST_F(LanMeshTest, SignOutAndShutdownCloseThePortsAndForgetThePeers) {
    auto a = make(QStringLiteral("127.0.0.2"), kAdmin, QStringLiteral("admin"));
    auto c = make(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"));
    ASSERT_TRUE(a->mesh->start());
    ASSERT_TRUE(c->mesh->start());
    // Both must have a peer and one must lead beforehand, or the checks for forgotten peers and a
    // lost lead would pass on counters that never had them.
    ASSERT_TRUE(eventually([&] { return !a->peerIds().isEmpty() && !c->peerIds().isEmpty(); }));
    ASSERT_TRUE(eventually([&] { return a->mesh->isLeader(); }, 3000));
    // Read while the meshes are running, because the old port numbers are needed after they close.
    const quint16 aPort = a->mesh->lanPort();
    const quint16 cPort = c->mesh->lanPort();

    // Two ways to close, the session ending on one counter and a direct shutdown on the other,
    // which must leave the same state behind.
    a->signOut();
    c->mesh->shutdown();
    for (Terminal* t : {a.get(), c.get()}) {
        EXPECT_FALSE(t->mesh->isStarted());
        EXPECT_TRUE(t->peerIds().isEmpty());
        EXPECT_FALSE(t->mesh->isLeader());
    }
    // Both counters shared this port, so it is free only if each of them has let go of it.
    EXPECT_TRUE(udpPortFree(port));
    for (const auto& [address, old] :
         {qMakePair(QStringLiteral("127.0.0.2"), aPort), qMakePair(QStringLiteral("127.0.0.3"), cPort)}) {
        RawRequest r;
        r.timestamp = lan::timestampText(a->clock.now());
        r.vendorId = kVendor;
        r.signWith(keyed(kShopKey));
        // Status 0 means that no HTTP answer came at all. The request is signed with the shop key,
        // so a listening server turning it down would have shown a status code instead.
        EXPECT_EQ(r.send(address, old).status, 0) << "the old peer port refuses";
    }
    // The next sign-in brings it back, for a counter that has its terminal key.
    {
        // The session is replaced under its mutex, and the block ends before start is called so
        // that the lock is not held while the mesh starts.
        QMutexLocker lock(&a->sessionMutex);
        a->session = {kAdmin, kVendor, QStringLiteral("Admin"), QStringLiteral("admin"), {}};
    }
    EXPECT_FALSE(a->mesh->start()) << "a counter without its terminal key stays off the LAN";
    {
        QMutexLocker lock(&a->sessionMutex);
        // The one thing changed between the refused start and the one that succeeds.
        a->session.terminalId = a->terminalId();
    }
    EXPECT_TRUE(a->mesh->start());
    EXPECT_NE(a->mesh->lanPort(), 0);
}

// ---- the hub-sync schedule ----

TEST_F(LanMeshTest, WithoutAHubTheScheduleDoublesToTwoMinutesAndANudgeBringsItBack) {
    auto t = make(QStringLiteral("127.0.0.2"), kAdmin, QStringLiteral("admin"), [](Terminal::Setup& s) {
        // One scaled second lasts 4 ms. The fourth interval is armed after 30 + 60 + 120 = 210
        // scaled seconds, about 840 ms, well inside the 5000 ms limit.
        s.secondMs = 4;
        s.maintenanceSecs = 100000;
    });
    ASSERT_TRUE(t->mesh->start());
    ASSERT_TRUE(eventually([&] { return t->mesh->armedHubIntervals().size() >= 4; }, 5000));
    // 30 doubles to 60 and then 120, where it is held. Only the first four are compared, as more
    // may have been armed by the time the list is read.
    EXPECT_EQ(t->mesh->armedHubIntervals().mid(0, 4), (QList<int>{30, 60, 120, 120}));

    t->mesh->broadcastPeerSyncRequest();
    // The 30 is last in the list for about 120 ms (30 x 4 ms) before the next interval follows it,
    // so the polling has to look within that time.
    ASSERT_TRUE(eventually([&] { return t->mesh->armedHubIntervals().last() == 30; }, 2000));

    // A sync request heard from another counter does the same.
    ASSERT_TRUE(eventually([&] { return t->mesh->armedHubIntervals().last() == 120; }, 5000));
    // Sent only once the schedule is back at 120, since otherwise the 30 left by the first nudge
    // could satisfy the check below.
    Forger other(QStringLiteral("127.0.0.3"), port);
    other.send(Forger::signedWith(kShopKey, Forger::syncRequest(kCashier, t->clock.now())));
    EXPECT_TRUE(eventually([&] { return t->mesh->armedHubIntervals().last() == 30; }, 2000));
}

// ---- the pass ----

class LanPassTest : public LanMeshTest {
protected:
    void SetUp() override {
        // Each on a presence port of its own: the first presence of one, sent as it starts, must not
        // start a pass of its own with the other.
        const auto noTimers = [](Terminal::Setup& s) {
            s.maintenanceSecs = 100000;
            s.presenceSecs = 100000;
            s.secondMs = 1000; // no hub tick within the test
            // Replaces the shared port that make has just filled in.
            s.udpPort = freeUdpPort();
        };
        admin = make(QStringLiteral("127.0.0.2"), kAdmin, QStringLiteral("admin"), noTimers);
        cashier = make(QStringLiteral("127.0.0.3"), kCashier, QStringLiteral("cashier"), noTimers);
        // The users are in place before either mesh starts, so they are there when the first
        // request comes in.
        knowsEveryone(*admin);
        knowsEveryone(*cashier);
        ASSERT_TRUE(admin->mesh->start());
        ASSERT_TRUE(cashier->mesh->start());
        // The record a presence would give, without waiting for one.
        adminPeer = LanMesh::Peer{QStringLiteral("127.0.0.2"), admin->mesh->lanPort(),
                                  QStringLiteral("127.0.0.2"), false,
                                  QStringLiteral("Admin"),     true,
                                  QStringLiteral("admin"),     kAdmin,
                                  kAdmin};
        // Both records are filled by position, so a member added to LanMesh::Peer or moved within
        // it changes what these values mean. The port is known only after start, hence the order
        // of steps here.
        cashierPeer = LanMesh::Peer{QStringLiteral("127.0.0.3"), cashier->mesh->lanPort(),
                                    QStringLiteral("127.0.0.3"), false,
                                    QStringLiteral("Cashier"),   true,
                                    QStringLiteral("cashier"),   kCashier,
                                    kCashier};
    }

    static QStringList keysOf(const QJsonObject& o) { return o.keys(); }

    std::unique_ptr<Terminal> admin;
    std::unique_ptr<Terminal> cashier;
    LanMesh::Peer adminPeer;
    LanMesh::Peer cashierPeer;
};

TEST_F(LanPassTest, ACashiersPullGetsNoRestrictedCategoryAndTheFirstAsksFromTwoThousand) {
    admin->addInvoice(QStringLiteral("INV-1"), QStringLiteral("Meera Pillai"), admin->clock.now().addSecs(-60));
    // No cursor is stored for this peer yet, so the pull falls back to a fixed early date that
    // takes in everything.
    EXPECT_EQ(cashier->mesh->pullSince(kAdmin), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    EXPECT_EQ(lan::timestampText(cashier->mesh->pullSince(kAdmin)), QStringLiteral("2000-01-01T00:00:00.000"));

    EXPECT_TRUE(cashier->mesh->syncWithPeer(kAdmin, adminPeer));
    const auto applied = cashier->merge.applied();
    ASSERT_EQ(applied.size(), 1);
    EXPECT_TRUE(applied[0].skipDelta) << "the first pull from that peer";
    EXPECT_FALSE(applied[0].fromCloud);
    EXPECT_TRUE(applied[0].changes.contains(QStringLiteral("invoices")));
    const QStringList restricted =
        LanMesh::administrativeCategories() +
        QStringList{QStringLiteral("transactions"), QStringLiteral("journalEntries"), QStringLiteral("expenses")};
    // A missing category could also mean an empty answer; the invoices found above rule that out.
    for (const QString& key : restricted) EXPECT_FALSE(applied[0].changes.contains(key)) << key.toStdString();

    // The cursor is the admin's signed answer time; the next pull asks from 120 s before it.
    const auto stored = cashier->preferences.getString(LanMesh::cursorKey(kAdmin));
    ASSERT_TRUE(stored);
    // The time comes from the answering counter's clock, so the two counters' clocks need not
    // agree for the next pull to miss nothing.
    EXPECT_EQ(*stored, lan::timestampText(admin->clock.now()));
    EXPECT_EQ(cashier->mesh->pullSince(kAdmin), admin->clock.now().addSecs(-120));

    // Written on the admin's counter in the cursor's last moments and marked synced by the cloud
    // meanwhile: the next pull still brings it.
    admin->addInvoice(QStringLiteral("INV-2"), QStringLiteral("Ravi Kumar"), admin->clock.now().addSecs(-1), true);
    // With a cursor of 12:00:00 this pull asks from 11:58:00. INV-2, written at 11:59:59, lies
    // inside that overlap; a pull from the cursor itself would have missed it.
    cashier->mesh->syncWithPeer(kAdmin, adminPeer);
    const auto later = cashier->merge.applied();
    ASSERT_EQ(later.size(), 2);
    EXPECT_FALSE(later[1].skipDelta);
    const QJsonArray invoices = later[1].changes.value(QStringLiteral("invoices")).toArray();
    QStringList ids;
    for (const QJsonValue& v : invoices) ids << v.toObject().value(QStringLiteral("invoiceId")).toString();
    // INV-1 is only 60 s old and lies in the same 120 s overlap, so the list is searched for INV-2
    // and not compared as a whole.
    EXPECT_TRUE(ids.contains(QStringLiteral("INV-2"))) << ids.join(u',').toStdString();
}

TEST_F(LanPassTest, UsersReachNoCashierAndACashiersPushedUsersAreDropped) {
    admin->addInvoice(QStringLiteral("INV-1"), QStringLiteral("Meera Pillai"), admin->clock.now().addSecs(-60));
    // Tests the sending side: the admin's counter has to leave the users out before it pushes. The
    // second half tests the receiving side with a body that does hold them.
    EXPECT_TRUE(admin->mesh->syncWithPeer(kCashier, cashierPeer));
    // The admin's counter pushes to the cashier's what a cashier may have.
    ASSERT_EQ(cashier->merge.applied().size(), 1);
    EXPECT_TRUE(cashier->merge.applied().last().changes.contains(QStringLiteral("invoices")));
    EXPECT_FALSE(cashier->merge.applied().last().changes.contains(QStringLiteral("users")));

    // A push from the cashier's user holding users and an invoice: the invoice is merged, not the users.
    const QByteArray changes =
        R"({"invoices":[{"invoiceId":"INV-9"}],"users":[{"userId":"USR-CASHIER","role":"admin"}]})";
    // Calling the client directly lets the test choose the body, which the cashier's mesh would
    // otherwise build itself.
    PeerClient client(keyed(kShopKey), {});
    PeerClient::Call push;
    push.method = "POST";
    push.base = QUrl(QStringLiteral("http://127.0.0.2:%1").arg(admin->mesh->lanPort()));
    push.path = QStringLiteral("/sync/push");
    // Sealed with the right key, so the request is accepted and only its contents are in question.
    push.body = *lan::LanCrypto(keyed(kShopKey)).seal(changes);
    push.contentType = "application/octet-stream";
    push.vendorId = kVendor;
    push.peerUserId = kCashier;
    push.peerTerminalId = cashier->terminalId();
    push.now = admin->clock.now();
    // The exchange above may already have merged something on the admin's side, so the count
    // starts from here.
    const int before = int(admin->merge.applied().size());
    const PeerResponse answer = client.send(push);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const auto applied = admin->merge.applied();
    ASSERT_EQ(applied.size(), before + 1);
    EXPECT_TRUE(applied.last().changes.contains(QStringLiteral("invoices")));
    EXPECT_FALSE(applied.last().changes.contains(QStringLiteral("users")));

    // A body that is not sealed with the shop key is refused.
    push.body = changes;
    // The same call again with only the body unsealed. The refusal has to come before the merge,
    // which is why the count below stays at one more than before.
    push.now = admin->clock.now();
    const PeerResponse plain = client.send(push);
    EXPECT_EQ(plain.status, 500);
    EXPECT_TRUE(plain.body.startsWith("Push error: "));
    EXPECT_EQ(admin->merge.applied().size(), before + 1);
}

TEST_F(LanPassTest, APullAnswered500StillPushesAndKeepsTheCursor) {
    cashier->addInvoice(QStringLiteral("INV-C1"), QStringLiteral("Walk-in"), cashier->clock.now().addSecs(-10));
    // Makes the admin's counter fail while it builds the answer to the pull; its push route still
    // works.
    admin->failBuild = true;
    EXPECT_TRUE(cashier->mesh->syncWithPeer(kAdmin, adminPeer));
    EXPECT_TRUE(cashier->merge.applied().isEmpty());
    // A failed pull must not store a cursor. If it did, the next pull would start from that time
    // and skip everything this one failed to bring.
    EXPECT_FALSE(cashier->preferences.getString(LanMesh::cursorKey(kAdmin)));
    const auto pushed = admin->merge.applied();
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_TRUE(pushed[0].changes.contains(QStringLiteral("invoices")));
}

TEST_F(LanPassTest, AnAnswerThatIsNotSignedMergesAndPushesNothing) {
    // Gives the cashier something to push, so that a count of no pushes in the unsigned round
    // comes from the refusal and not from having nothing to send.
    cashier->addInvoice(QStringLiteral("INV-C1"), QStringLiteral("Walk-in"), cashier->clock.now().addSecs(-10));
    // The signed round is the control: server, body and peer are the same, so the signature alone
    // decides the outcome. The unsigned round has to come first, because the merge record and the
    // stored cursor carry over from one round to the next.
    for (const bool sign : {false, true}) {
        SCOPED_TRACE(sign ? "signed" : "unsigned");
        // Atomic because the route adds to it on the server's thread. Declared before the server
        // so that it outlives the handler holding a reference to it.
        std::atomic<int> pushes{0};
        ServerOnThread fake(keyed(kShopKey),
                            PeerServer::Checks{[] { return kVendor; }, [this] { return admin->clock.now(); }});
        fake.run([&](PeerServer& s) {
            s.route(
                "GET", QStringLiteral("/sync/changes/"),
                [sign](const PeerRequest&) {
                    // The body is sealed with the shop key in both rounds, so a refusal cannot be
                    // put down to contents that fail to open.
                    return PeerAnswer{200,
                                      "application/octet-stream",
                                      *lan::LanCrypto(keyed(kShopKey)).seal(R"({"invoices":[{"invoiceId":"X"}]})"),
                                      sign,
                                      {}};
                },
                true);
            s.route(
                "POST", QStringLiteral("/sync/push"),
                [&pushes](const PeerRequest&) {
                    pushes.fetch_add(1);
                    return PeerAnswer{200, "text/plain", "OK", false, {}};
                },
                true);
        });
        // Listens only after the routes are in place, so no request can arrive before there is a
        // handler for it.
        const quint16 fakePort = fake.listen(QStringLiteral("127.0.0.5"));
        ASSERT_NE(fakePort, 0);
        const LanMesh::Peer spoofed{QStringLiteral("127.0.0.5"), fakePort, QStringLiteral("127.0.0.5"), false,
                                    QStringLiteral("Fake"),      true,     QStringLiteral("admin"), {},
                                    {}};
        const bool exchanged = cashier->mesh->syncWithPeer(QStringLiteral("USR-FAKE"), spoofed);
        // Unlike the pull answered 500 in the test above, an unsigned answer ends the whole
        // exchange: nothing is pushed either.
        EXPECT_EQ(exchanged, sign);
        EXPECT_EQ(pushes.load(), sign ? 1 : 0);
        EXPECT_EQ(cashier->merge.applied().size(), sign ? 1 : 0);
        EXPECT_EQ(cashier->preferences.getString(LanMesh::cursorKey(QStringLiteral("USR-FAKE"))).has_value(), sign);
    }
}

TEST_F(LanPassTest, NothingReadableTravels) {
    admin->addInvoice(QStringLiteral("INV-1"), QStringLiteral("Meera Pillai"), admin->clock.now().addSecs(-60));
    // A hand-made request whose answer is looked at as it came, still sealed, before the test
    // opens it.
    RawRequest r;
    r.path = QStringLiteral("/sync/changes/2000-01-01T00:00:00.000");
    r.timestamp = lan::timestampText(admin->clock.now());
    r.vendorId = kVendor;
    // The request names a manager, who may have more than a cashier, so the checks further down
    // are made on a fuller answer.
    r.peerUserId = kManager;
    r.signWith(keyed(kShopKey));
    const PeerResponse answer = r.send(QStringLiteral("127.0.0.2"), admin->mesh->lanPort());
    ASSERT_EQ(answer.status, 200);
    EXPECT_FALSE(answer.body.contains("passwordHash"));
    EXPECT_FALSE(answer.body.contains("Meera"));
    const auto opened = lan::LanCrypto(keyed(kShopKey)).open(answer.body);
    ASSERT_TRUE(opened);
    // Finding the name here also gives the earlier check its worth: the sealed bytes did hold it,
    // only not readably.
    EXPECT_TRUE(opened->contains("Meera Pillai")) << "a manager gets the shop's documents";
    // What counters take from the cloud alone never leaves over the LAN, whoever asks.
    const QJsonObject set = QJsonDocument::fromJson(*opened).object();
    for (const QString& key : MergeSource::cloudOnlyCategories()) EXPECT_FALSE(set.contains(key)) << key.toStdString();
    // Sealing is not enough for password hashes: they must be missing even after the body is
    // opened with the shop key.
    EXPECT_FALSE(opened->contains("passwordHash"));
}

} // namespace
