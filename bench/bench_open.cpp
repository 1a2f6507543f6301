// How long a shop takes to open, as its owner meets it at the start of the day: a fresh process of
// the application's parts (its context over a folder of its own, over a copy of the shop's file)
// opens the shop, signs the owner in and shows the dashboard until its figures are in. Measured on
// the generated shops and on an empty shop (the floor: the key's derivation and the first screen),
// warm and with the shop's file dropped from the page cache first, each the median of seven fresh
// processes; beside it the background page-by-page check's own time on the same file, warm, in the
// first of them (a check reads the whole file: it is the long part of a child). Goals:
// at most 1.2x from the small shop to the large, and at most 3x the empty shop.
//
//
// With --without-stores, the first opening of a copy of the large shop as an earlier build left it
// (without the money ledger's words by date and the cashbook's kinds of entry), which makes them
// empty, in turns with the empty shop's (goal: its first figures at most 3x; the figures read from
// the bills meanwhile come a moment later, timed beside it), and against the same file opened with
// them whole; then the background fill of that copy,
// step by step, with its longest step (goal: at most 50 ms) and its whole time; the indexes the
// opening left are built first, in steps of their own.
//
//   bench_open                                     (QUARNO_BENCH_SHOP=small: the small shop only)
//   bench_open --without-stores                    (the large shop, or the small one as above)
//   bench_open --one=<label> <folder> [--no-check] (the measuring child: its figures as one line on
//                                                   stdout, the check's time -1 when not checked)

#include <openssl/crypto.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <map>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "bench_support.h"
#include "config/app_router.h"
#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/background_fill.h"
#include "database/daos/figure_indexes.h"
#include "database/daos/user_dao.h"
#include "database/derived_stores.h"
#include "database/mappers/user_mapper.h"
#include "database/schema_migration.h"
#include "providers/app_context.h"
#include "providers/dashboard_notifier.h"
#include "providers/home_services.h"
#include "providers/session_services.h"
#include "screens/dashboard/dashboard_screen.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/shop_file_check.h"
#include "utils/clock.h"
#include "utils/local_time_zone.h"
#include "utils/secure_storage.h"

namespace {

constexpr double kGrowthGoal = 1.2;
constexpr double kEmptyGoal = 3.0;
// A child without the check is short, so the figures take more of them than the check does: the
// median of seven is steady on a machine that others load, where three were not. The check has no
// goal and reads the whole file (a minute at the large shop warm; cold, the disk's pace: three and a
// half minutes here, most of the run), so it is timed once, warm.
constexpr int kRuns = 7;
constexpr int kCheckedRuns = 1;
constexpr double kStepGoalMs = 50;

class ShopClock : public Clock {
public:
    QDateTime now() const override { return large_shop::now(); }
};

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The child: opens the shop in `folder`, prints "<open> <signed in> <figures> <check> <every figure>"
// in ms since its start (the check's -1 when it is not to check).
int measureOne(const QString& label, const QString& folder, bool checkPages) {
    QElapsedTimer since;
    since.start();
    AppContext::Roots roots;
    roots.dataFolder = benchTemporaryRoot() + QStringLiteral("/open-app-") + label;
    QDir(roots.dataFolder).removeRecursively();
    roots.secureStore = std::make_unique<MemorySecureStore>();
    roots.clock = std::make_shared<ShopClock>();
    roots.cloudBase = QUrl(QStringLiteral("http://127.0.0.1:9"));
    roots.databaseFolder = folder;
    roots.databasePassphrase = [](const QString&) { return large_shop::passphrase(); };
    auto context = std::make_unique<AppContext>(std::move(roots));
    context->session().shopFileCheck(); // hears the opening, as in the application

    const QString vendor = large_shop::vendorId();
    context->database().initialize(vendor);
    const std::shared_ptr<AppDatabase> db = context->database().db();
    db->connection();
    const double opened = msSince(since);
    std::optional<User> owner;
    for (const UserRow& row : db->userDao().getAllUsersForVendor(vendor))
        if (row.role == QLatin1String("admin")) owner = UserRowMapper::toModel(row);
    if (!owner) {
        std::fprintf(stderr, "the %s shop has no owner\n", qPrintable(label));
        return 1;
    }
    context->auth().setCurrentUser(*owner);
    const double signedIn = msSince(since);

    // The dashboard in a window, as the home screen's first page shows it. The home screen itself
    // is left out: its start-up steps write to the shop, and the generated shops are only read.
    auto router = std::make_unique<AppRouter>(RedirectRule{});
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router->view());
    window->resize(1280, 800);
    window->show();
    router->pushScreen(new DashboardScreen(*context, router.get()));
    DashboardNotifier& dashboard = context->home().dashboard();
    QElapsedTimer limit;
    limit.start();
    while (dashboard.phase() != DashboardNotifier::Phase::data && limit.elapsed() < 10 * 60 * 1000) {
        if (dashboard.phase() == DashboardNotifier::Phase::error) {
            std::fprintf(stderr, "the dashboard failed: %s\n", qPrintable(dashboard.errorMessage()));
            return 1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double figures = msSince(since);
    // A file whose kept totals are being filled shows the figures read over the history a moment
    // later: the time until every figure is in.
    while (dashboard.phase() == DashboardNotifier::Phase::data && dashboard.value()->historyPending &&
           limit.elapsed() < 10 * 60 * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (dashboard.phase() != DashboardNotifier::Phase::data) {
        std::fprintf(stderr, "the dashboard failed: %s\n", qPrintable(dashboard.errorMessage()));
        return 1;
    }
    const double everyFigure = msSince(since);

    double checked = -1;
    if (checkPages) {
        QElapsedTimer check;
        check.start();
        const AppDatabase::PageCheck outcome = db->checkPages();
        checked = msSince(check);
        if (outcome != AppDatabase::PageCheck::sound)
            std::fprintf(stderr, "the %s shop's check did not find it whole\n", qPrintable(label));
    }

    std::printf("%.1f %.1f %.1f %.1f %.1f\n", opened, signedIn, figures, checked, everyFigure);
    std::fflush(stdout);
    window.reset();
    router.reset();
    QThreadPool::globalInstance()->waitForDone();
    context->home().jobs().waitForDone();
    context->auth().waitForBackgroundWork();
    context.reset();
    return 0;
}

struct Figures {
    double opened = 0, signedIn = 0, figures = 0, check = 0, everyFigure = 0;
};

bool runChild(const QString& label, const QString& folder, bool checkPages, Figures& out) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--one=") + label, folder};
    if (!checkPages) arguments << QStringLiteral("--no-check");
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0) return false;
    const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (f.size() != 5) return false;
    out = {f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble()};
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Row {
    QString label;
    QString folder;
    Figures warm, cold;
    // Each run's time to the figures, warm and cold, in the order the runs were taken.
    std::vector<double> warmRuns, coldRuns;
};

// kRuns fresh processes per shop, warm, then (unless `warmOnly`) kRuns after each shop's file was
// dropped, the shops in turns within every run, so that a change of the machine's load falls on them
// alike; each shop's figures the medians of its runs, the check's of the first kCheckedRuns of its
// warm ones.
bool measure(std::vector<Row>& rows, bool warmOnly = false) {
    for (const bool cold : {false, true}) {
        if (cold && warmOnly) break;
        std::vector<std::vector<Figures>> runs(rows.size());
        for (int run = 0; run < kRuns; ++run)
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (cold) dropFromCache(rows[i].folder);
                Figures f;
                if (!runChild(rows[i].label, rows[i].folder, !cold && run < kCheckedRuns, f)) return false;
                runs[i].push_back(f);
            }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::vector<double> opened, signedIn, figures, check;
            for (std::size_t run = 0; run < runs[i].size(); ++run) {
                const Figures& f = runs[i][run];
                opened.push_back(f.opened);
                signedIn.push_back(f.signedIn);
                figures.push_back(f.figures);
                if (!cold && int(run) < kCheckedRuns) check.push_back(f.check);
            }
            // Field by field through a named reference: built from a braced list assigned to the
            // conditional itself, this program's medians sorted freed memory (seen under valgrind).
            Figures& into = cold ? rows[i].cold : rows[i].warm;
            into.opened = median(opened);
            into.signedIn = median(signedIn);
            into.figures = median(figures);
            into.check = median(check);
            std::vector<double>& runsOf = cold ? rows[i].coldRuns : rows[i].warmRuns;
            runsOf = figures;
        }
    }
    return true;
}

// The median over the runs of each run's own ratio of `of` to `against` (taken in the same run).
double medianRunRatio(const std::vector<double>& of, const std::vector<double>& against) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < of.size() && i < against.size(); ++i) ratios.push_back(of[i] / std::max(1.0, against[i]));
    return median(ratios);
}

// The copy in `folder` as an earlier build left it, one from before the kept totals: the derived
// stores (the kept totals, the journal's running totals, the GST months, the money ledger's words
// by date and full-text table, the cashbook's kinds, the journal's days by type), their triggers,
// the fill's progress and two of the indexes the background builds gone.
void dropStores(const QString& folder) {
    AppDatabase app(large_shop::vendorId(), folder, [](const QString&) { return large_shop::passphrase(); });
    Database& db = app.connection();
    db.transaction([&] {
        for (const DerivedStore& store : derived_stores::all()) {
            if (store.name == QLatin1String("catalogue search")) continue;
            for (const QString& t : store.triggers())
                db.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS \"") + t + QStringLiteral("\";"));
            for (const QString& t : store.tables)
                db.executeScript(QStringLiteral("DROP TABLE IF EXISTS \"") + t + QStringLiteral("\";"));
        }
        db.executeScript(QStringLiteral("DROP TABLE IF EXISTS \"store_fill_progress\";"));
        for (const QString& index : {figure_indexes::kLiveEntryType, figure_indexes::kEntryAccountLines})
            db.executeScript(QStringLiteral("DROP INDEX IF EXISTS \"") + index + QStringLiteral("\";"));
    });
}

int withoutStores() {
    const large_shop::Size size = benchSizes().back();
    const QString label = size.label();
    const QString folder = shopCopy(size).folder;
    std::fprintf(stderr, "setting the %s copy back to an earlier build's file...\n", qPrintable(label));
    // Each opening makes the stores empty again; set aside once more they cost nothing to drop, so
    // every run opens a file that lacks them. An empty shop's opening in turns with it: the goal's
    // floor, taken moments apart.
    const QString empty = emptyShop(QStringLiteral("open-empty-shop"));
    Figures first;
    if (!runChild(QStringLiteral("empty"), empty, false, first)) return 1;
    std::vector<double> lackingOpened, lackingFigures, lackingEvery, emptyFigures;
    for (int run = 0; run < kRuns; ++run) {
        dropStores(folder);
        Figures f, e;
        if (!runChild(label, folder, false, f) || !runChild(QStringLiteral("empty"), empty, false, e)) return 1;
        lackingOpened.push_back(f.opened);
        lackingFigures.push_back(f.figures);
        lackingEvery.push_back(f.everyFigure);
        emptyFigures.push_back(e.figures);
    }
    const Figures lacking{median(lackingOpened), 0, median(lackingFigures), 0, median(lackingEvery)};
    std::vector<double> steps;
    std::map<QString, std::vector<double>> byStore;
    // Per store, its steps over the goal, and how many of them were mostly their commit's sync.
    std::map<QString, std::pair<int, int>> overByStore;
    // The five longest steps, whichever store they filled, with their place among the steps.
    struct Longest {
        double ms;
        double commitMs;
        QString store;
        std::size_t at;
    };
    std::vector<Longest> longestSteps;
    std::vector<double> foldingSteps;
    QElapsedTimer whole;
    whole.start();
    {
        AppDatabase app(large_shop::vendorId(), folder, [](const QString&) { return large_shop::passphrase(); });
        Database& writer = app.connection();
        background_fill::Pace pace;
        int foldsBefore = app.logFoldsByWriter();
        const auto took = [&](const background_fill::StepDone& done, const QString& store) {
            // A step whose commit folded the log into the file (the folder left it to the writer).
            if (const int folds = app.logFoldsByWriter(); folds != foldsBefore) {
                foldsBefore = folds;
                foldingSteps.push_back(done.ms);
            }
            steps.push_back(done.ms);
            byStore[store].push_back(done.ms);
            if (done.ms > kStepGoalMs) {
                ++overByStore[store].first;
                if (done.commitMs > done.ms / 2) ++overByStore[store].second;
            }
            // As the counter's fill does: past a long log the next step waits for its fold.
            app.waitForLongLogFold(std::chrono::milliseconds(1000));
            longestSteps.push_back({done.ms, done.commitMs, store, steps.size()});
            std::sort(longestSteps.begin(), longestSteps.end(), [](const Longest& a, const Longest& b) { return a.ms > b.ms; });
            if (longestSteps.size() > 5) longestSteps.pop_back();
        };
        // The indexes the opening left first, as the counter's background builds them: a range of
        // rows' keys at a time, then handed over to the table, then their copy emptied.
        for (;;) {
            const background_fill::StepDone done = SchemaMigration::deferredIndexStep(writer, pace);
            if (!done.worked) break;
            took(done, QStringLiteral("index ") + done.store);
        }
        if (!SchemaMigration::nextDeferredIndex(writer).isEmpty())
            std::fprintf(stderr, "an index the opening left could not be built in steps\n");
        for (;;) {
            const background_fill::StepDone done = background_fill::step(writer, pace);
            if (!done.worked) break;
            took(done, done.store);
        }
    }
    const double filledMs = msSince(whole);
    Figures filled;
    std::vector<Row> alone{{label, folder, {}, {}, {}, {}}};
    if (!measure(alone, true)) return 1;
    filled = alone.front().warm;
    const double longest = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    const auto over = [](const std::vector<double>& ms, double limit) {
        return std::count_if(ms.begin(), ms.end(), [limit](double m) { return m > limit; });
    };
    const auto p99 = [](std::vector<double> ms) {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    };
    std::printf("The %s shop's file from before the kept totals (without them, the journal's running totals, the "
                "GST months, the ledger's words by date, the cashbook's kinds, the journal's days by type and its "
                "index by type), ms since the process's start:\n",
                qPrintable(label));
    std::printf("  opened lacking the stores (median of %d): file open %.1f, figures %.1f (%.2fx the empty shop's %.1f, "
                "goal <= %.1fx), every figure in %.1f (the month's sales and the counts read from the bills)\n",
                kRuns, lacking.opened, lacking.figures, medianRunRatio(lackingFigures, emptyFigures),
                median(emptyFigures), kEmptyGoal, lacking.everyFigure);
    std::printf("  opened with the stores whole (median of %d): file open %.1f, figures %.1f\n", kRuns, filled.opened,
                filled.figures);
    std::printf("  the opening lacking them: %.2fx the opening with them whole\n",
                lacking.figures / std::max(1.0, filled.figures));
    std::printf("  background fill: %zu steps in %.1f s, median step %.1f ms, p99 %.1f ms, longest %.1f ms (goal <= "
                "%.0f ms; %td steps above it)\n",
                steps.size(), filledMs / 1000, median(steps), p99(steps), longest, kStepGoalMs, over(steps, kStepGoalMs));
    for (const auto& [store, ms] : byStore) {
        double sum = 0;
        for (double m : ms) sum += m;
        const auto [overGoal, mostlyCommit] = overByStore[store];
        std::printf("    %-22s %7zu steps, %.1f s of writing, median %.1f ms, p99 %.1f ms, longest %.1f ms, %d over "
                    "the goal (%d of them mostly their commit)\n",
                    qPrintable(store), ms.size(), sum / 1000, median(ms), p99(ms), *std::max_element(ms.begin(), ms.end()),
                    overGoal, mostlyCommit);
    }
    if (!foldingSteps.empty())
        std::printf("    steps whose commit folded the log: %zu, median %.1f ms, longest %.1f ms\n", foldingSteps.size(),
                    median(foldingSteps), *std::max_element(foldingSteps.begin(), foldingSteps.end()));
    for (const Longest& l : longestSteps)
        std::printf("    a longest step: %.1f ms (its commit %.1f), step %zu of %zu, %s\n", l.ms, l.commitMs, l.at,
                    steps.size(), qPrintable(l.store));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();
    quietDebugMessages();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strncmp(argv[i], "--one=", 6) == 0) {
            QApplication app(argc, argv);
            return measureOne(QString::fromLatin1(argv[i] + 6), QString::fromLocal8Bit(argv[i + 1]),
                              !(i + 2 < argc && std::strcmp(argv[i + 2], "--no-check") == 0));
        }
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--without-stores") == 0) return withoutStores();

    std::vector<std::pair<QString, QString>> shops{{QStringLiteral("empty"), emptyShop(QStringLiteral("open-empty-shop"))}};
    // The opening writes (its log, the clean-close mark), so each shop is opened from a copy made
    // once per run: the cached shop stays as it was closed, and a benchmark reading it meanwhile
    // never sees it left open and checks it whole.
    for (const large_shop::Size& size : benchSizes()) shops.emplace_back(size.label(), shopCopy(size).folder);
    std::vector<Row> rows;
    for (const auto& [label, folder] : shops) {
        // A first run leaves the file closed cleanly (a shop made or left otherwise is read whole
        // once) and warms the cache for the warm runs.
        Figures first;
        if (!runChild(label, folder, false, first)) {
            std::fprintf(stderr, "opening the %s shop failed\n", qPrintable(label));
            return 1;
        }
        rows.push_back({label, folder, {}, {}, {}, {}});
    }
    if (!measure(rows)) {
        std::fprintf(stderr, "measuring the shops' openings failed\n");
        return 1;
    }

    std::printf("Opening a shop in a fresh process, ms since its start (median of %d; the check's of %d):\n", kRuns,
                kCheckedRuns);
    std::printf("  %-6s %10s %10s %12s %12s %14s\n", "shop", "file open", "signed in", "figures warm",
                "figures cold", "check warm");
    for (const Row& r : rows)
        std::printf("  %-6s %10.1f %10.1f %12.1f %12.1f %14.1f\n", qPrintable(r.label), r.warm.opened,
                    r.warm.signedIn, r.warm.figures, r.cold.figures, r.warm.check);
    // The ratios and the growth are the medians of each run's own, between openings moments apart.
    const Row& empty = rows.front();
    for (const bool cold : {false, true}) {
        const auto of = [cold](const Row& r) { return cold ? r.cold.figures : r.warm.figures; };
        const auto runs = [cold](const Row& r) -> const std::vector<double>& { return cold ? r.coldRuns : r.warmRuns; };
        const char* how = cold ? "cold" : "warm";
        for (std::size_t i = 1; i < rows.size(); ++i)
            std::printf("  %s, %-5s shop: sign-in to figures %.1f ms, %.2fx the empty shop (goal <= %.1fx)\n", how,
                        qPrintable(rows[i].label), of(rows[i]), medianRunRatio(runs(rows[i]), runs(empty)), kEmptyGoal);
        if (rows.size() == 3)
            std::printf("  %s, growth small -> large: %.2fx (goal <= %.1fx)\n", how,
                        medianRunRatio(runs(rows[2]), runs(rows[1])), kGrowthGoal);
    }
    return 0;
}
