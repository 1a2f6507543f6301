// The figures back-office screens open with, on the generated shops (the small one and the large one
// at its third year), each read through the calls its screen makes, against one raw prepared
// statement per figure reading only what the screen shows (a kept row, an index range, a page):
//   - the dashboard's figures: the shop's counts, the expiry alerts, today's and the month's
//     sales, low and out of stock, the expired batches, the products at a GST rate no longer in
//     force, what is owed either way, and the 30 days' sales and profit;
//   - the products list's first page: the live products' count, the stock-outs, the products at
//     a GST rate no longer in force (an inventory editor's warning), the first page of products by
//     name;
//   - the GST return screen's month (this month, as it opens): the return, kept while no document
//     of the month changed, and the GSTR-1 tables, worked from the month's documents read by their
//     dates' index ranges;
//   - the dues page: the four totals owed and owing, and the first page of customers and of
//     suppliers who owe.
// Each should cost the same at both sizes (growth goal 1.2x) and at most twice its raw statements.
//
//   bench_first_figures [google benchmark flags]   (QUARNO_BENCH_SHOP=small: the small shop only)

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <variant>

#include "bench_support.h"
#include "raw_query.h"
#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/figure_indexes.h"
#include "database/daos/kept_day_ranges.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/vendor_dao.h"
#include "models/enums.h"
#include "models/stored_enum.h"
#include "providers/dashboard_notifier.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/reports/analytics_service.h"
#include "services/reports/gst_service.h"
#include "services/reports/sales_totals.h"
#include "services/statutory/statutory_tables.h"
#include "utils/clock.h"
#include "utils/local_time_zone.h"

namespace {

using raw_query::inList;
using raw_query::RawQuery;

// Goes both to inList when a statement is prepared and to runIn when it is run. The two must
// agree, or the ids handed over would not fit the statement's placeholders.
constexpr int kChunk = 500;

// Converted once and kept for the life of the program, so the raw loops bind the same bytes each
// time and their timings carry no text conversion.
const QByteArray& vendor() {
    static const QByteArray v = large_shop::vendorId().toUtf8();
    return v;
}
// The unit in which the raw statements bind bill, return, purchase and expiry dates. The kept day
// tables take dayKey instead, and the two must not be mixed.
qint64 ms(const QDateTime& t) { return t.toMSecsSinceEpoch(); }
// Gives the services the same moment the raw statements use, so both sides read the same days and
// the same month whatever the computer's own date is.
class ShopClock : public Clock {
public:
    QDateTime now() const override { return large_shop::now(); }
};
// 5 March 2025 becomes 20250305. Keys sort as their dates do, so BETWEEN over two keys covers the
// days between them. The gaps, such as 20250332 to 20250400, match no day and do no harm.
qint64 dayKey(const QDate& d) { return qint64(d.year()) * 10000 + d.month() * 100 + d.day(); }

// What each figure shows, read the shortest way the file allows.
struct Raw {
    // Each statement binds the vendor first. The figure_indexes expressions are spliced in as they
    // stand because SQLite uses an index on an expression, or a partial index, only where the
    // query repeats its expression; a reworded condition could fall back to reading the whole
    // table. The rates in force are written into ratesOutside here, so it later needs only the
    // vendor. The statements that monthBills and monthPurchases feed need ids, so those two select
    // the id as their first column.
    explicit Raw(sqlite3* db)
        : counts(db, QStringLiteral("SELECT kind, row_count FROM kept_row_counts WHERE vendor_id = ?1")),
          alerts(db, QStringLiteral("SELECT * FROM expiry_alerts WHERE vendor_id = ?1 AND is_acknowledged = 0 ORDER BY "
                                    "days_to_expiry ASC LIMIT 5")),
          salesDays(db, QStringLiteral("SELECT revenue_paise FROM kept_sales_days WHERE vendor_id = ?1 AND day "
                                       "BETWEEN ?2 AND ?3")),
          lowStock(db, QStringLiteral("SELECT total_stock FROM products WHERE ") + figure_indexes::kLiveProduct +
                           QStringLiteral(" = 1 AND vendor_id = ?1 AND total_stock < ?2")),
          expired(db, QStringLiteral("SELECT 1 FROM product_batches WHERE ") + figure_indexes::kStockedBatch +
                          QStringLiteral(" = 1 AND vendor_id = ?1 AND status IN ('active', 'cancelled', 'expired') AND "
                                         "expiry_date < ?2 LIMIT 50")),
          balances(db, QStringLiteral("SELECT * FROM kept_party_balances WHERE vendor_id = ?1")),
          ratesOutside(db, rawRatesOutsideCount(statutory::gstRatesInForce(large_shop::now().date()))),
          userDays(db, QStringLiteral("SELECT user_id, bills, revenue_paise, sold_paise, cost_paise FROM kept_user_days "
                                      "WHERE vendor_id = ?1 AND day BETWEEN ?2 AND ?3")),
          partDayBills(db, QStringLiteral("SELECT i.user_id, i.total_amount, li.rate, li.ordered_quantity, p.cost_price "
                                          "FROM invoices i LEFT JOIN invoice_line_items li ON li.invoice_id = "
                                          "i.invoice_id AND li.vendor_id = i.vendor_id LEFT JOIN products p ON "
                                          "p.product_id = li.product_id AND p.vendor_id = li.vendor_id WHERE i.vendor_id "
                                          "= ?1 AND i.invoice_date BETWEEN ?2 AND ?3 AND i.is_deleted = 0 AND i.status "
                                          "NOT IN (0, 10)")),
          stockOuts(db, QStringLiteral("SELECT COUNT(*) FROM products WHERE ") + figure_indexes::kLiveProduct +
                            QStringLiteral(" = 1 AND vendor_id = ?1 AND total_stock = 0")),
          productPage(db, QStringLiteral("SELECT * FROM products WHERE ") + figure_indexes::kLiveProduct +
                              QStringLiteral(" = 1 AND vendor_id = ?1 ORDER BY name LIMIT 20")),
          owingCustomers(db, QStringLiteral("SELECT * FROM customers WHERE ") + figure_indexes::kOwingParty +
                                 QStringLiteral(" = 1 AND vendor_id = ?1 ORDER BY name LIMIT 50")),
          owingSuppliers(db, QStringLiteral("SELECT * FROM suppliers WHERE ") + figure_indexes::kOwingParty +
                                 QStringLiteral(" = 1 AND vendor_id = ?1 ORDER BY name LIMIT 50")),
          gstMonthCounter(db, QStringLiteral("SELECT * FROM kept_gst_month_changes WHERE vendor_id = ?1 AND month IN "
                                             "(0, ?2)")),
          gstMonthKept(db, QStringLiteral("SELECT * FROM kept_gst_months WHERE vendor_id = ?1 AND month = ?2")),
          nonGst(db, QStringLiteral("SELECT product_id FROM products WHERE vendor_id = ?1 AND hsn_applicable = 0")),
          monthBills(db, QStringLiteral("SELECT invoice_id, invoice_no, invoice_date, customer_id, customer_name, "
                                        "customer_gst, delivery_state, total_amount FROM invoices WHERE vendor_id = ?1 "
                                        "AND is_deleted = 0 AND invoice_date BETWEEN ?2 AND ?3 AND status NOT IN (0, 10)")),
          monthLines(db, inList("SELECT * FROM invoice_line_items WHERE vendor_id = ? AND invoice_id", kChunk)),
          monthCancelled(db, QStringLiteral("SELECT invoice_no FROM invoices WHERE vendor_id = ?1 AND is_deleted = 0 "
                                            "AND invoice_date BETWEEN ?2 AND ?3 AND status = 10")),
          monthReturns(db, QStringLiteral("SELECT * FROM sales_returns WHERE vendor_id = ?1 AND is_deleted = 0 AND "
                                          "return_date BETWEEN ?2 AND ?3")),
          monthReturnLines(db, inList("SELECT * FROM sales_return_line_items WHERE vendor_id = ? AND return_id", kChunk)),
          monthPurchases(db, QStringLiteral("SELECT reference_id, * FROM financial_transactions WHERE vendor_id = ?1 AND "
                                            "is_deleted = 0 AND date >= ?2 AND date < ?3 AND type = 1")),
          purchasedBatches(db, inList("SELECT * FROM product_batches WHERE vendor_id = ? AND batch_id", kChunk)),
          monthPurchaseReturns(db, QStringLiteral("SELECT * FROM purchase_returns WHERE vendor_id = ?1 AND is_deleted "
                                                  "= 0 AND return_date BETWEEN ?2 AND ?3")) {}
    // Members are initialised in the order declared here, not in the order the constructor lists
    // them, so a new statement goes at the same place in both.
    RawQuery counts, alerts, salesDays, lowStock, expired, balances, ratesOutside, userDays, partDayBills, stockOuts,
        productPage, owingCustomers, owingSuppliers, gstMonthCounter, gstMonthKept, nonGst, monthBills, monthLines,
        monthCancelled, monthReturns, monthReturnLines, monthPurchases, purchasedBatches, monthPurchaseReturns;
};

// Adapts Raw, which takes the bare database handle, to madeFor, which is used here with types
// built from an OpenShop.
struct RawOf : Raw {
    explicit RawOf(OpenShop& shop) : Raw(shop.raw) {}
};
Raw& raw(OpenShop& shop) { return madeFor<RawOf>(shop); }

// The financial service with all it stands on. Declaration order matters: bridge is built from
// accounting, and financial from reconciler and bridge, so each must come after what it takes.
// Destruction runs the other way, so financial goes first.
struct Books {
    explicit Books(OpenShop& shop)
        : accounting(shop.session,
                     AccountingService::Options{[] { return false; },
                                                [] { return static_cast<HistoricalJournalSource*>(nullptr); }}),
          bridge(accounting), reconciler(shop.session), financial(shop.session, reconciler, bridge) {}
    AccountingService accounting;
    JournalBridgeService bridge;
    FinancialReconciler reconciler;
    FinancialService financial;
};
// Hands out a member of the Books object, so the reference is good only as long as madeFor keeps
// that object.
FinancialService& financial(OpenShop& shop) { return madeFor<Books>(shop).financial; }

// The local type only adds a constructor from an OpenShop, the shape madeFor is used with
// throughout; Gst below does the same for its service.
AnalyticsService& analytics(OpenShop& shop) {
    struct Analytics : AnalyticsService {
        // The dependencies are filled by position, so the order here must follow the struct's. The
        // history callback gives null, so there is no historical journal to read, and the clock is
        // the shop's.
        explicit Analytics(OpenShop& shop)
            : AnalyticsService(AnalyticsService::Dependencies{
                  shop.session, [] { return static_cast<HistoricalJournalSource*>(nullptr); }, [] { return false; },
                  std::make_shared<ShopClock>()}) {}
    };
    return madeFor<Analytics>(shop);
}

// Adding what is owed to what is owing gives no figure a screen would show. The sum only makes
// sure that the four totals are worked and end in one value the caller can keep from being
// optimised away. The dashboard and the dues page share it.
double owedEitherWay(FinancialService& f) {
    return f.getTotalCustomerReceivables() + f.getTotalSupplierReceivables() + f.getTotalCustomerPayables() +
           f.getTotalSupplierPayables();
}

// ---- the dashboard's figures ----

void BM_DashboardFigures(benchmark::State& state, OpenShop& shop) {
    AppDatabase& db = *shop.app;
    const QString v = large_shop::vendorId();
    const QDateTime now = large_shop::now();
    for (auto _ : state) {
        // The dues are not part of this read, so they are added on the next line. Without them the
        // raw side, which reads the balances, would be doing work this side does not.
        DashboardReads read = readDashboardFigures(db, analytics(shop), v, now);
        read.figures += owedEitherWay(financial(shop));
        benchmark::DoNotOptimize(read.counted);
        benchmark::DoNotOptimize(read.figures);
    }
}
void BM_RawDashboardFigures(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    const QDate today = large_shop::now().date();
    for (auto _ : state) {
        r.counts.run({vendor()});
        r.alerts.run({vendor()});
        // Both ends are the same key, so only today's kept row is in range.
        r.salesDays.run({vendor(), dayKey(today), dayKey(today)});
        // From the first of the month up to today: on 17 March 2025 the keys are 20250301 and
        // 20250317, at most 31 kept rows at any shop size.
        r.salesDays.run({vendor(), dayKey(QDate(today.year(), today.month(), 1)), dayKey(today)});
        // The statement asks for stock below this bound, so 10 is listed and 11 is not. Products
        // at zero come in the same read, which therefore answers for out of stock as well as low
        // stock.
        r.lowStock.run({vendor(), qint64(11)});
        r.expired.run({vendor(), ms(large_shop::now())});
        // One read of the kept balances stands against the four separate totals of owedEitherWay.
        r.balances.run({vendor()});
        r.ratesOutside.run({vendor()});
        // The sales summary's 30 days: their whole days kept, the bills and lines of the part days.
        struct Read {
            // overRange joins its pieces with these operators. They do nothing, because only the
            // reading is timed here and the rows' figures are not added up.
            Read& operator+=(const Read&) { return *this; }
            Read& operator-=(const Read&) { return *this; }
        };
        // The two callbacks get different units: the first a span of dates, turned into day keys
        // for the kept rows, the second milliseconds, bound as they are against the bills' dates.
        kept_day_ranges::overRange<Read>(
            ms(large_shop::now().addSecs(-DashboardState::kRangeSecs)), ms(large_shop::now()),
            [&r](const QDate& first, const QDate& last) {
                r.userDays.run({vendor(), dayKey(first), dayKey(last)});
                return Read{};
            },
            [&r](qint64 from, qint64 to) {
                // Gives a row per line, not per bill: a bill of three lines comes three times with
                // its total repeated, and a bill with no lines still comes once, through the left
                // joins.
                r.partDayBills.run({vendor(), from, to});
                return Read{};
            });
        benchmark::DoNotOptimize(r.counts.touched);
    }
}

// ---- the products list's first page ----

void BM_ProductsFirstPage(benchmark::State& state, OpenShop& shop) {
    ProductDao& products = shop.app->productDao();
    const QString v = large_shop::vendorId();
    for (auto _ : state) {
        // The sum mixes unlike counts on purpose: it only ties every result to the one value
        // handed to DoNotOptimize.
        qint64 figures = products.getProductCount(v) + products.countStockOuts(v) +
                         products.countProductsWithRateOutside(v, statutory::gstRatesInForce(large_shop::now().date()));
        // The 20 must stay equal to the LIMIT of productPage, or the two sides would read pages of
        // different lengths.
        figures += qint64(products.getAllProducts(v, 20).size());
        benchmark::DoNotOptimize(figures);
    }
}
void BM_RawProductsFirstPage(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) {
        // The live products' count comes from the kept counts; only the stock-outs on the next
        // line are counted from the product rows.
        r.counts.run({vendor()});
        r.stockOuts.run({vendor()});
        r.ratesOutside.run({vendor()});
        r.productPage.run({vendor()});
        benchmark::DoNotOptimize(r.productPage.touched);
    }
}

// ---- the GST return screen's month ----

GstService& gstOf(OpenShop& shop) {
    struct Gst : GstService {
        explicit Gst(OpenShop& shop) : GstService(gstDependencies(shop, std::make_shared<ShopClock>())) {}
    };
    return madeFor<Gst>(shop);
}

// Slot 0 holds the service's count and slot 1 the raw reading's. Each iteration overwrites its
// slot, so main compares only the last shop run, and a slot stays 0 if its benchmark did not run.
int g_gstMonthBills[2] = {0, 0};

void BM_GstMonth(benchmark::State& state, OpenShop& shop) {
    GstService& gst = gstOf(shop);
    const QDate today = large_shop::now().date();
    for (auto _ : state) {
        // Both calls take the month before the year. Both are plain numbers, so a swap would still
        // compile.
        const GstReportData month = gst.generateMonthlyReport(today.month(), today.year());
        const Gstr1Data tables = gst.gstr1Tables(today.month(), today.year());
        g_gstMonthBills[0] = month.totalInvoices;
        benchmark::DoNotOptimize(month.totalTaxableValue);
        benchmark::DoNotOptimize(tables.tables.size());
    }
}
void BM_RawGstMonth(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    const QDate today = large_shop::now().date();
    const QDate first(today.year(), today.month(), 1);
    // Midnight in local time, which is why main pins the time zone before anything is worked out
    // from dates.
    const qint64 from = ms(QDateTime(first, QTime(0, 0)));
    // The month's last millisecond, for the statements using BETWEEN, which includes both ends.
    // For March 2025 that is 31 March 23:59:59.999. The purchases statement stops short of its
    // upper bound instead, so it is given to + 1. Stepping from the first of the month also
    // carries December into the next year.
    const qint64 to = ms(QDateTime(first.addMonths(1), QTime(0, 0))) - 1;
    // March 2025 becomes 202503. The changes table is read for this key and for month 0, the kept
    // figures for this key alone.
    const qint64 key = qint64(today.year()) * 100 + today.month();
    for (auto _ : state) {
        // The return: the month's counters and its kept figures.
        r.gstMonthCounter.run({vendor(), key});
        r.gstMonthKept.run({vendor(), key});
        // The GSTR-1 tables: the month's documents.
        r.nonGst.run({vendor()});
        // Declared inside the loop so that no ids carry over from one iteration to the next.
        std::vector<QByteArray> bills, returns, batches;
        // The row count is the number of bills, to be held against the report's totalInvoices, and
        // the invoice ids from column 0 are gathered for the line reading that follows, so this
        // must run first.
        g_gstMonthBills[1] = int(r.monthBills.run({vendor(), from, to}, &bills, 0));
        // The ids go in chunks: 1,200 bills would take three, of 500, 500 and 200 ids.
        r.monthLines.runIn({vendor()}, bills, kChunk);
        // These bills are left out of monthBills by their status. Only their numbers are read, so
        // no ids are gathered and their lines stay unread.
        r.monthCancelled.run({vendor(), from, to});
        r.monthReturns.run({vendor(), from, to}, &returns, 0);
        r.monthReturnLines.runIn({vendor()}, returns, kChunk);
        // A purchase's batch is its reference.
        r.monthPurchases.run({vendor(), from, to + 1}, &batches, 0);
        // Needs the references gathered by the purchases read just above.
        r.purchasedBatches.runIn({vendor()}, batches, kChunk);
        r.monthPurchaseReturns.run({vendor(), from, to});
        benchmark::DoNotOptimize(r.monthBills.touched);
    }
}

// ---- the dues page ----

void BM_DuesPage(benchmark::State& state, OpenShop& shop) {
    AppDatabase& db = *shop.app;
    const QString v = large_shop::vendorId();
    for (auto _ : state) {
        double figures = owedEitherWay(financial(shop));
        // These calls take the default page length. The raw side reads 50 of each, so the
        // comparison is like for like only while the two lengths agree.
        figures += double(db.customerDao().getOutstandingCustomers(v).size() +
                          db.supplierDao().getOutstandingSuppliers(v).size());
        benchmark::DoNotOptimize(figures);
    }
}
void BM_RawDuesPage(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) {
        // A single read again answers for all four totals; the two pages of parties follow.
        r.balances.run({vendor()});
        r.owingCustomers.run({vendor()});
        r.owingSuppliers.run({vendor()});
        benchmark::DoNotOptimize(r.owingCustomers.touched);
    }
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    // Comes before the shops are opened and the benchmarks run, since the day keys and the month's
    // bounds are all taken from local dates.
    pinLocalTimeZone();
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    // Opened before any benchmark is registered, so that the cost of opening a shop falls in no
    // timing.
    for (const large_shop::Size& size : benchSizes()) openShop(size);

    // The names given here are the ones printPerSize is called with below, so a renamed benchmark
    // must be changed in both places.
    registerPerSize("BM_RawDashboardFigures", BM_RawDashboardFigures);
    registerPerSize("BM_DashboardFigures", BM_DashboardFigures);
    registerPerSize("BM_RawProductsFirstPage", BM_RawProductsFirstPage);
    registerPerSize("BM_ProductsFirstPage", BM_ProductsFirstPage);
    registerPerSize("BM_RawGstMonth", BM_RawGstMonth);
    registerPerSize("BM_GstMonth", BM_GstMonth);
    registerPerSize("BM_RawDuesPage", BM_RawDuesPage);
    registerPerSize("BM_DuesPage", BM_DuesPage);
    RateCollector& rates = runBenchmarks(argc, argv);
    // Nothing ran, for instance when a filter matched no benchmark, so there are no tables to
    // print; the shops are still closed before leaving.
    if (!rates.ranAny()) {
        closeShops();
        return 0;
    }
    std::printf("\n");
    printShops();
    // The last two numbers are the goals: at most 2.0 times the raw time, and at most 1.2 times
    // growth between the shops. With a raw time of 1 ms, the figures may take 2 ms; if they take 1
    // ms on the small shop, they may take 1.2 ms on the large one.
    printPerSize(rates, "The dashboard's figures", "BM_DashboardFigures", "BM_RawDashboardFigures", 2.0, 1.2);
    printPerSize(rates, "The products list's first page", "BM_ProductsFirstPage", "BM_RawProductsFirstPage", 2.0, 1.2);
    printPerSize(rates, "The GST return screen's month", "BM_GstMonth", "BM_RawGstMonth", 2.0, 1.2);
    // A differing count means the two sides did not read the same bills, so their times do not
    // compare. It is only printed; the exit code stays 0.
    if (g_gstMonthBills[0] != g_gstMonthBills[1])
        std::printf("the GST month counted %d bills, the raw reading %d (of the last shop run)\n", g_gstMonthBills[0],
                    g_gstMonthBills[1]);
    printPerSize(rates, "The dues page", "BM_DuesPage", "BM_RawDuesPage", 2.0, 1.2);
    // Done while the application object still exists, as on the early way out above.
    closeShops();
    return 0;
}
