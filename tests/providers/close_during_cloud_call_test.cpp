// The window's close while a cloud call waits on a server that holds its answer: the call ends as
// cancelled (not answered, not timed out, not sent again), and the shop's file is closed cleanly.

#include <QFile>
#include <chrono>
#include <future>
#include <thread>

#include "cloud_standin_server.h"
#include "database/app_database.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/directive_service.h"
#include "support/app_context_fixture.h"
#include "support/log_capture.h"

namespace {

const QString kDirectivesPath = QStringLiteral("/api/v1/sync/directives");

TEST(CloseDuringCloudCall, TheHeldCallIsCancelledAndTheFileClosesCleanly) {
    CloudStandinServer server;
    ASSERT_NE(server.start(), 0);
    const auto demo = server.seedDemo();
    TestAppContext ctx(server.baseUrl());
    const LoginResult signedIn = onWorker([&] { return ctx->auth().login(demo.userId, demo.password); });
    ASSERT_TRUE(signedIn.success) << signedIn.message.toStdString();
    const QString closedMark = ctx->database().db()->cleanCloseMarkPath();
    // Held far longer than the call's own limits, which would end it as a time-out.
    CloudStandinServer::Override held;
    held.passThrough = true;
    held.delayMs = 60000;
    server.setOverride("GET", kDirectivesPath, held);

    LogCapture log;
    auto call = std::async(std::launch::async, [&] { ctx->directives().fetchAndProcess(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.requestCount("GET", kDirectivesPath) < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server.requestCount("GET", kDirectivesPath), 1) << "the call never reached the server";

    ctx->stopLongJobs();
    // Bounded only so that a fault fails here rather than hangs.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the close did not end the call";
    call.get();
    EXPECT_TRUE(log.contains(QStringLiteral("Background fetch failed (non-fatal): The request was cancelled.")))
        << log.joined().toStdString();
    // A call begun after the close sends nothing.
    onWorker([&] { ctx->directives().fetchAndProcess(); });
    EXPECT_EQ(server.requestCount("GET", kDirectivesPath), 1) << "the call was sent again";

    ctx.context.reset();
    EXPECT_TRUE(QFile::exists(closedMark)) << "the file was not closed cleanly";
}

} // namespace
