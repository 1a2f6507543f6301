/*
 * Tests how taxonomy requests are sent and how their answers are taken in, against a test server
 * that records requests and can be told to fail. A request goes out with a page size, a
 * fingerprint and a bearer token; a 401 leads to a token refresh and one replay. List fetches turn
 * a malformed answer or a missing connection into an empty list, while the fetch of a single
 * category throws. The refresh counter and the flags for refusing a refresh and being online are
 * atomics, because requests may run on several threads. The last test goes through the service to
 * cover paging and the cache together.
 */
#include <future>

#include "taxonomy_cloud_fixture.h"

namespace taxonomy_test {
namespace {

using TaxonomyClient = TaxonomyCloudTest;

TEST_F(TaxonomyClient, CategoryPageIsAskedWithItsSizeSignedOverItsLastSegmentAndAnsweredAsSent) {
    const std::vector<QJsonObject> categories = cloud->fetchCategories(0);
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[0].value(QStringLiteral("name")).toString(), QStringLiteral("Grocery"));
    EXPECT_EQ(categories[2].value(QStringLiteral("name")).toString(), QStringLiteral("Apparel"));

    const auto sent = sentTo(QStringLiteral("categories"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(queryValue(sent[0], QStringLiteral("page")), QStringLiteral("0"));
    EXPECT_EQ(queryValue(sent[0], QStringLiteral("size")), QStringLiteral("100"));
    QByteArray fingerprint, authorization;
    // Header names are matched without regard to case, since HTTP treats them that way.
    for (const auto& [name, value] : sent[0].headers) {
        if (name.compare("X-App-Fingerprint", Qt::CaseInsensitive) == 0) fingerprint = value;
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0) authorization = value;
    }
    // The fingerprint covers only "categories", without the query, so a different page number does
    // not change what is signed.
    EXPECT_EQ(QString::fromLatin1(fingerprint), security.calculateFingerprint(std::nullopt, QStringLiteral("categories")));
    EXPECT_EQ(QString::fromLatin1(authorization), QStringLiteral("Bearer ") + *token());
}

TEST_F(TaxonomyClient, AnUnauthorizedAnswerIsRefreshedOnceAndReplayedOnce) {
    struct Case {
        const char* name;
        int unauthorizedAnswers;
        bool refuse;
        bool succeeds;
        int refreshesExpected;
        int requestsExpected;
    };
    // Requests are counted with the replay: one 401 gives two requests, and a second 401 ends
    // there without another refresh. When the refresh is refused nothing is replayed, so one
    // request remains.
    const Case cases[] = {
        {"one 401: refreshed and replayed", 1, false, true, 1, 2},
        {"401 again after the replay: fails", 2, false, false, 1, 2},
        {"refresh refused: the 401 is the caller's", 1, true, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counters, overrides and the refusal flag are shared by the cases, so leftovers from one
        // would falsify the counts of the next.
        server.clearRequests();
        server.clearOverrides();
        refreshes.store(0);
        refuseRefresh.store(c.refuse);
        answerOnce(QStringLiteral("categories/2"), 401, c.unauthorizedAnswers);
        LogCapture log;
        bool succeeded = false;
        try {
            const QJsonObject category = cloud->fetchCategory(2);
            succeeded = category.value(QStringLiteral("name")).toString() == QStringLiteral("Pharmacy");
        } catch (const HttpFailure& failure) {
            // The caller gets the server's own status, also when it was the refresh that failed.
            EXPECT_EQ(failure.statusCode(), 401);
        }
        EXPECT_EQ(succeeded, c.succeeds);
        EXPECT_EQ(refreshes.load(), c.refreshesExpected);
        EXPECT_EQ(sentTo(QStringLiteral("categories/2")).size(), c.requestsExpected);
        EXPECT_TRUE(log.contains(QStringLiteral("TaxonomyService: 401 on categories/2 — attempting token refresh")));
        EXPECT_EQ(log.contains(QStringLiteral("TaxonomyService: token refresh failed — propagating 401")), c.refuse);
        // The token never reaches the log.
        EXPECT_FALSE(log.contains(*token()));
    }
}

TEST_F(TaxonomyClient, TwoRequestsMeetingA401TogetherShareOneRefresh) {
    // Both first answers are held back long enough for both requests to be in flight.
    answerOnce(QStringLiteral("categories"), 401, 2, {}, 300);
    // Each call meets one of the two held 401 answers. Whichever finds a refresh already under way
    // or done has to use its result, or the count at the end would be 2.
    auto first = std::async(std::launch::async, [this] { return cloud->fetchCategories(0).size(); });
    auto second = std::async(std::launch::async, [this] { return cloud->fetchCategories(0).size(); });
    EXPECT_EQ(first.get(), 3u);
    EXPECT_EQ(second.get(), 3u);
    EXPECT_EQ(refreshes.load(), 1);
}

TEST_F(TaxonomyClient, AListAnswerOfTheWrongShapeIsLoggedAndAnsweredEmpty) {
    // In the first body a single 5 among the objects spoils the whole list, and the valid entry
    // before it is not returned. The second is a lone object where an array is expected.
    for (const QByteArray& body : {QByteArrayLiteral("[{\"id\":1,\"name\":\"Grocery\"},5]"),
                                  QByteArrayLiteral("{\"id\":1,\"name\":\"Grocery\"}")}) {
        SCOPED_TRACE(body.toStdString());
        answerOnce(QStringLiteral("categories"), 200, 1, body);
        LogCapture log;
        EXPECT_TRUE(cloud->fetchCategories(0).empty());
        EXPECT_TRUE(log.contains(QStringLiteral("Error fetching categories: ")));
    }
}

TEST_F(TaxonomyClient, OfflineNothingIsSentAndTheSingleCategoryFetchRefuses) {
    online.store(false);
    try {
        // A single category has no empty value to stand for "not available", so being offline is
        // reported by an exception, unlike for the lists below.
        cloud->fetchCategory(3);
        ADD_FAILURE() << "the fetch went on offline";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Internet connection required for this action."));
    }
    EXPECT_TRUE(cloud->fetchProductTypes(3).empty());
    EXPECT_TRUE(cloud->fetchCategories(0).empty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TaxonomyClient, ACategorysSubCategoriesAreAskedPageAfterPageUntilAShortOne) {
    // 25 nodes against a page size of 20 give one full page and one of 5, hence two requests. The
    // two-digit names keep "Sub 00" to "Sub 24" in the same order as text and as numbers.
    for (int i = 0; i < 25; ++i)
        server.putTaxonomyNode(CloudStandinServer::TaxonomyLevel::SubCategory,
                               QJsonObject{{QStringLiteral("id"), 7000 + i},
                                           {QStringLiteral("categoryId"), 70},
                                           {QStringLiteral("name"), QStringLiteral("Sub %1").arg(i, 2, 10, QChar(u'0'))}});
    const std::vector<SubCategory> subs = taxonomy->loadAndSaveSubcategoriesForCategory(70);
    ASSERT_EQ(subs.size(), 25u);
    EXPECT_EQ(subs.front().name, QStringLiteral("Sub 00"));
    EXPECT_EQ(subs.back().categoryId, 70);
    const auto sent = sentTo(QStringLiteral("subcategories"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(queryValue(sent[1], QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(queryValue(sent[1], QStringLiteral("size")), QStringLiteral("20"));

    // Cached now: the next call answers from the cache without a request.
    server.clearRequests();
    // The server still has the nodes, so only the request count can show that the cache answered.
    EXPECT_EQ(taxonomy->loadAndSaveSubcategoriesForCategory(70).size(), 25u);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace taxonomy_test
