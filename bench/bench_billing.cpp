// Completed three-line bills with a payment, through InvoiceService::createInvoice, on a file of
// 20,000 products, 40,000 batches and 100,000 stored three-line bills — against raw prepared
// statements writing the same rows (invoice, lines, batches, product totals, stock-ledger rows, sale
// and receipt, balance, money-ledger rows, both journal entries) in one transaction per bill, same
// file and run. Prints both rates and the ratio (goal: at least 0.5), and, without a goal, the ratio
// of finalizeInvoice on stored drafts.
//
//   bench_billing [--bills=N] [google benchmark flags]

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <variant>

#include "bench_support.h"
#include "database/app_database.h"
#include "services/billing/invoice_service.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/inventory/stock_reconciler.h"
#include "utils/local_time_zone.h"
#include "utils/preferences.h"

namespace {

const QString kVendor = QStringLiteral("VEND-BENCH");
const QString kPassphrase = QStringLiteral("8c1f0e2d3b4a59687786a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
constexpr int kProducts = 20000;
constexpr int kBatchesPerProduct = 2;
constexpr int kCustomers = 1000;
constexpr int kDrafts = 300;
int g_bills = 100000;
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);

QByteArray productId(int p) { return "P-" + QByteArray::number(p); }
QByteArray batchId(int p, int b) { return "B-" + QByteArray::number(p) + '-' + QByteArray::number(b); }
QByteArray customerId(int c) { return "C-" + QByteArray::number(c); }

using Arg = std::variant<qint64, double, QByteArray>;

// Prepared statements on a connection of its own.
class Raw {
public:
    explicit Raw(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray key = "PRAGMA key = '" + kPassphrase.toUtf8() + "';";
        exec(key.constData());
        exec("PRAGMA synchronous=FULL;");
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~Raw() {
        for (sqlite3_stmt* s : m_statements) sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare failed: %s\n%s\n", sqlite3_errmsg(m_db), sql);
        m_statements.push_back(s);
        return s;
    }
    bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool run(sqlite3_stmt* s, std::initializer_list<Arg> args) {
        int n = 0;
        for (const Arg& a : args) {
            ++n;
            if (const auto* i = std::get_if<qint64>(&a))
                sqlite3_bind_int64(s, n, *i);
            else if (const auto* d = std::get_if<double>(&a))
                sqlite3_bind_double(s, n, *d);
            else {
                const QByteArray& t = std::get<QByteArray>(a);
                sqlite3_bind_text(s, n, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        if (!ok) std::fprintf(stderr, "raw write failed: %s\n", sqlite3_errmsg(m_db));
        sqlite3_reset(s);
        return ok;
    }

private:
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

struct Shop {
    QTemporaryDir folder;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<AppDatabase> app;
    std::unique_ptr<AccountingService> accounting;
    std::unique_ptr<JournalBridgeService> bridge;
    std::unique_ptr<FinancialReconciler> moneyReconciler;
    std::unique_ptr<FinancialService> financial;
    std::unique_ptr<StockReconciler> stock;
    std::unique_ptr<InvoiceService> invoices;
    std::vector<QString> drafts;
    int next = 0;
};

BooksSession sessionOf(Shop& s) {
    BooksSession b;
    b.database = [&s] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), s.app.get()); };
    b.vendorId = [] { return kVendor; };
    b.userId = [] { return QStringLiteral("U1"); };
    b.hasPermission = [](const QString&) { return true; };
    b.now = [] { return kNow; };
    b.terminalKey = [] { return QStringLiteral("K7Q"); };
    b.sync = []() -> SyncGateway* { return nullptr; };
    return b;
}

// The stored bills: invoices with their numbers, three lines each, their stock-ledger rows, the
// sale, its money-ledger row and its three-line entry.
void fill(Shop& s) {
    Raw raw(s.app->filePath());
    const qint64 now = kNow.toMSecsSinceEpoch();
    sqlite3_stmt* product =
        raw.prepare("INSERT INTO products (product_id, vendor_id, name, selling_price, mrp, gst_rate, total_stock, "
                    "created_at, last_modified_at) VALUES (?, ?, ?, 112.0, 112.0, 12.0, ?, ?, ?)");
    sqlite3_stmt* batch =
        raw.prepare("INSERT INTO product_batches (batch_id, vendor_id, product_id, batch_number, quantity_received, "
                    "quantity_available, cost_price, mrp, received_date, created_at, last_modified_at) "
                    "VALUES (?, ?, ?, ?, 0, 1000000, 40.0, 112.0, ?, ?, ?)");
    sqlite3_stmt* customer = raw.prepare(
        "INSERT INTO customers (customer_id, vendor_id, name, created_at, last_modified_at) VALUES (?, ?, ?, ?, ?)");
    sqlite3_stmt* invoice = raw.prepare(
        "INSERT INTO invoices (invoice_id, vendor_id, invoice_no, invoice_date, customer_id, customer_name, status, "
        "total_amount, created_at, last_modified_at) VALUES (?, ?, ?, ?, ?, 'Meena', 9, 336.0, ?, ?)");
    sqlite3_stmt* line =
        raw.prepare("INSERT INTO invoice_line_items (line_item_id, invoice_id, vendor_id, product_id, batch_id, "
                    "ordered_quantity, amount, created_at, last_modified_at) VALUES (?, ?, ?, ?, ?, 1.0, 100.0, ?, ?)");
    sqlite3_stmt* ledger = raw.prepare(
        "INSERT INTO stock_ledgers (batch_id, transaction_id, vendor_id, applied_at, last_modified_at, applied_delta, "
        "applied_amount) VALUES (?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* txn = raw.prepare(
        "INSERT INTO financial_transactions (transaction_id, vendor_id, entity_id, debit_amount, reference_id, date, "
        "created_at, last_modified_at) VALUES (?, ?, ?, 336.0, ?, ?, ?, ?)");
    sqlite3_stmt* entry = raw.prepare(
        "INSERT INTO journal_entries (entry_id, vendor_id, entry_date, reference_type, reference_id, created_at, "
        "last_modified_at) VALUES (?, ?, ?, 'invoice', ?, ?, ?)");
    sqlite3_stmt* entryLine = raw.prepare("INSERT INTO journal_entry_lines (line_id, entry_id, vendor_id, sort_order, "
                                          "created_at) VALUES (?, ?, ?, ?, ?)");
    const QByteArray vendor = kVendor.toUtf8();
    std::fprintf(stderr, "filling %d products, %d batches, %d bills...\n", kProducts, kProducts * kBatchesPerProduct,
                 g_bills);
    raw.exec("BEGIN");
    for (int p = 0; p < kProducts; ++p) {
        raw.run(product, {productId(p), vendor, "Product " + QByteArray::number(p),
                          qint64(1000000) * kBatchesPerProduct, now, now});
        for (int b = 0; b < kBatchesPerProduct; ++b)
            raw.run(batch, {batchId(p, b), vendor, productId(p), "NO-" + batchId(p, b), now, now, now});
    }
    for (int c = 0; c < kCustomers; ++c)
        raw.run(customer, {customerId(c), vendor, "Customer " + QByteArray::number(c), now, now});
    for (int i = 0; i < g_bills; ++i) {
        const QByteArray id = "OLD-" + QByteArray::number(i);
        raw.run(invoice, {id, vendor, vendor + "-K7Q-PH/2611/" + QByteArray::number(i + 1).rightJustified(4, '0'), now,
                          customerId(i % kCustomers), now, now});
        for (int l = 0; l < 3; ++l) {
            const int p = (i * 3 + l) % kProducts;
            raw.run(line, {id + "-L" + QByteArray::number(l), id, vendor, productId(p), batchId(p, i % 2), now, now});
            raw.run(ledger, {batchId(p, i % 2), id, vendor, now, now, qint64(-1), 1.0});
        }
        raw.run(txn, {"TX-" + id, vendor, customerId(i % kCustomers), id, now, now, now});
        raw.run(ledger, {customerId(i % kCustomers), "TX-" + id, vendor, now, now, qint64(0), 336.0});
        const QByteArray e = vendor + "-JE-invoice-" + id;
        raw.run(entry, {e, vendor, now, id, now, now});
        for (int l = 0; l < 3; ++l) raw.run(entryLine, {e + "-L" + QByteArray::number(l), e, vendor, qint64(l), now});
    }
    raw.exec("COMMIT");
}

Shop& shop() {
    static Shop* s = [] {
        auto* made = new Shop;
        made->preferences = std::make_unique<Preferences>(made->folder.path());
        made->app = std::make_unique<AppDatabase>(
            kVendor, made->folder.path(), [](const QString&) { return kPassphrase; }, [] { return kNow; });
        const BooksSession session = sessionOf(*made);
        made->accounting = std::make_unique<AccountingService>(session);
        made->bridge = std::make_unique<JournalBridgeService>(*made->accounting);
        made->moneyReconciler = std::make_unique<FinancialReconciler>(session);
        made->financial = std::make_unique<FinancialService>(session, *made->moneyReconciler, *made->bridge);
        made->stock = std::make_unique<StockReconciler>(session);
        made->invoices = std::make_unique<InvoiceService>(
            InvoiceService::Dependencies{session, *made->financial, *made->moneyReconciler, *made->bridge,
                                         *made->accounting, *made->stock, *made->preferences, [] { return nullptr; }});
        made->accounting->seedDefaultAccounts();
        made->app->connection().queryScalar(QStringLiteral("SELECT COUNT(*) FROM products")); // opens the schema
        fill(*made);
        return made;
    }();
    return *s;
}

// Bill i's three lines: one unit each of three products, rate 100 at 12 %.
std::vector<InvoiceLineItem> linesOf(int i) {
    std::vector<InvoiceLineItem> lines;
    for (int l = 0; l < 3; ++l) {
        const int p = (i * 7 + l * 1013) % kProducts;
        InvoiceLineItem::CreateArgs a;
        a.lineItemId = QStringLiteral("LI-%1-%2").arg(i).arg(l);
        a.productId = QString::fromLatin1(productId(p));
        a.productName = QStringLiteral("Product %1").arg(p);
        a.orderedQuantity = 1;
        a.rate = 100;
        a.gstRate = 12;
        a.mrp = 112;
        InvoiceLineItem line = InvoiceLineItem::create(a, kNow);
        line.batchId = QString::fromLatin1(batchId(p, i % 2));
        line.batchNumber = QStringLiteral("NO-") + *line.batchId;
        lines.push_back(std::move(line));
    }
    return lines;
}

InvoiceService::NewInvoice billOf(int i, InvoiceStatus status) {
    InvoiceService::NewInvoice b;
    b.customerId = QString::fromLatin1(customerId(i % kCustomers));
    b.customerName = QStringLiteral("Meena");
    b.items = linesOf(i);
    b.status = status;
    b.paymentMode = QStringLiteral("Cash");
    b.paidAmount = 200;
    return b;
}

void BM_BillThroughService(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) s.invoices->createInvoice(billOf(s.next++, InvoiceStatus::completed));
    state.SetItemsProcessed(state.iterations());
}

void BM_FinalizeDraftThroughService(benchmark::State& state) {
    Shop& s = shop();
    if (s.drafts.empty())
        for (int d = 0; d < kDrafts; ++d)
            s.drafts.push_back(s.invoices->createInvoice(billOf(s.next++, InvoiceStatus::draft)).invoiceId);
    std::size_t at = 0;
    for (auto _ : state) {
        if (at >= s.drafts.size()) {
            state.SkipWithError("out of drafts");
            break;
        }
        s.invoices->finalizeInvoice(s.drafts[at++], QStringLiteral("Cash"), 200);
    }
    state.SetItemsProcessed(state.iterations());
}

// The rows one completed bill writes, as plain statements.
class RawBill {
public:
    explicit RawBill(const QString& path) : m_raw(path) {
        m_invoice = m_raw.prepare(
            "INSERT INTO invoices (invoice_id, vendor_id, invoice_no, user_id, invoice_date, status, payment_status, "
            "customer_id, customer_name, subtotal, cgst, sgst, total_amount, payment_mode, paid_amount, "
            "balance_amount, created_at, last_modified_at, last_modified_by, created_by) "
            "VALUES (?, ?, ?, 'U1', ?, 9, 1, ?, 'Meena', 300.0, 18.0, 18.0, 336.0, 'Cash', 200.0, 136.0, ?, ?, 'U1', "
            "'U1')");
        m_line = m_raw.prepare(
            "INSERT INTO invoice_line_items (line_item_id, invoice_id, vendor_id, product_id, product_name, batch_id, "
            "batch_number, ordered_quantity, delivered_quantity, mrp, rate, amount, gst_rate, cgst, sgst, item_status, "
            "created_at, last_modified_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1.0, 1.0, 112.0, 100.0, 100.0, 12.0, 6.0, "
            "6.0, 'delivered', ?, ?)");
        m_batch = m_raw.prepare("UPDATE product_batches SET quantity_available = quantity_available - 1, quantity_sold "
                                "= quantity_sold + 1, "
                                "is_synced = 0, last_modified_at = ? WHERE vendor_id = ? AND batch_id = ?");
        m_total = m_raw.prepare(
            "UPDATE products SET total_stock = (SELECT COALESCE(SUM(quantity_available), 0) FROM product_batches "
            "WHERE vendor_id = ?1 AND product_id = ?2 AND is_deleted = 0) WHERE vendor_id = ?1 AND product_id = ?2");
        m_ledger = m_raw.prepare(
            "INSERT INTO stock_ledgers (batch_id, transaction_id, vendor_id, applied_at, last_modified_at, "
            "applied_delta, applied_amount) VALUES (?, ?, ?, ?, ?, ?, ?)");
        m_txn = m_raw.prepare(
            "INSERT INTO financial_transactions (transaction_id, vendor_id, date, type, entity_type, entity_id, "
            "entity_name, debit_amount, credit_amount, reference_id, reference_no, description, payment_mode, "
            "created_at, created_by, last_modified_at) VALUES (?, ?, ?, ?, 0, ?, 'Meena', ?, ?, ?, ?, ?, 'Cash', ?, "
            "'U1', ?)");
        m_balance = m_raw.prepare(
            "UPDATE customers SET outstanding_balance = outstanding_balance + 136.0, last_modified_at = ? "
            "WHERE vendor_id = ? AND customer_id = ?");
        m_entry = m_raw.prepare(
            "INSERT INTO journal_entries (entry_id, vendor_id, entry_date, narration, reference_type, reference_id, "
            "created_at, last_modified_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        m_entryLine = m_raw.prepare(
            "INSERT INTO journal_entry_lines (line_id, entry_id, vendor_id, account_id, debit_amount, credit_amount, "
            "sort_order, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    }

    bool write(int i) {
        const QByteArray vendor = kVendor.toUtf8();
        const QByteArray id = "RAW-" + QByteArray::number(i);
        const QByteArray number = vendor + "-K7Q-PH/2612/R" + QByteArray::number(i);
        const QByteArray customer = customerId(i % kCustomers);
        const qint64 now = kNow.toMSecsSinceEpoch();
        bool ok = m_raw.exec("BEGIN IMMEDIATE");
        ok = ok && m_raw.run(m_invoice, {id, vendor, number, now, customer, now, now});
        for (int l = 0; ok && l < 3; ++l) {
            const int p = (i * 7 + l * 1013) % kProducts;
            const QByteArray b = batchId(p, i % 2);
            ok = m_raw.run(m_line, {id + "-L" + QByteArray::number(l), id, vendor, productId(p),
                                    "Product " + QByteArray::number(p), b, "NO-" + b, now, now}) &&
                 m_raw.run(m_batch, {now, vendor, b}) && m_raw.run(m_total, {vendor, productId(p)}) &&
                 m_raw.run(m_ledger, {b, id, vendor, now, now, qint64(-1), 1.0});
        }
        const QByteArray sale = "TXS-" + id, receipt = "TXR-" + id;
        ok = ok && m_raw.run(m_txn, {sale, vendor, now, qint64(0), customer, 336.0, 0.0, id, number,
                                     "Sales Invoice " + number, now, now});
        ok = ok && m_raw.run(m_txn, {receipt, vendor, now, qint64(4), customer, 0.0, 200.0, id, number,
                                     "Payment for Invoice " + number, now, now});
        ok = ok && m_raw.run(m_balance, {now, vendor, customer});
        ok = ok && m_raw.run(m_ledger, {customer, sale, vendor, now, now, qint64(0), 336.0});
        ok = ok && m_raw.run(m_ledger, {customer, receipt, vendor, now, now, qint64(0), -200.0});
        struct Posting {
            QByteArray type, reference;
            std::vector<std::pair<const char*, std::pair<double, double>>> lines;
        };
        const Posting postings[2] = {
            {"invoice",
             id,
             {{"1101", {336, 0}}, {"4001", {0, 300}}, {"2105", {0, 36}}, {"5001", {120, 0}}, {"1201", {0, 120}}}},
            {"paymentReceived", receipt, {{"1001", {200, 0}}, {"1101", {0, 200}}}}};
        for (const Posting& post : postings) {
            const QByteArray e = vendor + "-JE-" + post.type + '-' + post.reference;
            ok = ok &&
                 m_raw.run(m_entry, {e, vendor, now, "Sale Invoice #" + number, post.type, post.reference, now, now});
            qint64 order = 0;
            for (const auto& [code, amounts] : post.lines) {
                ok = ok &&
                     m_raw.run(m_entryLine, {e + "-L" + QByteArray::number(order), e, vendor,
                                             vendor + "-ACC-SYS-" + code, amounts.first, amounts.second, order, now});
                ++order;
            }
        }
        return m_raw.exec(ok ? "COMMIT" : "ROLLBACK") && ok;
    }

private:
    Raw m_raw;
    sqlite3_stmt *m_invoice = nullptr, *m_line = nullptr, *m_batch = nullptr, *m_total = nullptr, *m_ledger = nullptr,
                 *m_txn = nullptr, *m_balance = nullptr, *m_entry = nullptr, *m_entryLine = nullptr;
};

void BM_BillRaw(benchmark::State& state) {
    Shop& s = shop();
    RawBill raw(s.app->filePath());
    for (auto _ : state)
        if (!raw.write(s.next++)) state.SkipWithError("raw write failed");
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--bills=", 8) == 0)
            g_bills = std::max(1000, std::atoi(argv[i] + 8));
        else
            args.push_back(argv[i]);
    }
    benchmark::RegisterBenchmark("BM_BillRaw", BM_BillRaw)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0)
        ->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("BM_BillThroughService", BM_BillThroughService)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0)
        ->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("BM_FinalizeDraftThroughService", BM_FinalizeDraftThroughService)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(kDrafts);
    RateCollector& rates = runBenchmarks(int(args.size()), args.data());
    const double raw = rates.value("BM_BillRaw");
    const double service = rates.value("BM_BillThroughService");
    const double finalize = rates.value("BM_FinalizeDraftThroughService");
    std::printf("\nOn a file of %d products, %d batches and %d bills, completed three-line bills with a payment "
                "per second (medians of %d runs): createInvoice %.1f, raw statements %.1f, ratio %.2f (goal >= 0.5)\n",
                kProducts, kProducts * kBatchesPerProduct, g_bills, kRepetitions, service, raw,
                raw > 0 ? service / raw : 0.0);
    std::printf("finalizeInvoice on stored drafts: %.1f per second, ratio to raw %.2f (no goal)\n", finalize,
                raw > 0 ? finalize / raw : 0.0);
    return 0;
}
