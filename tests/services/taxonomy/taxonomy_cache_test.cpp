/*
 * Tests the local copy of the taxonomy tree, from the writer that stores a bundle up to the
 * service that fills and searches the cache. Bundles reach the database either straight through
 * the writer or through a sync or hydration run against the test server, and the checks then read
 * rows, requests, log lines and the stored cursor. Versions are compared by node time, so the
 * order in which bundles are written matters within a test. The delta cursor lives in the
 * preferences and links one sync run to the next. Time comes from a settable clock, and
 * overlapping runs are started on threads of their own.
 */
#include <future>

#include "services/taxonomy/taxonomy_cache_writer.h"
#include "taxonomy_cloud_fixture.h"

namespace taxonomy_test {
namespace {

using TaxonomyCache = TaxonomyCloudTest;
using Level = CloudStandinServer::TaxonomyLevel;

QJsonObject categoriesBundle(const QJsonArray& list) { return QJsonObject{{QStringLiteral("categories"), list}}; }

// Without a time the key is left out altogether instead of being set to null. The id goes in as a
// double, the number type of JSON in Qt, which is exact for whole numbers up to 2^53.
QJsonObject category(qint64 id, const QString& name, const std::optional<QString>& at) {
    QJsonObject o{{QStringLiteral("id"), double(id)}, {QStringLiteral("name"), name}};
    if (at) o.insert(QStringLiteral("lastModifiedAt"), *at);
    return o;
}

TEST_F(TaxonomyCache, TheNewerVersionOfANodeWinsAndLandsOnItsOwnRow) {
    const QString t0 = QStringLiteral("2025-03-01T10:00:00Z");
    TaxonomyCacheWriter::writeBundle(*db, QStringLiteral("V1"), categoriesBundle({category(5, QStringLiteral("Grocery"), t0)}));
    // Remembered so that the loop can tell an update in place from a delete and re-insert, which
    // would give the node a new local id.
    const qint64 rowId = db->miscDao().getCategoryByRemoteId(QStringLiteral("V1"), 5)->id;
    struct Case {
        const char* name;
        QJsonObject element;
        QString nameAfter;
    };
    // The cases build on one stored row and depend on their order: the first two need the name
    // still to be "Grocery", and the last, one second newer, finally changes it.
    const Case cases[] = {
        {"equal time: nothing written", category(5, QStringLiteral("Equal"), t0), QStringLiteral("Grocery")},
        {"no time beside a timed copy: nothing written", category(5, QStringLiteral("Untimed"), std::nullopt),
         QStringLiteral("Grocery")},
        {"later time: the same row updated", category(5, QStringLiteral("Groceries"), QStringLiteral("2025-03-01T10:00:01Z")),
         QStringLiteral("Groceries")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaxonomyCacheWriter::writeBundle(*db, QStringLiteral("V1"), categoriesBundle({c.element}));
        const auto row = db->miscDao().getCategoryByRemoteId(QStringLiteral("V1"), 5);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->id, rowId);
        EXPECT_EQ(row->name, c.nameAfter);
        EXPECT_EQ(count(QStringLiteral("categories")), 1);
    }
    // An unknown cloud id adds a row, even with the same time as the first node had.
    TaxonomyCacheWriter::writeBundle(*db, QStringLiteral("V1"), categoriesBundle({category(6, QStringLiteral("New"), t0)}));
    EXPECT_EQ(count(QStringLiteral("categories")), 2);
}

TEST_F(TaxonomyCache, ANodeWithoutATimeIsStoredWithoutOneAndGivesWayToATimedCopy) {
    TaxonomyCacheWriter::writeBundle(*db, QStringLiteral("V1"), categoriesBundle({category(8, QStringLiteral("First"), std::nullopt)}));
    auto row = db->miscDao().getCategoryByRemoteId(QStringLiteral("V1"), 8);
    ASSERT_TRUE(row);
    // The missing time has to stay missing. Filling in the time of storing would make the copy
    // look newer than the edit from 2001 below and block it.
    EXPECT_FALSE(row->lastModifiedAt.has_value());
    // A cloud edit stamped long ago still replaces the untimed copy.
    TaxonomyCacheWriter::writeBundle(*db, QStringLiteral("V1"),
                                     categoriesBundle({category(8, QStringLiteral("Edited"), QStringLiteral("2001-01-01T00:00:00Z"))}));
    row = db->miscDao().getCategoryByRemoteId(QStringLiteral("V1"), 8);
    EXPECT_EQ(row->name, QStringLiteral("Edited"));
    EXPECT_TRUE(row->lastModifiedAt.has_value());
}

TEST_F(TaxonomyCache, AValueOfTheWrongTypeStoresNothingOfTheBundle) {
    // One fault per element: an id that is text, a name that is a number, and a time that cannot
    // be parsed.
    const QJsonObject bad[] = {
        QJsonObject{{QStringLiteral("id"), QStringLiteral("x")}, {QStringLiteral("name"), QStringLiteral("Bad")}},
        QJsonObject{{QStringLiteral("id"), 9}, {QStringLiteral("name"), 12}},
        QJsonObject{{QStringLiteral("id"), 9}, {QStringLiteral("lastModifiedAt"), QStringLiteral("yesterday")}},
    };
    for (const QJsonObject& element : bad) {
        SCOPED_TRACE(QJsonDocument(element).toJson(QJsonDocument::Compact).toStdString());
        // The good category sits in a different list from the faulty sub-category, so a total of 0
        // shows that one bad value discards the whole bundle and not just its own list.
        const QJsonObject bundle{{QStringLiteral("categories"), QJsonArray{category(4, QStringLiteral("Good"), std::nullopt)}},
                                 {QStringLiteral("subCategories"), QJsonArray{element}}};
        EXPECT_THROW(TaxonomyCacheWriter::writeBundle(*db, QStringLiteral("V1"), bundle), AppException);
        EXPECT_EQ(count(QStringLiteral("categories")) + count(QStringLiteral("sub_categories")), 0);
    }
}

TEST_F(TaxonomyCache, TheHydrationAndBothSyncsAtOnceKeepOneRowPerCloudNode) {
    // Links the shop to cloud node 11, so the hydration has something to fetch while the delta run
    // brings in the same tree.
    linkedShopSubcategory(QStringLiteral("Rice"), QStringLiteral("11"));
    auto hydrate = std::async(std::launch::async, [this] {
        Vendor vendor(QDateTime::currentDateTime());
        vendor.vendorId = QStringLiteral("V1");
        taxonomy->hydrateSelectedTaxonomy(vendor);
    });
    auto categories = std::async(std::launch::async, [this] { taxonomy->syncCategoriesDelta(); });
    auto delta = std::async(std::launch::async, [this] { taxonomy->syncTaxonomyDelta(); });
    // get() also rethrows whatever its thread threw, so a run that failed on a database conflict
    // fails the test here.
    hydrate.get();
    categories.get();
    delta.get();
    EXPECT_EQ(count(QStringLiteral("categories")), 3);
    // Two writers that both look for a node, miss it and then insert it would leave two rows.
    // These counts catch that on the category, sub-category and product type levels.
    EXPECT_EQ(count(QStringLiteral("categories"), QStringLiteral("remote_id = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("sub_categories"), QStringLiteral("remote_id = 11")), 1);
    EXPECT_EQ(count(QStringLiteral("product_types"), QStringLiteral("remote_id = 111")), 1);
    EXPECT_TRUE(taxonomy->isSelectedTaxonomyReady());
    EXPECT_TRUE(taxonomy->categoriesLoaded());
}

TEST_F(TaxonomyCache, TheCategoryListIsPagedByAHundredUntilAShortPage) {
    struct Case {
        int total;
        int pages;
    };
    // A full last page cannot be told from one with more behind it. So 200 categories take two
    // full pages and an empty third, 250 take 100 + 100 + 50, and 3 fit on one short page.
    for (const Case c : {Case{3, 1}, Case{200, 3}, Case{250, 3}}) {
        SCOPED_TRACE(c.total);
        // Ids start at 4 because the server already has three categories: a total of 200 adds 197,
        // and a total of 3 adds none. Nodes put in for one case stay for the next, so the totals
        // have to rise.
        for (int id = 4; id <= c.total; ++id)
            server.putTaxonomyNode(Level::Category, category(id, QStringLiteral("Category %1").arg(id), QStringLiteral("2025-01-01T00:00:00Z")));
        // Keeps the page count of this case apart from the requests of the one before.
        server.clearRequests();
        LogCapture log;
        taxonomy->syncCategoriesDelta();
        EXPECT_EQ(sentTo(QStringLiteral("categories")).size(), c.pages);
        EXPECT_EQ(count(QStringLiteral("categories")), c.total);
        EXPECT_TRUE(log.contains(QStringLiteral("[TAXONOMY] syncCategoriesDelta: %1 categories stored.").arg(c.total)));
    }
}

// ---- the delta cursor ----

TEST_F(TaxonomyCache, TheCursorIsTheTimeTheQuestionWasAskedLessTwoMinutes) {
    // The key carries the vendor id, so two shops on one device do not share a cursor.
    const QString key = taxonomy->lastTaxonomySyncKey();
    EXPECT_EQ(key, QStringLiteral("V1_last_taxonomy_sync_time"));
    const QDateTime asked = QDateTime::currentDateTime().addSecs(-30);
    clock.set(asked);
    taxonomy->syncTaxonomyDelta();
    auto sent = sentTo(QStringLiteral("sync"));
    ASSERT_EQ(sent.size(), 1);
    // With no cursor stored yet the first run asks from the epoch and gets the full tree.
    EXPECT_EQ(queryValue(sent[0], QStringLiteral("since")), QStringLiteral("1970-01-01T00:00:00"));
    EXPECT_EQ(count(QStringLiteral("categories")), 3);
    const auto stored = ctx->preferences().getString(key);
    ASSERT_TRUE(stored);
    // What is stored is the moment of asking itself. The two minutes come off only when the next
    // request is built.
    EXPECT_EQ(QDateTime::fromString(*stored, Qt::ISODateWithMs).toMSecsSinceEpoch(), asked.toMSecsSinceEpoch());

    // Moves the second run well away from the first, so a cursor based on the wrong run would
    // show. Had the first asked at 10:00:00, the second runs at 10:10:00 and must send 09:58:00,
    // in UTC and whole seconds.
    clock.advanceSecs(600);
    taxonomy->syncTaxonomyDelta();
    sent = sentTo(QStringLiteral("sync"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(queryValue(sent[1], QStringLiteral("since")),
              asked.addSecs(-120).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
}

TEST_F(TaxonomyCache, ANodeTheCloudChangesWhileTheAnswerIsOnItsWayIsFetchedNextRun) {
    clock.set(QDateTime::currentDateTime());
    taxonomy->syncTaxonomyDelta(); // the first full copy
    CloudStandinServer::Override slow;
    // The server still gives its real answer, only 400 ms later and only once, which leaves a gap
    // between question and arrival for the rename. Set after the first full copy, so that run is
    // not slowed.
    slow.passThrough = true;
    slow.delayMs = 400;
    slow.times = 1;
    server.setOverride("GET", kTaxonomy + QStringLiteral("sync"), slow);
    server.clearRequests();
    auto run = std::async(std::launch::async, [this] { taxonomy->syncTaxonomyDelta(); });
    // The rename has to wait until the request has reached the server; done earlier, the change
    // would simply be part of this answer.
    ASSERT_TRUE(processEventsUntil([this] { return !sentTo(QStringLiteral("sync")).isEmpty(); }));
    ASSERT_EQ(server.renameTaxonomyCategory(QStringLiteral("Pharmacy"), QStringLiteral("Chemist")), 1);
    // The run ends well after the change: a cursor taken at its end would skip it.
    clock.advanceSecs(900);
    run.get();
    // The delayed answer still carries the old name, so the cache is behind the cloud at this
    // point.
    EXPECT_EQ(db->miscDao().getCategoryByRemoteId(QStringLiteral("V1"), 2)->name, QStringLiteral("Pharmacy"));
    // Asks from two minutes before the slow run's question. That range includes the rename, so the
    // new name arrives now.
    taxonomy->syncTaxonomyDelta();
    EXPECT_EQ(db->miscDao().getCategoryByRemoteId(QStringLiteral("V1"), 2)->name, QStringLiteral("Chemist"));
}

TEST_F(TaxonomyCache, AnAnswerWithoutContentOrAFailureKeepsTheCursor) {
    const QString key = taxonomy->lastTaxonomySyncKey();
    for (const int status : {204, 503}) {
        SCOPED_TRACE(status);
        // Planted anew for each status, so the check below compares against a known text down to
        // the milliseconds.
        ctx->preferences().setString(key, QStringLiteral("2025-06-01T12:00:00.500"));
        CloudStandinServer::Override answer;
        answer.status = status;
        answer.times = 1;
        if (status != 204) answer.body = QByteArrayLiteral("{\"message\":\"unavailable\"}");
        server.setOverride("GET", kTaxonomy + QStringLiteral("sync"), answer);
        LogCapture log;
        taxonomy->syncTaxonomyDelta();
        // No content is an answer, not a failure.
        EXPECT_EQ(log.contains(QStringLiteral("Taxonomy delta sync error: ")), status != 204);
        // Moving the cursor on without having received any nodes would skip the changes made
        // before it.
        EXPECT_EQ(ctx->preferences().getString(key), QStringLiteral("2025-06-01T12:00:00.500"));
        EXPECT_EQ(count(QStringLiteral("categories")), 0);
    }
}

// ---- the hydration of the shop's selected sub-categories ----

TEST_F(TaxonomyCache, WithoutALinkedSubCategoryTheTaxonomyIsReadyWithoutARequest) {
    // A sub-category of the shop's own with no cloud id, so there is nothing to fetch.
    linkedShopSubcategory(QStringLiteral("Custom"), std::nullopt);
    Vendor vendor(QDateTime::currentDateTime());
    vendor.vendorId = QStringLiteral("V1");
    // Waits from a second thread, started before the hydration, to show that a waiter is released
    // and does not run into its five seconds.
    auto before = std::async(std::launch::async, [this] { return taxonomy->waitForSelectedTaxonomy(std::chrono::seconds(5)); });
    taxonomy->hydrateSelectedTaxonomy(vendor);
    EXPECT_TRUE(before.get());
    // A zero timeout leaves no time to wait, so the ready state must already be set and must last
    // beyond the first waiter.
    EXPECT_TRUE(taxonomy->waitForSelectedTaxonomy(std::chrono::milliseconds(0)));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TaxonomyCache, AFailedBulkAnswerFallsBackToOneSubCategoryAtATime) {
    struct Case {
        const char* name;
        bool oneFails;
        std::vector<qint64> stored;
    };
    const Case cases[] = {{"all three fetched", false, {11, 21, 31}}, {"one of three fails", true, {11, 31}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the cache between the cases. Otherwise node 21 from the first case would still
        // be there when its fetch fails in the second.
        for (const char* table : {"categories", "sub_categories", "product_types", "attribute_definitions",
                                  "vendor_subcategories", "vendor_categories"})
            db->connection().execute(QStringLiteral("DELETE FROM \"%1\" WHERE 1 = 1").arg(QLatin1String(table)));
        for (const char* id : {"11", "21", "31"}) linkedShopSubcategory(QString::fromLatin1(id) + u'x', QString::fromLatin1(id));
        // Fails the one request that would bring the selected sub-categories together, which
        // forces the requests for single ones.
        answerOnce(QStringLiteral("selected-tree"), 503);
        // The failure of 21 must not stop the run: 31, linked after it, is still expected in the
        // cache.
        if (c.oneFails) answerOnce(QStringLiteral("subcategories/21"), 500);
        Vendor vendor(QDateTime::currentDateTime());
        vendor.vendorId = QStringLiteral("V1");
        taxonomy->hydrateSelectedTaxonomy(vendor);
        EXPECT_EQ(count(QStringLiteral("sub_categories")), qint64(c.stored.size()));
        for (const qint64 id : c.stored) {
            EXPECT_TRUE(db->miscDao().getSubCategoryByRemoteId(QStringLiteral("V1"), id)) << id;
            EXPECT_FALSE(db->miscDao().getProductTypes(QStringLiteral("V1"), id).empty()) << id;
        }
        // Ready even when one sub-category is missing, so nobody waiting is held up by a single
        // failed fetch.
        EXPECT_TRUE(taxonomy->isSelectedTaxonomyReady());
    }
}

TEST_F(TaxonomyCache, ASubCategoryNamingNoCategoryWritesNothing) {
    try {
        // The element has an id and a name but no category to hang under. The call has to throw
        // before it stores or requests anything.
        taxonomy->selectSubCategory(99, QJsonObject{{QStringLiteral("id"), 99}, {QStringLiteral("name"), QStringLiteral("Lost")}});
        ADD_FAILURE() << "selected without a category";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Category ID not found for subcategory"));
    }
    EXPECT_EQ(count(QStringLiteral("sub_categories")) + count(QStringLiteral("categories")), 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

// ---- the search over the cached tree ----

TEST_F(TaxonomyCache, SearchAnswersWholeCategoryTreesOfLiveTypesAndBindsTheText) {
    // Fills the cache first, since the search answers from it alone. The deletion written next is
    // stamped 2030 so that it counts as newer than the synced copy of type 112.
    taxonomy->syncTaxonomyDelta();
    // A type deleted in the cloud stays cached but is never answered.
    TaxonomyCacheWriter::writeBundle(
        *db, QStringLiteral("V1"),
        QJsonObject{{QStringLiteral("productTypes"),
                     QJsonArray{QJsonObject{{QStringLiteral("id"), 112}, {QStringLiteral("subCategoryId"), 11},
                                            {QStringLiteral("isDeleted"), true},
                                            {QStringLiteral("lastModifiedAt"), QStringLiteral("2030-01-01T00:00:00Z")}}}}});
    // Only "Toor Dal" contains the text, yet "Basmati Rice" and its sub-category are answered as
    // well, because a hit brings the whole tree of its category.
    const QJsonObject found = taxonomy->searchTaxonomy(QStringLiteral("toor"));
    QStringList types, subs, categories;
    for (const QJsonValue& v : found.value(QStringLiteral("productTypes")).toArray()) types << v[QStringLiteral("name")].toString();
    for (const QJsonValue& v : found.value(QStringLiteral("subCategories")).toArray()) subs << v[QStringLiteral("name")].toString();
    for (const QJsonValue& v : found.value(QStringLiteral("categories")).toArray()) categories << v[QStringLiteral("name")].toString();
    // Sorted so that the test does not depend on the order in which the search returns its rows.
    types.sort();
    subs.sort();
    EXPECT_EQ(types, (QStringList{QStringLiteral("Basmati Rice"), QStringLiteral("Toor Dal")}));
    EXPECT_EQ(subs, (QStringList{QStringLiteral("Pulses"), QStringLiteral("Rice & Grains")}));
    EXPECT_EQ(categories, QStringList{QStringLiteral("Grocery")});

    server.clearRequests();
    // Blank text and text without a match give the same empty answer. A lone quote pasted into the
    // SQL would break the statement and leave the error line in the log; bound as a value, it is
    // just text that matches nothing.
    for (const QString& text : {QStringLiteral(" "), QStringLiteral("'"), QStringLiteral("zzz"), QStringLiteral("\"; DROP TABLE categories; --")}) {
        SCOPED_TRACE(text.toStdString());
        LogCapture log;
        EXPECT_EQ(taxonomy->searchTaxonomy(text), TaxonomyService::emptySearchAnswer());
        EXPECT_FALSE(log.contains(QStringLiteral("Error searching taxonomy locally")));
    }
    // "%" keeps its pattern meaning: it matches every live name.
    EXPECT_EQ(taxonomy->searchTaxonomy(QStringLiteral("%")).value(QStringLiteral("categories")).toArray().size(), 3);
    // The table named in the last search text still has its three rows.
    EXPECT_EQ(count(QStringLiteral("categories")), 3);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace taxonomy_test
