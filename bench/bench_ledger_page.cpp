// The money ledger's search on a shop of 300,000 live transactions: its first page (newest 50) and a
// filtered search whose matches lie spread over the older half of the history (a bill number's
// text, a minimum amount and a date range, so most rows of the range are read), through
// FinancialService::searchTransactions, each against one raw prepared statement giving the same
// rows, on the same file, in the same run. Outside the timing the two are compared once: the same
// ids in the same order. Prints the times and their ratios (goal <= 2).
//
//   bench_ledger_page [google benchmark flags]

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <vector>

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
constexpr int kTransactions = 300000;
constexpr qint64 kFirstMs = 1700000000000LL;
constexpr qint64 kStepMs = 60000; // one a minute, oldest first
const char* const kParties[] = {"Asha Traders", "Meena Stores", "Walk-in Customer", "Ravi Pharma", "Sri Agencies"};

// The filtered search: "/1234" in the name, reference or description (some bill numbers), at
// least 500, in a range that covers the older half of the history.
const char kQuery[] = "/1234";
FinancialService::Search filtered() {
    FinancialService::Search s;
    s.query = QString::fromLatin1(kQuery);
    s.minAmount = 500;
    s.dateRange = std::make_pair(QDateTime::fromMSecsSinceEpoch(kFirstMs).date(),
                                 QDateTime::fromMSecsSinceEpoch(kFirstMs + kStepMs * kTransactions / 2).date());
    return s;
}

struct Shop {
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> app;
    std::unique_ptr<AccountingService> accounting;
    std::unique_ptr<JournalBridgeService> bridge;
    std::unique_ptr<FinancialReconciler> reconciler;
    std::unique_ptr<FinancialService> financial;
    QDateTime clock = QDateTime::fromMSecsSinceEpoch(kFirstMs + kStepMs * kTransactions);
};

void fill(AppDatabase& app) {
    Database& db = app.connection();
    std::mt19937 random(7);
    db.transaction([&] {
        for (int i = 0; i < kTransactions; ++i) {
            FinancialTransactionsCompanion t;
            t.transactionId = QStringLiteral("TXN-%1").arg(i);
            t.date = QDateTime::fromMSecsSinceEpoch(kFirstMs + kStepMs * i);
            t.type = FinancialTransactionType::sale;
            t.entityType = EntityType::customer;
            const char* party = kParties[random() % 5];
            t.entityId = QString::fromLatin1(party).left(4);
            t.transactionEntityName = QString::fromLatin1(party);
            t.debitAmount = double(10 + random() % 2000);
            t.referenceNo = std::optional<QString>(QStringLiteral("V1-K7Q-PH/2612/%1").arg(i));
            t.description = QStringLiteral("Sale");
            t.paymentMode = QStringLiteral("Cash");
            t.vendorId = kVendor;
            sql::insert(db, t);
        }
    });
}

Shop& shop() {
    static Shop* s = [] {
        auto* made = new Shop;
        std::fprintf(stderr, "filling %d transactions...\n", kTransactions);
        made->app = std::make_unique<AppDatabase>(
            kVendor, made->folder.path(), [](const QString&) { return kPassphrase; }, [made] { return made->clock; });
        fill(*made->app);
        made->app->connection().executeScript(QStringLiteral("ANALYZE;"));
        BooksSession session;
        AppDatabase* app = made->app.get();
        session.database = [app] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), app); };
        session.vendorId = [] { return kVendor; };
        session.userId = [] { return QStringLiteral("U1"); };
        session.now = [made] { return made->clock; };
        session.terminalKey = [] { return QStringLiteral("K7Q"); };
        session.hasPermission = [](const QString&) { return true; };
        made->accounting = std::make_unique<AccountingService>(
            session, AccountingService::Options{[] { return false; },
                                                [] { return static_cast<HistoricalJournalSource*>(nullptr); }});
        made->bridge = std::make_unique<JournalBridgeService>(*made->accounting);
        made->reconciler = std::make_unique<FinancialReconciler>(session);
        made->financial = std::make_unique<FinancialService>(session, *made->reconciler, *made->bridge);
        return made;
    }();
    return *s;
}

// The same rows straight from the engine: every column read, as the ledger's rows carry them.
struct Raw {
    sqlite3* db = nullptr;
    sqlite3_stmt* first = nullptr;
    sqlite3_stmt* search = nullptr;
    bool open(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
        const QByteArray key = ("PRAGMA key = '" + kPassphrase + "';").toUtf8();
        sqlite3_exec(db, key.constData(), nullptr, nullptr, nullptr);
        const char* firstSql = "SELECT * FROM financial_transactions WHERE vendor_id = ?1 AND is_deleted = 0"
                               " ORDER BY date DESC, id DESC LIMIT 50";
        const char* searchSql =
            "SELECT * FROM financial_transactions WHERE vendor_id = ?1 AND is_deleted = 0"
            " AND (instr(lower(entity_name), ?2) > 0 OR instr(lower(reference_no), ?2) > 0"
            " OR instr(lower(description), ?2) > 0) AND date >= ?3 AND date < ?4"
            " AND (debit_amount >= ?5 OR credit_amount >= ?5) ORDER BY date DESC, id DESC LIMIT 50";
        if (sqlite3_prepare_v2(db, firstSql, -1, &first, nullptr) != SQLITE_OK) return false;
        if (sqlite3_prepare_v2(db, searchSql, -1, &search, nullptr) != SQLITE_OK) return false;
        const QByteArray vendor = kVendor.toUtf8();
        sqlite3_bind_text(first, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(search, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
        const FinancialService::Search s = filtered();
        sqlite3_bind_text(search, 2, kQuery, int(sizeof kQuery - 1), SQLITE_STATIC);
        sqlite3_bind_int64(search, 3, s.dateRange->first.startOfDay().toMSecsSinceEpoch());
        sqlite3_bind_int64(search, 4, s.dateRange->second.addDays(1).startOfDay().toMSecsSinceEpoch());
        sqlite3_bind_double(search, 5, *s.minAmount);
        return true;
    }
    // Steps the statement through; gives the ids in order (empty on failure).
    static std::vector<QString> run(sqlite3_stmt* statement) {
        std::vector<QString> ids;
        const int columns = sqlite3_column_count(statement);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                else
                    benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
            ids.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))));
        }
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE) ids.clear();
        return ids;
    }
    ~Raw() {
        sqlite3_finalize(first);
        sqlite3_finalize(search);
        sqlite3_close_v2(db);
    }
};

Raw& raw() {
    static Raw* r = [] {
        auto* made = new Raw;
        if (!made->open(QDir(shop().folder.path()).filePath(AppDatabase::fileNameFor(kVendor))))
            std::fprintf(stderr, "raw open failed: %s\n", made->db ? sqlite3_errmsg(made->db) : "no connection");
        return made;
    }();
    return *r;
}

std::vector<QString> idsOf(const std::vector<FinancialTransaction>& page) {
    std::vector<QString> ids;
    for (const FinancialTransaction& t : page) ids.push_back(t.transactionId);
    return ids;
}

void BM_RawFirstPage(benchmark::State& state) {
    Raw& r = raw();
    for (auto _ : state) benchmark::DoNotOptimize(Raw::run(r.first));
}

void BM_LedgerFirstPage(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) benchmark::DoNotOptimize(s.financial->searchTransactions({}));
}

void BM_RawFiltered(benchmark::State& state) {
    Raw& r = raw();
    for (auto _ : state) benchmark::DoNotOptimize(Raw::run(r.search));
}

void BM_LedgerFiltered(benchmark::State& state) {
    Shop& s = shop();
    const FinancialService::Search search = filtered();
    for (auto _ : state) benchmark::DoNotOptimize(s.financial->searchTransactions(search));
}

} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone(); // as the application does at start-up
    QCoreApplication app(argc, argv);

    // The two give the same rows, once, outside the timing.
    const std::vector<QString> firstIds = idsOf(shop().financial->searchTransactions({}));
    const std::vector<QString> filteredIds = idsOf(shop().financial->searchTransactions(filtered()));
    const bool agree = firstIds.size() == 50 && !filteredIds.empty() && firstIds == Raw::run(raw().first) &&
                       filteredIds == Raw::run(raw().search);
    std::printf("first page %zu rows, filtered page %zu rows — %s\n", firstIds.size(), filteredIds.size(),
                agree ? "they agree" : "THEY DISAGREE");

    for (const auto& [name, run] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_RawFirstPage", BM_RawFirstPage},
             {"BM_LedgerFirstPage", BM_LedgerFirstPage},
             {"BM_RawFiltered", BM_RawFiltered},
             {"BM_LedgerFiltered", BM_LedgerFiltered}})
        benchmark::RegisterBenchmark(name, run)->UseRealTime()->Unit(benchmark::kMillisecond);
    RateCollector& rates = runBenchmarks(argc, argv);
    const double page = rates.value("BM_LedgerFirstPage", "real_time");
    const double rawPage = rates.value("BM_RawFirstPage", "real_time");
    const double search = rates.value("BM_LedgerFiltered", "real_time");
    const double rawSearch = rates.value("BM_RawFiltered", "real_time");
    std::printf("\nfirst page %.3f ms against %.3f ms raw: ratio %.2f (goal <= 2.00)\n", page, rawPage,
                rawPage > 0 ? page / rawPage : 0.0);
    std::printf("filtered search %.3f ms against %.3f ms raw: ratio %.2f (goal <= 2.00)\n", search, rawSearch,
                rawSearch > 0 ? search / rawSearch : 0.0);
    return agree ? 0 : 1;
}
