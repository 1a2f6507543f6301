// From starting the application to the first frame of its sign-in screen, against two programs of
// the same toolkit started alike: a plain sign-in form with the same parts and one application style
// sheet (the baseline the goal is set against), and an empty window (kept for comparison: it mostly
// shows that an empty window draws no text). Each program reports the steady-clock moment its first
// frame was on the screen; the time counted runs from just before the program is started to that
// moment, so what the process does after (reporting, quitting) is not counted. The application runs
// its self-check (a new folder and an in-memory keyring, as on a first start). All three draw on the
// display when there is one (scripts/bench starts a virtual one where it is installed), offscreen
// otherwise; the run says which.

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_support.h"

namespace {

std::vector<double> g_application, g_plainForm, g_emptyWindow;

// A display to draw on, unless the caller chose a platform.
bool onDisplay() {
    return !qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY");
}

// Milliseconds to the reported first frame, or a negative number when the program reported none.
double startToFirstFrame(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !onDisplay())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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

// The median over the rounds of each round's own ratio of `of` to `against`: a round's three starts
// are moments apart, so a change of the machine's speed between rounds does not decide it.
double medianRoundRatio(const std::vector<double>& of, const std::vector<double>& against) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < of.size() && i < against.size(); ++i)
        if (against[i] > 0) ratios.push_back(of[i] / against[i]);
    return median(std::move(ratios));
}

// The three programs in turns, each round in another order, so that a change of the machine's load
// falls on all alike; the iteration's time is the application's.
void BM_SignInAgainstPlainFormAndEmptyWindow(benchmark::State& state) {
    // QUARNO_BENCH_BINARY names another build of the application, to compare two builds alike.
    QString application = qEnvironmentVariable("QUARNO_BENCH_BINARY");
    if (application.isEmpty()) application = QStringLiteral(QUARNO_BINARY);
    int round = 0;
    for (auto _ : state) {
        double times[3] = {-1, -1, -1}; // application, plain form, empty window
        for (int k = 0; k < 3; ++k) {
            const int which = (round + k) % 3;
            times[which] = which == 0   ? startToFirstFrame(application, {QStringLiteral("--self-check")})
                           : which == 1 ? startToFirstFrame(QStringLiteral(QUARNO_PLAIN_SIGN_IN), {})
                                        : startToFirstFrame(QStringLiteral(QUARNO_EMPTY_WINDOW), {});
        }
        ++round;
        if (times[0] < 0 || times[1] < 0 || times[2] < 0) {
            state.SkipWithError("a program reported no first frame");
            return;
        }
        g_application.push_back(times[0]);
        g_plainForm.push_back(times[1]);
        g_emptyWindow.push_back(times[2]);
        state.SetIterationTime(times[0] / 1000.0);
    }
    state.counters["sign_in_ms"] = median(g_application);
    state.counters["plain_form_ms"] = median(g_plainForm);
    state.counters["empty_window_ms"] = median(g_emptyWindow);
}

BENCHMARK(BM_SignInAgainstPlainFormAndEmptyWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    QCoreApplication app(argc, argv);
    const QString where = onDisplay() ? QStringLiteral("on the display ") + qEnvironmentVariable("DISPLAY")
                          : qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
                              ? QStringLiteral("on the platform ") + qEnvironmentVariable("QT_QPA_PLATFORM")
                              : QStringLiteral("offscreen (no display)");
    std::printf("drawn %s\n", qPrintable(where));
    runBenchmarks(argc, argv);
    const double application = median(g_application);
    const double plain = median(g_plainForm);
    const double empty = median(g_emptyWindow);
    std::printf("\nmedian start to first frame: sign-in screen %.1f ms, plain sign-in form %.1f ms, empty window %.1f ms\n",
                application, plain, empty);
    std::printf("sign-in/plain form ratio, the median of the rounds' own: %.2f (target <= 1.50; of the medians %.2f)\n",
                medianRoundRatio(g_application, g_plainForm), plain > 0 ? application / plain : 0.0);
    std::printf("sign-in/empty ratio, the median of the rounds' own: %.2f (target <= 2.50; of the medians %.2f)\n",
                medianRoundRatio(g_application, g_emptyWindow), empty > 0 ? application / empty : 0.0);
    return 0;
}
