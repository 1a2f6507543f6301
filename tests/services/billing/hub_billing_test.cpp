// Two counters billing through the sync engine against a hub on loopback: each counter writes its
// bills to its own billing database and asks the hub, a third terminal, for the units first; the
// counters' own stock checks would both pass, so only the hub stands between them and the last units.

#include <QJsonObject>
#include <thread>

#include "providers/sync_engine.h"
#include "services/billing/billing_fixture.h"
#include "services/lan/lan_terminal.h"
#include "services/sync/sync_scheduler.h"
#include "utils/app_exception.h"

namespace billing_test {
namespace {

// A billing counter with its LAN side: the mesh of a terminal of the shop, and the engine over it
// that billing calls.
struct LanCounter {
    LanCounter(const QString& address, const QString& userId, const QString& terminalKey, quint16 udpPort)
        : counter(terminalKey), lan(setup(address, userId, udpPort)) {
        counter.accounting.seedDefaultAccounts();
        counter.product(QStringLiteral("P1"));
        counter.batch(QStringLiteral("B1"), 3);
        counter.invoices = std::make_unique<InvoiceService>(InvoiceService::Dependencies{
            counter.session(), counter.financial, counter.moneyReconciler, counter.bridge, counter.accounting,
            counter.stock, counter.preferences, [this]() -> HubReservation* { return &engine; }});
    }

    static lan_tests::Terminal::Setup setup(const QString& address, const QString& userId, quint16 udpPort) {
        lan_tests::Terminal::Setup s;
        s.address = address;
        s.userId = userId;
        s.role = QStringLiteral("cashier");
        s.udpPort = udpPort;
        s.vendorId = kVendor;
        return s;
    }

    Counter counter;
    lan_tests::Terminal lan;
    SyncScheduler scheduler{*lan.sync};
    SyncEngine engine{*lan.sync, scheduler, *lan.mesh};
};

// The hub, a third terminal, holding `units` of B1 and then started.
std::unique_ptr<lan_tests::Terminal> startedHub(quint16 udpPort, qint64 units) {
    lan_tests::Terminal::Setup hubSetup =
        LanCounter::setup(QStringLiteral("127.0.0.2"), QStringLiteral("USR-HUB"), udpPort);
    hubSetup.role = QStringLiteral("admin");
    auto hub = std::make_unique<lan_tests::Terminal>(hubSetup);
    ProductsCompanion p;
    p.productId = QStringLiteral("P1");
    p.vendorId = kVendor;
    p.name = QStringLiteral("Product P1");
    sql::insert(hub->app.connection(), p);
    ProductBatchesCompanion b;
    b.batchId = QStringLiteral("B1");
    b.vendorId = kVendor;
    b.productId = QStringLiteral("P1");
    b.batchNumber = QStringLiteral("NO-B1");
    b.quantityReceived = qint64(10);
    b.quantityAvailable = units;
    sql::insert(hub->app.connection(), b);
    EXPECT_TRUE(hub->mesh->start());
    return hub;
}

bool bothFollow(LanCounter& a, LanCounter& b) {
    return lan_tests::eventually([&] {
        return a.lan.mesh->hubUserId() == QStringLiteral("USR-HUB") &&
               b.lan.mesh->hubUserId() == QStringLiteral("USR-HUB");
    });
}

TEST(HubBilling, TwoCountersSellingTheHubsLastUnitsAtOnceMakeOneBill) {
    const quint16 udpPort = lan_tests::freeUdpPort();
    const std::unique_ptr<lan_tests::Terminal> hubTerminal = startedHub(udpPort, 3);
    lan_tests::Terminal& hub = *hubTerminal;
    LanCounter a(QStringLiteral("127.0.0.3"), QStringLiteral("USR-A"), QStringLiteral("CTA"), udpPort);
    LanCounter b(QStringLiteral("127.0.0.4"), QStringLiteral("USR-B"), QStringLiteral("CTB"), udpPort);
    ASSERT_TRUE(a.lan.mesh->start());
    ASSERT_TRUE(b.lan.mesh->start());
    ASSERT_TRUE(bothFollow(a, b));
    ASSERT_TRUE(a.engine.isRunning());
    ASSERT_FALSE(a.engine.isLeader());

    std::atomic<bool> go{false};
    std::atomic<int> stored{0};
    QStringList refusals;
    QMutex refusalsMutex;
    const auto sell = [&](LanCounter& k) {
        const InvoiceService::NewInvoice bill =
            k.counter.bill({k.counter.line(QStringLiteral("B1"), 3)}, InvoiceStatus::completed, 336,
                           InvoiceService::kWalkInCustomerId);
        while (!go.load()) std::this_thread::yield();
        try {
            k.counter.invoices->createInvoice(bill);
            stored.fetch_add(1);
        } catch (const InsufficientStockException& e) {
            QMutexLocker lock(&refusalsMutex);
            refusals << e.message();
        }
    };
    std::thread ta([&] { sell(a); });
    std::thread tb([&] { sell(b); });
    go.store(true);
    ta.join();
    tb.join();

    EXPECT_EQ(stored.load(), 1);
    // The loser is told what the hub answered, not a guess between a lost race and a dead network.
    EXPECT_EQ(refusals, QStringList{QStringLiteral(
                            "Cannot sell Product P1: the hub answered \"Only 0 unit(s) available\".")});
    EXPECT_EQ(hub.app.productDao().getBatchById(kVendor, QStringLiteral("B1"))->quantityAvailable, 0);
    // One counter sold its 3; the other stored nothing and still holds its own 3.
    const qint64 leftA = a.counter.batchRow(QStringLiteral("B1")).quantityAvailable;
    const qint64 leftB = b.counter.batchRow(QStringLiteral("B1")).quantityAvailable;
    EXPECT_EQ(leftA + leftB, 3);
    EXPECT_EQ(a.counter.countRows(QStringLiteral("invoices")) + b.counter.countRows(QStringLiteral("invoices")), 1);
    // The hub keeps the winner's reservation under its invoice, for when that bill arrives.
    LanCounter& winner = leftA == 0 ? a : b;
    const QString invoiceId =
        winner.counter.conn().queryScalar(QStringLiteral("SELECT invoice_id FROM invoices")).text();
    const auto held = hub.app.financialDao().getLedgerEntry(kVendor, QStringLiteral("B1"), invoiceId);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->appliedDelta, -3);
}

// A counter that loses the hub's last unit to the other counter keeps its own series whole: the
// refused bill takes no number, so its bills before and after it are consecutive.
TEST(HubBilling, ABillTheHubRefusesBetweenTwoStoredOnesLeavesTheCountersSeriesWithoutAGap) {
    const quint16 udpPort = lan_tests::freeUdpPort();
    const std::unique_ptr<lan_tests::Terminal> hub = startedHub(udpPort, 2);
    LanCounter a(QStringLiteral("127.0.0.3"), QStringLiteral("USR-A"), QStringLiteral("CTA"), udpPort);
    LanCounter b(QStringLiteral("127.0.0.4"), QStringLiteral("USR-B"), QStringLiteral("CTB"), udpPort);
    ASSERT_TRUE(a.lan.mesh->start());
    ASSERT_TRUE(b.lan.mesh->start());
    ASSERT_TRUE(bothFollow(a, b));
    // Sold off the hub's stock only: a non-stock line between the refusal and the next bill.
    const auto sell = [](LanCounter& k, std::vector<InvoiceLineItem> lines) {
        return k.counter.invoices
            ->createInvoice(k.counter.bill(std::move(lines), InvoiceStatus::completed, 0))
            .invoiceNo;
    };
    const auto unbatched = [](LanCounter& k) {
        InvoiceLineItem line = k.counter.line(QStringLiteral("B1"), 1);
        line.batchId.reset();
        line.batchNumber.reset();
        return line;
    };
    a.counter.customer(QStringLiteral("C1"), 0);
    b.counter.customer(QStringLiteral("C1"), 0);
    EXPECT_EQ(sell(a, {a.counter.line(QStringLiteral("B1"), 1)}), QStringLiteral("CTA/2526/000001"));
    EXPECT_EQ(sell(b, {b.counter.line(QStringLiteral("B1"), 1)}), QStringLiteral("CTB/2526/000001"));
    try {
        sell(a, {a.counter.line(QStringLiteral("B1"), 1)});
        ADD_FAILURE() << "the hub's last unit was sold twice";
    } catch (const InsufficientStockException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot sell Product P1: the hub answered \"Only 0 unit(s) available\"."));
    }
    EXPECT_EQ(sell(a, {unbatched(a)}), QStringLiteral("CTA/2526/000002"));
    EXPECT_EQ(a.counter.countRows(QStringLiteral("invoices")), 2);
}

} // namespace
} // namespace billing_test
