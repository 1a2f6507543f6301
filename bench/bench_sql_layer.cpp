// Rows per second written through the typed SQL layer against raw prepared inserts of the same rows,
// each batch in one transaction on the same keyed database.

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

#include "bench_support.h"
#include "database/core/table_impl.h"
#include "database/core/table_ops.h"
#include "utils/local_time_zone.h"

// One list feeds both macros below, so the declared and the defined columns cannot drift apart.
// sale_id is UNIQUE, which is why every inserted row needs a number not used before.
#define BENCH_COLUMNS_SALES(X)                                                                                         \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(saleId, "sale_id", TextCol, nullptr, "UNIQUE")                                                                   \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(productName, "product_name", TextCol, "''", nullptr)                                                             \
    X(quantity, "quantity", IntCol, "0", nullptr)                                                                      \
    X(price, "price", RealCol, "0.0", nullptr)                                                                         \
    X(discount, "discount", NullableRealCol, nullptr, nullptr)                                                         \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)

QUARNO_DECLARE_TABLE(BenchSalesTable, BenchSaleRow, BenchSalesCompanion, BENCH_COLUMNS_SALES, (), ())
QUARNO_DEFINE_TABLE(BenchSalesTable, BenchSaleRow, BenchSalesCompanion, "BenchSales", "bench_sales",
                    BENCH_COLUMNS_SALES)

namespace {

constexpr int kRowsPerBatch = 2000;

// The table both sides write to. Members are destroyed in reverse order, so the database goes
// before the temporary folder that holds its file.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    // Number of the next row, carried on across batches, iterations and benchmarks. Starting again
    // at 0 in a later benchmark would repeat "S-0" and break the UNIQUE sale_id.
    qint64 next = 0;
    Fixture() {
        db = Database::open(dir.filePath(QStringLiteral("bench.sqlite")),
                            QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"));
        db->executeScript(BenchSaleRow::schema().createStatement());
    }
};

// Made on first use and kept until the program exits, so all the benchmarks add to one growing
// table.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_LayerInsert(benchmark::State& state) {
    Fixture& f = fixture();
    // Read once, outside the timed loop, so the clock's cost is not counted per row.
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        f.db->transaction([&] {
            for (int i = 0; i < kRowsPerBatch; ++i) {
                const qint64 n = f.next++;
                // Filling the companion is timed along with the insert, as it is part of what a
                // caller of the layer pays.
                BenchSalesCompanion c;
                c.saleId = QStringLiteral("S-%1").arg(n);
                c.vendorId = QStringLiteral("V1");
                c.productName = QStringLiteral("Paracetamol 500mg strip");
                // Runs through 1 to 7: row 0 gets 1, row 13 gets 7. The raw side uses the same
                // formulas, so both write like rows.
                c.quantity = qint64(n % 7 + 1);
                c.price = 12.5 + double(n % 100);
                // Every third row has a discount: row 3 gets 1.5, row 4 none.
                c.discount = std::optional<double>(n % 3 == 0 ? std::optional<double>(1.5) : std::nullopt);
                c.isSynced = false;
                c.createdAt = now;
                c.lastModifiedAt = now;
                sql::insert(*f.db, c);
            }
        });
    }
    state.SetItemsProcessed(state.iterations() * kRowsPerBatch);
}

void BM_RawInsert(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* raw = nullptr;
    // A second connection beside the fixture's. Each side commits its batch before the other
    // starts, so neither waits on the other's write lock.
    sqlite3_open_v2(f.db->path().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // The key has to come before anything that reads the file; the prepare below already needs the
    // schema.
    sqlite3_exec(raw, "PRAGMA key = '00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff';", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    const char* sqlText =
        "INSERT INTO \"bench_sales\" (\"sale_id\", \"vendor_id\", \"product_name\", \"quantity\", \"price\", "
        "\"discount\", \"is_synced\", \"created_at\", \"last_modified_at\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // The same column list as the layer writes; a NULL discount is left out there, bound NULL here.
    if (sqlite3_prepare_v2(raw, sqlText, -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(raw));
        return;
    }
    const qint64 nowMs = QDateTime::currentDateTime().toMSecsSinceEpoch();
    for (auto _ : state) {
        sqlite3_exec(raw, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRowsPerBatch; ++i) {
            const qint64 n = f.next++;
            // The strings are built and converted inside the loop, so the raw side also pays for
            // making its values.
            const QByteArray id = QStringLiteral("S-%1").arg(n).toUtf8();
            const QByteArray vendor = QStringLiteral("V1").toUtf8();
            const QByteArray name = QStringLiteral("Paracetamol 500mg strip").toUtf8();
            // SQLITE_TRANSIENT has SQLite copy the bytes. A reset keeps old bindings, so every
            // parameter is bound anew for each row: without the NULL, row 4 would inherit row 3's
            // discount of 1.5.
            sqlite3_bind_text(stmt, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(stmt, 4, n % 7 + 1);
            sqlite3_bind_double(stmt, 5, 12.5 + double(n % 100));
            if (n % 3 == 0)
                sqlite3_bind_double(stmt, 6, 1.5);
            else
                sqlite3_bind_null(stmt, 6);
            sqlite3_bind_int64(stmt, 7, 0);
            sqlite3_bind_int64(stmt, 8, nowMs);
            sqlite3_bind_int64(stmt, 9, nowMs);
            sqlite3_step(stmt);
            // A stepped statement must be reset before it can be bound again.
            sqlite3_reset(stmt);
        }
        // The commit falls within the timing, as it does for the layer's transaction.
        sqlite3_exec(raw, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(raw);
    state.SetItemsProcessed(state.iterations() * kRowsPerBatch);
}

// Run in the order registered, raw writes before and after the layer's, since the table grows
// throughout.
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LayerInsert)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Name("BM_RawInsert_again");

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone(); // as the application does at start-up
    QCoreApplication app(argc, argv);
    RateCollector& rates = runBenchmarks(argc, argv);
    const double layer = rates.value("BM_LayerInsert");
    // The faster raw run is the yardstick: with raw rates of 100,000 and 120,000, a layer rate of
    // 90,000 gives 0.75, not 0.90.
    const double raw = std::max(rates.value("BM_RawInsert"), rates.value("BM_RawInsert_again"));
    std::printf("\nrows/s through the layer: %.0f, raw prepared inserts: %.0f\n", layer, raw);
    // The target is only printed; missing it does not change the exit code.
    std::printf("layer/raw ratio: %.2f (target >= 0.70)\n", raw > 0 ? layer / raw : 0.0);
    return 0;
}
