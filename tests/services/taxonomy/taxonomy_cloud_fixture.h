/*
 * Sets a real TaxonomyService against a local cloud server, so a test can script the answers and
 * read back the requests that were sent. SetUp starts the server, stores an access token, signs in
 * a user and opens the V1 database, then builds the cloud client and the service on top of them.
 * The token slot is shared: the client and the service read it through callbacks, and a refresh
 * writes a new token into it. The clock and the switches are atomic and the token is guarded by a
 * mutex, so a test can change them while another thread reads.
 */
#pragma once

// A counter of shop V1 over the stand-in cloud with its demo tree: a keyed database, a device clock
// that can be moved from any thread, a switch for the network, and a token refresh that is counted
// (and can be refused).

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>

#include "cloud_standin_server.h"
#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/misc_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "services/cloud/cloud_http_client.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/taxonomy/taxonomy_cloud_client.h"
#include "services/taxonomy/taxonomy_service.h"
#include "support/app_context_fixture.h"
#include "support/log_capture.h"
#include "utils/clock.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/security_utils.h"

namespace taxonomy_test {

// A device clock safe to move while a worker reads it.
class MovableClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(m_ms.load()); }
    void set(const QDateTime& at) { m_ms.store(at.toMSecsSinceEpoch()); }
    // One atomic step, so two threads advancing at once both count; advanceSecs(90) adds 90000 ms,
    // and a negative value moves the clock back.
    void advanceSecs(qint64 secs) { m_ms.fetch_add(secs * 1000); }

private:
    // Taken once at construction, so the clock stands still until a test moves it.
    std::atomic<qint64> m_ms{QDateTime::currentMSecsSinceEpoch()};
};

inline const QString kTaxonomy = QStringLiteral("/api/v1/taxonomy/");

class TaxonomyCloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 means the server did not start; the fatal assertion ends SetUp and the test body
        // is not run.
        ASSERT_NE(server.start(), 0);
        demo = server.seedDemo();
        setToken(server.issueAccessToken(demo.userId, QStringLiteral("COUNTER-1"), 3600));
        ctx->auth().setCurrentUser(testUser(QStringLiteral("V1")));
        ctx->database().initialize(QStringLiteral("V1"));
        db = ctx->database().db();
        tokens = std::make_unique<SessionTokens>([this] { return token(); },
                                                 [this] {
                                                     // Counted before the refusal switch is looked at, so
                                                     // refused refreshes are in the number too.
                                                     refreshes.fetch_add(1);
                                                     if (refuseRefresh.load()) return RefreshOutcome::refused();
                                                     // The new token is stored before success is
                                                     // reported, so whoever reads the slot after a
                                                     // refreshed outcome finds the new one.
                                                     setToken(server.issueAccessToken(
                                                         demo.userId, QStringLiteral("COUNTER-1"), 3600));
                                                     return RefreshOutcome::refreshed();
                                                 });
        CloudSettings settings;
        settings.apiBase = server.baseUrl();
        // The switch is read each time the client asks, so a test can go offline without building
        // a new client.
        cloud = std::make_shared<TaxonomyCloudClient>(TaxonomyCloudClient::makeHttp(settings, security, *tokens),
                                                      [this] { return online.load(); });
        TaxonomyService::Dependencies d;
        d.session = ctx->books().session();
        d.deviceClock = &clock;
        d.preferences = &ctx->preferences();
        d.cloud = cloud;
        d.accessToken = [this] { return token(); };
        taxonomy = std::make_unique<TaxonomyService>(std::move(d));
        // Drops whatever was recorded up to here, so a test sees only the requests it caused
        // itself.
        server.clearRequests();
    }

    std::optional<QString> token() {
        // The return value is a copy made under the lock, so no caller holds a reference to a
        // string that setToken is replacing.
        std::lock_guard lock(m_tokenMutex);
        return m_token;
    }
    void setToken(std::optional<QString> value) {
        std::lock_guard lock(m_tokenMutex);
        m_token = std::move(value);
    }

    // The requests to one taxonomy path, with their queries.
    QList<CloudStandinServer::RecordedRequest> sentTo(const QString& tail) const {
        QList<CloudStandinServer::RecordedRequest> found;
        // The path must match as a whole, so a tail does not also pick up longer paths that begin
        // with it.
        for (const auto& r : server.requests())
            if (r.path == kTaxonomy + tail) found << r;
        return found;
    }
    static QString queryValue(const CloudStandinServer::RecordedRequest& r, const QString& key) {
        // An absent key gives an empty string, the same as a key with an empty value.
        return QUrlQuery(r.query).queryItemValue(key);
    }

    void answerOnce(const QString& tail, int status, int times = 1, const QByteArray& body = {}, int delayMs = 0) {
        CloudStandinServer::Override o;
        o.status = status;
        // An empty body selects the default refusal JSON, so a truly empty answer cannot be asked
        // for here.
        o.body = body.isEmpty() ? QByteArrayLiteral("{\"message\":\"refused\"}") : body;
        o.times = times;
        o.delayMs = delayMs;
        server.setOverride("GET", kTaxonomy + tail, o);
    }

    // A live shop sub-category (under a shop category of its own) linked to a cloud sub-category.
    qint64 linkedShopSubcategory(const QString& name, std::optional<QString> globalId) {
        VendorCategoryRow category;
        category.vendorId = QStringLiteral("V1");
        category.name = name + QStringLiteral(" group");
        // Remote ids come from the name: "Rice" gives the category "Rice group" with "Rice-c" and
        // the sub-category "Rice" with "Rice-s".
        category.remoteId = name + QStringLiteral("-c");
        const qint64 categoryId = db->vendorTaxonomyDao().insertCategory(category);
        VendorSubcategoryRow sub;
        sub.vendorId = QStringLiteral("V1");
        sub.categoryId = categoryId;
        sub.name = name;
        sub.remoteId = name + QStringLiteral("-s");
        sub.globalSubcategoryId = std::move(globalId);
        sub.isCustom = false;
        return db->vendorTaxonomyDao().insertSubcategory(sub);
    }

    qint64 count(const QString& table, const QString& where = QStringLiteral("1 = 1")) {
        // Both arguments go into the SQL text as they are, so pass only fixed text. COUNT(*) gives
        // one row even for an empty table, which is why front() can be used unchecked.
        return db->connection()
            .query(QStringLiteral("SELECT COUNT(*) FROM \"") + table + QStringLiteral("\" WHERE ") + where)
            .front()
            .at(0)
            .integer();
    }

    CloudStandinServer server;
    CloudStandinServer::Demo demo;
    TestAppContext ctx;
    std::shared_ptr<AppDatabase> db;
    MovableClock clock;
    // Must stay above security, which is built from it; members are constructed in the order they
    // are declared.
    MemorySecureStore store;
    SecurityUtils security{store};
    std::unique_ptr<SessionTokens> tokens;
    std::shared_ptr<TaxonomyCloudClient> cloud;
    std::unique_ptr<TaxonomyService> taxonomy;
    std::atomic<bool> online{true};
    std::atomic<int> refreshes{0};
    std::atomic<bool> refuseRefresh{false};

private:
    std::mutex m_tokenMutex;
    std::optional<QString> m_token;
};

} // namespace taxonomy_test
