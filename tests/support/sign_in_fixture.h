#pragma once

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "cloud_standin_server.h"
#include "config/app_router.h"
#include "app/app_routes.h"
#include "providers/app_context.h"
#include "support/app_context_fixture.h"
#include "services/session/auth_service.h"
#include "utils/preferences.h"

// A terminal over the stand-in cloud: its own context, and the application's router shown in a
// window of its own.
class SignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server.start(), 0);
        demo = server.seedDemo();
        terminal = std::make_unique<TestAppContext>(server.baseUrl());
        // The stand-in mints its tokens at the real time; the device clock must agree with it.
        terminal->clock->set(QDateTime::currentDateTime());
    }

    void TearDown() override {
        // Work the screens started runs on after they close; it uses the context's services.
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        if (terminal) terminal->context->auth().waitForBackgroundWork();
        terminal.reset();
    }

    AppContext& context() { return **terminal; }

    // Opens the application's routes at "/" (which leads a signed-out terminal to "/login").
    void openApplication(int width = 1280, int height = 800) {
        router = createAppRouter(context());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(width, height);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        router->go(QStringLiteral("/"));
    }

    int loginRequests() const { return server.requestCount("POST", QStringLiteral("/api/v1/auth/login")); }
    int unlockCodeRequests() const { return server.requestCount("POST", QStringLiteral("/api/v1/auth/otp/send")); }

    // The body of the last sign-in request the stand-in received.
    QJsonObject lastLoginBody() const {
        QJsonObject body;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path == QStringLiteral("/api/v1/auth/login"))
                body = QJsonDocument::fromJson(r.body).object();
        return body;
    }

    // The next sign-in is refused as held by another device.
    void conflictOnNextLogin(const QJsonObject& details) {
        CloudStandinServer::Override answer;
        answer.status = 409;
        answer.body = QJsonDocument(details).toJson(QJsonDocument::Compact);
        answer.times = 1;
        server.setOverride("POST", QStringLiteral("/api/v1/auth/login"), answer);
    }

    static QJsonObject heldByCounter() {
        return QJsonObject{{QStringLiteral("message"), QStringLiteral("Account is active on another device.")},
                           {QStringLiteral("role"), QStringLiteral("ADMIN")},
                           {QStringLiteral("conflictDeviceName"), QStringLiteral("FRONT-COUNTER")},
                           {QStringLiteral("conflictDeviceModel"), QStringLiteral("FRONT-COUNTER")},
                           {QStringLiteral("conflictDeviceOs"), QStringLiteral("Microsoft Windows 11")},
                           {QStringLiteral("sessionLastSeenAt"),
                            QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODateWithMs)},
                           {QStringLiteral("lastCloudSyncedAt"), QJsonValue::Null}};
    }

    static void typeInto(QLineEdit* field, const QString& text) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    static bool waitUntil(const std::function<bool()>& done) { return processEventsUntil(done, 15000); }

    CloudStandinServer server;
    CloudStandinServer::Demo demo;
    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
};
