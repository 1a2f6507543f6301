#pragma once

#include <QThreadPool>
#include <gtest/gtest.h>

#include "providers/auth_notifier.h"
#include "providers/home_services.h"
#include "screens/home/home_screen.h"
#include "support/home_fakes.h"
#include "support/sign_in_fixture.h"

// The application opened on the home screen against the stand-in cloud, with the home screen's
// sync, chat, taxonomy check and administrator jobs recorded instead of run.
class HomeScreenFixture : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        context().home().setSync(&sync);
        context().home().setChat(&chat);
        context().home().setTaxonomyCheck(&taxonomy);
        context().home().setAdminStartupJobs(&adminJobs);
    }

    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        SignInTest::TearDown();
    }

    // Signs in, opens the application on the home screen and waits for its start-up.
    void openHomeAs(const QString& userId, const QString& password, int width = 1280) {
        const LoginResult result = onWorker([&] { return context().auth().login(userId, password); });
        ASSERT_TRUE(result.success) << result.message.toStdString();
        ASSERT_TRUE(waitUntil([&] { return context().authState().isSignedIn(); }));
        openApplication(width, 800);
        ASSERT_TRUE(home() != nullptr);
        ASSERT_TRUE(waitUntil([&] { return home()->followsSync(); }));
        context().home().waitForJobs();
        home()->setFocus(Qt::OtherFocusReason);
    }

    HomeScreen* home() const { return qobject_cast<HomeScreen*>(router->currentScreen()); }

    CallLog log;
    RecordingHomeSync sync{log};
    RecordingChat chat{log};
    RecordingTaxonomy taxonomy{log};
    RecordingAdminJobs adminJobs{log};
};
