// The cashbook opened on its first page and read on page by page against the cashbook read whole:
// the same entries in the same order, the same balances and totals from the first page on, and the
// same exports once every page is in.

#include <gtest/gtest.h>

#include "../books/books_fixture.h"
#include "services/statements/statement_export.h"
#include "services/statements/statement_loader.h"

namespace books_test {
namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

class CashbookPages : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        k7q.clock.set(at(2026, 12, 14, 15, 0));
        for (const char* code : {"1001", "1002", "3001", "4001", "5001"})
            accounts.push_back(*k7q.accounting.getAccountByCode(QString::fromLatin1(code)));
    }
    const Account& cash() const { return accounts[0]; }
    const Account& bank() const { return accounts[1]; }
    const Account& capital() const { return accounts[2]; }
    const Account& sales() const { return accounts[3]; }
    const Account& other() const { return accounts[4]; }

    // An entry of (account, debit, credit) lines.
    JournalEntry post(const QDateTime& date, const std::vector<std::tuple<const Account*, double, double>>& lines,
                      const QString& type, const QString& narration) {
        std::vector<JournalEntryLine> made;
        for (const auto& [account, debit, credit] : lines) {
            JournalEntryLine l(date);
            l.accountId = account->accountId;
            l.debitAmount = debit;
            l.creditAmount = credit;
            made.push_back(l);
        }
        return k7q.accounting.createJournalEntry(date, made, narration, type);
    }

    // Every kind of entry the cashbook meets, over more entries than a page holds: receipts,
    // payments, contra entries, a sale split between cash and the bank, money in and out of cash in
    // one entry, entries that touch neither account, several sharing one instant, one deleted, and
    // entries just before and just after the period.
    void fillJournal() {
        post(at(2026, 10, 31, 23, 59), {{&cash(), 1500, 0}, {&capital(), 0, 1500}}, QStringLiteral("manual"),
             QStringLiteral("Before"));
        for (int i = 0; i < 46; ++i) {
            const QDateTime day = at(2026, 11, 1 + i % 30, 9 + i % 5, (i * 7) % 60);
            const double amount = 100 + i * 13.37;
            switch (i % 7) {
            case 0: post(day, {{&cash(), amount, 0}, {&sales(), 0, amount}}, QStringLiteral("invoice"), QStringLiteral("Cash sale")); break;
            case 1: post(day, {{&other(), amount, 0}, {&bank(), 0, amount}}, QStringLiteral("expense"), QStringLiteral("Rent")); break;
            case 2: post(day, {{&bank(), amount, 0}, {&cash(), 0, amount}}, QStringLiteral("contra"), QStringLiteral("Deposit")); break;
            case 3: post(day, {{&cash(), 60, 0}, {&bank(), 40, 0}, {&sales(), 0, 100}}, QStringLiteral("invoice"), QStringLiteral("Split sale")); break;
            case 4: post(day, {{&cash(), amount, 0}, {&cash(), 0, 40}, {&sales(), 0, amount - 40}}, QStringLiteral("manual"), QStringLiteral("In and out")); break;
            case 5: post(day, {{&capital(), amount, 0}, {&sales(), 0, amount}}, QStringLiteral("manual"), QStringLiteral("Neither")); break;
            default: post(at(2026, 11, 20, 12, 0), {{&cash(), amount, 0}, {&other(), 0, amount}}, QStringLiteral("refundReceived"), QStringLiteral("Same instant")); break;
            }
        }
        const JournalEntry gone = post(at(2026, 11, 5), {{&cash(), 999, 0}, {&sales(), 0, 999}},
                                       QStringLiteral("invoice"), QStringLiteral("Reversed"));
        k7q.conn().execute(QStringLiteral("UPDATE journal_entries SET is_deleted = 1 WHERE entry_id = ?"), {gone.entryId});
        post(at(2026, 11, 30, 23, 59), {{&other(), 70, 0}, {&cash(), 0, 70}}, QStringLiteral("expense"), QStringLiteral("Last minute"));
        post(at(2026, 12, 1), {{&cash(), 5000, 0}, {&capital(), 0, 5000}}, QStringLiteral("manual"), QStringLiteral("After"));
    }

    static void expectSameEntries(const Cashbook& paged, const Cashbook& whole) {
        ASSERT_EQ(paged.entries().size(), whole.entries().size());
        for (std::size_t i = 0; i < whole.entries().size(); ++i) {
            SCOPED_TRACE(i);
            const CashbookEntry& a = paged.entries()[i];
            const CashbookEntry& b = whole.entries()[i];
            EXPECT_EQ(a.date, b.date);
            EXPECT_EQ(a.narration, b.narration);
            EXPECT_EQ(a.refType, b.refType);
            EXPECT_EQ(a.isContra, b.isContra);
            EXPECT_EQ(a.counterAccounts, b.counterAccounts);
            EXPECT_EQ(std::vector<double>({a.cashDr, a.cashCr, a.bankDr, a.bankCr}),
                      std::vector<double>({b.cashDr, b.cashCr, b.bankDr, b.bankCr}));
        }
    }
    static void expectSameTotals(const Cashbook& paged, const Cashbook& whole) {
        EXPECT_NEAR(paged.openingCash(), whole.openingCash(), 0.001);
        EXPECT_NEAR(paged.openingBank(), whole.openingBank(), 0.001);
        EXPECT_NEAR(paged.totalReceipts(), whole.totalReceipts(), 0.001);
        EXPECT_NEAR(paged.totalPayments(), whole.totalPayments(), 0.001);
        EXPECT_NEAR(paged.closingCash(), whole.closingCash(), 0.001);
        EXPECT_NEAR(paged.closingBank(), whole.closingBank(), 0.001);
    }

    StatementLoader loader{k7q.accounting};
    std::vector<Account> accounts;
};

TEST_F(CashbookPages, PageByPageGivesTheWholeCashbooksEntriesTotalsAndExports) {
    fillJournal();
    const QDateTime from = at(2026, 11, 1), to = at(2026, 11, 30, 8, 0);
    const auto whole = loader.cashbook(from, to);
    ASSERT_TRUE(whole.ok());
    ASSERT_GT(whole.value->entries().size(), 30u) << "the journal must outgrow the pages below";

    for (const int pageSize : {1, 7, 40, 500}) {
        SCOPED_TRACE(pageSize);
        auto first = loader.cashbookFirstPage(from, to, pageSize);
        ASSERT_TRUE(first.ok()) << first.error.toStdString();
        Cashbook& paged = *first.value;
        const std::size_t expectedFirst = std::min<std::size_t>(pageSize, whole.value->entries().size());
        ASSERT_EQ(paged.entries().size(), expectedFirst);
        EXPECT_EQ(paged.hasEveryEntry(), expectedFirst == whole.value->entries().size());
        // The balances and totals are whole before the entries are.
        expectSameTotals(paged, *whole.value);

        int pages = 1;
        while (!paged.hasEveryEntry()) {
            const std::size_t held = paged.entries().size();
            loader.nextCashbookPage(paged, pageSize);
            ASSERT_GT(paged.entries().size(), held) << "a page that is not the last adds entries";
            ASSERT_LE(paged.entries().size(), held + std::size_t(pageSize));
            ASSERT_LT(++pages, 1000);
        }
        expectSameEntries(paged, *whole.value);
        expectSameTotals(paged, *whole.value);

        const StatementExport a = StatementExports::cashbook(paged);
        const StatementExport b = StatementExports::cashbook(*whole.value);
        EXPECT_EQ(a.pdfRows, b.pdfRows);
        EXPECT_EQ(a.summaryLine, b.summaryLine);
        ASSERT_EQ(a.workbookRows.size(), b.workbookRows.size());
        for (std::size_t r = 0; r < a.workbookRows.size(); ++r)
            for (std::size_t c = 0; c < a.workbookRows[r].size(); ++c) {
                const auto* x = std::get_if<double>(&a.workbookRows[r][c]);
                const auto* y = std::get_if<double>(&b.workbookRows[r][c]);
                if (x && y)
                    EXPECT_NEAR(*x, *y, 0.001) << r << ',' << c;
                else
                    EXPECT_EQ(a.workbookRows[r][c], b.workbookRows[r][c]) << r << ',' << c;
            }
    }
}

TEST_F(CashbookPages, AChartWithoutCashOrBankAndAnEmptyPeriodGiveWhatTheWholeReadGives) {
    fillJournal();
    struct Case {
        const char* what;
        const char* removedCode; // nullptr: the chart is whole
        QDateTime from, to;
    };
    const std::vector<Case> cases = {
        {"no bank account", "1002", at(2026, 11, 1), at(2026, 11, 30)},
        {"an empty period", nullptr, at(2026, 6, 1), at(2026, 6, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.removedCode)
            k7q.conn().execute(QStringLiteral("UPDATE accounts SET account_code = 'X' || account_code WHERE "
                                              "account_code = ?"),
                               {QString::fromLatin1(c.removedCode)});
        const auto whole = loader.cashbook(c.from, c.to);
        auto paged = loader.cashbookFirstPage(c.from, c.to, 5);
        ASSERT_TRUE(whole.ok() && paged.ok());
        while (!paged.value->hasEveryEntry()) loader.nextCashbookPage(*paged.value, 5);
        expectSameEntries(*paged.value, *whole.value);
        expectSameTotals(*paged.value, *whole.value);
    }
}

} // namespace
} // namespace books_test
