// The memory the application takes on the generated shops, as a user meets it: a fresh process of
// this program starts the application's own parts offscreen (its context over a folder of its own,
// the shop's file where it lies, a router in a window), signs the shop's owner in,
// waits for the catalogue search's index, and opens the dashboard, the products list, the balance
// sheet and the GST return screen one after another as their routes make them, each until its
// loads have finished. It prints the process's peak resident set (VmHWM) after each step, for the
// small shop and the large one each in a process of its own (so that one shop's peak does not hide
// the other's), side by side with the growth; goal: at most 300 MB once the last screen is in.
// Printed apart at both sizes: the bytes per product that the catalogue search's index holds (goal:
// at most 100) and the shop file's bytes per bill.
//
//   bench_memory                (QUARNO_BENCH_SHOP=small: the small shop only)
//   bench_memory --one=<label>  (the measuring child: one shop, its figures as lines on stdout)

#include <openssl/crypto.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

#include "bench_support.h"
#include "config/app_router.h"
#include "database/app_database.h"
#include "database/daos/product_search_index.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "providers/app_context.h"
#include "providers/dashboard_notifier.h"
#include "providers/home_services.h"
#include "screens/accounting/balance_sheet_screen.h"
#include "screens/catalogue/products_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/reports/gst_return_screen.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "utils/clock.h"
#include "utils/local_time_zone.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"

namespace {

constexpr double kGoalMb = 300.0;
constexpr double kIndexGoalBytes = 100.0;

// The process's peak and present resident set, in kB, from its status.
std::pair<qint64, qint64> residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 peak = 0, now = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            if (line.startsWith("VmRSS:")) now = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    if (peak == 0) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        peak = usage.ru_maxrss;
    }
    return {peak, now};
}

class ShopClock : public Clock {
public:
    QDateTime now() const override { return large_shop::now(); }
};

// Runs the event loop until no load of a screen runs (the global pool and the home jobs idle, and
// nothing new started for half a second), at most ten minutes; false on the time-out.
bool waitForLoads(AppContext& context) {
    QElapsedTimer overall, quiet;
    overall.start();
    bool idle = false;
    while (overall.elapsed() < 10 * 60 * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const bool now = QThreadPool::globalInstance()->activeThreadCount() == 0 &&
                         context.home().jobs().activeThreadCount() == 0;
        if (!now) {
            idle = false;
        } else if (!idle) {
            idle = true;
            quiet.start();
        } else if (quiet.elapsed() > 500) {
            return true;
        }
    }
    return false;
}

// The child: one shop. Prints "step <peak kB> <what>" after each step, then
// "<start kB> <rss kB> <index bytes> <products> <bills> <file bytes>".
int measureOne(const QString& label) {
    for (const large_shop::Size& size : benchSizes()) {
        if (size.label() != label) continue;
        const large_shop::Built built = large_shop::cached(size); // a first build is not the application's memory
        const qint64 start = residentKb().first;
        QElapsedTimer stepTime;
        stepTime.start();
        const auto mark = [&](const char* what) {
            const qint64 peak = residentKb().first;
            std::printf("step %lld %s\n", static_cast<long long>(peak), what);
            std::fflush(stdout);
            // Where the child is, as it goes: a screen that loads for long shows here.
            std::fprintf(stderr, "%s shop: %s after %.1f s, peak %.1f MB\n", qPrintable(label), what,
                         double(stepTime.restart()) / 1000.0, double(peak) / 1024.0);
        };

        // The application's parts, its own folder for what it keeps, the shop's file where it lies.
        AppContext::Roots roots;
        roots.dataFolder = benchTemporaryRoot() + QStringLiteral("/app-") + label;
        roots.secureStore = std::make_unique<MemorySecureStore>();
        roots.clock = std::make_shared<ShopClock>();
        roots.cloudBase = QUrl(QStringLiteral("http://127.0.0.1:9"));
        roots.databaseFolder = built.folder;
        roots.databasePassphrase = [](const QString&) { return large_shop::passphrase(); };
        auto context = std::make_unique<AppContext>(std::move(roots));

        // Signed in as the shop's owner: the session's database opened, then its user in place.
        const QString vendor = large_shop::vendorId();
        context->database().initialize(vendor);
        const std::shared_ptr<AppDatabase> db = context->database().db();
        db->connection();
        std::optional<User> owner;
        for (const UserRow& row : db->userDao().getAllUsersForVendor(vendor))
            if (row.role == QLatin1String("admin")) owner = UserRowMapper::toModel(row);
        if (!owner) {
            std::fprintf(stderr, "the %s shop has no owner\n", qPrintable(label));
            return 1;
        }
        context->auth().setCurrentUser(*owner);
        mark("signed in, the shop open");
        ProductSearchIndex& index = db->productSearchIndex();
        if (!index.waitUntilReady(std::chrono::minutes(5))) std::fprintf(stderr, "the search index did not load\n");
        mark("the catalogue search index in");

        // The application's router without its redirect, which would lead to the home screen.
        auto router = std::make_unique<AppRouter>(RedirectRule{});
        auto window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        // Each screen as its route makes it, in place of the one before, as the home screen's pages
        // follow one another. The home screen itself is left out: its start-up steps (the sync's
        // sign-in, the backfill of the books, the daily expiry check) write to the shop, and the
        // generated shops are only ever read.
        router->pushScreen(new QWidget); // where the home screen would be
        const auto open = [&](const char* what, QWidget* screen) {
            router->maybePop();
            router->pushScreen(screen);
            if (!waitForLoads(*context)) std::fprintf(stderr, "%s did not finish loading\n", what);
            mark(what);
        };
        open("the dashboard", new DashboardScreen(*context, router.get()));
        if (context->home().dashboard().phase() != DashboardNotifier::Phase::data)
            std::fprintf(stderr, "the dashboard shows no figures: %s\n",
                         qPrintable(context->home().dashboard().errorMessage()));
        open("the products list", new ProductsScreen(*context));
        open("the balance sheet", new BalanceSheetScreen(*context));
        open("the GST return screen", new GstReturnScreen(*context));

        const std::size_t indexBytes = index.memoryBytes();
        const qint64 rss = residentKb().second;
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        context->auth().waitForBackgroundWork();
        std::printf("%lld %lld %zu %d %d %lld\n", static_cast<long long>(start), static_cast<long long>(rss),
                    indexBytes, size.products, size.bills, static_cast<long long>(QFileInfo(built.filePath).size()));
        context.reset();
        return 0;
    }
    std::fprintf(stderr, "no shop %s\n", qPrintable(label));
    return 1;
}

double mb(qint64 kb) { return double(kb) / 1024.0; }

struct Marks {
    QString label;
    qint64 start = 0, rss = 0;
    double indexBytes = 0, fileBytes = 0;
    int products = 0, bills = 0;
    std::vector<std::pair<QByteArray, qint64>> steps;
    qint64 last() const { return steps.empty() ? 0 : steps.back().second; }
};

bool readChild(const QByteArray& output, Marks& m) {
    const QList<QByteArray> lines = output.trimmed().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("step ")) continue;
        const qsizetype space = line.indexOf(' ', 5);
        m.steps.emplace_back(line.mid(space + 1), line.mid(5, space - 5).toLongLong());
    }
    const QList<QByteArray> figures = lines.value(lines.size() - 1).split(' ');
    if (figures.size() != 6 || m.steps.empty()) return false;
    m.start = figures[0].toLongLong();
    m.rss = figures[1].toLongLong();
    m.indexBytes = figures[2].toDouble();
    m.products = figures[3].toInt();
    m.bills = figures[4].toInt();
    m.fileBytes = figures[5].toDouble();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();
    quietDebugMessages();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--one=", 6) == 0) {
            QApplication app(argc, argv);
            return measureOne(QString::fromLatin1(argv[i] + 6));
        }
    QCoreApplication app(argc, argv);

    std::vector<Marks> marks;
    for (const large_shop::Size& size : benchSizes()) {
        // The shop is built (when missing) here, so the child measures only the application.
        large_shop::cached(size);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one=") + size.label()});
        Marks m;
        m.label = size.label();
        if (!child.waitForFinished(-1) || child.exitCode() != 0 || !readChild(child.readAllStandardOutput(), m)) {
            std::fprintf(stderr, "measuring the %s shop failed\n", qPrintable(size.label()));
            return 1;
        }
        marks.push_back(std::move(m));
    }

    std::printf("Peak resident memory (VmHWM) of a fresh process of the application's parts, MB:\n");
    std::printf("  %-34s", "");
    for (const Marks& m : marks) std::printf("%10s", qPrintable(m.label));
    if (marks.size() > 1) std::printf("%10s", "growth");
    std::printf("\n");
    const auto row = [&](const QByteArray& what, const std::function<qint64(const Marks&)>& of) {
        std::printf("  %-34s", what.left(34).constData());
        for (const Marks& m : marks) std::printf("%10.1f", mb(of(m)));
        if (marks.size() > 1 && of(marks.front()) > 0)
            std::printf("%9.2fx", double(of(marks.back())) / double(of(marks.front())));
        std::printf("\n");
    };
    row("before the application", [](const Marks& m) { return m.start; });
    for (std::size_t i = 0; i < marks.front().steps.size(); ++i)
        row("+ " + marks.front().steps[i].first,
            [i](const Marks& m) { return i < m.steps.size() ? m.steps[i].second : 0; });
    row("resident at the end (VmRSS)", [](const Marks& m) { return m.rss; });
    for (const Marks& m : marks)
        std::printf("  %-5s shop: %.1f MB at the end (goal <= %.0f MB)\n", qPrintable(m.label), mb(m.last()), kGoalMb);
    std::printf("The catalogue search's index and the shop's file:\n");
    for (const Marks& m : marks)
        std::printf("  %-5s shop: the index holds %.1f MB, %.0f bytes per product of %d (goal <= %.0f); the file "
                    "holds %.1f MB, %.0f bytes per bill of %d\n",
                    qPrintable(m.label), m.indexBytes / 1048576.0, m.products > 0 ? m.indexBytes / m.products : 0.0,
                    m.products, kIndexGoalBytes, m.fileBytes / 1048576.0, m.bills > 0 ? m.fileBytes / m.bills : 0.0,
                    m.bills);
    return 0;
}
