/*
 * Pins the exact text that numbers turn into, from plain decimals and quantities to rupee amounts
 * in Indian or thousands grouping. Nearly every test walks a table of inputs and expected strings,
 * with halves, tiny negatives and carries among the inputs because those are where rounding and
 * signs go astray.
 */
#include <gtest/gtest.h>

#include "utils/money.h"
#include "utils/number_forms.h"

namespace {
// The expected text is UTF-8, since the rupee sign lies outside ASCII; the loops therefore decode
// it with fromUtf8.
struct Case {
    double input;
    const char* expected;
};
} // namespace

TEST(NumberForms, TwoDecimalsRoundTheStoredValueAndDropTheSignOfZero) {
    // The double for 2.675 lies just under the half and goes down, while 0.125 is an exact half
    // and goes away from zero.
    const std::vector<Case> cases{
        {0.125, "0.13"},     {2.675, "2.67"}, {-12.5, "-12.50"}, {-0.004, "0.00"},
        {1234.5, "1234.50"}, {0.0, "0.00"},   {-0.005, "-0.01"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberForms::twoDecimals(c.input), QString::fromUtf8(c.expected)) << c.input;
}

TEST(NumberForms, WholeAndShortestDecimal) {
    // The fraction is cut off, not rounded: 2.9 gives 2, and -2.9 gives -2 rather than -3.
    EXPECT_EQ(NumberForms::whole(2.9), "2");
    EXPECT_EQ(NumberForms::whole(-2.9), "-2");
    // A whole number keeps one zero after the point.
    EXPECT_EQ(NumberForms::shortestDecimal(18), "18.0");
    EXPECT_EQ(NumberForms::shortestDecimal(2.5), "2.5");
    EXPECT_EQ(NumberForms::shortestDecimal(12.5), "12.5");
    EXPECT_EQ(NumberForms::shortestDecimal(0.1), "0.1");
}

TEST(NumberForms, QuantitiesPrintAsSoldWithUpToThreeDecimals) {
    // Rounding to three places comes before trailing zeros are dropped, so 10.0004 becomes 10.000
    // and prints as 10.
    const std::vector<Case> cases{
        {1.5, "1.5"},      {2, "2"},        {0.25, "0.25"}, {2.75, "2.75"}, {0.125, "0.125"},
        {1.2346, "1.235"}, {10.0004, "10"}, {-0.0001, "0"}, {-2.5, "-2.5"}, {100, "100"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberForms::quantity(c.input), QString::fromUtf8(c.expected)) << c.input;
}

TEST(NumberForms, IndianMoneyGroupsLakhsAndCrores) {
    // The last three digits form one group and those before them go in pairs. The minus is an
    // ASCII hyphen placed ahead of the rupee sign.
    const std::vector<Case> cases{
        {0, "₹0.00"},
        {1, "₹1.00"},
        {19, "₹19.00"},
        {100, "₹100.00"},
        {100000, "₹1,00,000.00"},
        {1234567.89, "₹12,34,567.89"},
        {12345678.5, "₹1,23,45,678.50"},
        {-0.004, "₹0.00"},
        {-1500, "-₹1,500.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberForms::indianMoney(c.input), QString::fromUtf8(c.expected)) << c.input;
}

TEST(NumberForms, ThousandsMoneyGroupsByThousands) {
    // 999.996 must be rounded before it is grouped, or the 1000.00 it becomes would lack its
    // comma.
    const std::vector<Case> cases{
        {0, "₹0.00"},       {300, "₹300.00"},  {1234567.5, "₹1,234,567.50"}, {100000, "₹100,000.00"},
        {-200, "-₹200.00"}, {-0.004, "₹0.00"}, {999.996, "₹1,000.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberForms::thousandsMoney(c.input), QString::fromUtf8(c.expected)) << c.input;
}

TEST(NumberForms, ScreenMoneyHasTwoDecimalsIndianGroupingAndATrueMinus) {
    const std::vector<Case> cases{
        {80.35714285714285, "₹80.36"}, // a GST-inclusive rate backed out, as stored
        {-27.32, "−₹27.32"},
        {1234567.5, "₹12,34,567.50"},
        {12345678.9, "₹1,23,45,678.90"},
        {999.996, "₹1,000.00"},
        {0.125, "₹0.13"},
        {-0.004, "₹0.00"},
        {0, "₹0.00"},
        {99.99999999999999, "₹100.00"},
        {-100000, "−₹1,00,000.00"},
        // Beyond the paise the books hold: still a figure, not an exception out of a paint.
        {1e16, "₹10,00,00,00,00,00,00,000.00"},
        {-2.5e16, "−₹25,00,00,00,00,00,00,000.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberForms::screenMoney(c.input), QString::fromUtf8(c.expected)) << c.input;
    // The Money overload must agree with the double one: -123456789 paise is -1234567.89 rupees.
    EXPECT_EQ(NumberForms::screenMoney(Money::fromPaise(-123456789)), QString::fromUtf8("−₹12,34,567.89"));
    EXPECT_EQ(NumberForms::screenMoney(Money::fromPaise(5)), QString::fromUtf8("₹0.05"));
}
