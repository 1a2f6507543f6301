// How the three scanners read the model's reply: the reply text, code fences, and the records'
// lenient and strict fields. No network: the replies are built here.

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "models/ai_purchase_scan.h"
#include "models/ai_scan.h"
#include "services/ai/ai_product_scan_service.h"
#include "services/ai/ai_purchase_scan_service.h"
#include "services/ai/ai_scan_service.h"
#include "support/log_capture.h"

namespace {

// A model answer whose first candidate's first part holds `text`.
QJsonObject replyWith(const QString& text) {
    return QJsonObject{
        {QStringLiteral("candidates"),
         QJsonArray{QJsonObject{
             {QStringLiteral("content"),
              QJsonObject{{QStringLiteral("parts"), QJsonArray{QJsonObject{{QStringLiteral("text"), text}}}}}}}}}};
}

// A literal that is not valid JSON gives an empty object instead of an error, so a typing slip in
// a test's text would silently turn it into a test of an empty reply.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// The literals are read as UTF-8 because one of them holds a rupee sign. No value in the result
// stands for a reply that could not be read.
std::optional<AiProductScanResult> label(const char* json) {
    return AiProductScanService::parseGeminiResponse(replyWith(QString::fromUtf8(json)));
}

TEST(AiReplyReading, TheSaleListKeepsNamedLinesAndDropsTheWholeReplyOnAWrongType) {
    // Three records go in and two come out: the second name is blank once trimmed, so its record
    // is dropped. The first record has no quantity and no unit and takes 1.0 and "pcs"; its empty
    // alias disappears and " a " is trimmed.
    const auto items = AiScanService::parseGeminiResponse(
        replyWith(QStringLiteral(R"({"items":[{"name":" Para 650 ","aliases":[" a ","","b"]},{"name":"  "},)"
                                 R"({"name":"Syrup","quantity":2.5,"unit":""}]})")));
    // This must be an assertion that ends the test, because the lines below index the list and
    // reading past its end is undefined.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0],
              (AiScannedItem{
                  QStringLiteral("Para 650"), 1.0, QStringLiteral("pcs"), {QStringLiteral("a"), QStringLiteral("b")}}));
    // A quantity stays as written (the matcher rounds); an empty unit stays empty.
    EXPECT_EQ(items[1], (AiScannedItem{QStringLiteral("Syrup"), 2.5, QString(), {}}));

    // The capture starts after the good reply has been read, so the parse error looked for further
    // down can come only from the cases below.
    LogCapture log;
    struct Case {
        const char* what;
        QString text;
    };
    // The first case puts a valid record ahead of the wrong one. Its empty result shows that lines
    // already read are given up too, rather than returned as a partial list.
    const Case unreadable[] = {
        {"a quantity written as text",
         QStringLiteral(R"({"items":[{"name":"A","quantity":1},{"name":"Ward 7 patient","quantity":"2"}]})")},
        {"a name that is a number", QStringLiteral(R"({"items":[{"name":5}]})")},
        {"an alias that is not a text", QStringLiteral(R"({"items":[{"name":"A","aliases":[1]}]})")},
        {"items that are no list", QStringLiteral(R"({"items":{"name":"A"}})")},
        // This scanner reads the text as it comes: a fenced reply is no JSON.
        {"a fenced reply", QStringLiteral("```json\n{\"items\":[{\"name\":\"A\"}]}\n```")},
        {"no object", QStringLiteral("[1,2]")},
    };
    // The list has no separate failure value, so an unreadable reply and one without lines look
    // alike to the caller; the log line checked after the loop tells them apart.
    for (const Case& c : unreadable)
        EXPECT_TRUE(AiScanService::parseGeminiResponse(replyWith(c.text)).empty()) << c.what;
    EXPECT_TRUE(log.contains(QStringLiteral("AiScanService: parse error: ")));
    // The reply's own text never reaches the log.
    EXPECT_FALSE(log.contains(QStringLiteral("Ward 7")));

    // Missing levels of the answer are the empty result, without a parse error.
    const QJsonObject noText = object(R"({"candidates":[{"content":{"parts":[{}]}}]})");
    // The three replies break off at different depths: no candidates key, an empty candidates
    // list, and a first part that carries no text.
    for (const QJsonObject& reply : {QJsonObject{}, object(R"({"candidates":[]})"), noText})
        EXPECT_TRUE(AiScanService::parseGeminiResponse(reply).empty());
}

TEST(AiReplyReading, LabelAndBillScannersRemoveAFenceAroundTheirReply) {
    // Spaces stand outside the fence as well, so the trimming has to come before the fence is
    // looked for or the opening marks would not be at the start.
    const QString fenced = QStringLiteral("  ```json\n{\"name\":\"Febrinil\",\"brand\":\"M\"}\n```  ");
    ASSERT_TRUE(AiProductScanService::parseGeminiResponse(replyWith(fenced)));
    EXPECT_EQ(AiProductScanService::parseGeminiResponse(replyWith(fenced))->name, QStringLiteral("Febrinil"));
    // This fence has no language word after its opening marks, so the removal must not depend on
    // finding "json" there.
    const auto bill = AiPurchaseScanService::parseGeminiResponse(
        replyWith(QStringLiteral("```\n{\"items\":[{\"name\":\"A\"}]}\n```")));
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->items.size(), 1u);
    // Fenced on one line: only the closing fence goes, and what is left is no JSON.
    EXPECT_FALSE(AiProductScanService::parseGeminiResponse(replyWith(QStringLiteral("```{\"name\":\"Febrinil\"}```"))));
    // An empty items list is a readable bill when it comes without a fence, as a later test shows,
    // so the refusal here is due to the fence alone.
    EXPECT_FALSE(AiPurchaseScanService::parseGeminiResponse(replyWith(QStringLiteral("```{\"items\":[]}```"))));
}

TEST(AiReplyReading, ALabelsNumbersFlagsAndTextsAreReadLeniently) {
    // The values arrive in forms a model may choose: numbers with units or a currency sign, a flag
    // as text, a code as a number. A field that cannot be read is left without a value and does
    // not spoil the others.
    const auto r = label(R"({"name":" Febrinil 650 ","brand":"Sunvale","gstRate":"12%","packSize":"10 tablets",)"
                         R"("sellingPrice":"₹30.5","reorderTrigger":10.9,"reorderQuantity":"10-20",)"
                         R"("defaultRefillDays":-5,"returnToSupplierBeforeExpiryDays":"90 days",)"
                         R"("isPrescriptionRequired":"TRUE","hsnCode":30049099,"barcode":" 890 ","unit":"strip"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, QStringLiteral("Febrinil 650"));
    EXPECT_EQ(r->gstRate, 12.0);
    EXPECT_EQ(r->packSize, 10.0);
    EXPECT_EQ(r->sellingPrice, 30.5);
    // A fraction is cut, not rounded: 10.9 becomes 10 and not 11.
    EXPECT_EQ(r->reorderTrigger, 10);
    // A range names no single number, so "10-20" gives none instead of its first part, whereas "90
    // days" below still gives 90.
    EXPECT_EQ(r->reorderQuantity, std::nullopt);
    // The reader keeps the sign and applies no lower limit, so code that uses these days must
    // expect a negative value.
    EXPECT_EQ(r->defaultRefillDays, -5);
    EXPECT_EQ(r->returnToSupplierBeforeExpiryDays, 90);
    EXPECT_EQ(r->isPrescriptionRequired, true);
    // A code sent as a JSON number becomes its plain digits, with no exponent or decimal point.
    EXPECT_EQ(r->hsnCode, QStringLiteral("30049099"));
    EXPECT_EQ(r->barcode, QStringLiteral("890"));
    EXPECT_EQ(r->unit, QStringLiteral("strip"));
    // Absent keys take the defaults, the taxonomy "General".
    EXPECT_EQ(r->packSizeUnit, QStringLiteral("piece"));
    EXPECT_EQ(r->category, QStringLiteral("General"));
    EXPECT_EQ(r->productType, QStringLiteral("General"));
    // An absent optional text has no value at all, unlike the unit and taxonomy fields above,
    // which are filled with a default.
    EXPECT_EQ(r->genericName, std::nullopt);

    const auto other = label(R"({"name":"X","gstRate":"","packSize":null,"isPrescriptionRequired":1,)"
                             R"("sellingPrice":"n/a","reorderTrigger":"-5"})");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->gstRate, std::nullopt);
    // Null falls back to the default pack size of 1.0, while the empty GST rate above has no
    // default to fall back to and stays unset.
    EXPECT_EQ(other->packSize, 1.0);
    // The number 1 is not taken for true. The flag stays unset, which a caller can tell apart from
    // a clear "false".
    EXPECT_EQ(other->isPrescriptionRequired, std::nullopt);
    EXPECT_EQ(other->sellingPrice, std::nullopt);
    EXPECT_EQ(other->reorderTrigger, -5);

    // A field that must be a text and is not: no result at all, not one with an empty name.
    EXPECT_FALSE(label(R"({"name":5})"));
    // The valid name does not rescue the reply: a list where the category text belongs discards
    // the whole result.
    EXPECT_FALSE(label(R"({"name":"X","category":["Medicines"]})"));
}

TEST(AiReplyReading, ABillsDatesAreReadInItsFormsAndADayThatDoesNotExistIsNone) {
    const QDateTime may31(QDate(2027, 5, 31), QTime(0, 0));
    struct Case {
        QJsonValue value;
        std::optional<QDateTime> expected;
    };
    // With slashes, dashes or dots the day comes first unless a four-digit year leads, and a
    // two-digit year such as 27 means 2027. A form without a day, a three-digit year, an
    // impossible day such as 31 April, a surplus part or a stray letter gives no date rather than
    // a guessed one.
    const Case cases[] = {
        {QStringLiteral("2027-05-31"), may31},
        {QStringLiteral("2027/05/31"), may31},
        {QStringLiteral("31/05/2027"), may31},
        {QStringLiteral("31-05-27"), may31},
        {QStringLiteral("31.5.2027"), may31},
        {QStringLiteral(" 20270531 "), may31},
        {QStringLiteral("2027-05-31T10:15:00"), QDateTime(QDate(2027, 5, 31), QTime(10, 15))},
        {QStringLiteral("05/27"), std::nullopt},
        {QStringLiteral("31/05/127"), std::nullopt},
        {QStringLiteral("31/04/2027"), std::nullopt},
        {QStringLiteral("2027-02-30"), std::nullopt},
        {QStringLiteral("31/05/20/27"), std::nullopt},
        {QStringLiteral("3I/05/2027"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QJsonValue(QJsonValue::Null), std::nullopt},
    };
    // The null case prints as an empty text, so in a failure message it looks the same as the
    // empty string case.
    for (const Case& c : cases)
        EXPECT_EQ(AiScannedPurchaseItem::readDate(c.value), c.expected) << c.value.toString().toStdString();
}

TEST(AiReplyReading, ABillsSupplierAndLinesTakeEitherSpellingAndTheirJsonFormKeepsTheOrder) {
    const auto bill = AiPurchaseScanService::parseGeminiResponse(replyWith(QStringLiteral(
        R"({"supplier":{"name":" Ganesh ","gstin":" 29AAA ","phone":9845012345},)"
        R"("items":[{"name":"Panto 40","quantity":"10 strips","batchNo":"B7","aliases":"a, b, , c",)"
        R"("expiryDate":"31/05/27","gstRate":"18%"},{"name":""},{"name":"Ors","aliases":["x",2," "]}]})")));
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->supplier.name, QStringLiteral("Ganesh"));
    EXPECT_EQ(bill->supplier.gstNumber, QStringLiteral("29AAA"));
    EXPECT_EQ(bill->supplier.phone, QStringLiteral("9845012345"));
    EXPECT_EQ(bill->supplier.email, std::nullopt);
    // Three records were sent; the one with the empty name is dropped and the order of the others
    // is kept.
    ASSERT_EQ(bill->items.size(), 2u);
    const AiScannedPurchaseItem& line = bill->items[0];
    EXPECT_EQ(line.quantity, 10.0);
    // A price missing from the bill reads as 0.0 and not as an absent value, so zero here can also
    // mean that nothing was printed.
    EXPECT_EQ(line.mrp, 0.0);
    EXPECT_EQ(line.gstRate, 18.0);
    EXPECT_EQ(line.batchNumber, QStringLiteral("B7"));
    // Aliases may come as one text, which is split at its commas: "a, b, , c" gives three entries,
    // since the blank piece is left out.
    EXPECT_EQ(line.aliases, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // A number among the aliases becomes text here, whereas the sale list scanner refuses its
    // whole reply for the same thing.
    EXPECT_EQ(bill->items[1].aliases, QStringList({QStringLiteral("x"), QStringLiteral("2")}));
    // The comparison is byte for byte, so it fixes the key order, the ".0" of whole numbers, null
    // for missing values and the milliseconds of the date. A plain QJsonObject would sort its keys
    // and could not give this order.
    EXPECT_EQ(line.toJson().toJson(),
              QByteArray(R"({"name":"Panto 40","quantity":10.0,"unit":"pcs","mrp":0.0,"costPrice":0.0,"gstRate":18.0,)"
                         R"("hsnCode":null,"batchNumber":"B7","expiryDate":"2027-05-31T00:00:00.000",)"
                         R"("manufacturingDate":null,"category":"General","subCategory":"General",)"
                         R"("productType":"General","aliases":["a","b","c"]})"));

    // gstNumber wins over gstin, also when it is empty; no supplier is one with an empty name.
    EXPECT_EQ(AiScannedSupplier::fromJson(object(R"({"gstNumber":"","gstin":"29X"})")).gstNumber, QString());
    const auto noSupplier = AiPurchaseScanService::parseGeminiResponse(replyWith(QStringLiteral(R"({"items":[]})")));
    // A bill with neither supplier nor lines is still a result; no value is kept for replies that
    // cannot be read, such as the two below.
    ASSERT_TRUE(noSupplier);
    EXPECT_EQ(noSupplier->supplier, AiScannedSupplier{});
    EXPECT_FALSE(AiPurchaseScanService::parseGeminiResponse(replyWith(QStringLiteral(R"({"supplier":"Ganesh"})"))));
    EXPECT_FALSE(
        AiPurchaseScanService::parseGeminiResponse(replyWith(QStringLiteral(R"({"items":[{"name":"A","unit":1}]})"))));
}

TEST(AiReplyReading, ThePhotosMimeTypeComesFromItsExtension) {
    // Upper and lower case count the same, and an unknown or missing extension falls back to JPEG.
    // The last path has its dot in a folder name, which must not be taken for the extension of the
    // file.
    const std::pair<const char*, const char*> cases[] = {
        {"A.PNG", "image/png"},  {"b.webp", "image/webp"}, {"c.HEIF", "image/heif"}, {"x.heic", "image/heic"},
        {"d.bmp", "image/jpeg"}, {"e.jpg", "image/jpeg"},  {"noext", "image/jpeg"},  {"/tmp/a.png/photo", "image/jpeg"},
    };
    for (const auto& [path, mime] : cases)
        EXPECT_EQ(AiProductScanService::mimeTypeFromPath(QString::fromUtf8(path)), QString::fromUtf8(mime)) << path;
}

} // namespace
