#include "utils/keychain_secure_store.h"

#include <QUuid>
#include <gtest/gtest.h>
#include <thread>

#include "support/fixtures.h"
#include "support/log_capture.h"
#include "utils/preferences.h"
#include "utils/secure_storage_wrapper.h"

namespace {

bool hasSessionBus() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }

// Set by the test run that starts a session keyring for this test: there a missing keyring is a
// failure, not a reason to skip.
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

// With a session keyring (see ARCHITECTURE: dbus-run-session + gnome-keyring) values round-trip.
TEST(KeychainSecureStore, RoundTripInASessionKeyring) {
    if (!hasSessionBus()) {
        if (keyringRequired()) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus";
    }
    KeychainSecureStore store(QStringLiteral("QuarnoTerminalTest"));
    const QString key = QStringLiteral("probe_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        store.write(key, QStringLiteral("v1"));
    } catch (const SecureStoreError& e) {
        if (keyringRequired()) FAIL() << "no keyring behind the bus: " << e.message().toStdString();
        GTEST_SKIP() << "no keyring behind the bus: " << e.message().toStdString();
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

} // namespace
