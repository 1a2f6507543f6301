/*
 * Checks how the application context makes, shares and destroys its services, and how the small
 * holders of state above them report changes. A test builds one TestAppContext, reads the
 * fixture's own clock, store and folder with a dot and reaches the services with an arrow.
 * Services are made when first asked for, so the order of the calls is often the thing under test.
 * The context also takes over the process's clock and terminal key for as long as it lives.
 * Sign-in and version verdicts arrive through the event loop, so events must be processed before
 * those holders are read.
 */
#include <QFile>
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>

#include "support/app_context_fixture.h"
#include "providers/app_lifecycle.h"
#include "providers/auth_notifier.h"
#include "providers/connectivity_notifier.h"
#include "providers/navigation_provider.h"
#include "providers/router_notifier.h"
#include "providers/version_notifier.h"
#include "providers/session_services.h"
#include "services/session/account_service.h"
#include "services/session/app_version_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/user_admin_service.h"
#include "utils/app_exception.h"
#include "utils/certificate_pinning.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"
#include "utils/terminal_id.h"

namespace {

TEST(AppContext, RunsOnItsOwnRootsAndHandsTheProcessClockBackWhenDestroyed) {
    auto ctx =
        std::make_unique<TestAppContext>(std::nullopt, [](Preferences& p) { p.setInt(SystemTime::kOffsetKey, 5000); });
    const QDateTime fixed = ctx->clock->now();
    EXPECT_EQ(SystemTime::currentNow(), fixed); // the offset is not loaded before start-up

    (*ctx)->restoreSession();
    // The test clock stands still, so the seeded 5000 ms shows as exactly five seconds and the
    // comparison needs no tolerance.
    EXPECT_EQ(SystemTime::currentNow(), fixed.addMSecs(5000));
    const QString key = TerminalId::currentKeyOrUnknown();
    EXPECT_NE(key, TerminalId::kUnknown);
    EXPECT_EQ((*ctx)->preferences().getString(TerminalId::kPreferenceKey), key);

    // The vendor's key material goes to the context's store and the file to its folder.
    (*ctx)->database().initialize(QStringLiteral("V1"));
    (*ctx)->database().db()->connection();
    EXPECT_TRUE(QFile::exists((*ctx)->database().db()->filePath()));
    EXPECT_TRUE((*ctx)->database().db()->filePath().startsWith(ctx->folder.path()));
    const auto stored = ctx->store->contents();
    EXPECT_TRUE(stored.contains(SecurityUtils::kVendorKeyPrefix + QStringLiteral("V1")));
    EXPECT_EQ(stored.value(DatabaseService::kLastActiveVendorKey), QStringLiteral("V1"));

    ctx.reset();
    // Compared in whole minutes: losing only the 5 s offset would usually leave the same minute,
    // while the real clock is far from the fixed one. A comparison in milliseconds would pass for
    // either.
    EXPECT_NE(SystemTime::currentNow().toMSecsSinceEpoch() / 60000, fixed.addMSecs(5000).toMSecsSinceEpoch() / 60000);
    EXPECT_EQ(TerminalId::currentKeyOrUnknown(), TerminalId::kUnknown);
}

TEST(AppContext, StartUpOpensTheLastActiveVendorsDatabaseOnlyWhenOneIsRemembered) {
    struct Case {
        std::optional<QString> remembered;
        bool opened;
    };
    for (const Case& c : {Case{QStringLiteral("V7"), true}, Case{std::nullopt, false}}) {
        TestAppContext ctx;
        // Written before restoreSession, which looks the vendor up in the store; written later it
        // would not be seen.
        if (c.remembered) ctx.store->write(DatabaseService::kLastActiveVendorKey, *c.remembered);
        ctx->restoreSession();
        EXPECT_EQ(ctx->database().hasDatabase(), c.opened) << qPrintable(c.remembered.value_or("none"));
        // Both sides may be empty, so the second case demands that no vendor is current, not one
        // with an empty name.
        EXPECT_EQ(ctx->database().currentVendorId(), c.remembered);
        EXPECT_FALSE(ctx->auth().isLoggedIn());
    }
}

TEST(AppContext, ServicesFirstReachedFromAWorkerAreSharedAndLiveOnTheContextsThread) {
    TestAppContext ctx;
    // The worker must ask first. Had the test's thread asked before it, the service would already
    // exist there and the thread checks below would prove nothing.
    AuthService* fromWorker = onWorker([&ctx] { return &ctx->auth(); });
    AuthNotifier* holderFromWorker = onWorker([&ctx] { return &ctx->authState(); });
    EXPECT_EQ(fromWorker, &ctx->auth());
    EXPECT_EQ(holderFromWorker, &ctx->authState());
    // A QObject's queued calls run on the thread it belongs to; one left on a worker that has
    // ended would never receive them.
    EXPECT_EQ(fromWorker->thread(), QThread::currentThread());
    EXPECT_EQ(holderFromWorker->thread(), QThread::currentThread());
    EXPECT_EQ(&ctx->database(), &ctx->database());
}

TEST(AppContext, UserAdministrationIsReachedThroughTheSessionAndRefusesWithoutAnAdministrator) {
    TestAppContext ctx;
    ctx->restoreSession();
    EXPECT_EQ(&ctx->session().accounts(), &ctx->session().accounts());
    UserAdminService& admin = ctx->session().userAdmin();
    EXPECT_EQ(&admin, &ctx->session().userAdmin());
    NewUserInput input;
    input.vendorId = QStringLiteral("V1");
    input.role = QStringLiteral("cashier");
    // Caught by hand because the message is compared too: another AppException, say for a missing
    // name, must not pass as the refusal.
    try {
        admin.createUser(input);
        ADD_FAILURE() << "a user was made with nobody signed in";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), UserAdminService::kManageUsersDenied);
    }
}

TEST(AppContext, TearsDownInTheReverseOrderOfMaking) {
    // Made in an order of the test's choosing; each service made first by the one that needs it.
    auto ctx = std::make_unique<TestAppContext>();
    std::vector<std::pair<QObject*, QString>> made;
    // Evaluating the argument is what makes the service, so the list records the order of making
    // as it happens.
    const auto note = [&](QObject& o, const char* name) { made.emplace_back(&o, QString::fromLatin1(name)); };
    note((*ctx)->certificatePinner(), "pinner");
    note((*ctx)->navigationIndex(), "navigation");
    note((*ctx)->connectivity(), "connectivity"); // makes the session first
    // Put before the last entry because connectivity brought the session into being on its way:
    // the list reads pinner, navigation, session, connectivity.
    made.insert(made.end() - 1, {&(*ctx)->auth(), QStringLiteral("session")});
    note((*ctx)->versionState(), "version");
    note((*ctx)->authState(), "authState");
    note((*ctx)->routerNotifier(), "router");
    note((*ctx)->lifecycle(), "lifecycle");

    QStringList destroyed;
    for (const auto& [object, name] : made)
        QObject::connect(object, &QObject::destroyed, [&destroyed, name = name] { destroyed << name; });
    // Destroyed here and not at the end of the scope: the list the handlers write to is declared
    // after the context and would be gone first.
    ctx.reset();

    QStringList expected;
    // Read backwards the list gives lifecycle, router, authState, version, connectivity, session,
    // navigation, pinner. A service thus goes before those it was built on.
    for (auto it = made.rbegin(); it != made.rend(); ++it) expected << it->second;
    EXPECT_EQ(destroyed, expected);
}

TEST(AuthNotifier, ASessionChangedOnAWorkerReachesTheHolderOnItsThread) {
    TestAppContext ctx;
    AuthNotifier& holder = ctx->authState();
    std::vector<QThread*> emittedOn;
    // Connected without a receiver, so the handler runs on whichever thread emits, and the thread
    // it notes is the emitter's.
    QObject::connect(&holder, &AuthNotifier::userChanged, [&] { emittedOn.push_back(QThread::currentThread()); });

    onWorker([&ctx] { ctx->auth().setCurrentUser(testUser()); });
    ASSERT_TRUE(processEventsUntil([&] { return holder.isSignedIn(); }));
    EXPECT_EQ(holder.user()->userId, QStringLiteral("U1"));

    onWorker([&ctx] { ctx->auth().setCurrentUser(std::nullopt); });
    ASSERT_TRUE(processEventsUntil([&] { return !holder.isSignedIn(); }));
    // Two entries mean one signal for the sign-in and one for the sign-out, both on this thread
    // although a worker made the changes.
    EXPECT_EQ(emittedOn, (std::vector<QThread*>{QThread::currentThread(), QThread::currentThread()}));
}

TEST(VersionNotifier, TakesTheCachedPolicysVerdictJustAfterItIsMade) {
    struct Case {
        std::optional<QString> minimumVersion;
        bool required;
    };
    // The verdict turns between 1.0.0 and 1.0.1: a minimum equal to the running version asks for
    // no update, and neither does having no minimum.
    for (const Case& c : {Case{std::nullopt, false}, Case{QStringLiteral("0.9.5"), false},
                          Case{QStringLiteral("1.0.0"), false}, Case{QStringLiteral("1.0.1"), true}}) {
        TestAppContext ctx(std::nullopt, [&](Preferences& p) {
            if (c.minimumVersion) p.setString(AppVersionService::kMinVersionKey, *c.minimumVersion);
        });
        ctx->appVersion().init();
        VersionNotifier& holder = ctx->versionState();
        int notifications = 0;
        QObject::connect(&holder, &VersionNotifier::updateRequiredChanged, [&] { ++notifications; });
        // Still false even for 1.0.1, since the verdict comes with a later event. That leaves time
        // to connect above without missing the signal.
        EXPECT_FALSE(holder.updateRequired());
        // Several passes, as handling one event may post another.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(holder.updateRequired(), c.required) << qPrintable(c.minimumVersion.value_or("none"));
        EXPECT_EQ(notifications, c.required ? 1 : 0);
        holder.checkVersion(); // the same verdict again tells nobody
        EXPECT_EQ(notifications, c.required ? 1 : 0);
    }
}

// Records the lifecycle operations it is asked for, from whichever thread.
class RecordingParticipant : public SyncLifecycle, public ChatLifecycle {
public:
    void triggerLogoutSync() override { note("sync.logoutSync"); }
    void pauseNetworkActivity() override { note("sync.pause"); }
    void resumeNetworkActivity() override { note("sync.resume"); }
    void shutdown() override { note("sync.shutdown"); }
    void pause() override { note("chat.pause"); }
    void resume() override { note("chat.resume"); }
    void stop() override { note("chat.stop"); }

    QStringList calls() {
        QMutexLocker lock(&m_mutex);
        // Operations may run on several threads and end in any order, so a sorted copy is returned
        // and the expectations are written sorted.
        QStringList sorted = m_calls;
        sorted.sort();
        return sorted;
    }

private:
    void note(const char* call) {
        QMutexLocker lock(&m_mutex);
        m_calls << QString::fromLatin1(call);
    }
    // Guards m_calls, which lifecycle threads append to while the test may be reading.
    QMutex m_mutex;
    QStringList m_calls;
};

TEST(AppLifecycle, EachStateStartsItsOperationsOnTheSyncEngineAndTheChat) {
    struct Case {
        LifecycleState state;
        QStringList expected; // sorted
    };
    const std::vector<Case> cases{
        {LifecycleState::paused, {"chat.pause", "sync.logoutSync", "sync.pause"}},
        {LifecycleState::resumed, {"chat.resume", "sync.resume"}},
        {LifecycleState::detached, {"chat.stop", "sync.shutdown"}},
        {LifecycleState::inactive, {}},
        {LifecycleState::hidden, {}},
    };
    for (const Case& c : cases) {
        TestAppContext ctx;
        RecordingParticipant participant;
        // One object takes both parts; the prefix in each recorded name tells which interface was
        // called.
        ctx->setSyncEngine(nullptr, &participant);
        ctx->setChatLifecycle(&participant);
        ctx->lifecycle().onStateChanged(c.state);
        // The operations are only started by onStateChanged. Without this wait the list could be
        // read too early, and an operation could outlive the participant.
        ctx->lifecycle().waitForStarted();
        EXPECT_EQ(participant.calls(), c.expected) << int(c.state);
    }
}

TEST(AppLifecycle, ASyncEngineNotYetRegisteredIsSkipped) {
    TestAppContext ctx;
    RecordingParticipant chat;
    ctx->setChatLifecycle(&chat); // the sync engine has not registered
    ctx->lifecycle().onStateChanged(LifecycleState::paused);
    ctx->lifecycle().waitForStarted();
    // Compared with the paused case above, only the chat's entry is left: the missing engine
    // neither fails the change nor holds back the chat.
    EXPECT_EQ(chat.calls(), QStringList{"chat.pause"});
}

} // namespace

TEST(ConnectivityNotifier, ReportsOnlyChangesOfState) {
    ConnectivityNotifier notifier;
    // Reported before anyone listens, to fix the starting state: the first Wifi below is then a
    // change from Other.
    notifier.report(ConnectivityKind::Other);
    std::vector<ConnectivityKind> seen;
    QObject::connect(&notifier, &ConnectivityNotifier::changed, [&](ConnectivityKind k) { seen.push_back(k); });
    for (ConnectivityKind k : {ConnectivityKind::Wifi, ConnectivityKind::Wifi, ConnectivityKind::None,
                               ConnectivityKind::Ethernet, ConnectivityKind::Ethernet})
        notifier.report(k);
    // Five reports give three signals, as the second Wifi and the second Ethernet repeat the state
    // before them.
    EXPECT_EQ(seen, (std::vector<ConnectivityKind>{ConnectivityKind::Wifi, ConnectivityKind::None,
                                                   ConnectivityKind::Ethernet}));
    EXPECT_EQ(notifier.current(), ConnectivityKind::Ethernet);
}
