/*
 * Checks how a date range is split into months, quarters and financial years, and how the balance
 * sheet and cashbook use such splits. Ranges, labels and single dates come first, then snapshot
 * dates, then cashbooks built in memory from a chart, earlier totals and a list of entries. The
 * financial year runs from 1 April to 31 March, so January to March belong to the year that began
 * before. Range ends are the last millisecond of a day, while snapshot dates are midnights unless
 * cut to the range end.
 */
#include <gtest/gtest.h>

#include "services/statements/balance_sheet.h"
#include "services/statements/cashbook.h"
#include "services/statements/financial_year.h"
#include "statement_fixture.h"

namespace statements_test {
namespace {

using namespace FinancialYear;

struct Expected {
    const char* label;
    QDateTime from;
    QDateTime to;
};

void expectRanges(const std::vector<StatementRange>& got, const std::vector<Expected>& want) {
    // A failed ASSERT leaves only this helper, which keeps the loop from reading past the end of
    // got; the calling test goes on with its next case.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].label, QString::fromUtf8(want[i].label)) << i;
        EXPECT_EQ(got[i].from, want[i].from) << i;
        EXPECT_EQ(got[i].to, want[i].to) << i;
    }
}

// Ends are cut to the period in each mode, but starts differ: a monthly range from 15 May begins
// on 1 May, while quarter and year ranges begin on the given day. An end of 10:30 on 20 July is
// widened to the last millisecond of that day.
TEST(StatementRanges, WholeDaysCutToThePeriod) {
    struct Case {
        SubPeriodMode mode;
        // Keys gives forms such as 2025-05 or 2025-Q1, Names gives May 2025 or Q1 FY25-26. January
        // 2025 falls in Q4 FY24-25.
        RangeLabels labels;
        QDateTime from;
        QDateTime to;
        std::vector<Expected> want;
    } cases[] = {
        {SubPeriodMode::Monthly, RangeLabels::Keys, at(2025, 5, 15), at(2025, 7, 20, 10, 30),
         {{"2025-05", at(2025, 5, 1), at(2025, 5, 31, 23, 59, 59, 999)},
          {"2025-06", at(2025, 6, 1), at(2025, 6, 30, 23, 59, 59, 999)},
          {"2025-07", at(2025, 7, 1), at(2025, 7, 20, 23, 59, 59, 999)}}},
        {SubPeriodMode::Monthly, RangeLabels::Names, at(2025, 5, 15), at(2025, 7, 20),
         {{"May 2025", at(2025, 5, 1), at(2025, 5, 31, 23, 59, 59, 999)},
          {"Jun 2025", at(2025, 6, 1), at(2025, 6, 30, 23, 59, 59, 999)},
          {"Jul 2025", at(2025, 7, 1), at(2025, 7, 20, 23, 59, 59, 999)}}},
        {SubPeriodMode::Quarterly, RangeLabels::Keys, at(2025, 4, 1), at(2025, 6, 14),
         {{"2025-Q1", at(2025, 4, 1), at(2025, 6, 14, 23, 59, 59, 999)}}},
        {SubPeriodMode::Quarterly, RangeLabels::Names, at(2025, 5, 15), at(2025, 7, 20),
         {{"Q1 FY25-26", at(2025, 5, 15), at(2025, 6, 30, 23, 59, 59, 999)},
          {"Q2 FY25-26", at(2025, 7, 1), at(2025, 7, 20, 23, 59, 59, 999)}}},
        {SubPeriodMode::Quarterly, RangeLabels::Names, at(2025, 1, 1), at(2025, 3, 31),
         {{"Q4 FY24-25", at(2025, 1, 1), at(2025, 3, 31, 23, 59, 59, 999)}}},
        {SubPeriodMode::FinancialYear, RangeLabels::Keys, at(2025, 1, 1), at(2025, 4, 30),
         {{"2024-2025", at(2025, 1, 1), at(2025, 3, 31, 23, 59, 59, 999)},
          {"2025-2026", at(2025, 4, 1), at(2025, 4, 30, 23, 59, 59, 999)}}},
        {SubPeriodMode::FinancialYear, RangeLabels::Names, at(2009, 4, 1), at(2010, 2, 10),
         {{"FY 09–10", at(2009, 4, 1), at(2010, 2, 10, 23, 59, 59, 999)}}},
    };
    for (const Case& c : cases) {
        // front() needs at least one expected range in each case.
        SCOPED_TRACE(c.want.front().label);
        expectRanges(subPeriods(c.mode, c.from, c.to, c.labels), c.want);
    }
}

TEST(StatementRanges, YearQuarterAndDayHelpers) {
    // A financial year is named by the calendar year in which it starts: 10 February 2026 is still
    // in 2025.
    EXPECT_EQ(fyYear(QDate(2026, 2, 10)), 2025);
    EXPECT_EQ(fyYear(QDate(2026, 4, 1)), 2026);
    EXPECT_EQ(yr(2009), QStringLiteral("09"));
    // Only the last two digits are kept, with a leading zero where needed.
    EXPECT_EQ(yr(2100), QStringLiteral("00"));
    EXPECT_EQ(hyphenLabel(2025), QStringLiteral("FY 25-26"));
    EXPECT_EQ(dashLabel(2009), QStringLiteral("FY 09\u201310"));
    struct Case {
        QDate day;
        // A quarter's own last day does not yet count as its end: 30 September still gives 30
        // June. From February the answer lies in the previous calendar year.
        QDate endOfLastQ;
    } cases[] = {{QDate(2026, 4, 1), QDate(2026, 3, 31)},
                 {QDate(2026, 9, 30), QDate(2026, 6, 30)},
                 {QDate(2026, 12, 1), QDate(2026, 9, 30)},
                 {QDate(2026, 2, 10), QDate(2025, 12, 31)}};
    for (const Case& c : cases) EXPECT_EQ(endOfLastQuarter(c.day), c.endOfLastQ) << c.day.toString().toStdString();
    // The opening ends one millisecond before the first day begins, whatever time is passed in, so
    // an entry cannot fall in both the opening and the period.
    EXPECT_EQ(openingEnd(at(2026, 4, 1, 9, 15)), at(2026, 3, 31, 23, 59, 59, 999));
    EXPECT_EQ(balanceStart(), at(2000, 1, 1));
    // Three letters for every month, September included.
    EXPECT_EQ(monthYear(QDate(2025, 9, 20)), QStringLiteral("Sep 2025"));
    EXPECT_EQ(monthShortYear(QDate(2026, 9, 1)), QStringLiteral("Sep 26"));
    EXPECT_EQ(longDay(QDate(2026, 9, 4)), QStringLiteral("04 Sep 2026"));
}

TEST(BalanceSheetSnapshots, DatesLabelsAndTheCutToTheRangeEnd) {
    const auto quarters = BalanceSheet::snapshotDates(SubPeriodMode::Quarterly, at(2025, 2, 15), at(2025, 3, 31));
    ASSERT_EQ(quarters.size(), 1u);
    EXPECT_EQ(quarters[0].first, QStringLiteral("Q4 FY24-25"));
    EXPECT_EQ(quarters[0].second, at(2025, 3, 31));

    const QDateTime to = at(2025, 12, 14, 10, 30);
    const auto months = BalanceSheet::snapshotDates(SubPeriodMode::Monthly, at(2025, 4, 1), to);
    ASSERT_EQ(months.size(), 9u);
    EXPECT_EQ(months.front().first, QStringLiteral("Apr 2025"));
    EXPECT_EQ(months.front().second, at(2025, 4, 30));
    // December would end on the 31st, after the range, so its snapshot is cut to the range end and
    // keeps the time 10:30.
    EXPECT_EQ(months.back().second, to);
    const auto years = BalanceSheet::snapshotDates(SubPeriodMode::FinancialYear, at(2025, 4, 1), to);
    ASSERT_EQ(years.size(), 1u);
    EXPECT_EQ(years[0].first, QStringLiteral("FY 25\u201326"));
    EXPECT_EQ(BalanceSheet::snapshotDates(SubPeriodMode::Monthly, at(2025, 4, 1), at(2026, 3, 31)).size(), 12u);
}

class CashbookBook : public ::testing::Test {
protected:
    std::vector<Account> chart{
        account(QStringLiteral("K"), QStringLiteral("1001"), QStringLiteral("Asset"), QStringLiteral("Debit"), 10000),
        account(QStringLiteral("B"), QStringLiteral("1002"), QStringLiteral("Asset"), QStringLiteral("Debit")),
        account(QStringLiteral("S"), QStringLiteral("4001"), QStringLiteral("Income"), QStringLiteral("Credit"))};

    // Each tuple is an account id, its debit and its credit. Nothing here checks that the lines
    // balance.
    static JournalEntry entry(const QDateTime& date, const QString& type,
                              std::vector<std::tuple<QString, double, double>> lines) {
        JournalEntry e(date);
        e.entryDate = date;
        e.narration = QStringLiteral("Entry ") + type;
        e.referenceType = type;
        for (auto& [id, dr, cr] : lines) {
            JournalEntryLine l(date);
            l.accountId = id;
            l.debitAmount = dr;
            l.creditAmount = cr;
            e.lines.push_back(l);
        }
        return e;
    }
};

// A contra moves both balances, and counts once, as a transfer: neither a receipt nor a payment.
TEST_F(CashbookBook, ContraEntriesMoveBothBalancesAndCountOnceAsATransfer) {
    // The entries are out of date order, and entries() must return 2 May before 3 May. The invoice
    // has cash on both sides, 100 in and 40 out.
    const std::vector<JournalEntry> journal{
        entry(at(2026, 5, 3), QStringLiteral("contra"), {{QStringLiteral("K"), 5000, 0}, {QStringLiteral("B"), 0, 5000}}),
        entry(at(2026, 5, 2), QStringLiteral("invoice"), {{QStringLiteral("K"), 100, 40}, {QStringLiteral("S"), 0, 60}}),
        entry(at(2026, 5, 4), QStringLiteral("paymentReceived"), {{QStringLiteral("S"), 10, 0}, {QStringLiteral("X"), 0, 10}}),
    };
    // Earlier credits of 2000 bring the cash opening of 10000 down to 8000.
    const Cashbook book(chart, {{QStringLiteral("K"), {0, 2000}}}, journal, at(2026, 5, 1), at(2026, 5, 31));
    EXPECT_DOUBLE_EQ(book.openingCash(), 8000);
    ASSERT_EQ(book.entries().size(), 2u) << "an entry touching neither account is dropped";
    const CashbookEntry& mixed = book.entries()[0];
    const CashbookEntry& contra = book.entries()[1];
    EXPECT_FALSE(mixed.isReceipt());
    EXPECT_FALSE(mixed.isPayment());
    EXPECT_EQ(mixed.accent(), 0xFFC62828u);
    EXPECT_EQ(mixed.counterAccounts, QStringList{QStringLiteral("Account 4001")});
    EXPECT_TRUE(contra.isContra);
    EXPECT_EQ(contra.accent(), 0xFFE65100u);
    // The mixed entry adds to both totals, 100 and 40, although it is itself neither a receipt nor
    // a payment and so is counted under neither filter.
    EXPECT_DOUBLE_EQ(book.totalReceipts(), 100);
    EXPECT_DOUBLE_EQ(book.totalPayments(), 40);
    EXPECT_DOUBLE_EQ(book.totalTransfers(), 5000);
    // The contra stays out of receipts but not out of the balance: 8000 + 5000 + 100 - 40 = 13060.
    EXPECT_DOUBLE_EQ(book.closingCash(), 8000 + 5000 + 60);
    EXPECT_DOUBLE_EQ(book.closingBank(), -5000);
    EXPECT_EQ(book.count(CashbookFilter::Contra), 1);
    EXPECT_EQ(book.count(CashbookFilter::Receipts) + book.count(CashbookFilter::Payments), 0);
    // This search trims its text, unlike the trial balance's. "SALE" is the invoice entry's type
    // label, and the next search finds the name of its counter account.
    EXPECT_EQ(book.filtered(CashbookFilter::All, QStringLiteral("  SALE ")).size(), 1u);
    EXPECT_EQ(book.filtered(CashbookFilter::All, QStringLiteral("account 4001")).size(), 1u);
}

TEST_F(CashbookBook, PeriodsCarryTheBalancesForward) {
    const std::vector<JournalEntry> journal{
        entry(at(2026, 5, 20), QStringLiteral("invoice"), {{QStringLiteral("K"), 300, 0}, {QStringLiteral("S"), 0, 300}}),
        entry(at(2026, 7, 2), QStringLiteral("expense"), {{QStringLiteral("B"), 0, 100}, {QStringLiteral("S"), 100, 0}}),
    };
    const Cashbook book(chart, {}, journal, at(2026, 5, 15), at(2026, 8, 10));
    // June has no entries but still gets a period, which opens at the May close of 10000 + 300 =
    // 10300.
    const auto months = book.periods(SubPeriodMode::Monthly);
    ASSERT_EQ(months.size(), 4u);
    EXPECT_EQ(months[0].label, QStringLiteral("May 2026"));
    EXPECT_DOUBLE_EQ(months[0].openingCash, 10000);
    EXPECT_DOUBLE_EQ(months[1].openingCash, 10300);
    EXPECT_EQ(months[2].count, 1);
    EXPECT_DOUBLE_EQ(months[3].openingBank, -100);
    // August has no movements, so it closes on what it was handed: cash 10300 and bank -100.
    EXPECT_DOUBLE_EQ(months[3].closingTotal(), 10200);
    EXPECT_EQ(book.entries()[1].typeLabel(), QStringLiteral("EXPENSE"));
}

// An entry is typed by what raised it: a bill's receipt or a supplier's payment is no manual entry.
TEST(CashbookEntryType, EachReferenceTypeHasItsLabel) {
    // The match is exact: "PaymentReceived" with a capital falls back to MANUAL, as does an entry
    // without a reference type.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QStringLiteral("invoice"), QStringLiteral("SALE")},
        {QStringLiteral("purchase"), QStringLiteral("PURCHASE")},
        {QStringLiteral("salesReturn"), QStringLiteral("RETURN")},
        {QStringLiteral("paymentReceived"), QStringLiteral("RECEIPT")},
        {QStringLiteral("paymentMade"), QStringLiteral("PAYMENT")},
        {QStringLiteral("refundGiven"), QStringLiteral("REFUND")},
        {QStringLiteral("refundReceived"), QStringLiteral("REFUND")},
        {QStringLiteral("advance"), QStringLiteral("ADVANCE")},
        {QStringLiteral("manual"), QStringLiteral("MANUAL")},
        {QStringLiteral("PaymentReceived"), QStringLiteral("MANUAL")},
        {std::nullopt, QStringLiteral("MANUAL")},
    };
    for (const auto& [refType, label] : cases) {
        CashbookEntry e;
        e.refType = refType;
        EXPECT_EQ(e.typeLabel(), label) << refType.value_or(QStringLiteral("(none)")).toStdString();
    }
}

TEST_F(CashbookBook, AMissingCashOrBankAccountMatchesNoLine) {
    // Without chart[0] there is no cash account. The journal line whose id is a default QString
    // must not be taken for it, or its 50 would appear as cash.
    const std::vector<Account> bankOnly{chart[1], chart[2]};
    const Cashbook book(bankOnly, {}, {entry(at(2026, 5, 2), QStringLiteral("manual"), {{QString(), 50, 0}, {QStringLiteral("S"), 0, 50}})},
                        at(2026, 5, 1), at(2026, 5, 31));
    EXPECT_TRUE(book.entries().empty());
    EXPECT_DOUBLE_EQ(book.openingCash(), 0);
}

} // namespace
} // namespace statements_test
