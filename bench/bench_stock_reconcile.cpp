// Synced three-line invoices applied through the stock reconciler, on a shop file that already holds
// 500,000 stock-ledger rows, against raw prepared statements doing the same reads and writes per
// document (both ledger rows of each line's batch, the batch, its new counts, the product's total,
// the ledger row, the queue's marker), one transaction per document, in the same run. Prints both
// rates and their ratio (goal >= 0.5).
//
//   bench_stock_reconcile [--ledger=N] [google benchmark flags]

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "services/inventory/stock_reconciler.h"
#include "utils/local_time_zone.h"

namespace {

const QString kVendor = QStringLiteral("VEND-BENCH");
const QString kRawVendor = QStringLiteral("VEND-RAW");
const QString kPassphrase = QStringLiteral("8c1f0e2d3b4a59687786a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
constexpr int kProducts = 5000;
constexpr int kBatches = 10000; // two per product
int g_ledgerRows = 500000;

QString batchId(int i) { return QStringLiteral("B-%1").arg(i); }
QString productOf(int batch) { return QStringLiteral("P-%1").arg(batch / 2); }

struct Shop {
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> app;
    std::unique_ptr<StockReconciler> reconciler;
    QDateTime clock = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
};

void fill(AppDatabase& app) {
    Database& db = app.connection();
    const QDateTime base = QDateTime::fromMSecsSinceEpoch(1765000000000LL);
    db.transaction([&] {
        for (int p = 0; p < kProducts; ++p) {
            ProductsCompanion c;
            c.productId = QStringLiteral("P-%1").arg(p);
            c.vendorId = kVendor;
            c.name = QStringLiteral("Item %1").arg(p);
            sql::insert(db, c);
        }
        for (int b = 0; b < kBatches; ++b) {
            ProductBatchesCompanion c;
            c.batchId = batchId(b);
            c.productId = productOf(b);
            c.vendorId = kVendor;
            c.quantityReceived = qint64(0); // no upper bound: the run never runs out
            c.quantityAvailable = qint64(100000000);
            sql::insert(db, c);
        }
        // Older documents' rows, spread over every batch.
        for (int i = 0; i < g_ledgerRows; ++i) {
            StockLedgersCompanion c;
            c.batchId = batchId(i % kBatches);
            c.transactionId = QStringLiteral("OLD-INV-%1").arg(i / 3);
            c.vendorId = kVendor;
            c.appliedAt = base;
            c.lastModifiedAt = base;
            c.appliedDelta = qint64(-1);
            c.appliedAmount = 1.0;
            sql::insert(db, c);
        }
    });
}

Shop& shop() {
    static Shop* s = [] {
        auto* made = new Shop;
        std::fprintf(stderr, "filling %d batches and %d ledger rows...\n", kBatches, g_ledgerRows);
        {
            AppDatabase builder(kVendor, made->folder.path(), [](const QString&) { return kPassphrase; });
            fill(builder);
        }
        const QString source = QDir(made->folder.path()).filePath(AppDatabase::fileNameFor(kVendor));
        QFile::copy(source, QDir(made->folder.path()).filePath(AppDatabase::fileNameFor(kRawVendor)));
        made->app = std::make_unique<AppDatabase>(
            kVendor, made->folder.path(), [](const QString&) { return kPassphrase; }, [made] { return made->clock; });
        made->app->connection().executeScript(QStringLiteral("ANALYZE;"));
        BooksSession session;
        AppDatabase* app = made->app.get();
        session.database = [app] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), app); };
        session.vendorId = [] { return kVendor; };
        session.userId = [] { return QStringLiteral("U1"); };
        session.now = [made] { return made->clock; };
        session.terminalKey = [] { return QStringLiteral("K7Q"); };
        made->reconciler = std::make_unique<StockReconciler>(session);
        return made;
    }();
    return *s;
}

// Three lines on three batches picked at random, one unit each.
std::vector<int> pickThree(std::mt19937& random) {
    std::vector<int> out;
    while (out.size() < 3) {
        const int b = int(random() % kBatches);
        if (std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
    }
    return out;
}

void BM_Reconciler(benchmark::State& state) {
    Shop& s = shop();
    std::mt19937 random(7);
    qint64 n = 0;
    for (auto _ : state) {
        StockDocument d;
        d.kind = StockDocumentKind::invoice;
        d.id = QStringLiteral("SYNC-INV-%1").arg(n++);
        d.vendorId = kVendor;
        d.lastModifiedAt = s.clock;
        for (int b : pickThree(random)) d.lines.push_back(StockLine{batchId(b), productOf(b), QString(), 1.0});
        s.clock = s.clock.addMSecs(1);
        benchmark::DoNotOptimize(s.reconciler->reconcileItems(*s.app, d));
    }
    state.SetItemsProcessed(state.iterations());
}

struct Raw {
    sqlite3* db = nullptr;
    sqlite3_stmt* ledgerGet = nullptr;
    sqlite3_stmt* batchGet = nullptr;
    sqlite3_stmt* batchSet = nullptr;
    sqlite3_stmt* total = nullptr;
    sqlite3_stmt* ledgerSet = nullptr;
    sqlite3_stmt* ledgerAdd = nullptr;
    sqlite3_stmt* marker = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;

    bool prepare(sqlite3_stmt** stmt, const char* text) {
        return sqlite3_prepare_v2(db, text, -1, stmt, nullptr) == SQLITE_OK;
    }
    bool open(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
        const QByteArray key = ("PRAGMA key = '" + kPassphrase + "';").toUtf8();
        sqlite3_exec(db, key.constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; ANALYZE;", nullptr, nullptr, nullptr);
        return prepare(&ledgerGet,
                       "SELECT applied_delta, applied_amount, last_modified_at FROM stock_ledgers WHERE vendor_id = ? "
                       "AND batch_id = ? AND transaction_id = ?") &&
               prepare(&batchGet, "SELECT quantity_available, quantity_sold, quantity_received, product_id FROM "
                                  "product_batches WHERE vendor_id = ? AND batch_id = ?") &&
               prepare(&batchSet, "UPDATE product_batches SET quantity_available = ?, quantity_sold = ?, is_synced = 0 "
                                  "WHERE vendor_id = ? AND batch_id = ?") &&
               prepare(&total, "UPDATE products SET total_stock = (SELECT COALESCE(SUM(quantity_available), 0) FROM "
                               "product_batches WHERE vendor_id = ? AND product_id = ? AND status = 'active' AND "
                               "is_deleted = 0) WHERE vendor_id = ? AND product_id = ?") &&
               prepare(&ledgerSet, "UPDATE stock_ledgers SET applied_delta = ?, applied_amount = ?, last_modified_at = "
                                   "?, applied_at = ? WHERE vendor_id = ? AND batch_id = ? AND transaction_id = ?") &&
               prepare(&ledgerAdd, "INSERT INTO stock_ledgers (batch_id, transaction_id, vendor_id, applied_at, "
                                   "last_modified_at, applied_delta, applied_amount) VALUES (?, ?, ?, ?, ?, ?, ?)") &&
               prepare(&marker, "DELETE FROM unreconciled_transactions WHERE transaction_id = ? AND entity_type = ? "
                                "AND vendor_id = ?") &&
               prepare(&begin, "BEGIN") && prepare(&commit, "COMMIT");
    }
};

void text(sqlite3_stmt* s, int i, const QByteArray& v) {
    sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}
void run(sqlite3_stmt* s) {
    while (sqlite3_step(s) == SQLITE_ROW) {
    }
    sqlite3_reset(s);
}

void BM_RawStatements(benchmark::State& state) {
    Shop& s = shop();
    Raw raw;
    if (!raw.open(QDir(s.folder.path()).filePath(AppDatabase::fileNameFor(kRawVendor)))) {
        state.SkipWithError(raw.db ? sqlite3_errmsg(raw.db) : "open failed");
        return;
    }
    const QByteArray vendor = kVendor.toUtf8();
    const QByteArray deletedPrefix("DEL_");
    std::mt19937 random(7);
    qint64 n = 0;
    qint64 nowMs = s.clock.toMSecsSinceEpoch();
    for (auto _ : state) {
        const QByteArray invoice = QStringLiteral("SYNC-INV-%1").arg(n++).toUtf8();
        run(raw.begin);
        for (int b : pickThree(random)) {
            const QByteArray batch = batchId(b).toUtf8();
            qint64 heldDelta = 0, heldSold = 0;
            bool held = false;
            for (const QByteArray& key : {invoice, deletedPrefix + invoice}) {
                text(raw.ledgerGet, 1, vendor);
                text(raw.ledgerGet, 2, batch);
                text(raw.ledgerGet, 3, key);
                if (sqlite3_step(raw.ledgerGet) == SQLITE_ROW && key == invoice) {
                    held = true;
                    heldDelta = sqlite3_column_int64(raw.ledgerGet, 0);
                    heldSold = qint64(sqlite3_column_double(raw.ledgerGet, 1));
                }
                sqlite3_reset(raw.ledgerGet);
            }
            text(raw.batchGet, 1, vendor);
            text(raw.batchGet, 2, batch);
            if (sqlite3_step(raw.batchGet) != SQLITE_ROW) {
                sqlite3_reset(raw.batchGet);
                continue;
            }
            const qint64 available = sqlite3_column_int64(raw.batchGet, 0) - heldDelta - 1;
            const qint64 sold = sqlite3_column_int64(raw.batchGet, 1) - heldSold + 1;
            const QByteArray product(reinterpret_cast<const char*>(sqlite3_column_text(raw.batchGet, 3)));
            sqlite3_reset(raw.batchGet);
            sqlite3_bind_int64(raw.batchSet, 1, available);
            sqlite3_bind_int64(raw.batchSet, 2, sold);
            text(raw.batchSet, 3, vendor);
            text(raw.batchSet, 4, batch);
            run(raw.batchSet);
            text(raw.total, 1, vendor);
            text(raw.total, 2, product);
            text(raw.total, 3, vendor);
            text(raw.total, 4, product);
            run(raw.total);
            sqlite3_stmt* write = held ? raw.ledgerSet : raw.ledgerAdd;
            if (held) {
                sqlite3_bind_int64(write, 1, -1);
                sqlite3_bind_double(write, 2, 1);
                sqlite3_bind_int64(write, 3, nowMs);
                sqlite3_bind_int64(write, 4, nowMs);
                text(write, 5, vendor);
                text(write, 6, batch);
                text(write, 7, invoice);
            } else {
                text(write, 1, batch);
                text(write, 2, invoice);
                text(write, 3, vendor);
                sqlite3_bind_int64(write, 4, nowMs);
                sqlite3_bind_int64(write, 5, nowMs);
                sqlite3_bind_int64(write, 6, -1);
                sqlite3_bind_double(write, 7, 1);
            }
            run(write);
        }
        text(raw.marker, 1, invoice);
        text(raw.marker, 2, QByteArray("invoice"));
        text(raw.marker, 3, vendor);
        run(raw.marker);
        run(raw.commit);
        ++nowMs;
    }
    state.SetItemsProcessed(state.iterations());
    for (sqlite3_stmt* st : {raw.ledgerGet, raw.batchGet, raw.batchSet, raw.total, raw.ledgerSet, raw.ledgerAdd,
                             raw.marker, raw.begin, raw.commit})
        sqlite3_finalize(st);
    sqlite3_close_v2(raw.db);
}

// The reconciler's debug lines would drown the figures.
} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone(); // as the application does at start-up
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--ledger=", 9) == 0)
            g_ledgerRows = std::max(1000, std::atoi(argv[i] + 9));
        else
            args.push_back(argv[i]);
    }
    benchmark::RegisterBenchmark("BM_RawStatements", BM_RawStatements)->UseRealTime()->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_Reconciler", BM_Reconciler)->UseRealTime()->MinTime(2.0);
    RateCollector& rates = runBenchmarks(int(args.size()), args.data());
    const double layer = rates.value("BM_Reconciler");
    const double raw = rates.value("BM_RawStatements");
    std::printf("\nthree-line invoices/s on %d ledger rows: reconciler %.0f, raw prepared statements %.0f\n",
                g_ledgerRows, layer, raw);
    std::printf("reconciler/raw ratio: %.2f (goal >= 0.50)\n", raw > 0 ? layer / raw : 0.0);
    return 0;
}
