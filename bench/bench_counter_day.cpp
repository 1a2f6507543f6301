// A counter's day as the application's parts meet it, on the empty, small and large shops, each step
// in a fresh process over a copy of the shop (the context over a folder of its own, the shop's owner
// signed in, the dashboard until its figures are in, as bench_open opens it):
//
// - the day (the home screen's start-up work running from the sign-in on, as in the program): start
//   to the file open and to the figures, then the first and the second catalogue
//   search (as the counter's search box asks), the first bill and the median of the steady bills
//   after it, and the close (the long walks told to stop, the context let go, the file closed with
//   its clean-close mark) — first on a copy new to this counter (that day lasts until the
//   catalogue's index has loaded and is kept in the file and the stores an opening leaves to the
//   background are filled, as a counter's first day goes on), then warm, and with the shop's file
//   dropped from the page cache first; what the first screen does not need starts once it is
//   drawn, as in the program; and warm and cold over the file as a copy by hand brings it, without
//   the catalogue search's packed copy (counter_day/hand_copied.cpp);
// - the close while each long job runs: the journal's backfill walking the whole history, and the
//   page-by-page check an unclean end starts at once, each let run a second and a half first;
// - the log: completed bills at a steady pace for a while, the write-ahead log's size sampled as
//   they go, its peak and the bytes it grew by per bill; and the same while the weekly page check
//   reads the file, with when it ended;
// - a kill during billing (SIGKILL while bills are written), then the opening after it: its time to
//   the file open and to the figures, beside the empty shop's;
// - a new counter (counter_day/new_counter.cpp): its owner's first sign-in over the file as a restore
//   leaves it (a new data folder holding only the restore's marks), searches and bills at a steady
//   pace while the home screen's start-up work runs, beside steady ones after it; then the journal's
//   backfill on a counter whose file came by no restore, stopped after 10 minutes (where it is, the
//   share walked) and restarted to its end, against one plain walk of the same history by key;
// - the settings' repairs ("Recalculate Balances", "Rebuild Journal", "Recalculate Stock"), each run
//   as the settings screen runs it while the counter bills and a screen reads one row at a steady
//   pace, beside the same bill and read with nothing else running (counter_day/repairs.cpp).
//
// Goals (printed pass or fail): the first search at most 100 ms after the figures warm and at most
// 1 s cold; the first bill at most 2x a steady one; after the kill the opening at most 3x the empty
// shop's; the close at most 2 s whatever runs; the log at most 64 MB; during a new counter's start-up
// work every search at most 100 ms (the warm first search's goal) and every bill at most 2x a steady
// one (the first bill's), and its backfill (both runs together) at most one raw walk of the history;
// every bill and one-row read during a repair at most 100 ms over their median alone.
//
// The application's parts, not the `quarno` program: bench_program times the program itself (its
// milestones, QUARNO_MILESTONES=1, see src/app/main.cpp) and takes its searches and first bill from
// this program's day child, as keystrokes reach the program only through its own window.
//
//   bench_counter_day                              (QUARNO_BENCH_SHOP=small: the small shop only)
//   bench_counter_day --log-seconds=N              (the log's run, 60 s unless told)
//   bench_counter_day --backfill-seconds=N         (the backfill's first run, 600 s unless told)
//   bench_counter_day --new-counter-only           (each shop's first day, then the new counter only)
//   bench_counter_day --only-repairs               (each shop's first day, then the repairs only)
//   bench_counter_day --day-only                   (the day without the repairs and the new counter)
//   bench_counter_day --only-repairs --repairs=journal,stock   (only the repairs named so)
//   bench_counter_day --one=<step> <shop folder> <label>   (the measuring child)

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>
#include <unistd.h>

#include "counter_day/day_shop.h"
#include "counter_day/hand_copied.h"
#include "counter_day/new_counter.h"
#include "counter_day/repairs.h"
#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/product_search_index.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "providers/home_services.h"
#include "providers/inventory_services.h"
#include "providers/session_services.h"
#include "services/books/journal_rebuild_service.h"
#include "services/inventory/product_service.h"
#include "services/session/auth_service.h"
#include "services/session/shop_file_check.h"
#include "services/session/store_fill.h"
#include "utils/local_time_zone.h"
#include "utils/preferences.h"

namespace {

using namespace counter_day;

constexpr double kWarmSearchGoalMs = 100;
constexpr double kColdSearchGoalMs = 1000;
constexpr double kFirstBillGoal = 2.0;
constexpr double kUncleanGoal = 3.0;
constexpr double kCloseGoalMs = 2000;
constexpr double kLogGoalBytes = 64.0 * 1024 * 1024;
constexpr int kSteadyBills = 20;
int g_logSeconds = 60;
bool g_newCounterOnly = false;
bool g_onlyRepairs = false;
bool g_dayOnly = false;

// The day: "<opened> <figures> <search 1> <search 2> <first bill> <steady bill> <close>".
// `whole`: the day lasts until the catalogue's index has loaded and is kept in the file, as any
// counter's day does; the days after it then open as a counter opens on its next day.
int dayChild(const QString& label, const QString& folder, bool whole) {
    QElapsedTimer since;
    since.start();
    OpenedShop shop;
    if (!shop.open(label, folder, since, true)) return 1;
    ProductService& products = shop.context->inventory().products();
    const double search1 = timed([&] { products.searchProducts(QStringLiteral("amox")); });
    const double search2 = timed([&] { products.searchProducts(QStringLiteral("cetir")); });
    // The empty shop has nothing to sell: its day is the opening and the close.
    double first = 0, steadyMedian = 0;
    if (label != QLatin1String("empty")) {
        if (!shop.readStock()) return 1;
        InvoiceService& invoices = shop.context->billing().invoices();
        first = timed([&] { invoices.createInvoice(shop.bill(0)); });
        std::vector<double> steady;
        for (int i = 1; i <= kSteadyBills; ++i) steady.push_back(timed([&] { invoices.createInvoice(shop.bill(i)); }));
        std::sort(steady.begin(), steady.end());
        steadyMedian = steady[steady.size() / 2];
    }
    if (whole) {
        shop.db->productSearchIndex().waitUntilReady(std::chrono::minutes(5));
        // The index writes its packed copy once loaded, behind the searches: a day closed before
        // that leaves the next opening to load it from the products again.
        QElapsedTimer kept;
        kept.start();
        while (kept.elapsed() < 5 * 60 * 1000) {
            const auto marks = shop.db->connection().query(QStringLiteral(
                "SELECT (SELECT COALESCE(MAX(\"seq\"), 0) FROM \"product_search_log\"), "
                "(SELECT \"log_seq\" FROM \"product_search_copy\" WHERE \"id\" = 1)"));
            if (!marks.empty() && !marks.front().at(1).isNull() &&
                marks.front().at(1).integer() >= marks.front().at(0).integer())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // The stores an opening leaves to the background (the money ledger's words among them) are
        // filled once on a counter: its first day lasts until they are.
        shop.context->session().shopFileCheck().storeFill().waitUntilIdle();
        std::fprintf(stderr, "the %s shop's first day lasted %.1f s\n", qPrintable(label), msSince(since) / 1000);
    }
    const double closed = shop.close();
    std::printf("%.1f %.1f %.2f %.2f %.2f %.2f %.1f\n", shop.opened, shop.figures, search1, search2, first,
                steadyMedian, closed);
    return 0;
}

// The close while `job` runs: "<close ms> <clean-close mark written (0/1)> <job still running at the close (0/1)>".
int closeChild(const QString& label, const QString& folder, const QString& job) {
    QElapsedTimer since;
    since.start();
    if (job == QLatin1String("check")) QFile::remove(shopFile(folder) + QStringLiteral(".closed"));
    OpenedShop shop;
    if (!shop.open(label, folder, since)) return 1;
    std::atomic<bool> running = job == QLatin1String("check");
    if (job == QLatin1String("check"))
        shop.context->session().shopFileCheck().setStatusListener([&running](const ShopFileCheck::Status& s) {
            running = s.stage == ShopFileCheck::Status::Stage::checking;
        });
    if (job == QLatin1String("backfill")) {
        // A fresh data folder: the backfill has never run on this "counter". It starts as the home
        // screen starts it, on the home's jobs, which the context's end waits for.
        const QString doneKey = JournalRebuildService::backfillDoneKey(large_shop::vendorId());
        shop.context->home().runAdministratorStartup(shop.context->auth().currentUser());
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        running = !shop.context->preferences().getBool(doneKey).value_or(false);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    const bool stillRunning = running.load();
    const QString mark = shopFile(folder) + QStringLiteral(".closed");
    QElapsedTimer t;
    t.start();
    shop.close();
    const double closed = msSince(t);
    std::printf("%.1f %d %d\n", closed, int(QFile::exists(mark)), int(stillRunning));
    return 0;
}

// Bills at a steady pace for `seconds`, the log sampled: "<peak bytes> <log bytes per bill> <bills>".
// `duringCheck`: the weekly page-by-page check due, so that it reads the file beside the bills.
int logChild(const QString& label, const QString& folder, int seconds, bool duringCheck) {
    QElapsedTimer since;
    since.start();
    OpenedShop shop;
    shop.checkedLately = !duringCheck;
    // A minute of bills sells some 5,000 units: spread over as many batches.
    if (!shop.open(label, folder, since) || !shop.readStock(6000)) return 1;
    const QString log = shopFile(folder) + QStringLiteral("-wal");
    std::atomic<bool> done = false;
    qint64 peak = 0, grown = 0;
    // The check's end is its mark in the preferences.
    const QString checked = ShopFileCheck::lastCheckKey(large_shop::vendorId());
    double checkEnded = -1;
    std::thread sampler([&] {
        qint64 last = QFileInfo(log).size();
        while (!done.load()) {
            if (duringCheck && checkEnded < 0 && shop.context->preferences().getInt(checked)) checkEnded = msSince(since);
            const qint64 now = QFileInfo(log).size();
            peak = std::max(peak, now);
            // A fold lets the log start over from its beginning: only growth counts.
            if (now > last) grown += now - last;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    InvoiceService& invoices = shop.context->billing().invoices();
    QElapsedTimer run;
    run.start();
    int bills = 0;
    while (run.elapsed() < qint64(seconds) * 1000) {
        invoices.createInvoice(shop.bill(bills++));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done = true;
    sampler.join();
    if (duringCheck)
        std::fprintf(stderr, checkEnded < 0 ? "the %s shop's page check had not ended beside the bills\n"
                                            : "the %s shop's page check ended beside the bills, %.1f s after the start\n",
                     qPrintable(label), checkEnded / 1000);
    shop.close();
    std::printf("%lld %.0f %d\n", static_cast<long long>(peak), bills ? double(grown) / bills : 0.0, bills);
    return 0;
}

// Bills until killed, telling each on stdout.
int billsChild(const QString& label, const QString& folder) {
    QElapsedTimer since;
    since.start();
    OpenedShop shop;
    if (!shop.open(label, folder, since) || !shop.readStock()) return 1;
    InvoiceService& invoices = shop.context->billing().invoices();
    for (int i = 0;; ++i) {
        invoices.createInvoice(shop.bill(i));
        std::printf("bill\n");
        std::fflush(stdout);
    }
}

// Bills in a child until it has written `before`, then kills it outright.
bool killDuringBilling(const QString& label, const QString& folder, int before) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one=bills"), folder, label});
    int bills = 0;
    QElapsedTimer limit;
    limit.start();
    while (bills < before && limit.elapsed() < 15 * 60 * 1000) {
        if (!child.waitForReadyRead(1000) && child.state() != QProcess::Running) return false;
        while (child.canReadLine()) bills += child.readLine().startsWith("bill") ? 1 : 0;
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(-1);
    return bills >= before;
}


} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();
    quietDebugMessages();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--log-seconds=", 14) == 0) g_logSeconds = std::max(5, std::atoi(argv[i] + 14));
        else if (std::strncmp(argv[i], "--backfill-seconds=", 19) == 0) setBackfillSeconds(std::atoi(argv[i] + 19));
        else if (std::strcmp(argv[i], "--new-counter-only") == 0) g_newCounterOnly = true;
        else if (std::strcmp(argv[i], "--only-repairs") == 0) g_onlyRepairs = true;
        else if (std::strcmp(argv[i], "--day-only") == 0) g_dayOnly = true;
        else if (std::strncmp(argv[i], "--repairs=", 10) == 0) setRepairsFilter(QString::fromLocal8Bit(argv[i] + 10));
    for (int i = 1; i + 2 < argc; ++i)
        if (std::strncmp(argv[i], "--one=", 6) == 0) {
            QApplication app(argc, argv);
            const QString step = QString::fromLatin1(argv[i] + 6);
            const QString folder = QString::fromLocal8Bit(argv[i + 1]);
            const QString label = QString::fromLocal8Bit(argv[i + 2]);
            if (step == QLatin1String("day")) return dayChild(label, folder, false);
            if (step == QLatin1String("first-day")) return dayChild(label, folder, true);
            // Kept in the file again before it closes, as the steps after it expect.
            if (step == QLatin1String("day-hand-copied")) return forgetSearchCopy(folder) ? dayChild(label, folder, true) : 1;
            if (step.startsWith(QLatin1String("close-"))) return closeChild(label, folder, step.mid(6));
            if (step == QLatin1String("log")) return logChild(label, folder, g_logSeconds, false);
            if (step == QLatin1String("log-check")) return logChild(label, folder, g_logSeconds, true);
            if (step == QLatin1String("bills")) return billsChild(label, folder);
            if (isNewCounterStep(step)) return newCounterChild(step, label, folder);
            if (step == QLatin1String("repairs")) return repairsChild(label, folder);
            std::fprintf(stderr, "no step %s\n", qPrintable(step));
            return 2;
        }
    QCoreApplication app(argc, argv);

    std::vector<std::pair<QString, QString>> shops{{QStringLiteral("empty"), emptyShop(QStringLiteral("day-empty-shop"))}};
    for (const large_shop::Size& size : benchSizes()) shops.emplace_back(size.label(), shopCopy(size).folder);
    const auto day = [](const QString& label, const QString& folder) {
        return runChild({QStringLiteral("--one=day"), folder, label}, 7);
    };
    struct Row {
        QString label;
        std::vector<double> first, warm, cold, unclean, hand, handCold;
        std::map<QString, std::vector<double>> closes;
        std::vector<double> log, logDuringCheck;
    };
    std::vector<Row> rows;
    std::vector<std::pair<QString, NewCounterFigures>> newCounters;
    std::vector<std::pair<QString, std::vector<double>>> repairs;
    for (const auto& [label, folder] : shops) {
        Row row{label, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        std::fprintf(stderr, "the %s shop...\n", qPrintable(label));
        // A first day leaves the file closed cleanly, its catalogue's index kept in it, and warms the
        // cache for the warm one; its figures are the shop's first opening on this counter.
        const auto first = runChild({QStringLiteral("--one=first-day"), folder, label}, 7);
        if (!first) {
            std::fprintf(stderr, "the %s shop's day failed\n", qPrintable(label));
            return 1;
        }
        row.first = *first;
        if (g_newCounterOnly) {
            if (label != QLatin1String("empty")) {
                const auto newCounter = runNewCounter(label, folder);
                if (!newCounter) return 1;
                newCounters.emplace_back(label, *newCounter);
            }
            continue;
        }
        if (g_onlyRepairs) {
            if (label != QLatin1String("empty")) {
                const auto figures = runRepairs(label, folder);
                if (!figures) return 1;
                repairs.emplace_back(label, *figures);
            }
            continue;
        }
        const auto warm = day(label, folder);
        dropFromCache(folder);
        const auto cold = day(label, folder);
        if (!warm || !cold) return 1;
        row.warm = *warm;
        row.cold = *cold;
        if (label != QLatin1String("empty")) {
            // A copy of the file brought by hand, without the catalogue's packed copy.
            const QStringList hand{QStringLiteral("--one=day-hand-copied"), folder, label};
            if (const auto f = runChild(hand, 7)) row.hand = *f;
            dropFromCache(folder);
            if (const auto f = runChild(hand, 7)) row.handCold = *f;
        }
        for (const QString& job : {QStringLiteral("backfill"), QStringLiteral("check")}) {
            const auto closed = runChild({QStringLiteral("--one=close-") + job, folder, label}, 3);
            if (!closed) {
                std::fprintf(stderr, "the %s shop's close during the %s failed\n", qPrintable(label), qPrintable(job));
                return 1;
            }
            row.closes[job] = *closed;
        }
        if (label == QLatin1String("empty")) {
            rows.push_back(std::move(row));
            continue;
        }
        if (const auto log = runChild({QStringLiteral("--one=log"), folder, label, QStringLiteral("--log-seconds=%1").arg(g_logSeconds)}, 3))
            row.log = *log;
        if (const auto log = runChild({QStringLiteral("--one=log-check"), folder, label, QStringLiteral("--log-seconds=%1").arg(g_logSeconds)}, 3))
            row.logDuringCheck = *log;
        if (!g_dayOnly) {
            if (const auto figures = runRepairs(label, folder))
                repairs.emplace_back(label, *figures);
            else
                std::fprintf(stderr, "the %s shop's repairs failed\n", qPrintable(label));
        }
        if (!killDuringBilling(label, folder, 20)) {
            std::fprintf(stderr, "the %s shop's billing before the kill failed\n", qPrintable(label));
            return 1;
        }
        const auto unclean = day(label, folder);
        if (!unclean) return 1;
        row.unclean = *unclean;
        rows.push_back(std::move(row));
        if (g_dayOnly) continue;
        // Last, over the file as the day left it (its catalogue index's copy kept, as a counter's
        // restore leaves it).
        const auto newCounter = runNewCounter(label, folder);
        if (!newCounter) {
            std::fprintf(stderr, "the %s shop's new counter failed\n", qPrintable(label));
            return 1;
        }
        newCounters.emplace_back(label, *newCounter);
    }
    if (g_newCounterOnly) {
        std::printf("A new counter (its backfill's first run %d s):\n", backfillSeconds());
        for (const auto& [label, f] : newCounters) printNewCounter(label, f);
        return 0;
    }
    if (g_onlyRepairs) {
        for (const auto& [label, f] : repairs) printRepairs(label, f);
        return 0;
    }

    const Row& empty = rows.front();
    std::printf("A counter's day, ms (each step a fresh process over a copy of the shop):\n");
    std::printf("  %-6s %-9s %9s %9s %9s %9s %10s %10s %8s\n", "shop", "cache", "file open", "figures", "search 1",
                "search 2", "first bill", "steady bill", "close");
    for (const Row& r : rows)
        for (const auto& [how, f] : {std::pair{"first", &r.first}, std::pair{"warm", &r.warm}, std::pair{"cold", &r.cold}, std::pair{"kill", &r.unclean},
                                     std::pair{"hand", &r.hand}, std::pair{"hand-cold", &r.handCold}})
            if (!f->empty()) std::printf("  %-6s %-9s %9.1f %9.1f %9.2f %9.2f %10.2f %10.2f %8.1f\n", qPrintable(r.label), how, (*f)[0],
                        (*f)[1], (*f)[2], (*f)[3], (*f)[4], (*f)[5], (*f)[6]);
    std::printf("Ratios to the empty shop (figures): ");
    for (const Row& r : rows)
        if (&r != &empty) std::printf(" %s warm %.2fx cold %.2fx;", qPrintable(r.label), r.warm[1] / empty.warm[1], r.cold[1] / empty.cold[1]);
    std::printf("\nGoals:\n");
    for (const Row& r : rows) {
        const QByteArray name = r.label.toUtf8();
        const char* l = name.constData();
        if (r.unclean.empty()) {
            std::printf("  %-6s close with nothing running: %.1f ms (goal <= %.0f) %s\n", l, r.warm[6], kCloseGoalMs,
                        verdict(r.warm[6] <= kCloseGoalMs));
            continue;
        }
        std::printf("  %-6s first search after the figures, warm: %.1f ms (goal <= %.0f) %s\n", l, r.warm[2],
                    kWarmSearchGoalMs, verdict(r.warm[2] <= kWarmSearchGoalMs));
        std::printf("  %-6s first search after the figures, cold: %.1f ms (goal <= %.0f) %s\n", l, r.cold[2],
                    kColdSearchGoalMs, verdict(r.cold[2] <= kColdSearchGoalMs));
        for (const auto& [how, f, goal] : {std::tuple{"warm", &r.hand, kWarmSearchGoalMs}, std::tuple{"cold", &r.handCold, kColdSearchGoalMs}})
            if (!f->empty())
                std::printf("  %-6s first search after the figures, a file copied by hand (no packed copy), %s: %.1f ms "
                            "(goal <= %.0f) %s\n", l, how, (*f)[2], goal, verdict((*f)[2] <= goal));
        std::printf("  %-6s first bill %.1f ms, %.2fx a steady one (goal <= %.1fx) %s\n", l, r.warm[4],
                    r.warm[4] / r.warm[5], kFirstBillGoal, verdict(r.warm[4] <= kFirstBillGoal * r.warm[5]));
        std::printf("  %-6s after a kill during billing: file open %.1f ms, figures %.1f ms, %.2fx the empty shop's "
                    "opening (goal <= %.1fx) %s\n",
                    l, r.unclean[0], r.unclean[1], r.unclean[1] / empty.warm[1], kUncleanGoal,
                    verdict(r.unclean[1] <= kUncleanGoal * empty.warm[1]));
        std::printf("  %-6s close with nothing running: %.1f ms (goal <= %.0f) %s\n", l, r.warm[6], kCloseGoalMs,
                    verdict(r.warm[6] <= kCloseGoalMs));
        for (const auto& [job, f] : r.closes)
            std::printf("  %-6s close during the %s%s: %.1f ms, clean-close mark %s (goal <= %.0f ms, marked) %s\n", l,
                        qPrintable(job), f[2] > 0 ? "" : " (it had ended already)", f[0], f[1] > 0 ? "written" : "missing",
                        kCloseGoalMs, verdict(f[0] <= kCloseGoalMs && f[1] > 0));
        for (const auto& [during, f] : {std::pair{"", &r.log}, std::pair{" during the weekly page check", &r.logDuringCheck}})
            if (!f->empty())
                std::printf("  %-6s log over %d s of bills%s (%d bills): peak %.1f MB, %.0f bytes a bill (goal <= %.0f MB) %s\n",
                            l, g_logSeconds, during, int((*f)[2]), (*f)[0] / 1048576.0, (*f)[1], kLogGoalBytes / 1048576.0,
                            verdict((*f)[0] <= kLogGoalBytes));
    }
    std::printf("A new counter (its backfill's first run %d s):\n", backfillSeconds());
    for (const auto& [label, f] : newCounters) printNewCounter(label, f);
    for (const auto& [label, f] : repairs) printRepairs(label, f);
    return 0;
}
