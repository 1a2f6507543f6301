// The counter's per-line look-ups on a copy of each generated shop (the small one and the large one
// at its third year; both hold the whole catalogue of 300,000 products and 600,000 batches): the
// barcode look-up, the first-expiry batch, the total-stock recompute and the look-ups of a 10-line
// bill, with the catalogue tables' secondary indexes against the same copy with those indexes
// dropped, in the same run (the look-ups read only the products and their batches, so only their
// indexes go; the unindexed bill is reckoned as ten of its line's three unindexed look-ups). Also a catalogue batch of 2,000 product upserts written by upsertProducts (one
// transaction) against the same records upserted one by one (one commit each), into the same copy.
// Prints each figure at both sizes (wall-clock time: commits wait for the disk), the unindexed time
// over the indexed one, and how the indexed time grew from the small shop to the large one.
//
//   bench_counter_lookups [google benchmark flags]
//   (QUARNO_BENCH_SHOP=small: on a copy of the small shop only)

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/daos/product_search_index.h"
#include "database/tables/catalogue_tables.h"
#include "utils/local_time_zone.h"

namespace {

// Products spread over the catalogue that the look-ups pick from.
constexpr int kSample = 20000;

struct Shop {
    const ShopCopy* copy = nullptr;
    std::unique_ptr<AppDatabase> app;
    std::vector<QString> productIds;
    std::vector<QString> barcodes;
    bool indexed = true; // as the opening leaves it
    int upsertRound = 0;
};

// Every 13th product by row that has a barcode, read plainly from the copy.
void sampleProducts(Shop& shop) {
    sqlite3* db = openShopFile(shop.copy->filePath, ShopFileAccess::reader);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT product_id, barcode FROM products WHERE vendor_id = ? AND is_deleted = 0 AND "
                       "barcode IS NOT NULL AND barcode <> '' AND rowid % 13 = 0 LIMIT ?",
                       -1, &s, nullptr);
    const QByteArray vendor = large_shop::vendorId().toUtf8();
    sqlite3_bind_text(s, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 2, kSample);
    const auto text = [s](int col) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                                 sqlite3_column_bytes(s, col));
    };
    while (sqlite3_step(s) == SQLITE_ROW) {
        shop.productIds.push_back(text(0));
        shop.barcodes.push_back(text(1));
    }
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    if (shop.productIds.size() < 1000) throw std::runtime_error("the shop has too few products with a barcode");
}

Shop& shopOf(const large_shop::Size& size) {
    static std::map<std::string, std::unique_ptr<Shop>> shops;
    auto& slot = shops[size.label().toStdString()];
    if (slot) return *slot;
    auto shop = std::make_unique<Shop>();
    shop->copy = &shopCopy(size);
    sampleProducts(*shop);
    shop->app = std::make_unique<AppDatabase>(
        large_shop::vendorId(), shop->copy->folder, [](const QString&) { return large_shop::passphrase(); },
        [] { return large_shop::now(); });
    shop->app->connection();
    // The catalogue search's index loads over the same connection after the opening: not meanwhile.
    shop->app->productSearchIndex().waitUntilReady(std::chrono::minutes(5));
    slot = std::move(shop);
    return *slot;
}

// Drops or makes again the secondary indexes of the tables the look-ups read.
void indexAs(Shop& shop, bool indexed) {
    if (shop.indexed == indexed) return;
    Database& db = shop.app->connection();
    for (const TableSchema* table : {&ProductRow::schema(), &ProductBatchRow::schema()}) {
        if (indexed)
            for (const QString& statement : table->createIndexStatements()) db.executeScript(statement);
        else
            for (const SecondaryIndex& index : table->indexes)
                db.executeScript(QStringLiteral("DROP INDEX IF EXISTS \"%1\";").arg(index.name));
    }
    shop.indexed = indexed;
}

std::size_t pick(const Shop& shop, std::mt19937& random) { return random() % shop.productIds.size(); }

void BM_Barcode(benchmark::State& state, Shop& shop) {
    ProductDao& dao = shop.app->productDao();
    std::mt19937 random(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(dao.getProductByBarcode(large_shop::vendorId(), shop.barcodes[pick(shop, random)]));
    state.SetItemsProcessed(state.iterations());
}

void BM_FirstExpiry(benchmark::State& state, Shop& shop) {
    ProductDao& dao = shop.app->productDao();
    std::mt19937 random(11);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            dao.getNearestExpiryBatch(large_shop::vendorId(), shop.productIds[pick(shop, random)]));
    state.SetItemsProcessed(state.iterations());
}

void BM_TotalStock(benchmark::State& state, Shop& shop) {
    ProductDao& dao = shop.app->productDao();
    std::mt19937 random(13);
    for (auto _ : state) dao.updateProductTotalStock(large_shop::vendorId(), shop.productIds[pick(shop, random)]);
    state.SetItemsProcessed(state.iterations());
}

// What a bill of ten scanned lines asks of the database per line: the product by its barcode, the
// batch to sell from, and the product's total after the sale, inside the bill's transaction.
void BM_Bill10(benchmark::State& state, Shop& shop) {
    ProductDao& dao = shop.app->productDao();
    std::mt19937 random(17);
    for (auto _ : state) {
        shop.app->connection().transaction([&] {
            for (int line = 0; line < 10; ++line) {
                const auto product = dao.getProductByBarcode(large_shop::vendorId(), shop.barcodes[pick(shop, random)]);
                if (!product) continue;
                benchmark::DoNotOptimize(dao.getNearestExpiryBatch(large_shop::vendorId(), product->productId));
                dao.updateProductTotalStock(large_shop::vendorId(), product->productId);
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
        p.vendorId = large_shop::vendorId();
        p.name = QStringLiteral("Imported %1").arg(i);
        records.push_back(p);
    }
    return records;
}

void BM_UpsertProducts2000(benchmark::State& state, Shop& shop) {
    ProductDao& dao = shop.app->productDao();
    for (auto _ : state) dao.upsertProducts(catalogueBatch(shop.upsertRound++));
    state.SetItemsProcessed(state.iterations() * 2000);
}

void BM_UpsertProducts2000OneCommitEach(benchmark::State& state, Shop& shop) {
    ProductDao& dao = shop.app->productDao();
    for (auto _ : state)
        for (const ProductsCompanion& record : catalogueBatch(shop.upsertRound++)) dao.upsertProduct(record);
    state.SetItemsProcessed(state.iterations() * 2000);
}

const char* const kLookUps[] = {"Barcode", "FirstExpiry", "TotalStock", "Bill10"};

void registerAll() {
    using Run = void (*)(benchmark::State&, Shop&);
    const Run runs[] = {BM_Barcode, BM_FirstExpiry, BM_TotalStock, BM_Bill10};
    for (const large_shop::Size& size : benchSizes()) {
        const std::string label = size.label().toStdString();
        // The unindexed runs first, so that the indexes are dropped and made again once per shop.
        for (const bool indexed : {false, true})
            for (int i = 0; i < 4; ++i) {
                // Unindexed, a bill is ten times its line's three look-ups, each seconds long and timed
                // above; timing it again would add two and a half minutes to the run and tell nothing.
                if (!indexed && runs[i] == BM_Bill10) continue;
                const std::string name =
                    std::string("BM_") + kLookUps[i] + (indexed ? "Indexed" : "Plain") + "/" + label;
                benchmark::RegisterBenchmark(name.c_str(),
                                             [size, indexed, run = runs[i]](benchmark::State& state) {
                                                 Shop& shop = shopOf(size);
                                                 indexAs(shop, indexed);
                                                 run(state, shop);
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        benchmark::RegisterBenchmark(
            ("BM_UpsertProducts2000OneCommitEach/" + label).c_str(),
            [size](benchmark::State& state) { BM_UpsertProducts2000OneCommitEach(state, shopOf(size)); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
        benchmark::RegisterBenchmark(("BM_UpsertProducts2000/" + label).c_str(),
                                     [size](benchmark::State& state) { BM_UpsertProducts2000(state, shopOf(size)); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
    }
}

// The unindexed bill's rate from its line's three unindexed look-ups, ten lines of them.
double unindexedBill(const RateCollector& rates, const std::string& label) {
    double lineMs = 0;
    for (const char* part : {"Barcode", "FirstExpiry", "TotalStock"}) {
        const double rate = rates.value(std::string("BM_") + part + "Plain/" + label);
        if (rate <= 0) return 0;
        lineMs += 1000.0 / rate;
    }
    return 1000.0 / (10 * lineMs);
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();   // as the application does at start-up
    quietDebugMessages(); // the upserts' debug lines would drown the figures
    QCoreApplication app(argc, argv);
    if (!checkEverySize([](const large_shop::Size& size) { shopOf(size); })) return 1;
    registerAll();
    RateCollector& rates = runBenchmarks(argc, argv);

    std::printf("\nMilliseconds per look-up on each shop's copy, and the unindexed time over the indexed one:\n");
    for (const char* name : kLookUps) {
        Growth growth;
        for (const large_shop::Size& size : benchSizes()) {
            const std::string label = size.label().toStdString();
            const bool bill = std::string(name) == "Bill10";
            const double plain = bill ? unindexedBill(rates, label) : rates.value(std::string("BM_") + name + "Plain/" + label);
            const double indexed = rates.value(std::string("BM_") + name + "Indexed/" + label);
            if (plain <= 0 || indexed <= 0) continue;
            std::printf("  %-12s %-5s shop: unindexed %9.3f ms%s indexed %7.3f ms   ratio %8.1fx\n", name,
                        label.c_str(), 1000.0 / plain, bill ? " (10 lines' look-ups)" : "  ", 1000.0 / indexed,
                        indexed / plain);
            growth.add(1000.0 / indexed);
        }
        growth.print(QStringLiteral("%1 growth of the indexed time").arg(QLatin1String(name), -12).toStdString());
    }
    for (const large_shop::Size& size : benchSizes()) {
        const std::string label = size.label().toStdString();
        const double batch = rates.value("BM_UpsertProducts2000/" + label);
        const double oneByOne = rates.value("BM_UpsertProducts2000OneCommitEach/" + label);
        if (batch > 0 && oneByOne > 0)
            std::printf("  2,000 product upserts, %-5s shop: one commit each %.0f ms, upsertProducts %.0f ms, ratio "
                        "%.1fx\n",
                        label.c_str(), 2000 * 1000.0 / oneByOne, 2000 * 1000.0 / batch, batch / oneByOne);
    }
    printShops();
    return 0;
}
