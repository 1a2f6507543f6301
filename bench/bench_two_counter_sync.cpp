// Two counters of one shop on one computer, each a whole application context over a file of its own
// and a loopback address of its own, signed in to one stand-in cloud, as the README sets them up.
// The hub counter sells 1,000 bills; the time measured is the LAN exchange until the other counter
// holds every one of them (pulled over the peers' HTTP path on localhost and merged). Three rounds,
// 1,000 new bills each, timed by the wall clock (the exchange waits on sockets more than it computes).

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <QUdpSocket>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "cloud_standin_server.h"
#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/product_dao.h"
#include "models/invoice_line_item.h"
#include "providers/billing_services.h"
#include "providers/books_services.h"
#include "providers/demo_shop_seeder.h"
#include "providers/home_services.h"
#include "providers/session_services.h"
#include "services/billing/invoice_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/lan/lan_mesh.h"
#include "services/lan/lan_settings.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "utils/local_time_zone.h"
#include "utils/money.h"

namespace {

constexpr int kBills = 1000;

// The services' and the stand-in's notes would drown the figures; warnings and worse still show.
void quiet(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

struct Counter {
    Counter(const QUrl& cloud, const QString& address, quint16 udpPort) {
        auto preferences = std::make_unique<Preferences>(folder.path());
        preferences->setInt(LanSettings::kUdpPortKey, udpPort);
        preferences->setInt(LanSettings::kSecondMsKey, 50);
        AppContext::Roots roots;
        roots.dataFolder = folder.path();
        roots.preferences = std::move(preferences);
        roots.secureStore = std::make_unique<MemorySecureStore>();
        roots.clock = clock;
        roots.cloudBase = cloud;
        roots.installedVersion = QStringLiteral("1.0.0");
        roots.lanAddress = address;
        roots.lanBroadcast = QStringLiteral("127.255.255.255");
        roots.lanEnabled = true;
        context = std::make_unique<AppContext>(std::move(roots));
    }
    ~Counter() {
        onWorker([this] { context->session().lanMesh().shutdown(); });
        QThreadPool::globalInstance()->waitForDone(30000);
    }

    bool signIn(const QString& userId, const QString& password) {
        onWorker([this] { context->restoreSession(); });
        if (!onWorker([&] { return context->auth().login(userId, password); }).success) return false;
        if (!onWorker([this] { return context->session().lanMesh().start(); })) return false;
        vendorId = context->auth().currentVendorId();
        return true;
    }

    LanMesh& mesh() { return context->session().lanMesh(); }
    std::shared_ptr<AppDatabase> db() { return context->database().db(); }
    size_t bills() { return db()->invoiceDao().getAllInvoices(vendorId, 100000).size(); }

    // A paid walk-in bill of one unit of the product's nearest-expiry batch.
    InvoiceService::NewInvoice bill(const ProductRow& product) {
        const auto batch = db()->productDao().getNearestExpiryBatch(vendorId, product.productId);
        InvoiceLineItem::CreateArgs a;
        a.lineItemId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        a.productId = product.productId;
        a.productName = product.name;
        a.hsnCode = product.hsnCode;
        a.orderedQuantity = 1;
        a.unit = product.unit;
        a.mrp = batch->mrp;
        a.rate = product.sellingPrice * 100 / (100 + product.gstRate);
        a.gstRate = product.gstRate;
        InvoiceLineItem item = InvoiceLineItem::create(a, clock->now());
        item.batchId = batch->batchId;
        item.batchNumber = batch->batchNumber;
        item.expiryDate = batch->expiryDate;
        InvoiceService::NewInvoice b;
        b.customerId = InvoiceService::kWalkInCustomerId;
        b.customerName = QStringLiteral("Walk-in Customer");
        b.status = InvoiceStatus::completed;
        b.paymentMode = QStringLiteral("Cash");
        BillTotals totals;
        totals.addLine(item.amount, item.cgst, item.sgst, item.igst, item.discount);
        b.paidAmount = totals.total().rupees();
        b.items = {std::move(item)};
        return b;
    }

    void sell(int count) {
        const auto products = db()->productDao().getAllActiveNonDeleted(vendorId);
        onWorker([&] {
            for (int i = 0; i < count; ++i) {
                clock->advanceMs(1000);
                context->billing().invoices().createInvoice(bill(products[size_t(i) % products.size()]));
            }
        });
    }

    TempFolder folder;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::unique_ptr<AppContext> context;
    QString vendorId;
};

bool eventually(const std::function<bool()>& done, int ms = 120000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

struct Shop {
    CloudStandinServer server;
    std::unique_ptr<Counter> owner;
    std::unique_ptr<Counter> cashier;
    Counter* hub = nullptr;
    Counter* other = nullptr;

    void exchange() {
        onWorker([&] {
            other->mesh().syncWithPeers();
            hub->mesh().syncWithPeers();
        });
    }

    bool open() {
        if (server.start() == 0) return false;
        const auto demo = server.seedDemo();
        const quint16 udpPort = freeUdpPort();
        owner = std::make_unique<Counter>(server.baseUrl(), QStringLiteral("127.0.0.2"), udpPort);
        DemoShopSeeder::seedAtEachSignIn(*owner->context);
        if (!owner->signIn(demo.userId, demo.password)) return false;
        onWorker(owner->context->home().startupPrerequisite());
        // Stock for every round's bills, before the other counter is given the shop.
        owner->db()->writerConnection().execute(
            QStringLiteral("UPDATE product_batches SET quantity_available = quantity_available + 100000, "
                           "quantity_received = quantity_received + 100000"));
        cashier = std::make_unique<Counter>(server.baseUrl(), QStringLiteral("127.0.0.3"), udpPort);
        if (!cashier->signIn(demo.cashierId, demo.cashierPassword)) return false;
        if (!eventually([&] {
                return owner->mesh().isLeader() != cashier->mesh().isLeader() && owner->mesh().hubTerminalId() &&
                       owner->mesh().hubTerminalId() == cashier->mesh().hubTerminalId() &&
                       (owner->mesh().isLeader() ? *owner : *cashier).mesh().isSettled();
            }))
            return false;
        hub = owner->mesh().isLeader() ? owner.get() : cashier.get();
        other = hub == owner.get() ? cashier.get() : owner.get();
        return eventually([&] {
            exchange();
            return other->bills() == owner->bills() &&
                   other->db()->productDao().getAllActiveNonDeleted(other->vendorId).size() ==
                       size_t(DemoShopSeeder::kProductCount);
        });
    }
};

Shop* g_shop = nullptr;

void BM_TwoCounterSync(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_shop->hub->sell(kBills);
        // The bills' postings to the books are written after each bill: they are done before the
        // clock starts, so that the exchange is timed alone.
        onWorker([] { g_shop->hub->context->books().journalBridge().waitForPostings(); });
        const size_t want = g_shop->hub->bills();
        state.ResumeTiming();
        int exchanges = 0;
        if (!eventually([&] {
                g_shop->exchange();
                ++exchanges;
                return g_shop->other->bills() == want;
            })) {
            state.SkipWithError("the bills never reached the other counter");
            return;
        }
        state.counters["exchanges"] = exchanges;
    }
    state.SetItemsProcessed(state.iterations() * kBills);
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();
    qInstallMessageHandler(quiet);
    QCoreApplication app(argc, argv);
    Shop shop;
    if (!shop.open()) {
        std::fprintf(stderr, "the two counters never came up\n");
        return 1;
    }
    g_shop = &shop;
    benchmark::RegisterBenchmark("BM_TwoCounterSync", BM_TwoCounterSync)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
