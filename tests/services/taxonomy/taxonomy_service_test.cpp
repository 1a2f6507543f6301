/*
 * Checks what the taxonomy service reads from a shop's own tables and when it counts that taxonomy
 * as ready. Rows are inserted past the service, through the data-access object, so the service
 * learns of them only when a read or a local check runs. Readiness is state kept in the service:
 * checkLocalTaxonomy sets it when it finds a sub-category, markSelectedReady sets it directly, and
 * waitForSelectedTaxonomy blocks on it up to a time limit.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "providers/app_context.h"
#include "providers/home_services.h"
#include "providers/inventory_services.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/taxonomy/taxonomy_service.h"
#include "support/app_context_fixture.h"

namespace {

using namespace std::chrono_literals;

// A signed-in shop V1 whose own taxonomy is written straight through the data-access object.
class ShopTaxonomy : public ::testing::Test {
protected:
    void SetUp() override {
        ctx->auth().setCurrentUser(testUser(QStringLiteral("V1")));
        ctx->database().initialize(QStringLiteral("V1"));
        db = ctx->database().db();
    }
    // The tests rely on getting the same service at each call, because readiness set by one call
    // is read by the next.
    TaxonomyService& taxonomy() { return ctx->inventory().taxonomy(); }

    qint64 category(const QString& name, const QString& vendor = QStringLiteral("V1")) {
        VendorCategoryRow row;
        row.vendorId = vendor;
        row.name = name;
        // The stored remote id is text and simply repeats the name; it is not the number that the
        // service later returns as remoteId.
        row.remoteId = name;
        return db->vendorTaxonomyDao().insertCategory(row);
    }
    qint64 sub(qint64 categoryId, const QString& name, const QString& vendor = QStringLiteral("V1")) {
        VendorSubcategoryRow row;
        row.vendorId = vendor;
        row.categoryId = categoryId;
        row.name = name;
        row.remoteId = name;
        return db->vendorTaxonomyDao().insertSubcategory(row);
    }
    qint64 type(qint64 subId, const QString& name) {
        VendorProductTypeRow row;
        row.vendorId = QStringLiteral("V1");
        row.subcategoryId = subId;
        row.name = name;
        row.remoteId = name;
        return db->vendorTaxonomyDao().insertProductType(row);
    }

    TestAppContext ctx;
    std::shared_ptr<AppDatabase> db;
};

TEST_F(ShopTaxonomy, ReadsTheShopsOwnTreeWithLocalIdsLeavingDeletedAndOtherShopsNodesOut) {
    // Pharmacy goes in before Apparel, so the order by name checked below cannot be mistaken for
    // the order of insertion.
    const qint64 pharma = category(QStringLiteral("Pharmacy"));
    const qint64 apparel = category(QStringLiteral("Apparel"));
    db->vendorTaxonomyDao().softDeleteCategory(category(QStringLiteral("Closed")));
    category(QStringLiteral("Elsewhere"), QStringLiteral("V2"));
    const qint64 tablets = sub(pharma, QStringLiteral("Tablets"));
    const qint64 shirts = sub(apparel, QStringLiteral("Shirts"));
    db->vendorTaxonomyDao().softDeleteSubcategory(sub(pharma, QStringLiteral("Gone")));
    // This V2 row hangs under a V1 category, so it has to be left out by its own vendor and not by
    // its parent's.
    sub(apparel, QStringLiteral("Other shop"), QStringLiteral("V2"));
    const qint64 syrup = type(tablets, QStringLiteral("Syrup"));
    const qint64 capsule = type(tablets, QStringLiteral("Capsule"));
    db->vendorTaxonomyDao().softDeleteProductType(type(tablets, QStringLiteral("Ampoule")));
    // A type under another sub-category, which the read for Tablets must not return.
    type(shirts, QStringLiteral("Formal"));

    const std::vector<Category> categories = taxonomy().getLocalCategories();
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0].name, QStringLiteral("Apparel")); // by name
    // The service's remoteId carries the local row id that the insert returned.
    EXPECT_EQ(categories[0].remoteId, apparel);
    EXPECT_EQ(categories[1].remoteId, pharma);

    const std::vector<SubCategory> subs = taxonomy().getSelectedSubCategories();
    ASSERT_EQ(subs.size(), 2u);
    // Unlike the categories, these do not come by name: Tablets stands before Shirts.
    EXPECT_EQ(subs[0].remoteId, tablets);
    EXPECT_EQ(subs[0].categoryId, pharma);
    EXPECT_EQ(subs[1].remoteId, shirts);
    EXPECT_EQ(subs[1].categoryId, apparel);

    const std::vector<ProductType> types = taxonomy().getProductTypesForSubCategory(tablets);
    ASSERT_EQ(types.size(), 2u);
    // Capsule comes first although Syrup was inserted before it.
    EXPECT_EQ(types[0].remoteId, capsule);
    EXPECT_EQ(types[0].subCategoryId, tablets);
    EXPECT_EQ(types[1].remoteId, syrup);
}

TEST(ShopTaxonomyClosed, WithoutAnOpenDatabaseEveryReadIsEmpty) {
    TestAppContext ctx;
    // A user is signed in but the database is never initialized, so the reads have a shop and no
    // tables to read.
    ctx->auth().setCurrentUser(testUser(QStringLiteral("V1")));
    TaxonomyService& taxonomy = ctx->inventory().taxonomy();
    EXPECT_TRUE(taxonomy.getLocalCategories().empty());
    EXPECT_TRUE(taxonomy.getSelectedSubCategories().empty());
    EXPECT_TRUE(taxonomy.getProductTypesForSubCategory(1).empty());
    // The check must also get through without a database, and leave the service not ready.
    taxonomy.checkLocalTaxonomy();
    EXPECT_FALSE(taxonomy.isSelectedTaxonomyReady());
}

TEST_F(ShopTaxonomy, TheLocalCheckMarksReadyOnlyAShopWithSubCategories) {
    taxonomy().checkLocalTaxonomy();
    EXPECT_FALSE(taxonomy().isSelectedTaxonomyReady());
    // A limit of zero turns the wait into a poll that gives the present state at once.
    EXPECT_FALSE(taxonomy().waitForSelectedTaxonomy(0ms));

    sub(category(QStringLiteral("Pharmacy")), QStringLiteral("Tablets"));
    // The home screen's start-up runs the check through its own step.
    ctx->home().taxonomyCheck()->checkLocalTaxonomy();
    // The check ran through the home services and is read back through the inventory services, so
    // both must reach one and the same service.
    EXPECT_TRUE(taxonomy().isSelectedTaxonomyReady());
    EXPECT_TRUE(taxonomy().waitForSelectedTaxonomy(0ms));
    // Being ready and having the categories loaded are separate marks: the shop's own sub-category
    // sets the first, and a row in the cached categories sets the second at the next check.
    EXPECT_FALSE(taxonomy().categoriesLoaded());

    CategoriesCompanion global;
    global.vendorId = QStringLiteral("V1");
    global.remoteId = 7;
    global.name = QStringLiteral("Health");
    db->miscDao().upsertCategories({global});
    taxonomy().checkLocalTaxonomy();
    EXPECT_TRUE(taxonomy().categoriesLoaded());
}

TEST_F(ShopTaxonomy, WaitersBeforeTheMarkAreReleasedTogether) {
    std::atomic<int> waiting{0};
    const auto waiter = [&] {
        // Raised just before the wait, so a thread may be counted and not yet blocked. The test
        // holds either way, since a wait that begins after the mark returns true at once.
        ++waiting;
        return taxonomy().waitForSelectedTaxonomy(60s);
    };
    auto first = std::async(std::launch::async, waiter);
    auto second = std::async(std::launch::async, waiter);
    while (waiting.load() < 2) std::this_thread::yield();
    // No mark has been set, so the first waiter cannot have finished; the zero limit only looks at
    // the future.
    EXPECT_EQ(first.wait_for(0ms), std::future_status::timeout);
    taxonomy().markSelectedReady();
    // True means released by the mark; false would mean that the 60 seconds ran out.
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    // Marked once, it stays ready.
    taxonomy().markSelectedReady();
    EXPECT_TRUE(taxonomy().isSelectedTaxonomyReady());
}

} // namespace
