#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "widgets/halvane_app.h"

namespace {

QString quarnoBinary() { return QStringLiteral(QUARNO_BINARY); }

TEST(Startup, ApplicationOpensAMaximisedFocusedWindowTitledQuarnoTerminal) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(quarnoBinary(), {QStringLiteral("--self-check")});
    ASSERT_TRUE(process.waitForStarted(10000)) << qPrintable(quarnoBinary());
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("title=Quarno Terminal\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("maximized=1"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("visible=1"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("active=1"))) << out.toStdString();
}

}  // namespace
