// The network coming back while someone is signed in tells the cloud this device is still the
// active one; while signed out nothing is sent.

#include "providers/connectivity_notifier.h"
#include "support/sign_in_fixture.h"

namespace {

using ConnectivityPingTest = SignInTest;

int pings(const CloudStandinServer& server) { return server.requestCount("POST", QStringLiteral("/api/v1/auth/ping")); }

TEST_F(ConnectivityPingTest, EveryReturnOfTheNetworkPingsOnlyWhileSignedIn) {
    ConnectivityNotifier& network = context().connectivity();
    network.report(ConnectivityKind::None);
    network.report(ConnectivityKind::Wifi);
    QTest::qWait(200);
    EXPECT_EQ(pings(server), 0) << "signed out: nothing is sent";

    AuthService& auth = context().auth();
    const LoginResult result = onWorker([&] { return auth.login(demo.userId, demo.password); });
    ASSERT_TRUE(result.success) << result.message.toStdString();
    const int afterSignIn = pings(server);

    network.report(ConnectivityKind::None);
    network.report(ConnectivityKind::Ethernet);
    EXPECT_TRUE(processEventsUntil([&] { return pings(server) > afterSignIn; })) << "the return of the network pings";
    auth.waitForBackgroundWork();
    EXPECT_EQ(pings(server), afterSignIn + 1) << "going offline sends nothing; coming back sends one ping";
}

} // namespace
