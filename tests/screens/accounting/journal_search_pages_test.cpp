// The journal's search read a stretch of the period at a time: every page size and stretch, in
// either order, with and without a type, lists exactly what the whole period read and filtered in
// memory lists, over books written out of date order as a restore leaves them.

#include <algorithm>

#include "journal_fixture.h"

namespace journal_screens {
namespace {

QStringList idsOf(const std::vector<JournalEntry>& list) {
    QStringList out;
    for (const JournalEntry& e : list) out << e.entryId;
    return out;
}

class JournalSearchPagesTest : public JournalTest {
protected:
    // Entries over December written in no date order (their row ids do not follow their dates),
    // three of them at one moment, an account renamed after its lines were posted, and narrations
    // holding letters whose lower case the engine does not know.
    void fill() {
        signIn();
        struct Posting {
            int day;
            int hour;
            const char* type;
            const char* narration;
            const char* debit;
            const char* reference;
        };
        const Posting postings[] = {
            {20, 9, "invoice", "Sale to Ravi Kumar", "1001", "INV-1001"},
            {3, 10, "expense", "Shop rent December", "1002", "EXP-77"},
            {12, 12, "invoice", "Sale to Meena", "1002", "INV-1002"},
            {12, 12, "paymentReceived", "Payment from Ravi", "1001", "PAY-5"},
            {12, 12, "manual", "Opening adjustment", "1001", nullptr},
            {28, 18, "expense", "Electricity bill", "1001", "EXP-78"},
            {1, 8, "invoice", "Sale to Kavita", "1001", "INV-0999"},
            {15, 11, "manual", "Caf\xc3\xa9 \xc3\x9cnal cleaning", "1001", nullptr},
            {7, 16, "expense", "K\xc4\xb0T repairs", "1002", "EXP-79"},
            {25, 13, "invoice", "5 \xe2\x84\xaa bag of rice", "1001", "INV-1003"},
            {9, 9, "wage", "Wages 100% paid_out", "1002", "WG-1"},
            {18, 14, "invoice", "Sale to Ravi again", "1002", "INV-1004"},
        };
        for (const Posting& p : postings) {
            const double amount = 100 + p.day * 3.5;
            post(at(2026, 12, p.day, p.hour), QString::fromLatin1(p.type), QString::fromUtf8(p.narration),
                 {{p.debit, amount, 0}, {"4001", 0, amount}},
                 p.reference ? std::optional<QString>(QString::fromLatin1(p.reference)) : std::nullopt);
        }
        // The lines keep the name the account had when they were posted.
        const Account bank = accountByCode("1002");
        onWorker([&] {
            accounting().updateAccount(bank.accountId, bank.accountCode, QStringLiteral("Main Current Account"),
                                       bank.accountSubType, bank.accountType, bank.normalBalance,
                                       bank.openingBalance);
        });
    }
    QDateTime from() const { return at(2026, 12, 1, 0); }
    QDateTime to() const { return QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)); }
};

TEST_F(JournalSearchPagesTest, EveryPageSizeAndStretchListsWhatTheWholeReadFilteredLists) {
    fill();
    const std::vector<JournalEntry> all = onWorker([&] { return accounting().getJournalEntriesBetween(from(), to()); });
    ASSERT_EQ(all.size(), 12u);
    const char* queries[] = {
        "ravi",           // partial words of narrations
        "RAVI",           // any letter case
        "inv-100",        // a run of reference ids
        "pay-5",          // one reference id
        "paymentrec",     // a type name
        "sales revenue",  // an account name on every entry
        "bank account",   // the account's name before it was renamed, as its lines keep it
        "main current",   // its name now, on no line
        "\xc3\xbcnal",    // a letter outside plain ASCII, in the other case
        "ki",             // held by the lower case of U+0130 only
        "k b",            // held by the lower case of U+212A only
        "100%",           // LIKE's own signs, meant as text
        "d_o",            // held as written
        "s_l",            // "_" is no wildcard: nothing holds it
        "nothing like it" // no match
    };
    const struct {
        int limit;
        int scan;
    } sizes[] = {{1, 1}, {2, 3}, {3, 1}, {1, 100}, {5, 4}, {100, 2000}};
    for (const char* q : queries)
        for (const QString& type : {QString(), QStringLiteral("invoice"), QStringLiteral("expense")})
            for (const bool newestFirst : {true, false}) {
                const QString query = QString::fromUtf8(q);
                JournalFigures::Filter filter;
                filter.type = type.isEmpty() ? QStringLiteral("All") : type;
                filter.search = query;
                filter.newestFirst = newestFirst;
                const QStringList expected = idsOf(JournalFigures::filtered(all, filter));
                for (const auto& size : sizes) {
                    SCOPED_TRACE(::testing::Message()
                                 << q << ", type " << filter.type.toStdString()
                                 << (newestFirst ? ", newest first" : ", oldest first") << ", pages of " << size.limit
                                 << " through " << size.scan);
                    QStringList got;
                    int pages = 0;
                    std::optional<AccountingService::EntryMark> after;
                    do {
                        const AccountingService::EntryPage page = onWorker([&] {
                            return accounting().getJournalSearchPage(type, query, from(), to(), after, newestFirst,
                                                                     size.limit, size.scan);
                        });
                        for (const JournalEntry& e : page.entries) {
                            got << e.entryId;
                            // Each entry comes whole, with its lines.
                            EXPECT_EQ(e.lines.size(), 2u) << e.entryId.toStdString();
                        }
                        if (!newestFirst) {
                            EXPECT_LE(int(page.entries.size()), size.limit);
                        }
                        after = page.next;
                        ++pages;
                    } while (after && pages < 100);
                    EXPECT_EQ(got, expected);
                    // A stretch shorter than the period is read a page at a time, found or not.
                    if (size.scan < 3) {
                        EXPECT_GT(pages, 2);
                    }
                }
            }
}

} // namespace
} // namespace journal_screens
