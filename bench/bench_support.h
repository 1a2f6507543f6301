#pragma once

#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

struct sqlite3_stmt;

#include "large_shop.h"
#include "database/app_database.h"
#include "services/billing/invoice_service.h"
#include "services/books/accounting_service.h"
#include "services/common/books_session.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/inventory/stock_reconciler.h"
#include "services/reports/analytics_service.h"
#include "services/reports/gst_service.h"
#include "utils/preferences.h"

class AppDatabase;
struct sqlite3;

// A plain connection to a generated shop's file or a copy of it, opened with the shop's key: a
// reader, or a writer in WAL mode and fully synced as the application's; both wait up to five
// seconds for a lock. Throws when the file cannot be opened.
enum class ShopFileAccess { reader, writer };
sqlite3* openShopFile(const QString& path, ShopFileAccess access);

// A raw baseline's own writer connection to a shop file, with the statements it prepared, all
// finalized as it closes.
class RawShopFile {
public:
    explicit RawShopFile(const QString& path);
    ~RawShopFile();
    RawShopFile(const RawShopFile&) = delete;
    RawShopFile& operator=(const RawShopFile&) = delete;

protected:
    // Throws, with the engine's message and the statement, when it does not prepare.
    sqlite3_stmt* prepare(const char* sql);
    bool exec(const char* sql);
    // As exec, throwing when the statement fails.
    void execOrThrow(const char* sql);

    sqlite3* m_db = nullptr;

private:
    std::vector<sqlite3_stmt*> m_statements;
};

// Runs the registered benchmarks and keeps each one's reported rate, so that a program can print
// the ratio of the system's figure to its baseline's.
// How many times a benchmark whose ratio has a goal runs; the ratio is taken from the median runs.
constexpr int kRepetitions = 5;

class RateCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // The counter `counter` of the benchmark `name`: its median run when it ran repeatedly
    // (kRepetitions), else the last run of the benchmark whose name begins with `name`.
    double value(const std::string& name, const std::string& counter = "items_per_second") const;
    // Whether any benchmark ran: not when the filter matched none or the names were only listed.
    bool ranAny() const { return !m_values.empty(); }

private:
    std::map<std::string, std::map<std::string, double>> m_values;
};

// Keeps the system's debug lines off the benchmark's output; warnings and worse still reach stderr.
void quietDebugMessages();

// Initialises Google Benchmark, runs everything, and returns the collector.
RateCollector& runBenchmarks(int argc, char** argv);

// Every benchmark program keeps its temporary files in a folder of its own under the system's
// temporary folder (TMPDIR points there from before main), removed when the program ends, also
// when it fails, aborts or is interrupted. The generated shops live in their cache folder instead.
const QString& benchTemporaryRoot();

// The generated shops' file in `folder` (the vendor's file name).
QString shopFile(const QString& folder);
// An empty shop in the program's temporary folder under `name`, made afresh: the shop's record and
// its owner, nothing else.
QString emptyShop(const QString& name);
// Drops the shop's file in `folder` and its log from the page cache, as after a restart of the
// computer.
void dropFromCache(const QString& folder);

// ---- The generated shops ----

// A generated shop opened for reading: the application's handle and a books session over it on the
// shop's own clock (an administrator's rights), and a read-only connection of the engine itself
// for the baselines. Opened once per program and size; the file is never written.
struct OpenShop {
    large_shop::Built built;
    std::unique_ptr<AppDatabase> app;
    BooksSession session;
    sqlite3* raw = nullptr;
    // What a program made over this shop (its raw statements, its services), dropped first when the
    // shop closes: a raw statement still prepared keeps its connection, and with it the log, open
    // past the writer's close, which then cannot vouch for a clean end, and the next program to
    // open the cached file checks every page of it before its first figure.
    std::map<std::type_index, std::shared_ptr<void>> made;
    ~OpenShop();
};

// The one `T` made from `shop` (`T(OpenShop&)`), made at its first use and kept with the shop.
template <class T>
T& madeFor(OpenShop& shop) {
    std::shared_ptr<void>& slot = shop.made[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>(shop);
    return *static_cast<T*>(slot.get());
}
OpenShop& openShop(const large_shop::Size& size);
// What the GST return's service needs over an opened shop: its books session, its vendor record,
// offline, on `clock`.
GstService::Dependencies gstDependencies(OpenShop& shop, std::shared_ptr<Clock> clock);
// Closes every shop openShop opened, waiting for the work an opening leaves running (the product
// search index loads on a thread of its own): a program ends only after calling it, as the crypto
// library's exit handlers would otherwise be torn down under a load still reading the file.
void closeShops();

// The sizes every shop benchmark runs at, small first: both, or only the small one when
// QUARNO_BENCH_SHOP=small (a quick look that builds no large shop).
std::vector<large_shop::Size> benchSizes();

// Registers `run` once per size as "<name>/<size label>", timed in real milliseconds.
void registerPerSize(const std::string& name, void (*run)(benchmark::State&, OpenShop&),
                     int repetitions = kRepetitions);

// Registers round `round` of a figure as "<name>/r<round>", in real milliseconds for at least
// `minSeconds`; two figures' rounds registered in turns meet a change of the machine's load alike.
void registerRound(const std::string& name, int round, std::function<void(benchmark::State&)> run,
                   double minSeconds = 1.0);
// The same for a shop figure: "<name>/<size label>/r<round>".
void registerRound(const std::string& name, const large_shop::Size& size, int round,
                   std::function<void(benchmark::State&)> run, double minSeconds = 1.0);

// A shop figure against its raw reading, both at every size, registered round by round in turns
// (raw and service, small and large), each round for at least `minSeconds`: printPerSize then
// judges their ratio and growth round by round.
void registerInTurns(const std::string& raw, void (*rawRun)(benchmark::State&, OpenShop&), const std::string& service,
                     void (*serviceRun)(benchmark::State&, OpenShop&), double minSeconds = 0.2);

// The median over the kRepetitions rounds of `name` ("<figure>" or "<figure>/<size label>") of `counter`.
double medianOfRounds(const RateCollector& rates, const std::string& name,
                      const std::string& counter = "items_per_second");

// The median over the rounds of the time of `of` over the time of `against` in the same round (both
// registered in turns): 0 when they did not run in rounds.
double medianRoundRatio(const RateCollector& rates, const std::string& of, const std::string& against);

// Runs `check` at every size before anything is timed: false, with the failure printed, if one throws.
bool checkEverySize(const std::function<void(const large_shop::Size&)>& check);

// How one figure's time grew from the small shop to the large: given each size's time in order.
struct Growth {
    double first = 0, last = 0;
    void add(double ms) {
        if (first == 0) first = ms;
        last = ms;
    }
    // "  <what> from the small shop to the large: 1.23x", with its goal when above 0; nothing when
    // only one size ran or no time was given.
    void print(const std::string& what = "growth", double goal = 0) const;
};

// Prints one figure at both sizes: the service's time against the raw statements' at each, their
// ratio, and how the service's time grew from the small shop to the large one, each against its
// goal (a growth goal of 0: none).
void printPerSize(const RateCollector& rates, const char* what, const std::string& service, const std::string& raw,
                  double ratioGoal, double growthGoal);

// A copy of the generated shop of `size` for a benchmark that writes, in the program's temporary
// folder (so removed when the program ends): made once per program and size, the cached shop itself
// only read. Throws std::runtime_error when the copy fails.
struct ShopCopy {
    large_shop::Built built; // the cached shop it was copied from
    QString folder;
    QString filePath;
};
const ShopCopy& shopCopy(const large_shop::Size& size);

// The services the sales screen bills through, over the generated shop's file kept in `folder`
// (a copy; its preferences beside it), wired as the application wires them.
struct BillingServices {
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<AppDatabase> app;
    BooksSession session;
    std::unique_ptr<AccountingService> accounting;
    std::unique_ptr<JournalBridgeService> bridge;
    std::unique_ptr<FinancialReconciler> moneyReconciler;
    std::unique_ptr<FinancialService> financial;
    std::unique_ptr<StockReconciler> stock;
    std::unique_ptr<InvoiceService> invoices;

    void openOver(const QString& folder);
};

// What a bill may sell, read plainly from a shop file: batches with at least `leastLeft` units left,
// not expiring within two months of the shop's clock, spread over the catalogue, with their product's
// price, tax and cost; and customers without a credit limit, so that a partly paid bill is never refused.
struct SaleStock {
    struct Batch {
        QString productId, productName, batchId, batchNumber;
        double rate = 0, mrp = 0, gstRate = 0, costPrice = 0;
    };
    std::vector<Batch> batches;
    std::vector<std::pair<QString, QString>> customers; // id, name
};
SaleStock saleStockOf(const QString& filePath, int batches, int leastLeft, int customers);

// A bill of the benchmarks' day may carry only the GST rates then in force, while the generated
// shop's catalogue holds products at rates since withdrawn: " AND <column> IN (?first, ...)" over
// the rates in force that day, and the binding of those values from parameter `first` on.
std::string ratesInForceClause(const char* column, int first);
void bindRatesInForce(sqlite3_stmt* statement, int first);

// One unit of a stocked batch as a bill's line (`Stock`: any row with the fields of SaleStock::Batch).
template <class Stock>
InvoiceLineItem oneUnitLine(const Stock& st, const QString& lineItemId) {
    InvoiceLineItem::CreateArgs a;
    a.lineItemId = lineItemId;
    a.productId = st.productId;
    a.productName = st.productName;
    a.orderedQuantity = 1;
    a.rate = st.rate;
    a.gstRate = st.gstRate;
    a.mrp = st.mrp;
    InvoiceLineItem line = InvoiceLineItem::create(a, large_shop::now());
    line.batchId = st.batchId;
    line.batchNumber = st.batchNumber;
    return line;
}

// Prints each shop's build time (or that it came from the cache) and its file's size.
void printShops();

// What the dashboard reads as it opens, one after another through the shop's own data-access
// objects: the kept counts, the first unacknowledged alerts with stock, the day's and the month's
// revenue, low and out of stock, the expired batches, the products at a GST rate not in force on
// `now`'s day (the warning an inventory editor sees), and through `analytics` the sales summary of
// its range (the 30 days to `now`). `counted` and `figures` sum what was read.
struct DashboardReads {
    qint64 counted = 0;
    double figures = 0;
};
DashboardReads readDashboardFigures(AppDatabase& db, AnalyticsService& analytics, const QString& vendorId,
                                    const QDateTime& now);
// The raw reading of the products at a GST rate none of `rates`: one count per range of the rated
// products' index outside them, a row each, the vendor as ?1.
QByteArray rawRatesOutsideCount(std::vector<double> rates);
