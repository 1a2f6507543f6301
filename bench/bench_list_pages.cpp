// The long lists' oldest pages on the generated shops: the bills list (its 20 oldest bills, as the
// list reads them when scrolled to its end) and the money ledger's list (its 50 oldest rows), each
// read by key after the row before them, against the same list's first page in the same run (goal:
// the oldest page within 1.5x the first). Beside them the same oldest page read as the lists read
// it before they paged by key, one raw statement stepping over every newer row with OFFSET, for
// the figure before the change. Outside the timing the page by key and the page by offset are
// compared once: the same ids in the same order.
//
//   bench_list_pages [google benchmark flags]   (QUARNO_BENCH_SHOP=small: the small shop only)

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <cstdio>
#include <sqlite3.h>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/daos/financial_dao.h"
#include "database/daos/invoice_dao.h"
#include "utils/local_time_zone.h"

namespace {

constexpr int kBillsPage = 20;
constexpr int kLedgerPage = 50;

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "raw prepare failed: %s\n", sqlite3_errmsg(db));
    return statement;
}

// Where each list's oldest page begins (the key of the row before it, and how many rows come
// before it), found once, and the raw statements reading that page by offset.
struct Oldest {
    PageKey billsKey, ledgerKey;
    qint64 billsBefore = 0, ledgerBefore = 0;
    sqlite3_stmt* billsByOffset = nullptr;
    sqlite3_stmt* ledgerByOffset = nullptr;

    explicit Oldest(OpenShop& shop) {
        const QByteArray vendor = large_shop::vendorId().toUtf8();
        const auto keyOf = [&](const char* sql, int page, bool textId, PageKey& key, qint64& before) {
            sqlite3_stmt* count = prepare(shop.raw, sql);
            sqlite3_bind_text(count, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(count, 2, page);
            if (sqlite3_step(count) == SQLITE_ROW) {
                const SqlValue id =
                    textId ? SqlValue(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(count, 1))))
                           : SqlValue(qint64(sqlite3_column_int64(count, 1)));
                key = PageKey{{qint64(sqlite3_column_int64(count, 0)), id}};
                before = sqlite3_column_int64(count, 2);
            }
            sqlite3_finalize(count);
        };
        // The row just newer than the oldest page, and how many rows are newer than the page.
        keyOf("SELECT invoice_date, invoice_id, (SELECT count(*) FROM invoices WHERE vendor_id = ?1 AND is_deleted = 0)"
              " - ?2 FROM invoices WHERE vendor_id = ?1 AND is_deleted = 0 ORDER BY invoice_date ASC, invoice_id ASC"
              " LIMIT 1 OFFSET ?2",
              kBillsPage, true, billsKey, billsBefore);
        keyOf("SELECT date, id, (SELECT count(*) FROM financial_transactions WHERE vendor_id = ?1 AND is_deleted = 0)"
              " - ?2 FROM financial_transactions WHERE vendor_id = ?1 AND is_deleted = 0 ORDER BY date ASC, id ASC"
              " LIMIT 1 OFFSET ?2",
              kLedgerPage, false, ledgerKey, ledgerBefore);
        billsByOffset = prepare(shop.raw, "SELECT * FROM invoices WHERE vendor_id = ?1 AND is_deleted = 0"
                                          " ORDER BY invoice_date DESC, invoice_id DESC LIMIT ?2 OFFSET ?3");
        ledgerByOffset = prepare(shop.raw, "SELECT * FROM financial_transactions WHERE vendor_id = ?1 AND"
                                           " is_deleted = 0 ORDER BY date DESC, id DESC LIMIT ?2 OFFSET ?3");
        for (const auto& [statement, page, before] : {std::tuple{billsByOffset, kBillsPage, billsBefore},
                                                      std::tuple{ledgerByOffset, kLedgerPage, ledgerBefore}}) {
            sqlite3_bind_text(statement, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(statement, 2, page);
            sqlite3_bind_int64(statement, 3, before);
        }
    }
    ~Oldest() {
        sqlite3_finalize(billsByOffset);
        sqlite3_finalize(ledgerByOffset);
    }
    // Steps the statement through, reading every column as a reader of the rows must; the ids
    // (column `idColumn`) in order, empty on failure.
    static std::vector<QString> run(sqlite3_stmt* statement, int idColumn) {
        std::vector<QString> ids;
        const int columns = sqlite3_column_count(statement);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                                          sqlite3_column_bytes(statement, c)));
                else
                    benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
            ids.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, idColumn))));
        }
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE) ids.clear();
        return ids;
    }
};

Oldest& oldest(OpenShop& shop) { return madeFor<Oldest>(shop); }

TransactionSearch ledgerSearch() {
    TransactionSearch s;
    s.vendorId = large_shop::vendorId();
    return s;
}

std::vector<InvoiceRow> billsPage(OpenShop& shop, const std::optional<PageKey>& after) {
    InvoiceSearchPage page;
    page.after = after;
    return shop.app->invoiceDao().searchInvoices(kBillsPage, QString(), large_shop::vendorId(), {}, page);
}

std::vector<FinancialTransactionRow> ledgerPage(OpenShop& shop, const std::optional<PageKey>& after) {
    return shop.app->financialDao().searchTransactions(ledgerSearch(), kLedgerPage, after);
}

void BM_BillsFirstPage(benchmark::State& state, OpenShop& shop) {
    for (auto _ : state) benchmark::DoNotOptimize(billsPage(shop, std::nullopt));
}
void BM_BillsOldestPage(benchmark::State& state, OpenShop& shop) {
    const PageKey key = oldest(shop).billsKey;
    for (auto _ : state) benchmark::DoNotOptimize(billsPage(shop, key));
}
void BM_BillsOldestByOffset(benchmark::State& state, OpenShop& shop) {
    Oldest& o = oldest(shop);
    for (auto _ : state) benchmark::DoNotOptimize(Oldest::run(o.billsByOffset, 1));
}
void BM_LedgerFirstPage(benchmark::State& state, OpenShop& shop) {
    for (auto _ : state) benchmark::DoNotOptimize(ledgerPage(shop, std::nullopt));
}
void BM_LedgerOldestPage(benchmark::State& state, OpenShop& shop) {
    const PageKey key = oldest(shop).ledgerKey;
    for (auto _ : state) benchmark::DoNotOptimize(ledgerPage(shop, key));
}
void BM_LedgerOldestByOffset(benchmark::State& state, OpenShop& shop) {
    Oldest& o = oldest(shop);
    for (auto _ : state) benchmark::DoNotOptimize(Oldest::run(o.ledgerByOffset, 1));
}

// A figure with no goal: its time and its first page's at each size, and their ratio.
void printBefore(const RateCollector& rates, const char* what, const std::string& figure, const std::string& first) {
    std::printf("%s:\n", what);
    for (const large_shop::Size& size : benchSizes()) {
        const std::string label = size.label().toStdString();
        const double ms = medianOfRounds(rates, figure + "/" + label, "real_time");
        const double firstMs = medianOfRounds(rates, first + "/" + label, "real_time");
        std::printf("  %-5s shop: %9.3f ms against %9.3f ms for the first page, ratio %.2f\n", label.c_str(), ms,
                    firstMs, firstMs > 0 ? ms / firstMs : 0.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone(); // as the application does at start-up
    quietDebugMessages();
    QCoreApplication app(argc, argv);

    // The page by key and the page by offset give the same rows, once, outside the timing.
    bool agree = true;
    for (const large_shop::Size& size : benchSizes()) {
        OpenShop& shop = openShop(size);
        Oldest& o = oldest(shop);
        std::vector<QString> bills, ledger;
        for (const InvoiceRow& r : billsPage(shop, o.billsKey)) bills.push_back(r.invoiceId);
        for (const FinancialTransactionRow& r : ledgerPage(shop, o.ledgerKey)) ledger.push_back(r.transactionId);
        const bool same = int(bills.size()) == kBillsPage && int(ledger.size()) == kLedgerPage &&
                          bills == Oldest::run(o.billsByOffset, 1) && ledger == Oldest::run(o.ledgerByOffset, 1);
        std::printf("%s shop: the bills' oldest page after %lld newer bills, the ledger's after %lld newer rows — %s\n",
                    qPrintable(size.label()), o.billsBefore, o.ledgerBefore, same ? "they agree" : "THEY DISAGREE");
        agree = agree && same;
    }

    registerInTurns("BM_BillsFirstPage", BM_BillsFirstPage, "BM_BillsOldestPage", BM_BillsOldestPage);
    registerInTurns("BM_BillsFirstPage0", BM_BillsFirstPage, "BM_BillsOldestByOffset", BM_BillsOldestByOffset);
    registerInTurns("BM_LedgerFirstPage", BM_LedgerFirstPage, "BM_LedgerOldestPage", BM_LedgerOldestPage);
    registerInTurns("BM_LedgerFirstPage0", BM_LedgerFirstPage, "BM_LedgerOldestByOffset", BM_LedgerOldestByOffset);
    RateCollector& rates = runBenchmarks(argc, argv);
    std::printf("\n");
    printShops();
    printPerSize(rates, "The bills list's oldest page by key, against its first page", "BM_BillsOldestPage",
                 "BM_BillsFirstPage", 1.5, 0);
    printBefore(rates, "The bills' oldest page by offset (the read before)", "BM_BillsOldestByOffset",
                "BM_BillsFirstPage0");
    printPerSize(rates, "The money ledger's oldest page by key, against its first page", "BM_LedgerOldestPage",
                 "BM_LedgerFirstPage", 1.5, 0);
    printBefore(rates, "The ledger's oldest page by offset (the read before)", "BM_LedgerOldestByOffset",
                "BM_LedgerFirstPage0");
    closeShops();
    return agree ? 0 : 1;
}
