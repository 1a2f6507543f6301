#pragma once

// One counter of a shop for billing: its own keyed vendor database, the books and the stock
// reconciler over it with a fixed clock, the invoice service, a gateway that counts the peer nudges
// and a hub that records what it is asked and can be told to refuse.

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/customer_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/product_dao.h"
#include "services/billing/invoice_service.h"
#include "services/books/accounting_service.h"
#include "services/books/books_fixture.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/inventory/stock_reconciler.h"
#include "support/fixtures.h"
#include "utils/preferences.h"

namespace billing_test {

inline const QString kVendor = QStringLiteral("V1");

// A hub that confirms every reservation unless told which batch to refuse.
class RecordingHub : public HubReservation {
public:
    bool isRunning() const override { return running; }
    bool isLeader() const override { return leader; }
    bool isWaitingForHub() const override { return waiting; }
    // A request is recorded before it is answered, so a refused one also stands in `reserved`. As
    // leader the hub notes the units in `heldHere` and agrees without looking at `refuse`.
    bool reserveStockOnHub(const StockReservation& r) override {
        QMutexLocker lock(&m_mutex);
        // The hub holds its own bills' units; their stock is the bill's own check.
        if (leader) {
            heldHere.push_back(r);
            return true;
        }
        reserved.push_back(r);
        if (onReserve) {
            // The callback runs without the lock because QMutex is not recursive by default: a
            // callback that called held() or gave units back would otherwise wait for itself
            // forever.
            lock.unlock();
            onReserve(r);
        }
        // Looked up after the callback, so a callback that changes `refuse` decides the answer to
        // this very request.
        return !refuse.contains(r.batchId);
    }
    void releaseStockOnHub(const StockReservation& r) override {
        QMutexLocker lock(&m_mutex);
        released.push_back(r);
    }
    // batch:units of what is still held (reserved and not given back).
    QStringList held() {
        // Requests are paired by requestId, not by batch, so two for the same batch are told
        // apart. With B1:2 and B2:1 reserved and only the first released, "B2:1" remains. A
        // refused request counts as held until it is released, and units in `heldHere` are not
        // looked at.
        QMutexLocker lock(&m_mutex);
        QStringList out;
        for (const StockReservation& r : reserved) {
            bool back = false;
            for (const StockReservation& g : released) back = back || g.requestId == r.requestId;
            if (!back) out << r.batchId + u':' + QString::number(r.quantity);
        }
        return out;
    }

    // These flags are read without the mutex, so set them before another thread starts billing.
    bool running = true;
    bool leader = false;
    bool waiting = false;
    QSet<QString> refuse;
    // Runs after each reservation is recorded, before it is answered.
    std::function<void(const StockReservation&)> onReserve;
    std::vector<StockReservation> reserved;
    std::vector<StockReservation> heldHere;
    std::vector<StockReservation> released;

private:
    QMutex m_mutex;
};

struct Counter {
    explicit Counter(const QString& key = QStringLiteral("ABC")) : terminalKey(key) {}

    BooksSession session() {
        BooksSession s;
        // The pointer shares ownership with an empty one, so it refers to `app` but never deletes
        // it. The Counter stays the owner, and a copy of the pointer does not keep the database
        // alive.
        s.database = [this] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app); };
        s.vendorId = [] { return kVendor; };
        s.userId = [] { return QStringLiteral("U1"); };
        s.hasPermission = [this](const QString& key) {
            // A bill may be made on another thread while a test changes the list, so whoever edits
            // `permissions` must take this lock too.
            QMutexLocker lock(&permissionMutex);
            return permissions.contains(key);
        };
        s.now = [this] { return clock.now(); };
        s.terminalKey = [this] { return terminalKey; };
        s.sync = [this]() -> SyncGateway* { return &gateway; };
        return s;
    }

    Database& conn() { return app.connection(); }

    // ---- rows a test needs ----
    void product(const QString& id, bool prescription = false) {
        ProductsCompanion p;
        p.productId = id;
        p.vendorId = kVendor;
        p.name = QStringLiteral("Product ") + id;
        p.isPrescriptionRequired = prescription;
        p.scheduleType = QStringLiteral("OTC");
        sql::insert(conn(), p);
    }
    void batch(const QString& id, int available, const QString& productId = QStringLiteral("P1"),
               std::optional<QDateTime> expiry = std::nullopt, double cost = 0) {
        ProductBatchesCompanion b;
        b.batchId = id;
        b.vendorId = kVendor;
        b.productId = productId;
        b.batchNumber = QStringLiteral("NO-") + id;
        // Received equals available and nothing is sold, so the batch's own counts agree from the
        // start.
        b.quantityReceived = qint64(available);
        b.quantityAvailable = qint64(available);
        b.quantitySold = qint64(0);
        if (expiry) b.expiryDate = *expiry;
        b.costPrice = cost;
        b.lastModifiedAt = clock.now();
        sql::insert(conn(), b);
    }
    void customer(const QString& id, double balance, double creditLimit = 0) {
        CustomersCompanion c;
        c.customerId = id;
        c.vendorId = kVendor;
        c.name = QStringLiteral("Customer ") + id;
        c.outstandingBalance = balance;
        c.creditLimit = creditLimit;
        sql::insert(conn(), c);
    }
    // A line as the cart prices it: net rate per unit, GST split in halves.
    InvoiceLineItem line(const QString& batchId, double quantity, double rate = 100, double gst = 12,
                         const QString& productId = QStringLiteral("P1")) {
        InvoiceLineItem::CreateArgs a;
        // The running number keeps the ids apart when a bill has two lines of one batch, such as
        // LI-B1-1 and LI-B1-3.
        a.lineItemId = QStringLiteral("LI-") + batchId + u'-' + QString::number(++lines);
        a.productId = productId;
        a.productName = QStringLiteral("Product ") + productId;
        a.orderedQuantity = quantity;
        a.rate = rate;
        a.gstRate = gst;
        // The price with tax: a rate of 100 at 12 % gives 112.
        a.mrp = rate * (1 + gst / 100);
        InvoiceLineItem l = InvoiceLineItem::create(a, clock.now());
        l.batchId = batchId;
        l.batchNumber = QStringLiteral("NO-") + batchId;
        return l;
    }
    // `paid` is an amount that nothing here checks against the lines. To settle 2 units of 100 at
    // 5 % in full, the caller passes 210.
    InvoiceService::NewInvoice bill(std::vector<InvoiceLineItem> items, InvoiceStatus status, double paid,
                                    const QString& customerId = QStringLiteral("C1")) {
        InvoiceService::NewInvoice b;
        b.customerId = customerId;
        b.customerName = customerId == InvoiceService::kWalkInCustomerId ? QStringLiteral("Walk-in Customer")
                                                                         : QStringLiteral("Customer ") + customerId;
        b.items = std::move(items);
        b.status = status;
        b.paymentMode = QStringLiteral("Cash");
        b.paidAmount = paid;
        return b;
    }

    // The batch must exist, since the result is dereferenced unchecked; balance() expects the same
    // of its customer.
    ProductBatchRow batchRow(const QString& id) { return *app.productDao().getBatchById(kVendor, id); }
    double balance(const QString& customerId) {
        return app.customerDao().getCustomerById(kVendor, customerId)->outstandingBalance;
    }
    qint64 countRows(const QString& table) {
        // A placeholder cannot stand for a table name in SQL, so the name is joined into the text;
        // pass only fixed names.
        return conn().queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).integer();
    }
    // The rows a bill writes, table by table.
    QString footprint() {
        // Gives one line such as "invoices=1 invoice_line_items=2 ...", so comparing it before and
        // after a call shows whether a refused bill left rows behind in these tables.
        QStringList out;
        for (const char* t :
             {"invoices", "invoice_line_items", "financial_transactions", "journal_entries", "stock_ledgers"})
            out << QString::fromLatin1(t) + u'=' + QString::number(countRows(QString::fromLatin1(t)));
        return out.join(u' ');
    }
    std::vector<JournalEntry> entries(const QString& referenceType, const QString& referenceId) {
        std::vector<JournalEntry> out;
        for (const JournalEntryRow& r :
             app.accountingDao().getJournalEntriesByReference(kVendor, referenceType, referenceId)) {
            JournalEntry e = JournalEntryRowMapper::toModel(r);
            for (const JournalEntryLineRow& l : app.accountingDao().getLinesForEntry(r.entryId))
                e.lines.push_back(JournalEntryLineRowMapper::toModel(l));
            // Entries marked as deleted are left out, so a test sees just those that still count.
            if (!e.isDeleted) out.push_back(std::move(e));
        }
        return out;
    }

    QString terminalKey;
    QMutex permissionMutex;
    QStringList permissions{QStringLiteral("sales_add_invoice"), QStringLiteral("sales_edit_invoice"),
                            QStringLiteral("sales_finalize_draft"), QStringLiteral("sales_delete_invoice"),
                            QStringLiteral("settings_sales_returns")};
    int lines = 0;
    // Declared before the preferences and the database, which both live in it, and so destroyed
    // after them.
    TempFolder folder;
    Preferences preferences{folder.path()};
    // A day before the rates of 22 September 2025, so that the lines' 12 % is still a rate in force.
    FixedClock clock{QDateTime(QDate(2025, 9, 15), QTime(11, 30))};
    books_test::CountingGateway gateway;
    RecordingHub hub;
    // Asked at each lookup of the hub, so setting it to false later makes the service find none,
    // as if no hub had been set.
    bool hubRegistered = true;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; },
                    [this] { return clock.now(); }};
    // From here the order of declaration matters: members are built in that order, and the
    // services take references to those above them. The bridge needs the accounting, and the
    // financial service needs the reconciler and the bridge.
    AccountingService accounting{session()};
    JournalBridgeService bridge{accounting};
    FinancialReconciler moneyReconciler{session()};
    FinancialService financial{session(), moneyReconciler, bridge};
    StockReconciler stock{session()};
    // Stays last because makeService() uses nearly every member above, and they must be built by
    // then.
    std::unique_ptr<InvoiceService> invoices = makeService();

    // Each call makes a separate service over the same database, preferences and hub, so a test
    // can put a fresh one beside or in place of `invoices`.
    std::unique_ptr<InvoiceService> makeService() {
        return std::make_unique<InvoiceService>(
            InvoiceService::Dependencies{session(), financial, moneyReconciler, bridge, accounting, stock, preferences,
                                         [this]() -> HubReservation* { return hubRegistered ? &hub : nullptr; }});
    }
};

class BillingTest : public ::testing::Test {
protected:
    // P1 and C1 are the ids that batch(), line() and bill() fall back on. No batch is added, so a
    // test that sells must first stock one.
    void SetUp() override {
        c.accounting.seedDefaultAccounts();
        c.product(QStringLiteral("P1"));
        c.customer(QStringLiteral("C1"), 0);
    }
    Counter c;
};

} // namespace billing_test
