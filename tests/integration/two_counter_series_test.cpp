// Two counters of one shop on one computer, as the README sets them up: each a whole application
// context with a data folder and a loopback address of its own, both signed in to one stand-in cloud
// and broadcasting on the loopback network. The owner's counter fills the demo shop; the cashier's
// gets it over the LAN. Then a day at both counters: bills on each, the last unit of a batch lost by
// each counter to the other in turn, a credit bill past the customer's limit refused on each, and
// more bills; after the counters' exchange both hold both series, each running without a gap.

#include <QDeadlineTimer>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <QUdpSocket>
#include <QUuid>
#include <algorithm>
#include <functional>
#include <memory>

#include "cloud_standin_server.h"
#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/product_dao.h"
#include "models/invoice_line_item.h"
#include "providers/billing_services.h"
#include "providers/books_services.h"
#include "providers/demo_shop_seeder.h"
#include "providers/home_services.h"
#include "providers/session_services.h"
#include "providers/sync_engine.h"
#include "services/billing/invoice_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/lan/lan_mesh.h"
#include "services/lan/lan_settings.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "utils/app_exception.h"
#include "utils/money.h"

namespace {

// One counter of the README's recipe: its own folder and preferences, its loopback address, the
// shop's broadcast on the loopback network and the test's own UDP port, LAN seconds shortened.
struct ReadmeCounter {
    ReadmeCounter(const QUrl& cloud, const QString& address, quint16 udpPort) {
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
    ~ReadmeCounter() {
        onWorker([this] { context->session().lanMesh().shutdown(); });
        QThreadPool::globalInstance()->waitForDone(30000);
    }

    // Signs in online and brings the LAN side up with the shop's key the cloud gave.
    void signIn(const QString& userId, const QString& password) {
        // As the application starts: the session's engines come up before anyone signs in.
        onWorker([this] { context->restoreSession(); });
        const LoginResult result = onWorker([&] { return context->auth().login(userId, password); });
        ASSERT_TRUE(result.success) << result.message.toStdString();
        ASSERT_TRUE(onWorker([this] { return context->session().lanMesh().start(); }));
        ASSERT_NE(context->billing().hubReservation(), nullptr) << "the shop's LAN key came with the sign-in";
        vendorId = context->auth().currentVendorId();
    }

    void signOut() {
        onWorker([this] { context->auth().logout(); });
        ASSERT_FALSE(mesh().isStarted()) << "the LAN side stops with the sign-out";
    }

    // Signs in while the cloud cannot be reached: the stored password and the shop's kept LAN key.
    void signInOffline(const QString& userId, const QString& password) {
        const LoginResult result = onWorker([&] { return context->auth().login(userId, password); });
        ASSERT_TRUE(result.success) << result.message.toStdString();
        ASSERT_EQ(result.message, AuthService::kOfflineLoginOk);
        ASSERT_TRUE(mesh().isStarted()) << "the LAN side came up with the kept key";
        ASSERT_NE(context->billing().hubReservation(), nullptr);
    }

    LanMesh& mesh() { return context->session().lanMesh(); }
    std::shared_ptr<AppDatabase> db() { return context->database().db(); }

    // A line of `units` from the product's nearest-expiry batch, priced as the cart prices it.
    InvoiceLineItem line(const QString& productName, double units) {
        const auto products = db()->productDao().getAllActiveNonDeleted(vendorId);
        const auto product = std::find_if(products.begin(), products.end(),
                                          [&](const ProductRow& p) { return p.name == productName; });
        if (product == products.end()) throw AppException(productName + QStringLiteral(" is not on this counter"));
        const auto batch = db()->productDao().getNearestExpiryBatch(vendorId, product->productId);
        if (!batch) throw AppException(productName + QStringLiteral(" has no batch here"));
        InvoiceLineItem::CreateArgs a;
        a.lineItemId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        a.productId = product->productId;
        a.productName = product->name;
        a.hsnCode = product->hsnCode;
        a.orderedQuantity = units;
        a.unit = product->unit;
        a.mrp = batch->mrp;
        a.rate = product->sellingPrice * 100 / (100 + product->gstRate);
        a.gstRate = product->gstRate;
        InvoiceLineItem item = InvoiceLineItem::create(a, clock->now());
        item.batchId = batch->batchId;
        item.batchNumber = batch->batchNumber;
        item.expiryDate = batch->expiryDate;
        return item;
    }

    // A completed bill of these lines: paid in full in cash, or all of it on the customer's account.
    InvoiceService::NewInvoice bill(std::vector<InvoiceLineItem> lines, const QString& customerId, bool paid) {
        InvoiceService::NewInvoice b;
        b.customerId = customerId;
        b.customerName = customerId == InvoiceService::kWalkInCustomerId
                             ? QStringLiteral("Walk-in Customer")
                             : db()->customerDao().getCustomerById(vendorId, customerId)->name;
        b.status = InvoiceStatus::completed;
        b.paymentMode = paid ? QStringLiteral("Cash") : QStringLiteral("Credit");
        BillTotals totals;
        for (const InvoiceLineItem& l : lines) totals.addLine(l.amount, l.cgst, l.sgst, l.igst, l.discount);
        b.paidAmount = paid ? totals.total().rupees() : 0;
        b.items = std::move(lines);
        return b;
    }

    // The bill's number once stored; what refused it otherwise.
    QString sell(const InvoiceService::NewInvoice& b) {
        return onWorker([&]() -> QString {
            try {
                return context->billing().invoices().createInvoice(b).invoiceNo;
            } catch (const AppException& e) {
                return QStringLiteral("refused: ") + e.message();
            }
        });
    }

    qint64 unitsOf(const QString& productName) {
        const InvoiceLineItem l = line(productName, 1);
        return db()->productDao().getBatchById(vendorId, *l.batchId)->quantityAvailable;
    }

    // The running parts of every number this counter holds, by series (all but the running part).
    QMap<QString, QList<int>> series() {
        QMap<QString, QList<int>> bySeries;
        static const QRegularExpression number(QStringLiteral("^(.*/)(\\d+)$"));
        for (const InvoiceRow& row : db()->invoiceDao().getAllInvoices(vendorId, 1000)) {
            const auto m = number.match(row.invoiceNo);
            if (m.hasMatch()) bySeries[m.captured(1)] << m.captured(2).toInt();
        }
        for (QList<int>& runs : bySeries) std::sort(runs.begin(), runs.end());
        return bySeries;
    }

    TempFolder folder;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::unique_ptr<AppContext> context;
    QString vendorId;
};

// Waits up to half a minute for `done`, the LAN's shortened seconds being real time still.
bool lanEventually(const std::function<bool()>& done) {
    QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    return true;
}

quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

QList<int> oneTo(int n) {
    QList<int> runs;
    for (int i = 1; i <= n; ++i) runs << i;
    return runs;
}

TEST(TwoCountersOfTheReadme, ADayWithALostRaceEachWayAndRefusedCreditBillsLeavesBothSeriesWithoutGaps) {
    CloudStandinServer server;
    ASSERT_NE(server.start(), 0);
    const auto demo = server.seedDemo();
    const quint16 udpPort = freeUdpPort();
    ReadmeCounter owner(server.baseUrl(), QStringLiteral("127.0.0.2"), udpPort);
    // As --demo-data does: the first sign-in fills the empty shop, and its first figures wait for it.
    DemoShopSeeder::seedAtEachSignIn(*owner.context);
    owner.signIn(demo.userId, demo.password);
    const std::function<void()> seeded = owner.context->home().startupPrerequisite();
    ASSERT_TRUE(seeded);
    onWorker(seeded);
    ReadmeCounter cashier(server.baseUrl(), QStringLiteral("127.0.0.3"), udpPort);
    cashier.signIn(demo.cashierId, demo.cashierPassword);

    // One hub between them, and the demo shop on the cashier's counter after an exchange.
    ASSERT_TRUE(lanEventually([&] {
        return owner.mesh().isLeader() != cashier.mesh().isLeader() && owner.mesh().hubTerminalId() &&
               owner.mesh().hubTerminalId() == cashier.mesh().hubTerminalId() &&
               (owner.mesh().isLeader() ? owner : cashier).mesh().isSettled();
    }));
    const auto exchange = [&] {
        onWorker([&] {
            cashier.mesh().syncWithPeers();
            owner.mesh().syncWithPeers();
        });
    };
    ASSERT_TRUE(lanEventually([&] {
        exchange();
        return cashier.db()->productDao().getAllActiveNonDeleted(cashier.vendorId).size() ==
                   size_t(DemoShopSeeder::kProductCount) &&
               cashier.series() == owner.series();
    })) << "the cashier's counter never received the demo shop: "
        << cashier.db()->productDao().getAllActiveNonDeleted(cashier.vendorId).size() << " products, series "
        << QStringList(cashier.series().keys()).join(u' ').toStdString() << " against "
        << QStringList(owner.series().keys()).join(u' ').toStdString();
    ASSERT_EQ(owner.series().size(), 1) << "the demo's three bills, on the owner's counter";
    const QString ownerSeries = owner.series().firstKey();
    ASSERT_EQ(owner.series().first(), oneTo(3));

    const QString walkIn = InvoiceService::kWalkInCustomerId;
    const QString nursingHome = owner.vendorId + QStringLiteral("-CUST-DEMO4");
    ASSERT_EQ(cashier.db()->customerDao().getCustomerById(cashier.vendorId, nursingHome)->outstandingBalance, 8000.0)
        << "the nursing home's month on credit reached the cashier's counter";

    // A bill on each counter.
    EXPECT_FALSE(owner.sell(owner.bill({owner.line(QStringLiteral("Cetirizine 10 mg Tablet"), 2)}, walkIn, true))
                     .startsWith(QLatin1String("refused")));
    EXPECT_FALSE(cashier.sell(cashier.bill({cashier.line(QStringLiteral("Cetirizine 10 mg Tablet"), 1)}, walkIn, true))
                     .startsWith(QLatin1String("refused")));

    // The last units of a batch, sold on one counter while the other still counts them: the other
    // is refused with the reason its hub gave, or by its own check where it is the hub.
    struct Race {
        const char* product;
        ReadmeCounter* winner;
        ReadmeCounter* loser;
    };
    for (const Race& race : {Race{"Calcium with Vitamin D3", &owner, &cashier},
                             Race{"Glucose Powder 500 g", &cashier, &owner}}) {
        SCOPED_TRACE(race.product);
        const QString product = QString::fromLatin1(race.product);
        const qint64 left = race.loser->unitsOf(product);
        ASSERT_GT(left, 0);
        ASSERT_EQ(race.winner->unitsOf(product), left) << "both counters count the same units before the race";
        const InvoiceService::NewInvoice late = race.loser->bill({race.loser->line(product, double(left))}, walkIn, true);
        EXPECT_FALSE(race.winner->sell(race.winner->bill({race.winner->line(product, double(left))}, walkIn, true))
                         .startsWith(QLatin1String("refused")));
        const QString refusal = race.loser->sell(late);
        if (race.loser->mesh().isLeader()) {
            // The hub's own check counts the units it holds for the other counter's stored bill.
            EXPECT_EQ(refusal, QStringLiteral("refused: Insufficient stock: 0 unit(s) available in batch %1 for %2, "
                                              "but %3 requested.")
                                   .arg(*late.items.front().batchNumber, product)
                                   .arg(left));
        } else {
            EXPECT_EQ(refusal, QStringLiteral("refused: Cannot sell ") + product +
                                   QStringLiteral(": the hub answered \"Only 0 unit(s) available\"."));
        }
    }

    // ₹8,000 owed of a ₹10,000 limit: a credit bill of more than ₹2,000 is refused on either counter,
    // and a paid one for the same customer goes through.
    for (ReadmeCounter* counter : {&owner, &cashier}) {
        const QString refusal =
            counter->sell(counter->bill({counter->line(QStringLiteral("Digital Thermometer"), 9)}, nursingHome, false));
        EXPECT_TRUE(refusal.startsWith(QLatin1String("refused: Credit limit exceeded for Sunrise Nursing Home")))
            << refusal.toStdString();
        EXPECT_FALSE(counter->sell(counter->bill({counter->line(QStringLiteral("Digital Thermometer"), 1)}, nursingHome,
                                                 true))
                         .startsWith(QLatin1String("refused")));
    }

    // After the exchange each counter holds both series, each running from its first bill without
    // a gap: the owner's three demo bills and three more, the cashier's three.
    owner.context->books().journalBridge().waitForPostings();
    ASSERT_TRUE(lanEventually([&] {
        exchange();
        return cashier.series() == owner.series() && owner.series().size() == 2;
    })) << "the counters' bills never reached each other";
    const QMap<QString, QList<int>> both = owner.series();
    EXPECT_EQ(both.value(ownerSeries), oneTo(6));
    for (auto it = both.begin(); it != both.end(); ++it) {
        if (it.key() != ownerSeries) {
            EXPECT_EQ(it.value(), oneTo(3)) << it.key().toStdString();
        }
    }
}

TEST(TwoCountersOfTheReadme, SignedOutAndBackInWhileTheInternetIsDownTheyStillShareOneHubAndTheLastUnit) {
    auto server = std::make_unique<CloudStandinServer>();
    ASSERT_NE(server->start(), 0);
    const auto demo = server->seedDemo();
    const quint16 udpPort = freeUdpPort();
    ReadmeCounter owner(server->baseUrl(), QStringLiteral("127.0.0.2"), udpPort);
    DemoShopSeeder::seedAtEachSignIn(*owner.context);
    owner.signIn(demo.userId, demo.password);
    const std::function<void()> seeded = owner.context->home().startupPrerequisite();
    ASSERT_TRUE(seeded);
    onWorker(seeded);
    ReadmeCounter cashier(server->baseUrl(), QStringLiteral("127.0.0.3"), udpPort);
    cashier.signIn(demo.cashierId, demo.cashierPassword);
    const auto exchange = [&] {
        onWorker([&] {
            cashier.mesh().syncWithPeers();
            owner.mesh().syncWithPeers();
        });
    };
    ASSERT_TRUE(lanEventually([&] {
        exchange();
        return cashier.db()->productDao().getAllActiveNonDeleted(cashier.vendorId).size() ==
               size_t(DemoShopSeeder::kProductCount);
    })) << "the cashier's counter never received the demo shop";

    // Both sign out, the internet goes, both sign in again with their passwords.
    owner.signOut();
    cashier.signOut();
    server.reset();
    owner.signInOffline(demo.userId, demo.password);
    cashier.signInOffline(demo.cashierId, demo.cashierPassword);

    ASSERT_TRUE(lanEventually([&] {
        return owner.mesh().isLeader() != cashier.mesh().isLeader() && owner.mesh().hubTerminalId() &&
               owner.mesh().hubTerminalId() == cashier.mesh().hubTerminalId() &&
               (owner.mesh().isLeader() ? owner : cashier).mesh().isSettled();
    })) << "one hub between the counters signed in offline";

    // A bill on each reaches the other.
    const QString walkIn = InvoiceService::kWalkInCustomerId;
    const QString ownersBill =
        owner.sell(owner.bill({owner.line(QStringLiteral("Cetirizine 10 mg Tablet"), 1)}, walkIn, true));
    const QString cashiersBill =
        cashier.sell(cashier.bill({cashier.line(QStringLiteral("Cetirizine 10 mg Tablet"), 1)}, walkIn, true));
    ASSERT_FALSE(ownersBill.startsWith(QLatin1String("refused"))) << ownersBill.toStdString();
    ASSERT_FALSE(cashiersBill.startsWith(QLatin1String("refused"))) << cashiersBill.toStdString();
    const auto holds = [](ReadmeCounter& counter, const QString& number) {
        for (const InvoiceRow& row : counter.db()->invoiceDao().getAllInvoices(counter.vendorId, 1000))
            if (row.invoiceNo == number) return true;
        return false;
    };
    ASSERT_TRUE(lanEventually([&] {
        exchange();
        return holds(owner, cashiersBill) && holds(cashier, ownersBill);
    })) << "the bills made offline never reached the other counter";

    // The last units of a batch, counted by both: sold once.
    const QString product = QStringLiteral("Glucose Powder 500 g");
    const qint64 left = cashier.unitsOf(product);
    ASSERT_GT(left, 0);
    ASSERT_EQ(owner.unitsOf(product), left);
    const InvoiceService::NewInvoice late = owner.bill({owner.line(product, double(left))}, walkIn, true);
    EXPECT_FALSE(cashier.sell(cashier.bill({cashier.line(product, double(left))}, walkIn, true))
                     .startsWith(QLatin1String("refused")));
    EXPECT_TRUE(owner.sell(late).startsWith(QLatin1String("refused"))) << "the last unit sold twice";
}

} // namespace
