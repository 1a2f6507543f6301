/*
 * Checks that amounts come out in exact paise, whether they start as paise, as a two-decimal
 * double or as the lines of a bill. Bill tests feed lines and charges in, then compare the raw
 * sum, the whole-rupee total and the round-off between the two.
 */
#include <gtest/gtest.h>

#include "utils/money.h"

TEST(Money, RoundsBillsToWholeRupeesHalvesAwayFromZero) {
    struct Case {
        qint64 paise;
        qint64 expected;
    };
    const std::vector<Case> cases{
        {10050, 10100}, {10049, 10000}, {9950, 10000}, {-10050, -10100}, {-10049, -10000},
        {50, 100},      {49, 0},        {-50, -100},   {0, 0},           {24850, 24900},
    };
    for (const Case& c : cases) EXPECT_EQ(Money::fromPaise(c.paise).roundedToRupee().paise(), c.expected) << c.paise;
}

TEST(Money, ReadsTwoDecimalFiguresToTheNearestPaisaAndPrintsThem) {
    EXPECT_EQ(Money::of(84.27).paise(), 8427);
    EXPECT_EQ(Money::of(0.29).paise(), 29); // 0.29 * 100 is 28.999999999999996
    EXPECT_EQ(Money::of(-7.58).paise(), -758);
    EXPECT_EQ(Money::fromPaise(-49).toString(), QStringLiteral("-0.49"));
    EXPECT_EQ(Money::fromPaise(123405).toString(), QStringLiteral("1234.05"));
    EXPECT_EQ(Money::fromPaise(5).toString(), QStringLiteral("0.05"));
}

TEST(BillTotals, AddsLinesInPaiseSoTheTotalDoesNotDependOnTheOrder) {
    // In doubles, 84.27 + 64.83 + 7.58 + 7.58 + 1.62 + 1.62 falls just short of 167.50 and rounds to 167.
    BillTotals t;
    t.addLine(84.27, 7.58, 7.58, 0, 0);
    t.addLine(64.83, 1.62, 1.62, 0, 0);
    // The first line comes to 84.27 + 7.58 + 7.58 = 99.43 and the second to 64.83 + 1.62 + 1.62 =
    // 68.07, exactly 167.50 together.
    EXPECT_EQ(t.raw().paise(), 16750);
    EXPECT_EQ(t.total().paise(), 16800);
    EXPECT_EQ(t.roundOff().paise(), 50);

    BillTotals draft;
    draft.addLine(99.50, 0, 0, 0, 0);
    draft.deliveryCharges = Money::of(20);
    EXPECT_EQ(draft.total().paise(), 12000);
    EXPECT_EQ(draft.roundOff().paise(), 50);
    // Totals follow a field changed after they were first asked for: 99.50 + 20.00 - 0.60 =
    // 118.90.
    draft.billDiscount = Money::of(0.60);
    EXPECT_EQ(draft.total().paise(), 11900); // 118.90
    EXPECT_EQ(draft.roundOff().paise(), 10);
}
