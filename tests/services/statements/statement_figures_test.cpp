/*
 * Checks the figures of the trial balance, balance sheet and income statement against amounts
 * worked out by hand. The statement tests take one path: fixture accounts and LedgerTotals keyed
 * by account id go into a constructor or static function, and the returned figures and rows are
 * read back. Many cases sit on either side of 0.01, the amount that decides whether a book
 * balances and whether a row is listed. The last test covers how amounts are turned into text.
 */
#include <gtest/gtest.h>

#include "services/statements/balance_sheet.h"
#include "services/statements/income_statement.h"
#include "services/statements/statement_format.h"
#include "services/statements/trial_balance.h"
#include "statement_fixture.h"

namespace statements_test {
namespace {

using StatementFormat::CompactSign;

// Only the exact text "Debit" lets debits raise the balance: 1000 + 500 - 200 = 1300. Other text,
// such as "Cash" or lower-case "debit", is treated as credit-normal: 1000 - 500 + 200 = 700.
TEST(StatementBalances, FollowTheNormalSideExactly) {
    struct Case {
        const char* normal;
        double expected;
    } cases[] = {{"Credit", 700}, {"Debit", 1300}, {"Cash", 700}, {"", 700}, {"debit", 700}};
    const LedgerTotals totals{{QStringLiteral("A"), {500, 200}}};
    for (const Case& c : cases) {
        const Account a = account(QStringLiteral("A"), QStringLiteral("2001"), QStringLiteral("Liability"),
                                  QString::fromLatin1(c.normal), 1000);
        EXPECT_DOUBLE_EQ(BalanceSheet::balanceOf(a, totals), c.expected) << c.normal;
        const TrialBalanceRow row = TrialBalance::rowOf(a, {}, totals);
        EXPECT_DOUBLE_EQ(row.closingDr + row.closingCr, c.expected) << c.normal;
        // The sum above cannot tell the two sides apart, so this pins 700 to the credit side and
        // 1300 to the debit side.
        EXPECT_EQ(row.closingCr > 0, c.expected == 700) << "closing on the normal side for " << c.normal;
    }
    // Without totals the balance is the opening balance.
    EXPECT_DOUBLE_EQ(BalanceSheet::balanceOf(account(QStringLiteral("B"), QStringLiteral("1001"),
                                                     QStringLiteral("Asset"), QStringLiteral("Debit"), 250),
                                             totals),
                     250);
}

TEST(TrialBalanceRows, OpeningFromEarlierTotalsAndClosingOnTheSideItLies) {
    const Account debit = account(QStringLiteral("D"), QStringLiteral("1001"), QStringLiteral("Asset"),
                                  QStringLiteral("Debit"), 1000);
    // The first map holds movements before the period, the second those within it. Opening is 1000
    // + 300 - 100 = 1200 and closing 1200 + 500 - 2000 = -300, which is shown as a credit of 300
    // and not as a negative debit.
    const TrialBalanceRow r = TrialBalance::rowOf(debit, {{QStringLiteral("D"), {300, 100}}},
                                                  {{QStringLiteral("D"), {500, 2000}}});
    EXPECT_DOUBLE_EQ(r.opening, 1200);
    EXPECT_DOUBLE_EQ(r.periodDr, 500);
    EXPECT_DOUBLE_EQ(r.periodCr, 2000);
    EXPECT_DOUBLE_EQ(r.closingDr, 0);
    EXPECT_DOUBLE_EQ(r.closingCr, 300);

    // A supplier paid more than billed: its closing balance stands as a debit.
    const Account supplier = account(QStringLiteral("S"), QStringLiteral("2001"), QStringLiteral("Liability"),
                                     QStringLiteral("Credit"));
    const TrialBalanceRow s = TrialBalance::rowOf(supplier, {}, {{QStringLiteral("S"), {900, 400}}});
    EXPECT_DOUBLE_EQ(s.closingDr, 500);
    EXPECT_DOUBLE_EQ(s.closingCr, 0);
}

class TrialBalanceBook : public ::testing::Test {
protected:
    // Cash 1,000 against capital 1,000; an unused 10010; an inactive empty account; "2001 Sundry 10".
    TrialBalance book(double capitalCredit) {
        // The accounts are not in code order, so the order expected from rows() has to come from
        // TrialBalance itself.
        std::vector<Account> chart{
            account(QStringLiteral("C"), QStringLiteral("3001"), QStringLiteral("Equity"), QStringLiteral("Credit")),
            account(QStringLiteral("K"), QStringLiteral("1001"), QStringLiteral("Asset"), QStringLiteral("Debit")),
            account(QStringLiteral("U"), QStringLiteral("10010"), QStringLiteral("Asset"), QStringLiteral("Debit")),
            account(QStringLiteral("I"), QStringLiteral("1002"), QStringLiteral("Asset"), QStringLiteral("Debit"), 0,
                    std::nullopt, false),
        };
        // Cash is fixed at 1000 debit, so the book is out by the distance of capitalCredit from
        // 1000.
        return TrialBalance(chart, {},
                            {{QStringLiteral("K"), {1000, 0}}, {QStringLiteral("C"), {0, capitalCredit}}});
    }
};

TEST_F(TrialBalanceBook, VerdictIsStrictlyUnderOneHundredthOfTheWholeBook) {
    // 999.9901 is out by 0.0099 and passes; 999.99 is out by 0.01 and fails. In doubles 1000 -
    // 999.99 comes out slightly below 0.01, so a bare "less than 0.01" on that difference would
    // not give the expected result.
    struct Case {
        double credit;
        bool balanced;
    } cases[] = {{1000, true}, {999.99, false}, {999.9901, true}, {1000.0099, true}, {1000.01, false}};
    for (const Case& c : cases) {
        const TrialBalance tb = book(c.credit);
        EXPECT_EQ(tb.bookIsBalanced(), c.balanced) << c.credit;
        EXPECT_EQ(TrialBalance::isBalanced(tb.rows(false, {})), c.balanced) << c.credit;
    }
}

TEST_F(TrialBalanceBook, SearchNarrowsRowsAndTotalsButNotTheVerdict) {
    const TrialBalance tb = book(1000);
    // 10010 also contains "10", but it has no amounts and zero rows are switched off, so cash
    // alone remains.
    const auto shown = tb.rows(false, QStringLiteral("10"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].code, QStringLiteral("1001"));
    // Cash has no credit beside it in the narrowed list. Only bookIsBalanced() gives a verdict
    // that does not depend on the search.
    EXPECT_FALSE(TrialBalance::isBalanced(shown));
    EXPECT_TRUE(tb.bookIsBalanced());

    // All rows in code order; zero rows only with the switch; the empty inactive account never.
    QStringList codes;
    for (const TrialBalanceRow& r : tb.rows(true, {})) codes << r.code;
    // Codes sort as text: "10010" comes before "3001", though as a number it is larger.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("1001"), QStringLiteral("10010"), QStringLiteral("3001")}));
    EXPECT_EQ(tb.rows(false, {}).size(), 2u);
    // Neither the code nor the name of 3001 contains "equity", so the match comes from the account
    // type.
    EXPECT_EQ(tb.rows(false, QStringLiteral("EQUITY")).size(), 1u) << "search is case folded";
    EXPECT_TRUE(tb.rows(false, QStringLiteral(" asset")).empty()) << "search is not trimmed";
}

TEST(TrialBalanceRows, AnInactiveAccountHoldingABalanceStillCounts) {
    // The whole credit side is the opening balance of the inactive account. Dropping it would
    // leave 500 debit unmatched in both statements.
    const std::vector<Account> chart{
        account(QStringLiteral("K"), QStringLiteral("1001"), QStringLiteral("Asset"), QStringLiteral("Debit"), 500),
        account(QStringLiteral("C"), QStringLiteral("3001"), QStringLiteral("Equity"), QStringLiteral("Credit"), 500,
                std::nullopt, false)};
    const TrialBalance tb(chart, {}, {});
    EXPECT_EQ(tb.rows(false, {}).size(), 2u);
    EXPECT_TRUE(tb.bookIsBalanced());
    const BalanceSheet sheet(chart, {});
    EXPECT_TRUE(sheet.isBalanced());
    ASSERT_EQ(sheet.sectionAccounts(QStringLiteral("Equity")).size(), 1u);
}

TEST(BalanceSheetTotals, RetainedProfitBalancesTheSheet) {
    struct Case {
        double cash;
        bool balanced;
    } cases[] = {{1800, true}, {1800.01, false}, {1800.0099, true}, {1799.99, false}};
    for (const Case& c : cases) {
        const std::vector<Account> chart{
            account(QStringLiteral("K"), QStringLiteral("1001"), QStringLiteral("Asset"), QStringLiteral("Debit"),
                    c.cash),
            account(QStringLiteral("B"), QStringLiteral("1002"), QStringLiteral("Asset"), QStringLiteral("Debit")),
            account(QStringLiteral("L"), QStringLiteral("2001"), QStringLiteral("Liability"), QStringLiteral("Credit")),
            account(QStringLiteral("E"), QStringLiteral("3001"), QStringLiteral("Equity"), QStringLiteral("Credit"), 1000),
            account(QStringLiteral("S"), QStringLiteral("4001"), QStringLiteral("Income"), QStringLiteral("Credit")),
            account(QStringLiteral("X"), QStringLiteral("5201"), QStringLiteral("Expense"), QStringLiteral("Debit"))};
        // Sales 1,000 into the bank, rent 600 from it, 400 of cash taken on credit: the profit of 400
        // stands with the equity.
        const LedgerTotals totals{{QStringLiteral("B"), {1000, 600}},
                                  {QStringLiteral("S"), {0, 1000}},
                                  {QStringLiteral("X"), {600, 0}},
                                  {QStringLiteral("L"), {0, 400}},
                                  {QStringLiteral("K"), {0, 400}}};
        // No account holds the profit: it is derived as 1000 - 600 and added to liabilities and
        // equity, giving 1800. On the asset side the 400 out of cash and the bank's net 400
        // cancel, so assets equal c.cash and the verdict depends on its distance from 1800.
        const BalanceSheet sheet(chart, totals);
        EXPECT_DOUBLE_EQ(sheet.retainedPL(), 400);
        EXPECT_DOUBLE_EQ(sheet.totalLE(), 400 + 1000 + 400);
        EXPECT_EQ(sheet.isBalanced(), c.balanced) << c.cash;
    }
}

TEST(BalanceSheetTotals, SectionsListOnlyBalancesBeyondOneHundredthLargestFirst) {
    const std::vector<Account> chart{
        account(QStringLiteral("A"), QStringLiteral("1001"), QStringLiteral("Asset"), QStringLiteral("Debit"), 0.01),
        account(QStringLiteral("B"), QStringLiteral("1002"), QStringLiteral("Asset"), QStringLiteral("Debit"), -300,
                QStringLiteral("")),
        account(QStringLiteral("C"), QStringLiteral("1101"), QStringLiteral("Asset"), QStringLiteral("Debit"), 200,
                QStringLiteral("Current Asset"))};
    const BalanceSheet sheet(chart, {});
    // A balance of exactly 0.01 is too small to be listed, and size is compared without the sign,
    // so -300 comes before 200.
    const auto shown = sheet.sectionAccounts(QStringLiteral("Asset"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].accountId, QStringLiteral("B"));
    EXPECT_EQ(shown[1].accountId, QStringLiteral("C"));
    // The total still takes in the unlisted account: 0.01 - 300 + 200. Summing only the shown rows
    // would give -100.
    EXPECT_DOUBLE_EQ(sheet.totalAssets(), -99.99);
    const auto groups = BalanceSheet::bySubType(shown);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].subType, QStringLiteral("Other"));
    EXPECT_EQ(groups[1].subType, QStringLiteral("Current Asset"));
}

class IncomeFigures : public ::testing::Test {
protected:
    // Gives each argument its own account; stray goes to an income account without a sub-type. The
    // asset account's 99999 must not reach any figure, since only income and expense accounts
    // count.
    IncomeStatement statement(double revenue, double cogs, double other, double stray = 0) {
        const std::vector<Account> chart{
            account(QStringLiteral("S"), QStringLiteral("4001"), QStringLiteral("Income"), QStringLiteral("Credit"), 0,
                    QStringLiteral("Operating Income")),
            account(QStringLiteral("T"), QStringLiteral("4101"), QStringLiteral("Income"), QStringLiteral("Credit")),
            account(QStringLiteral("G"), QStringLiteral("5001"), QStringLiteral("Expense"), QStringLiteral("Debit"), 0,
                    QStringLiteral("COGS")),
            account(QStringLiteral("R"), QStringLiteral("5201"), QStringLiteral("Expense"), QStringLiteral("Debit"), 0,
                    QStringLiteral("Operating Expense")),
            account(QStringLiteral("Z"), QStringLiteral("1001"), QStringLiteral("Asset"), QStringLiteral("Debit"))};
        return IncomeStatement(chart, {{QStringLiteral("S"), {0, revenue}},
                                       {QStringLiteral("T"), {0, stray}},
                                       {QStringLiteral("G"), {cogs, 0}},
                                       {QStringLiteral("R"), {other, 0}},
                                       {QStringLiteral("Z"), {99999, 0}}});
    }
};

TEST_F(IncomeFigures, GrossNetAndMargins) {
    // COGS is part of total expenses, so totalOpex is 900 - 600 = 300. Both margins are
    // percentages of revenue: 400 and 100 out of 1000.
    const IncomeStatement s = statement(1000, 600, 300);
    EXPECT_DOUBLE_EQ(s.totalRevenue(), 1000);
    EXPECT_DOUBLE_EQ(s.cogs(), 600);
    EXPECT_DOUBLE_EQ(s.totalExpenses(), 900);
    EXPECT_DOUBLE_EQ(s.totalOpex(), 300);
    EXPECT_DOUBLE_EQ(s.grossProfit(), 400);
    EXPECT_DOUBLE_EQ(s.netProfit(), 100);
    EXPECT_DOUBLE_EQ(s.grossMarginPct(), 40.0);
    EXPECT_DOUBLE_EQ(s.netMarginPct(), 10.0);
    EXPECT_TRUE(s.showsCogs());

    // With no revenue there is nothing to divide by, so both margins are 0 while the loss is still
    // reported in full.
    const IncomeStatement none = statement(0, 600, 300);
    EXPECT_DOUBLE_EQ(none.netMarginPct(), 0);
    EXPECT_DOUBLE_EQ(none.grossMarginPct(), 0);
    EXPECT_DOUBLE_EQ(none.netProfit(), -900);
}

TEST_F(IncomeFigures, TinyNetsCountButAreNotListed) {
    // The 0.005 enters total revenue but gives neither a row nor a sub-type sum, so the listed
    // rows can add up to less than the total.
    const IncomeStatement s = statement(1000, 0, 300, 0.005);
    EXPECT_DOUBLE_EQ(s.totalRevenue(), 1000.005);
    ASSERT_EQ(s.incomeAccounts().size(), 1u);
    EXPECT_EQ(s.incomeAccounts()[0].accountId, QStringLiteral("S"));
    EXPECT_EQ(s.incomeBySubType().size(), 1u);
    EXPECT_FALSE(s.showsCogs());

    // A net of exactly 0.01 counts in the sub-type sums but is not a row.
    const IncomeStatement edge = statement(1000, 0, 300, 0.01);
    EXPECT_EQ(edge.incomeAccounts().size(), 1u);
    const auto sums = edge.incomeBySubType();
    ASSERT_EQ(sums.size(), 2u);
    EXPECT_EQ(sums[1].first, QStringLiteral("Other"));
}

TEST_F(IncomeFigures, ExpenseGroupsLeaveCogsOutOnlyWhenItsSectionShows) {
    const IncomeStatement s = statement(1000, 600, 300);
    // With true, COGS is left out of the groups because its own section shows it; with false it
    // must stay, or its 600 would appear nowhere.
    const auto shown = IncomeStatement::expenseGroups(s.expenseAccounts(), true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].subType, QStringLiteral("Operating Expense"));
    const auto all = IncomeStatement::expenseGroups(s.expenseAccounts(), false);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].subType, QStringLiteral("COGS")) << "the fixed order puts COGS first";
}

// The unit is chosen before rounding, so 99999.99 stays in K and prints as 100.0 K, while 100000
// becomes 1.00 L. K has one decimal; L, Cr and plain amounts have two.
TEST(CompactAmounts, ThresholdsAndTheSignRule) {
    struct Case {
        double x;
        // Keep prints a negative amount in full with its minus sign, as for -1500. Drop formats
        // the size alone: -2540 becomes 2.5 K. An amount that rounds to zero has no minus sign,
        // even with Keep.
        CompactSign sign;
        const char* text;
    } cases[] = {
        {12500000, CompactSign::Keep, "1.25 Cr"}, {250000, CompactSign::Keep, "2.50 L"},
        {1500, CompactSign::Keep, "1.5 K"},       {1000, CompactSign::Keep, "1.0 K"},
        {99999.99, CompactSign::Keep, "100.0 K"}, {100000, CompactSign::Keep, "1.00 L"},
        {999.5, CompactSign::Keep, "999.50"},     {-1500, CompactSign::Keep, "-1,500.00"},
        {-2540, CompactSign::Drop, "2.5 K"},      {-0.5, CompactSign::Drop, "0.50"},
        {999.99, CompactSign::Drop, "999.99"},    {-0.001, CompactSign::Keep, "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatementFormat::compactAmount(c.x, c.sign), QString::fromUtf8(c.text)) << c.x;
    // Digits are grouped as three on the right and then in pairs.
    EXPECT_EQ(StatementFormat::amount(1234567.5), QStringLiteral("12,34,567.50"));
}

} // namespace
} // namespace statements_test
