// The stock recalculation ("Recalculate Stock") on each generated shop (the small one and the large
// one at its third year), whose figures are all consistent, against one aggregate SQL statement
// that derives every batch's availability from the same tables (bills, sales and purchase returns,
// damage), on the same file in the same run. The recalculation runs inside a transaction that is
// then rolled back, so the cached shop keeps whatever it might correct. Outside the timing the two
// are compared once per shop: the statement's figure of every batch is its stored availability, and
// the recalculation corrects nothing. Prints both times at each size, their ratio (goal <= 3) and
// how the recalculation's time grew from the small shop to the large one.
//
//   bench_stock_heal [google benchmark flags]
//   (QUARNO_BENCH_SHOP=small: on the small shop only)

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

#include "bench_support.h"
#include "database/app_database.h"
#include "models/enums.h"
#include "models/stored_enum.h"
#include "services/inventory/stock_maintenance_service.h"
#include "utils/local_time_zone.h"

namespace {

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

// The statement prepared on the shop's own read-only connection.
class Derivation {
public:
    explicit Derivation(sqlite3* db) {
        if (sqlite3_prepare_v2(db, kDerivation, -1, &m_derive, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("preparing the derivation failed: ") + sqlite3_errmsg(db));
        const QByteArray vendor = large_shop::vendorId().toUtf8();
        sqlite3_bind_text(m_derive, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
        int i = 2;
        for (InvoiceStatus s : {InvoiceStatus::completed, InvoiceStatus::delivered, InvoiceStatus::partiallyReturned,
                                InvoiceStatus::returned})
            sqlite3_bind_int(m_derive, i++, storedEnumIndex(s));
    }
    ~Derivation() { sqlite3_finalize(m_derive); }
    Derivation(const Derivation&) = delete;
    Derivation& operator=(const Derivation&) = delete;

    struct Outcome {
        qint64 batches = 0;
        qint64 differing = 0; // batches whose derived figure is not the stored one
        bool done = false;
    };
    // Steps the statement through.
    Outcome run() {
        Outcome out;
        int rc;
        while ((rc = sqlite3_step(m_derive)) == SQLITE_ROW) {
            ++out.batches;
            if (sqlite3_column_int64(m_derive, 1) != sqlite3_column_int64(m_derive, 2)) ++out.differing;
        }
        sqlite3_reset(m_derive);
        out.done = rc == SQLITE_DONE;
        return out;
    }

private:
    sqlite3_stmt* m_derive = nullptr;
};

struct Heal {
    std::unique_ptr<StockMaintenanceService> service;
    std::unique_ptr<Derivation> derivation;
};

Heal& healOf(OpenShop& shop) {
    static std::map<OpenShop*, std::unique_ptr<Heal>> made;
    auto& slot = made[&shop];
    if (!slot) {
        slot = std::make_unique<Heal>();
        slot->service = std::make_unique<StockMaintenanceService>(shop.session);
        slot->derivation = std::make_unique<Derivation>(shop.raw);
    }
    return *slot;
}

struct Undo {};

// One recalculation, rolled back with everything it corrected.
StockHealResult healAndUndo(OpenShop& shop) {
    StockHealResult result;
    try {
        shop.app->connection().transaction([&] {
            result = healOf(shop).service->healStockConsistency();
            throw Undo{};
        });
    } catch (const Undo&) {
    }
    return result;
}

void BM_RawStatement(benchmark::State& state, OpenShop& shop) {
    Derivation& derivation = *healOf(shop).derivation;
    for (auto _ : state) benchmark::DoNotOptimize(derivation.run());
}

void BM_StockHeal(benchmark::State& state, OpenShop& shop) {
    for (auto _ : state) benchmark::DoNotOptimize(healAndUndo(shop));
}

// The two agree on the shop, outside the timing.
void checkAgreement(const large_shop::Size& size) {
    OpenShop& shop = openShop(size);
    const StockHealResult healed = healAndUndo(shop);
    const Derivation::Outcome derived = healOf(shop).derivation->run();
    std::printf(
        "%s shop: the statement finds %lld of %lld batches off their stored figure; the recalculation "
        "corrected %lld/%lld/%lld, deferred %lld\n",
        qPrintable(size.label()), static_cast<long long>(derived.differing), static_cast<long long>(derived.batches),
        static_cast<long long>(healed.availabilityCorrected), static_cast<long long>(healed.reservationsCorrected),
        static_cast<long long>(healed.productTotalsCorrected), static_cast<long long>(healed.availabilityDeferred));
    if (!derived.done || derived.batches == 0 || derived.differing != 0 || !(healed == StockHealResult{}))
        throw std::runtime_error("the recalculation and the statement disagree on the " + size.label().toStdString() +
                                 " shop");
}

} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();   // as the application does at start-up
    quietDebugMessages(); // the recalculation's debug lines would drown the figures
    QCoreApplication app(argc, argv);
    if (!checkEverySize(checkAgreement)) return 1;
    // A run reads every bill line of the shop: seconds on the large one, so three runs each.
    registerPerSize("BM_RawStatement", BM_RawStatement, 3);
    registerPerSize("BM_StockHeal", BM_StockHeal, 3);
    RateCollector& rates = runBenchmarks(argc, argv);
    std::printf("\n");
    printPerSize(rates, "The stock recalculation against one aggregate statement deriving every batch", "BM_StockHeal",
                 "BM_RawStatement", 3.0, 0);
    printShops();
    return 0;
}
