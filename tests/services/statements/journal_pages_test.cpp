// The journal read page by page against the journal read whole: the same entries, each with the
// same lines, in the same order, and the period's debits and credits from the running totals equal
// to the sums of the whole read's lines.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "../books/books_fixture.h"
#include "database/report_reads.h"
#include "database/core/row_view.h"
#include "database/daos/journal_type_days_dao.h"
#include "database/daos/journal_type_months.h"
#include "support/change_set_fixture.h"
#include "support/store_opening.h"

namespace books_test {
namespace {

// The moment is in the local time zone, as are the days and months the tests compare. Hour, minute
// and second default to zero, so at(2026, 12, 1) is the first instant of December and no longer
// belongs to November.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, min, s)); }
// The last millisecond of a day, as the journal's periods end.
QDateTime endOf(int y, int m, int d) { return QDate(y, m, d).addDays(1).startOfDay().addMSecs(-1); }
// The local date folded into one sortable number, the form the kept days use as their key: 5
// November 2026 gives 20260000 + 1100 + 5 = 20261105. Dividing such a key by 100 gives the month,
// 202611, which the kept months' queries rely on.
qint64 dayKeyOf(const QDateTime& t) {
    const QDate d = t.date();
    return qint64(d.year()) * 10000 + d.month() * 100 + d.day();
}
// Rounds to the nearest paisa instead of cutting off, because a decimal amount is rarely exact in
// a double: 4.35 * 100 comes out a hair under 435, and a plain cast would make it 434. Tests that
// claim equality to the paisa compare these integers and need no tolerance.
qint64 paiseOf(double amount) { return qint64(std::llround(amount * 100)); }

// Posts through the accounting service and changes rows through the raw connection, so the same
// journal can be written both ways and then read back by each of the service's readers.
class JournalPages : public BooksTest {
protected:
    // The clock stands at 14 December 2026, so November is a past month and December the current
    // one; the test of the kept months depends on that. The accounts are loaded in the order of
    // the codes, and that order is what the small numbers in the posted lines mean: 0 is 1001, 2
    // is 3001, 4 is 5001. Reordering the codes would change every posting in the tests.
    void SetUp() override {
        BooksTest::SetUp();
        k7q.clock.set(at(2026, 12, 14, 15, 0));
        for (const char* code : {"1001", "1002", "3001", "4001", "5001"})
            accounts.push_back(*k7q.accounting.getAccountByCode(QString::fromLatin1(code)));
    }

    // Each tuple is an index into accounts, a debit and a credit. The stored entry is handed back
    // because its entryId is what the later SQL statements use to withdraw, strip or change
    // exactly that entry.
    JournalEntry post(const QDateTime& date, const std::vector<std::tuple<int, double, double>>& lines,
                      const QString& type, const QString& narration) {
        std::vector<JournalEntryLine> made;
        for (const auto& [account, debit, credit] : lines) {
            JournalEntryLine l(date);
            l.accountId = accounts[std::size_t(account)].accountId;
            l.debitAmount = debit;
            l.creditAmount = credit;
            made.push_back(l);
        }
        return k7q.accounting.createJournalEntry(date, made, narration, type);
    }

    // More entries than the pages below hold: every type, two to four lines, several sharing one
    // instant (the row id orders them), one withdrawn, one whose lines were taken away, and entries
    // just before the period, at its last minute and just after it.
    void fillJournal() {
        post(at(2026, 10, 31, 23, 59), {{0, 1500, 0}, {2, 0, 1500}}, QStringLiteral("manual"), QStringLiteral("Before"));
        // The loop below picks a type by i % 6, so each type comes round about nine times. The
        // type "wage" is deliberately absent from this list: tests ask for it to see what a type
        // without entries gives.
        const QStringList types = {QStringLiteral("invoice"), QStringLiteral("expense"), QStringLiteral("contra"),
                                   QStringLiteral("purchase"), QStringLiteral("salesReturn"), QStringLiteral("manual")};
        // Every ninth entry from i = 8 on (8, 17, 26, 35 and 44) lands on 20 November at noon,
        // which makes five at one moment. The others take day 1 + i % 29, so from i = 29 the days
        // start again at the 1st and a higher row id may carry an earlier date; an order by row id
        // alone would not pass.
        for (int i = 0; i < 52; ++i) {
            const QDateTime when = i % 9 == 8 ? at(2026, 11, 20, 12, 0) : at(2026, 11, 1 + i % 29, 8 + i % 11, (i * 7) % 60);
            const double amount = 100 + i * 13.37;
            const QString narration = QStringLiteral("Entry %1").arg(i);
            // Every fourth entry has four lines, and both shapes balance. For i = 3 the amount is
            // 140.11: debits are 60 + 140.11 and credits 40 + 160.11, both 200.11. In the two-line
            // shape i % 5 and (i + 2) % 5 never name the same account.
            if (i % 4 == 3)
                post(when, {{0, 60, 0}, {1, amount, 0}, {4, 0, 40}, {3, 0, amount + 20}}, types[i % 6], narration);
            else
                post(when, {{i % 5, amount, 0}, {(i + 2) % 5, 0, amount}}, types[i % 6], narration);
        }
        const JournalEntry gone = post(at(2026, 11, 5), {{0, 999, 0}, {3, 0, 999}}, QStringLiteral("invoice"),
                                       QStringLiteral("Withdrawn"));
        // The row and its lines stay in the tables and only the flag changes, so a reader that
        // forgets the flag would show 999 too much on each side and one invoice too many.
        k7q.conn().execute(QStringLiteral("UPDATE journal_entries SET is_deleted = 1 WHERE entry_id = ?"), {gone.entryId});
        const JournalEntry bare = post(at(2026, 11, 7, 10, 0), {{0, 5, 0}, {3, 0, 5}}, QStringLiteral("manual"),
                                       QStringLiteral("Bare"));
        // The opposite case: the entry's row stays but has nothing to join to. A reader that
        // reaches entries through their lines would treat it differently from one that starts at
        // the entries.
        k7q.conn().execute(QStringLiteral("DELETE FROM journal_entry_lines WHERE entry_id = ?"), {bare.entryId});
        // These two sit on either side of the month's edge. 23:59 on the 30th is inside a November
        // that ends at 23:59:59 but outside one cut at that day's midnight, while the next entry
        // falls on the very first instant of December.
        post(at(2026, 11, 30, 23, 59), {{4, 70, 0}, {0, 0, 70}}, QStringLiteral("expense"), QStringLiteral("Last minute"));
        post(at(2026, 12, 1), {{0, 5000, 0}, {2, 0, 5000}}, QStringLiteral("manual"), QStringLiteral("After"));
    }

    // Two entries are compared by their whole serialised form, lines included and in order, so one
    // comparison covers every field that toJson writes and a failure prints both entries in full.
    static QByteArray asText(const JournalEntry& e) { return e.toJson().toJson(); }

    std::vector<Account> accounts;
};

// The whole read is the yardstick. Each page size walks the range from the start, handing the mark
// of one page to the next, and the pages laid end to end must equal that read entry for entry.
TEST_F(JournalPages, PageByPageGivesTheWholeReadsEntriesInItsOrder) {
    fillJournal();
    struct Range {
        const char* what;
        QDateTime from, to;
    };
    // The second range ends exactly on the noon that five entries share, so the edge of the range
    // and a tie in the dates meet. The empty month checks that a walk with nothing to find ends
    // after its first page.
    const std::vector<Range> ranges = {
        {"the month", at(2026, 11, 1), at(2026, 11, 30, 23, 59, 59)},
        {"ending inside a day", at(2026, 11, 1), at(2026, 11, 20, 12, 0)},
        {"an empty month", at(2026, 6, 1), at(2026, 6, 30)},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.what);
        const std::vector<JournalEntry> whole = k7q.accounting.getJournalEntriesBetween(r.from, r.to);
        // A size of 1 puts a page edge between every two entries, also between those of one
        // moment, where only the row id can tell where to go on. 40 leaves a short last page and
        // 500 holds everything at once.
        for (const int pageSize : {1, 7, 40, 500}) {
            SCOPED_TRACE(pageSize);
            std::vector<JournalEntry> paged;
            std::optional<AccountingService::EntryMark> after;
            int pages = 0;
            // The first round runs with no mark, which means from the start of the range. The body
            // has to run at least once, since the empty month also has a page to be read.
            do {
                AccountingService::EntryPage page = k7q.accounting.getJournalEntriesPage(r.from, r.to, after, pageSize);
                ASSERT_LE(page.entries.size(), std::size_t(pageSize));
                // A page that says more follow is full.
                if (page.next) {
                    ASSERT_EQ(page.entries.size(), std::size_t(pageSize));
                }
                for (JournalEntry& e : page.entries) paged.push_back(std::move(e));
                after = page.next;
                // A mark that does not move forward would repeat the same page without end; the
                // limit turns that into a failure.
                ASSERT_LT(++pages, 1000);
            } while (after);
            ASSERT_EQ(paged.size(), whole.size());
            for (std::size_t i = 0; i < whole.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(asText(paged[i]), asText(whole[i]));
            }
        }
    }
    // With fewer than 41 entries the page of 40 would never need a second one, and the comparison
    // above would pass without having tested a mark at that size.
    ASSERT_GT(k7q.accounting.getJournalEntriesBetween(at(2026, 11, 1), at(2026, 11, 30, 23, 59)).size(), 40u)
        << "the journal must outgrow the pages above";
}

// Here a mark is a moment and not a single row. That is why a page has to take in all entries of
// its last moment even when this makes it longer than asked for: whatever it left behind at that
// moment would be skipped by the next page.
TEST_F(JournalPages, NewestFirstPagesEndOnWholeMomentsAndGiveTheWholeReadTurned) {
    fillJournal();
    const QDateTime from = at(2026, 11, 1), to = at(2026, 11, 30, 23, 59, 59);
    std::vector<JournalEntry> turned = k7q.accounting.getJournalEntriesBetween(from, to);
    // Newest first, the entries of one moment in the whole read's order.
    std::stable_sort(turned.begin(), turned.end(),
                     [](const JournalEntry& a, const JournalEntry& b) { return a.entryDate > b.entryDate; });
    for (const int pageSize : {1, 4, 500}) {
        SCOPED_TRACE(pageSize);
        std::vector<JournalEntry> paged;
        std::optional<AccountingService::EntryMark> after;
        int pages = 0;
        do {
            AccountingService::EntryPage page = k7q.accounting.getJournalEntriesNewestPage(from, to, after, pageSize);
            // The range is known to hold entries, so an empty page could only come from a mark
            // given out when nothing was left to follow it.
            ASSERT_FALSE(page.entries.empty());
            // A page holds at least its size unless it is the last, and never splits a moment.
            if (page.next) {
                // At least, and not exactly: with a page size of 1, the page that reaches noon on
                // 20 November must carry all five entries of that moment.
                ASSERT_GE(page.entries.size(), std::size_t(pageSize));
                EXPECT_EQ(page.next->entryDateMs, page.entries.back().entryDate.toMSecsSinceEpoch());
            }
            if (!paged.empty()) {
                // Strictly earlier, not earlier or equal. Equal dates on both sides of a page edge
                // would mean that a moment had been split between two pages.
                EXPECT_LT(page.entries.front().entryDate, paged.back().entryDate);
            }
            for (JournalEntry& e : page.entries) paged.push_back(std::move(e));
            after = page.next;
            ASSERT_LT(++pages, 1000);
        } while (after);
        ASSERT_EQ(paged.size(), turned.size());
        for (std::size_t i = 0; i < turned.size(); ++i) EXPECT_EQ(asText(paged[i]), asText(turned[i])) << i;
    }
    // The summary counts every type of the period and sums its lines as the whole read does.
    const AccountingService::JournalSummary summary = k7q.accounting.getJournalSummary(from, to);
    EXPECT_EQ(summary.entries, int(turned.size()));
    std::map<QString, int> types;
    for (const JournalEntry& e : turned) ++types[e.referenceType];
    // The lookup by at throws when the summary lacks a type, so a missing type fails here. A type
    // too many does not show in this loop and is caught by comparing the sizes after it.
    for (const auto& [type, count] : types) EXPECT_EQ(summary.byType.at(type).count, count) << type.toStdString();
    EXPECT_EQ(summary.byType.size(), types.size());
}

// A newest-first page costs its own entries: the rows the engine visits for the year's first page
// are the same whether the year holds a handful of older entries or hundreds, of the page's type
// or of others. Counted in engine steps on the connection the service reads through.
TEST_F(JournalPages, ANewestPageVisitsTheSameRowsHoweverManyOlderEntriesTheRangeHolds) {
    // Seven of each kind, on 8 to 14 December, is more than the page of five, so both readers can
    // fill their first page from these alone and still have something left. The older entries
    // added later cannot change what the page holds.
    for (int i = 0; i < 7; ++i) {
        post(at(2026, 12, 8 + i, 10, i), {{4, 40.0 + i, 0}, {0, 0, 40.0 + i}}, QStringLiteral("expense"),
             QStringLiteral("Recent expense %1").arg(i));
        post(at(2026, 12, 8 + i, 11, i), {{0, 90.5 + i, 0}, {3, 0, 90.5 + i}}, QStringLiteral("invoice"),
             QStringLiteral("Recent bill %1").arg(i));
    }
    const QDateTime from = at(2026, 4, 1), to = endOf(2027, 3, 31);
    constexpr int kPage = 5;
    struct Reader {
        const char* what;
        std::function<AccountingService::EntryPage()> read;
    };
    // Both readers ask for the newest page without a mark. The first has to pass over the bills
    // that lie between the expenses; the second takes every entry as it comes.
    const std::vector<Reader> readers = {
        {"one type's", [&] { return k7q.accounting.getJournalTypePage(QStringLiteral("expense"), from, to, {}, true, kPage); }},
        {"every type's", [&] { return k7q.accounting.getJournalEntriesNewestPage(from, to, {}, kPage); }},
    };
    // Reads the step counter before and after each reader and keeps the difference with the ids of
    // the page. The ids matter as much as the count, since a cheaper read that returned other
    // entries would prove nothing.
    const auto measure = [&] {
        std::vector<std::pair<quint64, QStringList>> out;
        const ReportReads reads;
        Database& db = k7q.conn();
        for (const Reader& r : readers) {
            const quint64 before = db.stepsRun();
            const AccountingService::EntryPage page = r.read();
            QStringList ids;
            for (const JournalEntry& e : page.entries) ids << e.entryId;
            // A following page must exist in both measurements. Without one the reader would have
            // run to the end of the range, and its cost would be that of the range and not of the
            // page.
            EXPECT_TRUE(page.next) << r.what;
            out.push_back({db.stepsRun() - before, ids});
        }
        return out;
    };
    // This has to be measured before the loop below runs, as it is the baseline with few entries
    // in the year.
    const auto few = measure();
    // The months run from April to November and the days only to the 28th, so every date is valid
    // and earlier than the recent entries. One in three is a purchase: 54 purchases and 106
    // expenses, which gives the typed reader many older rows of its own type as well as rows of
    // another.
    for (int i = 0; i < 160; ++i)
        post(at(2026, 4 + i % 8, 1 + i % 28, 9, i % 60), {{4, 10.0 + i, 0}, {1, 0, 10.0 + i}},
             i % 3 ? QStringLiteral("expense") : QStringLiteral("purchase"), QStringLiteral("Older %1").arg(i));
    const auto many = measure();
    for (std::size_t i = 0; i < readers.size(); ++i) {
        SCOPED_TRACE(readers[i].what);
        EXPECT_EQ(few[i].second.size(), std::size_t(kPage));
        EXPECT_EQ(many[i].second, few[i].second);
        // A step or two may differ with the index's shape; a walk over even a tenth of the older
        // entries would take hundreds more.
        EXPECT_GT(few[i].first, 0u);
        EXPECT_LE(many[i].first, few[i].first + 16);
    }
}

// Adds up every line of the whole read and compares the two sums with the totals the service gives
// for the same bounds.
TEST_F(JournalPages, ThePeriodsDebitsAndCreditsEqualTheWholeReadsLines) {
    fillJournal();
    struct Range {
        const char* what;
        QDateTime from, to;
    };
    // The second range cuts days at both ends. On 3 November the entry of 10:14 (i = 2) is out and
    // the one of 17:37 (i = 31) is in; on the 20th the entries of 12:36 and 16:13 are out. Totals
    // taken for whole days would be wrong at either edge.
    const std::vector<Range> ranges = {
        {"the month", at(2026, 11, 1), at(2026, 11, 30, 23, 59, 59)},
        {"from and to inside days", at(2026, 11, 3, 12, 30), at(2026, 11, 20, 12, 0)},
        {"over two months", at(2026, 10, 1), at(2026, 12, 31)},
        {"an empty month", at(2026, 6, 1), at(2026, 6, 30)},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.what);
        double debit = 0, credit = 0;
        for (const JournalEntry& e : k7q.accounting.getJournalEntriesBetween(r.from, r.to))
            for (const JournalEntryLine& l : e.lines) {
                debit += l.debitAmount;
                credit += l.creditAmount;
            }
        const auto [keptDebit, keptCredit] = k7q.accounting.getJournalTotals(r.from, r.to);
        // The two sides may add the same doubles in a different order, so the last bits can
        // differ. The tolerance is a tenth of a paisa, too narrow to hide a single missing paisa.
        EXPECT_NEAR(keptDebit, debit, 0.001);
        EXPECT_NEAR(keptCredit, credit, 0.001);
    }
}


// Checks the reader for a single type against the whole read filtered in memory, in both
// directions. The type "wage" is never posted, so its expected list is empty and its first page
// must carry no mark.
TEST_F(JournalPages, EachTypePagedInEitherOrderIsTheWholeReadFilteredAndSorted) {
    fillJournal();
    struct Range {
        const char* what;
        QDateTime from, to;
    };
    const std::vector<Range> ranges = {
        {"the month", at(2026, 11, 1), endOf(2026, 11, 30)},
        {"ending inside a day", at(2026, 11, 1), at(2026, 11, 20, 12, 0)},
        {"over three months", at(2026, 10, 1), endOf(2026, 12, 31)},
    };
    std::size_t listed = 0;
    for (const Range& r : ranges)
        for (const QString& type : {QStringLiteral("invoice"), QStringLiteral("manual"), QStringLiteral("purchase"),
                                   QStringLiteral("wage")})
            for (const bool newestFirst : {false, true}) {
                SCOPED_TRACE(::testing::Message() << r.what << ", " << type.toStdString() << ", newest first "
                                                  << newestFirst);
                std::vector<JournalEntry> expected;
                // The whole read is made anew for each combination because the matching entries
                // are moved out of it.
                for (JournalEntry& e : k7q.accounting.getJournalEntriesBetween(r.from, r.to))
                    if (e.referenceType == type) expected.push_back(std::move(e));
                // The whole read already runs oldest first, so only the other direction needs a
                // sort, and a stable one keeps the row id order within a moment.
                if (newestFirst)
                    std::stable_sort(expected.begin(), expected.end(), [](const JournalEntry& a, const JournalEntry& b) {
                        return a.entryDate > b.entryDate;
                    });
                listed += expected.size();
                for (const int pageSize : {1, 3, 100}) {
                    SCOPED_TRACE(pageSize);
                    std::vector<JournalEntry> paged;
                    std::optional<AccountingService::EntryMark> after;
                    int pages = 0;
                    do {
                        AccountingService::EntryPage page =
                            k7q.accounting.getJournalTypePage(type, r.from, r.to, after, newestFirst, pageSize);
                        if (page.next) {
                            ASSERT_GE(page.entries.size(), std::size_t(pageSize));
                        }
                        for (JournalEntry& e : page.entries) paged.push_back(std::move(e));
                        after = page.next;
                        ASSERT_LT(++pages, 1000);
                    } while (after);
                    ASSERT_EQ(paged.size(), expected.size());
                    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(asText(paged[i]), asText(expected[i])) << i;
                }
            }
    // Guards against a test that passes on empty lists. The month alone has 9 invoices, at least 8
    // manual entries and 9 purchases, and both directions count, so 52 is the least it adds.
    EXPECT_GT(listed, 40u) << "the types must outgrow the pages above";
}

// The yardstick is the in-memory test, matches, run over the whole read; it is given the query in
// lower case. An empty type stands for every type, so search and type filter are checked apart and
// together.
TEST_F(JournalPages, ASearchPagedInEitherOrderIsTheWholeReadFilteredToTheRangesEdges) {
    fillJournal();
    struct Range {
        const char* what;
        QDateTime from, to;
    };
    const std::vector<Range> ranges = {
        {"the month", at(2026, 11, 1), endOf(2026, 11, 30)},
        {"ending inside a day", at(2026, 11, 1), at(2026, 11, 20, 12, 0)},
        {"over three months", at(2026, 10, 1), endOf(2026, 12, 31)},
    };
    // Partial words over many entries, one withdrawn (never found), one without lines, one at the
    // month's last minute and those just outside it, and a type's name.
    const char* queries[] = {"entry 1", "ENTRY 4", "withdrawn", "bare", "last minute", "before", "after", "sales"};
    std::size_t listed = 0;
    for (const Range& r : ranges)
        for (const char* q : queries)
            for (const QString& type : {QString(), QStringLiteral("invoice"), QStringLiteral("manual")})
                for (const bool newestFirst : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << r.what << ", " << q << ", type " << type.toStdString()
                                                      << ", newest first " << newestFirst);
                    const QString query = QString::fromLatin1(q);
                    std::vector<JournalEntry> expected;
                    for (JournalEntry& e : k7q.accounting.getJournalEntriesBetween(r.from, r.to))
                        if ((type.isEmpty() || e.referenceType == type) && e.matches(query.toLower()))
                            expected.push_back(std::move(e));
                    if (newestFirst)
                        std::stable_sort(expected.begin(), expected.end(),
                                         [](const JournalEntry& a, const JournalEntry& b) {
                                             return a.entryDate > b.entryDate;
                                         });
                    listed += expected.size();
                    // The second number limits how far one page may look, apart from how many
                    // entries it may return. A page can therefore stop short, or find nothing, and
                    // still carry a mark. For this reason the loop asks only that the pages add
                    // up, not that a page with a mark is full.
                    for (const auto& [pageSize, scan] : {std::pair(1, 1), std::pair(3, 7), std::pair(100, 2000)}) {
                        SCOPED_TRACE(::testing::Message() << "pages of " << pageSize << " through " << scan);
                        std::vector<JournalEntry> paged;
                        std::optional<AccountingService::EntryMark> after;
                        int pages = 0;
                        do {
                            AccountingService::EntryPage page = k7q.accounting.getJournalSearchPage(
                                type, query, r.from, r.to, after, newestFirst, pageSize, scan);
                            for (JournalEntry& e : page.entries) paged.push_back(std::move(e));
                            after = page.next;
                            ASSERT_LT(++pages, 1000);
                        } while (after);
                        ASSERT_EQ(paged.size(), expected.size());
                        for (std::size_t i = 0; i < expected.size(); ++i)
                            EXPECT_EQ(asText(paged[i]), asText(expected[i])) << i;
                    }
                }
    EXPECT_GT(listed, 40u) << "the searches must outgrow the pages above";
}

// Where the engine's test and the in-memory one part: a word inside another, letter case, letters
// LIKE does not fold, a reference, an account's name on a line; and pages whose last candidate
// shares its moment with others, so a page or a stretch ends inside that moment.
TEST_F(JournalPages, ASearchFindsWhatTheInMemoryTestFindsWhereverTheEngineCannotTell) {
    // Differs from post in that it also writes the account's name on each line and can set a
    // reference, because the search is expected to find text in both. The amount is always 250, so
    // only the texts tell the entries apart.
    const auto named = [&](const QDateTime& when, int debited, int credited, const QString& narration,
                           const QString& type, const std::optional<QString>& reference = std::nullopt) {
        std::vector<JournalEntryLine> made;
        for (const auto& [account, debit, credit] : {std::tuple(debited, 250.0, 0.0), std::tuple(credited, 0.0, 250.0)}) {
            JournalEntryLine l(when);
            l.accountId = accounts[std::size_t(account)].accountId;
            l.accountName = accounts[std::size_t(account)].accountName;
            l.debitAmount = debit;
            l.creditAmount = credit;
            made.push_back(l);
        }
        k7q.accounting.createJournalEntry(when, made, narration, type, reference);
    };
    const QDateTime crowded = at(2026, 11, 18, 11, 0);
    named(at(2026, 11, 2, 9, 0), 0, 3, QStringLiteral("Payment received"), QStringLiteral("invoice"));
    named(at(2026, 11, 3, 9, 0), 1, 2, QStringLiteral("Prepayment of rent"), QStringLiteral("expense"));
    named(at(2026, 11, 4, 9, 0), 0, 3, QStringLiteral("PAYMENT REFUND"), QStringLiteral("manual"));
    // LIKE in SQLite folds only the ASCII letters, so to the engine Ç and ç are different letters,
    // while toLower on a QString makes them equal. An answer taken from LIKE alone would miss this
    // entry.
    named(at(2026, 11, 5, 9, 0), 1, 3, QStringLiteral("Rückzahlung Çelik"), QStringLiteral("manual"));
    // The sign U+212A looks like a K and its Unicode lower case is the plain k, so in memory the
    // text reads "5 kg rice". The entry after it, with "kilo", is the near miss that a search for
    // "kg" must leave out.
    named(at(2026, 11, 6, 9, 0), 4, 0, QString::fromUtf8("5 \u212AG rice"), QStringLiteral("purchase"));
    named(at(2026, 11, 7, 9, 0), 4, 0, QStringLiteral("5 kilo rice"), QStringLiteral("purchase"));
    named(at(2026, 11, 8, 9, 0), 0, 3, QStringLiteral("Counter sale"), QStringLiteral("invoice"),
          QStringLiteral("INV-2026-0042"));
    named(at(2026, 11, 9, 9, 0), 4, 1, QStringLiteral("Stock bought"), QStringLiteral("purchase"));
    // Five at one moment, payments and others interleaved by row id, between single ones.
    for (int i = 0; i < 5; ++i)
        named(crowded, 0, 3, i % 2 ? QStringLiteral("Cash payment %1").arg(i) : QStringLiteral("Cash sale %1").arg(i),
              QStringLiteral("invoice"));
    // Posted after the crowded moment, the later date first, so the row ids of these two run
    // against their dates. A reader that goes on by row id alone would misplace them.
    named(at(2026, 11, 19, 9, 0), 0, 3, QStringLiteral("payment late"), QStringLiteral("invoice"));
    named(at(2026, 11, 17, 9, 0), 0, 3, QStringLiteral("payment early"), QStringLiteral("invoice"));

    const QDateTime from = at(2026, 11, 1), to = endOf(2026, 11, 30);
    // The number found is fixed by hand, so a fault shared by the search and the in-memory test
    // cannot pass unseen. For "payment" the seven are five entries on days of their own and, at
    // the crowded moment, those with i = 1 and i = 3. For "goods sold" they are the three entries
    // that debit account 5001.
    const struct {
        const char* query;
        std::size_t found;
        const char* why;
    } cases[] = {
        {"payment", 7, "at a word's start, inside a word, in capitals, and three at one moment"},
        {"PayMent", 7, "the query's own case"},
        {"ÇELIK", 1, "a letter the engine does not fold: every entry is a candidate"},
        {"kg", 1, "the Kelvin sign, whose lower case is a plain k the engine cannot see"},
        {"0042", 1, "a reference id"},
        {"goods sold", 3, "an account's name on a line, not in the narration"},
        {"nowhere", 0, "nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.query << ": " << c.why);
        const QString query = QString::fromUtf8(c.query);
        std::vector<JournalEntry> expected;
        for (JournalEntry& e : k7q.accounting.getJournalEntriesBetween(from, to))
            if (e.matches(query.toLower())) expected.push_back(std::move(e));
        ASSERT_EQ(expected.size(), c.found);
        for (const bool newestFirst : {false, true}) {
            // Rebuilt from expected in each direction, so the order made for newest first does not
            // leak into another round.
            std::vector<QByteArray> wanted;
            for (const JournalEntry& e : expected) wanted.push_back(asText(e));
            if (newestFirst) {
                // The texts alone carry no date that could be sorted on, so each is paired with
                // its entry's date for the sort and then unpacked again.
                std::vector<std::pair<QDateTime, QByteArray>> dated;
                for (std::size_t i = 0; i < expected.size(); ++i) dated.emplace_back(expected[i].entryDate, wanted[i]);
                std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
                wanted.clear();
                for (auto& d : dated) wanted.push_back(d.second);
            }
            // The pairs make a page end for either reason: the page is full, or the limit on
            // looking is reached. This test posts fifteen entries, so a limit of 14 stops just
            // before the last of them, and the small limits stop within the five of the crowded
            // moment.
            for (const auto& [pageSize, scan] : {std::pair(1, 1), std::pair(2, 3), std::pair(2, 14), std::pair(4, 5),
                                                 std::pair(100, 2000)}) {
                SCOPED_TRACE(::testing::Message() << "newest first " << newestFirst << ", pages of " << pageSize
                                                  << " through " << scan);
                std::vector<QByteArray> paged;
                std::optional<AccountingService::EntryMark> after;
                int pages = 0;
                do {
                    const AccountingService::EntryPage page =
                        k7q.accounting.getJournalSearchPage({}, query, from, to, after, newestFirst, pageSize, scan);
                    // Oldest first a page never passes its size; newest first it may, by a moment's entries.
                    if (!newestFirst) {
                        EXPECT_LE(page.entries.size(), std::size_t(pageSize));
                    }
                    for (const JournalEntry& e : page.entries) paged.push_back(asText(e));
                    after = page.next;
                    ASSERT_LT(++pages, 100);
                } while (after);
                EXPECT_EQ(paged, wanted);
            }
        }
    }
}

// Per local day and type: the entries, their debits and their credits, as the whole read sums them.
std::map<std::pair<qint64, QString>, std::vector<qint64>> summedByDay(const std::vector<JournalEntry>& entries) {
    // The sums are kept in a second map as doubles and turned into paise only once at the end, so
    // there is one rounding per day and type and not one per line. An entry without lines still
    // adds to the count and gives its day a row with zero sums.
    std::map<std::pair<qint64, QString>, std::vector<qint64>> out;
    std::map<std::pair<qint64, QString>, std::pair<double, double>> sums;
    for (const JournalEntry& e : entries) {
        const std::pair<qint64, QString> key{dayKeyOf(e.entryDate), e.referenceType};
        auto& s = sums[key];
        for (const JournalEntryLine& l : e.lines) {
            s.first += l.debitAmount;
            s.second += l.creditAmount;
        }
        auto& row = out[key];
        // The first visit creates an empty vector and fills it with three zeros; on later visits
        // the size is already right and nothing changes.
        row.resize(3);
        ++row[0];
    }
    for (auto& [key, row] : out) {
        row[1] = paiseOf(sums[key].first);
        row[2] = paiseOf(sums[key].second);
    }
    return out;
}

// Puts the kept days into the same shape as summedByDay so that the two maps can be compared
// directly. If the service gave a day and type twice, the later row would replace the earlier one
// and the comparison would show it.
std::map<std::pair<qint64, QString>, std::vector<qint64>> keptByDay(
    const std::vector<AccountingService::JournalDay>& days) {
    std::map<std::pair<qint64, QString>, std::vector<qint64>> out;
    for (const AccountingService::JournalDay& d : days) out[{d.day, d.type}] = {d.entries, d.debitPaise, d.creditPaise};
    return out;
}

TEST_F(JournalPages, TheKeptDaysAndTypeCountsAreTheWholeReadsToThePaisa) {
    fillJournal();
    struct Range {
        const char* what;
        QDateTime from, to;
        bool kept;
    };
    // Days summed in advance can answer only for ranges made of whole local days, which is what
    // the flag states. The last range stops at noon and must get no answer at all. The empty month
    // must get one that is present but has no rows; the two cases are not the same.
    const std::vector<Range> ranges = {
        {"the month", at(2026, 11, 1), endOf(2026, 11, 30), true},
        {"over three months", at(2026, 10, 1), endOf(2026, 12, 31), true},
        {"the financial year", at(2026, 4, 1), endOf(2027, 3, 31), true},
        {"an empty month", at(2026, 6, 1), endOf(2026, 6, 30), true},
        {"ending inside a day", at(2026, 11, 1), at(2026, 11, 20, 12, 0), false},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.what);
        const std::vector<JournalEntry> whole = k7q.accounting.getJournalEntriesBetween(r.from, r.to);
        const auto days = k7q.accounting.getJournalDays(r.from, r.to);
        ASSERT_EQ(days.has_value(), r.kept);
        if (days) {
            EXPECT_EQ(keptByDay(*days), summedByDay(whole));
        }
        // The type counts, kept or not, are the whole read's, with each type's newest and oldest date.
        const AccountingService::JournalSummary summary = k7q.accounting.getJournalSummary(r.from, r.to);
        // The stand-ins the months are summed from: one per kept day and type, at that day's start.
        ASSERT_EQ(summary.daySums.has_value(), r.kept);
        if (summary.daySums) {
            std::map<std::pair<qint64, QString>, std::vector<qint64>> standIns;
            for (const JournalEntry& e : *summary.daySums) {
                EXPECT_EQ(e.entryDate, e.entryDate.date().startOfDay());
                standIns[{dayKeyOf(e.entryDate), e.referenceType}] = {e.standsFor, paiseOf(e.debitTotal()),
                                                                      paiseOf(e.creditTotal())};
            }
            EXPECT_EQ(standIns, summedByDay(whole));
        }
        std::map<QString, AccountingService::TypeTally> tallies;
        for (const JournalEntry& e : whole) {
            const qint64 ms = e.entryDate.toMSecsSinceEpoch();
            // A new type starts with a count of zero and this entry's time as both newest and
            // oldest; the lines after it then treat the first entry like any other, so no special
            // case is needed.
            auto [it, added] = tallies.try_emplace(e.referenceType, AccountingService::TypeTally{0, ms, ms});
            ++it->second.count;
            it->second.newestMs = std::max(it->second.newestMs, ms);
            it->second.oldestMs = std::min(it->second.oldestMs, ms);
        }
        ASSERT_EQ(summary.byType.size(), tallies.size());
        for (const auto& [type, t] : tallies) {
            SCOPED_TRACE(type.toStdString());
            const AccountingService::TypeTally& got = summary.byType.at(type);
            // The three values are compared as one list so that a failure prints the count and
            // both dates together.
            EXPECT_EQ(std::vector<qint64>({got.count, got.newestMs, got.oldestMs}),
                      std::vector<qint64>({t.count, t.newestMs, t.oldestMs}));
        }
        EXPECT_EQ(summary.entries, int(whole.size()));
    }
}

// One type's summary, by days or by months, is that type's part of the whole read to the paisa:
// its count and dates, the debits and credits of its entries' lines, and stand-ins of it alone
// that sum to the same; a type the range lacks sums to nothing. A range the kept days cannot stand
// for is summed whole, whatever the type.
TEST_F(JournalPages, OneTypesSummaryIsThatTypesPartOfTheWholeReadToThePaisa) {
    fillJournal();
    struct Range {
        const char* what;
        QDateTime from, to;
        bool kept;
    };
    const std::vector<Range> ranges = {
        {"the month", at(2026, 11, 1), endOf(2026, 11, 30), true},
        {"the financial year", at(2026, 4, 1), endOf(2027, 3, 31), true},
        {"ending inside a day", at(2026, 11, 1), at(2026, 11, 20, 12, 0), false},
    };
    for (const Range& r : ranges)
        for (const QString& type : {QStringLiteral("invoice"), QStringLiteral("expense"), QStringLiteral("wage")})
            for (const auto sums : {AccountingService::SumsBy::day, AccountingService::SumsBy::month}) {
                SCOPED_TRACE(::testing::Message() << r.what << ", " << type.toStdString() << ", by months "
                                                  << (sums == AccountingService::SumsBy::month));
                const AccountingService::JournalSummary all = k7q.accounting.getJournalSummary(r.from, r.to, sums);
                // The same call as the one before it, narrowed to a type. The unnarrowed summary
                // is needed both for the range that ignores the type and for that type's dates
                // further down.
                const AccountingService::JournalSummary one = k7q.accounting.getJournalSummary(r.from, r.to, sums, type);
                // With a range that ends inside a day the type has no effect, so the caller gets
                // the figures of all types and must filter for itself. The absence of daySums is
                // what tells it so.
                if (!r.kept) {
                    EXPECT_FALSE(one.daySums);
                    EXPECT_EQ(one.byType.size(), all.byType.size());
                    EXPECT_EQ(std::vector<qint64>({one.entries, paiseOf(one.debit), paiseOf(one.credit)}),
                              std::vector<qint64>({all.entries, paiseOf(all.debit), paiseOf(all.credit)}));
                    continue;
                }
                // Rounded per line and added as integers, so both sides of the comparison are
                // exact however many lines there are.
                qint64 debit = 0, credit = 0;
                int count = 0;
                for (const JournalEntry& e : k7q.accounting.getJournalEntriesBetween(r.from, r.to))
                    if (e.referenceType == type) {
                        ++count;
                        for (const JournalEntryLine& l : e.lines) {
                            debit += paiseOf(l.debitAmount);
                            credit += paiseOf(l.creditAmount);
                        }
                    }
                EXPECT_EQ(std::vector<qint64>({one.entries, paiseOf(one.debit), paiseOf(one.credit)}),
                          std::vector<qint64>({count, debit, credit}));
                ASSERT_TRUE(one.daySums);
                qint64 standIns = 0, standInDebit = 0, standInCredit = 0;
                for (const JournalEntry& e : *one.daySums) {
                    EXPECT_EQ(e.referenceType, type);
                    standIns += e.standsFor;
                    standInDebit += paiseOf(e.debitTotal());
                    standInCredit += paiseOf(e.creditTotal());
                }
                EXPECT_EQ(std::vector<qint64>({standIns, standInDebit, standInCredit}),
                          std::vector<qint64>({count, debit, credit}));
                // A type the range lacks has no tally at all, not one with a zero count. The
                // lookups that follow would throw for it, so the round ends here.
                if (count == 0) {
                    EXPECT_TRUE(one.byType.empty());
                    continue;
                }
                ASSERT_EQ(one.byType.size(), 1u);
                const AccountingService::TypeTally& got = one.byType.at(type);
                const AccountingService::TypeTally& whole = all.byType.at(type);
                EXPECT_EQ(std::vector<qint64>({got.count, got.newestMs, got.oldestMs}),
                          std::vector<qint64>({whole.count, whole.newestMs, whole.oldestMs}));
            }
}

// The months the engine sums from the kept days are the day stand-ins and the whole read summed by
// local month, in a zone whose days do not begin at midnight UTC: an entry of a month's first
// local hours is still the previous month in UTC. Each month stands at the first of its days the
// range holds, so a range that begins within a month keeps its stand-ins inside it.
TEST_F(JournalPages, TheMonthsSummedInTheEngineAreTheDaysAndTheWholeReadByLocalMonth) {
    // Has to be in place before the first entry is posted, because at() turns local dates into
    // instants using the zone in force at that moment.
    const change_sets::IndiaTime india;
    fillJournal();
    post(at(2026, 11, 1, 0, 0), {{0, 11.11, 0}, {3, 0, 11.11}}, QStringLiteral("invoice"), QStringLiteral("Midnight"));
    post(at(2026, 12, 1, 0, 10), {{0, 20.05, 0}, {3, 0, 20.05}}, QStringLiteral("invoice"), QStringLiteral("Dec early"));
    // India is five and a half hours ahead, so 05:29 on 1 December is 23:59 on 30 November in UTC.
    // A month taken from the UTC date would count this entry in November.
    post(at(2026, 12, 1, 5, 29), {{4, 7.5, 0}, {0, 0, 7.5}}, QStringLiteral("expense"), QStringLiteral("Dec UTC Nov"));
    post(at(2026, 12, 9, 9, 0), {{0, 3.33, 0}, {3, 0, 3.33}}, QStringLiteral("invoice"), QStringLiteral("Dec later"));
    ASSERT_NE(at(2026, 12, 1, 5, 29).toUTC().date().month(), 12) << "the zone must move the day's edge";
    struct Range {
        const char* what;
        QDateTime from, to;
        bool kept;
    };
    const std::vector<Range> ranges = {
        {"over a month's edge", at(2026, 10, 1), endOf(2026, 12, 31), true},
        {"from within a month", at(2026, 11, 10), endOf(2026, 12, 5), true},
        {"one day, a month's first", at(2026, 12, 1), endOf(2026, 12, 1), true},
        {"an empty month", at(2026, 6, 1), endOf(2026, 6, 30), true},
        {"ending inside a day", at(2026, 11, 1), at(2026, 12, 1, 3, 0), false},
    };
    using Key = std::pair<std::string, std::string>;
    // Per local month and type: the entries, their debits and credits in paise, and the start of
    // the first day holding one.
    const auto byMonth = [](const std::vector<JournalEntry>& entries) {
        std::map<Key, std::vector<qint64>> out;
        for (const JournalEntry& e : entries) {
            std::vector<qint64>& s =
                out[{e.entryDate.toString(QStringLiteral("yyyy-MM")).toStdString(), e.referenceType.toStdString()}];
            const qint64 dayStart = e.entryDate.date().startOfDay().toMSecsSinceEpoch();
            // The start of the first day seen serves as the first minimum; a zero in its place
            // would win against every later day.
            if (s.empty()) s = {0, 0, 0, dayStart};
            s[0] += e.standsFor;
            s[1] += paiseOf(e.debitTotal());
            s[2] += paiseOf(e.creditTotal());
            s[3] = std::min(s[3], dayStart);
        }
        return out;
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.what);
        // The months are read twice, by themselves and as part of a summary. Both have to be
        // present or absent together, and both are compared with the entries further down.
        const auto months = k7q.accounting.getJournalMonthSums(r.from, r.to);
        const AccountingService::JournalSummary summary =
            k7q.accounting.getJournalSummary(r.from, r.to, AccountingService::SumsBy::month);
        ASSERT_EQ(months.has_value(), r.kept);
        ASSERT_EQ(summary.daySums.has_value(), r.kept);
        // Counted by type, the months give the counts the days give, and the same totals.
        const AccountingService::JournalSummary byDays = k7q.accounting.getJournalSummary(r.from, r.to);
        EXPECT_EQ(summary.entries, byDays.entries);
        EXPECT_EQ(paiseOf(summary.debit), paiseOf(byDays.debit));
        EXPECT_EQ(paiseOf(summary.credit), paiseOf(byDays.credit));
        ASSERT_EQ(summary.byType.size(), byDays.byType.size());
        for (const auto& [type, t] : byDays.byType) {
            SCOPED_TRACE(type.toStdString());
            const AccountingService::TypeTally& got = summary.byType.at(type);
            EXPECT_EQ(std::vector<qint64>({got.count, got.newestMs, got.oldestMs}),
                      std::vector<qint64>({t.count, t.newestMs, t.oldestMs}));
        }
        if (!months) continue;
        // Two rows for one month and type would be added together by byMonth and look right, so
        // that each pair comes only once has to be checked apart from the sums.
        std::set<Key> seen;
        for (const JournalEntry& e : *months) {
            EXPECT_TRUE(
                seen.insert({e.entryDate.toString(QStringLiteral("yyyy-MM")).toStdString(), e.referenceType.toStdString()})
                    .second)
                << "one stand-in per month and type";
            EXPECT_GE(e.entryDate, r.from);
            EXPECT_LE(e.entryDate, r.to);
        }
        const std::map<Key, std::vector<qint64>> summed = byMonth(*months);
        EXPECT_EQ(summed, byMonth(*k7q.accounting.getJournalDaySums(r.from, r.to)));
        EXPECT_EQ(summed, byMonth(k7q.accounting.getJournalEntriesBetween(r.from, r.to)));
        EXPECT_EQ(byMonth(*summary.daySums), summed);
    }
    // One day holds three types: the manual entry at midnight, the invoice at 00:10 and the
    // expense at 05:29. In UTC all three would fall in November.
    const auto edge = k7q.accounting.getJournalMonthSums(at(2026, 12, 1), endOf(2026, 12, 1));
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->size(), 3u) << "the first local hours of December are December's";
}

// The kept days follow every writer of the journal, step by step while they are first summed too,
// and the repair mends them.
TEST_F(JournalPages, TheKeptDaysAreTheirFullStatementAfterEveryKindOfWriteAndAfterTheRepair) {
    fillJournal();
    JournalTypeDaysDao store(k7q.app);
    // Compares the stored rows with the same rows worked out from the journal, then asks the store
    // for its own check. The first comparison prints the rows that differ, which the second, a
    // plain yes or no, cannot.
    const auto agrees = [&] {
        EXPECT_EQ(store.days(kVendor, 20261001, 20261231), store.journalDays(kVendor, 20261001, 20261231));
        return store.agreeWithJournal();
    };
    ASSERT_TRUE(agrees());
    // Two empty lists would agree as well, so the store must be shown to hold something first.
    ASSERT_FALSE(store.days(kVendor, 20261101, 20261130).empty());
    const JournalEntry moved = post(at(2026, 11, 9, 10, 0), {{0, 300, 0}, {3, 0, 300}}, QStringLiteral("invoice"),
                                    QStringLiteral("Moved about"));
    struct Write {
        const char* what;
        QString sql;
        SqlParams params;
    };
    // The order matters, as each write starts from what the one before left behind. The line x-L9
    // is added, moves to Entry 3 and is then deleted, and the entry is retyped and redated before
    // it is withdrawn, restored and removed. A step put elsewhere could change no rows and test
    // nothing.
    const std::vector<Write> writes = {
        {"an amount changed",
         QStringLiteral("UPDATE journal_entry_lines SET debit_amount = 310.25 WHERE entry_id = ? AND debit_amount > 0"),
         {moved.entryId}},
        {"a line added",
         QStringLiteral("INSERT INTO journal_entry_lines (line_id, entry_id, vendor_id, account_id, debit_amount, "
                        "credit_amount, sort_order) VALUES ('x-L9', ?, ?, ?, 0, 10.05, 9)"),
         {moved.entryId, kVendor, accounts[0].accountId}},
        {"the entry retyped", QStringLiteral("UPDATE journal_entries SET reference_type = 'expense' WHERE entry_id = ?"),
         {moved.entryId}},
        {"the entry with an empty type", QStringLiteral("UPDATE journal_entries SET reference_type = '' WHERE entry_id = ?"),
         {moved.entryId}},
        {"the entry redated",
         QStringLiteral("UPDATE journal_entries SET entry_date = entry_date + 86400000 * 20 WHERE entry_id = ?"),
         {moved.entryId}},
        {"a line moved to another entry",
         QStringLiteral("UPDATE journal_entry_lines SET entry_id = (SELECT entry_id FROM journal_entries WHERE "
                        "narration = 'Entry 3') WHERE line_id = 'x-L9'"),
         {}},
        {"a line deleted", QStringLiteral("DELETE FROM journal_entry_lines WHERE line_id = 'x-L9'"), {}},
        {"the entry deleted", QStringLiteral("UPDATE journal_entries SET is_deleted = 1 WHERE entry_id = ?"),
         {moved.entryId}},
        {"the entry brought back", QStringLiteral("UPDATE journal_entries SET is_deleted = 0 WHERE entry_id = ?"),
         {moved.entryId}},
        {"the entry removed", QStringLiteral("DELETE FROM journal_entries WHERE entry_id = ?"), {moved.entryId}},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        // Goes straight to the tables and not through the service, so the kept days can stay right
        // only if the database itself maintains them.
        k7q.conn().execute(w.sql, w.params);
        EXPECT_TRUE(agrees());
    }
    // Summed again in steps, with writes between them on both sides of the step reached: until the
    // last step the store stands for nothing, then it is the journal's.
    JournalTypeDaysDao::reset(k7q.conn());
    const qint64 last = k7q.conn().queryScalar(QStringLiteral("SELECT MAX(id) FROM journal_entries")).integer();
    qint64 from = 0;
    int steps = 0;
    bool filled = false;
    while (!filled) {
        ASSERT_FALSE(store.filled());
        EXPECT_FALSE(k7q.accounting.getJournalDays(at(2026, 11, 1), endOf(2026, 11, 30)).has_value());
        filled = JournalTypeDaysDao::fillRange(k7q.conn(), from, from + 9);
        from += 10;
        ++steps;
        // Changes one row on each side of the edge. After the first step from is 10, so row 7 is
        // already summed and its change must be added to the store, while row 13 is not, and its
        // change must come in only once, when its own step runs.
        k7q.conn().execute(QStringLiteral("UPDATE journal_entry_lines SET debit_amount = debit_amount + 1 WHERE "
                                          "entry_id IN (SELECT entry_id FROM journal_entries WHERE id IN (?, ?))"),
                           {from - 3, from + 3});
        k7q.conn().execute(QStringLiteral("UPDATE journal_entries SET reference_type = 'manual' WHERE id = ?"),
                           {from + 4});
        // A new entry gets a row id beyond the highest one read before the loop. The loop goes by
        // what fillRange returns and not by that number, so the new row is part of the filling as
        // well.
        if (steps == 2) post(at(2026, 11, 21, 9, 0), {{0, 12.5, 0}, {3, 0, 12.5}}, QStringLiteral("wage"),
                             QStringLiteral("Written while summing"));
    }
    EXPECT_GT(steps, 3) << last;
    EXPECT_TRUE(agrees());
    // A drifted store, as a file written without the triggers would hold it, is summed again.
    k7q.conn().executeScript(QStringLiteral("DROP TRIGGER journal_type_days_remove_line; DELETE FROM "
                                            "journal_entry_lines WHERE entry_id = (SELECT entry_id FROM "
                                            "journal_entries WHERE narration = 'Entry 5');"));
    EXPECT_FALSE(store.agreeWithJournal());
    store.rebuild();
    EXPECT_TRUE(agrees());
    // The rebuild puts the sums right; this part checks that opening the store again leaves the
    // dropped trigger in place once more, so that later deletions are followed.
    reopened(k7q.conn());
    EXPECT_EQ(k7q.conn()
                  .queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                              "'journal_type_days_remove_line'"))
                  .integer(),
              1);
    EXPECT_TRUE(agrees());
    // A step begins where the last one ended, never elsewhere.
    JournalTypeDaysDao::reset(k7q.conn());
    // After a reset the next row is 0, so a step that begins at 5 would leave rows 0 to 4 out of
    // the sums for good. It is refused with an exception. The step from 0 to 4 is accepted,
    // reports that it is not the last and leaves 5 as the next start.
    EXPECT_THROW(JournalTypeDaysDao::fillRange(k7q.conn(), 5, 9), std::logic_error);
    EXPECT_FALSE(JournalTypeDaysDao::fillRange(k7q.conn(), 0, 4));
    EXPECT_EQ(JournalTypeDaysDao::nextRow(k7q.conn()), std::optional<qint64>(5));
}

// The months a range holds whole come from the kept months once the background keeps them, and
// read as the months summed from their days, to the paisa and in the same order, after every kind
// of write into a kept month; a bill's day in the current month keeps nothing and lets none go.
TEST_F(JournalPages, TheKeptMonthsReadAsTheirDaysAfterEveryWriteIntoThem) {
    fillJournal();
    // Adds a December and a January so that ranges cross a year, where the month keys jump from
    // 202512 to 202601. The entries at 23:30 and 00:05 lie close on both sides of that edge.
    post(at(2025, 12, 3, 10, 0), {{0, 410.1, 0}, {3, 0, 410.1}}, QStringLiteral("invoice"), QStringLiteral("Last Dec"));
    post(at(2025, 12, 31, 23, 30), {{4, 12.34, 0}, {0, 0, 12.34}}, QStringLiteral("expense"), QStringLiteral("Eve"));
    post(at(2026, 1, 1, 0, 5), {{0, 99.99, 0}, {2, 0, 99.99}}, QStringLiteral("manual"), QStringLiteral("New year"));
    post(at(2026, 1, 17, 12, 0), {{0, 250, 0}, {3, 0, 250}}, QStringLiteral("invoice"), QStringLiteral("January"));
    post(at(2026, 12, 10, 9, 0), {{0, 33.3, 0}, {3, 0, 33.3}}, QStringLiteral("invoice"), QStringLiteral("This month"));
    JournalTypeDaysDao store(k7q.app);
    // One step of the background's work, given the fixture's date as today. The answer tells
    // whether there was anything to do.
    const auto keep = [&] { return journal_type_months::keepStep(k7q.conn(), k7q.clock.now().date()).worked; };
    const auto kept = [&](qint64 month) { return journal_type_months::isKept(k7q.conn(), kVendor, month); };
    // The whole table as one text, so that a single comparison shows whether any kept row was
    // written. With no rows the result is empty.
    const auto keptRows = [&] {
        return k7q.conn()
            .queryScalar(QStringLiteral("SELECT group_concat(r, ' ') FROM (SELECT month || ':' || reference_type || ':' "
                                        "|| first_day || ':' || entries || ':' || debit_paise || ':' || credit_paise "
                                        "AS r FROM journal_type_months ORDER BY month, reference_type)"))
            .toText();
    };
    // The days summed by month and type in the engine, as the months were read before any was kept.
    const auto fromDays = [&](qint64 first, qint64 last, const QString& type) {
        std::vector<JournalTypeDaysDao::Month> out;
        k7q.conn().queryEach(
            QStringLiteral("SELECT day / 100, MIN(day), reference_type, SUM(entries), SUM(debit_paise), "
                           "SUM(credit_paise) FROM journal_type_days WHERE vendor_id = ?1 AND day >= ?2 AND day <= ?3 "
                           "AND entries <> 0 AND (?4 = '' OR reference_type = ?4) GROUP BY day / 100, reference_type "
                           "ORDER BY day / 100, reference_type"),
            {kVendor, first, last, type}, [&](const RowView& r) {
                out.push_back({r.integer(0), r.integer(1), QString::fromUtf8(r.utf8(2)), r.integer(3), r.integer(4),
                               r.integer(5)});
            });
        return out;
    };
    struct Range {
        const char* what;
        qint64 first, last;
    };
    // Chosen so that kept months and months summed from days have to be joined. In the second
    // range December 2025 is cut at the 15th: the invoice of the 3rd is out, and the month's first
    // day becomes 20251231, which a kept row for the full month would not give.
    const std::vector<Range> ranges = {
        {"the financial year to date", 20260401, 20261214},
        {"from mid-month across a year", 20251215, 20261120},
        {"across a year to a month's last day", 20251201, 20260131},
        {"one whole month", 20261101, 20261130},
        {"within one month", 20261105, 20261125},
        {"whole years of months", 20250101, 20261231},
    };
    // Checks the chain link by link, the days against the journal and the months against the days,
    // and only then the reads. A failure thus shows at which of the two levels the sums went
    // wrong.
    const auto readsAsDays = [&] {
        EXPECT_TRUE(store.agreeWithJournal());
        EXPECT_TRUE(journal_type_months::agreeWithDays(k7q.conn()));
        for (const Range& r : ranges)
            for (const QString& type : {QString(), QStringLiteral("invoice"), QStringLiteral("wage")}) {
                SCOPED_TRACE(std::string(r.what) + " / " + type.toStdString());
                EXPECT_EQ(store.months(kVendor, r.first, r.last, type), fromDays(r.first, r.last, type));
            }
    };

    // Kept once the days are filled, every past month with entries, in one step; this month never.
    ASSERT_TRUE(keep());
    EXPECT_FALSE(keep()) << "nothing is left to keep";
    for (const qint64 month : {202512, 202601, 202610, 202611}) EXPECT_TRUE(kept(month)) << month;
    // The fixture's today is 14 December 2026, so this month is still being written to and is left
    // to its days.
    EXPECT_FALSE(kept(202612));
    readsAsDays();

    struct Write {
        const char* what;
        std::function<void()> write;
        qint64 month;    // a kept month the write touches (or, for none, one it must leave kept)
        bool keptAfter;  // whether that month is still kept after it
    };
    // The statement is captured by value because the returned function runs later, when the
    // parameter no longer exists.
    const auto sql = [&](const char* statement) {
        return [&, statement] { k7q.conn().executeScript(QString::fromLatin1(statement)); };
    };
    const std::vector<Write> writes = {
        {"a backdated entry", [&] { post(at(2026, 11, 12, 11, 0), {{0, 70.07, 0}, {3, 0, 70.07}},
                                         QStringLiteral("invoice"), QStringLiteral("Backdated")); },
         202611, false},
        {"an entry withdrawn", sql("UPDATE journal_entries SET is_deleted = 1 WHERE narration = 'Entry 7';"), 202611,
         false},
        {"an entry retyped", sql("UPDATE journal_entries SET reference_type = 'purchase' WHERE narration = 'January';"),
         202601, false},
        {"a new type in the month", [&] { post(at(2025, 12, 20, 9, 0), {{4, 18, 0}, {0, 0, 18}},
                                               QStringLiteral("wage"), QStringLiteral("Wage")); },
         202512, false},
        {"an entry's lines deleted",
         sql("DELETE FROM journal_entry_lines WHERE entry_id = (SELECT entry_id FROM journal_entries WHERE narration "
             "= 'New year');"),
         202601, false},
        {"an entry moved to another kept month",
         sql("UPDATE journal_entries SET entry_date = entry_date - 86400000 * 35 WHERE narration = 'Entry 10';"), 202610,
         false},
        {"a bill today", [&] { post(at(2026, 12, 14, 16, 0), {{0, 120, 0}, {3, 0, 120}}, QStringLiteral("invoice"),
                                    QStringLiteral("Bill")); },
         202611, true},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        // The write before this one usually let a month go, so the months are kept again first;
        // otherwise the write would touch a month that was not kept and prove nothing. The answer
        // is not checked, as there may be nothing to do.
        keep();
        ASSERT_TRUE(kept(w.month));
        const QString before = keptRows();
        w.write();
        // Entry 10 shows why the month is named in each row: dated 11 November, it moves back 35
        // days to 7 October, and the month checked is the one it arrives in.
        EXPECT_EQ(kept(w.month), w.keptAfter);
        if (w.keptAfter) {
            EXPECT_EQ(keptRows(), before) << "no kept row written";
        }
        EXPECT_FALSE(kept(202612));
        readsAsDays();
    }

    // A kept month that drifted from its days, as a file written without its triggers holds it, is
    // let go by the journal's repair; the days summed again let every month go.
    keep();
    // One paisa is put into the kept row while its days stay as they were. The comparison that
    // must now differ proves that a whole month is truly read from the kept rows; without it, all
    // the equalities above could hold with the kept months never used.
    k7q.conn().executeScript(QStringLiteral("UPDATE journal_type_months SET debit_paise = debit_paise + 1 WHERE "
                                            "month = 202611 AND reference_type = 'invoice';"));
    EXPECT_NE(store.months(kVendor, 20261101, 20261130), fromDays(20261101, 20261130, {})) << "read from the kept rows";
    EXPECT_FALSE(journal_type_months::agreeWithDays(k7q.conn()));
    store.rebuild();
    EXPECT_FALSE(kept(202611));
    readsAsDays();
    keep();
    // Kept months rest on the days, so a reset of the days empties them too, and none may be kept
    // until the days are filled again. A month kept from half-filled days would hold sums that are
    // too low.
    JournalTypeDaysDao::reset(k7q.conn());
    EXPECT_EQ(keptRows(), QString());
    EXPECT_FALSE(keep()) << "none kept while the days are not filled";
    JournalTypeDaysDao::fill(k7q.conn());
    EXPECT_TRUE(keep());
    readsAsDays();
}

} // namespace
} // namespace books_test
