// The counter's day as the `quarno` program itself runs it, on the empty, small and large shops: the
// application's process as its main starts it (the session restored from the keyring, the home
// screen and its start-up work, its background jobs and its close), started with
// QUARNO_MILESTONES=1 so that it tells on stderr when its first frame is drawn, its user is signed
// in, the dashboard's figures are in, its window is closed and it has let go of everything.
//
// Each shop is made the program's own first: a copy of the generated shop keyed again with the key
// the program derives from this computer's keyring, its marks of creation and of a clean close
// written for that key, and, in a keyring of a session bus this benchmark starts for itself, the
// entries the program's start reads (the device's salt and the shop's key, the last shop and the
// session's user under the data folder's scope), with the preferences that name the signed-in user
// and, as on a counter that has run before, its file checked lately and its journal's backfill done.
// The cloud is an address where nothing listens: the session is restored from the file, no sign-in
// goes through the cloud, and the sync's calls fail at once, as on a counter offline.
//
// The window is closed as a window manager closes it (WM_DELETE_WINDOW), which needs an X display:
// the benchmark draws on $DISPLAY, or starts a virtual one (Xvfb) when there is none. The program
// has no other route to its close from outside (a signal ends it as a kill would).
//
// Per shop, in runs of their own (--rounds, 3 unless told; medians):
// - warm: start to the first frame, to signed in, to the figures, then the close (2 s after the
//   figures) to the process's end;
// - cold: the same with the shop's file dropped from the page cache first;
// - during the backfill: the journal's backfill not yet done on this counter, the close 1.5 s after
//   the figures, while it walks the history;
// - after a kill: the program killed (SIGKILL) 1 s after its figures, then started again: the
//   opening after the unclean end, and the close 1.5 s after the figures, while the page-by-page
//   check that end starts runs.
// The catalogue searches and the first bill need the counter's keystrokes, which the program reads
// from its own window only: they are bench_counter_day's figures (its day child over the same copy,
// the application's parts, warm and cold, before the copy is keyed again), printed beside these and
// marked so.
//
// Goals (printed pass or fail): after the kill the first screen's figures at most 3x the empty
// shop's warm opening; every close to the process's end at most 2 s.
//
//   bench_program                 (QUARNO_BENCH_SHOP=small: the empty and small shops only)
//   bench_program --rounds=N

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <sqlcipher/sqlite3.h>
#include <sys/prctl.h>
#include <thread>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/shop_file_marks.h"
#include "program_window.h"
#include "services/books/journal_rebuild_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/shop_file_check.h"
#include "utils/keychain_secure_store.h"
#include "utils/preferences.h"
#include "utils/secure_storage_wrapper.h"
#include "utils/security_utils.h"

namespace {

constexpr double kUncleanGoal = 3.0;
constexpr double kCloseGoalMs = 2000;
// Where nothing listens: every call to the cloud is refused at once.
const char* const kOfflineCloud = "http://127.0.0.1:9";
int g_rounds = 3;

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Started by this benchmark, a child ends with it, also when the benchmark is killed outright.
void endWithParent(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// A helper program this benchmark starts and stops (by its own handle) when it ends.
struct Helper {
    std::unique_ptr<QProcess> process = [] {
        auto p = std::make_unique<QProcess>();
        endWithParent(*p);
        return p;
    }();
    ~Helper() {
        if (process->state() == QProcess::NotRunning) return;
        process->terminate();
        if (!process->waitForFinished(3000)) process->kill();
        process->waitForFinished(3000);
    }
};

// The display, the session bus and the unlocked keyring on it that the program's runs use.
class Desktop {
public:
    bool start() {
        const QString home = benchTemporaryRoot() + QStringLiteral("/desktop");
        const QString runtime = home + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The daemons keep their files in a home of their own, never the user's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        for (const char* dir : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(dir), home + u'/' + QString::fromLatin1(dir).toLower());

        display = qEnvironmentVariable("DISPLAY");
        if (display.isEmpty()) {
            const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
            if (xvfb.isEmpty()) return failed("no $DISPLAY and no Xvfb to start one (scripts/setup installs it)");
            m_display.process->setProcessEnvironment(env);
            m_display.process->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            const QByteArray number = firstLine(*m_display.process);
            if (number.isEmpty()) return failed("the virtual display did not start");
            display = u':' + QString::fromLatin1(number);
        }

        m_bus.process->setProcessEnvironment(env);
        m_bus.process->start(QStringLiteral("dbus-daemon"),
                             {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        bus = QString::fromLatin1(firstLine(*m_bus.process));
        if (bus.isEmpty()) return failed("the session bus did not start");
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        m_keyring.process->setProcessEnvironment(env);
        m_keyring.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keyring.process->start(QStringLiteral("gnome-keyring-daemon"),
                                 {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                  QStringLiteral("--components=secrets")});
        if (!m_keyring.process->waitForStarted(5000)) return failed("the keyring did not start");
        // Its login keyring's password, then the end of its input.
        m_keyring.process->write("x");
        m_keyring.process->waitForBytesWritten(5000);
        m_keyring.process->closeWriteChannel();
        for (int i = 0; i < 200 && !keyringOnBus(env); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!keyringOnBus(env)) return failed("the keyring did not come onto the session bus");
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.toLocal8Bit());
        return true;
    }

    QString display, bus;

private:
    static bool failed(const char* why) {
        std::fprintf(stderr, "bench_program: %s\n", why);
        return false;
    }
    static QByteArray firstLine(QProcess& p) {
        QElapsedTimer t;
        t.start();
        while (!p.canReadLine() && t.elapsed() < 10000 && p.state() != QProcess::NotRunning) p.waitForReadyRead(200);
        return p.readLine().trimmed();
    }
    static bool keyringOnBus(const QProcessEnvironment& env) {
        QProcess ask;
        ask.setProcessEnvironment(env);
        ask.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                   QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:org.freedesktop.secrets")});
        return ask.waitForFinished(3000) && ask.readAllStandardOutput().contains("boolean true");
    }

    // Declared in start order; stopped in the reverse.
    Helper m_display, m_bus, m_keyring;
};

// Keys the shop file in `folder` again with `passphrase`, in place, and writes its marks of creation
// and of a clean close for that key, as the program's last clean close would have left them.
bool rekey(const QString& folder, const QString& passphrase) {
    const QString path = shopFile(folder);
    sqlite3* db = openShopFile(path, ShopFileAccess::writer);
    const QByteArray rekeyStatement = "PRAGMA rekey = '" + passphrase.toUtf8() + "';";
    // Without a journal the pages are rewritten where they lie, with no second copy of the file.
    const bool ok = sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA journal_mode = OFF;", nullptr, nullptr,
                                 nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, rekeyStatement.constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, "PRAGMA journal_mode = WAL; SELECT count(*) FROM sqlite_master;", nullptr,
                                 nullptr, nullptr) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "bench_program: keying %s again failed: %s\n", qPrintable(path), sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    if (!ok) return false;
    const QString vendor = large_shop::vendorId();
    CreationMarker::write(path + QStringLiteral(".created"), passphrase, vendor, QDateTime::currentDateTimeUtc());
    const std::optional<ShopFileFacts> facts = ShopFileFacts::of(path);
    if (!facts) return false;
    CleanCloseMark::write(path + QStringLiteral(".closed"), *facts, keyCheckOf(passphrase, vendor));
    return true;
}

// Makes `folder` (holding a generated shop's file) a data folder the program opens with its owner
// signed in (see the top of this file), through `store`, the one keychain store of this process:
// QtKeychain answers no store made after an earlier one has gone.
bool makeProgramFolder(SecureStore& store, const QString& folder) {
    const QString vendor = large_shop::vendorId();
    const QString owner = large_shop::userId(0);
    try {
        const QString passphrase = SecurityUtils(store).getDatabasePassphrase(vendor);
        if (!rekey(folder, passphrase)) return false;
        Preferences preferences(folder);
        SecureStorageWrapper scoped(store, preferences, QDir(folder).absolutePath());
        scoped.write(DatabaseService::kLastActiveVendorKey, vendor);
        scoped.write(AuthService::kSessionUserKey, owner);
        if (scoped.readStored(AuthService::kSessionUserKey) != owner) {
            std::fprintf(stderr, "bench_program: the keyring does not keep what is written to it\n");
            return false;
        }
        preferences.setString(AuthService::kCurrentUserIdKey, owner);
        preferences.setInt(ShopFileCheck::lastCheckKey(vendor), QDateTime::currentMSecsSinceEpoch());
        preferences.setBool(JournalRebuildService::backfillDoneKey(vendor), true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_program: the keyring: %s\n", e.what());
        return false;
    }
    return true;
}

void setBackfillDone(const QString& folder, bool done) {
    Preferences preferences(folder);
    if (done)
        preferences.setBool(JournalRebuildService::backfillDoneKey(large_shop::vendorId()), true);
    else
        preferences.remove(JournalRebuildService::backfillDoneKey(large_shop::vendorId()));
}

bool backfillDone(const QString& folder) {
    return Preferences(folder).getBool(JournalRebuildService::backfillDoneKey(large_shop::vendorId())).value_or(false);
}

// One run of the program: ms from its start to each milestone, and from the close asked for to the
// process's end as seen from here.
struct Run {
    std::map<std::string, double> at; // first-frame, signed-in, figures, close, end
    double closeToEnd = -1;           // -1: not closed (killed)
    bool marked = false;              // its file's clean-close mark there after the end
    bool cutShort = false;            // the program's own deadline ended the close
    double of(const char* name) const {
        const auto it = at.find(name);
        return it == at.end() ? -1 : it->second;
    }
};

enum class Ending { close, kill };

std::optional<Run> runProgram(const Desktop& desktop, const QString& folder, Ending ending, int afterFiguresMs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUARNO_MILESTONES"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), desktop.display);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), desktop.bus);
    QProcess program;
    endWithParent(program);
    program.setProcessEnvironment(env);
    program.setReadChannel(QProcess::StandardError);
    const qint64 started = steadyNs();
    program.start(QStringLiteral(QUARNO_BINARY),
                  {QStringLiteral("--data-dir"), folder, QStringLiteral("--cloud-base"), QString::fromLatin1(kOfflineCloud)});
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "bench_program: quarno did not start\n");
        return std::nullopt;
    }
    Run run;
    QByteArray told;
    const auto read = [&] {
        while (program.canReadLine()) {
            const QByteArray line = program.readLine().trimmed();
            told += line + '\n';
            if (line.contains("the close took longer")) run.cutShort = true;
            if (!line.startsWith("quarno-milestone ")) continue;
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 3) run.at[f[1].toStdString()] = double(f[2].toLongLong() - started) / 1e6;
        }
    };
    const auto failed = [&](const char* why) -> std::optional<Run> {
        std::fprintf(stderr, "bench_program: %s; the program said:\n%s\n", why, told.right(4000).constData());
        program.kill();
        program.waitForFinished(5000);
        return std::nullopt;
    };
    QElapsedTimer limit;
    limit.start();
    while (run.of("figures") < 0) {
        if (program.state() == QProcess::NotRunning) return failed("quarno ended before its figures");
        if (limit.elapsed() > 10 * 60 * 1000) return failed("no figures within ten minutes");
        program.waitForReadyRead(50);
        read();
    }
    // Reading on while the program works, so that its output never fills the pipe.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < afterFiguresMs) {
        program.waitForReadyRead(20);
        read();
    }
    const QString mark = shopFile(folder) + QStringLiteral(".closed");
    if (ending == Ending::kill) {
        ::kill(pid_t(program.processId()), SIGKILL);
        program.waitForFinished(10000);
        return run;
    }
    const qint64 asked = steadyNs();
    if (!askWindowToClose(desktop.display, program.processId())) return failed("its window could not be asked to close");
    while (program.state() != QProcess::NotRunning) {
        if (steadyNs() - asked > qint64(60) * 1000000000) return failed("it did not end within a minute of its close");
        program.waitForFinished(5);
        read();
    }
    run.closeToEnd = double(steadyNs() - asked) / 1e6;
    program.waitForReadyRead(0);
    read();
    run.marked = QFile::exists(mark);
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        return failed("it did not end normally");
    return run;
}

// bench_counter_day's day child over `folder`: "<opened> <figures> <search 1> <search 2> <first bill>
// <steady bill> <close>". `first`: the shop's first day on this counter, which lasts until the
// catalogue's index has loaded and kept its copy in the file, as a counter's first day does.
std::optional<std::vector<double>> partsDay(const QString& label, const QString& folder, bool first = false) {
    QProcess child;
    endWithParent(child);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_counter_day"),
                {first ? QStringLiteral("--one=first-day") : QStringLiteral("--one=day"), folder, label});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (f.size() != 7) return std::nullopt;
    std::vector<double> out;
    for (const QByteArray& v : f) out.push_back(v.toDouble());
    return out;
}

struct Row {
    QString label;
    std::vector<Run> warm, cold, backfill, unclean;
    bool backfillRunning = false; // the backfill had not ended at a close
    std::vector<double> partsWarm, partsCold;
};

double medianOf(const std::vector<Run>& runs, const char* name) {
    std::vector<double> v;
    for (const Run& r : runs) v.push_back(r.of(name));
    return median(v);
}

double medianClose(const std::vector<Run>& runs) {
    std::vector<double> v;
    for (const Run& r : runs) v.push_back(r.closeToEnd);
    return median(v);
}

double slowestClose(const std::vector<Run>& runs) {
    double worst = 0;
    for (const Run& r : runs) worst = std::max(worst, r.closeToEnd);
    return worst;
}

bool allMarked(const std::vector<Run>& runs) {
    return std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.marked && !r.cutShort; });
}

const char* verdict(bool pass) { return pass ? "pass" : "FAIL"; }

bool measure(const Desktop& desktop, Row& row, const QString& folder) {
    const auto runs = [&](std::vector<Run>& into, bool cold, int afterMs) {
        for (int i = 0; i < g_rounds; ++i) {
            if (cold) dropFromCache(folder);
            const std::optional<Run> run = runProgram(desktop, folder, Ending::close, afterMs);
            if (!run) return false;
            into.push_back(*run);
        }
        return true;
    };
    // A first run warms the cache and the program's own first start on this folder.
    if (!runProgram(desktop, folder, Ending::close, 2000)) return false;
    if (!runs(row.warm, false, 2000) || !runs(row.cold, true, 2000)) return false;
    for (int i = 0; i < g_rounds; ++i) {
        setBackfillDone(folder, false);
        const std::optional<Run> run = runProgram(desktop, folder, Ending::close, 1500);
        if (!run) return false;
        row.backfill.push_back(*run);
        row.backfillRunning = row.backfillRunning || !backfillDone(folder);
    }
    setBackfillDone(folder, true);
    for (int i = 0; i < g_rounds; ++i) {
        if (!runProgram(desktop, folder, Ending::kill, 1000)) return false;
        const std::optional<Run> run = runProgram(desktop, folder, Ending::close, 1500);
        if (!run) return false;
        row.unclean.push_back(*run);
    }
    return true;
}

void printTable(const std::vector<Row>& rows) {
    std::printf("The quarno program, ms from its start (median of %d runs each; close: the window's close asked for "
                "to the process's end):\n",
                g_rounds);
    std::printf("  %-6s %-9s %11s %10s %9s %10s %10s %6s\n", "shop", "run", "first frame", "signed in", "figures",
                "close->end", "slowest", "marked");
    for (const Row& r : rows)
        for (const auto& [how, runs] : {std::pair{"warm", &r.warm}, std::pair{"cold", &r.cold},
                                        std::pair{"backfill", &r.backfill}, std::pair{"kill", &r.unclean}})
            std::printf("  %-6s %-9s %11.1f %10.1f %9.1f %10.1f %10.1f %6s\n", qPrintable(r.label), how,
                        medianOf(*runs, "first-frame"), medianOf(*runs, "signed-in"), medianOf(*runs, "figures"),
                        medianClose(*runs), slowestClose(*runs), allMarked(*runs) ? "yes" : "NO");
    std::printf("  (kill: the opening after a SIGKILL 1 s after the figures, and its close 1.5 s after its figures,\n"
                "   while the check of the file runs; backfill: its close 1.5 s after the figures)\n");
    for (const Row& r : rows)
        std::printf("  %-6s the journal's backfill %s at its close\n", qPrintable(r.label),
                    r.backfillRunning ? "still walking the history" : "already ended");
    std::printf("Catalogue searches and the first bill: bench_counter_day's day child (the application's parts over\n"
                "the same copy, offscreen), not the program: its keystrokes can only come through its own window.\n");
    std::printf("  %-6s %-5s %9s %9s %10s %11s\n", "shop", "cache", "search 1", "search 2", "first bill", "steady bill");
    for (const Row& r : rows)
        for (const auto& [how, parts] : {std::pair{"warm", &r.partsWarm}, std::pair{"cold", &r.partsCold}})
            if (parts->size() == 7)
                std::printf("  %-6s %-5s %9.2f %9.2f %10.2f %11.2f\n", qPrintable(r.label), how, (*parts)[2],
                            (*parts)[3], (*parts)[4], (*parts)[5]);
    std::printf("  (the empty shop has nothing to sell: no bills)\n");
}

void printRatiosAndGoals(const std::vector<Row>& rows) {
    const Row& empty = rows.front();
    const double emptyOpening = medianOf(empty.warm, "figures");
    std::printf("Ratios to the empty shop's figures (the same kind of run):\n");
    for (const Row& r : rows) {
        if (&r == &empty) continue;
        std::printf("  %-6s warm %.2fx, cold %.2fx, after a kill %.2fx\n", qPrintable(r.label),
                    medianOf(r.warm, "figures") / emptyOpening, medianOf(r.cold, "figures") / medianOf(empty.cold, "figures"),
                    medianOf(r.unclean, "figures") / medianOf(empty.unclean, "figures"));
    }
    std::printf("Goals:\n");
    for (const Row& r : rows) {
        const QByteArray name = r.label.toUtf8();
        const char* l = name.constData();
        const double unclean = medianOf(r.unclean, "figures");
        std::printf("  %-6s after a kill: first frame %.1f ms, figures %.1f ms, %.2fx the empty shop's warm opening "
                    "(%.1f ms; goal <= %.1fx) %s\n",
                    l, medianOf(r.unclean, "first-frame"), unclean, unclean / emptyOpening, emptyOpening, kUncleanGoal,
                    verdict(unclean <= kUncleanGoal * emptyOpening));
        for (const auto& [how, runs] : {std::pair{"warm", &r.warm}, std::pair{"cold", &r.cold},
                                        std::pair{"during the backfill", &r.backfill},
                                        std::pair{"during the check after a kill", &r.unclean}}) {
            const double worst = slowestClose(*runs);
            std::printf("  %-6s close -> end, %s: slowest %.1f ms, clean-close mark %s (goal <= %.0f ms) %s\n", l, how,
                        worst, allMarked(*runs) ? "written" : "MISSING", kCloseGoalMs,
                        verdict(worst <= kCloseGoalMs && allMarked(*runs)));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    quietDebugMessages();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) g_rounds = std::max(1, std::atoi(argv[i] + 9));
    QCoreApplication app(argc, argv);
    Desktop desktop;
    if (!desktop.start()) return 1;
    KeychainSecureStore keychain;

    std::vector<std::pair<QString, QString>> shops{{QStringLiteral("empty"), emptyShop(QStringLiteral("program-empty"))}};
    for (const large_shop::Size& size : benchSizes()) shops.emplace_back(size.label(), shopCopy(size).folder);
    std::vector<Row> rows;
    for (const auto& [label, folder] : shops) {
        Row row;
        row.label = label;
        std::fprintf(stderr, "the %s shop: the parts' day...\n", qPrintable(label));
        // The first day warms the cache for the second, and leaves the file as a counter's first day
        // leaves it: the program's runs then open it as on the counter's next days.
        const bool partsDone = partsDay(label, folder, true).has_value();
        const auto warm = partsDone ? partsDay(label, folder) : std::nullopt;
        if (warm) dropFromCache(folder);
        const auto cold = warm ? partsDay(label, folder) : std::nullopt;
        if (!cold) {
            std::fprintf(stderr, "bench_program: the %s shop's day of the parts failed\n", qPrintable(label));
            return 1;
        }
        row.partsWarm = *warm;
        row.partsCold = *cold;
        std::fprintf(stderr, "the %s shop: keying it for this computer...\n", qPrintable(label));
        if (!makeProgramFolder(keychain, folder)) return 1;
        std::fprintf(stderr, "the %s shop: the program's runs...\n", qPrintable(label));
        if (!measure(desktop, row, folder)) {
            std::fprintf(stderr, "bench_program: the %s shop's runs failed\n", qPrintable(label));
            return 1;
        }
        rows.push_back(std::move(row));
    }
    std::printf("Display %s (the window drawn there, closed as a window manager closes it)\n",
                qPrintable(desktop.display));
    printTable(rows);
    printRatiosAndGoals(rows);
    return 0;
}
