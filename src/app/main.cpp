#include <QApplication>
#include <QThreadPool>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QFutureWatcher>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <memory>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/app_lifecycle.h"
#include "utils/app_exception.h"
#include "utils/keychain_secure_store.h"
#include "utils/local_time_zone.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "widgets/halvane_app.h"
#include "widgets/snack_bar.h"

namespace {

// The environment variable that points the application at another cloud, like --cloud-base.
const char* const kCloudBaseVariable = "QUARNO_CLOUD_BASE";

struct StartupOutcome {
    QString failure;
};

} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();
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
        QStringLiteral("Start in a throw-away folder with an in-memory keyring, report the window, quit."));
    parser.addOptions({cloudBaseOption, dataDirOption, selfCheckOption});
    parser.process(app);
    const bool selfCheck = parser.isSet(selfCheckOption);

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

    // Declared before the window so that the screens go before the services they use.
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<AppContext> context;

    // Steps 2 and 3: the window is prepared at once and shown as soon as the event loop runs, while
    // the session is restored.
    HalvaneApp window;
    QTimer::singleShot(0, &window, [&window] { window.showAndFocus(); });

    if (selfCheck) {
        // Never the user's keyring or folders: the check must leave nothing behind.
        scratch = std::make_unique<QTemporaryDir>();
        roots.dataFolder = scratch->path();
        roots.secureStore = std::make_unique<MemorySecureStore>();
    } else if (parser.isSet(dataDirOption)) {
        roots.dataFolder = QDir(parser.value(dataDirOption)).absolutePath();
        roots.secureStore = std::make_unique<KeychainSecureStore>();
    } else {
        roots.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        roots.preferences =
            std::make_unique<Preferences>(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
        roots.secureStore = std::make_unique<KeychainSecureStore>();
    }
    context = std::make_unique<AppContext>(std::move(roots));
    // The session's timers live on this thread.
    context->auth();

    // Steps 4 to 9 block on the keyring, the database and the cloud, so they run off the GUI thread.
    auto* startup = new QFutureWatcher<StartupOutcome>(&app);
    QObject::connect(startup, &QFutureWatcher<StartupOutcome>::finished, &app, [&, startup] {
        const StartupOutcome outcome = startup->result();
        // Step 10: the lifecycle listener; step 11: the root view.
        context->lifecycle().installOn(&app);
        window.run(*context);
        if (!outcome.failure.isEmpty()) SnackBar::showError(&window, outcome.failure);

        if (selfCheck) {
            auto* poll = new QTimer(&app);
            auto waited = std::make_shared<int>(0);
            QObject::connect(poll, &QTimer::timeout, &app, [&window, poll, waited] {
                *waited += 50;
                if (!(window.isActiveWindow() && window.isVisible()) && *waited < 3000) return;
                poll->stop();
                std::printf("title=%s\nmaximized=%d\nvisible=%d\nactive=%d\nroute=%s\n",
                            qPrintable(window.windowTitle()), int(window.isMaximized()), int(window.isVisible()),
                            int(window.isActiveWindow()), qPrintable(window.router()->location()));
                std::fflush(stdout);
                QApplication::quit();
            });
            poll->start(50);
        }
    });
    AppContext* ctx = context.get();
    QFuture<StartupOutcome> restoring = QtConcurrent::run([ctx] {
        StartupOutcome outcome;
        try {
            ctx->restoreSession();
        } catch (const AppException& e) {
            outcome.failure = e.message();
        } catch (const std::exception& e) {
            outcome.failure = QString::fromUtf8(e.what());
        }
        if (!outcome.failure.isEmpty()) qDebug().noquote() << "main: start-up step failed: " + outcome.failure;
        return outcome;
    });
    startup->setFuture(restoring);

    // Network changes reach the session from here on (a ping when the network returns).
    context->connectivity();

    const int code = app.exec();
    restoring.waitForFinished();
    // Work that screens started may still be using the context's services: let it end first.
    QThreadPool::globalInstance()->waitForDone();
    return code;
}
