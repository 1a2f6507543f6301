/*
 * Builds statements from a two-account chart and passes their titles through ExportNames, checking
 * that the PDF, workbook and sheet names follow from the titles the exports chose.
 */
#include <gtest/gtest.h>

#include "services/documents/export_names.h"
#include "services/statements/statement_export.h"

namespace {

Account account(const QString& id, const QString& code, const QString& type, const QString& normal) {
    Account a(QDateTime::fromMSecsSinceEpoch(0));
    a.accountId = id;
    a.accountCode = code;
    a.accountName = code;
    a.accountType = type;
    a.normalBalance = normal;
    return a;
}

TEST(StatementExportNames, FilesAndSheetsAreNamedAfterTheTitles) {
    const QDateTime now(QDate(2026, 12, 14), QTime(15, 30));
    const QDateTime from(QDate(2026, 4, 1), QTime(0, 0));
    const std::vector<Account> chart{account("S", "4001", "Income", "Credit"), account("K", "1001", "Asset", "Debit")};
    const auto income = StatementExports::incomeStatement(IncomeStatement(chart, {}), from, now);
    // The space, the ampersand and the space in "Profit & Loss" each become an underscore, hence
    // three in a row.
    EXPECT_TRUE(ExportNames::fileName(income.pdfTitle, now, ".pdf").startsWith("Profit___Loss_Statement_"));
    EXPECT_TRUE(ExportNames::fileName(income.workbookTitle, now, ".xlsx").startsWith("P_L_"));

    const TrialBalance tb(chart, {}, {});
    const auto trial = StatementExports::trialBalance(tb, tb.rows(true, {}), from, now);
    // Cut at 31 characters, the longest sheet name a workbook allows, so the end month and year
    // are lost.
    EXPECT_EQ(ExportNames::sheetName(trial.workbookTitle), QStringLiteral("Trial Balance 01 Apr 2026 to 14"));
    const auto sheet = StatementExports::balanceSheet(BalanceSheet(chart, {}), now);
    EXPECT_EQ(ExportNames::sheetName(sheet.workbookTitle), sheet.workbookTitle);
}

} // namespace
