// A bill's books as billing writes them, on a copy of each generated shop (the small one and the
// large one at its third year, whose books already hold every bill of its history): the bill's line,
// the sale's money-ledger row, the customer's balance, the applied-ledger row and the five-line sale
// entry (its cost of goods read from the line's batch), in one transaction, through the books services
// — against raw prepared statements writing the same rows and balance into the same copy in the same
// run. Before timing, one bill's books written both ways must hold the same journal lines. Prints
// both rates at each size, their ratio (goal: at least 0.5 of raw) and the growth from the small shop
// to the large one.
//
//   bench_bill_posting [google benchmark flags]
//   (QUARNO_BENCH_SHOP=small: on a copy of the small shop only)

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "utils/local_time_zone.h"

namespace {

struct Shop {
    const ShopCopy* copy = nullptr;
    std::unique_ptr<AppDatabase> app;
    BooksSession session;
    std::unique_ptr<AccountingService> accounting;
    std::unique_ptr<JournalBridgeService> bridge;
    std::unique_ptr<FinancialReconciler> reconciler;
    std::unique_ptr<FinancialService> financial;
    SaleStock sale;
    int next = 0;
};

Shop& shopOf(const large_shop::Size& size) {
    static std::map<std::string, std::unique_ptr<Shop>> shops;
    auto& slot = shops[size.label().toStdString()];
    if (slot) return *slot;
    auto made = std::make_unique<Shop>();
    made->copy = &shopCopy(size);
    made->sale = saleStockOf(made->copy->filePath, 6000, 1, 200);
    made->app = std::make_unique<AppDatabase>(
        large_shop::vendorId(), made->copy->folder, [](const QString&) { return large_shop::passphrase(); },
        [] { return large_shop::now(); });
    made->app->connection();
    made->session = large_shop::sessionOver(*made->app);
    made->accounting = std::make_unique<AccountingService>(made->session);
    made->bridge = std::make_unique<JournalBridgeService>(*made->accounting);
    made->reconciler = std::make_unique<FinancialReconciler>(made->session);
    made->financial = std::make_unique<FinancialService>(made->session, *made->reconciler, *made->bridge);
    slot = std::move(made);
    return *slot;
}

QString billId(const char* prefix, int i) { return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(i, 7, 10, QLatin1Char('0')); }

const SaleStock::Batch& batchOf(const Shop& s, int i) { return s.sale.batches[std::size_t(i) % s.sale.batches.size()]; }
const std::pair<QString, QString>& customerOf(const Shop& s, int i) {
    return s.sale.customers[std::size_t(i) % s.sale.customers.size()];
}

// A bill of two units of one batch at 100 and 18 of tax, its cost whatever the batch cost.
void postThroughServices(Shop& s, const QString& id, int i) {
    Database& db = s.app->connection();
    db.transaction([&] {
        InvoiceLineItemsCompanion l;
        l.lineItemId = QStringLiteral("LI-") + id;
        l.invoiceId = id;
        l.vendorId = large_shop::vendorId();
        l.batchId = batchOf(s, i).batchId;
        l.orderedQuantity = 2.0;
        sql::insert(db, l);
        FinancialService::Record r;
        r.entityId = customerOf(s, i).first;
        r.entityName = customerOf(s, i).second;
        r.type = FinancialTransactionType::sale;
        r.debitAmount = 118;
        r.referenceId = id;
        s.financial->recordTransaction(r);
        Invoice bill(large_shop::now());
        bill.invoiceId = id;
        bill.invoiceNo = id;
        bill.totalAmount = 118;
        bill.subtotal = 100;
        bill.cgst = 9;
        bill.sgst = 9;
        if (!s.bridge->bridgeInvoice(bill)) throw std::runtime_error("the sale was not posted");
    });
}

void BM_BillBooksThroughServices(benchmark::State& state, const large_shop::Size& size) {
    Shop& s = shopOf(size);
    try {
        for (auto _ : state) {
            const int i = s.next++;
            postThroughServices(s, billId("BOOKS", i), i);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(state.iterations());
}

// The same rows and balance through prepared statements on a connection of its own.
class RawWriter : RawShopFile {
public:
    explicit RawWriter(Shop& shop) : RawShopFile(shop.copy->filePath), m_shop(shop) {
        prepare(m_line,
                "INSERT INTO invoice_line_items (line_item_id, invoice_id, vendor_id, batch_id, ordered_quantity) "
                "VALUES (?, ?, ?, ?, 2.0)");
        prepare(m_tx, "INSERT INTO financial_transactions (transaction_id, vendor_id, entity_id, entity_name, "
                      "debit_amount, reference_id, date, created_at, last_modified_at) VALUES (?, ?, ?, ?, "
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
    bool write(const QString& billId, int i) {
        const QByteArray id = billId.toUtf8(), vendor = large_shop::vendorId().toUtf8();
        const QByteArray customer = customerOf(m_shop, i).first.toUtf8(), name = customerOf(m_shop, i).second.toUtf8();
        const SaleStock::Batch& batch = batchOf(m_shop, i);
        const QByteArray tx = "TX-" + id, entry = vendor + "-JE-invoice-" + id;
        const qint64 now = large_shop::now().toMSecsSinceEpoch();
        const double cost = double(qRound64(2 * batch.costPrice * 100)) / 100;
        bool ok = exec("BEGIN IMMEDIATE");
        ok = ok && run(m_line, {"LI-" + id, id, vendor, batch.batchId.toUtf8()});
        ok = ok && run(m_tx, {tx, vendor, customer, name, id}, {now, now, now});
        ok = ok && run(m_balance, {}, {now}, {vendor, customer});
        ok = ok && run(m_mark, {customer, tx, vendor}, {now, now});
        ok = ok && run(m_entry, {entry, vendor}, {now}, {"Sale Invoice #" + id, id}, {now, now});
        const double amounts[5][2] = {{118, 0}, {0, 100}, {0, 18}, {cost, 0}, {0, cost}};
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
    void prepare(sqlite3_stmt*& s, const char* sql) { s = RawShopFile::prepare(sql); }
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
    Shop& m_shop;
    sqlite3_stmt *m_line = nullptr, *m_tx = nullptr, *m_balance = nullptr, *m_mark = nullptr, *m_entry = nullptr,
                 *m_entryLine = nullptr;
};

void BM_BillBooksRaw(benchmark::State& state, const large_shop::Size& size) {
    Shop& s = shopOf(size);
    RawWriter raw(s);
    for (auto _ : state) {
        const int i = s.next++;
        if (!raw.write(billId("RAW", i), i)) {
            state.SkipWithError("raw write failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The sale entry's lines by account, one text each.
QStringList entryLinesOf(Shop& s, const QString& billId) {
    QStringList out;
    for (const ResultRow& row : s.app->connection().query(
             QStringLiteral("SELECT l.account_id, l.debit_amount, l.credit_amount FROM journal_entry_lines l JOIN "
                            "journal_entries e ON e.entry_id = l.entry_id WHERE e.reference_id = ? AND "
                            "e.reference_type = 'invoice' ORDER BY l.sort_order"),
             {billId}))
        out << row.at(0).toText() + u'|' + row.at(1).toText() + u'|' + row.at(2).toText();
    return out;
}

// The raw statements must post what the services post, or the ratio compares unlike work.
void checkSameEntry(Shop& s) {
    const int i = s.next++;
    const QString service = billId("BOOKS", i), plain = billId("RAW", i);
    postThroughServices(s, service, i);
    RawWriter raw(s);
    if (!raw.write(plain, i)) throw std::runtime_error("the raw bill's books were not written");
    const QStringList a = entryLinesOf(s, service), b = entryLinesOf(s, plain);
    if (a != b || a.size() != 5)
        throw std::runtime_error("the raw entry differs from the services':\n  " +
                                 a.join(QStringLiteral("\n  ")).toStdString() + "\nraw:\n  " +
                                 b.join(QStringLiteral("\n  ")).toStdString());
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    if (!checkEverySize([](const large_shop::Size& size) { checkSameEntry(shopOf(size)); })) return 1;
    // The raw and the services' rounds take turns, so that a change in the machine's load meanwhile
    // falls on both alike.
    for (const large_shop::Size& size : benchSizes())
        for (int round = 0; round < kRepetitions; ++round) {
            registerRound("BM_BillBooksRaw", size, round, [size](benchmark::State& s) { BM_BillBooksRaw(s, size); });
            registerRound("BM_BillBooksThroughServices", size, round,
                          [size](benchmark::State& s) { BM_BillBooksThroughServices(s, size); });
        }
    RateCollector& rates = runBenchmarks(argc, argv);
    std::printf("\nBills' books per second (medians of %d runs, in turns), on a copy of each shop:\n", kRepetitions);
    Growth growth;
    for (const large_shop::Size& size : benchSizes()) {
        const std::string label = size.label().toStdString();
        const double raw = medianOfRounds(rates, "BM_BillBooksRaw/" + label);
        const double services = medianOfRounds(rates, "BM_BillBooksThroughServices/" + label);
        std::printf("  %-5s shop: services %.1f, raw statements %.1f, ratio %.2f (goal >= 0.5)\n", label.c_str(),
                    services, raw, raw > 0 ? services / raw : 0.0);
        const double ms = services > 0 ? 1000.0 / services : 0.0;
        growth.add(ms);
    }
    growth.print("growth of a bill's time");
    printShops();
    return 0;
}
