// A balance to date as the statements read it: the journal totals of every account from 1 January
// 2000 to now, offline, on a file holding many posted bills (five lines each) — through the books
// service, against one raw prepared grouped SELECT of the same live lines on the same file in the same
// run. Prints both times and the ratio (goal: at most 2; a monthly balance sheet makes twelve calls).
//
//   bench_statement_totals [--bills=N] [google benchmark flags]

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "services/books/accounting_service.h"
#include "utils/local_time_zone.h"

namespace {

const QString kVendor = QStringLiteral("VEND-BENCH");
const QString kPassphrase = QStringLiteral("8c1f0e2d3b4a59687786a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
int g_bills = 100000;
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
const QDateTime kFrom(QDate(2000, 1, 1), QTime(0, 0));

struct Shop {
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> app;
    std::unique_ptr<AccountingService> accounting;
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

// Bills spread over the last three years, every 50th one withdrawn.
void fill(Database& db) {
    static const char* const codes[5] = {"1101", "4001", "2105", "5001", "1201"};
    const double amounts[5][2] = {{118, 0}, {0, 100}, {0, 18}, {80, 0}, {0, 80}};
    const qint64 span = 3LL * 365 * 24 * 3600 * 1000;
    db.transaction([&] {
        for (int i = 0; i < g_bills; ++i) {
            JournalEntriesCompanion e;
            e.entryId = kVendor + QStringLiteral("-JE-invoice-INV-%1").arg(i, 7, 10, QLatin1Char('0'));
            e.vendorId = kVendor;
            e.entryDate = QDateTime::fromMSecsSinceEpoch(kNow.toMSecsSinceEpoch() - span + span / g_bills * i);
            e.referenceType = QStringLiteral("invoice");
            e.isDeleted = i % 50 == 49;
            sql::insert(db, e);
            for (int l = 0; l < 5; ++l) {
                JournalEntryLinesCompanion line;
                line.lineId = e.entryId.value() + QStringLiteral("-L") + QString::number(l);
                line.entryId = e.entryId.value();
                line.vendorId = kVendor;
                line.accountId = kVendor + QStringLiteral("-ACC-SYS-") + QString::fromLatin1(codes[l]);
                line.debitAmount = amounts[l][0];
                line.creditAmount = amounts[l][1];
                line.sortOrder = l;
                sql::insert(db, line);
            }
        }
    });
}

Shop& shop() {
    static Shop* s = [] {
        auto* made = new Shop;
        made->app = std::make_unique<AppDatabase>(
            kVendor, made->folder.path(), [](const QString&) { return kPassphrase; }, [] { return kNow; });
        made->accounting = std::make_unique<AccountingService>(sessionOf(*made));
        std::fprintf(stderr, "filling %d posted bills...\n", g_bills);
        fill(made->app->connection());
        return made;
    }();
    return *s;
}

double g_serviceDebits = 0;
double g_rawDebits = 0;

void BM_LedgerTotalsThroughService(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) {
        const auto totals = s.accounting->getLedgerTotals(kFrom, kNow);
        if (totals.size() != 5) state.SkipWithError("unexpected accounts");
        g_serviceDebits = totals.at(kVendor + QStringLiteral("-ACC-SYS-1101")).first;
    }
    state.SetItemsProcessed(state.iterations());
}

// The same sums through one prepared statement on a connection of its own.
void BM_LedgerTotalsRaw(benchmark::State& state) {
    Shop& s = shop();
    sqlite3* db = nullptr;
    sqlite3_open_v2(s.app->filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray key = "PRAGMA key = '" + kPassphrase.toUtf8() + "';";
    sqlite3_exec(db, key.constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT l.account_id, SUM(l.debit_amount), SUM(l.credit_amount) FROM journal_entries e "
                           "JOIN journal_entry_lines l ON l.entry_id = e.entry_id WHERE e.vendor_id = ? AND "
                           "e.is_deleted = 0 AND e.entry_date >= ? AND e.entry_date <= ? GROUP BY l.account_id",
                           -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    const QByteArray vendor = kVendor.toUtf8();
    for (auto _ : state) {
        sqlite3_bind_text(stmt, 1, vendor.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(stmt, 2, kFrom.toMSecsSinceEpoch());
        sqlite3_bind_int64(stmt, 3, kNow.toMSecsSinceEpoch());
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            if (std::strstr(id, "-1101")) g_rawDebits = sqlite3_column_double(stmt, 1);
        }
        sqlite3_reset(stmt);
        if (rows != 5) state.SkipWithError("unexpected accounts");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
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
    benchmark::RegisterBenchmark("BM_LedgerTotalsRaw", BM_LedgerTotalsRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_LedgerTotalsThroughService", BM_LedgerTotalsThroughService)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    RateCollector& rates = runBenchmarks(int(args.size()), args.data());
    const double raw = rates.value("BM_LedgerTotalsRaw");
    const double service = rates.value("BM_LedgerTotalsThroughService");
    if (g_serviceDebits != g_rawDebits)
        std::fprintf(stderr, "the service's totals differ from the raw ones: %.2f against %.2f\n", g_serviceDebits,
                     g_rawDebits);
    const double rawMs = raw > 0 ? 1000 / raw : 0, serviceMs = service > 0 ? 1000 / service : 0;
    std::printf("\nOn a file of %d posted bills, ledger totals from 2000 to now: service %.2f ms, raw grouped "
                "SELECT %.2f ms, ratio %.2f (goal <= 2)\n",
                g_bills, serviceMs, rawMs, rawMs > 0 ? serviceMs / rawMs : 0.0);
    return 0;
}
