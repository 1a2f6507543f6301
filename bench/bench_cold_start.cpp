// From starting the application to the first frame of its sign-in screen, against an empty window
// of the same toolkit started alike. Each program reports the steady-clock moment its first frame
// was on the screen; the time counted runs from just before the program is started to that moment,
// so what the process does after (reporting, quitting) is not counted for either. The application
// runs its self-check (a new folder and an in-memory keyring, as on a first start); both draw
// offscreen, as there is no display here.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_support.h"

namespace {

std::vector<double> g_application, g_emptyWindow;

// Milliseconds to the reported first frame, or a negative number when the program reported none.
double startToFirstFrame(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), "offscreen");
    env.remove(QStringLiteral("QUARNO_CLOUD_BASE"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    const auto started = std::chrono::steady_clock::now();
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("first-frame-ns=")) continue;
        const qint64 shownNs = line.mid(15).toLongLong();
        const qint64 startedNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
        return double(shownNs - startedNs) / 1e6;
    }
    return -1;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The two programs in turns, so that a change of the machine's load falls on both alike; the
// iteration's time is the application's.
void BM_SignInAgainstEmptyWindow(benchmark::State& state) {
    // QUARNO_BENCH_BINARY names another build of the application, to compare two builds alike.
    QString application = qEnvironmentVariable("QUARNO_BENCH_BINARY");
    if (application.isEmpty()) application = QStringLiteral(QUARNO_BINARY);
    bool emptyFirst = true;
    for (auto _ : state) {
        double empty = -1, signIn = -1;
        if (emptyFirst) empty = startToFirstFrame(QStringLiteral(QUARNO_EMPTY_WINDOW), {});
        signIn = startToFirstFrame(application, {QStringLiteral("--self-check")});
        if (!emptyFirst) empty = startToFirstFrame(QStringLiteral(QUARNO_EMPTY_WINDOW), {});
        emptyFirst = !emptyFirst;
        if (empty < 0 || signIn < 0) {
            state.SkipWithError("a program reported no first frame");
            return;
        }
        g_emptyWindow.push_back(empty);
        g_application.push_back(signIn);
        state.SetIterationTime(signIn / 1000.0);
    }
    state.counters["empty_window_ms"] = median(g_emptyWindow);
    state.counters["sign_in_ms"] = median(g_application);
}

BENCHMARK(BM_SignInAgainstEmptyWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    runBenchmarks(argc, argv);
    const double application = median(g_application);
    const double empty = median(g_emptyWindow);
    std::printf("\nmedian start to first frame: sign-in screen %.1f ms, empty window %.1f ms\n", application, empty);
    std::printf("sign-in/empty ratio: %.2f (target <= 2.50)\n", empty > 0 ? application / empty : 0.0);
    return 0;
}
