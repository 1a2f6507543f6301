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
        auto& counters = m_values[run.benchmark_name()];
        for (const auto& [key, counter] : run.counters) counters[key] = counter.value;
        counters["real_time"] = run.GetAdjustedRealTime();
    }
}

double RateCollector::value(const std::string& name, const std::string& counter) const {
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
