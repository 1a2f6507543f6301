// Numbers the model writes as text are read as the number the text shows.

#include <QJsonObject>
#include <gtest/gtest.h>

#include "models/ai_purchase_scan.h"
#include "models/ai_scan.h"

namespace {

// A comma between digits is skipped, so "1,00,000" gives 100000, while the comma and space in "30,
// 40" end the number at 30. A dot that belongs to the currency mark is no decimal point, so "₹.75"
// is 75, but ".50" and "qty .5 kg" keep theirs and give 0.5.
TEST(AiNumberReading, ATextIsReadFromItsFirstNumber) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"Rs. 30", 30},
        {"₹ 1,250.50/-", 1250.5},
        {"10 strips", 10},
        {"18%", 18},
        {"MRP Rs.45.00", 45},
        {"Rs.30", 30},
        {"₹.75", 75},
        {".50", 0.5},
        {"qty .5 kg", 0.5},
        {"1,00,000", 100000},
        {"30, 40", 30},
        {"12.5.2026", 12.5},
        {"pack of 3.", 3},
        {"nil", std::nullopt},
        {"", std::nullopt},
    };
    // The rupee sign takes several bytes, so the text has to be decoded as UTF-8 before it is
    // read.
    for (const Case& c : cases) EXPECT_EQ(ai_json::firstNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(AiNumberReading, ScannedFieldsTakeTextsByTheirFirstNumberAndNumbersAsTheyAre) {
    // The GST rate is a JSON number and the other amounts are texts, so one item takes both ways
    // in.
    const AiScannedPurchaseItem item = AiScannedPurchaseItem::fromJson(QJsonObject{
        {QStringLiteral("name"), QStringLiteral("Dolo 650")},
        {QStringLiteral("quantity"), QStringLiteral("10 strips")},
        {QStringLiteral("mrp"), QStringLiteral("MRP Rs.45.00")},
        {QStringLiteral("costPrice"), QStringLiteral("Rs. 30")},
        {QStringLiteral("gstRate"), 12},
    });
    EXPECT_EQ(item.quantity, 10);
    EXPECT_EQ(item.mrp, 45);
    EXPECT_EQ(item.costPrice, 30);
    EXPECT_EQ(item.gstRate, 12);
    // Without a digit the field's fallback stands.
    const AiScannedPurchaseItem blank = AiScannedPurchaseItem::fromJson(QJsonObject{
        {QStringLiteral("name"), QStringLiteral("Dolo 650")},
        {QStringLiteral("quantity"), QStringLiteral("some")},
        {QStringLiteral("costPrice"), QStringLiteral("n/a")},
    });
    // The fallback differs by field: "some" leaves the quantity at 1, while "n/a" leaves the cost
    // at 0.
    EXPECT_EQ(blank.quantity, 1);
    EXPECT_EQ(blank.costPrice, 0);
}

} // namespace
