#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "widgets/halvane_app.h"

namespace {

QString quarnoBinary() { return QStringLiteral(QUARNO_BINARY); }

struct ProcessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProcessRun runQuarno(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QUARNO_CLOUD_BASE"));
    process.setProcessEnvironment(env);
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

} // namespace
