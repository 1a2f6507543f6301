// The stock recalculation ("Recalculate Stock") on each generated shop (the small one and the large
// one at its third year), whose figures are all consistent, against one aggregate SQL statement
// that derives every batch's availability from the same tables (bills, sales and purchase returns,
// damage), on the same file in the same run. Both run on a copy of the shop (the one the counter
// below bills into, afterwards), the recalculation as the settings screen runs it: its reads on
// the readers beside the writer, then its short write, committed. Every timed run of each is
// checked: the statement's figure of every batch is its stored availability, and the recalculation
// corrects nothing (else the figure fails and the program ends with 1). Prints both times at each
// size, their ratio (goal <= 3) and how the recalculation's time grew from the small shop to the
// large one.
//
// Then the counter during a recalculation: completed three-line bills through
// InvoiceService::createInvoice on a copy of each shop, one started every --pace-ms (a busy
// counter's steady pace, not bills queued back to back), first with nothing else running, then
// while another thread of the same counter runs the recalculation (committed, over the same shop
// handle, its reads on its own reader threads) again and again: the recalculations begin once the
// first of these bills has committed and follow one another until --bills were completed, so at
// least one whole recalculation lies among the bills, which end a second after the last one. The
// idle bills are taken half before these and half after, pooled, so that the machine's moment
// weighs on both alike. Each bill is timed on its own, from its start to its commit; prints the bills' median and
// 99th-percentile times both ways, their ratios (goal: the p99 during the recalculation at most 2x
// the idle one), the worst bill and how many recalculations finished meanwhile.
//
//   bench_stock_heal [--bills=N] [--pace-ms=N] [google benchmark flags]
//   (QUARNO_BENCH_SHOP=small: on the small shop only)

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>

#include "bench_support.h"
#include "database/app_database.h"
#include "models/enums.h"
#include "models/stored_enum.h"
#include "services/billing/invoice_service.h"
#include "services/inventory/stock_maintenance_service.h"
#include "services/statutory/statutory_tables.h"
#include "utils/local_time_zone.h"
#include "utils/money.h"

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

// On a shop's copy: the recalculation as the settings screen's worker runs it (committed, its
// reads on the readers beside the writer), and the statement on a read-only connection of the
// engine to the same copy. The copy is the one the counter below bills into, after these ran.
struct Heal {
    std::unique_ptr<StockMaintenanceService> service;
    sqlite3* raw = nullptr;
    std::unique_ptr<Derivation> derivation;
    // What the timed runs found, for the comparison of the two.
    std::optional<Derivation::Outcome> derived;
    std::optional<StockHealResult> healed;
    ~Heal() {
        derivation.reset();
        if (raw) sqlite3_close_v2(raw);
    }
};

Heal& healOf(const large_shop::Size& size);

bool agrees(const Derivation::Outcome& o) { return o.done && o.batches > 0 && o.differing == 0; }

void BM_RawStatement(benchmark::State& state, const large_shop::Size& size) {
    Heal& heal = healOf(size);
    for (auto _ : state) {
        const Derivation::Outcome out = heal.derivation->run();
        if (!heal.derived || agrees(*heal.derived)) heal.derived = out;
    }
    if (!agrees(*heal.derived)) state.SkipWithError("the statement finds batches off their stored figure");
}

void BM_StockHeal(benchmark::State& state, const large_shop::Size& size) {
    Heal& heal = healOf(size);
    for (auto _ : state) {
        const StockHealResult out = heal.service->healStockConsistency();
        if (!heal.healed || *heal.healed == StockHealResult{}) heal.healed = out;
    }
    if (!(*heal.healed == StockHealResult{})) state.SkipWithError("the recalculation corrected the consistent copy");
}

// ---- the counter during a recalculation ----

int g_bills = 300;
int g_paceMs = 20;
constexpr int kWarmUpBills = 30;
// However long a recalculation takes, the bills during it stop here.
constexpr int kMostBillsPerRun = 20000;
// The bills after the last recalculation: a second's worth at the pace.
int tailBills() { return std::max(1, 1000 / g_paceMs); }

// One shop's copy with the services the sales screen bills through, and the recalculation over the
// same handle, as the settings screen's worker would run it.
struct Counter : BillingServices {
    SaleStock sale;
    std::unique_ptr<StockMaintenanceService> heal;
    int next = 0;
    std::vector<double> idle, healing;
    int heals = 0;
    StockHealResult lastHeal;
};

Counter& counterOf(const large_shop::Size& size);

// Each shop's, by its label, made by the first figure that needs it.
std::map<std::string, std::unique_ptr<Heal>>& heals() {
    // Left to the end of the process: the shop handles outlive the statics they close through.
    static auto& made = *new std::map<std::string, std::unique_ptr<Heal>>;
    return made;
}

Heal& healOf(const large_shop::Size& size) {
    auto& slot = heals()[size.label().toStdString()];
    if (slot) return *slot;
    Counter& c = counterOf(size);
    auto heal = std::make_unique<Heal>();
    heal->service = std::make_unique<StockMaintenanceService>(c.session);
    heal->raw = openShopFile(shopCopy(size).filePath, ShopFileAccess::reader);
    heal->derivation = std::make_unique<Derivation>(heal->raw);
    slot = std::move(heal);
    return *slot;
}

// The two agree on the copy, as every timed run of each found it: the statement finds every batch
// at its stored figure, and the recalculation corrects nothing. False where either disagreed.
bool printAgreement() {
    bool all = true;
    for (const large_shop::Size& size : benchSizes()) {
        const auto made = heals().find(size.label().toStdString());
        if (made == heals().end() || !made->second || !made->second->derived || !made->second->healed) continue;
        const Heal& heal = *made->second;
        const Derivation::Outcome& derived = *heal.derived;
        const StockHealResult& healed = *heal.healed;
        std::printf("%s shop: the statement finds %lld of %lld batches off their stored figure; the recalculation "
                    "corrected %lld/%lld/%lld, deferred %lld\n",
                    qPrintable(size.label()), static_cast<long long>(derived.differing),
                    static_cast<long long>(derived.batches), static_cast<long long>(healed.availabilityCorrected),
                    static_cast<long long>(healed.reservationsCorrected),
                    static_cast<long long>(healed.productTotalsCorrected),
                    static_cast<long long>(healed.availabilityDeferred));
        all = all && agrees(derived) && healed == StockHealResult{};
    }
    return all;
}

// Each shop's, by its label, made by the first figure that bills into it.
std::map<std::string, std::unique_ptr<Counter>>& counters() {
    static auto& made = *new std::map<std::string, std::unique_ptr<Counter>>;
    return made;
}

Counter& counterOf(const large_shop::Size& size) {
    auto& slot = counters()[size.label().toStdString()];
    if (slot) return *slot;
    auto c = std::make_unique<Counter>();
    const ShopCopy& copy = shopCopy(size);
    c->sale = saleStockOf(copy.filePath, 6000, 20, 200);
    // Only what may still be billed on the shop's day: a product at a rate no longer in force is refused.
    std::erase_if(c->sale.batches, [](const SaleStock::Batch& b) {
        return !statutory::isGstRateInForce(b.gstRate, large_shop::now().date());
    });
    if (c->sale.batches.size() < 100) throw std::runtime_error("too few batches to bill from");
    c->openOver(copy.folder);
    c->heal = std::make_unique<StockMaintenanceService>(c->session);
    slot = std::move(c);
    return *slot;
}

// Bill i: one unit from each of three batches, a customer, half of it paid in cash.
InvoiceService::NewInvoice billOf(const Counter& c, int i) {
    InvoiceService::NewInvoice b;
    const auto& [customerId, customerName] = c.sale.customers[std::size_t(i) % c.sale.customers.size()];
    b.customerId = customerId;
    b.customerName = customerName;
    BillTotals totals;
    for (int l = 0; l < 3; ++l) {
        const SaleStock::Batch& st = c.sale.batches[std::size_t(i * 3 + l) % c.sale.batches.size()];
        InvoiceLineItem line = oneUnitLine(st, QStringLiteral("HEAL-BILL-%1-L%2").arg(i).arg(l));
        totals.addLine(line.amount, line.cgst, line.sgst, line.igst, line.discount);
        b.items.push_back(std::move(line));
    }
    b.status = InvoiceStatus::completed;
    b.paymentMode = QStringLiteral("Cash");
    b.paidAmount = Money::fromPaise(totals.total().paise() / 200 * 100).rupees();
    return b;
}

// Bills started one every --pace-ms until `enough()` says so, each timed from its start to its
// commit; a bill that overruns its slot starts the next one at once, and the pace goes on from there.
// `afterFirst` runs once the first timed bill has committed.
void billAtPace(Counter& c, std::vector<double>& times, const std::function<bool()>& enough,
                const std::function<void()>& afterFirst = {}) {
    using Clock = std::chrono::steady_clock;
    for (int w = 0; w < kWarmUpBills && c.next < kWarmUpBills; ++w) c.invoices->createInvoice(billOf(c, c.next++));
    const auto pace = std::chrono::milliseconds(g_paceMs);
    Clock::time_point slot = Clock::now();
    while (!enough()) {
        std::this_thread::sleep_until(slot);
        const Clock::time_point start = Clock::now();
        c.invoices->createInvoice(billOf(c, c.next++));
        const Clock::time_point end = Clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        slot = std::max(slot + pace, end);
        if (afterFirst && times.size() == 1) afterFirst();
    }
}

// The idle bills in two halves, one before the bills during the recalculation and one after,
// pooled: the machine's moment then weighs on both sides alike.
void billsIdle(benchmark::State& state, const large_shop::Size& size, bool after) {
    Counter& c = counterOf(size);
    for (auto _ : state) {
        if (!after) c.idle.clear();
        const int until = after ? g_bills : g_bills / 2;
        billAtPace(c, c.idle, [&] { return int(c.idle.size()) >= until; });
    }
    state.counters["bills"] = double(c.idle.size());
}
void billsIdleBefore(benchmark::State& state, const large_shop::Size& size) { billsIdle(state, size, false); }
void billsIdleAfter(benchmark::State& state, const large_shop::Size& size) { billsIdle(state, size, true); }

void billsDuringRecalculation(benchmark::State& state, const large_shop::Size& size) {
    Counter& c = counterOf(size);
    for (auto _ : state) {
        c.healing.clear();
        std::atomic<bool> stop{false}, healed{false};
        std::atomic<int> finished{0}, billed{0};
        std::thread healer;
        // The recalculations begin once the first bill has committed, one after another until
        // --bills were completed, so the first of them lies whole among the bills, and the bills
        // end a second after the last (what piled up in the log is folded then): the p99 saw every
        // step of one, the long read, the catch-up, the write and the fold after it.
        const auto startHealing = [&] {
            healer = std::thread([&] {
                do {
                    c.lastHeal = c.heal->healStockConsistency();
                    ++finished;
                } while (!stop.load() && billed.load() < g_bills);
                healed = true;
            });
        };
        int billedWhenHealed = -1;
        const auto enough = [&] {
            billed = int(c.healing.size());
            if (billedWhenHealed < 0 && healed.load()) billedWhenHealed = billed;
            return billed >= kMostBillsPerRun || (billedWhenHealed >= 0 && billed >= billedWhenHealed + tailBills());
        };
        const auto join = [&] {
            stop = true;
            if (healer.joinable()) healer.join();
        };
        try {
            billAtPace(c, c.healing, enough, startHealing);
        } catch (...) {
            join();
            throw;
        }
        join();
        c.heals += finished.load();
    }
    state.counters["bills"] = double(c.healing.size());
    state.counters["recalculations"] = double(c.heals);
}

double percentile(std::vector<double> times, double p) {
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    const std::size_t at = std::min(times.size() - 1, std::size_t(std::ceil(p * double(times.size()))) - 1);
    return times[at];
}

void printBills() {
    for (const large_shop::Size& size : benchSizes()) {
        // A shop no figure billed into (a filtered run) is not copied for this.
        const auto made = counters().find(size.label().toStdString());
        if (made == counters().end() || !made->second) continue;
        const Counter& c = *made->second;
        if (c.idle.empty() || c.healing.empty()) continue;
        const double idleMedian = percentile(c.idle, 0.5), idleP99 = percentile(c.idle, 0.99);
        const double healMedian = percentile(c.healing, 0.5), healP99 = percentile(c.healing, 0.99);
        std::printf("\nCompleted three-line bills on a copy of the %s shop, one started every %d ms:\n",
                    qPrintable(size.label()), g_paceMs);
        std::printf("  nothing else running:            %5zu bills, median %8.2f ms, p99 %8.2f ms, worst %8.2f ms\n",
                    c.idle.size(), idleMedian, idleP99, percentile(c.idle, 1.0));
        std::printf("  while the stock is recalculated: %5zu bills, median %8.2f ms, p99 %8.2f ms, worst %8.2f ms "
                    "(%d recalculations finished meanwhile; the last corrected %lld/%lld/%lld)\n",
                    c.healing.size(), healMedian, healP99, percentile(c.healing, 1.0), c.heals,
                    static_cast<long long>(c.lastHeal.availabilityCorrected),
                    static_cast<long long>(c.lastHeal.reservationsCorrected),
                    static_cast<long long>(c.lastHeal.productTotalsCorrected));
        std::printf("  ratio during the recalculation: median %.2f, p99 %.2f (goal <= 2.00)\n",
                    idleMedian > 0 ? healMedian / idleMedian : 0.0, idleP99 > 0 ? healP99 / idleP99 : 0.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();   // as the application does at start-up
    quietDebugMessages(); // the recalculation's debug lines would drown the figures
    QCoreApplication app(argc, argv);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--bills=", 8) == 0)
            g_bills = std::max(100, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--pace-ms=", 10) == 0)
            g_paceMs = std::clamp(std::atoi(argv[i] + 10), 1, 1000);
        else
            args.push_back(argv[i]);
    }
    // A run reads every bill line of the shop: seconds on the large one, so three runs each.
    using Figure = void (*)(benchmark::State&, const large_shop::Size&);
    for (const auto& [name, run] : {std::pair<const char*, Figure>{"BM_RawStatement", BM_RawStatement},
                                    std::pair<const char*, Figure>{"BM_StockHeal", BM_StockHeal}})
        for (const large_shop::Size& size : benchSizes())
            benchmark::RegisterBenchmark((std::string(name) + "/" + size.label().toStdString()).c_str(), run, size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
    for (const large_shop::Size& size : benchSizes()) {
        const std::string label = size.label().toStdString();
        benchmark::RegisterBenchmark(("BM_BillsIdle/" + label).c_str(), billsIdleBefore, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(("BM_BillsDuringRecalculation/" + label).c_str(), billsDuringRecalculation, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(("BM_BillsIdleAfter/" + label).c_str(), billsIdleAfter, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    }
    RateCollector& rates = runBenchmarks(int(args.size()), args.data());
    std::printf("\n");
    printPerSize(rates, "The stock recalculation against one aggregate statement deriving every batch", "BM_StockHeal",
                 "BM_RawStatement", 3.0, 0);
    printBills();
    const bool agreed = printAgreement();
    printShops();
    return agreed ? 0 : 1;
}
