#include "bench_support.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace {
void quietDebug(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}
} // namespace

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
