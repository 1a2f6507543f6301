// A scan end to end against the stand-in cloud and its model service: the configuration and its
// cache, the model request, the usage report and its queue, and what never reaches a log line.

#include <QFile>
#include <future>
#include <limits>

#include "services/ai/ai_key_cipher.h"
#include "services/ai/ai_prompts.h"
#include "services/ai/product_matcher_service.h"
#include "services/ai/ai_scan_fixture.h"
#include "providers/inventory_services.h"
#include "utils/app_exception.h"
#include "support/log_capture.h"
#include "utils/secure_storage.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"

namespace {

using namespace ai_test;

// The scanner belongs to the context, so its cached configuration and the server's counts carry
// over from one call to the next within a test.
std::vector<AiScannedItem> scanList(AppContext& ctx) {
    return onWorker([&] { return ctx.ai().scan().scanImage(sample("prescription.png")); });
}

// The text of the failure a blocking call ends with ("" when it does not fail).
template <class Call>
QString failureOf(Call call) {
    // The exception is caught inside the worker call and leaves it as plain text. A failure with
    // an empty message would look like success, so the callers check that the text is not empty or
    // compare it.
    return onWorker([&]() -> QString {
        try {
            call();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    });
}

TEST_F(AiScanTest, EachScannerAsksForItsConfigurationOnceUntilSignOut) {
    LogCapture log;
    const auto items = scanList(ctx());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, QStringLiteral("Paracetamol 500mg"));
    EXPECT_EQ(items[0].quantity, 10.0);
    EXPECT_EQ(items[0].unit, QStringLiteral("tablets"));
    // The second scan finds the configuration in the cache: two scans make one configuration
    // request but two model requests and two usage reports.
    scanList(ctx());
    EXPECT_EQ(count("GET", kConfigPath), 1);
    EXPECT_EQ(count("POST", kModelPath), 2);
    // Must stand before the server's own count below, because this call waits for the background
    // reports to finish.
    EXPECT_EQ(usagePosts(), 2);
    EXPECT_EQ(server.aiUsageCount(demo.vendorId), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("AiScanService: config loaded, model=gemini-2.5-flash")));

    // Another scanner has a cache of its own.
    onWorker([&] { return ctx().ai().productScan().scanProductImage(sample("product_label.jpg")); });
    EXPECT_EQ(count("GET", kConfigPath), 2);

    // Signing out has to empty the caches of both scanners used so far, since a configuration
    // belongs to the shop that was signed in.
    signOut();
    EXPECT_FALSE(ctx().ai().scan().core().hasConfig());
    EXPECT_FALSE(ctx().ai().productScan().core().hasConfig());
    signIn();
    scanList(ctx());
    // Two requests came before the sign-out. Only the sale list scanner runs after it, so the
    // total is 2 + 1 = 3.
    EXPECT_EQ(count("GET", kConfigPath), 3);
}

TEST_F(AiScanTest, TheConfigurationsModelNamesThePathAndABadOneFailsBeforeTheModel) {
    // With no model named in the configuration, the scanner falls back to the model in kModelPath.
    // Nothing has been cached yet, so no clearing is needed here.
    server.setAiConfig(std::nullopt);
    scanList(ctx());
    EXPECT_EQ(count("POST", kModelPath), 1);

    server.setAiConfig(QStringLiteral("quick-model_2.0"));
    // Without this the scanner would go on using its cached configuration and never see the new
    // model name.
    ctx().ai().scan().core().clearConfig();
    scanList(ctx());
    EXPECT_EQ(count("POST", QStringLiteral("/v1beta/models/quick-model_2.0:generateContent")), 1);

    struct Case {
        const char* what;
        std::optional<QString> model;
        bool withKey;
    };
    // The model name becomes part of the request path, so a name with a slash or a question mark
    // would change which address is called. Such names are refused along with a configuration that
    // lacks the key.
    const Case refused[] = {{"a model name that is a path", QStringLiteral("../x"), true},
                            {"a model name with a query", QStringLiteral("m?key=1"), true},
                            {"no service key", QStringLiteral("gemini-2.5-flash"), false}};
    for (const Case& c : refused) {
        server.setAiConfig(c.model, c.withKey);
        ctx().ai().scan().core().clearConfig();
        // Model requests of the earlier scans must go, or lastModelRequest would find one of them
        // and the check for an empty path would fail.
        server.clearRequests();
        EXPECT_FALSE(failureOf([&] { scanList(ctx()); }).isEmpty()) << c.what;
        // A refused configuration must not be cached, or later scans would keep failing even after
        // the server's settings were corrected.
        EXPECT_FALSE(ctx().ai().scan().core().hasConfig()) << c.what;
        EXPECT_EQ(lastModelRequest().path, QString()) << c.what;
    }
}

TEST_F(AiScanTest, TheModelRequestCarriesThePhotoAndThePromptInItsOrderAndTheKeyInItsQuery) {
    scanList(ctx());
    const auto request = lastModelRequest();
    // The key is read back through QUrlQuery as a separate item, so the check does not depend on
    // what else the query holds or where the key stands in it.
    EXPECT_EQ(QUrlQuery(request.query).queryItemValue(QStringLiteral("key")), CloudStandinServer::kAiServiceKey);
    QFile photo(sample("prescription.png"));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    // The body is compared as bytes, photo first and prompt second, with mimeType ahead of data. A
    // QJsonObject would sort data before mimeType, so building the request that way would break
    // this check.
    const QByteArray expectedStart =
        QByteArrayLiteral(R"({"contents":[{"parts":[{"inlineData":{"mimeType":"image/png","data":")") +
        photo.readAll().toBase64() + QByteArrayLiteral(R"("}},{"text":"You are a retail inventory assistant.)");
    EXPECT_TRUE(request.body.startsWith(expectedStart));
    // In the raw string the \n is a backslash and a letter, as JSON writes a line break inside a
    // text; it is not a real line break.
    EXPECT_TRUE(request.body.endsWith(QByteArrayLiteral(
        R"(low if guessed.\n"}]}],"generationConfig":{"responseMimeType":"application/json","temperature":0.1}})")));
    // The model service is known by its key in the query, so the headers that identify the session
    // and the app to the shop's cloud must not go to it. Names are lowered first because HTTP
    // header names ignore case.
    for (const auto& [name, value] : request.headers) {
        EXPECT_NE(name.toLower(), QByteArray("authorization"));
        EXPECT_NE(name.toLower(), QByteArray("x-app-fingerprint"));
    }
}

TEST_F(AiScanTest, AFailedUsageReportIsQueuedByTheDeviceClockAndTheNextScanOfAnyScannerSendsIt) {
    // The server-corrected clock runs three days ahead of the device's; the queue takes the device's.
    const QDateTime device = QDateTime::currentDateTime().addMSecs(-QDateTime::currentDateTime().time().msec() + 640);
    terminal->clock->set(device);
    onWorker([&] { ctx().systemTime().syncWithServer(device.addDays(3)); });
    // One status is listed, so the first report fails and later ones are answered normally.
    server.setAiUsageStatuses({500});
    scanList(ctx());
    EXPECT_EQ(usagePosts(), 1);
    const auto rows = queued();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].vendorId, demo.vendorId);
    // The queue keeps whole seconds and cuts the rest. Rounding .640 would give the next second,
    // and using the corrected clock would be three days off; both would fail here.
    EXPECT_EQ(rows[0].scannedAt, QDateTime::fromSecsSinceEpoch(device.toSecsSinceEpoch()));
    EXPECT_EQ(server.aiUsageCount(demo.vendorId), 0);

    onWorker([&] { return ctx().ai().purchaseScan().scanPurchaseImage(sample("supplier_bill.jpg")); });
    // Three requests in all: the failed report, the bill scan's own report and the queued one sent
    // again.
    EXPECT_EQ(usagePosts(), 3);
    EXPECT_TRUE(queued().empty());
    // The failed attempt was never counted by the server, so two scans end as two uses in spite of
    // three requests.
    EXPECT_EQ(server.aiUsageCount(demo.vendorId), 2);
}

TEST_F(AiScanTest, TheFlushSendsOldestFirstAndStopsAtTheFirstFailedSend) {
    onWorker([&] {
        PendingAiUsageDao& dao = db()->pendingAiUsageDao();
        const QDateTime t = QDateTime::currentDateTime();
        // Rows are stored out of time order, the second being the oldest for this shop, so sending
        // by row id would not be the same as sending by age.
        dao.insertPending(demo.vendorId, t.addSecs(-20));
        dao.insertPending(demo.vendorId, t.addSecs(-30));
        dao.insertPending(demo.vendorId, t.addSecs(-10));
        dao.insertPending(QStringLiteral("VND-OTHER"), t.addSecs(-40));
    });
    const auto before = queued();
    ASSERT_EQ(before.size(), 3u);
    // The first send succeeds and its row is removed, the second fails and its row stays, and the
    // third is not tried: two requests made, two rows left.
    server.setAiUsageStatuses({200, 500});
    LogCapture log;
    onWorker([&] { ctx().ai().usage().flush(ctx().ai().scan().core().cloudClient(), AiScanService::profile()); });
    const auto after = queued();
    ASSERT_EQ(after.size(), 2u);
    // The rows that remain are the second and third of the earlier list, so it was the head of the
    // queue that went out, and the failed row keeps its place and its id.
    EXPECT_EQ(after[0].id, before[1].id);
    EXPECT_EQ(after[1].id, before[2].id);
    EXPECT_EQ(count("POST", kUsagePath), 2);
    // The three are this shop's rows at the start of the flush; the fourth row, of the other shop,
    // is not among them although it is older.
    EXPECT_TRUE(log.contains(QStringLiteral("AiScanService: flushing 3 queued usage reports")));
    // Another shop's report waits for its own user.
    EXPECT_EQ(
        onWorker([&] { return db()->pendingAiUsageDao().getPendingForVendor(QStringLiteral("VND-OTHER")); }).size(),
        1u);
}

TEST_F(AiScanTest, TwoScansAtOnceSendAQueuedReportOnce) {
    // One report is waiting before either scan begins, so both scans have the same row to send.
    onWorker([&] { db()->pendingAiUsageDao().insertPending(demo.vendorId, QDateTime::currentDateTime()); });
    // A slow usage endpoint keeps the first flush sending while the second scan starts its own.
    CloudStandinServer::Override slow;
    slow.passThrough = true;
    slow.delayMs = 400;
    server.setOverride("POST", kUsagePath, slow);
    // The launch policy is required: with the default one the call may be deferred until get(),
    // and the two scans would then run one after the other instead of overlapping.
    auto first =
        std::async(std::launch::async, [&] { return ctx().ai().scan().scanImage(sample("prescription.png")); });
    auto second =
        std::async(std::launch::async, [&] { return ctx().ai().scan().scanImage(sample("prescription.png")); });
    // Calling get() waits for the scan and throws again anything it threw, so a failed scan ends
    // the test here.
    EXPECT_EQ(first.get().size(), 3u);
    EXPECT_EQ(second.get().size(), 3u);
    // Two reports and one delivery of the queued one.
    EXPECT_EQ(usagePosts(), 3);
    // The row must be gone after its delivery; if it stayed, a later flush would send the same use
    // a second time.
    EXPECT_TRUE(queued().empty());
}

TEST_F(AiScanTest, AModelThatFailsOrIsTooSlowFailsTheScanReportsNoUseAndLeaksNoKey) {
    LogCapture log;
    // A scanner over the context's environment with a shorter wait for the model's answer.
    auto environment = std::make_shared<AiScanEnvironment>(*ctx().ai().environment());
    // The environment was copied first, so the short wait applies to scanners built on the copy
    // and the context's own scanners keep their usual timeouts.
    environment->timeouts.modelReceiveMs = 300;
    // This scanner gets a queue of its own, which is why the wait below goes through its core:
    // usagePosts waits for the context's queue and would not cover this one.
    AiScanService impatient(environment, std::make_shared<AiUsageQueue>(environment));
    QStringList failures;

    // The reply is held back for 900 ms against a wait of 300 ms, so the scan must end by its
    // timeout and not by an error status.
    server.setAiReply(CloudStandinServer::AiScanKind::SaleList, {std::nullopt, 200, 900, false});
    failures << failureOf([&] { impatient.scanImage(sample("prescription.png")); });
    EXPECT_TRUE(failures.last().contains(QStringLiteral("did not answer in time"))) << failures.last().toStdString();
    impatient.core().usage().waitForIdle();
    EXPECT_EQ(count("POST", kUsagePath), 0);
    // The configuration stays for a failure that is not the key's.
    EXPECT_TRUE(impatient.core().hasConfig());
    // A server error says nothing about the key, so the configuration stays cached and a later
    // scan need not ask for it again.
    server.setAiReply(CloudStandinServer::AiScanKind::SaleList, {std::nullopt, 500, 0, false});
    failures << failureOf([&] { impatient.scanImage(sample("prescription.png")); });
    EXPECT_TRUE(impatient.core().hasConfig());

    // A refused key empties this scanner's cache: the next scan asks again.
    for (const int status : {400, 401, 403}) {
        // The preceding round emptied the cache, so each status meets a freshly loaded
        // configuration and the check below cannot pass on an old state.
        server.setAiReply(CloudStandinServer::AiScanKind::SaleList, {std::nullopt, status, 0, false});
        failures << failureOf([&] { scanList(ctx()); });
        EXPECT_TRUE(failures.last().contains(QString::number(status)));
        EXPECT_FALSE(ctx().ai().scan().core().hasConfig()) << status;
    }
    EXPECT_EQ(usagePosts(), 0);

    // No model service at the address: Qt's own text would repeat the address with its key.
    auto unreachable = std::make_shared<AiScanEnvironment>(*environment);
    unreachable->cloud.aiServiceBase = QUrl(QStringLiteral("http://127.0.0.1:9"));
    AiScanService nowhere(unreachable, std::make_shared<AiUsageQueue>(unreachable));
    failures << failureOf([&] { nowhere.scanImage(sample("prescription.png")); });
    EXPECT_FALSE(failures.last().isEmpty());
    // A scan cancelled before it starts asks nothing of the model.
    server.clearRequests();
    auto cancel = std::make_shared<HttpCancelToken>();
    // The token is cancelled before the scan receives it, so the outcome does not depend on
    // timing.
    cancel->cancel();
    failures << failureOf([&] { ctx().ai().scan().scanImage(sample("prescription.png"), cancel); });
    EXPECT_EQ(failures.last(), QStringLiteral("The request was cancelled."));
    EXPECT_EQ(lastModelRequest().path, QString());
    // An image that cannot be read fails before the model.
    failures << failureOf([&] { ctx().ai().scan().scanImage(sample("missing.png")); });
    EXPECT_FALSE(failures.last().isEmpty());

    // The sweep comes last so that it covers the messages of all the failures above as well as
    // every captured log line. Looking for "key=" besides the key itself also catches an address
    // in which the key is written in another form.
    for (const QString& text : failures + log.lines()) {
        EXPECT_FALSE(text.contains(CloudStandinServer::kAiServiceKey)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("key="))) << text.toStdString();
    }
}

// An answer that lacks its last chunk is no answer, even when all of its JSON came: the scan fails,
// no configuration is kept and no use is counted; the next whole answers serve.
TEST_F(AiScanTest, AnAnswerCutBeforeItsLastChunkFailsTheScanAndKeepsNothing) {
    struct Case {
        const char* name;
        QByteArray method;
        QString path;
    };
    // The configuration case must stay first: its check expects no model request at all, and the
    // scan that ends a round makes one.
    const std::vector<Case> cases = {
        {"the configuration", "GET", kConfigPath},
        {"the model's reply", "POST", kModelPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts without a cached configuration; otherwise the first case would not
        // send the request that is to be cut.
        ctx().ai().scan().core().clearConfig();
        // The use of a scan is reported in the background: wait for it before counting.
        const int reportsBefore = usagePosts();
        const int usesBefore = server.aiUsageCount(demo.vendorId);
        const int configCalls = count("GET", kConfigPath);
        CloudStandinServer::Override cut;
        cut.passThrough = true;
        // The cut lies beyond any real length, so the whole body goes out and just the closing
        // chunk is missing. In HTTP that chunk marks the end of the answer, and without it the
        // reader cannot know that nothing is lost.
        cut.chunkedCutAt = std::numeric_limits<qsizetype>::max();
        // The override serves a single request, so the scan repeated below gets a whole answer.
        cut.times = 1;
        server.setOverride(c.method, c.path, cut);
        EXPECT_FALSE(failureOf([&] { scanList(ctx()); }).isEmpty());
        EXPECT_EQ(usagePosts(), reportsBefore);
        EXPECT_EQ(server.aiUsageCount(demo.vendorId), usesBefore);
        EXPECT_TRUE(queued().empty());
        if (c.method == "GET") {
            EXPECT_FALSE(ctx().ai().scan().core().hasConfig());
            EXPECT_EQ(count("POST", kModelPath), 0);
        }

        EXPECT_EQ(scanList(ctx()).size(), 3u);
        // A cut configuration is requested twice, once for each scan. A cut model reply leaves the
        // configuration in the cache, so one request serves both scans.
        EXPECT_EQ(count("GET", kConfigPath), configCalls + (c.method == "GET" ? 2 : 1));
        // Exactly one report is added in a round: the failed scan sends none and the repeated one
        // sends its own.
        EXPECT_EQ(usagePosts(), reportsBefore + 1);
        EXPECT_EQ(server.aiUsageCount(demo.vendorId), usesBefore + 1);
    }
}

TEST_F(AiScanTest, TheSamplePrescriptionMatchesTwoCatalogueMedicinesWithTheirFirstExpiringBatch) {
    const auto matched = onWorker([&] {
        return ProductMatcherService::matchAll(ctx().ai().scan().scanImage(sample("prescription.png")), demo.vendorId,
                                               db()->productDao());
    });
    ASSERT_EQ(matched.size(), 3u);
    ASSERT_TRUE(matched[0].product && matched[0].batch);
    // The scanned "Paracetamol 500mg" differs from the catalogue name by a space and the word
    // "Tablet", so an exact comparison would not find it.
    EXPECT_EQ(matched[0].product->productId, QStringLiteral("P-PARA"));
    // Both batches hold 40, so stock does not decide; this one expires in March and the other in
    // September.
    EXPECT_EQ(matched[0].batch->batchId, QStringLiteral("B-PARA-2"));
    EXPECT_EQ(matched[0].quantity, 10);
    ASSERT_TRUE(matched[1].product && matched[1].batch);
    EXPECT_EQ(matched[1].product->productId, QStringLiteral("P-CET"));
    // A line without a product stays in the result at its own place with the scanned text, so the
    // user can still see what was asked for.
    EXPECT_FALSE(matched[2].product);
    EXPECT_EQ(matched[2].scannedItem.name, QStringLiteral("Azithromycin 500mg"));

    // A fenced reply is no list to this scanner.
    server.setAiReply(CloudStandinServer::AiScanKind::SaleList, {std::nullopt, 200, 0, true});
    // The failure to read shows as an empty list and not as an exception, which is why the use can
    // still be reported.
    EXPECT_TRUE(scanList(ctx()).empty());
    // The use is counted all the same: the model answered.
    EXPECT_EQ(usagePosts(), 2);
}

TEST_F(AiScanTest, TheLabelPromptCarriesTheShopsLiveTaxonomyTreeByName) {
    taxonomy();
    // The last value puts a fence around the reply, which the label scanner removes before
    // reading, unlike the sale list scanner.
    server.setAiReply(CloudStandinServer::AiScanKind::ProductLabel, {std::nullopt, 200, 0, true});
    const auto result =
        onWorker([&] { return ctx().ai().productScan().scanProductImage(sample("product_label.jpg")); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name, QStringLiteral("Febrinil 650mg Tablets"));
    EXPECT_EQ(result->packSize, 15.0);
    EXPECT_EQ(result->subCategory, QStringLiteral("Pain Relief"));
    // The whole prompt is compared. Names come sorted at each level, the deleted rows are missing
    // from all three, and Antacids keeps its line although nothing is below it.
    EXPECT_EQ(lastPrompt(), QStringLiteral("=== SHOP ACTIVE TAXONOMY TREE ===\n"
                                           "- Category: Baby Care\n"
                                           "- Category: Medicines\n"
                                           "  * Subcategory: Antacids\n"
                                           "  * Subcategory: Pain Relief\n"
                                           "    > Product Type: Gels\n"
                                           "    > Product Type: Tablets\n"
                                           "=================================\n\n\n") +
                                AiPrompts::productLabel() + u'\n');
    // The prompt's own last line break, then the one the request form ends its text with.
    EXPECT_TRUE(lastPrompt().endsWith(QStringLiteral("Keep the generated categories short and standard.\n\n")));
    // The photo is the first part of the request. Its type comes from the .jpg ending of the
    // sample, where the prescription test sends image/png.
    EXPECT_EQ(QJsonDocument::fromJson(lastModelRequest().body)
                  .object()
                  .value(QStringLiteral("contents"))
                  .toArray()
                  .first()
                  .toObject()
                  .value(QStringLiteral("parts"))
                  .toArray()
                  .first()
                  .toObject()
                  .value(QStringLiteral("inlineData"))
                  .toObject()
                  .value(QStringLiteral("mimeType"))
                  .toString(),
              QStringLiteral("image/jpeg"));
}

TEST_F(AiScanTest, AShopWithoutTaxonomySendsTheTreesHeaderAndClosingLinesAlone) {
    // No taxonomy was written for this shop, yet the frame of the tree still goes out, so the
    // prompt has the same shape with or without entries.
    onWorker([&] { return ctx().ai().purchaseScan().scanPurchaseImage(sample("supplier_bill.jpg")); });
    EXPECT_TRUE(lastPrompt().startsWith(QStringLiteral("=== SHOP ACTIVE TAXONOMY TREE ===\n"
                                                       "=================================\n\n\n"
                                                       "You are a retail procurement assistant.")));
    EXPECT_TRUE(lastPrompt().endsWith(QStringLiteral("\"Cosmetics\").\n\n")));
    // Without an open database there is no tree to send: the scan fails before the model.
    server.clearRequests();
    auto closed = std::make_shared<AiScanEnvironment>(*ctx().ai().environment());
    // The copy differs from the working environment in this one function, which throws where a
    // database would be returned, so the failure can be traced to the missing database.
    closed->database = []() -> std::shared_ptr<AppDatabase> { throw AppException(DatabaseService::kNotInitialized); };
    AiPurchaseScanService scanner(closed, std::make_shared<AiUsageQueue>(closed), ctx().inventory().taxonomy());
    // The text equals the constant that was thrown, so the scanner passes the error on without
    // wrapping or rewording it.
    EXPECT_EQ(failureOf([&] { scanner.scanPurchaseImage(sample("supplier_bill.jpg")); }),
              DatabaseService::kNotInitialized);
    // The check relies on the requests having been cleared above, as the first scan of this test
    // did reach the model.
    EXPECT_EQ(lastModelRequest().path, QString());
}

TEST_F(AiScanTest, TheSampleBillsLinesAreMatchedWithOrWithoutStock) {
    const auto bill =
        onWorker([&] { return ctx().ai().purchaseScan().scanPurchaseImage(sample("supplier_bill.jpg")); });
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->supplier.name, QStringLiteral("Shree Ganesh Pharma Distributors"));
    EXPECT_EQ(bill->supplier.gstNumber, QStringLiteral("29AAACS1234K1Z2"));
    ASSERT_EQ(bill->items.size(), 2u);
    EXPECT_EQ(bill->items[0].batchNumber, QStringLiteral("PT2405"));
    // The bill gives a date without a time, which is stored as midnight at the start of that day.
    EXPECT_EQ(bill->items[1].expiryDate, QDateTime(QDate(2027, 12, 31), QTime(0, 0)));
    // Matching is a step apart from the scan: scanPurchaseImage returns the lines as read, and
    // this call looks up the catalogue of the given shop for them.
    const auto lines = onWorker([&] { return ctx().ai().purchaseScan().matchProducts(bill->items, demo.vendorId); });
    ASSERT_EQ(lines.size(), 2u);
    // The known product has run out: it is still the product the bill restocks.
    ASSERT_TRUE(lines[0].matchedProduct);
    EXPECT_EQ(lines[0].matchedProduct->productId, QStringLiteral("P-PANTO"));
    // The quantity is what the bill delivers and has nothing to do with the product's stock, which
    // is 0 in the catalogue.
    EXPECT_EQ(lines[0].quantity, 20.0);
    EXPECT_EQ(lines[0].costPrice, 30.0);
    EXPECT_EQ(lines[0].batchNumber, QStringLiteral("PT2405"));
    // A line starts out selected, so the user removes lines from the purchase instead of having to
    // add them.
    EXPECT_TRUE(lines[0].isSelected);
    // A line without a known product is still returned, so the list has as many lines as the bill.
    EXPECT_FALSE(lines[1].matchedProduct);
}

TEST(AiKeyCipher, OnlyTheShopsKeyOpensItsSealedServiceKey) {
    MemorySecureStore store;
    const SecurityUtils security(store);
    // The key depends on the shop's id as well as on the store behind security. Both shops below
    // share one store, so the id alone makes their keys differ.
    const QByteArray mine = AiKeyCipher::configKey(security, QStringLiteral("VND-1"));
    const QString sealed = AiKeyCipher::seal(QByteArrayLiteral("service-key"), mine);
    EXPECT_EQ(AiKeyCipher::open(sealed, mine), QByteArray("service-key"));
    // A wrong key gives no value at all rather than unreadable bytes, so a caller can tell failure
    // from a result.
    EXPECT_EQ(AiKeyCipher::open(sealed, AiKeyCipher::configKey(security, QStringLiteral("VND-2"))), std::nullopt);
    // The sealed text is decoded first and encoded again after the change, so it stays valid
    // base64 and the refusal must come from the seal itself.
    QByteArray changed = QByteArray::fromBase64(sealed.toLatin1());
    // XOR with 1 flips the lowest bit, so the byte is certain to differ whatever it held before.
    changed[14] = char(changed[14] ^ 1);
    EXPECT_EQ(AiKeyCipher::open(QString::fromLatin1(changed.toBase64()), mine), std::nullopt);
    // Text that is not base64 ends the same way, with no value and no exception, so callers have
    // one failure to handle.
    EXPECT_EQ(AiKeyCipher::open(QStringLiteral("not base64!"), mine), std::nullopt);
}

} // namespace
