// The counter while the back office reads: completed three-line bills with a payment, through
// InvoiceService::createInvoice, on a copy of each generated shop, first with nothing else running
// and then while two other threads of the same counter load, over and over, the GST return
// screen's year (GSTR-1, GSTR-3B and the HSN summary of the financial year) and the balance sheet
// with its monthly view (twelve snapshots), through the services as their screens call them: on the
// counter's own shop handle, so their reads go through its read-only connection for reports and
// the bills through its writer. Each bill is timed on its own; prints, per shop, the bills' median
// and 99th-percentile times in both cases and their ratios (goal: the p99 under the reports at most
// 2x the idle one), and how many report loads finished meanwhile.
//
//   bench_counter_under_reports [--bills=N] [google benchmark flags]
//   (QUARNO_BENCH_SHOP=small: on a copy of the small shop alone)

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sqlite3.h>
#include <thread>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/vendor_mapper.h"
#include "models/vendor.h"
#include "services/billing/invoice_service.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/inventory/stock_reconciler.h"
#include "services/reports/gst_service.h"
#include "services/statements/balance_sheet.h"
#include "services/statements/financial_year.h"
#include "services/statements/statement_loader.h"
#include "utils/clock.h"
#include "utils/local_time_zone.h"
#include "utils/preferences.h"

namespace {

int g_bills = 400;
constexpr int kWarmUpBills = 30;

class ShopClock : public Clock {
public:
    QDateTime now() const override { return large_shop::now(); }
};

// A batch a bill may sell from, with what its line needs.
struct Stocked {
    QString productId, productName, batchId, batchNumber;
    double rate = 0, mrp = 0, gstRate = 0;
};

// The copy the bills are written into: the generated shop is only ever read in place.
struct Counter : BillingServices {
    large_shop::Size size;
    QString folder;
    std::vector<Stocked> stocked;
    std::vector<std::pair<QString, QString>> customers;
    int next = 0;
};

// Batches with plenty left, spread over the catalogue, of products a bill may sell today, and some
// customers, read plainly from the copy.
void pickRows(Counter& c, const QString& path) {
    const SaleStock sale = saleStockOf(path, 6000, 5, 200);
    for (const SaleStock::Batch& b : sale.batches)
        c.stocked.push_back(Stocked{b.productId, b.productName, b.batchId, b.batchNumber, b.rate, b.mrp, b.gstRate});
    c.customers = sale.customers;
}

// Made at its first bill and kept to the end of the program (one per shop size).
Counter& counter(const large_shop::Size& size) {
    static std::map<QString, std::unique_ptr<Counter>> made;
    std::unique_ptr<Counter>& slot = made[size.label()];
    if (!slot) {
        auto* c = new Counter;
        slot.reset(c);
        c->size = size;
        const large_shop::Built built = large_shop::cached(c->size);
        c->folder = benchTemporaryRoot() + QStringLiteral("/counter-") + size.label();
        QDir().mkpath(c->folder);
        std::fprintf(stderr, "copying the %s shop (%.1f MB) to write bills into...\n",
                     qPrintable(c->size.label()), double(built.bytes) / 1e6);
        const QString name = QFileInfo(built.filePath).fileName();
        for (const QString& file : QDir(built.folder).entryList(QDir::Files))
            if (file.startsWith(name) && !file.endsWith(QLatin1String("-shm")) &&
                !QFile::copy(built.folder + '/' + file, c->folder + '/' + file))
                throw std::runtime_error("copying the shop failed: " + file.toStdString());
        pickRows(*c, c->folder + '/' + name);
        if (c->stocked.size() < 100 || c->customers.empty()) throw std::runtime_error("the shop has too few batches");
        c->openOver(c->folder);
    }
    return *slot;
}

// Bill i: one unit each from three batches, a customer, partly paid in cash.
InvoiceService::NewInvoice billOf(Counter& c, int i) {
    InvoiceService::NewInvoice b;
    const auto& [customerId, customerName] = c.customers[std::size_t(i) % c.customers.size()];
    b.customerId = customerId;
    b.customerName = customerName;
    double total = 0;
    for (int l = 0; l < 3; ++l) {
        const Stocked& st = c.stocked[std::size_t(i * 3 + l) % c.stocked.size()];
        InvoiceLineItem line = oneUnitLine(st, QStringLiteral("CUR-%1-%2").arg(i).arg(l));
        total += st.rate;
        b.items.push_back(std::move(line));
    }
    b.status = InvoiceStatus::completed;
    b.paymentMode = QStringLiteral("Cash");
    b.paidAmount = std::floor(total / 2);
    return b;
}

// Every bill's own time, in milliseconds, per shop and case, and the report loads finished meanwhile.
struct Figures {
    std::vector<double> idle, loaded;
    int gstLoads = 0, sheetLoads = 0;
};
std::map<QString, Figures> g_figures;

void timeBills(benchmark::State& state, Counter& c, std::vector<double>& times) {
    for (int w = 0; w < kWarmUpBills && times.empty(); ++w) c.invoices->createInvoice(billOf(c, c.next++));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        c.invoices->createInvoice(billOf(c, c.next++));
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations());
}

void billsIdle(benchmark::State& state, const large_shop::Size& size) {
    Counter& c = counter(size);
    timeBills(state, c, g_figures[size.label()].idle);
}

// The reports' threads load again and again until the bills are done; each has services of its
// own, as the screens' workers do, over the counter's shop handle, as the screens' are.
void billsUnderReports(benchmark::State& state, const large_shop::Size& size) {
    Counter& c = counter(size);
    Figures& figures = g_figures[size.label()];
    const BooksSession session = c.session;
    AppDatabase* reports = c.app.get();
    std::atomic<bool> stop{false};
    std::atomic<int> gstLoads{0}, sheetLoads{0};
    const QDate today = large_shop::now().date();
    const int fy = FinancialYear::fyYear(today);
    std::thread gst([&] {
        GstService::Dependencies d;
        d.session = session;
        d.currentVendor = [reports]() -> std::optional<Vendor> {
            const auto row = reports->vendorDao().getVendorById(large_shop::vendorId());
            if (!row) return std::nullopt;
            return VendorRowMapper::toModel(*row);
        };
        d.history = [] { return static_cast<HistoricalJournalSource*>(nullptr); };
        d.isOnline = [] { return false; };
        d.deviceClock = std::make_shared<ShopClock>();
        GstService service(d);
        while (!stop.load()) {
            benchmark::DoNotOptimize(service.generateAnnualReport(fy).total.totalTaxableValue);
            ++gstLoads;
        }
    });
    std::thread sheet([&] {
        AccountingService accounting(session);
        StatementLoader loader(accounting);
        const QDate start(fy, 4, 1);
        const QDateTime end = FinancialYear::endOfDay(start.addYears(1).addDays(-1));
        while (!stop.load()) {
            // The screen's first load (the sheet as of the period's end), then its monthly view over
            // the accounts that sheet holds.
            const auto sheet = loader.balanceSheet(end);
            if (!sheet.ok()) std::fprintf(stderr, "balance sheet failed: %s\n", qPrintable(sheet.error));
            const auto load = loader.balanceSheetSnapshots(SubPeriodMode::Monthly, FinancialYear::startOfDay(start),
                                                           end, sheet.ok() ? sheet.value->accounts()
                                                                           : std::vector<Account>{});
            if (!load.ok()) std::fprintf(stderr, "monthly view failed: %s\n", qPrintable(load.error));
            ++sheetLoads;
        }
    });
    // Both threads are into their first load before the first bill.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    try {
        timeBills(state, c, figures.loaded);
    } catch (...) {
        stop = true;
        gst.join();
        sheet.join();
        throw;
    }
    stop = true;
    gst.join();
    sheet.join();
    figures.gstLoads += gstLoads.load();
    figures.sheetLoads += sheetLoads.load();
}

double percentile(std::vector<double> times, double p) {
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    const std::size_t at = std::min(times.size() - 1, std::size_t(std::ceil(p * double(times.size()))) - 1);
    return times[at];
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--bills=", 8) == 0)
            g_bills = std::max(100, std::atoi(argv[i] + 8));
        else
            args.push_back(argv[i]);
    }
    const std::vector<large_shop::Size> sizes = benchSizes();
    for (const large_shop::Size& size : sizes) {
        const std::string label = size.label().toStdString();
        benchmark::RegisterBenchmark(("BM_BillsIdle/" + label).c_str(), billsIdle, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(g_bills);
        benchmark::RegisterBenchmark(("BM_BillsUnderReports/" + label).c_str(), billsUnderReports, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(g_bills);
    }
    try {
        runBenchmarks(int(args.size()), args.data());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    for (const large_shop::Size& size : sizes) {
        const auto found = g_figures.find(size.label());
        if (found == g_figures.end() || found->second.idle.empty()) continue;
        const Figures& f = found->second;
        const double idleMedian = percentile(f.idle, 0.5), idleP99 = percentile(f.idle, 0.99);
        const double loadedMedian = percentile(f.loaded, 0.5), loadedP99 = percentile(f.loaded, 0.99);
        std::printf("\nCompleted three-line bills on a copy of the %s shop, %zu bills each way:\n",
                    qPrintable(size.label()), f.idle.size());
        std::printf("  nothing else running:      median %8.2f ms, p99 %8.2f ms\n", idleMedian, idleP99);
        std::printf("  while the reports load:    median %8.2f ms, p99 %8.2f ms (%d GST years, %d balance sheets "
                    "with their monthly view finished meanwhile, on the reports' read-only connection)\n",
                    loadedMedian, loadedP99, f.gstLoads, f.sheetLoads);
        std::printf("  ratio under the reports: median %.2f, p99 %.2f (goal <= 2.00)\n",
                    idleMedian > 0 ? loadedMedian / idleMedian : 0.0, idleP99 > 0 ? loadedP99 / idleP99 : 0.0);
    }
    return 0;
}
