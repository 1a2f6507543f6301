/*
 * Checks the statement exports by building small books in memory, running each through its export
 * function and comparing the resulting StatementExport with literal values. One export carries two
 * views of the same rows, formatted strings for the PDF and typed cells for the workbook, and the
 * tests pin down where they differ in sign, blanks and labels. Footer and summary text are
 * compared as whole strings, so wording and rounding are part of the expectation. Each test builds
 * its own accounts and amounts and shares no state with the others.
 */
#include <gtest/gtest.h>

#include "services/statements/statement_export.h"
#include "statement_fixture.h"

namespace statements_test {
namespace {

using namespace StatementExports;

// Throws std::bad_variant_access when the cell holds anything but a double, so a figure exported
// as text fails the test.
double number(const StatementCell& c) { return std::get<double>(c); }
// A cell that is not a string reads as empty instead of throwing, which lets the searches below
// scan rows of mixed cell types.
QString text(const StatementCell& c) { return std::holds_alternative<QString>(c) ? std::get<QString>(c) : QString(); }

TEST(StatementExportTables, TrialBalanceTitlesSignsAndTheBookVerdict) {
    // The amount pairs are debit then credit. Cash opens at 0 - 500 = -500 and moves by 1,200 to a
    // 700 debit; capital mirrors it, so the book balances.
    const std::vector<Account> chart{
        account(QStringLiteral("K"), QStringLiteral("1001"), QStringLiteral("Asset"), QStringLiteral("Debit")),
        account(QStringLiteral("C"), QStringLiteral("3001"), QStringLiteral("Equity"), QStringLiteral("Credit"))};
    // Cash drawn 500 below nothing before the period, then 1,200 in against capital.
    const TrialBalance tb(chart, {{QStringLiteral("K"), {0, 500}}, {QStringLiteral("C"), {500, 0}}},
                          {{QStringLiteral("K"), {1200, 0}}, {QStringLiteral("C"), {0, 1200}}});
    // The search text narrows the rows to the cash account, while the export still receives the
    // whole trial balance alongside them.
    const auto shown = tb.rows(false, QStringLiteral("1001"));
    const StatementExport e = trialBalance(tb, shown, statements_test::at(2026, 4, 1), statements_test::at(2026, 12, 14, 10));
    EXPECT_EQ(e.workbookTitle, QStringLiteral("Trial Balance 01 Apr 2026 to 14 Dec 2026"));
    EXPECT_EQ(e.workbookTitle.size(), 40);
    EXPECT_EQ(e.pdfSubtitle, QStringLiteral("01 Apr 2026 \u2014 14 Dec 2026"));
    ASSERT_EQ(e.pdfRows.size(), 1u);
    // The PDF prints the opening -500 as a plain 500.00 and leaves zero amounts blank.
    EXPECT_EQ(e.pdfRows[0], (QStringList{QStringLiteral("1001"), QStringLiteral("Account 1001"), QStringLiteral("Asset"),
                                         QStringLiteral("500.00"), QStringLiteral("1,200.00"), QString(),
                                         QStringLiteral("700.00"), QString()}));
    // The workbook keeps the sign, and a zero movement stays a numeric 0 where the PDF has an
    // empty string.
    EXPECT_DOUBLE_EQ(number(e.workbookRows[0][3]), -500);
    EXPECT_DOUBLE_EQ(number(e.workbookRows[0][5]), 0);
    // The totals cover the one row shown, 700 against 0, yet the verdict is still balanced because
    // it is judged on the whole book, not on the filtered rows.
    EXPECT_EQ(e.pdfFooter, QStringLiteral("Total Dr: 700.00  |  Total Cr: 0.00  |  ✓ BALANCED"));
    EXPECT_EQ(e.summaryLine, e.pdfFooter);
    EXPECT_EQ(e.pdfWidths.size(), std::size_t(e.pdfHeaders.size()));
}

TEST(StatementExportTables, BalanceSheetRowsAreSignedAndAddUpToTheirTotals) {
    // Assets of 1000 - 300 = 700 match the equity of 700, so the sheet balances only if the
    // overdrawn bank is subtracted.
    const std::vector<Account> chart{
        account(QStringLiteral("K"), QStringLiteral("1001"), QStringLiteral("Asset"), QStringLiteral("Debit"), 1000),
        account(QStringLiteral("B"), QStringLiteral("1002"), QStringLiteral("Asset"), QStringLiteral("Debit"), -300),
        account(QStringLiteral("E"), QStringLiteral("3001"), QStringLiteral("Equity"), QStringLiteral("Credit"), 700)};
    const StatementExport e = balanceSheet(BalanceSheet(chart, {}), statements_test::at(2026, 12, 14));
    EXPECT_EQ(e.workbookTitle.size(), 31);
    // Row 0 is the section heading, rows 1 and 2 are the accounts and row 3 is the total; the
    // indexes below depend on that order.
    EXPECT_EQ(e.pdfRows[0][0], QStringLiteral("ASSETS"));
    EXPECT_EQ(text(e.workbookRows[0][0]), QStringLiteral("--- ASSETS ---"));
    EXPECT_EQ(e.pdfRows[2][2], QStringLiteral("-300.00")) << "an overdrawn bank is a negative asset";
    EXPECT_DOUBLE_EQ(number(e.workbookRows[2][2]), -300);
    EXPECT_EQ(e.pdfRows[3][2], QStringLiteral("700.00")) << "so that the rows add up to the total";
    // The retained profit row must appear even though this chart has no income or expense
    // accounts.
    const auto retained = std::find_if(e.workbookRows.begin(), e.workbookRows.end(), [](const auto& r) {
        return text(r[1]) == QStringLiteral("Retained Profit / Loss (P&L)");
    });
    ASSERT_NE(retained, e.workbookRows.end());
    EXPECT_TRUE(e.pdfFooter.endsWith(QStringLiteral("✓ BALANCED")));
}

TEST(StatementExportTables, IncomeStatementSectionsAndClosingLines) {
    struct Case {
        double cogs;
        const char* expenseHeading;
        // With revenue of 1000 and other expenses of 300, cogs of 600 leaves 100, or 10.0%. Cogs
        // of 0.01 leaves 699.99, and 69.999% rounds to 70.0%.
        const char* footer;
    } cases[] = {
        {600, "OPERATING EXPENSES", "Net Profit: ₹100.00  |  Net Margin: 10.0%"},
        {0.01, "EXPENSES", "Net Profit: ₹699.99  |  Net Margin: 70.0%"},
    };
    for (const Case& c : cases) {
        const std::vector<Account> chart{
            account(QStringLiteral("S"), QStringLiteral("4001"), QStringLiteral("Income"), QStringLiteral("Credit")),
            account(QStringLiteral("G"), QStringLiteral("5001"), QStringLiteral("Expense"), QStringLiteral("Debit"), 0,
                    QStringLiteral("COGS")),
            account(QStringLiteral("R"), QStringLiteral("5201"), QStringLiteral("Expense"), QStringLiteral("Debit"))};
        const IncomeStatement s(chart, {{QStringLiteral("S"), {0, 1000}},
                                        {QStringLiteral("G"), {c.cogs, 0}},
                                        {QStringLiteral("R"), {300, 0}}});
        const StatementExport e = incomeStatement(s, statements_test::at(2026, 4, 1), statements_test::at(2026, 6, 30));
        EXPECT_EQ(e.pdfTitle, QStringLiteral("Profit & Loss Statement"));
        EXPECT_TRUE(e.workbookTitle.startsWith(QStringLiteral("P&L 01 Apr 2026 to ")));
        // The footer holds a rupee sign, so it must be decoded as UTF-8; the headings are plain
        // ASCII and Latin-1 is enough.
        EXPECT_EQ(e.pdfFooter, QString::fromUtf8(c.footer));
        // The PDF heading depends on the size of cogs: at 0.01 the section is plain EXPENSES, at
        // 600 it is OPERATING EXPENSES.
        const auto heading = std::find_if(e.pdfRows.begin(), e.pdfRows.end(), [&](const QStringList& r) {
            return r[0] == QString::fromLatin1(c.expenseHeading);
        });
        ASSERT_NE(heading, e.pdfRows.end()) << c.cogs;
        // Unlike the PDF, the workbook uses the same operating heading in both cases.
        const bool listsOperating = std::any_of(e.workbookRows.begin(), e.workbookRows.end(), [](const auto& r) {
            return text(r[0]) == QStringLiteral("--- OPERATING EXPENSES ---");
        });
        EXPECT_TRUE(listsOperating);
        EXPECT_EQ(e.pdfRows.back()[1], QStringLiteral("NET PROFIT"));
    }
    // No revenue: a margin of 0.0 and a loss.
    const IncomeStatement empty({account(QStringLiteral("R"), QStringLiteral("5201"), QStringLiteral("Expense"),
                                         QStringLiteral("Debit"))},
                                {{QStringLiteral("R"), {300, 0}}});
    const StatementExport e = incomeStatement(empty, statements_test::at(2026, 4, 1), statements_test::at(2026, 6, 30));
    // Zero revenue must give a margin of 0.0% rather than a division by zero, and the loss is
    // printed as a positive amount because the label already says it.
    EXPECT_EQ(e.summaryLine, QStringLiteral("Net Loss: ₹300.00  |  Margin: 0.0%"));
}

TEST(StatementExportTables, CashbookExportsEveryEntryWithRunningBalances) {
    const std::vector<Account> chart{
        account(QStringLiteral("K"), QStringLiteral("1001"), QStringLiteral("Asset"), QStringLiteral("Debit"), -200),
        account(QStringLiteral("B"), QStringLiteral("1002"), QStringLiteral("Asset"), QStringLiteral("Debit")),
        account(QStringLiteral("S"), QStringLiteral("4001"), QStringLiteral("Income"), QStringLiteral("Credit"))};
    std::vector<JournalEntry> journal;
    // Two cash sales on 2 and 3 May, then a deposit on 4 May that moves 100 from cash to bank.
    // Cash runs -200, -100, 0, -100 and bank ends at 100.
    for (int i = 0; i < 3; ++i) {
        JournalEntry je(statements_test::at(2026, 5, 2 + i));
        je.entryDate = je.createdAt;
        je.narration = i == 2 ? QStringLiteral("Deposit") : QStringLiteral("Sale");
        JournalEntryLine a(je.entryDate), b(je.entryDate);
        a.accountId = i == 2 ? QStringLiteral("B") : QStringLiteral("K");
        a.debitAmount = 100;
        b.accountId = i == 2 ? QStringLiteral("K") : QStringLiteral("S");
        b.creditAmount = 100;
        je.lines = {a, b};
        journal.push_back(je);
    }
    const Cashbook book(chart, {}, journal, statements_test::at(2026, 5, 1), statements_test::at(2026, 5, 31));
    // The deposit is not counted as a receipt, so this filter finds two entries, while the export
    // below still lists all three.
    ASSERT_EQ(book.filtered(CashbookFilter::Receipts, {}).size(), 2u);
    const StatementExport e = cashbook(book);
    ASSERT_EQ(e.pdfRows.size(), 5u) << "opening, three entries, total";
    // The overdrawn opening cash appears unsigned in the column that holds cash paid out, instead
    // of as a negative receipt.
    EXPECT_EQ(e.pdfRows[0], (QStringList{QStringLiteral("01 May 26"), QStringLiteral("Opening Balance"), QString(),
                                         QString(), QStringLiteral("200.00"), QString()}));
    // A transfer between cash and bank is marked with a symbol in the PDF and spelled out in the
    // workbook.
    EXPECT_EQ(e.pdfRows[3][1], QStringLiteral("Deposit ©"));
    EXPECT_EQ(text(e.workbookRows[3][1]), QStringLiteral("Deposit (Contra)"));
    EXPECT_DOUBLE_EQ(number(e.workbookRows[0][6]), -200);
    EXPECT_DOUBLE_EQ(number(e.workbookRows[1][6]), -100);
    EXPECT_DOUBLE_EQ(number(e.workbookRows[3][6]), -100);
    EXPECT_DOUBLE_EQ(number(e.workbookRows[3][7]), 100);
    // The totals count the period's entries only: 200 into cash, 100 into bank, 100 out of cash,
    // none out of bank. The opening 200 is left out, otherwise cash out would read 300.
    EXPECT_EQ(e.pdfRows[4], (QStringList{QString(), QStringLiteral("TOTAL"), QStringLiteral("200.00"),
                                         QStringLiteral("100.00"), QStringLiteral("100.00"), QStringLiteral("0.00")}));
    // In the workbook's total row the running cash cell carries the signed closing balance, here
    // -100.
    EXPECT_DOUBLE_EQ(number(e.workbookRows[4][6]), book.closingCash());
    // The deposit counts only under transfers, so payments stay at 0.00 although cash went down by
    // 100.
    EXPECT_EQ(e.summaryLine, QStringLiteral("Closing Cash: ₹-100.00  |  Closing Bank: ₹100.00  |  Total Receipts: "
                                            "₹200.00  |  Total Payments: ₹0.00  |  Transfers: ₹100.00"));
}

} // namespace
} // namespace statements_test
