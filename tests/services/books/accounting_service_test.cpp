// The chart of accounts and the journal: seeding, accounts of the shop's own, saving entries with
// their balance checks, withdrawals, and ranges with the cloud's history.

#include <QJsonArray>
#include <QJsonDocument>
#include <thread>
#include <tuple>

#include "database/mappers/journal_entry_mapper.h"
#include "services/books/books_fixture.h"
#include "services/common/historical_journal_source.h"
#include "support/log_capture.h"
#include "utils/app_exception.h"

namespace books_test {
namespace {

// Reads through the DAO and keeps its order, so two lists compare equal only when both the ids and
// their order agree.
QStringList accountIds(Terminal& t) {
    QStringList ids;
    for (const AccountRow& r : t.app.accountingDao().getAllAccounts(kVendor)) ids << r.accountId;
    return ids;
}

// Builds the expected ids from the service's own table: a fixed prefix plus the code, so code 2105
// gives V1-ACC-SYS-2105. No terminal name goes into them.
QStringList systemIdsInTableOrder() {
    QStringList ids;
    for (const auto& s : AccountingService::systemAccounts())
        ids << QStringLiteral("V1-ACC-SYS-") + QString::fromLatin1(s.code);
    return ids;
}

// Uses a bare Terminal rather than the fixture, whose chart already holds its 25 accounts when a
// test starts. The return value is the number of accounts added, so the first call gives 25 and
// the repeat at the end gives 0.
TEST(AccountSeeding, EmptyChartGetsEverySystemAccountInTableOrder) {
    Terminal t(QStringLiteral("K7Q"));
    EXPECT_EQ(t.accounting.seedDefaultAccounts(), 25);
    // Written in table order: the row ids follow it.
    QStringList byRowId;
    for (const ResultRow& r : t.conn().query(QStringLiteral("SELECT account_id FROM accounts ORDER BY id")))
        byRowId << r.at(0).toText();
    EXPECT_EQ(byRowId, systemIdsInTableOrder());
    const auto gst = t.accounting.getAccountByCode(QStringLiteral("2105"));
    // The next lines dereference the account, so a missing one has to stop the test here.
    ASSERT_TRUE(gst);
    EXPECT_EQ(gst->accountName, QStringLiteral("GST Payable"));
    EXPECT_EQ(gst->normalBalance, QStringLiteral("Credit"));
    EXPECT_TRUE(gst->isSystem);
    // An account without a sub-type holds no value at all, which is not the same as holding an
    // empty string.
    EXPECT_FALSE(t.accounting.getAccountByCode(QStringLiteral("3001"))->accountSubType.has_value());
    EXPECT_EQ(t.accounting.seedDefaultAccounts(), 0);
}

// Seeding works account by account instead of asking whether the chart is empty. With ten present
// it adds 15 and ends at 25 rows. With only the shop's own 6001 present it adds all 25 and ends at
// 26.
TEST(AccountSeeding, CompletesWhatIsMissingWhateverElseIsThere) {
    struct Case {
        const char* name;
        int presentBefore; // system accounts already held
        bool shopAccountFirst;
    };
    for (const Case& c : {Case{"ten present", 10, false}, Case{"a shop account first", 0, true}}) {
        SCOPED_TRACE(c.name);
        Terminal t(QStringLiteral("K7Q"));
        if (c.shopAccountFirst)
            t.accounting.createAccount(QStringLiteral("6001"), QStringLiteral("Shop fund"), std::nullopt,
                                       QStringLiteral("Asset"), QStringLiteral("Debit"), 0);
        // A seeding that stopped half-way, one of them since deleted.
        t.conn().transaction([&] {
            int n = 0;
            // The counter is compared before it goes up: with presentBefore at 0 the loop stops
            // before its first insert, with 10 it stops after ten.
            for (const auto& s : AccountingService::systemAccounts()) {
                if (n++ == c.presentBefore) break;
                AccountsCompanion a;
                a.accountId = QStringLiteral("V1-ACC-SYS-") + QString::fromLatin1(s.code);
                a.vendorId = kVendor;
                a.accountCode = QString::fromLatin1(s.code);
                // The counter has already gone up by now, so 1 means the first account of the
                // table. It is stored as deleted, and the other nine are live.
                a.isDeleted = n == 1;
                sql::insert(t.conn(), a);
            }
        });
        // The deleted account counts as present: 25 - 10 = 15 are added, not 16. A seeding that
        // looked only at live accounts would try to write that id a second time.
        EXPECT_EQ(t.accounting.seedDefaultAccounts(), 25 - c.presentBefore);
        EXPECT_EQ(t.countRows(QStringLiteral("accounts")), 25 + (c.shopAccountFirst ? 1 : 0));
    }
}

// A shop seeded before the chart had an account for professional tax gets it at the next seeding
// (which a posting that needs it also runs), its other accounts and their balances untouched.
TEST(AccountSeeding, AnOlderChartGainsProfessionalTaxPayable) {
    Terminal t(QStringLiteral("K7Q"));
    ASSERT_EQ(t.accounting.seedDefaultAccounts(), 25);
    // The row is really removed, not marked as deleted, because seeding treats a marked row as
    // present and would then add nothing.
    t.conn().execute(QStringLiteral("DELETE FROM accounts WHERE account_code = '2106'"), {});
    ASSERT_FALSE(t.accounting.getAccountByCode(QStringLiteral("2106")));
    EXPECT_EQ(t.accounting.seedDefaultAccounts(), 1);
    const auto pt = t.accounting.getAccountByCode(QStringLiteral("2106"));
    ASSERT_TRUE(pt);
    EXPECT_EQ(pt->accountName, QStringLiteral("Professional Tax Payable"));
    EXPECT_EQ(pt->accountType, QStringLiteral("Liability"));
    EXPECT_EQ(pt->accountSubType, QStringLiteral("Current Liability"));
    EXPECT_EQ(pt->normalBalance, QStringLiteral("Credit"));
    EXPECT_TRUE(pt->isSystem);
    // Back to 25 rows: the other 24 were neither doubled nor replaced by extra ones.
    EXPECT_EQ(t.countRows(QStringLiteral("accounts")), 25);
}

// How the threads share the work is left open: one may add all 25 and the other none. What must
// hold is that their counts sum to 25 and the table has 25 rows, so no account is made twice or
// reported twice.
TEST(AccountSeeding, TwoThreadsAtOnceMakeEachSystemAccountOnce) {
    Terminal t(QStringLiteral("K7Q"));
    // Both threads add their result to this counter, so it has to be atomic.
    std::atomic<int> added{0};
    std::thread a([&] { added += t.accounting.seedDefaultAccounts(); });
    std::thread b([&] { added += t.accounting.seedDefaultAccounts(); });
    // Both threads use the terminal and the counter by reference, so they must finish before the
    // counter is read and before either goes out of scope.
    a.join();
    b.join();
    EXPECT_EQ(added.load(), 25);
    EXPECT_EQ(t.countRows(QStringLiteral("accounts")), 25);
}

// Each terminal seeds by itself, yet the ids must match, because a system account's id comes from
// its code alone. An id holding the terminal's name would give one account two identities.
TEST(AccountSeeding, TwoTerminalsNameTheirSystemAccountsAlike) {
    Terminal k7q(QStringLiteral("K7Q")), m2x(QStringLiteral("M2X"));
    k7q.accounting.seedDefaultAccounts();
    m2x.accounting.seedDefaultAccounts();
    EXPECT_EQ(accountIds(k7q), accountIds(m2x));
}

// The permission is checked before anything is written: a refusal leaves both the row count and
// the gateway's nudge count as they were. The same call then succeeds once the permission is
// granted.
TEST_F(BooksTest, CreatingAnAccountNeedsAccountingManage) {
    k7q.permissions.clear();
    // Taken as a starting value, so that only the nudges caused by the calls below are compared.
    const int nudges = k7q.gateway.nudges();
    try {
        k7q.accounting.createAccount(QStringLiteral("6001"), QStringLiteral("Shop fund"), std::nullopt,
                                     QStringLiteral("Asset"), QStringLiteral("Debit"), 0);
        FAIL() << "created without the permission";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("You do not have permission to perform this action."));
    }
    EXPECT_EQ(k7q.countRows(QStringLiteral("accounts")), 25);
    EXPECT_EQ(k7q.gateway.nudges(), nudges);

    k7q.permissions << QStringLiteral("accounting_manage");
    const Account a =
        k7q.accounting.createAccount(QStringLiteral("6001"), QStringLiteral("Shop fund"), QStringLiteral("Reserve"),
                                     QStringLiteral("Equity"), QStringLiteral("Credit"), 250);
    // An account of the shop's own carries the terminal's name in its id, where a system account
    // has SYS.
    EXPECT_TRUE(a.accountId.startsWith(QStringLiteral("V1-ACC-K7Q-")));
    EXPECT_FALSE(a.isSystem);
    EXPECT_EQ(a.createdBy, QStringLiteral("U1"));
    EXPECT_EQ(k7q.accounting.getAccountByCode(QStringLiteral("6001"))->openingBalance, 250);
    // The refused call and the successful one together give exactly one nudge.
    EXPECT_EQ(k7q.gateway.nudges(), nudges + 1);
}

// The rule covers creating and editing, and looks only at live accounts other than the one being
// edited.
TEST_F(BooksTest, AnAccountCodeIsHeldByOneLiveAccount) {
    // Gives the refusal's message, or an empty string when the write goes through. Only
    // ValidationException is caught, so a refusal of another kind fails the test instead of
    // passing for a code clash.
    const auto refused = [&](const std::function<void()>& write) {
        try {
            write();
            return QString();
        } catch (const ValidationException& e) {
            return e.message();
        }
    };
    const int nudges = k7q.gateway.nudges();
    EXPECT_EQ(refused([&] {
                  k7q.accounting.createAccount(QStringLiteral("5201"), QStringLiteral("Shop rent"), std::nullopt,
                                               QStringLiteral("Expense"), QStringLiteral("Debit"), 0);
              }),
              QStringLiteral("Account code 5201 is already in use."));
    EXPECT_EQ(k7q.countRows(QStringLiteral("accounts")), 25);
    EXPECT_EQ(k7q.gateway.nudges(), nudges);

    const Account tea = k7q.accounting.createAccount(QStringLiteral("5205"), QStringLiteral("Staff Tea"),
                                                     QStringLiteral("Operating Expense"), QStringLiteral("Expense"),
                                                     QStringLiteral("Debit"), 0);
    EXPECT_EQ(refused([&] {
                  k7q.accounting.updateAccount(tea.accountId, QStringLiteral("5203"), tea.accountName,
                                               tea.accountSubType, tea.accountType, tea.normalBalance, 0);
              }),
              QStringLiteral("Account code 5203 is already in use."));
    // A refused edit leaves the account under its old code: 5205 still finds it.
    EXPECT_EQ(k7q.accounting.getAccountByCode(QStringLiteral("5205"))->accountName, QStringLiteral("Staff Tea"));
    // Keeping its own code is no clash; a deleted account's code is free again.
    EXPECT_TRUE(refused([&] {
                    k7q.accounting.updateAccount(tea.accountId, QStringLiteral("5205"), QStringLiteral("Tea"),
                                                 tea.accountSubType, tea.accountType, tea.normalBalance, 0);
                }).isEmpty());
    // The row stays in the table with its code, so the create below succeeds only if the clash
    // check passes over deleted accounts.
    k7q.conn().execute(QStringLiteral("UPDATE accounts SET is_deleted = 1 WHERE account_code = '5205'"));
    EXPECT_TRUE(refused([&] {
                    k7q.accounting.createAccount(QStringLiteral("5205"), QStringLiteral("Snacks"), std::nullopt,
                                                 QStringLiteral("Expense"), QStringLiteral("Debit"), 0);
                }).isEmpty());
}

// The same edit is made to a shop account and to a system account. Name, sub-type and opening
// balance change on both. Code, type and normal balance change only on the shop account, since
// postings look system accounts up by code and depend on which side they stand.
TEST_F(BooksTest, AnEditWritesInPlaceAndASystemAccountKeepsWhatThePostingsFindItBy) {
    const Account own = k7q.accounting.createAccount(QStringLiteral("6001"), QStringLiteral("Shop fund"),
                                                     std::nullopt, QStringLiteral("Asset"), QStringLiteral("Debit"), 0);
    struct Case {
        const char* name;
        QString id;
        QString code, type, normal; // as stored after the edit
    } cases[] = {
        {"shop account", own.accountId, QStringLiteral("6101"), QStringLiteral("Equity"), QStringLiteral("Credit")},
        {"system account", QStringLiteral("V1-ACC-SYS-1001"), QStringLiteral("1001"), QStringLiteral("Asset"),
         QStringLiteral("Debit")},
    };
    // The order of the cases matters. After the first round the shop account holds 6101, and the
    // second round passes 6101 for the system account as well. That must not be refused as a
    // clash, because a system account keeps 1001 whatever code is passed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AccountRow before = *k7q.app.accountingDao().getAccountById(kVendor, c.id);
        // Marks everything as synced first; otherwise the check that the edit clears the flag
        // would also pass for an account that had not been synced yet.
        k7q.conn().execute(QStringLiteral("UPDATE accounts SET is_synced = 1"));
        // Moves the clock a minute on, so that an unchanged creation time and a new modification
        // time can be told apart.
        k7q.clock.advanceMs(60000);
        const int nudges = k7q.gateway.nudges();
        k7q.accounting.updateAccount(c.id, QStringLiteral("6101"), QStringLiteral("Renamed"),
                                     QStringLiteral("Capital"), QStringLiteral("Equity"), QStringLiteral("Credit"), -250);
        const AccountRow after = *k7q.app.accountingDao().getAccountById(kVendor, c.id);
        // The same row id shows that the row was updated, not deleted and inserted again.
        EXPECT_EQ(after.id, before.id);
        EXPECT_EQ(after.accountCode, c.code);
        EXPECT_EQ(after.accountType, c.type);
        EXPECT_EQ(after.normalBalance, c.normal);
        EXPECT_EQ(after.accountName, QStringLiteral("Renamed"));
        EXPECT_EQ(after.accountSubType, QStringLiteral("Capital"));
        EXPECT_EQ(after.openingBalance, -250);
        EXPECT_EQ(after.isSystem, before.isSystem);
        EXPECT_EQ(after.isActive, before.isActive);
        EXPECT_EQ(after.createdAt, before.createdAt);
        EXPECT_EQ(after.createdBy, before.createdBy);
        EXPECT_EQ(after.lastModifiedAt, k7q.clock.now());
        EXPECT_FALSE(after.isSynced);
        EXPECT_EQ(k7q.gateway.nudges(), nudges + 1);
    }
    // The 25 system accounts and the one shop account: neither edit added a row.
    EXPECT_EQ(k7q.countRows(QStringLiteral("accounts")), 26);
}

// Three refusals: no permission, an account marked as deleted, and an id that does not exist. The
// wording is checked only for the first; for the others it is enough that some message comes back.
TEST_F(BooksTest, AnEditIsRefusedWithoutTheRightOrForAnAccountNoLongerHeld) {
    // Gives the refusal's message, or an empty string if the edit was accepted.
    const auto attempt = [&](const QString& id) {
        try {
            k7q.accounting.updateAccount(id, QStringLiteral("1001"), QStringLiteral("Till"), std::nullopt,
                                         QStringLiteral("Asset"), QStringLiteral("Debit"), 0);
            return QString();
        } catch (const AppException& e) {
            return e.message();
        }
    };
    k7q.permissions.clear();
    EXPECT_EQ(attempt(QStringLiteral("V1-ACC-SYS-1001")),
              QStringLiteral("You do not have permission to perform this action."));
    k7q.permissions << QStringLiteral("accounting_manage");
    k7q.conn().execute(QStringLiteral("UPDATE accounts SET is_deleted = 1 WHERE account_code = '1001'"));
    EXPECT_FALSE(attempt(QStringLiteral("V1-ACC-SYS-1001")).isEmpty());
    // Account 1001 is deleted by now, so its code is free and the refusal has to come from the
    // unknown id, not from a code clash.
    EXPECT_FALSE(attempt(QStringLiteral("V1-ACC-NONE")).isEmpty());
    // The DAO still returns the deleted row, which shows that neither refused edit wrote the name
    // Till to it.
    EXPECT_EQ(k7q.app.accountingDao().getAccountById(kVendor, QStringLiteral("V1-ACC-SYS-1001"))->accountName,
              QStringLiteral("Cash in Hand"));
}

// Covers both paths: a missing account is made with its fixed id, a present one is returned as it
// stands. The call passes no normal balance, yet the new account must have Debit.
TEST_F(BooksTest, EnsuringAMissingSystemAccountTakesTheTablesForm) {
    k7q.conn().execute(QStringLiteral("DELETE FROM accounts WHERE account_code = '5204'"));
    const Account a =
        k7q.accounting.ensureSystemAccount(QStringLiteral("5204"), QStringLiteral("Inventory Write-off / Damage"),
                                           QStringLiteral("Operating Expense"), QStringLiteral("Expense"));
    EXPECT_EQ(a.accountId, QStringLiteral("V1-ACC-SYS-5204"));
    EXPECT_EQ(a.normalBalance, QStringLiteral("Debit"));
    EXPECT_EQ(a.accountSubType, QStringLiteral("Operating Expense"));
    // A present one, even inactive, comes back unchanged.
    k7q.conn().execute(QStringLiteral("UPDATE accounts SET is_active = 0 WHERE account_code = '1103'"));
    // The name, sub-type and type passed here differ from what an existing account may hold, and
    // they must not be written to it. Nor may the call switch the account back on.
    EXPECT_FALSE(k7q.accounting
                     .ensureSystemAccount(QStringLiteral("1103"), QStringLiteral("x"), QStringLiteral("y"),
                                          QStringLiteral("Asset"))
                     .isActive);
    EXPECT_EQ(k7q.countRows(QStringLiteral("accounts")), 25);
}

// Fills in only the account and the amounts. Entry id, line id and position are left for
// createJournalEntry to set, so a test that stores lines through the DAO has to set them itself.
JournalEntryLine line(const Account& a, double debit, double credit) {
    JournalEntryLine l(QDateTime::fromMSecsSinceEpoch(1765800000000LL));
    l.accountId = a.accountId;
    l.accountName = a.accountName;
    l.debitAmount = debit;
    l.creditAmount = credit;
    return l;
}

// Two rules are checked before either table is written: both sides must agree to within a small
// tolerance, and at least one line must have an amount.
TEST_F(BooksTest, EntriesAreRefusedUnbalancedOrAllZeroAndNothingIsWritten) {
    const Account cash = *k7q.accounting.getAccountByCode(QStringLiteral("1001"));
    const Account capital = *k7q.accounting.getAccountByCode(QStringLiteral("3001"));
    struct Case {
        std::vector<JournalEntryLine> lines;
        const char* message;
    };
    // The first case differs by 0.002, which is over the tolerance. The last has a lone credit of
    // 0.0005: that is close enough to balance, but it counts as zero, so the second rule refuses
    // it.
    const std::vector<Case> cases = {
        {{line(cash, 100.002, 0), line(capital, 0, 100.0)},
         "Journal entry is unbalanced: debits 100.002 ≠ credits 100.0"},
        {{}, "Journal entry must have at least one non-zero line"},
        {{line(cash, 0, 0), line(capital, 0, 0)}, "Journal entry must have at least one non-zero line"},
        {{line(capital, 0, 0.0005)}, "Journal entry must have at least one non-zero line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            k7q.accounting.createJournalEntry(k7q.clock.now(), c.lines, QStringLiteral("Opening"),
                                              QStringLiteral("manual"));
            // Unlike FAIL, this lets the loop go on, so the remaining cases are still tried.
            ADD_FAILURE() << "saved";
        } catch (const ValidationException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entries")), 0);
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entry_lines")), 0);
}

// The debit of 100.0005 stands against credits of 60 + 40 = 100. The difference of 0.0005 is
// within the tolerance that 0.002 exceeds in the test above.
TEST_F(BooksTest, AnEntryWithinAThousandthIsSavedWithItsLinesInOrder) {
    const Account cash = *k7q.accounting.getAccountByCode(QStringLiteral("1001"));
    const Account capital = *k7q.accounting.getAccountByCode(QStringLiteral("3001"));
    const Account other = *k7q.accounting.getAccountByCode(QStringLiteral("4002"));
    const JournalEntry e = k7q.accounting.createJournalEntry(
        k7q.clock.now(), {line(cash, 100.0005, 0), line(capital, 0, 60), line(other, 0, 40)}, QStringLiteral("Opening"),
        QStringLiteral("manual"));
    EXPECT_TRUE(e.entryId.startsWith(QStringLiteral("V1-JE-K7Q-")));
    const auto lines = k7q.app.accountingDao().getLinesForEntry(e.entryId);
    ASSERT_EQ(lines.size(), 3u);
    QSet<QString> ids;
    // The position is the line's index in the vector passed in, counted from 0, and each line has
    // an id of its own.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].sortOrder, qint64(i));
        ids << lines[i].lineId;
    }
    EXPECT_EQ(ids.size(), 3);
    // The amount is stored as given: the tolerance allows the difference but does not round it
    // away.
    EXPECT_EQ(lines[0].debitAmount, 100.0005);
    // Two entries in one millisecond still get two ids.
    const JournalEntry second = k7q.accounting.createJournalEntry(
        k7q.clock.now(), {line(cash, 5, 0), line(capital, 0, 5)}, QStringLiteral("Again"), QStringLiteral("manual"));
    EXPECT_NE(second.entryId, e.entryId);
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entries")), 2);
}

// postManualEntry is stricter than createJournalEntry: it asks for the permission and accepts only
// two reference types, while createJournalEntry also takes types such as expense.
TEST_F(BooksTest, AnEntryByHandNeedsTheRightAndIsManualOrContraWithoutAReference) {
    const Account cash = *k7q.accounting.getAccountByCode(QStringLiteral("1001"));
    const Account bank = *k7q.accounting.getAccountByCode(QStringLiteral("1002"));
    const auto attempt = [&](const QString& type) {
        try {
            k7q.accounting.postManualEntry(k7q.clock.now(), {line(bank, 500, 0), line(cash, 0, 500)},
                                           QStringLiteral("Cash deposited"), type);
            return QString();
        } catch (const AppException& e) {
            return e.message();
        }
    };
    k7q.permissions.clear();
    EXPECT_EQ(attempt(QStringLiteral("contra")), QStringLiteral("You do not have permission to perform this action."));
    k7q.permissions << QStringLiteral("accounting_manage");
    // The type is matched exactly, so an empty string and a capitalised Contra are refused just
    // like invoice.
    for (const char* type : {"invoice", "", "Contra"})
        EXPECT_FALSE(attempt(QString::fromLatin1(type)).isEmpty()) << type;
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entries")), 0);

    EXPECT_EQ(attempt(QStringLiteral("contra")), QString());
    const auto entries = k7q.accounting.getJournalEntriesBetween(QDateTime::fromMSecsSinceEpoch(0), k7q.clock.now());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].referenceType, QStringLiteral("contra"));
    // An entry made by hand has no reference id at all, not an empty one.
    EXPECT_EQ(entries[0].referenceId, std::nullopt);
    const auto& lines = entries[0].lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].sortOrder, 1);
    // A line's id is the entry's id followed by -L and its position, so the second line ends in
    // -L1.
    EXPECT_EQ(lines[1].lineId, entries[0].entryId + QStringLiteral("-L1"));
}

// The result counts entries, not lines, and only those that were still live. Repeating a
// withdrawal is therefore harmless and gives 0.
TEST_F(BooksTest, WithdrawingAReferenceMarksEachLiveEntryOnce) {
    const Account cash = *k7q.accounting.getAccountByCode(QStringLiteral("1001"));
    const Account capital = *k7q.accounting.getAccountByCode(QStringLiteral("3001"));
    EXPECT_EQ(k7q.accounting.softDeleteJournalEntriesByReference(QStringLiteral("contra"), QStringLiteral("R1")), 0);
    const int nudges = k7q.gateway.nudges();
    // With nothing to withdraw there is nothing to send, so the gateway must not be nudged.
    EXPECT_EQ(k7q.accounting.softDeleteJournalEntriesByReference(QStringLiteral("contra"), QStringLiteral("R1")), 0);
    EXPECT_EQ(k7q.gateway.nudges(), nudges);
    // Two entries share one reference, and a single withdrawal must take both.
    for (int i = 0; i < 2; ++i)
        k7q.accounting.createJournalEntry(k7q.clock.now(), {line(cash, 5, 0), line(capital, 0, 5)},
                                          QStringLiteral("Contra"), QStringLiteral("contra"), QStringLiteral("R1"));
    EXPECT_EQ(k7q.accounting.softDeleteJournalEntriesByReference(QStringLiteral("contra"), QStringLiteral("R1")), 2);
    EXPECT_EQ(k7q.accounting.softDeleteJournalEntriesByReference(QStringLiteral("contra"), QStringLiteral("R1")), 0);
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entry_lines")), 4); // lines stay with their entries
}

// An account's ledger read a page at a time gives the lines of the whole range's read, in its order,
// whatever the page size: the range's very ends, entries of one moment, two lines of one entry in
// their entry's order (not the order they were stored in), and no withdrawn entry or other account.
TEST_F(BooksTest, AnAccountsLedgerComesPageByPageAsTheRangesEntriesHoldIt) {
    const Account cash = *k7q.accounting.getAccountByCode(QStringLiteral("1001"));
    const Account bank = *k7q.accounting.getAccountByCode(QStringLiteral("1002"));
    const Account capital = *k7q.accounting.getAccountByCode(QStringLiteral("3001"));
    const QDateTime from = QDateTime(k7q.clock.now().date().addDays(-20), QTime(0, 0));
    const QDateTime to = QDateTime(k7q.clock.now().date().addDays(-5), QTime(23, 59, 59, 999));
    const QDateTime noon = from.addSecs(12 * 3600);
    // Debits the given account and credits capital, so each call adds exactly one line to that
    // account's ledger. The amounts differ from call to call, which makes a wrong line easy to
    // spot.
    const auto post = [&](const QDateTime& at, double amount, const Account& side) {
        return k7q.accounting.createJournalEntry(at, {line(side, amount, 0), line(capital, 0, amount)},
                                                 QStringLiteral("Entry"), QStringLiteral("manual"));
    };
    // One millisecond before the range, so it must not appear; the next entry lies exactly on the
    // start and must.
    post(from.addMSecs(-1), 1, cash);
    post(from, 2, cash);
    // Three entries share one moment, with the bank's between the two of cash. A page mark holding
    // the date alone would skip or repeat lines here, most plainly with one line to a page.
    post(noon, 3, cash);
    post(noon, 4, bank);
    post(noon, 5, cash);
    // Stored credit first, though the entry lists the debit before it.
    JournalEntry twice(noon);
    twice.entryId = QStringLiteral("V1-JE-TWICE");
    twice.vendorId = kVendor;
    twice.entryDate = noon;
    twice.narration = QStringLiteral("Both sides");
    std::vector<JournalEntryLinesCompanion> stored;
    // Each tuple is account, debit, credit and position. The entry balances, 10 against 6 + 4, but
    // its lines are stored as positions 2, 0, 1. It goes through the DAO because
    // createJournalEntry would number them in the order given.
    for (const auto& [account, debit, credit, order] :
         std::vector<std::tuple<Account, double, double, qint64>>{{cash, 0, 6, 2}, {capital, 0, 4, 0}, {cash, 10, 0, 1}}) {
        JournalEntryLine l = line(account, debit, credit).copyWith(twice.entryId, kVendor, order);
        l.lineId = JournalEntryLine::makeLineId(twice.entryId, order);
        stored.push_back(JournalEntryLineMapper::toCompanion(l));
    }
    k7q.app.accountingDao().saveJournalEntryWithLines(JournalEntryMapper::toCompanion(twice), stored);
    k7q.accounting.createJournalEntry(noon.addSecs(60), {line(cash, 700, 0), line(capital, 0, 700)},
                                      QStringLiteral("Withdrawn"), QStringLiteral("expense"), QStringLiteral("EXP-9"));
    // This entry lies inside the range, a minute after noon, so only its withdrawal can keep its
    // 700 out of the ledger.
    ASSERT_EQ(k7q.accounting.softDeleteJournalEntriesByReference(QStringLiteral("expense"), QStringLiteral("EXP-9")), 1);
    for (int day = 1; day <= 4; ++day) post(noon.addDays(day), 10.0 * day + 0.01, cash);
    // The range includes its last millisecond; the entry after this one is a millisecond too late.
    post(to, 8, cash);
    post(to.addMSecs(1), 9, cash);

    using Key = std::tuple<QString, QString, double, double>;
    // Flattens entries into the account's lines, keeping their order, so that the paged read can
    // be compared with the whole one as a plain list.
    const auto keysOf = [](const Account& account, const std::vector<JournalEntry>& entries) {
        std::vector<Key> keys;
        for (const JournalEntry& e : entries)
            for (const JournalEntryLine& l : e.lines)
                if (l.accountId == account.accountId) keys.emplace_back(e.entryId, l.lineId, l.debitAmount, l.creditAmount);
        return keys;
    };
    const std::vector<JournalEntry> whole = k7q.accounting.getJournalEntriesBetween(from, to);
    for (const Account& account : {cash, bank}) {
        const std::vector<Key> expected = keysOf(account, whole);
        // Cash has ten lines: one at the start, two posted at noon, two from the entry with both
        // sides, four on the following days and one at the end. Bank has one.
        ASSERT_EQ(expected.size(), account.accountId == cash.accountId ? 10u : 1u);
        for (const int size : {1, 2, 3, 100}) {
            SCOPED_TRACE(account.accountCode.toStdString() + " in pages of " + std::to_string(size));
            std::vector<Key> paged;
            // No mark means the first page; afterwards each page's next mark is handed back to
            // fetch the one after it.
            std::optional<AccountingService::LedgerMark> after;
            int pages = 0;
            do {
                const AccountingService::LedgerPage page =
                    k7q.accounting.getAccountLedgerPage(account.accountId, from, to, after, size);
                ++pages;
                ASSERT_LE(int(page.lines.size()), size);
                if (page.next) {
                    // A page that announces another must be full.
                    ASSERT_EQ(int(page.lines.size()), size) << "only the last page is short";
                }
                for (const AccountingService::LedgerLine& l : page.lines) {
                    // The entry comes without its own lines; the one line that belongs to the
                    // ledger is given beside it.
                    EXPECT_TRUE(l.entry.lines.empty());
                    EXPECT_EQ(l.line.entryId, l.entry.entryId);
                    paged.emplace_back(l.entry.entryId, l.line.lineId, l.line.debitAmount, l.line.creditAmount);
                }
                // The page limit ends the loop if the marks never run out. Ten lines need at most
                // ten pages, so a correct read does not reach it.
                after = page.next;
            } while (after && pages <= 20);
            EXPECT_EQ(paged, expected);
            // Rounds up: ten lines in threes make (10 + 2) / 3 = 4 pages. In twos they make
            // exactly 5, so a full last page must carry no mark, or an empty sixth would follow.
            EXPECT_EQ(pages, std::max<int>(1, int((expected.size() + size - 1) / size)));
        }
    }
    // The two sides of one entry in its own order.
    const auto page = k7q.accounting.getAccountLedgerPage(cash.accountId, noon, noon);
    // A range of a single moment is valid. It holds the cash debits of 3 and 5, then the entry
    // with both sides: its debit of 10 before its credit of 6, although the credit was stored
    // first.
    ASSERT_EQ(page.lines.size(), 4u);
    EXPECT_EQ(page.lines[2].line.debitAmount, 10);
    EXPECT_EQ(page.lines[3].line.creditAmount, 6);
    EXPECT_FALSE(page.next);
}

// Stands in for the cloud. It ignores the range and returns the whole reply each time, so entries
// that do not belong have to be dropped by the accounting service. The call count and the last
// entity list show whether it was asked, and for what.
class FakeHistory : public HistoricalJournalSource {
public:
    std::optional<std::map<QString, std::vector<QJsonObject>>>
    fetchHistoricalData(const QDateTime&, const QDateTime&, const QStringList& entities) override {
        ++calls;
        lastEntities = entities;
        return std::map<QString, std::vector<QJsonObject>>{{QStringLiteral("journalEntries"), reply}};
    }
    std::vector<QJsonObject> reply;
    int calls = 0;
    QStringList lastEntities;
};

// Builds a balanced two-line entry and passes it through the model's own JSON, so the reply has
// the field names the model itself writes.
QJsonObject cloudEntry(const QString& id, const QString& vendor, const QDateTime& date, bool deleted, double amount) {
    JournalEntry e(date);
    e.entryId = id;
    e.vendorId = vendor;
    e.entryDate = date;
    e.isDeleted = deleted;
    for (int i = 0; i < 2; ++i) {
        JournalEntryLine l(date);
        l.lineId = id + QStringLiteral("-L") + QString::number(i);
        l.entryId = id;
        l.vendorId = vendor;
        // The same two accounts are used for any vendor, so an entry of another shop that slipped
        // through would show up in the totals checked below.
        l.accountId = i == 0 ? QStringLiteral("V1-ACC-SYS-1001") : QStringLiteral("V1-ACC-SYS-3001");
        (i == 0 ? l.debitAmount : l.creditAmount) = amount;
        l.sortOrder = i;
        e.lines.push_back(l);
    }
    return QJsonDocument::fromJson(e.toJson().toJson()).object();
}

// The local journal and the cloud's reply are merged by entry id. Of six cloud entries only C-NEW
// may be added; each of the others breaks one condition.
TEST_F(BooksTest, OldRangesTakeOnlyTheShopsLiveCloudEntriesOfTheRangeAndOnlyOnline) {
    const QDateTime from = k7q.clock.now().addDays(-541);
    const QDateTime to = k7q.clock.now().addDays(-500);
    const QDateTime inside = from.addDays(3);
    const Account cash = *k7q.accounting.getAccountByCode(QStringLiteral("1001"));
    const Account capital = *k7q.accounting.getAccountByCode(QStringLiteral("3001"));
    const JournalEntry local = k7q.accounting.createJournalEntry(inside, {line(cash, 10, 0), line(capital, 0, 10)},
                                                                 QStringLiteral("Local"), QStringLiteral("manual"));
    // A rent of 5,000 withdrawn here (its expense deleted) while the cloud still holds it live.
    const JournalEntry rent = k7q.accounting.createJournalEntry(
        inside, {line(cash, 5000, 0), line(capital, 0, 5000)}, QStringLiteral("Rent"), QStringLiteral("expense"),
        QStringLiteral("EXP-1"));
    // The withdrawn entry stays in the local table, and that is what must keep the cloud's live
    // copy of the same id from coming back.
    ASSERT_EQ(k7q.accounting.softDeleteJournalEntriesByReference(QStringLiteral("expense"), QStringLiteral("EXP-1")), 1);
    FakeHistory history;
    // In order: wanted, deleted, another shop's, a day past the range, already held here with a
    // different amount, and withdrawn here. The large amounts make any wrongly accepted entry
    // obvious in the totals.
    history.reply = {cloudEntry(QStringLiteral("C-NEW"), kVendor, inside, false, 7),
                     cloudEntry(QStringLiteral("C-DELETED"), kVendor, inside, true, 1000),
                     cloudEntry(QStringLiteral("C-OTHER-SHOP"), QStringLiteral("V2"), inside, false, 1000),
                     cloudEntry(QStringLiteral("C-OUTSIDE"), kVendor, to.addDays(1), false, 1000),
                     cloudEntry(local.entryId, kVendor, inside, false, 1000),
                     cloudEntry(rent.entryId, kVendor, inside, false, 5000)};
    k7q.history = &history;

    k7q.online = false;
    // Offline, the local journal answers alone: one entry, since the rent is withdrawn.
    EXPECT_EQ(k7q.accounting.getJournalEntriesBetween(from, to).size(), 1u);
    EXPECT_EQ(history.calls, 0);

    k7q.online = true;
    const auto entries = k7q.accounting.getJournalEntriesBetween(from, to);
    EXPECT_EQ(history.lastEntities, QStringList{QStringLiteral("journalEntries")});
    QStringList ids;
    for (const JournalEntry& e : entries) ids << e.entryId;
    // Only which entries come back matters here, not how local and cloud ones are ordered, so both
    // lists are sorted.
    ids.sort();
    QStringList expected{QStringLiteral("C-NEW"), local.entryId};
    expected.sort();
    EXPECT_EQ(ids, expected);
    const auto totals = k7q.accounting.getLedgerTotals(from, to);
    // The local copy wins over the cloud's 1000, and the withdrawn rent counts nowhere.
    EXPECT_DOUBLE_EQ(totals.at(cash.accountId).first, 17);
    EXPECT_DOUBLE_EQ(totals.at(capital.accountId).second, 17);

    // A recent range never asks the cloud.
    history.calls = 0;
    // The terminal is still online and the history still set, so the count stays at 0 only because
    // the range is recent.
    k7q.accounting.getJournalEntriesBetween(k7q.clock.now().addDays(-30), k7q.clock.now());
    EXPECT_EQ(history.calls, 0);
}

} // namespace
} // namespace books_test
