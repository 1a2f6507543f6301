// Synced three-line bills applied through the stock reconciler on a copy of each generated shop (the
// small one and the large one at its third year, whose stock ledger holds a row per bill line of
// its history), against raw prepared statements doing the same reads and writes per document (both
// ledger rows of each line's batch, the batch, its new counts, the product's total, the ledger row,
// the queue's marker), one transaction per document, into the same copy in the same run. Each
// document takes one unit from three batches picked at random among those with units to spare.
// Before timing, one document each way must move its batches and write its ledger rows alike.
// Prints both rates at each size, their ratio (goal >= 0.5) and how the reconciler's time per
// document grew from the small shop to the large one.
//
//   bench_stock_reconcile [google benchmark flags]
//   (QUARNO_BENCH_SHOP=small: on a copy of the small shop only)

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/daos/product_search_index.h"
#include "services/inventory/stock_reconciler.h"
#include "utils/local_time_zone.h"

namespace {

void text(sqlite3_stmt* s, int i, const QByteArray& v) {
    sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

bool run(sqlite3_stmt* s) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    // A failure names its statement and the engine's message: the figure alone cannot say which.
    if (rc != SQLITE_DONE)
        std::fprintf(stderr, "%s: %s\n", sqlite3_sql(s), sqlite3_errmsg(sqlite3_db_handle(s)));
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
}

// The reconciler's reads and writes of one document as plain statements, on a connection of their
// own to the copy, synced as the application's.
class RawReconcile : RawShopFile {
public:
    explicit RawReconcile(const QString& path) : RawShopFile(path) {
        ledgerGet = prepare("SELECT applied_delta, applied_amount, last_modified_at FROM stock_ledgers WHERE vendor_id "
                            "= ? AND batch_id = ? AND transaction_id = ?");
        batchGet = prepare("SELECT quantity_available, quantity_sold, quantity_received, product_id FROM "
                           "product_batches WHERE vendor_id = ? AND batch_id = ?");
        batchSet = prepare("UPDATE product_batches SET quantity_available = ?, quantity_sold = ?, is_synced = 0 "
                           "WHERE vendor_id = ? AND batch_id = ?");
        total = prepare("UPDATE products SET total_stock = (SELECT COALESCE(SUM(quantity_available), 0) FROM "
                        "product_batches WHERE vendor_id = ? AND product_id = ? AND status = 'active' AND "
                        "is_deleted = 0) WHERE vendor_id = ? AND product_id = ?");
        ledgerSet = prepare("UPDATE stock_ledgers SET applied_delta = ?, applied_amount = ?, last_modified_at = ?, "
                            "applied_at = ? WHERE vendor_id = ? AND batch_id = ? AND transaction_id = ?");
        ledgerAdd = prepare("INSERT INTO stock_ledgers (batch_id, transaction_id, vendor_id, applied_at, "
                            "last_modified_at, applied_delta, applied_amount) VALUES (?, ?, ?, ?, ?, ?, ?)");
        marker = prepare("DELETE FROM unreconciled_transactions WHERE transaction_id = ? AND entity_type = ? AND "
                         "vendor_id = ?");
        // The write lock first, as the application's writer takes it: a read that began before another
        // connection's write could not become a write and would fail at once.
        begin = prepare("BEGIN IMMEDIATE");
        commit = prepare("COMMIT");
    }

    // Takes one unit from each batch for the document `invoice`, at `nowMs`; false when a statement fails.
    bool apply(const QByteArray& invoice, const std::vector<QByteArray>& batches, qint64 nowMs) {
        const QByteArray vendor = large_shop::vendorId().toUtf8();
        const QByteArray deletedPrefix("DEL_");
        bool ok = run(begin);
        for (const QByteArray& batch : batches) {
            qint64 heldDelta = 0, heldSold = 0;
            bool held = false;
            for (const QByteArray& key : {invoice, deletedPrefix + invoice}) {
                text(ledgerGet, 1, vendor);
                text(ledgerGet, 2, batch);
                text(ledgerGet, 3, key);
                if (sqlite3_step(ledgerGet) == SQLITE_ROW && key == invoice) {
                    held = true;
                    heldDelta = sqlite3_column_int64(ledgerGet, 0);
                    heldSold = qint64(sqlite3_column_double(ledgerGet, 1));
                }
                sqlite3_reset(ledgerGet);
            }
            text(batchGet, 1, vendor);
            text(batchGet, 2, batch);
            if (sqlite3_step(batchGet) != SQLITE_ROW) {
                sqlite3_reset(batchGet);
                ok = false;
                continue;
            }
            const qint64 available = sqlite3_column_int64(batchGet, 0) - heldDelta - 1;
            const qint64 sold = sqlite3_column_int64(batchGet, 1) - heldSold + 1;
            const QByteArray product(reinterpret_cast<const char*>(sqlite3_column_text(batchGet, 3)));
            sqlite3_reset(batchGet);
            sqlite3_bind_int64(batchSet, 1, available);
            sqlite3_bind_int64(batchSet, 2, sold);
            text(batchSet, 3, vendor);
            text(batchSet, 4, batch);
            ok = run(batchSet) && ok;
            text(total, 1, vendor);
            text(total, 2, product);
            text(total, 3, vendor);
            text(total, 4, product);
            ok = run(total) && ok;
            sqlite3_stmt* write = held ? ledgerSet : ledgerAdd;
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
            ok = run(write) && ok;
        }
        text(marker, 1, invoice);
        text(marker, 2, QByteArray("invoice"));
        text(marker, 3, vendor);
        ok = run(marker) && ok;
        return run(commit) && ok;
    }

private:
    sqlite3_stmt *ledgerGet = nullptr, *batchGet = nullptr, *batchSet = nullptr, *total = nullptr, *ledgerSet = nullptr,
                 *ledgerAdd = nullptr, *marker = nullptr, *begin = nullptr, *commit = nullptr;
};

// One shop's copy, its reconciler and the raw statements over it, and the batches the documents take from.
struct Counter {
    const ShopCopy* copy = nullptr;
    std::unique_ptr<AppDatabase> app;
    std::unique_ptr<StockReconciler> reconciler;
    std::unique_ptr<RawReconcile> raw;
    SaleStock sale;
    std::mt19937 random{7};
    qint64 next = 0; // documents so far, both ways: each has its own id and a later time
};

Counter& counterOf(const large_shop::Size& size) {
    static std::map<std::string, std::unique_ptr<Counter>> counters;
    auto& slot = counters[size.label().toStdString()];
    if (slot) return *slot;
    auto c = std::make_unique<Counter>();
    c->copy = &shopCopy(size);
    // A few documents a batch in a whole run, each way: 20 units left keeps every one in bounds.
    c->sale = saleStockOf(c->copy->filePath, 6000, 20, 1);
    c->app = std::make_unique<AppDatabase>(
        large_shop::vendorId(), c->copy->folder, [](const QString&) { return large_shop::passphrase(); },
        [] { return large_shop::now(); });
    c->app->connection();
    // The catalogue search's index loads over the same connection after the opening: not meanwhile.
    c->app->productSearchIndex().waitUntilReady(std::chrono::minutes(5));
    c->reconciler = std::make_unique<StockReconciler>(large_shop::sessionOver(*c->app));
    c->raw = std::make_unique<RawReconcile>(c->copy->filePath);
    slot = std::move(c);
    return *slot;
}

// Three different batches picked at random.
std::vector<const SaleStock::Batch*> pickThree(Counter& c) {
    std::vector<const SaleStock::Batch*> out;
    while (out.size() < 3) {
        const SaleStock::Batch* b = &c.sale.batches[c.random() % c.sale.batches.size()];
        if (std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
    }
    return out;
}

// The document's time: after the shop's history, a millisecond apart.
QDateTime timeOf(qint64 n) { return large_shop::now().addMSecs(n + 1); }

bool reconcileOne(Counter& c, const std::vector<const SaleStock::Batch*>& batches, const QString& id) {
    StockDocument d;
    d.kind = StockDocumentKind::invoice;
    d.id = id;
    d.vendorId = large_shop::vendorId();
    d.lastModifiedAt = timeOf(c.next++);
    for (const SaleStock::Batch* b : batches) d.lines.push_back(StockLine{b->batchId, b->productId, QString(), 1.0});
    return c.reconciler->reconcileItems(*c.app, d);
}

bool rawOne(Counter& c, const std::vector<const SaleStock::Batch*>& batches, const QByteArray& id) {
    std::vector<QByteArray> ids;
    for (const SaleStock::Batch* b : batches) ids.push_back(b->batchId.toUtf8());
    return c.raw->apply(id, ids, timeOf(c.next++).toMSecsSinceEpoch());
}

void BM_Reconciler(benchmark::State& state, const large_shop::Size& size) {
    Counter& c = counterOf(size);
    for (auto _ : state)
        if (!reconcileOne(c, pickThree(c), QStringLiteral("SYNC-INV-%1").arg(c.next))) {
            state.SkipWithError("a document was deferred: a batch ran out");
            break;
        }
    state.SetItemsProcessed(state.iterations());
}

void BM_RawStatements(benchmark::State& state, const large_shop::Size& size) {
    Counter& c = counterOf(size);
    for (auto _ : state)
        if (!rawOne(c, pickThree(c), "RAW-INV-" + QByteArray::number(c.next))) {
            state.SkipWithError("a raw statement failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
}

// What a document left: per batch its counts against before, its ledger row, and whether its
// product's total is its active batches' sum.
QStringList footprintOf(Counter& c, const std::vector<const SaleStock::Batch*>& batches, const QString& id,
                        const std::vector<std::pair<qint64, qint64>>& before) {
    Database& db = c.app->connection();
    const QString vendor = large_shop::vendorId();
    QStringList out;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const QString& batch = batches[i]->batchId;
        const auto counts = db.query(QStringLiteral("SELECT quantity_available, quantity_sold FROM product_batches "
                                                    "WHERE vendor_id = ? AND batch_id = ?"),
                                     {vendor, batch});
        const auto ledger = db.query(QStringLiteral("SELECT applied_delta, applied_amount FROM stock_ledgers WHERE "
                                                    "vendor_id = ? AND batch_id = ? AND transaction_id = ?"),
                                     {vendor, batch, id});
        const auto total = db.query(
            QStringLiteral("SELECT p.total_stock = (SELECT COALESCE(SUM(quantity_available), 0) FROM product_batches "
                           "WHERE vendor_id = p.vendor_id AND product_id = p.product_id AND status = 'active' AND "
                           "is_deleted = 0) FROM products p WHERE p.vendor_id = ? AND p.product_id = ?"),
            {vendor, batches[i]->productId});
        if (counts.empty() || ledger.size() != 1 || total.empty())
            throw std::runtime_error("a row of document " + id.toStdString() + " is missing");
        out << QStringLiteral("available %1, sold %2, ledger %3/%4, total %5")
                   .arg(counts[0].at(0).integer() - before[i].first)
                   .arg(counts[0].at(1).integer() - before[i].second)
                   .arg(ledger[0].at(0).toText(), ledger[0].at(1).toText(),
                        total[0].at(0).integer() ? QStringLiteral("summed") : QStringLiteral("STALE"));
    }
    return out;
}

std::vector<std::pair<qint64, qint64>> countsOf(Counter& c, const std::vector<const SaleStock::Batch*>& batches) {
    std::vector<std::pair<qint64, qint64>> out;
    for (const SaleStock::Batch* b : batches) {
        const auto row = c.app->connection().query(
            QStringLiteral("SELECT quantity_available, quantity_sold FROM product_batches WHERE vendor_id = ? AND "
                           "batch_id = ?"),
            {large_shop::vendorId(), b->batchId});
        if (row.empty()) throw std::runtime_error("no batch " + b->batchId.toStdString());
        out.emplace_back(row[0].at(0).integer(), row[0].at(1).integer());
    }
    return out;
}

// The raw statements must do what the reconciler does, or the ratio compares unlike work.
void checkSameRows(const large_shop::Size& size) {
    Counter& c = counterOf(size);
    const auto serviceBatches = pickThree(c);
    const auto serviceBefore = countsOf(c, serviceBatches);
    const QString serviceId = QStringLiteral("CHECK-SYNC-INV");
    if (!reconcileOne(c, serviceBatches, serviceId)) throw std::runtime_error("the reconciler deferred a document");
    const auto rawBatches = pickThree(c);
    const auto rawBefore = countsOf(c, rawBatches);
    const QByteArray rawId = "CHECK-RAW-INV";
    if (!rawOne(c, rawBatches, rawId)) throw std::runtime_error("the raw document was not written");
    const QStringList service = footprintOf(c, serviceBatches, serviceId, serviceBefore);
    const QStringList raw = footprintOf(c, rawBatches, QString::fromUtf8(rawId), rawBefore);
    if (service != raw)
        throw std::runtime_error("the raw document differs from the reconciler's:\n  " +
                                 service.join(QStringLiteral("\n  ")).toStdString() + "\nraw:\n  " +
                                 raw.join(QStringLiteral("\n  ")).toStdString());
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();   // as the application does at start-up
    quietDebugMessages(); // the reconciler's debug lines would drown the figures
    QCoreApplication app(argc, argv);
    if (!checkEverySize(checkSameRows)) return 1;
    // The raw and the reconciler's rounds take turns, so that a change in the machine's load meanwhile
    // falls on both alike.
    for (const large_shop::Size& size : benchSizes())
        for (int round = 0; round < kRepetitions; ++round) {
            registerRound("BM_RawStatements", size, round, [size](benchmark::State& s) { BM_RawStatements(s, size); });
            registerRound("BM_Reconciler", size, round, [size](benchmark::State& s) { BM_Reconciler(s, size); });
        }
    RateCollector& rates = runBenchmarks(argc, argv);
    std::printf("\nSynced three-line bills reconciled per second (medians of %d runs, in turns), on a copy of each "
                "shop:\n",
                kRepetitions);
    Growth growth;
    for (const large_shop::Size& size : benchSizes()) {
        const std::string label = size.label().toStdString();
        const double raw = medianOfRounds(rates, "BM_RawStatements/" + label);
        const double layer = medianOfRounds(rates, "BM_Reconciler/" + label);
        std::printf("  %-5s shop: reconciler %.0f, raw prepared statements %.0f, ratio %.2f (goal >= 0.50)\n",
                    label.c_str(), layer, raw, raw > 0 ? layer / raw : 0.0);
        const double ms = layer > 0 ? 1000.0 / layer : 0.0;
        growth.add(ms);
    }
    growth.print("growth of a document's time");
    printShops();
    return 0;
}
