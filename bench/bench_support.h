#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>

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

private:
    std::map<std::string, std::map<std::string, double>> m_values;
};

// Keeps the system's debug lines off the benchmark's output; warnings and worse still reach stderr.
void quietDebugMessages();

// Initialises Google Benchmark, runs everything, and returns the collector.
RateCollector& runBenchmarks(int argc, char** argv);
