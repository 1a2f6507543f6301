#include "bench_support.h"

#include <QDir>
#include <QString>
#include <QtGlobal>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <sqlite3.h>
#include <unistd.h>

#include "database/app_database.h"

namespace {
void quietDebug(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

// ---- The program's temporary folder ----

char g_root[4096] = {0};

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void removeRoot() {
    if (g_root[0]) nftw(g_root, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void onFatalSignal(int signal) {
    removeRoot();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Made before main, so that every temporary file of the program (and of the programs it starts)
// falls inside it.
struct TemporaryRoot {
    QString path;
    TemporaryRoot() {
        const QByteArray base = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
        const QByteArray folder = base + "/quarno-bench-" + QByteArray::number(qint64(::getpid())) + "-XXXXXX";
        std::snprintf(g_root, sizeof g_root, "%s", folder.constData());
        if (!::mkdtemp(g_root)) {
            g_root[0] = 0;
            return;
        }
        path = QString::fromLocal8Bit(g_root);
        qputenv("TMPDIR", QByteArray(g_root));
        std::atexit(removeRoot);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(s, onFatalSignal);
    }
};
const TemporaryRoot g_temporaryRoot;

} // namespace

const QString& benchTemporaryRoot() { return g_temporaryRoot.path; }

void quietDebugMessages() { qInstallMessageHandler(quietDebug); }

void RateCollector::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // A repeated benchmark's aggregates go by its function's name ("BM_Bill_median"), whatever
        // the options its full name carries.
        const std::string name = run.run_type == Run::RT_Aggregate
                                     ? run.run_name.function_name + "_" + run.aggregate_name
                                     : run.benchmark_name();
        auto& counters = m_values[name];
        for (const auto& [key, counter] : run.counters) counters[key] = counter.value;
        counters["real_time"] = run.GetAdjustedRealTime();
    }
}

double RateCollector::value(const std::string& name, const std::string& counter) const {
    // A benchmark run several times is judged by its median run, so one noisy run does not decide.
    if (const auto median = m_values.find(name + "_median"); median != m_values.end()) {
        const auto it = median->second.find(counter);
        if (it != median->second.end()) return it->second;
    }
    for (const auto& [benchName, counters] : m_values) {
        if (benchName.rfind(name, 0) != 0) continue;
        const auto it = counters.find(counter);
        if (it != counters.end()) return it->second;
    }
    return 0.0;
}

RateCollector& runBenchmarks(int argc, char** argv) {
    static RateCollector collector;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    return collector;
}

// ---- The generated shops ----

namespace {
std::map<std::string, std::unique_ptr<OpenShop>>& openShops() {
    static std::map<std::string, std::unique_ptr<OpenShop>> shops;
    return shops;
}
} // namespace

OpenShop::~OpenShop() {
    if (raw) sqlite3_close_v2(raw);
    if (app) app->close();
}

OpenShop& openShop(const large_shop::Size& size) {
    auto& slot = openShops()[size.label().toStdString()];
    if (slot) return *slot;
    auto shop = std::make_unique<OpenShop>();
    shop->built = large_shop::cached(size);
    shop->app = std::make_unique<AppDatabase>(
        large_shop::vendorId(), shop->built.folder, [](const QString&) { return large_shop::passphrase(); },
        [] { return large_shop::now(); });
    AppDatabase* app = shop->app.get();
    shop->session = large_shop::sessionOver(*app);
    app->connection();
    if (sqlite3_open_v2(shop->built.filePath.toUtf8().constData(), &shop->raw, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        std::fprintf(stderr, "raw open failed: %s\n", sqlite3_errmsg(shop->raw));
    const QByteArray key = "PRAGMA key = '" + large_shop::passphrase().toUtf8() + "';";
    sqlite3_exec(shop->raw, key.constData(), nullptr, nullptr, nullptr);
    slot = std::move(shop);
    return *slot;
}

std::vector<large_shop::Size> benchSizes() {
    if (qEnvironmentVariable("QUARNO_BENCH_SHOP") == QLatin1String("small")) return {large_shop::Size::small()};
    return {large_shop::Size::small(), large_shop::Size::large()};
}

void registerPerSize(const std::string& name, void (*run)(benchmark::State&, OpenShop&), int repetitions) {
    for (const large_shop::Size& size : benchSizes()) {
        auto* b = benchmark::RegisterBenchmark((name + "/" + size.label().toStdString()).c_str(),
                                               [run, size](benchmark::State& state) { run(state, openShop(size)); });
        b->Unit(benchmark::kMillisecond)->UseRealTime();
        if (repetitions > 1) b->Repetitions(repetitions)->ReportAggregatesOnly(true);
    }
}

void printPerSize(const RateCollector& rates, const char* what, const std::string& service, const std::string& raw,
                  double ratioGoal, double growthGoal) {
    std::printf("%s:\n", what);
    double first = 0, last = 0;
    for (const large_shop::Size& size : benchSizes()) {
        const std::string label = size.label().toStdString();
        const double s = rates.value(service + "/" + label, "real_time");
        const double r = rates.value(raw + "/" + label, "real_time");
        std::printf("  %-5s shop: %9.3f ms against %9.3f ms raw, ratio %.2f (goal <= %.2f)\n", label.c_str(), s, r,
                    r > 0 ? s / r : 0.0, ratioGoal);
        if (first == 0) first = s;
        last = s;
    }
    if (benchSizes().size() > 1) {
        if (growthGoal > 0)
            std::printf("  growth from the small shop to the large: %.2fx (goal <= %.2f)\n",
                        first > 0 ? last / first : 0.0, growthGoal);
        else
            std::printf("  growth from the small shop to the large: %.2fx\n", first > 0 ? last / first : 0.0);
    }
}

void printShops() {
    for (const auto& [label, shop] : openShops()) {
        if (shop->built.seconds > 0)
            std::printf("%s shop: %d bills, built in %.1f s, %.1f MB\n", label.c_str(), shop->built.size.bills,
                        shop->built.seconds, double(shop->built.bytes) / 1e6);
        else
            std::printf("%s shop: %d bills, from the cache, %.1f MB\n", label.c_str(), shop->built.size.bills,
                        double(shop->built.bytes) / 1e6);
    }
}
