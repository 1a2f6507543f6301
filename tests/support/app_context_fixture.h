#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>
#include <QUrl>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "models/user.h"
#include "providers/app_context.h"
#include "support/fixtures.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"

// An application context of its own for one test: a temporary folder, an in-memory secure store
// and a fixed clock; the cloud is the stand-in's address when one is given, otherwise an address
// nothing listens on. `seed` writes preferences before the context reads them.
struct TestAppContext {
    explicit TestAppContext(std::optional<QUrl> cloud = std::nullopt,
                            const std::function<void(Preferences&)>& seed = {}) {
        auto preferences = std::make_unique<Preferences>(folder.path());
        if (seed) seed(*preferences);
        auto secureStore = std::make_unique<MemorySecureStore>();
        store = secureStore.get();
        AppContext::Roots roots;
        roots.dataFolder = folder.path();
        roots.preferences = std::move(preferences);
        roots.secureStore = std::move(secureStore);
        roots.clock = clock;
        roots.cloudBase = cloud ? *cloud : QUrl(QStringLiteral("http://127.0.0.1:9"));
        roots.installedVersion = QStringLiteral("1.0.0");
        context = std::make_unique<AppContext>(std::move(roots));
    }

    // A screen's load on the global pool can outlive the screen; it must not outlive the context it
    // reads through.
    ~TestAppContext() { QThreadPool::globalInstance()->waitForDone(30000); }
    TestAppContext(const TestAppContext&) = delete;
    TestAppContext& operator=(const TestAppContext&) = delete;

    AppContext& operator*() { return *context; }
    AppContext* operator->() { return context.get(); }

    TempFolder folder;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    MemorySecureStore* store = nullptr;
    std::unique_ptr<AppContext> context;
};

// A signed-in user of a shop, as the session holds one.
inline User testUser(const QString& vendorId = QStringLiteral("V1"), const QString& role = QStringLiteral("admin")) {
    User user(QDateTime::fromMSecsSinceEpoch(1765800000000LL));
    user.userId = QStringLiteral("U1");
    user.vendorId = vendorId;
    user.role = role;
    user.fullName = QStringLiteral("Asha Rao");
    return user;
}

// Runs `work` on a thread of its own and gives its result. (A QtConcurrent future that is waited
// for may run its task on the waiting thread instead.)
template <class Work>
auto onWorker(Work work) {
    return std::async(std::launch::async, std::move(work)).get();
}

// Runs the event loop until `done` holds or five seconds have passed; gives `done`'s last answer.
inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
