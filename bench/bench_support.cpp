/*
 * Supplies what the benchmark programs share: a temporary folder removed with the process,
 * generated shops opened for reading or copied for writing, plain SQLite access to their files,
 * and the registering and judging of figures. Benchmarks are registered under names such as
 * figure/size/r0, the collector files each run's counters under its name, and the medians and
 * ratios look those names up again, so both ends must agree on the format. Opened shops and copies
 * are kept one per size in static maps and handed out by reference. Whatever one benchmark writes
 * into a copy is still there for the next.
 */
#include "bench_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sqlite3.h>
#include <string>

#include "database/daos/background_fill.h"
#include "database/daos/journal_type_months.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/vendor_mapper.h"
#include "services/statutory/statutory_tables.h"
#include <unistd.h>

#include "providers/dashboard_notifier.h"
#include "services/reports/sales_totals.h"
#include "database/daos/product_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "database/app_database.h"

namespace {
// Stands in for Qt's own handler, so every other level has to be printed here or it would be lost.
// Qt still aborts after a fatal message once this returns.
void quietDebug(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

// ---- The program's temporary folder ----

char g_root[4096] = {0};

// The walk stops at the first non-zero result, so one entry that cannot be removed leaves the rest
// in place.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void removeRoot() {
    // FTW_DEPTH hands over a folder's contents before the folder itself, which remove() needs, as
    // it takes only empty folders. FTW_PHYS keeps the walk from following symbolic links out of
    // the root. An empty g_root means that no folder was made and nothing may be removed.
    if (g_root[0]) nftw(g_root, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void onFatalSignal(int signal) {
    removeRoot();
    // The default action comes back before the signal is raised again; otherwise the handler would
    // be entered anew instead of the process ending with that signal as its status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Made before main, so that every temporary file of the program (and of the programs it starts)
// falls inside it.
struct TemporaryRoot {
    QString path;
    TemporaryRoot() {
        // A TMPDIR that is set but empty counts as unset.
        const QByteArray base = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
        const QByteArray folder = base + "/quarno-bench-" + QByteArray::number(qint64(::getpid())) + "-XXXXXX";
        // A path too long for the buffer loses the end of its XXXXXX, and mkdtemp then refuses the
        // template, so a cut name never becomes a folder.
        std::snprintf(g_root, sizeof g_root, "%s", folder.constData());
        if (!::mkdtemp(g_root)) {
            // With g_root emptied, removeRoot has nothing to delete; TMPDIR and the handlers stay
            // as they were.
            g_root[0] = 0;
            return;
        }
        path = QString::fromLocal8Bit(g_root);
        qputenv("TMPDIR", QByteArray(g_root));
        // Registered before main, so at exit it runs after the destructors of the static maps
        // first used later, whose databases lie in this folder. `path` is already destroyed by
        // then, which is why removeRoot reads the plain array g_root.
        std::atexit(removeRoot);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(s, onFatalSignal);
    }
};
const TemporaryRoot g_temporaryRoot;

} // namespace

const QString& benchTemporaryRoot() { return g_temporaryRoot.path; }

void quietDebugMessages() {
    // QUARNO_BENCH_DEBUG=1 keeps the program's own debug lines, to see what ran during a figure.
    if (qEnvironmentVariable("QUARNO_BENCH_DEBUG") != QLatin1String("1")) qInstallMessageHandler(quietDebug);
}

void RateCollector::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // A repeated benchmark's aggregates go by its function's name ("BM_Bill_median"), whatever
        // the options its full name carries.
        const std::string name = run.run_type == Run::RT_Aggregate
                                     ? run.run_name.function_name + "_" + run.aggregate_name
                                     : run.benchmark_name();
        // A later run of the same name overwrites the counters of the earlier one, so names must
        // differ wherever both readings are needed, as the /r0, /r1 endings of the rounds do.
        auto& counters = m_values[name];
        for (const auto& [key, counter] : run.counters) counters[key] = counter.value;
        // The time is stored as one more counter, in the unit the benchmark was registered with.
        // The registering functions below set milliseconds, and the printing relies on it.
        counters["real_time"] = run.GetAdjustedRealTime();
    }
}

QString shopFile(const QString& folder) {
    return QDir(folder).filePath(AppDatabase::fileNameFor(large_shop::vendorId()));
}

// Builds a new shop holding just one vendor and its admin user, and returns the folder, not the
// file; shopFile gives the file in it. A folder of the same name is deleted first, so nothing may
// have it open. The database object here goes out of scope before the caller opens its own.
QString emptyShop(const QString& name) {
    const QString folder = benchTemporaryRoot() + u'/' + name;
    QDir(folder).removeRecursively();
    AppDatabase app(large_shop::vendorId(), folder, [](const QString&) { return large_shop::passphrase(); });
    Database& db = app.connection();
    const qint64 at = large_shop::now().toMSecsSinceEpoch();
    db.execute(QStringLiteral("INSERT INTO vendors (vendor_id, business_name, created_at, last_modified_at, is_synced) "
                              "VALUES (?, 'Empty Pharmacy', ?, ?, 1)"),
               {large_shop::vendorId(), at, at});
    db.execute(QStringLiteral("INSERT INTO users (user_id, role, vendor_id, full_name, created_at, last_modified_at, "
                              "is_synced) VALUES (?, 'admin', ?, 'Owner', ?, ?, 1)"),
               {large_shop::userId(0), large_shop::vendorId(), at, at});
    return folder;
}

// Makes the next reads of the shop come from the disk. The sync has to precede the advice, because
// the kernel drops only clean pages and would keep those not yet written. A missing log file is
// passed over.
void dropFromCache(const QString& folder) {
    const QString path = shopFile(folder);
    for (const QString& name : {path, path + QStringLiteral("-wal")}) {
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY);
        if (fd < 0) continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

double RateCollector::value(const std::string& name, const std::string& counter) const {
    // A benchmark run several times is judged by its median run, so one noisy run does not decide.
    if (const auto median = m_values.find(name + "_median"); median != m_values.end()) {
        // A median entry without this counter does not end the search: the scan by prefix below
        // still gets its turn.
        const auto it = median->second.find(counter);
        if (it != median->second.end()) return it->second;
    }
    // Full names carry endings such as /real_time, so an entry matches when it merely starts with
    // `name`. The first match having the counter wins, so the caller must pass enough of the name
    // to exclude longer ones: "BM_A" would also match "BM_AB".
    for (const auto& [benchName, counters] : m_values) {
        if (benchName.rfind(name, 0) != 0) continue;
        const auto it = counters.find(counter);
        if (it != counters.end()) return it->second;
    }
    // Zero stands for "not measured"; roundTime and the ratios below rely on it.
    return 0.0;
}

RateCollector& runBenchmarks(int argc, char** argv) {
    // Static, so the reference stays valid after the return, while the caller prints its figures.
    static RateCollector collector;
    benchmark::Initialize(&argc, argv);
    // Runs what has been registered by now; a benchmark registered after this call is not
    // measured.
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    return collector;
}

// ---- The generated shops ----

namespace {
// The map owns the shops through pointers, so a reference from openShop stays valid while other
// sizes are added, until closeShops or the end of the program.
std::map<std::string, std::unique_ptr<OpenShop>>& openShops() {
    static std::map<std::string, std::unique_ptr<OpenShop>> shops;
    return shops;
}
} // namespace

OpenShop::~OpenShop() {
    // Emptied while both connections are still open, so that anything in it that uses them can
    // still do so as it is destroyed. The checks below matter when openShop throws halfway and
    // leaves one of the two unset.
    made.clear();
    if (raw) sqlite3_close_v2(raw);
    if (app) app->close();
}

// The result refers to `shop` and must not outlive it: the vendor's row is read through it anew at
// each call of currentVendor. The service is told it is offline.
GstService::Dependencies gstDependencies(OpenShop& shop, std::shared_ptr<Clock> clock) {
    GstService::Dependencies d;
    d.session = shop.session;
    d.currentVendor = [&shop]() -> std::optional<Vendor> {
        const auto row = shop.app->vendorDao().getVendorById(large_shop::vendorId());
        if (!row) return std::nullopt;
        return VendorRowMapper::toModel(*row);
    };
    d.isOnline = [] { return false; };
    d.deviceClock = std::move(clock);
    return d;
}

OpenShop& openShop(const large_shop::Size& size) {
    // The slot is filled only at the end, so an opening that throws leaves it empty and the next
    // call starts afresh.
    auto& slot = openShops()[size.label().toStdString()];
    if (slot) return *slot;
    auto shop = std::make_unique<OpenShop>();
    shop->built = large_shop::cached(size);
    shop->app = std::make_unique<AppDatabase>(
        large_shop::vendorId(), shop->built.folder, [](const QString&) { return large_shop::passphrase(); },
        [] { return large_shop::now(); });
    AppDatabase* app = shop->app.get();
    shop->session = large_shop::sessionOver(*app);
    // A store the opening left to the background fill is filled here at once and stays filled in the
    // cached shop: what is measured is the counter's screens after its first minutes, not the ways
    // its readers take while a store is still filling (no benchmark runs the background filler); so
    // are the past months the filler keeps after.
    background_fill::fillAll(app->connection());
    // Like the filling above, this has to come before the first reading, or the work would differ
    // between the runs of one benchmark.
    journal_type_months::keepStep(app->connection(), large_shop::now().date());
    // Read-only, so a raw reading cannot change the cached shop. It is a connection of its own
    // beside the application's.
    shop->raw = openShopFile(shop->built.filePath, ShopFileAccess::reader);
    slot = std::move(shop);
    return *slot;
}

// References handed out by openShop dangle after this; the next openShop opens the shop again.
void closeShops() { openShops().clear(); }

// The small shop must stay first: growth is the last size's time over the first's. Any value other
// than small or large, or none, gives both sizes; with a single one no growth is printed.
std::vector<large_shop::Size> benchSizes() {
    const QString only = qEnvironmentVariable("QUARNO_BENCH_SHOP");
    if (only == QLatin1String("small")) return {large_shop::Size::small()};
    if (only == QLatin1String("large")) return {large_shop::Size::large()};
    return {large_shop::Size::small(), large_shop::Size::large()};
}

void registerPerSize(const std::string& name, void (*run)(benchmark::State&, OpenShop&), int repetitions) {
    for (const large_shop::Size& size : benchSizes()) {
        // The shop is opened when the benchmark runs, not when it is registered, so one filtered
        // out on the command line costs no opening. The library may call this several times while
        // it settles the number of iterations; from the second call openShop just returns the open
        // shop.
        auto* b = benchmark::RegisterBenchmark((name + "/" + size.label().toStdString()).c_str(),
                                               [run, size](benchmark::State& state) { run(state, openShop(size)); });
        // Wall-clock time, so that waiting for the disk counts, which processor time would leave
        // out.
        b->Unit(benchmark::kMillisecond)->UseRealTime();
        // Only the aggregates are reported then, among them the "_median" entry that
        // RateCollector::value looks for first.
        if (repetitions > 1) b->Repetitions(repetitions)->ReportAggregatesOnly(true);
    }
}

void Growth::print(const std::string& what, double goal) const {
    // A first time of zero means it was not measured, and would be divided by below. For example,
    // 2 ms and then 3 ms print 1.50x.
    if (benchSizes().size() < 2 || first <= 0) return;
    std::printf("  %s from the small shop to the large: %.2fx", what.c_str(), last / first);
    if (goal > 0) std::printf(" (goal <= %.2f)", goal);
    std::printf("\n");
}

namespace {
// Round `round`'s time of `name` ("<figure>/<size label>"), 0 when it did not run in rounds.
double roundTime(const RateCollector& rates, const std::string& name, int round) {
    // The slash at the end keeps round 1 from matching round 10. It is there in the full name
    // because the library appends options such as /real_time after the round.
    return rates.value(name + "/r" + std::to_string(round) + "/", "real_time");
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // An even count gives the upper of the two middle values: 1, 2, 3, 4 yields 3.
    return v.empty() ? 0.0 : v[v.size() / 2];
}
} // namespace

void printPerSize(const RateCollector& rates, const char* what, const std::string& service, const std::string& raw,
                  double ratioGoal, double growthGoal) {
    std::printf("%s:\n", what);
    const std::vector<large_shop::Size> sizes = benchSizes();
    const auto name = [](const std::string& figure, const large_shop::Size& size) {
        return figure + "/" + size.label().toStdString();
    };
    // A figure run in rounds, its raw reading and the other shop in turns, is judged round by round:
    // the ratio and the growth of each round are taken between readings made moments apart, and
    // their medians decide, so the machine's speed swinging over seconds (by half on a shared
    // machine) does not. Otherwise by each side's own time.
    // A raw reading of seconds may be read once per size while its figure runs in rounds: the ratio
    // is then the rounds' median time over the raw time.
    const bool inRounds = roundTime(rates, name(service, sizes.front()), 0) > 0;
    // Round 0 of the first size decides for all sizes, so a figure must be registered the same way
    // for each of them.
    const bool rawInRounds = roundTime(rates, name(raw, sizes.front()), 0) > 0;
    for (const large_shop::Size& size : sizes) {
        const std::string s = name(service, size), r = name(raw, size);
        // These times are for display; when both sides ran in rounds, the ratio is not their
        // quotient.
        const double serviceMs = inRounds ? medianOfRounds(rates, s, "real_time") : rates.value(s, "real_time");
        const double rawMs = rawInRounds ? medianOfRounds(rates, r, "real_time") : rates.value(r, "real_time");
        // With service times 10, 20, 12 and raw times 5, 10, 4, the rounds' ratios are 2, 2 and 3,
        // so 2.00 is printed, although the medians shown, 12 and 5, would give 2.40. These are
        // times, so a smaller ratio is better. A raw time of zero gives 0 instead of a division by
        // zero.
        const double ratio = inRounds && rawInRounds ? medianRoundRatio(rates, s, r)
                                                     : (rawMs > 0 ? serviceMs / rawMs : 0.0);
        std::printf("  %-5s shop: %9.3f ms against %9.3f ms raw, ratio %.2f (goal <= %.2f)\n", size.label().toStdString().c_str(),
                    serviceMs, rawMs, ratio, ratioGoal);
    }
    if (sizes.size() < 2) return;
    const std::string small = name(service, sizes.front()), large = name(service, sizes.back());
    Growth growth;
    if (inRounds) {
        // The growth as the rounds' median: the two shops' times of a round against each other.
        growth.add(1.0);
        // Growth prints the last value over the first, so the 1.0 before it lets this ratio
        // through unchanged.
        growth.add(medianRoundRatio(rates, large, small));
    } else {
        growth.add(rates.value(small, "real_time"));
        growth.add(rates.value(large, "real_time"));
    }
    growth.print("growth", growthGoal);
}

namespace {
std::map<std::string, std::unique_ptr<ShopCopy>>& shopCopies() {
    static std::map<std::string, std::unique_ptr<ShopCopy>> copies;
    return copies;
}
} // namespace

// Makes one writable copy per size in the temporary root, to be deleted with it. Nothing may write
// to the cached shop meanwhile, since the main file and its log are copied one after the other and
// have to match.
const ShopCopy& shopCopy(const large_shop::Size& size) {
    auto& slot = shopCopies()[size.label().toStdString()];
    if (slot) return *slot;
    auto copy = std::make_unique<ShopCopy>();
    copy->built = large_shop::cached(size);
    copy->folder = benchTemporaryRoot() + QStringLiteral("/copy-") + size.label();
    QDir().mkpath(copy->folder);
    std::fprintf(stderr, "copying the %s shop (%.1f MB) to write into...\n", qPrintable(size.label()),
                 double(copy->built.bytes) / 1e6);
    const QString name = QFileInfo(copy->built.filePath).fileName();
    // The log-ahead file may hold committed pages not yet in the main file; the index of it is rebuilt.
    for (const QString& file : QDir(copy->built.folder).entryList(QDir::Files))
        if (file.startsWith(name) && !file.endsWith(QLatin1String("-shm")) &&
            !QFile::copy(copy->built.folder + '/' + file, copy->folder + '/' + file))
            throw std::runtime_error("copying the shop failed: " + file.toStdString());
    // On the disk before the first figure: gigabytes of the copy still being written back would
    // make a bill's own sync wait behind them, a second at a time. And the cached shop's pages are
    // let go: a counter's computer holds one copy of its file, and two would push the one the
    // program reads out of memory, so its long reads would go to the disk the bills sync on.
    for (const QString& file : QDir(copy->folder).entryList(QDir::Files)) {
        // Both opens are best effort: a file that cannot be opened is skipped, which can make the
        // figures less steady but does not change the copy's contents.
        const int fd = ::open(QFile::encodeName(copy->folder + '/' + file).constData(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        const int source = ::open(QFile::encodeName(copy->built.folder + '/' + file).constData(), O_RDONLY);
        if (source >= 0) {
            ::posix_fadvise(source, 0, 0, POSIX_FADV_DONTNEED);
            ::close(source);
        }
    }
    copy->filePath = copy->folder + '/' + name;
    slot = std::move(copy);
    return *slot;
}

// The caller owns the connection and closes it. Neither mode creates files, so a wrong path is an
// error rather than a new empty database.
sqlite3* openShopFile(const QString& path, ShopFileAccess access) {
    sqlite3* db = nullptr;
    const int flags = access == ShopFileAccess::reader ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close; SQLite can return a
        // handle that needs closing even when opening fails.
        const std::string why = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("opening " + path.toStdString() + " failed: " + why);
    }
    // The key has to come before anything that reads the file. Setting it does not test it: a
    // wrong key shows only at the first statement that touches the database, for instance in
    // RawShopFile::prepare.
    const QByteArray key = "PRAGMA key = '" + large_shop::passphrase().toUtf8() + "';";
    sqlite3_exec(db, key.constData(), nullptr, nullptr, nullptr);
    // The synchronous setting belongs to the connection, so it is set at each opening. FULL syncs
    // the log at every commit, which is part of the cost being compared.
    if (access == ShopFileAccess::writer)
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
    // Waits up to five seconds for another connection's lock, such as that of the application's
    // writer on the same copy, instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

RawShopFile::RawShopFile(const QString& path) : m_db(openShopFile(path, ShopFileAccess::writer)) {}

RawShopFile::~RawShopFile() {
    // The statements belong to this object: derived classes use them but must not finalize them.
    for (sqlite3_stmt* s : m_statements) sqlite3_finalize(s);
    sqlite3_close_v2(m_db);
}

// Throws on failure, also from a derived class's constructor. The base is complete by then, so its
// destructor still finalizes the statements prepared so far and closes the connection.
sqlite3_stmt* RawShopFile::prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("prepare failed: ") + sqlite3_errmsg(m_db) + "\n" + sql);
    m_statements.push_back(s);
    return s;
}

bool RawShopFile::exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void RawShopFile::execOrThrow(const char* sql) {
    if (!exec(sql)) throw std::runtime_error(std::string(sql) + " failed: " + sqlite3_errmsg(m_db));
}

// With `first` 5 and three rates, the clause for p.gst_rate is " AND p.gst_rate IN (?5, ?6, ?7)".
// The statement then needs bindRatesInForce with the same `first`, which must lie above the
// statement's other parameters.
std::string ratesInForceClause(const char* column, int first) {
    std::string clause = std::string(" AND ") + column + " IN (";
    const std::size_t count = statutory::gstRatesInForce(large_shop::now().date()).size();
    for (std::size_t i = 0; i < count; ++i) clause += (i ? ", ?" : "?") + std::to_string(first + int(i));
    return clause + ")";
}

void bindRatesInForce(sqlite3_stmt* statement, int first) {
    int at = first;
    for (const double rate : statutory::gstRatesInForce(large_shop::now().date())) sqlite3_bind_double(statement, at++, rate);
}

// Reads through a connection of its own, closed before the result is returned. At most `batches`
// batches come back, each with at least `leastLeft` units, so a benchmark that takes stock must
// choose both large enough for its whole run.
SaleStock saleStockOf(const QString& filePath, int batches, int leastLeft, int customers) {
    SaleStock out;
    sqlite3* db = openShopFile(filePath, ShopFileAccess::reader);
    auto text = [](sqlite3_stmt* s, int col) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                                 sqlite3_column_bytes(s, col));
    };
    const QByteArray vendor = large_shop::vendorId().toUtf8();
    sqlite3_stmt* s = nullptr;
    // Every 29th batch by row, so that the bills' batches lie apart in the file as a day's sales do.
    sqlite3_prepare_v2(db,
                       ("SELECT b.product_id, p.name, b.batch_id, b.batch_number, p.selling_price, b.mrp, p.gst_rate, "
                        "b.cost_price FROM product_batches b JOIN products p ON p.product_id = b.product_id AND "
                        "p.vendor_id = b.vendor_id WHERE b.vendor_id = ?1 AND b.is_deleted = 0 AND "
                        "b.quantity_available >= ?3 AND (b.expiry_date IS NULL OR b.expiry_date > ?2) AND "
                        "b.rowid % 29 = 0" +
                        ratesInForceClause("p.gst_rate", 5) + " LIMIT ?4")
                           .c_str(),
                       -1, &s, nullptr);
    // From ?5 on, as ?1 to ?4 are the vendor, the expiry limit, the least quantity and the row
    // limit.
    bindRatesInForce(s, 5);
    sqlite3_bind_text(s, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
    // Batches expiring within 60 days of the shop's present are left out; those without an expiry
    // date are taken.
    sqlite3_bind_int64(s, 2, large_shop::now().addDays(60).toMSecsSinceEpoch());
    sqlite3_bind_int(s, 3, leastLeft);
    sqlite3_bind_int(s, 4, batches);
    while (sqlite3_step(s) == SQLITE_ROW)
        out.batches.push_back(SaleStock::Batch{text(s, 0), text(s, 1), text(s, 2), text(s, 3),
                                               sqlite3_column_double(s, 4), sqlite3_column_double(s, 5),
                                               sqlite3_column_double(s, 6), sqlite3_column_double(s, 7)});
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db,
                       "SELECT customer_id, name FROM customers WHERE vendor_id = ?1 AND is_deleted = 0 AND "
                       "credit_limit <= 0 LIMIT ?2",
                       -1, &s, nullptr);
    sqlite3_bind_text(s, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 2, customers);
    while (sqlite3_step(s) == SQLITE_ROW) out.customers.emplace_back(text(s, 0), text(s, 1));
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    // Checked after everything is closed, so the throw leaks nothing. A query that failed to
    // prepare ends here too, as it yields no rows. Callers may count on 100 batches: pickThree in
    // the stock benchmark, for one, loops until it has three different ones.
    if (out.batches.size() < 100 || out.customers.empty()) throw std::runtime_error("the shop has too few batches");
    return out;
}

void printShops() {
    std::map<std::string, const large_shop::Built*> built;
    for (const auto& [label, shop] : openShops()) built[label] = &shop->built;
    // emplace does not replace, so for a size both opened and copied the opened shop's record is
    // printed.
    for (const auto& [label, copy] : shopCopies()) built.emplace(label, &copy->built);
    for (const auto& [label, b] : built) {
        if (b->seconds > 0)
            std::printf("%s shop: %d bills, built in %.1f s, %.1f MB\n", label.c_str(), b->size.bills, b->seconds,
                        double(b->bytes) / 1e6);
        else
            std::printf("%s shop: %d bills, from the cache, %.1f MB\n", label.c_str(), b->size.bills,
                        double(b->bytes) / 1e6);
    }
}

void registerRound(const std::string& name, int round, std::function<void(benchmark::State&)> run, double minSeconds) {
    // Each round is a benchmark of its own rather than a repetition, so that other benchmarks can
    // run between two rounds of a figure.
    benchmark::RegisterBenchmark((name + "/r" + std::to_string(round)).c_str(),
                                 [run = std::move(run)](benchmark::State& state) { run(state); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(minSeconds);
}

void registerRound(const std::string& name, const large_shop::Size& size, int round,
                   std::function<void(benchmark::State&)> run, double minSeconds) {
    registerRound(name + "/" + size.label().toStdString(), round, std::move(run), minSeconds);
}

void registerInTurns(const std::string& raw, void (*rawRun)(benchmark::State&, OpenShop&), const std::string& service,
                     void (*serviceRun)(benchmark::State&, OpenShop&), double minSeconds) {
    // The library runs benchmarks in the order of registration, so the nesting is what sets the
    // turns: raw small, service small, raw large, service large, then the next round. The two
    // sides of a ratio thus run one after the other.
    for (int round = 0; round < kRepetitions; ++round)
        for (const large_shop::Size& size : benchSizes()) {
            registerRound(raw, size, round, [rawRun, size](benchmark::State& s) { rawRun(s, openShop(size)); },
                          minSeconds);
            registerRound(service, size, round,
                          [serviceRun, size](benchmark::State& s) { serviceRun(s, openShop(size)); }, minSeconds);
        }
}

double medianOfRounds(const RateCollector& rates, const std::string& name, const std::string& counter) {
    std::vector<double> v;
    // A round that did not run enters as 0, whereas medianRoundRatio leaves it out.
    for (int r = 0; r < kRepetitions; ++r) v.push_back(rates.value(name + "/r" + std::to_string(r) + "/", counter));
    return median(std::move(v));
}

// Divides within each round first and takes the median afterwards. A round lacking either side is
// skipped, and with none left the result is 0.
double medianRoundRatio(const RateCollector& rates, const std::string& of, const std::string& against) {
    std::vector<double> v;
    for (int round = 0; round < kRepetitions; ++round)
        if (const double under = roundTime(rates, against, round); under > 0)
            if (const double over = roundTime(rates, of, round); over > 0) v.push_back(over / under);
    return median(std::move(v));
}

// Meant for before the timing: the first exception ends the checks, is printed, and gives false,
// on which the program can stop.
bool checkEverySize(const std::function<void(const large_shop::Size&)>& check) {
    try {
        for (const large_shop::Size& size : benchSizes()) check(size);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return false;
    }
    return true;
}

// The order matters, as each service is built over those made before it: the bridge over
// accounting, the financial service over its reconciler and the bridge, and the invoices over them
// all.
void BillingServices::openOver(const QString& folder) {
    preferences = std::make_unique<Preferences>(folder);
    app = std::make_unique<AppDatabase>(
        large_shop::vendorId(), folder, [](const QString&) { return large_shop::passphrase(); },
        [] { return large_shop::now(); });
    app->connection();
    session = large_shop::sessionOver(*app);
    accounting = std::make_unique<AccountingService>(session);
    bridge = std::make_unique<JournalBridgeService>(*accounting);
    moneyReconciler = std::make_unique<FinancialReconciler>(session);
    financial = std::make_unique<FinancialService>(session, *moneyReconciler, *bridge);
    stock = std::make_unique<StockReconciler>(session);
    invoices = std::make_unique<InvoiceService>(InvoiceService::Dependencies{
        session, *financial, *moneyReconciler, *bridge, *accounting, *stock, *preferences, [] { return nullptr; }});
}

DashboardReads readDashboardFigures(AppDatabase& db, AnalyticsService& analytics, const QString& vendorId,
                                    const QDateTime& now) {
    // At 14:30 on 15 March, these are 00:00 on 15 March and 00:00 on 1 March.
    const QDateTime dayStart(now.date(), QTime(0, 0));
    const QDateTime monthFirst(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    DashboardReads out;
    for (const auto& [kind, count] : KeptTotalsDao(db).rowCounts(vendorId)) out.counted += count;
    int alerts = 0;
    for (const ExpiryAlertRow& row : db.miscDao().getUnacknowledgedAlerts(vendorId)) {
        // Stops after five alerts that count, not after five rows: those whose batch is missing,
        // deleted or sold out are passed over, each at the price of a batch lookup.
        if (alerts >= 5) break;
        const auto batch = db.productDao().getBatchById(vendorId, row.batchId);
        if (batch && !batch->isDeleted && batch->quantityAvailable > 0) ++alerts;
    }
    // Today's revenue is in both ranges, so the sum is not a figure to show; it only carries the
    // results of the reads to the caller.
    out.figures = salesRevenueInRange(db, vendorId, dayStart, now) + salesRevenueInRange(db, vendorId, monthFirst, now);
    const auto [low, outOfStock] = db.productDao().countLowAndOutOfStockProducts(vendorId, 11, 1);
    out.counted +=
        alerts + low + outOfStock + db.productDao().countExpiredBatchesOnFirstPage(vendorId, now.toMSecsSinceEpoch());
    out.counted += db.productDao().countProductsWithRateOutside(vendorId, statutory::gstRatesInForce(now.date()));
    const SalesSummary summary = analytics.getSalesSummary(now.addSecs(-DashboardState::kRangeSecs), now);
    out.figures += summary.totalRevenue + summary.totalProfit;
    return out;
}

// Builds a count for each gap between the given rates, so 5 and 12 give three: below 5, between 5
// and 12, and above 12. Each count is a row of its own, and the caller has to add them up. The
// vendor is ?1 throughout and is bound once. An empty list gives a single count without bounds on
// the rate.
QByteArray rawRatesOutsideCount(std::vector<double> rates) {
    std::sort(rates.begin(), rates.end());
    // Duplicates would add a range that no rate can fall in; unique() drops only neighbours, hence
    // the sort.
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    const QByteArray rated =
        "SELECT COUNT(*) FROM products WHERE hsn_applicable = 1 AND is_deleted = 0 AND vendor_id = ?1";
    QByteArrayList ranges;
    for (std::size_t i = 0; i <= rates.size(); ++i) {
        QByteArray range = rated;
        // Seventeen digits bring a double back exactly. With fewer, a product at precisely a
        // listed rate could fall on the wrong side of the bound and be counted.
        if (i > 0) range += " AND gst_rate > " + QByteArray::number(rates[i - 1], 'g', 17);
        if (i < rates.size()) range += " AND gst_rate < " + QByteArray::number(rates[i], 'g', 17);
        ranges << range;
    }
    return ranges.join(" UNION ALL ");
}
