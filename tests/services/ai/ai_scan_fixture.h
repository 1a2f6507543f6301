/*
 * Gives the scan tests a signed-in till that talks over HTTP to a local server, together with
 * helpers that read back what was sent and what was stored. The server starts first because the
 * application context needs its address, then the sign-in runs, then the catalogue is written, and
 * last the request record is emptied so that a test counts its own calls. Usage reports travel in
 * the background, so their number is read only after waiting for the queue to become idle. The
 * seeded shop's id ties the rows in the database to the account that signs in.
 */
#pragma once

// A counter of the demo shop signed in over the stand-in cloud, whose model service answers the
// sample photos of tests/support/ai_samples; a small catalogue and, where a test asks, the shop's
// own taxonomy in its keyed database.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <memory>

#include "cloud_standin_server.h"
#include "database/app_database.h"
#include "database/daos/pending_ai_usage_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "database/mappers/product_mapper.h"
#include "providers/ai_services.h"
#include "services/ai/ai_product_scan_service.h"
#include "services/ai/ai_purchase_scan_service.h"
#include "services/ai/ai_scan_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"

namespace ai_test {

inline const QString kConfigPath = QStringLiteral("/api/v1/sync/ai/config");
inline const QString kUsagePath = QStringLiteral("/api/v1/sync/ai/usage");
inline const QString kModelPath = QStringLiteral("/v1beta/models/gemini-2.5-flash:generateContent");

// The sample folder is a macro joined to "/" by the compiler, so the build must define it as a
// string literal and not as a bare path.
inline QString sample(const char* name) { return QStringLiteral(QUARNO_AI_SAMPLES "/") + QString::fromUtf8(name); }

class AiScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server.start(), 0);
        demo = server.seedDemo();
        terminal = std::make_unique<TestAppContext>(server.baseUrl());
        // The stand-in mints its tokens at the real time; the device clock must agree with it.
        terminal->clock->set(QDateTime::currentDateTime());
        signIn();
        onWorker([&] { catalogue(); });
        // Comes last, since the sign-in makes requests of its own that would otherwise be counted
        // by the test.
        server.clearRequests();
    }

    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the context may not
        // exist when the server did not start.
        if (!terminal) return;
        // Both waits come before the reset, because background work still running would otherwise
        // use a context that is being destroyed.
        ctx().ai().usage().waitForIdle();
        ctx().auth().waitForBackgroundWork();
        terminal.reset();
    }

    // The first star opens the unique_ptr and the second is the fixture's own access to the
    // context it holds.
    AppContext& ctx() { return **terminal; }
    std::shared_ptr<AppDatabase> db() { return ctx().database().db(); }

    void signIn() {
        const LoginResult r = onWorker([&] { return ctx().auth().login(demo.userId, demo.password); });
        ASSERT_TRUE(r.success) << r.message.toStdString();
    }
    void signOut() {
        onWorker([&] { ctx().auth().logout(); });
    }

    int count(const QByteArray& method, const QString& path) const { return server.requestCount(method, path); }
    int usagePosts() {
        // Without this wait a report still on its way would be missed and the count would depend
        // on timing.
        ctx().ai().usage().waitForIdle();
        return count("POST", kUsagePath);
    }
    std::vector<PendingAiUsageRow> queued() {
        return onWorker([&] { return db()->pendingAiUsageDao().getPendingForVendor(demo.vendorId); });
    }

    // The last request to the model service, and the prompt text it carried.
    CloudStandinServer::RecordedRequest lastModelRequest() const {
        // The loop runs through all requests and keeps the last match. If there was none, the
        // record stays as constructed, and the tests read its empty path as proof that the model
        // was not asked.
        CloudStandinServer::RecordedRequest found;
        for (const auto& r : server.requests())
            if (r.path.startsWith(QStringLiteral("/v1beta/models/"))) found = r;
        return found;
    }
    QString lastPrompt() const {
        // The photo is part 0 and the prompt part 1, hence at(1). A missing level gives an empty
        // value at each step, so without a model request the prompt is an empty string.
        const QJsonObject body = QJsonDocument::fromJson(lastModelRequest().body).object();
        return body.value(QStringLiteral("contents"))
            .toArray()
            .first()
            .toObject()
            .value(QStringLiteral("parts"))
            .toArray()
            .at(1)
            .toObject()
            .value(QStringLiteral("text"))
            .toString();
    }

    void product(const QString& id, const QString& name) {
        Product p(QDateTime::currentDateTime());
        p.productId = id;
        p.vendorId = demo.vendorId;
        p.name = name;
        db()->productDao().upsertProduct(ProductMapper::toCompanion(p));
    }
    // The id doubles as the batch number, and all received stock counts as available. Without an
    // expiry the field is left unset, which differs from a batch that has expired.
    void batch(const QString& id, const QString& productId, int available, std::optional<QDate> expiry) {
        ProductBatch b(QDateTime::currentDateTime());
        b.batchId = id;
        b.batchNumber = id;
        b.vendorId = demo.vendorId;
        b.productId = productId;
        b.quantityReceived = available;
        b.quantityAvailable = available;
        if (expiry) b.expiryDate = QDateTime(*expiry, QTime(0, 0));
        db()->productDao().upsertBatch(ProductBatchMapper::toCompanion(b));
    }
    // Two medicines of the prescription sample with stock, and the bill's known product, sold out.
    void catalogue() {
        product(QStringLiteral("P-PARA"), QStringLiteral("Paracetamol 500 mg Tablet"));
        // The batch added first expires later, 30 September against 31 March, so a test can tell a
        // choice by expiry from a choice by insertion order.
        batch(QStringLiteral("B-PARA-1"), QStringLiteral("P-PARA"), 40, QDate(2027, 9, 30));
        batch(QStringLiteral("B-PARA-2"), QStringLiteral("P-PARA"), 40, QDate(2027, 3, 31));
        product(QStringLiteral("P-CET"), QStringLiteral("Cetirizine 10 mg Tablet"));
        batch(QStringLiteral("B-CET"), QStringLiteral("P-CET"), 20, std::nullopt);
        product(QStringLiteral("P-PANTO"), QStringLiteral("Pantoprazole 40 mg Tablet"));
        batch(QStringLiteral("B-PANTO"), QStringLiteral("P-PANTO"), 0, QDate(2027, 1, 31));
    }
    // Medicines > Pain Relief > Tablets, an empty sub-category, and deleted nodes.
    void taxonomy() {
        // The inserts return the row ids that the next level stores as its parent, so categories
        // must be written before sub-categories and those before product types.
        onWorker([&] {
            VendorTaxonomyDao& dao = db()->vendorTaxonomyDao();
            const auto category = [&](const QString& name, bool deleted) {
                VendorCategoryRow row;
                row.vendorId = demo.vendorId;
                row.name = name;
                row.remoteId = name;
                row.isDeleted = deleted;
                return dao.insertCategory(row);
            };
            const auto sub = [&](qint64 parent, const QString& name, bool deleted) {
                VendorSubcategoryRow row;
                row.vendorId = demo.vendorId;
                row.categoryId = parent;
                row.name = name;
                row.remoteId = name;
                row.isDeleted = deleted;
                return dao.insertSubcategory(row);
            };
            const auto type = [&](qint64 parent, const QString& name, bool deleted) {
                VendorProductTypeRow row;
                row.vendorId = demo.vendorId;
                row.subcategoryId = parent;
                row.name = name;
                row.remoteId = name;
                row.isDeleted = deleted;
                dao.insertProductType(row);
            };
            // Names go in out of alphabetical order and each level has a deleted row, so sorting
            // and filtering must both happen when the tree is read.
            const qint64 medicines = category(QStringLiteral("Medicines"), false);
            category(QStringLiteral("Old Stock"), true);
            category(QStringLiteral("Baby Care"), false);
            const qint64 pain = sub(medicines, QStringLiteral("Pain Relief"), false);
            sub(medicines, QStringLiteral("Antacids"), false);
            sub(medicines, QStringLiteral("Removed"), true);
            type(pain, QStringLiteral("Tablets"), false);
            type(pain, QStringLiteral("Gels"), false);
            type(pain, QStringLiteral("Withdrawn"), true);
        });
    }

    // Members are destroyed in reverse order, so declaring the server first keeps it alive until
    // the context that talks to it is gone.
    CloudStandinServer server;
    CloudStandinServer::Demo demo;
    std::unique_ptr<TestAppContext> terminal;
};

} // namespace ai_test
