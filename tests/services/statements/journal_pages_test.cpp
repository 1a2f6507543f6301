// The journal read page by page against the journal read whole: the same entries, each with the
// same lines, in the same order, and the period's debits and credits from the running totals equal
// to the sums of the whole read's lines.

#include <gtest/gtest.h>

#include "../books/books_fixture.h"

namespace books_test {
namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, min, s)); }

class JournalPages : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        k7q.clock.set(at(2026, 12, 14, 15, 0));
        for (const char* code : {"1001", "1002", "3001", "4001", "5001"})
            accounts.push_back(*k7q.accounting.getAccountByCode(QString::fromLatin1(code)));
    }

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
        const QStringList types = {QStringLiteral("invoice"), QStringLiteral("expense"), QStringLiteral("contra"),
                                   QStringLiteral("purchase"), QStringLiteral("salesReturn"), QStringLiteral("manual")};
        for (int i = 0; i < 52; ++i) {
            const QDateTime when = i % 9 == 8 ? at(2026, 11, 20, 12, 0) : at(2026, 11, 1 + i % 29, 8 + i % 11, (i * 7) % 60);
            const double amount = 100 + i * 13.37;
            const QString narration = QStringLiteral("Entry %1").arg(i);
            if (i % 4 == 3)
                post(when, {{0, 60, 0}, {1, amount, 0}, {4, 0, 40}, {3, 0, amount + 20}}, types[i % 6], narration);
            else
                post(when, {{i % 5, amount, 0}, {(i + 2) % 5, 0, amount}}, types[i % 6], narration);
        }
        const JournalEntry gone = post(at(2026, 11, 5), {{0, 999, 0}, {3, 0, 999}}, QStringLiteral("invoice"),
                                       QStringLiteral("Withdrawn"));
        k7q.conn().execute(QStringLiteral("UPDATE journal_entries SET is_deleted = 1 WHERE entry_id = ?"), {gone.entryId});
        const JournalEntry bare = post(at(2026, 11, 7, 10, 0), {{0, 5, 0}, {3, 0, 5}}, QStringLiteral("manual"),
                                       QStringLiteral("Bare"));
        k7q.conn().execute(QStringLiteral("DELETE FROM journal_entry_lines WHERE entry_id = ?"), {bare.entryId});
        post(at(2026, 11, 30, 23, 59), {{4, 70, 0}, {0, 0, 70}}, QStringLiteral("expense"), QStringLiteral("Last minute"));
        post(at(2026, 12, 1), {{0, 5000, 0}, {2, 0, 5000}}, QStringLiteral("manual"), QStringLiteral("After"));
    }

    static QByteArray asText(const JournalEntry& e) { return e.toJson().toJson(); }

    std::vector<Account> accounts;
};

TEST_F(JournalPages, PageByPageGivesTheWholeReadsEntriesInItsOrder) {
    fillJournal();
    struct Range {
        const char* what;
        QDateTime from, to;
    };
    const std::vector<Range> ranges = {
        {"the month", at(2026, 11, 1), at(2026, 11, 30, 23, 59, 59)},
        {"ending inside a day", at(2026, 11, 1), at(2026, 11, 20, 12, 0)},
        {"an empty month", at(2026, 6, 1), at(2026, 6, 30)},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.what);
        const std::vector<JournalEntry> whole = k7q.accounting.getJournalEntriesBetween(r.from, r.to);
        for (const int pageSize : {1, 7, 40, 500}) {
            SCOPED_TRACE(pageSize);
            std::vector<JournalEntry> paged;
            std::optional<AccountingService::EntryMark> after;
            int pages = 0;
            do {
                AccountingService::EntryPage page = k7q.accounting.getJournalEntriesPage(r.from, r.to, after, pageSize);
                ASSERT_LE(page.entries.size(), std::size_t(pageSize));
                // A page that says more follow is full.
                if (page.next) {
                    ASSERT_EQ(page.entries.size(), std::size_t(pageSize));
                }
                for (JournalEntry& e : page.entries) paged.push_back(std::move(e));
                after = page.next;
                ASSERT_LT(++pages, 1000);
            } while (after);
            ASSERT_EQ(paged.size(), whole.size());
            for (std::size_t i = 0; i < whole.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(asText(paged[i]), asText(whole[i]));
            }
        }
    }
    ASSERT_GT(k7q.accounting.getJournalEntriesBetween(at(2026, 11, 1), at(2026, 11, 30, 23, 59)).size(), 40u)
        << "the journal must outgrow the pages above";
}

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
            ASSERT_FALSE(page.entries.empty());
            // A page holds at least its size unless it is the last, and never splits a moment.
            if (page.next) {
                ASSERT_GE(page.entries.size(), std::size_t(pageSize));
                EXPECT_EQ(page.next->entryDateMs, page.entries.back().entryDate.toMSecsSinceEpoch());
            }
            if (!paged.empty()) {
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
    for (const auto& [type, count] : types) EXPECT_EQ(summary.byType.at(type).count, count) << type.toStdString();
    EXPECT_EQ(summary.byType.size(), types.size());
}

TEST_F(JournalPages, ThePeriodsDebitsAndCreditsEqualTheWholeReadsLines) {
    fillJournal();
    struct Range {
        const char* what;
        QDateTime from, to;
    };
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
        EXPECT_NEAR(keptDebit, debit, 0.001);
        EXPECT_NEAR(keptCredit, credit, 0.001);
    }
}

} // namespace
} // namespace books_test
