// The stock recalculation on a large shop whose figures are all consistent — 100,000 products,
// 200,000 batches, 100,000 counting three-line invoices, 10,000 sales returns, 5,000 purchase
// returns and 5,000 damage records — against one aggregate SQL statement that derives every
// batch's availability from the same tables, on the same file, in the same run. Outside the timing
// the two are compared once: the statement's figure of every batch is its stored availability,
// and the recalculation corrects nothing. Prints both times and their ratio (goal <= 3).
//
//   bench_stock_heal [google benchmark flags]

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
#include "services/inventory/stock_maintenance_service.h"
#include "utils/local_time_zone.h"

namespace {

const QString kVendor = QStringLiteral("VEND-BENCH");
const QString kPassphrase = QStringLiteral("8c1f0e2d3b4a59687786a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
constexpr int kProducts = 100000;
constexpr int kBatches = 200000; // two per product
constexpr int kInvoices = 100000;
constexpr int kSalesReturns = 10000;
constexpr int kPurchaseReturns = 5000;
constexpr int kDamages = 5000;
constexpr qint64 kReceived = 1000;

QString batchId(int i) { return QStringLiteral("B-%1").arg(i); }
QString productOf(int batch) { return QStringLiteral("P-%1").arg(batch / 2); }

struct Shop {
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> app;
    std::unique_ptr<StockMaintenanceService> heal;
    QDateTime clock = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
};

void fill(AppDatabase& app) {
    Database& db = app.connection();
    std::mt19937 random(11);
    std::vector<qint64> available(kBatches, kReceived);
    const auto anyBatch = [&] { return int(random() % kBatches); };
    // Quantities with halves, so that the whole-unit truncation counts.
    const auto quantity = [&] { return double(1 + random() % 4) + ((random() % 2) ? 0.5 : 0.0); };
    const InvoiceStatus counting[] = {InvoiceStatus::completed, InvoiceStatus::delivered,
                                      InvoiceStatus::partiallyReturned, InvoiceStatus::returned};
    db.transaction([&] {
        for (int i = 0; i < kInvoices; ++i) {
            const QString id = QStringLiteral("INV-%1").arg(i);
            InvoicesCompanion inv;
            inv.invoiceId = id;
            inv.vendorId = kVendor;
            inv.status = counting[i % 4];
            sql::insert(db, inv);
            for (int l = 0; l < 3; ++l) {
                const int b = anyBatch();
                const double q = quantity();
                InvoiceLineItemsCompanion line;
                line.lineItemId = id + QStringLiteral("-%1").arg(l);
                line.invoiceId = id;
                line.vendorId = kVendor;
                line.productId = productOf(b);
                line.batchId = batchId(b);
                line.orderedQuantity = q;
                sql::insert(db, line);
                available[std::size_t(b)] -= qint64(q);
            }
        }
        for (int i = 0; i < kSalesReturns; ++i) {
            const QString id = QStringLiteral("SR-%1").arg(i);
            SalesReturnsCompanion r;
            r.returnId = id;
            r.vendorId = kVendor;
            sql::insert(db, r);
            const int b = anyBatch();
            SalesReturnLineItemsCompanion line;
            line.returnId = id;
            line.vendorId = kVendor;
            line.batchId = batchId(b);
            line.quantity = 1.0;
            sql::insert(db, line);
            available[std::size_t(b)] += 1;
        }
        for (int i = 0; i < kPurchaseReturns; ++i) {
            const QString id = QStringLiteral("PR-%1").arg(i);
            PurchaseReturnsCompanion r;
            r.returnId = id;
            r.vendorId = kVendor;
            sql::insert(db, r);
            const int b = anyBatch();
            PurchaseReturnLineItemsCompanion line;
            line.returnId = id;
            line.vendorId = kVendor;
            line.batchId = batchId(b);
            line.quantity = 2.0;
            sql::insert(db, line);
            available[std::size_t(b)] -= 2;
        }
        for (int i = 0; i < kDamages; ++i) {
            const int b = anyBatch();
            DamageRecordsCompanion d;
            d.damageId = QStringLiteral("DMG-%1").arg(i);
            d.vendorId = kVendor;
            d.batchId = batchId(b);
            d.quantity = qint64(1);
            sql::insert(db, d);
            available[std::size_t(b)] -= 1;
        }
        for (int b = 0; b < kBatches; ++b) {
            ProductBatchesCompanion c;
            c.batchId = batchId(b);
            c.productId = productOf(b);
            c.vendorId = kVendor;
            c.quantityReceived = kReceived;
            c.quantityAvailable = available[std::size_t(b)];
            sql::insert(db, c);
        }
        for (int p = 0; p < kProducts; ++p) {
            ProductsCompanion c;
            c.productId = QStringLiteral("P-%1").arg(p);
            c.vendorId = kVendor;
            c.name = QStringLiteral("Item %1").arg(p);
            c.totalStock = available[std::size_t(2 * p)] + available[std::size_t(2 * p + 1)];
            sql::insert(db, c);
        }
    });
}

Shop& shop() {
    static Shop* s = [] {
        auto* made = new Shop;
        std::fprintf(stderr, "filling %d products, %d batches, %d invoices...\n", kProducts, kBatches, kInvoices);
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
        made->heal = std::make_unique<StockMaintenanceService>(session);
        return made;
    }();
    return *s;
}

// Every batch's availability as the documents give it, in one statement.
const char* const kDerivation =
    "WITH moves(batch_id, delta) AS ("
    " SELECT l.batch_id, -CAST(l.ordered_quantity AS INTEGER) FROM invoice_line_items l"
    "  JOIN invoices i ON i.invoice_id = l.invoice_id"
    "  WHERE l.vendor_id = ?1 AND i.vendor_id = ?1 AND i.is_deleted = 0 AND i.status IN (?2, ?3, ?4, ?5)"
    " UNION ALL SELECT l.batch_id, CAST(l.quantity AS INTEGER) FROM sales_return_line_items l"
    "  JOIN sales_returns r ON r.return_id = l.return_id"
    "  WHERE l.vendor_id = ?1 AND r.vendor_id = ?1 AND r.is_deleted = 0"
    " UNION ALL SELECT l.batch_id, -CAST(l.quantity AS INTEGER) FROM purchase_return_line_items l"
    "  JOIN purchase_returns r ON r.return_id = l.return_id"
    "  WHERE l.vendor_id = ?1 AND r.vendor_id = ?1 AND r.is_deleted = 0"
    " UNION ALL SELECT batch_id, -quantity FROM damage_records WHERE vendor_id = ?1 AND is_deleted = 0)"
    " SELECT b.batch_id, b.quantity_available, b.quantity_received + COALESCE(m.total, 0)"
    " FROM product_batches b LEFT JOIN (SELECT batch_id, SUM(delta) AS total FROM moves GROUP BY batch_id) m"
    "  ON m.batch_id = b.batch_id"
    " WHERE b.vendor_id = ?1 AND b.is_deleted = 0";

struct Raw {
    sqlite3* db = nullptr;
    sqlite3_stmt* derive = nullptr;
    bool open(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
        const QByteArray key = ("PRAGMA key = '" + kPassphrase + "';").toUtf8();
        sqlite3_exec(db, key.constData(), nullptr, nullptr, nullptr);
        if (sqlite3_prepare_v2(db, kDerivation, -1, &derive, nullptr) != SQLITE_OK) return false;
        const QByteArray vendor = kVendor.toUtf8();
        sqlite3_bind_text(derive, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
        int i = 2;
        for (InvoiceStatus s : {InvoiceStatus::completed, InvoiceStatus::delivered, InvoiceStatus::partiallyReturned,
                                InvoiceStatus::returned})
            sqlite3_bind_int(derive, i++, int(s));
        return true;
    }
    // Steps the statement through; gives the number of batches whose derived figure is not the
    // stored one, or -1 on failure.
    qint64 run() {
        qint64 differing = 0, rows = 0;
        int rc;
        while ((rc = sqlite3_step(derive)) == SQLITE_ROW) {
            ++rows;
            if (sqlite3_column_int64(derive, 1) != sqlite3_column_int64(derive, 2)) ++differing;
        }
        sqlite3_reset(derive);
        return rc == SQLITE_DONE && rows == kBatches ? differing : -1;
    }
    ~Raw() {
        sqlite3_finalize(derive);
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

void BM_RawStatement(benchmark::State& state) {
    Raw& r = raw();
    for (auto _ : state) benchmark::DoNotOptimize(r.run());
}

void BM_StockHeal(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) benchmark::DoNotOptimize(s.heal->healStockConsistency());
}

// The recalculation's debug lines would drown the figures.
} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone(); // as the application does at start-up
    quietDebugMessages();
    QCoreApplication app(argc, argv);

    // The two agree, once, outside the timing.
    const StockHealResult healed = shop().heal->healStockConsistency();
    const qint64 differing = raw().run();
    const bool agree = differing == 0 && healed == StockHealResult{};
    std::printf("statement: %lld batches differ from their stored figure; recalculation corrected %lld/%lld/%lld, "
                "deferred %lld — %s\n",
                static_cast<long long>(differing), static_cast<long long>(healed.availabilityCorrected),
                static_cast<long long>(healed.reservationsCorrected),
                static_cast<long long>(healed.productTotalsCorrected),
                static_cast<long long>(healed.availabilityDeferred), agree ? "they agree" : "THEY DISAGREE");

    benchmark::RegisterBenchmark("BM_RawStatement", BM_RawStatement)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_StockHeal", BM_StockHeal)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    RateCollector& rates = runBenchmarks(argc, argv);
    const double heal = rates.value("BM_StockHeal", "real_time");
    const double statement = rates.value("BM_RawStatement", "real_time");
    std::printf("\nstock recalculation %.1f ms, one aggregate statement %.1f ms\n", heal, statement);
    std::printf("recalculation/statement ratio: %.2f (goal <= 3.00)\n", statement > 0 ? heal / statement : 0.0);
    return agree ? 0 : 1;
}
