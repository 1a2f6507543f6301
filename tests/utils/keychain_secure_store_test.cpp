#include "utils/keychain_secure_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <gtest/gtest.h>
#include <thread>

#include "support/fixtures.h"
#include "support/log_capture.h"
#include "utils/preferences.h"
#include "utils/secure_storage_wrapper.h"

namespace {

bool hasSessionBus() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }

// Set in the child that the round trip below starts under a session keyring of its own.
bool keyringRequired() { return qEnvironmentVariableIsSet("QUARNO_REQUIRE_KEYRING"); }

// Without a keyring every job fails at once: the store says so instead of pretending to succeed.
TEST(KeychainSecureStore, WithoutAKeyringEveryOperationFails) {
    if (hasSessionBus()) GTEST_SKIP() << "a session bus is present";
    KeychainSecureStore store(QStringLiteral("QuarnoTerminalTest"));
    EXPECT_THROW(store.read(QStringLiteral("auth_token")), SecureStoreError);
    EXPECT_THROW(store.write(QStringLiteral("auth_token"), QStringLiteral("x")), SecureStoreError);
    EXPECT_THROW(store.remove(QStringLiteral("auth_token")), SecureStoreError);

    // Through the wrapper the same failures are only logged, and a leftover value is still served.
    TempFolder folder;
    Preferences preferences(folder.path());
    preferences.setString(QStringLiteral("fallback_auth_token"), QStringLiteral("tok-old"));
    SecureStorageWrapper wrapper(store, preferences);
    LogCapture log;
    EXPECT_EQ(wrapper.read(QStringLiteral("auth_token")), QStringLiteral("tok-old"));
    EXPECT_TRUE(log.contains(QStringLiteral("SecureStorage: read failed for key=auth_token: ")));
    EXPECT_EQ(preferences.getString(QStringLiteral("fallback_auth_token")), QStringLiteral("tok-old"));
}

// The round trip itself, run where a session keyring is known to be unlocked.
void roundTrip() {
    ASSERT_TRUE(hasSessionBus()) << "no session bus";
    KeychainSecureStore store(QStringLiteral("QuarnoTerminalTest"));
    const QString key = QStringLiteral("probe_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        store.write(key, QStringLiteral("v1"));
    } catch (const SecureStoreError& e) {
        FAIL() << "no keyring behind the bus: " << e.message().toStdString();
    }
    EXPECT_EQ(store.read(key), QStringLiteral("v1"));
    store.write(key, QStringLiteral("v2"));
    EXPECT_EQ(store.read(key), QStringLiteral("v2"));
    // Services call the store from worker threads, not only from the GUI thread.
    std::optional<QString> fromWorker;
    std::thread worker([&] { fromWorker = store.read(key); });
    worker.join();
    EXPECT_EQ(fromWorker, QStringLiteral("v2"));
    store.remove(key);
    EXPECT_EQ(store.read(key), std::nullopt);
    EXPECT_NO_THROW(store.remove(key));
}

// Values round-trip through a session keyring. The test runs itself again as a child under a private
// session bus with an unlocked keyring of its own (as scripts/run starts one where no desktop keyring
// runs), in a throwaway home, so it needs no desktop and touches no keyring of the user's; the daemon
// is stopped by its process id on that bus afterwards.
TEST(KeychainSecureStore, RoundTripInASessionKeyring) {
    if (keyringRequired()) {
        roundTrip();
        return;
    }
    const QString busRunner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    const QString busSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    ASSERT_FALSE(busRunner.isEmpty() || keyring.isEmpty() || busSend.isEmpty())
        << "dbus-run-session, dbus-send and gnome-keyring-daemon are needed (scripts/setup installs them)";

    TempFolder home;
    const QString runtime = home.file(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("QUARNO_REQUIRE_KEYRING"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    for (const char* dir : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(dir), home.file(QString::fromLatin1(dir).toLower()));

    // $0 this program, $1 the keyring daemon, $2 dbus-send.
    const QString script = QStringLiteral(
        "printf x | \"$1\" --unlock --components=secrets >/dev/null 2>&1; "
        "\"$0\" --gtest_filter=KeychainSecureStore.RoundTripInASessionKeyring; rc=$?; "
        "pid=$(\"$2\" --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null "
        "| sed -n 's/.*uint32 \\([0-9]*\\).*/\\1/p'); "
        "[ -n \"$pid\" ] && kill \"$pid\"; exit $rc");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(busRunner, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                            QCoreApplication::applicationFilePath(), keyring, busSend});
    ASSERT_TRUE(child.waitForStarted()) << child.errorString().toStdString();
    const bool finished = child.waitForFinished(90000);
    if (!finished) child.kill();
    const std::string output = QString::fromUtf8(child.readAll()).toStdString();
    ASSERT_TRUE(finished) << "the child did not finish:\n" << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    // Exit 0 alone would also be a filter that matched nothing.
    EXPECT_NE(output.find("[       OK ] KeychainSecureStore.RoundTripInASessionKeyring"), std::string::npos)
        << output;
}

} // namespace
