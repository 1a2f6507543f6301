// The counter's per-line look-ups over a shop of 100,000 products (two batches each): the barcode
// look-up, the first-expiry batch, the total-stock recompute and the look-ups of a 10-line bill, on a
// file with the tables' secondary indexes against a copy of the same file without them, in the same
// run. Also a catalogue batch of 2,000 product upserts written by upsertProducts (one transaction)
// against the same records upserted one by one (one commit each). Prints each figure (wall-clock
// time: commits wait for the disk) and its ratio.
//
//   bench_counter_lookups [--products=N] [google benchmark flags]

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/schema_migration.h"
#include "utils/local_time_zone.h"

namespace {

const QString kVendor = QStringLiteral("VEND-BENCH");
const QString kPassphrase = QStringLiteral("8c1f0e2d3b4a59687786a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
int g_products = 100000;

struct Shop {
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> indexed;
    std::unique_ptr<AppDatabase> plain; // the same rows, without the secondary indexes
    std::unique_ptr<AppDatabase> writes;
    std::vector<QString> productIds;
    std::vector<QString> barcodes;
};

PassphraseProvider passphrase() {
    return [](const QString&) { return kPassphrase; };
}

QString productId(int i) { return QStringLiteral("PRD-%1").arg(i, 6, 10, QLatin1Char('0')); }

void fill(AppDatabase& app, Shop& shop) {
    Database& db = app.connection();
    const QDateTime base = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
    db.transaction([&] {
        for (int i = 0; i < g_products; ++i) {
            ProductsCompanion p;
            p.productId = productId(i);
            p.vendorId = kVendor;
            p.name = QStringLiteral("Item %1").arg(i);
            p.barcode = QStringLiteral("890%1").arg(i, 9, 10, QLatin1Char('0'));
            p.sellingPrice = 10.0 + i % 500;
            p.lastModifiedAt = base;
            sql::insert(db, p);
            for (int b = 0; b < 2; ++b) {
                ProductBatchesCompanion batch;
                batch.batchId = QStringLiteral("B-%1-%2").arg(i).arg(b);
                batch.productId = productId(i);
                batch.vendorId = kVendor;
                batch.batchNumber = QStringLiteral("LOT%1").arg(b);
                batch.expiryDate = std::optional<QDateTime>(base.addDays(30 + (i * 7 + b * 90) % 700));
                batch.quantityAvailable = qint64(5 + (i + b) % 40);
                sql::insert(db, batch);
            }
            shop.productIds.push_back(p.productId.value());
            shop.barcodes.push_back(p.barcode.value());
        }
    });
}

Shop& shop() {
    static Shop* s = [] {
        auto* made = new Shop;
        std::fprintf(stderr, "filling %d products and %d batches...\n", g_products, 2 * g_products);
        {
            AppDatabase builder(kVendor, made->folder.path(), passphrase());
            fill(builder, *made);
        }
        const QString source = QDir(made->folder.path()).filePath(AppDatabase::fileNameFor(kVendor));
        const QString copy = QDir(made->folder.path()).filePath(AppDatabase::fileNameFor(QStringLiteral("PLAIN")));
        QFile::copy(source, copy);
        made->indexed = std::make_unique<AppDatabase>(kVendor, made->folder.path(), passphrase());
        made->plain = std::make_unique<AppDatabase>(QStringLiteral("PLAIN"), made->folder.path(), passphrase());
        made->writes = std::make_unique<AppDatabase>(QStringLiteral("WRITES"), made->folder.path(), passphrase());
        // The opening made the indexes; the baseline file loses them again until its next opening.
        Database& plain = made->plain->connection();
        for (const TableSchema* table : AppDatabase::allTables())
            for (const SecondaryIndex& index : table->indexes)
                plain.executeScript(QStringLiteral("DROP INDEX IF EXISTS \"%1\";").arg(index.name));
        made->indexed->connection().executeScript(QStringLiteral("ANALYZE;"));
        plain.executeScript(QStringLiteral("ANALYZE;"));
        return made;
    }();
    return *s;
}

AppDatabase& target(bool indexed) { return indexed ? *shop().indexed : *shop().plain; }

int pick(std::mt19937& random) { return int(random() % std::uint32_t(shop().productIds.size())); }

void BM_Barcode(benchmark::State& state, bool indexed) {
    ProductDao& dao = target(indexed).productDao();
    std::mt19937 random(7);
    for (auto _ : state) benchmark::DoNotOptimize(dao.getProductByBarcode(kVendor, shop().barcodes[pick(random)]));
    state.SetItemsProcessed(state.iterations());
}

void BM_FirstExpiry(benchmark::State& state, bool indexed) {
    ProductDao& dao = target(indexed).productDao();
    std::mt19937 random(11);
    for (auto _ : state) benchmark::DoNotOptimize(dao.getNearestExpiryBatch(kVendor, shop().productIds[pick(random)]));
    state.SetItemsProcessed(state.iterations());
}

void BM_TotalStock(benchmark::State& state, bool indexed) {
    ProductDao& dao = target(indexed).productDao();
    std::mt19937 random(13);
    for (auto _ : state) dao.updateProductTotalStock(kVendor, shop().productIds[pick(random)]);
    state.SetItemsProcessed(state.iterations());
}

// What a bill of ten scanned lines asks of the database per line: the product by its barcode, the
// batch to sell from, and the product's total after the sale, inside the bill's transaction.
void BM_Bill10(benchmark::State& state, bool indexed) {
    AppDatabase& app = target(indexed);
    ProductDao& dao = app.productDao();
    std::mt19937 random(17);
    for (auto _ : state) {
        app.connection().transaction([&] {
            for (int line = 0; line < 10; ++line) {
                const auto product = dao.getProductByBarcode(kVendor, shop().barcodes[pick(random)]);
                if (!product) continue;
                benchmark::DoNotOptimize(dao.getNearestExpiryBatch(kVendor, product->productId));
                dao.updateProductTotalStock(kVendor, product->productId);
            }
        });
    }
    state.SetItemsProcessed(state.iterations());
}

std::vector<ProductsCompanion> catalogueBatch(int round) {
    std::vector<ProductsCompanion> records;
    for (int i = 0; i < 2000; ++i) {
        ProductsCompanion p;
        p.productId = QStringLiteral("W%1-%2").arg(round).arg(i);
        p.vendorId = kVendor;
        p.name = QStringLiteral("Imported %1").arg(i);
        records.push_back(p);
    }
    return records;
}

void BM_UpsertProducts2000(benchmark::State& state) {
    ProductDao& dao = shop().writes->productDao();
    int round = 0;
    for (auto _ : state) dao.upsertProducts(catalogueBatch(round++));
    state.SetItemsProcessed(state.iterations() * 2000);
}

void BM_UpsertProducts2000OneCommitEach(benchmark::State& state) {
    ProductDao& dao = shop().writes->productDao();
    int round = 100000;
    for (auto _ : state)
        for (const ProductsCompanion& record : catalogueBatch(round++)) dao.upsertProduct(record);
    state.SetItemsProcessed(state.iterations() * 2000);
}

void registerAll() {
    for (const bool indexed : {false, true}) {
        const std::string suffix = indexed ? "Indexed" : "Plain";
        benchmark::RegisterBenchmark(("BM_Barcode" + suffix).c_str(), BM_Barcode, indexed)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_FirstExpiry" + suffix).c_str(), BM_FirstExpiry, indexed)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_TotalStock" + suffix).c_str(), BM_TotalStock, indexed)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_Bill10" + suffix).c_str(), BM_Bill10, indexed)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("BM_UpsertProducts2000OneCommitEach", BM_UpsertProducts2000OneCommitEach)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(2);
    benchmark::RegisterBenchmark("BM_UpsertProducts2000", BM_UpsertProducts2000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
}

// The upserts' debug lines would drown the figures.
} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone(); // as the application does at start-up
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--products=", 11) == 0)
            g_products = std::max(1000, std::atoi(argv[i] + 11));
        else
            args.push_back(argv[i]);
    }
    registerAll();
    RateCollector& rates = runBenchmarks(int(args.size()), args.data());

    std::printf("\nAt %d products (two batches each), milliseconds per look-up, and the unindexed time over "
                "the indexed one:\n",
                g_products);
    for (const char* name : {"Barcode", "FirstExpiry", "TotalStock", "Bill10"}) {
        const double plain = rates.value(std::string("BM_") + name + "Plain");
        const double indexed = rates.value(std::string("BM_") + name + "Indexed");
        if (plain <= 0 || indexed <= 0) continue;
        std::printf("  %-12s unindexed %9.3f ms   indexed %7.3f ms   ratio %8.1fx (indexed = %.4f of unindexed)\n",
                    name, 1000.0 / plain, 1000.0 / indexed, indexed / plain, plain / indexed);
    }
    const double batch = rates.value("BM_UpsertProducts2000/");
    const double oneByOne = rates.value("BM_UpsertProducts2000OneCommitEach");
    if (batch > 0 && oneByOne > 0)
        std::printf("  2,000 product upserts: one commit each %.0f ms, upsertProducts %.0f ms, ratio %.1fx\n",
                    2000 * 1000.0 / oneByOne, 2000 * 1000.0 / batch, batch / oneByOne);
    return 0;
}
