// A bill's books as billing writes them, on a file already holding many posted bills: the sale's
// money-ledger row, the customer's balance, the applied-ledger row and the five-line sale entry
// (with its cost of goods read from the bill's lines), in one transaction, through the books
// services — against raw prepared statements writing the same rows and balance in the same file and
// run. Prints both rates and the ratio (goal: at least 0.5).
//
//   bench_bill_posting [--bills=N] [google benchmark flags]

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "utils/local_time_zone.h"

namespace {

const QString kVendor = QStringLiteral("VEND-BENCH");
const QString kPassphrase = QStringLiteral("8c1f0e2d3b4a59687786a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
int g_bills = 100000;
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);

struct Shop {
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> app;
    std::unique_ptr<AccountingService> accounting;
    std::unique_ptr<JournalBridgeService> bridge;
    std::unique_ptr<FinancialReconciler> reconciler;
    std::unique_ptr<FinancialService> financial;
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

QString billId(int i) { return QStringLiteral("INV-%1").arg(i, 7, 10, QLatin1Char('0')); }

// A bill's line on one of 1,000 batches.
void insertLine(Database& db, int i) {
    InvoiceLineItemsCompanion l;
    l.lineItemId = QStringLiteral("LI-") + billId(i);
    l.invoiceId = billId(i);
    l.vendorId = kVendor;
    l.batchId = QStringLiteral("B-%1").arg(i % 1000);
    l.orderedQuantity = 2.0;
    sql::insert(db, l);
}

Shop& shop() {
    static Shop* s = [] {
        auto* made = new Shop;
        made->app = std::make_unique<AppDatabase>(
            kVendor, made->folder.path(), [](const QString&) { return kPassphrase; }, [] { return kNow; });
        const BooksSession session = sessionOf(*made);
        made->accounting = std::make_unique<AccountingService>(session);
        made->bridge = std::make_unique<JournalBridgeService>(*made->accounting);
        made->reconciler = std::make_unique<FinancialReconciler>(session);
        made->financial = std::make_unique<FinancialService>(session, *made->reconciler, *made->bridge);
        made->accounting->seedDefaultAccounts();
        Database& db = made->app->connection();
        std::fprintf(stderr, "filling %d posted bills...\n", g_bills);
        db.transaction([&] {
            for (int b = 0; b < 1000; ++b) {
                ProductBatchesCompanion batch;
                batch.batchId = QStringLiteral("B-%1").arg(b);
                batch.vendorId = kVendor;
                batch.productId = QStringLiteral("P-%1").arg(b);
                batch.costPrice = 40.0;
                sql::insert(db, batch);
            }
            for (int c = 0; c < 1000; ++c) {
                CustomersCompanion customer;
                customer.customerId = QStringLiteral("C-%1").arg(c);
                customer.vendorId = kVendor;
                sql::insert(db, customer);
            }
            for (int i = 0; i < g_bills; ++i) {
                insertLine(db, i);
                FinancialTransactionsCompanion t;
                t.transactionId = QStringLiteral("TX-") + billId(i);
                t.vendorId = kVendor;
                t.entityId = QStringLiteral("C-%1").arg(i % 1000);
                t.debitAmount = 118.0;
                sql::insert(db, t);
                StockLedgersCompanion mark;
                mark.batchId = t.entityId.value();
                mark.transactionId = t.transactionId.value();
                mark.vendorId = kVendor;
                mark.appliedAmount = 118.0;
                sql::insert(db, mark);
                JournalEntriesCompanion e;
                e.entryId = kVendor + QStringLiteral("-JE-invoice-") + billId(i);
                e.vendorId = kVendor;
                e.referenceType = QStringLiteral("invoice");
                e.referenceId = billId(i);
                sql::insert(db, e);
                for (int l = 0; l < 5; ++l) {
                    JournalEntryLinesCompanion line;
                    line.lineId = e.entryId.value() + QStringLiteral("-L") + QString::number(l);
                    line.entryId = e.entryId.value();
                    line.vendorId = kVendor;
                    line.sortOrder = l;
                    sql::insert(db, line);
                }
            }
        });
        made->next = g_bills;
        return made;
    }();
    return *s;
}

void BM_BillBooksThroughServices(benchmark::State& state) {
    Shop& s = shop();
    Database& db = s.app->connection();
    for (auto _ : state) {
        const int i = s.next++;
        db.transaction([&] {
            insertLine(db, i);
            FinancialService::Record r;
            r.entityId = QStringLiteral("C-%1").arg(i % 1000);
            r.entityName = QStringLiteral("Meena");
            r.type = FinancialTransactionType::sale;
            r.debitAmount = 118;
            r.referenceId = billId(i);
            s.financial->recordTransaction(r);
            Invoice bill(kNow);
            bill.invoiceId = billId(i);
            bill.invoiceNo = billId(i);
            bill.totalAmount = 118;
            bill.cgst = 9;
            bill.sgst = 9;
            if (!s.bridge->bridgeInvoice(bill)) state.SkipWithError("the sale was not posted");
        });
    }
    state.SetItemsProcessed(state.iterations());
}

// The same rows and balance through prepared statements on a connection of its own.
class RawWriter {
public:
    explicit RawWriter(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray key = "PRAGMA key = '" + kPassphrase.toUtf8() + "';";
        sqlite3_exec(m_db, key.constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
        prepare(m_line,
                "INSERT INTO invoice_line_items (line_item_id, invoice_id, vendor_id, batch_id, ordered_quantity) "
                "VALUES (?, ?, ?, ?, 2.0)");
        prepare(m_tx, "INSERT INTO financial_transactions (transaction_id, vendor_id, entity_id, entity_name, "
                      "debit_amount, reference_id, date, created_at, last_modified_at) VALUES (?, ?, ?, 'Meena', "
                      "118.0, ?, ?, ?, ?)");
        prepare(m_balance,
                "UPDATE customers SET outstanding_balance = outstanding_balance + 118.0, last_modified_at = ? "
                "WHERE vendor_id = ? AND customer_id = ?");
        prepare(m_mark, "INSERT INTO stock_ledgers (batch_id, transaction_id, vendor_id, applied_at, last_modified_at, "
                        "applied_delta, applied_amount) VALUES (?, ?, ?, ?, ?, 0, 118.0)");
        prepare(m_entry, "INSERT INTO journal_entries (entry_id, vendor_id, entry_date, narration, reference_type, "
                         "reference_id, created_at, last_modified_at) VALUES (?, ?, ?, ?, 'invoice', ?, ?, ?)");
        prepare(m_entryLine, "INSERT INTO journal_entry_lines (line_id, entry_id, vendor_id, account_id, debit_amount, "
                             "credit_amount, sort_order, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    }
    ~RawWriter() {
        for (sqlite3_stmt* s : {m_line, m_tx, m_balance, m_mark, m_entry, m_entryLine}) sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    bool write(int i) {
        const QByteArray id = billId(i).toUtf8(), vendor = kVendor.toUtf8();
        const QByteArray customer = QStringLiteral("C-%1").arg(i % 1000).toUtf8();
        const QByteArray tx = "TX-" + id, entry = vendor + "-JE-invoice-" + id;
        const qint64 now = kNow.toMSecsSinceEpoch();
        bool ok = exec("BEGIN IMMEDIATE");
        ok = ok && run(m_line, {"LI-" + id, id, vendor, "B-" + QByteArray::number(i % 1000)});
        ok = ok && run(m_tx, {tx, vendor, customer, id}, {now, now, now});
        ok = ok && run(m_balance, {}, {now}, {vendor, customer});
        ok = ok && run(m_mark, {customer, tx, vendor}, {now, now});
        ok = ok && run(m_entry, {entry, vendor}, {now}, {"Sale Invoice #" + id, id}, {now, now});
        const double amounts[5][2] = {{118, 0}, {0, 100}, {0, 18}, {80, 0}, {0, 80}};
        for (int l = 0; ok && l < 5; ++l) {
            sqlite3_stmt* s = m_entryLine;
            const QByteArray lineId = entry + "-L" + QByteArray::number(l);
            static const char* const codes[5] = {"1101", "4001", "2105", "5001", "1201"};
            const QByteArray account = vendor + "-ACC-SYS-" + codes[l];
            sqlite3_bind_text(s, 1, lineId.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, entry.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, vendor.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 4, account.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(s, 5, amounts[l][0]);
            sqlite3_bind_double(s, 6, amounts[l][1]);
            sqlite3_bind_int(s, 7, l);
            sqlite3_bind_int64(s, 8, now);
            ok = sqlite3_step(s) == SQLITE_DONE;
            sqlite3_reset(s);
        }
        return exec(ok ? "COMMIT" : "ROLLBACK") && ok;
    }

private:
    void prepare(sqlite3_stmt*& s, const char* sql) {
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(m_db));
    }
    bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Binds the groups in order: texts, numbers, texts, numbers...
    bool run(sqlite3_stmt* s, std::initializer_list<QByteArray> a, std::initializer_list<qint64> b = {},
             std::initializer_list<QByteArray> c = {}, std::initializer_list<qint64> d = {}) {
        int n = 0;
        for (const QByteArray& t : a) sqlite3_bind_text(s, ++n, t.constData(), -1, SQLITE_TRANSIENT);
        for (qint64 v : b) sqlite3_bind_int64(s, ++n, v);
        for (const QByteArray& t : c) sqlite3_bind_text(s, ++n, t.constData(), -1, SQLITE_TRANSIENT);
        for (qint64 v : d) sqlite3_bind_int64(s, ++n, v);
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        if (!ok) std::fprintf(stderr, "raw write failed: %s\n", sqlite3_errmsg(m_db));
        sqlite3_reset(s);
        return ok;
    }
    sqlite3* m_db = nullptr;
    sqlite3_stmt *m_line = nullptr, *m_tx = nullptr, *m_balance = nullptr, *m_mark = nullptr, *m_entry = nullptr,
                 *m_entryLine = nullptr;
};

void BM_BillBooksRaw(benchmark::State& state) {
    Shop& s = shop();
    RawWriter raw(s.app->filePath());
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
    benchmark::RegisterBenchmark("BM_BillBooksRaw", BM_BillBooksRaw)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_BillBooksThroughServices", BM_BillBooksThroughServices)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
    RateCollector& rates = runBenchmarks(int(args.size()), args.data());
    const double raw = rates.value("BM_BillBooksRaw");
    const double services = rates.value("BM_BillBooksThroughServices");
    std::printf("\nOn a file of %d posted bills, bills' books per second: services %.1f, raw statements %.1f, "
                "ratio %.2f (goal >= 0.5)\n",
                g_bills, services, raw, raw > 0 ? services / raw : 0.0);
    return 0;
}
