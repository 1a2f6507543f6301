#include <openssl/crypto.h>
#include <QApplication>
#include <QThreadPool>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "widgets/device_parts.h"
#include "widgets/font_preload.h"
#include "widgets/next_frame_watch.h"
#include "config/app_router.h"
#include "providers/app_context.h"
#include "widgets/qt_file_services.h"
#include "widgets/qt_image_picker.h"
#include "services/lan/lan_settings.h"
#include "services/statutory/statutory_tables.h"
#include "providers/app_lifecycle.h"
#include "providers/auth_notifier.h"
#include "providers/session_services.h"
#include "services/session/shop_file_check.h"
#include "screens/session/login_screen.h"
#include "services/sync/sync_service.h"
#include "providers/connectivity_notifier.h"
#include "providers/dashboard_notifier.h"
#include "providers/home_services.h"
#include "providers/demo_shop_seeder.h"
#include "utils/app_exception.h"
#include "utils/folder_lock.h"
#include "utils/keychain_secure_store.h"
#include "utils/local_time_zone.h"
#include "utils/preferences.h"
#include "utils/printing_service.h"
#include "utils/secure_storage.h"
#include "app/halvane_app.h"
#include "widgets/snack_bar.h"

namespace {

// The environment variable that points the application at another cloud, like --cloud-base.
const char* const kCloudBaseVariable = "QUARNO_CLOUD_BASE";

struct StartupOutcome {
    QString failure;
};

// Held for the whole run in the data folder: a second copy there would bill into the same files.
const char* const kInstanceLockName = "quarno-terminal.lock";
// The exit code of a second copy started on a data folder already in use.
constexpr int kAlreadyRunningExitCode = 3;

// What --self-check prints, once the sign-in or first screen has been drawn and the window is
// active (or after three seconds, whatever it is then).
class SelfCheckReport : public QObject {
public:
    explicit SelfCheckReport(HalvaneApp& window) : QObject(&window), m_window(window) {}

    // Once the first screen is in the window: waits for it to be drawn.
    void start() {
        m_window.installEventFilter(this);
        NextFrameWatch::arm(&m_window, [this](std::chrono::steady_clock::time_point at) {
            m_shownAt = at;
            m_frameShown = true;
            if (m_window.isActiveWindow()) report();
        });
        QTimer::singleShot(3000, this, [this] { report(); });
    }

private:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && m_frameShown) QTimer::singleShot(0, this, [this] { report(); });
        return false;
    }

    void report() {
        if (m_reported) return;
        m_reported = true;
        std::printf("title=%s\nmaximized=%d\nvisible=%d\nactive=%d\nroute=%s\n", qPrintable(m_window.windowTitle()),
                    int(m_window.isMaximized()), int(m_window.isVisible()), int(m_window.isActiveWindow()),
                    m_window.router() ? qPrintable(m_window.router()->location()) : "");
        if (m_frameShown)
            std::printf("first-frame-ns=%lld\n", static_cast<long long>(NextFrameWatch::nanoseconds(m_shownAt)));
        // The camera, printing, location and chart parts: loaded, or why not.
        const QString devices = DeviceParts::loadFailure();
        std::printf("devices=%s\n", devices.isEmpty() ? "loaded" : qPrintable(devices));
        std::fflush(stdout);
        QApplication::quit();
    }

    HalvaneApp& m_window;
    std::chrono::steady_clock::time_point m_shownAt;
    bool m_frameShown = false;
    bool m_reported = false;
};

// From the window's close the process ends within two seconds, whatever runs: the long walks are
// told to stop and the shop's file is closed (its clean-close mark written) in the normal way, and
// should that not be done in time, the process ends as a kill would, which the next opening
// handles without making the counter wait. Armed at the close, disarmed once main has let go of
// everything.
class ExitDeadline {
public:
    static constexpr std::chrono::milliseconds kBudget{1900};

    void arm(int code) {
        m_thread = std::thread([this, code] {
            std::unique_lock lock(m_mutex);
            if (m_done.wait_for(lock, kBudget, [this] { return m_disarmed; })) return;
            std::fprintf(stderr, "quarno: the close took longer than %lld ms; ending now\n",
                         static_cast<long long>(kBudget.count()));
            std::fflush(stderr);
            std::_Exit(code);
        });
    }
    ~ExitDeadline() {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard lock(m_mutex);
            m_disarmed = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_disarmed = false;
    std::thread m_thread;
};

// With QUARNO_MILESTONES=1 in its environment the program writes a line to stderr at each moment a
// benchmark of the whole program times: "quarno-milestone <name> <ns>", the time on the system's
// monotonic clock (the steady clock here), which the process that started this one reads too.
// The names: first-frame (the first screen drawn), signed-in (a user signed in), figures (the
// dashboard's figures in), close (the window closed), end (everything let go, main returning).
bool milestonesWanted() {
    static const bool wanted = qEnvironmentVariableIntValue("QUARNO_MILESTONES") == 1;
    return wanted;
}

void milestone(const char* name) {
    if (!milestonesWanted()) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    std::fprintf(stderr, "quarno-milestone %s %lld\n", name, static_cast<long long>(ns));
    std::fflush(stderr);
}

// Tells the end once everything declared after it has gone.
struct EndMilestone {
    ~EndMilestone() { milestone("end"); }
};

// Runs a start-up step, catching what it throws into the outcome.
StartupOutcome runStartupStep(const std::function<void()>& step) {
    StartupOutcome outcome;
    try {
        step();
    } catch (const AppException& e) {
        outcome.failure = e.message();
    } catch (const std::exception& e) {
        outcome.failure = QString::fromUtf8(e.what());
    }
    if (!outcome.failure.isEmpty()) qDebug().noquote() << "main: start-up step failed: " + outcome.failure;
    return outcome;
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit: a thread still ending then (the system's
    // own, a library's) would have its state freed under it. The memory goes with the process.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();
    // The sign-in screen is the first one of a start without a session; its marks are drawn ahead.
    FontPreload fonts([] { LoginScreen::prepareIcons(); });
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarno Terminal"));
    QApplication::setOrganizationName(QStringLiteral("Quarno"));
    // The project's version (CMakeLists.txt); the version policy compares against it.
    QApplication::setApplicationVersion(QStringLiteral(QUARNO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quarno Terminal"));
    parser.addHelpOption();
    const QCommandLineOption cloudBaseOption(
        QStringLiteral("cloud-base"),
        QStringLiteral("The cloud's base address for this run (also %1).").arg(QString::fromLatin1(kCloudBaseVariable)),
        QStringLiteral("url"));
    const QCommandLineOption dataDirOption(QStringLiteral("data-dir"),
                                           QStringLiteral("Keep the preferences and databases in this folder."),
                                           QStringLiteral("folder"));
    const QCommandLineOption selfCheckOption(
        QStringLiteral("self-check"),
        QStringLiteral("Start with an in-memory keyring in a throw-away folder (or the --data-dir one), report the "
                       "window once its first screen is drawn, quit."));
    const QCommandLineOption lanAddressOption(
        QStringLiteral("lan-address"),
        QStringLiteral("The IPv4 address this terminal announces and serves the other counters on."),
        QStringLiteral("address"));
    const QCommandLineOption lanBroadcastOption(QStringLiteral("lan-broadcast"),
                                                QStringLiteral("Where this terminal's presence datagrams go."),
                                                QStringLiteral("address"));
    const QCommandLineOption demoDataOption(
        QStringLiteral("demo-data"),
        QStringLiteral("Fill a shop whose catalogue is empty with demo products, batches and bills at sign-in."));
    const QCommandLineOption routeOption(
        QStringLiteral("route"), QStringLiteral("The screen to open once a user is signed in (a route such as /sync)."),
        QStringLiteral("path"));
    parser.addOptions({cloudBaseOption, dataDirOption, selfCheckOption, lanAddressOption, lanBroadcastOption,
                       demoDataOption, routeOption});
    parser.process(app);
    const bool selfCheck = parser.isSet(selfCheckOption);
    // The statutory tables are checked whole before anything is worked by them: a program whose
    // data file does not read refuses to start rather than pay or bill by zeros.
    try {
        qDebug().noquote() << "Statutory tables, version" << statutory::tablesVersion();
    } catch (const statutory::TablesError& e) {
        std::fprintf(stderr, "quarno: %s\n", qPrintable(e.message()));
        return 2;
    }
    const QString startRoute = parser.value(routeOption);

    AppContext::Roots roots;
    QString cloudText = parser.value(cloudBaseOption);
    if (cloudText.isEmpty()) cloudText = qEnvironmentVariable(kCloudBaseVariable);
    if (!cloudText.isEmpty()) {
        QString error;
        roots.cloudBase = CloudSettings::checkedAddress(cloudText, &error);
        if (!roots.cloudBase) {
            std::fprintf(stderr, "quarno: %s\n", qPrintable(error));
            return 2;
        }
        roots.allowLoopbackDownloads = roots.cloudBase->scheme() == QStringLiteral("http");
    }

    // The self-check never joins a real network.
    roots.lanEnabled = !selfCheck;
    for (const auto& [option, into] :
         {std::pair{&lanAddressOption, &roots.lanAddress}, std::pair{&lanBroadcastOption, &roots.lanBroadcast}}) {
        const QString text = parser.value(*option);
        if (text.isEmpty()) continue;
        if (!LanSettings::isIpv4(text)) {
            std::fprintf(stderr, "quarno: --%s needs an IPv4 address, not %s\n", qPrintable(option->names().first()),
                         qPrintable(text));
            return 2;
        }
        *into = text;
    }

    // Declared before the window so that the screens go before the services they use.
    std::unique_ptr<QTemporaryDir> scratch;
    if (selfCheck) {
        // Never the user's keyring, nor a folder not named: the check must leave nothing behind.
        if (parser.isSet(dataDirOption)) {
            roots.dataFolder = QDir(parser.value(dataDirOption)).absolutePath();
        } else {
            scratch = std::make_unique<QTemporaryDir>();
            roots.dataFolder = scratch->path();
        }
        roots.secureStore = std::make_unique<MemorySecureStore>();
    } else if (parser.isSet(dataDirOption)) {
        roots.dataFolder = QDir(parser.value(dataDirOption)).absolutePath();
        roots.secureStore = std::make_unique<KeychainSecureStore>();
        // Two folders on one computer share its keyring: without a scope the second one's sign-in
        // would replace the first one's tokens, and the first would go on as the second's user.
        roots.secretScope = roots.dataFolder;
    } else {
        roots.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        roots.preferences =
            std::make_unique<Preferences>(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
        roots.secureStore = std::make_unique<KeychainSecureStore>();
    }

    // One copy per data folder, before anything in it is read. The lock never goes stale by age,
    // only when the copy that took it is no longer running.
    QDir().mkpath(roots.dataFolder);
    FolderLock instanceLock(QDir(roots.dataFolder).filePath(QString::fromLatin1(kInstanceLockName)));
    if (const FolderLock::Outcome locked = instanceLock.tryLock(); locked != FolderLock::Outcome::locked) {
        const QString message =
            locked == FolderLock::Outcome::heldElsewhere
                ? QStringLiteral("Quarno Terminal is already running with this data folder (%1). Use the window "
                                 "that is open; this copy will close.")
                      .arg(QDir::toNativeSeparators(roots.dataFolder))
                : QStringLiteral("Quarno Terminal cannot lock its data folder (%1: %2), so it will not start.")
                      .arg(QDir::toNativeSeparators(roots.dataFolder), instanceLock.errorText());
        std::fprintf(stderr, "quarno: %s\n", qPrintable(message));
        if (!selfCheck) QMessageBox::warning(nullptr, QStringLiteral("Quarno Terminal"), message);
        return kAlreadyRunningExitCode;
    }

    // A lock left behind: the last run ended without closing the shop's file.
    roots.previousRunEndedUncleanly = instanceLock.wasLeftBehind();

    // The installed fonts are read while the window and the session are prepared.
    fonts.applicationMade();

    // Both outlive the context, whose end closes the shop's file.
    const EndMilestone endMilestone;
    ExitDeadline exitDeadline;
    const std::unique_ptr<AppContext> context = std::make_unique<AppContext>(std::move(roots));
    // Prints from any screen reach the chosen printer or the system dialog.
    const std::unique_ptr<PrintingService> printing = makeDevicePrintingService();
    context->setPrintingService(printing.get());
    // Exports reach the documents folder, the system's programs and the save dialog.
    QtFileServices files;
    context->setFileServices(&files);
    // The scan screens' photos: the file chooser, and the camera only once one is asked for.
    ImagePicker::install(std::make_shared<QtImagePicker>());
    // The session's timers live on this thread.
    context->auth();
    // Made before the session's restore opens the shop's file, so that it hears the opening.
    ShopFileCheck* fileCheck = &context->session().shopFileCheck();
    if (parser.isSet(demoDataOption)) DemoShopSeeder::seedAtEachSignIn(*context);

    // Steps 4 to 9 block on the keyring, the database and the cloud, so they run off the GUI thread;
    // they start before the window is prepared, which the first screen waits for as well.
    AppContext* ctx = context.get();
    QFuture<StartupOutcome> restoring =
        QtConcurrent::run([ctx] { return runStartupStep([ctx] { ctx->restoreSessionForFirstScreen(); }); });

    // Steps 2 and 3: the window is prepared at once and shown as soon as the event loop runs, while
    // the session is restored.
    HalvaneApp window;
    window.watchShopFile(*fileCheck);
    QTimer::singleShot(0, &window, [&window] { window.showAndFocus(); });
    SelfCheckReport* selfCheckReport = selfCheck ? new SelfCheckReport(window) : nullptr;

    auto* startup = new QFutureWatcher<StartupOutcome>(&app);
    QObject::connect(startup, &QFutureWatcher<StartupOutcome>::finished, &app, [&, startup] {
        const StartupOutcome outcome = startup->result();
        // A terminal key drawn on a first start is written while the first screen is made: nothing
        // is kept with it before a sign-in, which takes far longer than the write.
        auto* keyStored = new QFutureWatcher<StartupOutcome>(&app);
        QObject::connect(keyStored, &QFutureWatcher<StartupOutcome>::finished, &window, [&window, keyStored] {
            const QString failure = keyStored->result().failure;
            if (!failure.isEmpty()) SnackBar::showError(&window, failure);
            keyStored->deleteLater();
        });
        keyStored->setFuture(
            QtConcurrent::run([ctx] { return runStartupStep([ctx] { ctx->storeDrawnTerminalKey(); }); }));
        // Step 10: the lifecycle listener; step 11: the root view.
        context->lifecycle().installOn(&app);
        window.run(*context);
        if (!outcome.failure.isEmpty()) SnackBar::showError(&window, outcome.failure);

        // The home screen starts each sign-in's sync; --route opens its screen once a user is in.
        if (!startRoute.isEmpty()) {
            AuthNotifier* authState = &context->authState();
            auto signedInUser = std::make_shared<QString>();
            const auto onSignedIn = [authState, &window, startRoute, signedInUser] {
                const QString userId = authState->isSignedIn() ? authState->user()->userId : QString();
                // A change to the same user's record is no new sign-in.
                if (userId == *signedInUser) return;
                *signedInUser = userId;
                if (userId.isEmpty()) return;
                QTimer::singleShot(0, &window, [&window, startRoute] {
                    if (window.router()) window.router()->go(startRoute);
                });
            };
            QObject::connect(authState, &AuthNotifier::userChanged, &window, onSignedIn);
            onSignedIn();
        }

        if (milestonesWanted()) {
            AuthNotifier* authState = &context->authState();
            const auto signedIn = [authState, announced = std::make_shared<bool>(false)] {
                if (*announced || !authState->isSignedIn()) return;
                *announced = true;
                milestone("signed-in");
            };
            QObject::connect(authState, &AuthNotifier::userChanged, &window, signedIn);
            signedIn();
            auto figuresIn = std::make_shared<bool>(false);
            QObject::connect(&context->home().dashboard(), &DashboardNotifier::loaded, &window, [figuresIn] {
                if (*figuresIn) return;
                *figuresIn = true;
                milestone("figures");
            });
        }
        // What the first screen does not need waits until it is drawn.
        NextFrameWatch::after(&window, context.get(), [ctx = context.get(), fileCheck] {
            milestone("first-frame");
            ctx->connectivity().followPlatform();
            DeviceParts::preload();
            fileCheck->firstScreenShown();
        });
        if (selfCheckReport) selfCheckReport->start();
    });
    startup->setFuture(restoring);

    // Network changes reach the session from here on (a ping when the network returns); the
    // platform's own reports follow once the first screen is drawn.
    context->connectivity();

    const int code = app.exec();
    milestone("close");
    exitDeadline.arm(code);
    context->stopLongJobs();
    fonts.finish();
    restoring.waitForFinished();
    // Work that screens started may still be using the context's services: let it end first.
    QThreadPool::globalInstance()->waitForDone();
    return code;
}
