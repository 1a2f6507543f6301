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

TEST(HubBilling, TwoCountersSellingTheHubsLastUnitsAtOnceMakeOneBill) {
    const quint16 udpPort = lan_tests::freeUdpPort();
    lan_tests::Terminal::Setup hubSetup =
        LanCounter::setup(QStringLiteral("127.0.0.2"), QStringLiteral("USR-HUB"), udpPort);
    hubSetup.role = QStringLiteral("admin");
    lan_tests::Terminal hub(hubSetup);
    {
        ProductsCompanion p;
        p.productId = QStringLiteral("P1");
        p.vendorId = kVendor;
        p.name = QStringLiteral("Product P1");
        sql::insert(hub.app.connection(), p);
        ProductBatchesCompanion b;
        b.batchId = QStringLiteral("B1");
        b.vendorId = kVendor;
        b.productId = QStringLiteral("P1");
        b.batchNumber = QStringLiteral("NO-B1");
        b.quantityReceived = qint64(10);
        b.quantityAvailable = qint64(3);
        sql::insert(hub.app.connection(), b);
    }
    ASSERT_TRUE(hub.mesh->start());
    LanCounter a(QStringLiteral("127.0.0.3"), QStringLiteral("USR-A"), QStringLiteral("CTA"), udpPort);
    LanCounter b(QStringLiteral("127.0.0.4"), QStringLiteral("USR-B"), QStringLiteral("CTB"), udpPort);
    ASSERT_TRUE(a.lan.mesh->start());
    ASSERT_TRUE(b.lan.mesh->start());
    ASSERT_TRUE(lan_tests::eventually([&] {
        return a.lan.mesh->hubUserId() == QStringLiteral("USR-HUB") &&
               b.lan.mesh->hubUserId() == QStringLiteral("USR-HUB");
    }));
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
    EXPECT_EQ(refusals, QStringList{QStringLiteral(
                            "Cannot verify stock for Product P1: hub is unreachable or another terminal just sold the "
                            "last unit. Please try again or contact your manager.")});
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

} // namespace
} // namespace billing_test
