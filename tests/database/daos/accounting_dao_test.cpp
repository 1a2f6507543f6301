// The chart of accounts and the journal over a real vendor database.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSet>
#include <algorithm>
#include <functional>

#include "database/app_database.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/expenses_dao.h"
#include "database/daos/staff_dao.h"
#include "database/mappers/journal_entry_mapper.h"
#include "models/journal_entry.h"
#include "support/fixtures.h"

namespace {

// Runs the accounting DAO against a fresh database file for each test and checks what comes back
// through its own reads, with a few row counts taken by plain SQL. Small builders make partly
// filled companions, which go in through the upserts or saveJournalEntryWithLines, and the
// resulting rows are compared with exact lists of codes or ids. Fields left unset matter as much
// as those set: they decide whether a stored value is kept, a line id is made up or a write is
// refused. The row id returned or read after a first write is carried into later ones, so the
// order of writes within a test is part of what it proves.
const QString kVendor = QStringLiteral("V1");
// A second vendor whose rows go into the same database file as the first one's, so keeping them
// apart rests on the vendor column and not on separate files.
const QString kOther = QStringLiteral("V2");
// A fixed instant instead of the current time. Dates in the range tests are offsets from it, so
// the expected lists do not depend on when the tests run.
const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1765800000000LL);

class AccountingDaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Constructing the AppDatabase does not open it yet; the first real query does. The test
        // of the empty id list relies on this, so a query added here would break it.
        app = std::make_unique<AppDatabase>(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    }
    AccountingDao& dao() { return app->accountingDao(); }

    // Sets just the ids, the code and a name derived from the code ("1000" gives "Account 1000").
    // The deleted and active flags stay unset, and such an account is stored as live and active.
    // The derived name is what a later test compares to see that a row was not rewritten.
    static AccountsCompanion account(const QString& id, const QString& code, const QString& vendor = kVendor) {
        AccountsCompanion c;
        c.accountId = id;
        c.vendorId = vendor;
        c.accountCode = code;
        c.accountName = QStringLiteral("Account ") + code;
        return c;
    }
    // Carries no row id, so a save has to find an existing entry by its entry id. The default
    // narration "first" marks the original state; tests that save again pass another text to tell
    // the two apart.
    static JournalEntriesCompanion entry(const QString& id, const QString& narration = QStringLiteral("first")) {
        JournalEntriesCompanion e;
        e.entryId = id;
        e.vendorId = kVendor;
        e.entryDate = kBase;
        e.narration = narration;
        return e;
    }
    // Leaves the line id unset so that the save makes one. With a sort order given, that number
    // ends the id: entry JE-1 and sort order 7 give "JE-1-L7". Without one, the line's position in
    // the list is used.
    static JournalEntryLinesCompanion line(const QString& entryId, double debit, double credit,
                                           std::optional<qint64> sortOrder = std::nullopt) {
        JournalEntryLinesCompanion l;
        l.entryId = entryId;
        l.vendorId = kVendor;
        l.accountId = QStringLiteral("ACC");
        l.debitAmount = debit;
        l.creditAmount = credit;
        if (sortOrder) l.sortOrder = *sortOrder;
        return l;
    }
    // Debits run 1.0, 2.0, 3.0 and so on with no credits, so these entries do not balance. The
    // save accepts them, because it does not check the totals.
    static std::vector<JournalEntryLinesCompanion> lines(const QString& entryId, int count) {
        std::vector<JournalEntryLinesCompanion> out;
        for (int i = 0; i < count; ++i) out.push_back(line(entryId, i + 1.0, 0.0));
        return out;
    }
    // Keeps the order in which the DAO returns the lines, so comparing the result with a list
    // checks the order as well as the ids.
    QStringList lineIdsOf(const QString& entryId) {
        QStringList ids;
        for (const auto& l : dao().getLinesForEntry(entryId)) ids << l.lineId;
        return ids;
    }

    // Declared before app on purpose: members are destroyed in reverse order, so the database
    // object is gone before its folder is.
    TempFolder folder;
    std::unique_ptr<AppDatabase> app;
};

// The codes are chosen so that text order and number order differ: as text "1000" comes before
// "200", as numbers it would come last.
TEST_F(AccountingDaoTest, AccountListsOrderCodesAsTextAndLeaveOutDeletedAndInactive) {
    auto cash = account(QStringLiteral("A-cash"), QStringLiteral("1000"));
    auto sales = account(QStringLiteral("A-sales"), QStringLiteral("200"));
    auto old = account(QStringLiteral("A-old"), QStringLiteral("150"));
    old.isDeleted = true;
    auto dormant = account(QStringLiteral("A-dormant"), QStringLiteral("300"));
    dormant.isActive = false;
    // One batch holds accounts of both vendors. The last one is there to show that reads for V1 do
    // not return it.
    dao().upsertAccountBatch(
        {cash, sales, old, dormant, account(QStringLiteral("A-x"), QStringLiteral("100"), kOther)});

    const auto codes = [](const std::vector<AccountRow>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.accountCode;
        return out;
    };
    // The inactive "300" belongs to the full list and drops out of the active one, while the
    // deleted "150" is in neither.
    EXPECT_EQ(codes(dao().getAllAccounts(kVendor)), (QStringList{"1000", "200", "300"}));
    EXPECT_EQ(codes(dao().getActiveAccounts(kVendor)), (QStringList{"1000", "200"}));

    // Unlike the lists, the lookup by code still finds a deleted account, so a caller that needs a
    // live one must look at isDeleted itself.
    const auto byCode = dao().getAccountByCode(kVendor, QStringLiteral("150"));
    ASSERT_TRUE(byCode);
    EXPECT_EQ(byCode->accountId, QStringLiteral("A-old"));
    // Code "100" is stored, but for V2. Both lookups need the vendor to match, even the one by
    // account id.
    EXPECT_FALSE(dao().getAccountByCode(kVendor, QStringLiteral("100")));
    EXPECT_FALSE(dao().getAccountById(kOther, QStringLiteral("A-cash")));
}

TEST_F(AccountingDaoTest, UpsertAccountWritesOntoTheStoredAccountAndNeverCopiesIt) {
    const qint64 rowId = dao().upsertAccount(account(QStringLiteral("A-cash"), QStringLiteral("1000")));

    // No row id, but the account id is stored: that row is updated, not doubled.
    AccountsCompanion rename;
    rename.accountId = QStringLiteral("A-cash");
    rename.vendorId = kVendor;
    rename.accountName = QStringLiteral("Cash in hand");
    // The returned id must be that of the existing row. An upsert that returned an id for a new
    // row, or none for an update, would break callers that keep it.
    EXPECT_EQ(dao().upsertAccount(rename), rowId);

    // By row id: the present fields are overwritten. The record is the insert it stands for, so it
    // carries its account id.
    AccountsCompanion byRow;
    byRow.id = rowId;
    byRow.accountId = QStringLiteral("A-cash");
    byRow.openingBalance = 500.0;
    EXPECT_EQ(dao().upsertAccount(byRow), rowId);

    const auto stored = dao().getAccountById(kVendor, QStringLiteral("A-cash"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, rowId);
    EXPECT_EQ(stored->accountName, QStringLiteral("Cash in hand"));
    // The rename left the code unset and the write by row id left out the name as well. Both
    // values survive, so an unset field means "leave as stored" and does not clear the column.
    EXPECT_EQ(stored->accountCode, QStringLiteral("1000"));
    EXPECT_EQ(stored->openingBalance, 500.0);
    EXPECT_EQ(dao().getAllAccounts(kVendor).size(), 1u);

    // Another vendor's record of the same account id is refused by the unique key, not merged in.
    try {
        dao().upsertAccount(account(QStringLiteral("A-cash"), QStringLiteral("9"), kOther));
        FAIL() << "another vendor's account was overwritten or copied";
    } catch (const DatabaseException& e) {
        // The code compared is SQLite's general constraint result, not the extended one that tells
        // a unique key from other constraints.
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
    }
    EXPECT_EQ(dao().getAccountById(kVendor, QStringLiteral("A-cash"))->accountCode, QStringLiteral("1000"));
}

// An insert-or-update by row id is checked as the insert it is: a record without its business key is
// refused before any SQL runs, even when its row id names a stored row, which stays as it was.
TEST_F(AccountingDaoTest, RowIdUpsertWithoutItsBusinessKeyIsRefusedAndRewritesNothing) {
    const qint64 accountRow = dao().upsertAccount(account(QStringLiteral("A-cash"), QStringLiteral("1000")));
    ExpensesCompanion expense;
    expense.expenseId = QStringLiteral("E1");
    expense.vendorId = kVendor;
    expense.amount = 10.0;
    const qint64 expenseRow = app->expensesDao().upsertExpense(expense);
    StaffTableCompanion staff;
    staff.staffId = QStringLiteral("ST1");
    staff.vendorId = kVendor;
    staff.name = QStringLiteral("Ravi");
    const qint64 staffRow = app->staffDao().upsertStaff(staff);

    // Pairs a write that must be refused with a check that the stored row kept its value. The
    // lambdas hold the row ids by reference, which is sound because they run before the test
    // function returns.
    struct Case {
        const char* what;
        const char* missingField;
        std::function<void()> write;
        std::function<bool()> unchanged;
    };
    const std::vector<Case> cases{
        {"account", "accountId",
         [&] {
             AccountsCompanion c;
             // The row id is valid and names a stored account, so the missing account id is what
             // has to stop the write; an update by row id alone would have succeeded.
             c.id = accountRow;
             c.accountName = QStringLiteral("overwritten");
             dao().upsertAccount(c);
         },
         [&] { return dao().getAccountById(kVendor, QStringLiteral("A-cash"))->accountName == "Account 1000"; }},
        {"expense", "expenseId",
         [&] {
             ExpensesCompanion c;
             c.id = expenseRow;
             c.amount = 99.0;
             app->expensesDao().upsertExpense(c);
         },
         [&] { return app->expensesDao().getExpenseById(kVendor, QStringLiteral("E1"))->amount == 10.0; }},
        {"staff", "staffId",
         [&] {
             StaffTableCompanion c;
             c.id = staffRow;
             c.name = QStringLiteral("overwritten");
             // Staff goes through the batch call, unlike the two cases above, so the refusal is
             // checked on that path too.
             app->staffDao().upsertStaffBatch({c});
         },
         [&] { return app->staffDao().getStaffById(kVendor, QStringLiteral("ST1"))->name == "Ravi"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.write();
            // ADD_FAILURE records the failure and carries on, where FAIL would leave the test. The
            // check of the stored row below and the remaining cases still run.
            ADD_FAILURE() << "the stored row was rewritten by a record without its key";
        } catch (const InvalidDataException& e) {
            // The text is searched for, not compared whole, because these records lack their
            // vendor id as well and the message may list further fields.
            EXPECT_TRUE(e.message().contains(QStringLiteral("\u2022 ") + QString::fromLatin1(c.missingField) +
                                             QStringLiteral(": This value was required")))
                << e.message().toStdString();
        }
        EXPECT_TRUE(c.unchanged());
    }
}

TEST_F(AccountingDaoTest, SavingAnEntryReplacesItsLinesWithExactlyTheGivenOnes) {
    dao().saveJournalEntryWithLines(entry(QStringLiteral("JE-1")), lines(QStringLiteral("JE-1"), 5));
    // Lines without ids get one each from the entry id and their position.
    EXPECT_EQ(lineIdsOf(QStringLiteral("JE-1")), (QStringList{"JE-1-L0", "JE-1-L1", "JE-1-L2", "JE-1-L3", "JE-1-L4"}));
    const qint64 rowId = dao().getJournalEntryById(kVendor, QStringLiteral("JE-1"))->id;

    auto edited = entry(QStringLiteral("JE-1"), QStringLiteral("edited"));
    edited.id = rowId;
    auto three = lines(QStringLiteral("JE-1"), 3);
    // A line that brings its own id keeps it, while its two neighbours get ids from their
    // positions. They take "JE-1-L0" and "JE-1-L1" again, which lines of the first save held, so
    // the old lines must not stand in the way of the new ones.
    three[2].lineId = QStringLiteral("received-line");
    dao().saveJournalEntryWithLines(edited, three);

    EXPECT_EQ(lineIdsOf(QStringLiteral("JE-1")), (QStringList{"JE-1-L0", "JE-1-L1", "received-line"}));
    const auto stored = dao().getJournalEntryById(kVendor, QStringLiteral("JE-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, rowId);
    EXPECT_EQ(stored->narration, QStringLiteral("edited"));

    // Saved again without its row id (as a service does with a fresh record): still the one entry.
    dao().saveJournalEntryWithLines(entry(QStringLiteral("JE-1"), QStringLiteral("third")),
                                    lines(QStringLiteral("JE-1"), 2));
    // Counted over the whole table: reading by entry id would return one entry even if the save
    // had added a second row.
    EXPECT_EQ(app->connection().queryScalar(QStringLiteral("SELECT COUNT(*) FROM journal_entries")).integer(), 1);
    EXPECT_EQ(dao().getJournalEntryById(kVendor, QStringLiteral("JE-1"))->id, rowId);
    EXPECT_EQ(lineIdsOf(QStringLiteral("JE-1")).size(), 2);
}

// A save writes an entry and several lines, so a failure partway must undo the part already
// written. The second entry supplies a line id to collide with and shows that a failed save of
// JE-1 does not take lines from it.
TEST_F(AccountingDaoTest, AFailedSaveLeavesTheEntryAndItsLinesAsTheyWere) {
    dao().saveJournalEntryWithLines(entry(QStringLiteral("JE-1")), lines(QStringLiteral("JE-1"), 5));
    dao().saveJournalEntryWithLines(entry(QStringLiteral("JE-2")), lines(QStringLiteral("JE-2"), 2));

    struct Case {
        const char* name;
        std::function<void()> save;
    };
    const std::vector<Case> cases{
        {"third line holds another entry's line id",
         [&] {
             auto three = lines(QStringLiteral("JE-1"), 3);
             // The clash sits on the last of three lines, so the entry and two good lines come
             // before it. A save that kept its work up to the failure would leave narration
             // "changed" or fewer than five lines.
             three[2].lineId = QStringLiteral("JE-2-L0");
             dao().saveJournalEntryWithLines(entry(QStringLiteral("JE-1"), QStringLiteral("changed")), three);
         }},
        {"two lines with one id",
         [&] {
             auto two = lines(QStringLiteral("JE-1"), 2);
             two[0].lineId = QStringLiteral("same");
             two[1].lineId = QStringLiteral("same");
             dao().saveJournalEntryWithLines(entry(QStringLiteral("JE-1"), QStringLiteral("changed")), two);
         }},
        {"entry without its entry id",
         [&] {
             auto noId = entry(QStringLiteral("JE-1"), QStringLiteral("changed"));
             // An empty Value means the field is absent, which is different from an entry id set
             // to an empty text.
             noId.entryId = Value<QString>();
             dao().saveJournalEntryWithLines(noId, lines(QStringLiteral("JE-1"), 1));
         }},
        {"caller's transaction fails after the save",
         [&] {
             // The save succeeds here and the exception comes afterwards. The save must therefore
             // join the caller's transaction; if it committed on its own, its changes would
             // outlive the caller's rollback.
             app->connection().transaction([&] {
                 dao().saveJournalEntryWithLines(entry(QStringLiteral("JE-1"), QStringLiteral("changed")),
                                                 lines(QStringLiteral("JE-1"), 1));
                 throw AppException(QStringLiteral("later step failed"));
             });
         }},
    };
    for (const Case& c : cases) {
        // EXPECT_THROW also accepts derived types, so the cases may fail with different exceptions
        // as long as each descends from AppException. The state is checked after every case, which
        // also gives the next one its untouched start.
        EXPECT_THROW(c.save(), AppException) << c.name;
        EXPECT_EQ(dao().getJournalEntryById(kVendor, QStringLiteral("JE-1"))->narration, QStringLiteral("first"))
            << c.name;
        EXPECT_EQ(lineIdsOf(QStringLiteral("JE-1")).size(), 5) << c.name;
        EXPECT_EQ(lineIdsOf(QStringLiteral("JE-2")), (QStringList{"JE-2-L0", "JE-2-L1"})) << c.name;
    }
    EXPECT_EQ(app->connection().queryScalar(QStringLiteral("SELECT COUNT(*) FROM journal_entries")).integer(), 2);
}

// An entry edited on screen keeps the ids of the lines it still has; a line added where an old one
// was removed must not take an id that a kept line holds (before, "E-L1" came twice and the posting
// was lost). The entry saves, whichever way its lines reach the store.
TEST_F(AccountingDaoTest, AnEditedEntryWithARemovedAndAnAddedLineSavesWithUniqueLineIds) {
    // Sets no line id and no entry id; the path from the model to the store has to supply them.
    const auto lineOf = [](const char* account, double debit, double credit) {
        JournalEntryLine line(kBase);
        line.accountId = QString::fromLatin1(account);
        line.debitAmount = debit;
        line.creditAmount = credit;
        return line;
    };
    // Follows the model's route to the database: linesForSaving gives the lines to store, the
    // mappers turn them and the entry into companions, and the DAO writes both. The model is taken
    // as const, so ids given on the way do not come back into it.
    const auto save = [&](const JournalEntry& e) {
        std::vector<JournalEntryLinesCompanion> companions;
        for (const JournalEntryLine& line : e.linesForSaving())
            companions.push_back(JournalEntryLineMapper::toCompanion(line));
        dao().saveJournalEntryWithLines(JournalEntryMapper::toCompanion(e), companions);
    };
    JournalEntry e(kBase);
    e.entryId = QStringLiteral("E");
    e.vendorId = kVendor;
    e.lines = {lineOf("cash", 100, 0), lineOf("sales", 0, 100)};
    save(e);
    EXPECT_EQ(lineIdsOf(QStringLiteral("E")), (QStringList{"E-L0", "E-L1"}));

    // The screen edits the stored entry: "E-L0" goes, a new line comes after "E-L1".
    JournalEntry edited = e;
    // The lines are read back from the store because those in memory never received their stored
    // ids. Without this step the kept line would arrive without "E-L1" and there would be nothing
    // to clash with.
    edited.lines.clear();
    for (const JournalEntryLineRow& row : dao().getLinesForEntry(QStringLiteral("E")))
        edited.lines.push_back(JournalEntryLineRowMapper::toModel(row));
    edited.lines.erase(edited.lines.begin());
    // The new line lands at index 1, behind the kept one. An id made from that position alone
    // would be "E-L1", which the kept line already holds.
    edited.lines.push_back(lineOf("bank", 100, 0));
    ASSERT_NO_THROW(save(edited));

    const QStringList ids = lineIdsOf(QStringLiteral("E"));
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0], QStringLiteral("E-L1")) << "the kept line keeps its id";
    // Only the difference is required. The exact id of the added line is left open, so the way a
    // free id is picked may change without breaking this test.
    EXPECT_NE(ids[1], ids[0]);
    const auto stored = dao().getLinesForEntry(QStringLiteral("E"));
    EXPECT_EQ(stored[1].accountId, QStringLiteral("bank"));
}

TEST_F(AccountingDaoTest, LinesOfManyEntriesComeInSortOrderAlone) {
    EXPECT_TRUE(dao().getLinesForEntries({}).empty());
    EXPECT_FALSE(app->isOpened()) << "an empty id list must not reach the database";

    // 600 entries: their ids take two slices, and the joined list is still in sort order.
    QStringList ids;
    // One outer transaction takes in all 600 saves, which avoids a commit for each.
    app->connection().transaction([&] {
        for (int e = 0; e < 600; ++e) {
            const QString id = QStringLiteral("JE-%1").arg(e);
            ids << id;
            dao().saveJournalEntryWithLines(entry(id), {line(id, 1, 0, (e * 7) % 13), line(id, 0, 1, 20 + e % 3)});
        }
    });
    const auto all = dao().getLinesForEntries(ids);
    ASSERT_EQ(all.size(), 1200u);
    for (std::size_t i = 1; i < all.size(); ++i) ASSERT_LE(all[i - 1].sortOrder, all[i].sortOrder) << i;

    // JE-0 is asked for twice and its lines must still come once. JE-0 has sort orders 0 and 20,
    // JE-1 has 7 and 21, so the entries interleave as 0, 7, 20, 21 instead of coming one after the
    // other.
    const auto two = dao().getLinesForEntries({QStringLiteral("JE-0"), QStringLiteral("JE-1"), QStringLiteral("JE-0")});
    QStringList order;
    for (const auto& l : two) order << l.lineId;
    EXPECT_EQ(order, (QStringList{"JE-0-L0", "JE-1-L7", "JE-0-L20", "JE-1-L21"}));
}

TEST_F(AccountingDaoTest, JournaledKeysNameLiveEntriesWithAReference) {
    struct Case {
        const char* entryId;
        QString type;
        // No value means an entry without a reference, which is kept apart from an empty text:
        // "manual" yields no key, but "wage" with an empty reference yields "wage::".
        std::optional<QString> reference;
        bool deleted;
        QString vendor;
    };
    const std::vector<Case> cases{
        {"posted-invoice", "invoice", QStringLiteral("INV-7"), false, kVendor},
        {"posted-again", "invoice", QStringLiteral("INV-7"), false, kVendor},
        {"expense", "expense", QStringLiteral("EXP-1"), false, kVendor},
        {"empty-reference", "wage", QStringLiteral(""), false, kVendor},
        {"manual", "manual", std::nullopt, false, kVendor},
        {"reversed", "damage", QStringLiteral("DMG-1"), true, kVendor},
        {"other-shop", "invoice", QStringLiteral("INV-9"), false, kOther},
    };
    for (const Case& c : cases) {
        auto e = entry(QString::fromLatin1(c.entryId));
        e.vendorId = c.vendor;
        e.referenceType = c.type;
        e.referenceId = c.reference;
        e.isDeleted = c.deleted;
        // Entries without any lines are accepted, so these cases can leave lines out.
        dao().saveJournalEntryWithLines(e, {});
    }
    // A key is the type, two colons and the reference. Being a set, it holds the invoice posted
    // twice as one key, while the lookup by reference below returns both entries.
    EXPECT_EQ(dao().getJournaledReferenceKeys(kVendor), (QSet<QString>{"invoice::INV-7", "expense::EXP-1", "wage::"}));
    EXPECT_EQ(dao().getJournalEntriesByReference(kVendor, QStringLiteral("invoice"), QStringLiteral("INV-7")).size(),
              2u);
    EXPECT_TRUE(dao().getJournalEntriesByReference(kVendor, QStringLiteral("damage"), QStringLiteral("DMG-1")).empty());
}

TEST_F(AccountingDaoTest, EntriesBetweenIncludeBothEndsAndChangeSetsCarryDeletions) {
    const qint64 day = 86400000;
    for (int i = 0; i < 5; ++i) {
        auto e = entry(QStringLiteral("JE-%1").arg(i));
        e.entryDate = kBase.addMSecs(i * day);
        e.lastModifiedAt = kBase.addMSecs(i * day);
        // Marked as synced so that the modification time alone decides whether an entry is in the
        // change set; an unsynced record is included whatever its time.
        e.isSynced = true;
        e.isDeleted = i == 2;
        dao().saveJournalEntryWithLines(e, {});
    }
    QStringList between;
    // The range runs from day 1 to day 3 and both ends count. JE-2 lies inside it but is deleted,
    // so JE-1 and JE-3 remain.
    for (const auto& e :
         dao().getJournalEntriesBetween(kVendor, kBase.toMSecsSinceEpoch() + day, kBase.toMSecsSinceEpoch() + 3 * day))
        between << e.entryId;
    EXPECT_EQ(between, (QStringList{"JE-1", "JE-3"}));

    QSet<QString> changed;
    // Here the bound itself is excluded: JE-1 was modified exactly at day 1 and stays out. The
    // deleted JE-2 is included, since the receiver of a change set has to learn of the deletion.
    for (const auto& e : dao().getJournalEntriesModifiedSince(kVendor, kBase.toMSecsSinceEpoch() + day))
        changed.insert(e.entryId);
    EXPECT_EQ(changed, (QSet<QString>{"JE-2", "JE-3", "JE-4"}));

    auto unsynced = account(QStringLiteral("A-1"), QStringLiteral("1"));
    // A day older than the bound asked for below, yet the account is returned because it was never
    // marked as synced.
    unsynced.lastModifiedAt = kBase;
    dao().upsertAccount(unsynced);
    EXPECT_EQ(dao().getAccountsModifiedSince(kVendor, kBase.toMSecsSinceEpoch() + day).size(), 1u);
    EXPECT_TRUE(dao().getAccountsModifiedSince(kOther, 0).empty());
}

// The one statement that reads a range's entries with their lines gives every field as the rows
// read one table at a time do: texts shared between rows, times shared with the entry's, an entry
// without lines, optional texts absent and present, and only the vendor's live entries in range.
TEST_F(AccountingDaoTest, EntriesWithTheirLinesInOneReadEqualTheirRowsReadApart) {
    // Each field varies with the entry's number so that a value taken from the wrong row shows up.
    // Odd entries have a reference and a modification time of their own, even ones have no
    // reference and share that time with their creation.
    const qint64 hour = 3600000;
    for (int i = 0; i < 6; ++i) {
        auto e = entry(QStringLiteral("JE-%1").arg(i), QStringLiteral("entry %1").arg(i));
        e.entryDate = kBase.addMSecs((5 - i) * hour); // written newest first, read oldest first
        e.createdAt = kBase.addMSecs(-i * hour);
        e.lastModifiedAt = i % 2 ? kBase.addMSecs(i) : kBase.addMSecs(-i * hour);
        e.createdBy = i % 2 ? QStringLiteral("U1") : QStringLiteral("U2");
        e.referenceType = i % 2 ? QStringLiteral("invoice") : QStringLiteral("manual");
        if (i % 2) e.referenceId = QStringLiteral("INV-%1").arg(i);
        e.isSynced = i == 3;
        e.isDeleted = i == 4;
        std::vector<JournalEntryLinesCompanion> ls;
        for (int k = 0; k < (i == 1 ? 0 : 3); ++k) {
            // The first line debits the whole amount and the other two credit half each: for entry
            // 3 that is 30.15 against twice 15.075. The sort order 2 - k runs against the order of
            // writing, so the two cannot be confused.
            auto l = line(QStringLiteral("JE-%1").arg(i), k == 0 ? 10.05 * i : 0, k == 0 ? 0 : 5.025 * i, 2 - k);
            l.accountId = QStringLiteral("ACC-%1").arg(k);
            l.accountName = QStringLiteral("Account %1").arg(k);
            if (k == 1) l.description = QStringLiteral("note %1").arg(i);
            l.createdAt = k == 2 ? kBase.addMSecs(7) : kBase.addMSecs(-i * hour);
            ls.push_back(l);
        }
        dao().saveJournalEntryWithLines(e, ls);
    }
    auto other = entry(QStringLiteral("JE-OTHER"));
    other.vendorId = kOther;
    dao().saveJournalEntryWithLines(other, lines(QStringLiteral("JE-OTHER"), 2));

    // Entry i is dated 5 - i hours after the base, so the range of hours 1 to 5 takes in JE-4 at
    // its start and JE-0 at its end, and leaves out JE-5 at hour 0.
    const qint64 from = kBase.toMSecsSinceEpoch() + hour, to = kBase.toMSecsSinceEpoch() + 5 * hour;
    std::vector<JournalEntryRow> entries;
    std::vector<std::vector<JournalEntryLineRow>> linesOf;
    dao().eachEntryWithLinesBetween(kVendor, from, to, [&](JournalEntryRow&& e, std::vector<JournalEntryLineRow>&& ls) {
        entries.push_back(std::move(e));
        // Lines are put in id order here and again on the expected side, so the comparison does
        // not depend on the order in which the single read hands over an entry's lines.
        std::sort(ls.begin(), ls.end(), [](const auto& a, const auto& b) { return a.lineId < b.lineId; });
        linesOf.push_back(std::move(ls));
    });
    const std::vector<JournalEntryRow> apart = dao().getJournalEntriesBetween(kVendor, from, to);
    ASSERT_EQ(apart.size(), 4u); // JE-3, JE-2, JE-1 and JE-0 by date; JE-4 deleted, JE-5 before the range
    // Stops the test on a mismatch, because the loop below uses one index for both lists. That
    // index also makes the order of the entries part of the comparison.
    ASSERT_EQ(entries.size(), apart.size());
    for (std::size_t i = 0; i < apart.size(); ++i) {
        SCOPED_TRACE(apart[i].entryId.toStdString());
        EXPECT_EQ(entries[i], apart[i]) << entries[i].toString().toStdString() << "\n"
                                        << apart[i].toString().toStdString();
        auto expected = dao().getLinesForEntry(apart[i].entryId);
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.lineId < b.lineId; });
        ASSERT_EQ(linesOf[i].size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(linesOf[i][k], expected[k]) << linesOf[i][k].toString().toStdString() << "\n"
                                                  << expected[k].toString().toStdString();
    }
    // The read must still hand over an entry that has no lines, with an empty list, and not drop
    // it as a plain join would. By date the order is JE-3, JE-2, JE-1, JE-0, which puts JE-1 at
    // index 2.
    EXPECT_TRUE(linesOf[2].empty()); // JE-1 has no lines
}

} // namespace
