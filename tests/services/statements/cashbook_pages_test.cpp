// The cashbook opened on its first page and read on page by page against the cashbook read whole:
// the same entries in the same order, the same balances and totals from the first page on, and the
// same exports once every page is in; each filter paged by the kept kinds and the periodic views
// summed from the kept days against the same reading filtered and summed, each search paged against
// the whole read's search, and the kept kinds against the journal they are derived from.

#include <gtest/gtest.h>

#include <cmath>

#include "../books/books_fixture.h"
#include "database/daos/cashbook_kinds_dao.h"
#include "services/statements/statement_export.h"
#include "services/statements/statement_loader.h"
#include "support/store_opening.h"

namespace books_test {
namespace {

// With the hour and minute left out, the result is midnight at the start of the day, so at(2026,
// 11, 30) as the end of a period names that day's first instant.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// Each test starts with the five accounts looked up and a loader over the fixture's accounting. A
// test then calls fillJournal, reads the same period whole and in pages, and hands both books to
// the static comparisons. The whole read is the yardstick throughout, so few expected amounts are
// written out here.
class CashbookPages : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        // The fixed present lies after each date these tests post, while the financial year case
        // of the periodic views runs on past it to March 2027.
        k7q.clock.set(at(2026, 12, 14, 15, 0));
        // The order of the codes is what the accessors below rely on: cash() is index 0 because
        // 1001 comes first, and other() is index 4 because 5001 comes last. A new code belongs at
        // the end, and each code must exist in the fixture's chart.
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
        // Lines keep the order of the argument, and one account may appear twice, as in the entry
        // that debits and credits cash. Nothing here checks that debits equal credits, so the
        // caller supplies balanced amounts.
        std::vector<JournalEntryLine> made;
        for (const auto& [account, debit, credit] : lines) {
            JournalEntryLine l(date);
            l.accountId = account->accountId;
            l.debitAmount = debit;
            l.creditAmount = credit;
            made.push_back(l);
        }
        // The returned entry carries the entryId that tests need to change or delete that entry
        // later through SQL.
        return k7q.accounting.createJournalEntry(date, made, narration, type);
    }

    // Every kind of entry the cashbook meets, over more entries than a page holds: receipts,
    // payments, contra entries, a sale split between cash and the bank, money in and out of cash in
    // one entry, entries that touch neither account, several sharing one instant, one deleted, and
    // entries just before and just after the period.
    void fillJournal() {
        // One minute before November, this entry is outside the period's rows but still adds 1500
        // to its opening cash, so a paged read that dropped earlier entries would show it in the
        // balances.
        post(at(2026, 10, 31, 23, 59), {{&cash(), 1500, 0}, {&capital(), 0, 1500}}, QStringLiteral("manual"),
             QStringLiteral("Before"));
        // The 46 rounds give seven entries to each of cases 0 to 3 and six to each of the rest.
        // Six of the 46 touch neither cash nor bank, which leaves 40 for the cashbook.
        for (int i = 0; i < 46; ++i) {
            // From i = 30 the day wraps round to the 1st, so later writes fall on earlier dates
            // and insertion order is not date order. For example, i = 31 lands on 2 November at
            // 10:37, after i = 29 was written for the 30th.
            const QDateTime day = at(2026, 11, 1 + i % 30, 9 + i % 5, (i * 7) % 60);
            // Amounts run from 100 to 701.65 and no two rounds share one, so entries with the same
            // narration can still be told apart when the order is compared.
            const double amount = 100 + i * 13.37;
            switch (i % 7) {
            case 0: post(day, {{&cash(), amount, 0}, {&sales(), 0, amount}}, QStringLiteral("invoice"), QStringLiteral("Cash sale")); break;
            case 1: post(day, {{&other(), amount, 0}, {&bank(), 0, amount}}, QStringLiteral("expense"), QStringLiteral("Rent")); break;
            case 2: post(day, {{&bank(), amount, 0}, {&cash(), 0, amount}}, QStringLiteral("contra"), QStringLiteral("Deposit")); break;
            // One entry fills both the cash and the bank column on the same side, 60 and 40
            // against a sale of 100, so money on both accounts does not by itself mean a transfer
            // between them.
            case 3: post(day, {{&cash(), 60, 0}, {&bank(), 40, 0}, {&sales(), 0, 100}}, QStringLiteral("invoice"), QStringLiteral("Split sale")); break;
            // Cash stands on both sides of one entry. At i = 4 the amount is 153.48, so 153.48
            // comes in, 40 goes out and 113.48 is the sale; the lowest amount here is well over
            // 40, which keeps the sale line positive.
            case 4: post(day, {{&cash(), amount, 0}, {&cash(), 0, 40}, {&sales(), 0, amount - 40}}, QStringLiteral("manual"), QStringLiteral("In and out")); break;
            case 5: post(day, {{&capital(), amount, 0}, {&sales(), 0, amount}}, QStringLiteral("manual"), QStringLiteral("Neither")); break;
            // Six entries (i = 6, 13, 20, 27, 34, 41) share noon on 20 November. With small pages
            // a page ends among them, so a position made of the date alone would skip or repeat
            // some; their differing amounts reveal a changed order.
            default: post(at(2026, 11, 20, 12, 0), {{&cash(), amount, 0}, {&other(), 0, amount}}, QStringLiteral("refundReceived"), QStringLiteral("Same instant")); break;
            }
        }
        const JournalEntry gone = post(at(2026, 11, 5), {{&cash(), 999, 0}, {&sales(), 0, 999}},
                                       QStringLiteral("invoice"), QStringLiteral("Reversed"));
        // The entry is first posted and then flagged, so whatever was kept for it at posting must
        // be taken back. If it were not, the 999 would turn up in the counts and totals.
        k7q.conn().execute(QStringLiteral("UPDATE journal_entries SET is_deleted = 1 WHERE entry_id = ?"), {gone.entryId});
        post(at(2026, 11, 30, 23, 59), {{&other(), 70, 0}, {&cash(), 0, 70}}, QStringLiteral("expense"), QStringLiteral("Last minute"));
        // Midnight on 1 December is the first instant past a period that ends on 30 November, so
        // an end that is off by one day takes in a visible 5000.
        post(at(2026, 12, 1), {{&cash(), 5000, 0}, {&capital(), 0, 5000}}, QStringLiteral("manual"), QStringLiteral("After"));
    }

    static void expectSameEntries(const Cashbook& paged, const Cashbook& whole) {
        expectSameEntries(paged.entries(), whole.entries());
    }
    static void expectSameEntries(const std::vector<CashbookEntry>& paged, const std::vector<CashbookEntry>& whole) {
        // A differing size ends only this helper, before the loop could index past the shorter
        // list; the calling test carries on with its next check.
        ASSERT_EQ(paged.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            SCOPED_TRACE(i);
            const CashbookEntry& a = paged[i];
            const CashbookEntry& b = whole[i];
            EXPECT_EQ(a.date, b.date);
            EXPECT_EQ(a.narration, b.narration);
            EXPECT_EQ(a.refType, b.refType);
            EXPECT_EQ(a.isContra, b.isContra);
            EXPECT_EQ(a.counterAccounts, b.counterAccounts);
            // The four amounts are compared exactly, unlike the totals below, because each belongs
            // to a single entry and should come out the same from both reads. Putting them in one
            // vector reports all four together on a mismatch.
            EXPECT_EQ(std::vector<double>({a.cashDr, a.cashCr, a.bankDr, a.bankCr}),
                      std::vector<double>({b.cashDr, b.cashCr, b.bankDr, b.bankCr}));
        }
    }
    // Totals may be added up in another order or from other sums than the whole read uses, so
    // doubles can differ in their last digits. The 0.001 allowed is a tenth of a paisa, too small
    // to hide a real difference.
    static void expectSameTotals(const Cashbook& paged, const Cashbook& whole) {
        EXPECT_NEAR(paged.openingCash(), whole.openingCash(), 0.001);
        EXPECT_NEAR(paged.openingBank(), whole.openingBank(), 0.001);
        EXPECT_NEAR(paged.totalReceipts(), whole.totalReceipts(), 0.001);
        EXPECT_NEAR(paged.totalPayments(), whole.totalPayments(), 0.001);
        EXPECT_NEAR(paged.closingCash(), whole.closingCash(), 0.001);
        EXPECT_NEAR(paged.closingBank(), whole.closingBank(), 0.001);
    }

    // The base fixture is constructed before this member, so k7q exists when the loader takes its
    // accounting. The loader is therefore made before SetUp runs.
    StatementLoader loader{k7q.accounting};
    std::vector<Account> accounts;
};

TEST_F(CashbookPages, PageByPageGivesTheWholeCashbooksEntriesTotalsAndExports) {
    fillJournal();
    // The end is 08:00 on the 30th, yet the entry at 23:59 that day belongs to the period: the
    // search test below uses the same bounds and expects to find it. The read goes by the whole
    // last day, not by the hour.
    const QDateTime from = at(2026, 11, 1), to = at(2026, 11, 30, 8, 0);
    const auto whole = loader.cashbook(from, to);
    ASSERT_TRUE(whole.ok());
    // More than 30 entries means that pages of 1 and 7 need several reads. The size of 500 exceeds
    // everything fillJournal posts, so there the first page is already the whole book.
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
        // Each round must add at least one entry and at most a page. The growth check stops a read
        // that stands still, and the limit on the page count ends the loop should hasEveryEntry
        // never become true.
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
                // A cell holds either a number or something else, and get_if gives null for a cell
                // that is not a double. Two numbers are compared with a tolerance; any other pair,
                // including a number against a text, must be equal outright.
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
        // Prefixing the code turns 1002 into X1002, so a lookup by code finds no bank account
        // while the account's row and the lines that refer to it stay in place.
        if (c.removedCode)
            k7q.conn().execute(QStringLiteral("UPDATE accounts SET account_code = 'X' || account_code WHERE "
                                              "account_code = ?"),
                               {QString::fromLatin1(c.removedCode)});
        const auto whole = loader.cashbook(c.from, c.to);
        auto paged = loader.cashbookFirstPage(c.from, c.to, 5);
        // Both results are checked before either value is dereferenced in the loop and comparisons
        // below.
        ASSERT_TRUE(whole.ok() && paged.ok());
        while (!paged.value->hasEveryEntry()) loader.nextCashbookPage(*paged.value, 5);
        expectSameEntries(*paged.value, *whole.value);
        expectSameTotals(*paged.value, *whole.value);
    }
}

// Paise of an amount, to compare sums made in other orders to the paisa.
qint64 paiseOf(double amount) { return qint64(std::llround(amount * 100)); }

TEST_F(CashbookPages, EachFilterPagesThroughItsOwnEntriesAsTheWholeReadFiltersThem) {
    fillJournal();
    const QDateTime from = at(2026, 11, 1), to = at(2026, 11, 30, 8, 0);
    // This one unfiltered read serves all the rounds. Its filtered() works in memory and gives
    // each filter's expected entries, while the paged book has to ask the loader for them.
    const Cashbook whole = *loader.cashbook(from, to).value;
    const std::vector<CashbookFilter> all = {CashbookFilter::All, CashbookFilter::Receipts, CashbookFilter::Payments,
                                             CashbookFilter::Contra};
    for (const CashbookFilter filter : {CashbookFilter::Receipts, CashbookFilter::Payments, CashbookFilter::Contra})
        for (const int pageSize : {1, 4, 500}) {
            SCOPED_TRACE(::testing::Message() << "filter " << int(filter) << ", page " << pageSize);
            Cashbook paged = *loader.cashbookFirstPage(from, to, pageSize).value;
            ASSERT_TRUE(paged.keepsDays());
            // Every filter's count is whole from the first page on.
            for (const CashbookFilter f : all) EXPECT_EQ(paged.count(f), whole.count(f)) << int(f);
            const std::vector<CashbookEntry> expected = whole.filtered(filter, QString());
            ASSERT_FALSE(expected.empty());
            // At a page size of 500 the first page has everything, so pageBy returns false and
            // changes nothing: there is no further page to ask for, and filtered() answers from
            // the entries held.
            if (paged.hasEveryEntry()) {
                // A book holding every entry filters what it holds.
                EXPECT_FALSE(paged.pageBy(filter));
                EXPECT_EQ(paged.filtered(filter, QString()).size(), expected.size());
                continue;
            }
            // A true result means the book has dropped its entries and starts on the filter's own
            // pages, so the first page read without a filter does not mix with them.
            ASSERT_TRUE(paged.pageBy(filter));
            EXPECT_TRUE(paged.entries().empty());
            // The totals row of a filter's pages shows the filter's sums before its pages are read.
            Cashbook::Flows sums;
            for (const CashbookEntry& e : expected) {
                sums.cashIn += e.cashDr;
                sums.cashOut += e.cashCr;
                sums.bankIn += e.bankDr;
                sums.bankOut += e.bankCr;
            }
            // These sums must come from something other than the held entries, since none are held
            // yet. They cover the filter only, unlike the book's receipts and payments, which stay
            // those of the whole period.
            const Cashbook::Flows flows = paged.flows();
            for (const auto& [got, want] : {std::pair{flows.cashIn, sums.cashIn}, std::pair{flows.cashOut, sums.cashOut},
                                            std::pair{flows.bankIn, sums.bankIn}, std::pair{flows.bankOut, sums.bankOut}})
                EXPECT_NEAR(got, want, 0.001);
            int pages = 0;
            while (!paged.hasEveryPage()) {
                const std::size_t held = paged.entries().size();
                // Reading and appending are separate steps here, where nextCashbookPage does both.
                // The request says where to go on, and appendPage has to receive page.next along
                // with the entries so that the next request starts after them.
                const StatementLoader::CashbookPage page = loader.cashbookPage(paged.pageRequest(), pageSize);
                // A page holds only the filter's entries, as many as the page takes.
                ASSERT_EQ(page.entries.size(), std::min<std::size_t>(pageSize, expected.size() - held));
                paged.appendPage(page.entries, page.next);
                ASSERT_EQ(paged.entries().size(), held + page.entries.size());
                ASSERT_LT(++pages, 1000);
            }
            EXPECT_FALSE(paged.hasEveryEntry()) << "a filter's pages are not every entry of the period";
            ASSERT_EQ(paged.entries().size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(paged.entries()[i].date, expected[i].date) << i;
                EXPECT_EQ(paged.entries()[i].narration, expected[i].narration) << i;
                EXPECT_EQ(paged.entries()[i].counterAccounts, expected[i].counterAccounts) << i;
            }
            for (const CashbookFilter f : all) EXPECT_EQ(paged.count(f), whole.count(f)) << int(f);
            // Paging by a filter narrows the entries only; the opening, closing and period totals
            // remain those of the full period.
            expectSameTotals(paged, whole);
            // Back to every entry: the book pages the period from its first entry again.
            ASSERT_TRUE(paged.pageBy(CashbookFilter::All));
            while (!paged.hasEveryEntry()) loader.nextCashbookPage(paged, pageSize);
            expectSameEntries(paged, whole);
        }
}

// A search pages through the entries that hold its text, in steps that each walk a bounded
// stretch of the period, and ends with exactly the entries the whole read's search finds.
TEST_F(CashbookPages, ASearchPagesThroughTheEntriesTheWholeReadsSearchFinds) {
    fillJournal();
    // Written out of date order, as a restore leaves them.
    post(at(2026, 11, 28, 10, 0), {{&cash(), 35, 0}, {&other(), 0, 35}}, QStringLiteral("manual"),
         QStringLiteral("Chai for ÜNAL"));
    // The escape is the Kelvin sign, which Unicode lowercases to a plain k, so the search for "2
    // kg" must find this narration. Folding only ASCII letters would leave the sign as it is and
    // miss the entry.
    post(at(2026, 11, 3, 8, 0), {{&other(), 12, 0}, {&cash(), 0, 12}}, QStringLiteral("expense"),
         QStringLiteral("Bought 2 \u212Ag tea"));
    post(at(2026, 11, 15, 18, 0), {{&cash(), 90, 0}, {&sales(), 0, 90}}, QStringLiteral("invoice"),
         QStringLiteral("10% off sale"));
    // Renamed since its entries were made: the search knows it by the name the chart gives it now.
    k7q.conn().execute(QStringLiteral("UPDATE accounts SET account_name = 'Godown Rent Paid' WHERE account_id = ?"),
                       {other().accountId});
    const QDateTime from = at(2026, 11, 1), to = at(2026, 11, 30, 8, 0);
    // The whole read comes after the rename, so its counter accounts already bear the new name.
    // Read earlier, it would disagree with the pages about "godown" and "goods sold".
    const Cashbook whole = *loader.cashbook(from, to).value;
    struct Case {
        const char* what;
        QString text;
        bool found;
    };
    // The percent sign and the underscore are wildcards in SQL LIKE and must count as plain
    // characters here: "%" finds the 10% sale, and "_" finds nothing although it would match any
    // text as a wildcard. The found flag describes the search without a filter.
    const std::vector<Case> cases = {
        {"part of a word", QStringLiteral("pos"), true},
        {"another case", QStringLiteral("CaSh SaLe"), true},
        {"spaces around", QStringLiteral("  minute "), true},
        {"a type's label", QStringLiteral("refund"), true},
        {"the label of the other types", QStringLiteral("manual"), true},
        {"a word in the narration and a label", QStringLiteral("sale"), true},
        {"an other account's name", QStringLiteral("revenue"), true},
        {"a renamed account's name", QStringLiteral("godown"), true},
        {"its name before", QStringLiteral("goods sold"), false},
        {"a letter beyond ASCII", QStringLiteral("ünal"), true},
        {"an ASCII text a letter beyond ASCII lowers to", QStringLiteral("2 kg"), true},
        {"a percent sign", QStringLiteral("%"), true},
        {"an underscore", QStringLiteral("_"), false},
        {"no entry", QStringLiteral("zzz"), false},
    };
    for (const Case& c : cases)
        for (const CashbookFilter filter :
             {CashbookFilter::All, CashbookFilter::Receipts, CashbookFilter::Payments, CashbookFilter::Contra})
            for (const int pageSize : {1, 3, 500}) {
                SCOPED_TRACE(::testing::Message() << c.what << ", filter " << int(filter) << ", page " << pageSize);
                const std::vector<CashbookEntry> expected = whole.filtered(filter, c.text);
                // A narrower filter may rightly find nothing: "minute" occurs only in a payment,
                // so under receipts the expected list is empty. The flag is therefore checked only
                // for All, where it also shows that the whole read's own search works.
                if (filter == CashbookFilter::All) {
                    EXPECT_EQ(!expected.empty(), c.found);
                }
                Cashbook paged = *loader.cashbookFirstPage(from, to, pageSize).value;
                ASSERT_TRUE(paged.keepsDays());
                if (paged.hasEveryEntry()) {
                    // A book holding every entry searches what it holds.
                    EXPECT_FALSE(paged.pageBy(filter, c.text));
                    expectSameEntries(paged.filtered(filter, c.text), expected);
                    continue;
                }
                ASSERT_TRUE(paged.pageBy(filter, c.text));
                EXPECT_TRUE(paged.entries().empty());
                int steps = 0;
                // A step may bring no entries at all, because it walks a stretch of the period
                // whether or not the text occurs there. An empty page is not the end, so only
                // hasEveryPage stops the loop and no growth is demanded.
                while (!paged.hasEveryPage()) {
                    const StatementLoader::CashbookPage page = loader.cashbookPage(paged.pageRequest(), pageSize);
                    // One step may return more than a page, up to kSearchStepPages pages, but
                    // never an unbounded number.
                    ASSERT_LE(page.entries.size(), std::size_t(pageSize * StatementLoader::kSearchStepPages));
                    paged.appendPage(page.entries, page.next);
                    ASSERT_LT(++steps, 1000);
                }
                // A text one entry at most holds is answered step by step, not by one read of the
                // period (whose cash and bank entries outnumber a step's when stepping by one).
                if (pageSize == 1 && filter == CashbookFilter::All && expected.size() <= 1) {
                    EXPECT_GT(steps, 1);
                }
                EXPECT_FALSE(paged.hasEveryEntry()) << "a search's pages are not every entry of the period";
                expectSameEntries(paged.entries(), expected);
                // Filtering the held entries again by the same filter and text must drop none, so
                // the loader's search and the book's own search have to agree on what matches.
                expectSameEntries(paged.filtered(filter, c.text), expected);
                expectSameTotals(paged, whole);
                // Back to every entry: the book pages the period from its first entry again.
                ASSERT_TRUE(paged.pageBy(CashbookFilter::All));
                while (!paged.hasEveryEntry()) loader.nextCashbookPage(paged, pageSize);
                expectSameEntries(paged, whole);
            }
}

TEST_F(CashbookPages, ThePeriodicViewsFromTheKeptDaysAreTheWholeReadsToThePaisa) {
    fillJournal();
    // The October entry lies inside the periods that start on 1 October or earlier, but before the
    // one that starts on the 20th, where its 250.55 must show up in the opening bank balance
    // instead.
    post(at(2026, 10, 3, 10, 0), {{&bank(), 250.55, 0}, {&sales(), 0, 250.55}}, QStringLiteral("invoice"),
         QStringLiteral("October card sale"));
    post(at(2026, 12, 2, 10, 0), {{&other(), 19.99, 0}, {&cash(), 0, 19.99}}, QStringLiteral("expense"),
         QStringLiteral("December tea"));
    struct Case {
        const char* what;
        QDateTime from, to;
    };
    // The second case cuts into October, so its first month is a partial one, and it ends on 1
    // December, before the December tea. The last case spans months without entries on both sides
    // of the posted ones.
    const std::vector<Case> cases = {
        {"from a month's first day", at(2026, 10, 1), at(2026, 12, 14, 15, 0)},
        {"from within a month", at(2026, 10, 20), at(2026, 12, 1)},
        {"the financial year", at(2026, 4, 1), at(2027, 3, 31)},
    };
    for (const Case& c : cases)
        for (const SubPeriodMode mode :
             {SubPeriodMode::Monthly, SubPeriodMode::Quarterly, SubPeriodMode::FinancialYear}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", mode " << int(mode));
            const Cashbook whole = *loader.cashbook(c.from, c.to).value;
            // Only three entries are held, so views summed from the held entries would fall far
            // short. The two assertions below make sure that the kept days are there and that the
            // book really is incomplete.
            const Cashbook paged = *loader.cashbookFirstPage(c.from, c.to, 3).value;
            ASSERT_TRUE(paged.keepsDays());
            ASSERT_FALSE(paged.hasEveryEntry());
            const std::vector<CashbookPeriod> a = paged.periods(mode), b = whole.periods(mode);
            ASSERT_EQ(a.size(), b.size());
            // The sum shows that the periods contain entries; without it, two views made up of
            // empty periods would pass as equal.
            int entries = 0;
            for (std::size_t i = 0; i < a.size(); ++i) {
                SCOPED_TRACE(b[i].label.toStdString());
                EXPECT_EQ(a[i].label, b[i].label);
                EXPECT_EQ(a[i].count, b[i].count);
                // Comparing whole paise demands the exact amount to the paisa, yet ignores the
                // tiny differences that come from adding doubles in another order.
                EXPECT_EQ(
                    std::vector<qint64>({paiseOf(a[i].openingCash), paiseOf(a[i].openingBank), paiseOf(a[i].cashIn),
                                         paiseOf(a[i].cashOut), paiseOf(a[i].bankIn), paiseOf(a[i].bankOut)}),
                    std::vector<qint64>({paiseOf(b[i].openingCash), paiseOf(b[i].openingBank), paiseOf(b[i].cashIn),
                                         paiseOf(b[i].cashOut), paiseOf(b[i].bankIn), paiseOf(b[i].bankOut)}));
                entries += b[i].count;
            }
            EXPECT_GT(entries, 0);
        }
}

// The kept kinds follow every writer of the journal and the chart, and the repair mends them.
TEST_F(CashbookPages, TheKeptKindsAreTheirFullStatementAfterEveryKindOfWriteAndAfterTheRepair) {
    fillJournal();
    CashbookKindsDao kinds(k7q.app);
    // Two checks run at once: the kept days of one vendor against days computed from the journal
    // for October to December, and the store's own comparison through agreeWithJournal. The first
    // reports its own failure, the second is returned to the caller.
    const auto agrees = [&] {
        EXPECT_EQ(kinds.days(kVendor, 20261001, 20261231), kinds.journalDays(kVendor, 20261001, 20261231));
        return kinds.agreeWithJournal();
    };
    ASSERT_TRUE(agrees());
    // Two empty lists would be equal as well, so this proves that the store has days to compare.
    ASSERT_FALSE(kinds.days(kVendor, 20261101, 20261130).empty());
    const JournalEntry moved = post(at(2026, 11, 9, 10, 0), {{&cash(), 300, 0}, {&sales(), 0, 300}},
                                    QStringLiteral("invoice"), QStringLiteral("Moved about"));
    struct Write {
        const char* what;
        QString sql;
        SqlParams params;
    };
    // The writes build on each other and their order matters. The entry moves from cash to the
    // bank, becomes 310.25, gains a cash line of 10 that makes it touch both accounts, and goes
    // from 9 to 29 November, since 86400000 milliseconds are one day. Removing that line undoes
    // the mix, and recoding the account affects every entry on it.
    const std::vector<Write> writes = {
        {"a line moved to the bank",
         QStringLiteral("UPDATE journal_entry_lines SET account_id = ? WHERE entry_id = ? "
                        "AND account_id = ?"),
         {bank().accountId, moved.entryId, cash().accountId}},
        {"an amount changed",
         QStringLiteral("UPDATE journal_entry_lines SET debit_amount = 310.25 WHERE entry_id = ? "
                        "AND debit_amount > 0"),
         {moved.entryId}},
        {"a contra line added",
         QStringLiteral("INSERT INTO journal_entry_lines (line_id, entry_id, vendor_id, account_id, "
                        "debit_amount, credit_amount, sort_order) VALUES ('x-L9', ?, ?, ?, 0, 10, 9)"),
         {moved.entryId, kVendor, cash().accountId}},
        {"the entry redated",
         QStringLiteral("UPDATE journal_entries SET entry_date = entry_date + 86400000 * 20 WHERE "
                        "entry_id = ?"),
         {moved.entryId}},
        {"a line deleted", QStringLiteral("DELETE FROM journal_entry_lines WHERE line_id = 'x-L9'"), {}},
        {"the cash account recoded",
         QStringLiteral("UPDATE accounts SET account_code = '1001X' WHERE account_id = ?"),
         {cash().accountId}},
        {"the cash account coded again",
         QStringLiteral("UPDATE accounts SET account_code = '1001' WHERE account_id = ?"),
         {cash().accountId}},
        {"the entry deleted",
         QStringLiteral("UPDATE journal_entries SET is_deleted = 1 WHERE entry_id = ?"),
         {moved.entryId}},
        {"the entry brought back",
         QStringLiteral("UPDATE journal_entries SET is_deleted = 0 WHERE entry_id = ?"),
         {moved.entryId}},
        {"the entry removed", QStringLiteral("DELETE FROM journal_entries WHERE entry_id = ?"), {moved.entryId}},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        // The statements go straight to the database and pass no service, so only the triggers can
        // bring the kept kinds up to date.
        k7q.conn().execute(w.sql, w.params);
        EXPECT_TRUE(agrees());
    }
    // Drifted stores, as a file written without the triggers would hold them, are summed again.
    for (const char* drift :
         {"UPDATE cashbook_days SET entries = entries + 1", "DELETE FROM cashbook_entry_kinds WHERE "
                                                            "kind = 1"}) {
        SCOPED_TRACE(drift);
        // Without the trigger that would follow the deletion up into the days.
        k7q.conn().executeScript(QStringLiteral("DROP TRIGGER cashbook_kinds_day_remove;") +
                                 QString::fromLatin1(drift));
        EXPECT_FALSE(kinds.agreeWithJournal());
        // The rebuild mends the rows while the trigger is still missing. The trigger itself comes
        // back with the reopening below, and the next round depends on that, because DROP TRIGGER
        // fails when there is none to drop.
        kinds.rebuild();
        EXPECT_TRUE(agrees());
        reopened(k7q.conn());
        EXPECT_EQ(k7q.conn()
                      .queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                                  "'cashbook_kinds_day_remove'"))
                      .integer(),
                  1);
    }
}

// A file that updates has its journal before the store: the store is summed from it in one pass,
// each entry by its own vendor's cash and bank only, a line on another vendor's counting for neither.
TEST_F(CashbookPages, AStoreSummedFromAWholeJournalOfTwoVendorsIsItsFullStatement) {
    fillJournal();
    // The entry starts without any cash or bank line. Its debit line is moved to the other
    // vendor's cash below, so a sum that looked at the account code without comparing vendors
    // would wrongly count 80.
    const JournalEntry crossed = post(at(2026, 11, 12, 9, 0), {{&other(), 80, 0}, {&sales(), 0, 80}},
                                      QStringLiteral("manual"), QStringLiteral("On the other shop's cash"));
    k7q.conn().executeScript(QStringLiteral(
        "INSERT INTO accounts (account_id, vendor_id, account_code, account_name) VALUES "
        "('V2-cash', 'V2', '1001', 'Cash'), ('V2-bank', 'V2', '1002', 'Bank');"
        "INSERT INTO journal_entries (entry_id, vendor_id, entry_date) VALUES ('V2-1', 'V2', 1794000000000), "
        "('V2-2', 'V2', 1794100000000);"
        "INSERT INTO journal_entry_lines (line_id, entry_id, vendor_id, account_id, debit_amount, credit_amount) "
        "VALUES ('V2-1a', 'V2-1', 'V2', 'V2-cash', 12.5, 0), ('V2-1b', 'V2-1', 'V2', 'V2-bank', 0, 12.5), "
        "('V2-2a', 'V2-2', 'V2', 'V2-bank', 0, 7.25);"));
    k7q.conn().execute(QStringLiteral("UPDATE journal_entry_lines SET account_id = 'V2-cash' WHERE entry_id = ? "
                                      "AND debit_amount > 0"),
                       {crossed.entryId});
    // Dropping both tables leaves a journal without its store, and the reopening has to create and
    // fill it from the rows already there. The foreign line must be in place before this, or the
    // fill would not meet it.
    k7q.conn().executeScript(QStringLiteral("DROP TABLE cashbook_entry_kinds; DROP TABLE cashbook_days;"));
    reopened(k7q.conn());
    CashbookKindsDao kinds(k7q.app);
    EXPECT_TRUE(kinds.agreeWithJournal());
    EXPECT_EQ(kinds.days(kVendor, 20261001, 20261231), kinds.journalDays(kVendor, 20261001, 20261231));
    // The subquery sorts the rows before they are joined. V2-1 puts 12.50 into cash and takes it
    // from the bank, giving 3:1250:1250; V2-2 only takes 7.25 from the bank, giving 2:0:725 with
    // no cash.
    EXPECT_EQ(k7q.conn()
                  .queryScalar(QStringLiteral("SELECT group_concat(kind || ':' || cash_dr_paise || ':' || "
                                              "bank_cr_paise, ' ') FROM (SELECT * FROM cashbook_entry_kinds WHERE "
                                              "vendor_id = 'V2' ORDER BY entry_row)"))
                  .toText(),
              QStringLiteral("3:1250:1250 2:0:725"));
    // The crossed entry must have no row at all, not a row of zeros, since a row would still add
    // to the count of its day.
    EXPECT_EQ(k7q.conn()
                  .queryScalar(QStringLiteral("SELECT count(*) FROM cashbook_entry_kinds WHERE entry_row = (SELECT id "
                                              "FROM journal_entries WHERE entry_id = ?)"),
                               {crossed.entryId})
                  .integer(),
              0);
    // What is written after the fill still reaches the days through their triggers.
    post(at(2026, 11, 12, 10, 0), {{&cash(), 45, 0}, {&sales(), 0, 45}}, QStringLiteral("invoice"),
         QStringLiteral("After the fill"));
    // The sale of 45 was posted after the fill, so agreement here shows that reopening also
    // restored the triggers and not just the sums.
    EXPECT_TRUE(kinds.agreeWithJournal());
}

} // namespace
} // namespace books_test
