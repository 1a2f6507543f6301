// A counter that keeps finalizing drafts, for the test that kills it: it opens the shop's file as
// the application does, with the billing services over it, and in a loop writes a draft bill of two
// lines and finalizes it, reporting on stdout each draft once its commit returned and each
// finalize once it returned. A draft left by an earlier run (killed between the two) is finalized
// first. The test kills it with SIGKILL at random moments and looks at what the file holds.
//
// Arguments: folder vendor passphrase

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "models/stored_enum.h"
#include "services/billing/invoice_service.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/inventory/stock_reconciler.h"
#include "utils/preferences.h"

namespace {

// A day whose GST rates hold the lines' 12 %. Each start of the process reads a later time (ten
// minutes a round, the round given by the test): ids end in a time that never repeats within one
// process only, so a fixed clock would give a restarted writer the ids of the rows it wrote before.
QDateTime kNow(QDate(2025, 9, 15), QTime(11, 30));

void report(const char* what, const QString& invoiceId) {
    std::printf("%s %s\n", what, qPrintable(invoiceId));
    std::fflush(stdout);
}

struct Counter {
    Counter(const QString& folder, const QString& vendor, const QString& passphrase)
        : vendorId(vendor), preferences(folder),
          app(vendor, folder, [passphrase](const QString&) { return passphrase; }, [] { return kNow; }) {}

    BooksSession session() {
        BooksSession s;
        s.database = [this] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app); };
        s.vendorId = [this] { return vendorId; };
        s.userId = [] { return QStringLiteral("U1"); };
        s.hasPermission = [](const QString&) { return true; };
        s.now = [] { return kNow; };
        s.terminalKey = [] { return QStringLiteral("KIL"); };
        s.sync = []() -> SyncGateway* { return nullptr; };
        return s;
    }

    // The shop's first start: its accounts, one product in two batches, one customer.
    void seedOnce() {
        Database& db = app.connection();
        if (db.queryScalar(QStringLiteral("SELECT count(*) FROM products")).integer() > 0) return;
        db.transaction([&] {
            accounting.seedDefaultAccounts();
            ProductsCompanion p;
            p.productId = QStringLiteral("P1");
            p.vendorId = vendorId;
            p.name = QStringLiteral("Product P1");
            p.scheduleType = QStringLiteral("OTC");
            sql::insert(db, p);
            for (const char* id : {"B1", "B2"}) {
                ProductBatchesCompanion b;
                b.batchId = QString::fromLatin1(id);
                b.vendorId = vendorId;
                b.productId = QStringLiteral("P1");
                b.batchNumber = QStringLiteral("NO-") + QString::fromLatin1(id);
                b.quantityReceived = qint64(1000000);
                b.quantityAvailable = qint64(1000000);
                b.quantitySold = qint64(0);
                b.costPrice = 40.0;
                b.lastModifiedAt = kNow;
                sql::insert(db, b);
            }
            CustomersCompanion c;
            c.customerId = QStringLiteral("C1");
            c.vendorId = vendorId;
            c.name = QStringLiteral("Customer C1");
            c.outstandingBalance = 0.0;
            sql::insert(db, c);
        });
    }

    InvoiceLineItem line(const QString& batchId, double quantity) {
        InvoiceLineItem::CreateArgs a;
        a.lineItemId = invoices.newInvoiceId() + QStringLiteral("-L-") + batchId;
        a.productId = QStringLiteral("P1");
        a.productName = QStringLiteral("Product P1");
        a.orderedQuantity = quantity;
        a.rate = 100;
        a.gstRate = 12;
        a.mrp = 112;
        InvoiceLineItem l = InvoiceLineItem::create(a, kNow);
        l.batchId = batchId;
        l.batchNumber = QStringLiteral("NO-") + batchId;
        return l;
    }

    QString writeDraft(int n) {
        InvoiceService::NewInvoice bill;
        bill.customerId = QStringLiteral("C1");
        bill.customerName = QStringLiteral("Customer C1");
        bill.items = {line(QStringLiteral("B1"), 1 + n % 3), line(QStringLiteral("B2"), 2)};
        bill.status = InvoiceStatus::draft;
        bill.paymentMode = QStringLiteral("Cash");
        return invoices.createInvoice(bill).invoiceId;
    }

    // Paid in full, in part or not at all, by turns: the customer's due moves with the bill.
    void finalize(const QString& invoiceId, int n) {
        const double total = invoices.getInvoice(invoiceId)->totalAmount;
        const double paid = n % 3 == 0 ? total : n % 3 == 1 ? 100.0 : 0.0;
        invoices.finalizeInvoice(invoiceId, QStringLiteral("Cash"), paid);
        report("finalized", invoiceId);
    }

    QString vendorId;
    Preferences preferences;
    AppDatabase app;
    AccountingService accounting{session()};
    JournalBridgeService bridge{accounting};
    FinancialReconciler moneyReconciler{session()};
    FinancialService financial{session(), moneyReconciler, bridge};
    StockReconciler stock{session()};
    InvoiceService invoices{InvoiceService::Dependencies{session(), financial, moneyReconciler, bridge, accounting,
                                                         stock, preferences, []() -> HubReservation* { return nullptr; }}};
};

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    QCoreApplication application(argc, argv);
    if (argc < 4) return 2;
    if (argc > 4) kNow = kNow.addSecs(600 * QString::fromLocal8Bit(argv[4]).toInt());
    Counter counter(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    counter.seedOnce();
    int n = 0;
    for (const ResultRow& r : counter.app.connection().query(
             QStringLiteral("SELECT invoice_id FROM invoices WHERE status = ? ORDER BY id"),
             {qint64(storedEnumIndex(InvoiceStatus::draft))}))
        counter.finalize(r.at(0).toText(), n++);
    for (;;) {
        const QString id = counter.writeDraft(n);
        report("draft", id);
        counter.finalize(id, n++);
    }
}
