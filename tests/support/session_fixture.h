#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "cloud_standin_server.h"
#include "database/app_database.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "services/session/account_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/user_admin_service.h"
#include "services/session/vendor_service.h"
#include "support/fixtures.h"
#include "utils/device_id_service.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/secure_storage_wrapper.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"

// Records what the session asks of the sync engine; can be told to fail the user push.
class RecordingSync : public SyncGateway {
public:
    void syncUserToCloud(const QString& userId) override {
        QMutexLocker lock(&m_mutex);
        userPushes << userId;
        if (failUserPush) throw std::runtime_error("backup refused");
    }
    void syncBankAccountToCloud(const QString& accountId) override {
        QMutexLocker lock(&m_mutex);
        accountPushes << accountId;
        if (failAccountPush) throw std::runtime_error("backup refused");
    }
    void broadcastPeerSyncRequest() override {
        QMutexLocker lock(&m_mutex);
        ++nudges;
    }

    QStringList userPushes;
    QStringList accountPushes;
    int nudges = 0;
    bool failUserPush = false;
    bool failAccountPush = false;

private:
    QMutex m_mutex;
};

// One terminal over a temporary folder, an in-memory secure store, a fixed device clock and the
// stand-in cloud, with the session and shop-profile services built from them.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server.start(), 0);
        demo = server.seedDemo();
        preferences = std::make_unique<Preferences>(folder.path());
        wrapper = std::make_unique<SecureStorageWrapper>(store, *preferences);
        deviceId = std::make_unique<DeviceIdService>(store, *preferences, [] {
            return DeviceIdService::PlatformFacts{QStringLiteral("COUNTER-1"), QStringLiteral("Windows 11 Pro"),
                                                  QStringLiteral("22631")};
        });
        systemTime = std::make_unique<SystemTime>(*preferences, clock);
        database = std::make_unique<DatabaseService>(
            *wrapper, [this](const QString& vendorId) { return security.getDatabasePassphrase(vendorId); },
            folder.path());
        build(server.baseUrl());
    }

    void TearDown() override {
        if (auth) auth->waitForBackgroundWork();
        vendors.reset();
        users.reset();
        accounts.reset();
        auth.reset();
    }

    // (Re)builds the services against `apiBase`.
    void build(const QUrl& apiBase) {
        if (auth) auth->waitForBackgroundWork();
        vendors.reset();
        users.reset();
        accounts.reset();
        auth.reset();
        CloudSettings cloud;
        cloud.apiBase = apiBase;
        cloud.callLimitMs = callLimitMs;
        auth = std::make_unique<AuthService>(AuthService::Dependencies{*database, *wrapper, *preferences, security,
                                                                       *deviceId, *systemTime, clock, cloud, &sync});
        accounts = std::make_unique<AccountService>(*auth);
        users = std::make_unique<UserAdminService>(*auth, *database, *systemTime);
        vendors = std::make_unique<VendorService>(*auth, *database, security, *systemTime);
    }

    // The cloud cannot be reached.
    static QUrl unreachable() { return refusingLocalAddress(); }

    // Signs the demo administrator in through the cloud.
    void signInAdmin() {
        const LoginResult r = auth->login(demo.userId, demo.password);
        ASSERT_TRUE(r.success) << r.message.toStdString();
    }

    std::optional<User> storedUser(const QString& userId) {
        const auto row = database->db()->userDao().getUserById(userId);
        if (!row) return std::nullopt;
        return UserRowMapper::toModel(*row);
    }

    // Writes a user straight into the open vendor database.
    void storeUser(const QString& userId, const QString& role, const QString& passwordHash, bool blocked = false,
                   const QString& vendorId = QStringLiteral("VND-DEMO01")) {
        database->initialize(vendorId);
        User::CreateArgs args;
        args.userId = userId;
        args.vendorId = vendorId;
        args.fullName = userId;
        args.role = role;
        args.passwordHash = passwordHash;
        args.email = userId.toLower() + QStringLiteral("@shop.test");
        User u = User::create(args, clock.now());
        u.isBlocked = blocked;
        database->db()->userDao().upsertUser(UserMapper::toCompanion(u));
    }

    int requests(const QByteArray& method, const QString& authPath) const {
        return server.requestCount(method, QStringLiteral("/api/v1/auth/") + authPath);
    }

    // The whole-call limit of the cloud clients built by build().
    int callLimitMs = 30000;
    CloudStandinServer server;
    CloudStandinServer::Demo demo;
    TempFolder folder;
    MemorySecureStore store;
    SecurityUtils security{store};
    // Starts at the real time so that the stand-in's token times and the device clock agree.
    FixedClock clock{QDateTime::currentDateTime()};
    RecordingSync sync;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<SecureStorageWrapper> wrapper;
    std::unique_ptr<DeviceIdService> deviceId;
    std::unique_ptr<SystemTime> systemTime;
    std::unique_ptr<DatabaseService> database;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<UserAdminService> users;
    std::unique_ptr<VendorService> vendors;
};

// The message of the AppException a call throws; fails the test when it throws none.
inline QString failureMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const AppException& e) {
        return e.message();
    }
    ADD_FAILURE() << "the call did not fail";
    return QString();
}
