#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <signal.h>

#include "support/fixtures.h"

#include "app/halvane_app.h"

namespace {

QString quarnoBinary() { return QStringLiteral(QUARNO_BINARY); }

struct ProcessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

QProcessEnvironment quarnoEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QUARNO_CLOUD_BASE"));
    // No session bus: a copy started without --self-check finds no keyring instead of the user's.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

ProcessRun runQuarno(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(quarnoEnvironment());
    process.start(quarnoBinary(), arguments);
    ProcessRun run;
    if (!process.waitForStarted(10000) || !process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(Startup, ApplicationOpensAMaximisedFocusedWindowTitledQuarnoTerminal) {
    const ProcessRun run = runQuarno({QStringLiteral("--self-check")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("title=Quarno Terminal\n"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("maximized=1"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("visible=1"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("active=1"))) << run.out.toStdString();
    // A first start remembers no shop: the redirect leads to sign-in.
    EXPECT_TRUE(run.out.contains(QStringLiteral("route=/login\n"))) << run.out.toStdString();
    // The module of the camera, printing, location and chart parts loads beside the executable.
    EXPECT_TRUE(run.out.contains(QStringLiteral("devices=loaded\n"))) << run.out.toStdString();
}

// The database engine, the cryptography library and the spreadsheet writer are linked, so a missing
// one stops the start instead of the first file, seal or export; the engine is the encrypting one,
// never the plain library of the same interface, and the device parts stay a module of their own.
TEST(Startup, TheExecutableNamesTheLibrariesItCannotWorkWithout) {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), quarnoBinary()});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    ASSERT_EQ(readelf.exitCode(), 0) << readelf.readAllStandardError().toStdString();
    QStringList needed;
    for (const QString& line : QString::fromUtf8(readelf.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("(NEEDED)")))
            needed << line.section(QLatin1Char('['), 1).section(QLatin1Char(']'), 0, 0);
    }
    ASSERT_FALSE(needed.isEmpty());
    const auto names = [&needed](const char* library) {
        return std::any_of(needed.begin(), needed.end(),
                           [library](const QString& name) { return name.startsWith(QLatin1String(library)); });
    };
    const std::string all = needed.join(QLatin1Char(' ')).toStdString();
    for (const char* library : {"libsqlcipher.so.", "libcrypto.so.", "libxlsxwriter.so."})
        EXPECT_TRUE(names(library)) << library << " is not among " << all;
    for (const char* library : {"libsqlite3.so", "libquarno_devices.so", "libQt6Multimedia.so"})
        EXPECT_FALSE(names(library)) << library << " is among " << all;
}

TEST(Startup, TheCloudIsReachedOverHttpsOrOnThisMachineOnly) {
    struct Case {
        const char* base;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"http://127.0.0.1:8765", true},
        {"http://localhost:8765", true},
        {"https://cloud.example.in", true},
        {"http://cloud.example.in", false}, // passwords would cross the network in the clear
        {"ftp://127.0.0.1", false},
        {"not a url", false},
    };
    for (const Case& c : cases) {
        const ProcessRun run =
            runQuarno({QStringLiteral("--self-check"), QStringLiteral("--cloud-base"), QString::fromLatin1(c.base)});
        EXPECT_EQ(run.exitCode, c.accepted ? 0 : 2) << c.base << ": " << run.err.toStdString();
        if (!c.accepted) {
            EXPECT_TRUE(run.err.contains(QStringLiteral("quarno:"))) << c.base;
        }
    }
}

TEST(Startup, ASecondCopyOnTheSameDataFolderSaysSoAndExits) {
    TempFolder data;
    const QStringList onData{QStringLiteral("--data-dir"), data.path()};
    QProcess first;
    first.setProcessEnvironment(quarnoEnvironment());
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(quarnoBinary(), onData);
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first copy holds the folder once its lock file is there.
    const QString lockFile = QDir(data.path()).filePath(QStringLiteral("quarno-terminal.lock"));
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(lockFile) && !deadline.hasExpired() && first.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(lockFile)) << first.readAll().toStdString();

    const ProcessRun second = runQuarno(QStringList{QStringLiteral("--self-check")} + onData);
    EXPECT_EQ(second.exitCode, 3) << second.out.toStdString();
    EXPECT_TRUE(second.err.contains(QStringLiteral("already running with this data folder")))
        << second.err.toStdString();
    EXPECT_FALSE(second.out.contains(QStringLiteral("title="))) << "the second copy must not open a window";

    // Another folder is another shop: a copy there starts.
    TempFolder other;
    EXPECT_EQ(runQuarno({QStringLiteral("--self-check"), QStringLiteral("--data-dir"), other.path()}).exitCode, 0);

    // A copy that died without a word leaves no lock behind that keeps the next start out.
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10000));
    const ProcessRun after = runQuarno(QStringList{QStringLiteral("--self-check")} + onData);
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_TRUE(after.out.contains(QStringLiteral("route=/login\n"))) << after.out.toStdString();
}

} // namespace
