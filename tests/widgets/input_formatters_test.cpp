/*
 * Tests which texts the whole-number and decimal formatters accept, first through accepts() and
 * then as validators on a QLineEdit, where a refused edit leaves the text unchanged.
 */
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "widgets/decimal_input_formatter.h"
#include "widgets/whole_number_input_formatter.h"

namespace {

TEST(InputFormatters, AcceptOnlyWholeTextsOfTheirPattern) {
    struct Case {
        const char* text;
        bool whole;
        bool decimal;
    };
    // Unfinished texts such as "", "." and "12." must pass, because a validator judges the text
    // after each edit: refusing "12." would make 12.5 impossible to type.
    const std::vector<Case> cases{
        {"", true, true},           {"007", true, true},   {"12", true, true},     {"12.5", false, true},
        {".5", false, true},        {"12.", false, true},  {".", false, true},     {"12a", false, false},
        {"1.2.3", false, false},    {"-3", false, false},  {"+3", false, false},   {" 3", false, false},
        {"1,000", false, false},    {"1e5", false, false}, {"12\n", false, false}, // a trailing line feed is not a number
        {"\u0663", false, false},   // Arabic-Indic three: digits are ASCII only
        {"\u096b.5", false, false}, // Devanagari five
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(WholeNumberInputFormatter::accepts(text), c.whole) << c.text;
        EXPECT_EQ(DecimalInputFormatter::accepts(text), c.decimal) << c.text;
    }
}

TEST(InputFormatters, ARefusedEditLeavesTheFieldAsItWas) {
    QLineEdit decimal;
    // QLineEdit does not take ownership of its validator, so the field is also passed as its
    // parent.
    decimal.setValidator(new DecimalInputFormatter(&decimal));
    QTest::keyClicks(&decimal, QStringLiteral("12.5"));
    EXPECT_EQ(decimal.text(), QStringLiteral("12.5"));
    QTest::keyClick(&decimal, Qt::Key_Period);
    EXPECT_EQ(decimal.text(), QStringLiteral("12.5"));
    decimal.selectAll();
    QTest::keyClick(&decimal, Qt::Key_Backspace);
    EXPECT_EQ(decimal.text(), QString());
    decimal.insert(QStringLiteral("-3")); // a paste
    EXPECT_EQ(decimal.text(), QString());

    QLineEdit whole;
    whole.setValidator(new WholeNumberInputFormatter(&whole));
    // Typed keys are judged one by one, so 1 and 2 stay and only the a is refused. The pasted -3
    // above was judged as a whole and lost its digit too.
    QTest::keyClicks(&whole, QStringLiteral("12a"));
    EXPECT_EQ(whole.text(), QStringLiteral("12"));
    whole.clear();
    QTest::keyClicks(&whole, QStringLiteral("007"));
    EXPECT_EQ(whole.text(), QStringLiteral("007"));
}

} // namespace
