/*
 * Runs the statement loader against the books fixture to check which accounts and journal entries
 * reach each statement. Tests post entries through the accounting service, in places change rows
 * by SQL, then load a statement and read its figures. A load returns a result whose ok() is
 * checked before value is used, with error holding the reason for a failure. An end date counts as
 * a whole day, whatever its time.
 */
#include <gtest/gtest.h>

#include "../books/books_fixture.h"
#include "services/statements/statement_export.h"
#include "services/statements/statement_loader.h"
#include "utils/app_exception.h"

namespace books_test {
namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

class StatementLoads : public BooksTest {
protected:
    // The base SetUp has to run first, since the lookups below use the books it prepares. They are
    // dereferenced without a check, so all four codes must be in the chart.
    void SetUp() override {
        BooksTest::SetUp();
        k7q.clock.set(at(2026, 12, 14, 15, 0));
        cash = *k7q.accounting.getAccountByCode(QStringLiteral("1001"));
        bank = *k7q.accounting.getAccountByCode(QStringLiteral("1002"));
        capital = *k7q.accounting.getAccountByCode(QStringLiteral("3001"));
        sales = *k7q.accounting.getAccountByCode(QStringLiteral("4001"));
    }
    // Two lines of the same amount keep each posted entry balanced.
    JournalEntry post(const QDateTime& date, const Account& debit, const Account& credit, double amount,
                      const QString& type = QStringLiteral("manual")) {
        JournalEntryLine d(date), c(date);
        d.accountId = debit.accountId;
        d.debitAmount = amount;
        c.accountId = credit.accountId;
        c.creditAmount = amount;
        return k7q.accounting.createJournalEntry(date, {d, c}, QStringLiteral("Posted ") + type, type);
    }
    StatementLoader loader{k7q.accounting};
    // An Account needs a date to be built, so these hold a null one until SetUp assigns the real
    // accounts.
    Account cash{QDateTime()}, bank{QDateTime()}, capital{QDateTime()}, sales{QDateTime()};
};

TEST_F(StatementLoads, TheAsOfDayCountsToItsLastMillisecond) {
    post(at(2026, 6, 30, 23, 59, 59, 999), cash, capital, 700);
    post(at(2026, 7, 1), cash, capital, 50);
    const JournalEntry withdrawn = post(at(2026, 6, 2), cash, capital, 9000, QStringLiteral("contra"));
    // The row stays in the table with its flag set, so the loader has to skip it; otherwise cash
    // would be 9700 instead of 700.
    k7q.conn().execute(QStringLiteral("UPDATE journal_entries SET is_deleted = 1 WHERE entry_id = ?"), {withdrawn.entryId});

    // The time of 08:00 must not cut off the 700 posted late that evening, while the 50 at the
    // next midnight stays out.
    const auto sheet = loader.balanceSheet(at(2026, 6, 30, 8, 0));
    ASSERT_TRUE(sheet.ok()) << sheet.error.toStdString();
    EXPECT_DOUBLE_EQ(sheet.value->balance(cash), 700);
    EXPECT_TRUE(sheet.value->isBalanced());

    // The trial balance of July opens with June's 700 and moves 50.
    const auto tb = loader.trialBalance(at(2026, 7, 1), at(2026, 7, 1, 9, 0));
    ASSERT_TRUE(tb.ok());
    const auto rows = tb.value->rows(false, {});
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.code == cash.accountCode; });
    ASSERT_NE(row, rows.end());
    EXPECT_DOUBLE_EQ(row->opening, 700);
    EXPECT_DOUBLE_EQ(row->periodDr, 50);
    EXPECT_DOUBLE_EQ(row->closingDr, 750);
    EXPECT_TRUE(tb.value->bookIsBalanced());
}

TEST_F(StatementLoads, InactiveAccountsStillCountInEveryStatement) {
    post(at(2026, 5, 10), bank, sales, 1000, QStringLiteral("invoice"));
    // Were sales left out once inactive, revenue would be 0 and the bank's 1000 would have nothing
    // against it on the balance sheet.
    k7q.conn().execute(QStringLiteral("UPDATE accounts SET is_active = 0 WHERE account_id = ?"), {sales.accountId});

    const auto income = loader.incomeStatement(at(2026, 4, 1), at(2026, 12, 14));
    ASSERT_TRUE(income.ok());
    EXPECT_DOUBLE_EQ(income.value->totalRevenue(), 1000);
    const auto sheet = loader.balanceSheet(at(2026, 12, 14));
    ASSERT_TRUE(sheet.ok());
    EXPECT_TRUE(sheet.value->isBalanced());
    EXPECT_DOUBLE_EQ(sheet.value->retainedPL(), 1000);

    const auto months = loader.incomeStatementPeriods(SubPeriodMode::Monthly, at(2026, 4, 1), at(2026, 6, 30),
                                                      income.value->accounts());
    ASSERT_TRUE(months.ok());
    ASSERT_EQ(months.value->size(), 3u);
    EXPECT_DOUBLE_EQ((*months.value)[1].statement.totalRevenue(), 1000);
    EXPECT_DOUBLE_EQ((*months.value)[0].statement.totalRevenue(), 0);

    // Quarters count from April, so the range gives two whole quarters and a third cut at 14
    // December.
    const auto quarters = loader.trialBalancePeriods(SubPeriodMode::Quarterly, at(2026, 4, 1), at(2026, 12, 14));
    ASSERT_TRUE(quarters.ok());
    ASSERT_EQ(quarters.value->size(), 3u);
    EXPECT_EQ((*quarters.value)[0].range.label, QStringLiteral("2026-Q1"));
    // The invoice moved bank and sales; sales counts here although its is_active is 0.
    EXPECT_EQ((*quarters.value)[0].activeCount(income.value->accounts()), 2);
}

TEST_F(StatementLoads, TheCashbookCompletesTheChartAndReadsThePeriodsEntries) {
    // A chart that lost its cash account: loading puts the system account back.
    k7q.conn().execute(QStringLiteral("DELETE FROM accounts WHERE account_code = '1001'"));
    const auto book = loader.cashbook(at(2026, 12, 1), at(2026, 12, 14));
    ASSERT_TRUE(book.ok());
    ASSERT_TRUE(k7q.accounting.getAccountByCode(QStringLiteral("1001")));
    const std::size_t accounts = k7q.accounting.getAllAccounts().size();
    ASSERT_TRUE(loader.cashbook(at(2026, 12, 1), at(2026, 12, 14)).ok());
    EXPECT_EQ(k7q.accounting.getAllAccounts().size(), accounts) << "seeding twice adds nothing";

    // The account was deleted and seeded again, so the copy from SetUp no longer describes a
    // stored row.
    cash = *k7q.accounting.getAccountByCode(QStringLiteral("1001"));
    // One millisecond before the period, so the 200 goes into the opening balance. The contra
    // below falls on the last millisecond of the end day and is still read, though the range ends
    // at 09:00.
    post(at(2026, 11, 30, 23, 59, 59, 999), cash, capital, 200);
    post(at(2026, 12, 14, 23, 59, 59, 999), cash, bank, 5000, QStringLiteral("contra"));
    const auto loaded = loader.cashbook(at(2026, 12, 1), at(2026, 12, 14, 9, 0));
    ASSERT_TRUE(loaded.ok());
    EXPECT_DOUBLE_EQ(loaded.value->openingCash(), 200);
    ASSERT_EQ(loaded.value->entries().size(), 1u);
    EXPECT_TRUE(loaded.value->entries()[0].isContra);
    EXPECT_DOUBLE_EQ(loaded.value->closingBank(), -5000);
}

TEST(StatementLoadFailures, AClosedDatabaseGivesTheReasonAndNoFigures) {
    BooksSession session;
    // The exception is raised when the database is asked for during a load, not while the session
    // is set up.
    session.database = []() -> std::shared_ptr<AppDatabase> {
        throw AppException(QStringLiteral("DatabaseService: Database not initialized. Call initialize(vendorId) first."));
    };
    session.vendorId = [] { return kVendor; };
    session.now = [] { return QDateTime::currentDateTime(); };
    AccountingService accounting(session);
    StatementLoader loader(accounting);
    const auto tb = loader.trialBalance(at(2026, 4, 1), at(2026, 5, 1));
    EXPECT_FALSE(tb.ok());
    EXPECT_TRUE(tb.error.contains(QStringLiteral("Database not initialized")));
    // Each kind of load turns the exception into a failed result; one that escaped would fail the
    // test.
    EXPECT_FALSE(loader.cashbook(at(2026, 4, 1), at(2026, 5, 1)).ok());
    EXPECT_FALSE(loader.balanceSheet(at(2026, 4, 1)).ok());
    EXPECT_FALSE(loader.incomeStatement(at(2026, 4, 1), at(2026, 5, 1)).ok());
}

} // namespace
} // namespace books_test
