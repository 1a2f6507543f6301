// The expense book: ids, stamps and scopes of what is stored, the reads by id and by date (whole and as
// the list holds them), and the one journal entry each live expense ends with, whatever order its writes
// and postings run in.

#include <QRegularExpression>

#include "database/daos/expenses_dao.h"
#include "database/mappers/expense_mapper.h"
#include "services/books/books_fixture.h"
#include "services/expenses/expenses_service.h"
#include "services/session/database_service.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

namespace books_test {
namespace {

// Counter ABC of shop V1, with an administrator or a cashier signed in and a database that can be
// taken away.
class ExpensesServiceTest : public ::testing::Test {
protected:
    // The body runs after the members below are built, so each test starts with the accounts in
    // place before its first expense is posted.
    ExpensesServiceTest() { abc.accounting.seedDefaultAccounts(); }

    // The lambdas capture this and read the fields when they are called, not when the service is
    // built. A test can therefore switch role, userId or open between two calls and the next call
    // sees the change, with no new service needed.
    BooksSession session() {
        BooksSession s = abc.session();
        s.database = [this]() -> std::shared_ptr<AppDatabase> {
            if (!open) throw AppException(DatabaseService::kNotInitialized);
            // The aliasing constructor with an empty owner gives a pointer that is not null yet
            // owns nothing: abc keeps the database, and dropping the last copy of this pointer
            // does not delete it. The pointer must not outlive the fixture.
            return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &abc.app);
        };
        s.userId = [this] { return userId; };
        // The administrator may do everything; the cashier holds the cashier's own rights only.
        s.hasPermission = [this](const QString& key) { return role == QLatin1String("admin") || cashierRights.contains(key); };
        return s;
    }
    ExpensesService::NewExpense rent(double amount, const QString& mode = QStringLiteral("cash")) {
        ExpensesService::NewExpense n;
        n.expenseDate = QDateTime(QDate(2025, 12, 10), QTime(9, 15, 30, 250));
        n.expenseCategory = QStringLiteral("Rent");
        n.amount = amount;
        n.paymentMode = mode;
        return n;
    }
    // Reads through the DAO and not through the service, so it works with open set to false and
    // returns deleted rows too.
    std::optional<ExpenseRow> row(const QString& id) { return abc.app.expensesDao().getExpenseById(kVendor, id); }
    qint64 expenseRows() { return abc.countRows(QStringLiteral("expenses")); }
    // Call this before looking at entries, nudge counts or the journal link: postings need not
    // have finished when a write returns.
    void settle() { abc.bridge.waitForPostings(); }

    // Must stay above service: members are built in the order they are declared, and the
    // initialiser of service calls abc.session() and passes abc.bridge. Destruction runs the other
    // way, so the service goes before the terminal it uses.
    Terminal abc{QStringLiteral("ABC")};
    bool open = true;
    QString role = QStringLiteral("admin");
    QString userId = QStringLiteral("U1");
    const QStringList cashierRights{QStringLiteral("billing_create"), QStringLiteral("expenses_view")};
    ExpensesService service{session(), abc.bridge};
};

TEST_F(ExpensesServiceTest, ANewExpenseIsStampedOnceAndStoredAsGiven) {
    abc.clock.set(QDateTime(QDate(2025, 12, 15), QTime(11, 0)));
    ExpensesService::NewExpense n = rent(12.345);
    n.customCategory = QStringLiteral("Godown");
    n.description = QStringLiteral("December");
    n.vendorName = QStringLiteral("Mehta Estates");
    n.referenceNo = QStringLiteral("R-77");
    const Expense made = service.createExpense(n);

    // The id is shop, EXP, counter, a 13-digit time in milliseconds and a number from 100 to 999.
    // The time is captured to be compared with the stamps below.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^V1-EXP-ABC-(\\d{13})-[1-9]\\d\\d$")).match(made.expenseId);
    ASSERT_TRUE(m.hasMatch()) << made.expenseId.toStdString();
    EXPECT_EQ(m.captured(1).toLongLong(), made.createdAt.toMSecsSinceEpoch());
    EXPECT_EQ(made.createdAt, made.lastModifiedAt);
    // Looked at before any settle: the returned record carries no journal link, which reaches the
    // row later through the posting.
    EXPECT_FALSE(made.journalEntryId);
    EXPECT_FALSE(made.bankAccountId);
    EXPECT_FALSE(made.receiptImagePath);

    const auto stored = row(made.expenseId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->expenseDate, n.expenseDate); // time of day kept to the millisecond
    // The third decimal shows that the row keeps the amount as given, not rounded to paise.
    EXPECT_EQ(stored->amount, 12.345);
    EXPECT_EQ(stored->customCategory, QStringLiteral("Godown"));
    EXPECT_EQ(stored->vendorName, QStringLiteral("Mehta Estates"));
    EXPECT_EQ(stored->referenceNo, QStringLiteral("R-77"));
    EXPECT_EQ(stored->createdBy, QStringLiteral("U1"));
    EXPECT_EQ(stored->lastModifiedBy, QStringLiteral("U1"));
    EXPECT_EQ(stored->createdAt.toMSecsSinceEpoch(), m.captured(1).toLongLong());
    EXPECT_FALSE(stored->isSynced);

    // Two expenses of one millisecond get two ids, each matching its own stamps.
    const Expense second = service.createExpense(n);
    EXPECT_NE(second.expenseId, made.expenseId);
    EXPECT_TRUE(second.expenseId.contains(QString::number(second.createdAt.toMSecsSinceEpoch())));

    // Without a key the id says so.
    abc.terminalKey = QString();
    // The key is emptied after the service was built, so this also requires that the key is looked
    // up for each new expense.
    EXPECT_TRUE(service.createExpense(n).expenseId.startsWith(QStringLiteral("V1-EXP-UNK-")));
}

TEST_F(ExpensesServiceTest, EachExpenseIsPostedAgainstCashOrTheBankByItsMode) {
    struct Case {
        const char* mode;
        const char* money;
    };
    for (const Case& c : {Case{"cash", "1001"}, Case{"upi", "1002"}, Case{"bank_transfer", "1002"},
                          Case{"card", "1002"}, Case{"cheque", "1002"}}) {
        SCOPED_TRACE(c.mode);
        const Expense e = service.createExpense(rent(1500, QString::fromLatin1(c.mode)));
        settle();
        const auto live = abc.entries(QStringLiteral("expense"), e.expenseId);
        ASSERT_EQ(live.size(), 1u);
        // Posted amounts are whole paise: 1500 becomes 1500 × 100 = 150000, on the debit and the
        // credit side alike.
        EXPECT_EQ(posted(live.front()),
                  (std::vector<Posted>{{QStringLiteral("5201"), 'D', 150000},
                                       {QString::fromLatin1(c.money), 'C', 150000}}));
        EXPECT_EQ(live.front().narration, QStringLiteral("Expense: Rent"));
        EXPECT_EQ(row(e.expenseId)->journalEntryId, live.front().entryId);
    }
}

TEST_F(ExpensesServiceTest, ARangeIncludesBothEndsAndNoDeletedExpense) {
    const QDateTime from(QDate(2025, 12, 1), QTime(0, 0));
    const QDateTime to(QDate(2025, 12, 31), QTime(23, 59, 59, 999));
    QStringList inside;
    // Five dates round the two ends: one millisecond before from, from itself, 11 December, to
    // itself, and one millisecond after to. The three in the middle belong to the range, and they
    // are collected in date order to match the order of the reads.
    for (const QDateTime& at : {from.addMSecs(-1), from, from.addDays(10), to, to.addMSecs(1)}) {
        ExpensesService::NewExpense n = rent(100);
        n.expenseDate = at;
        const Expense e = service.createExpense(n);
        if (at >= from && at <= to) inside << e.expenseId;
    }
    ExpensesService::NewExpense gone = rent(100);
    gone.expenseDate = from.addDays(3);
    service.softDeleteExpense(service.createExpense(gone).expenseId);
    settle();

    const auto ids = [](const std::vector<Expense>& list) {
        QStringList out;
        for (const Expense& e : list) out << e.expenseId;
        return out;
    };
    // Another shop's expense is not this shop's.
    Expense other(abc.clock.now());
    other.expenseId = QStringLiteral("V9-EXP-1");
    other.vendorId = QStringLiteral("V9");
    other.expenseDate = from.addDays(2);
    // Written through the DAO because createExpense would give it this shop's id, V1. Its date, 3
    // December, lies within the range, which leaves the shop as the reason for its absence.
    abc.app.expensesDao().upsertExpense(ExpenseMapper::toCompanion(other));
    using Read = std::vector<Expense> (ExpensesService::*)(const QDateTime&, const QDateTime&);
    // Both reads have the same signature, so a member pointer runs the same checks on each, and
    // the two must agree on ends, order, deletion and shop.
    for (const auto& [name, read] : {std::pair<const char*, Read>{"whole", &ExpensesService::getExpensesBetween},
                                     std::pair<const char*, Read>{"list", &ExpensesService::getExpenseListBetween}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ids((service.*read)(from, to)), inside); // oldest first
        // A range with its ends swapped is empty and not an error.
        EXPECT_TRUE((service.*read)(to, from).empty());
    }
    EXPECT_FALSE(service.getExpenseById(QStringLiteral("V9-EXP-1")));
}

TEST_F(ExpensesServiceTest, TheListsRecordsHoldEveryFieldTheListUsesAsStored) {
    const QDateTime from(QDate(2025, 12, 1), QTime(0, 0));
    const QDateTime to(QDate(2025, 12, 31), QTime(23, 59, 59, 999));
    // Optional texts set and unset alternately, amounts with paise, one posted and one not.
    for (int i = 0; i < 4; ++i) {
        // Row 0 has a payee only, row 1 a description only, row 2 a payee and a reference, and row
        // 3 all three with the custom category. A column that one read takes from the wrong place
        // then shows up as a difference between the two.
        ExpensesService::NewExpense n = rent(100.05 + i, i % 2 ? QStringLiteral("upi") : QStringLiteral("cash"));
        n.expenseDate = from.addDays(i).addMSecs(i * 777);
        n.expenseCategory = i == 3 ? QStringLiteral("Custom") : QStringLiteral("Rent");
        if (i == 3) n.customCategory = QStringLiteral("Godown");
        if (i % 2) n.description = QStringLiteral("note %1").arg(i);
        if (i != 1) n.vendorName = QStringLiteral("Payee %1").arg(i);
        if (i >= 2) n.referenceNo = QStringLiteral("R-%1").arg(i);
        service.createExpense(n);
    }
    settle();
    // The amounts are 100.05, 101.05, 102.05 and 103.05, so this clears the link of the last row.
    // It has to follow settle, or a posting still to run could set the link again.
    abc.conn().execute(QStringLiteral("UPDATE expenses SET journal_entry_id = NULL WHERE amount > 103"));

    const std::vector<Expense> whole = service.getExpensesBetween(from, to);
    const std::vector<Expense> listed = service.getExpenseListBetween(from, to);
    ASSERT_EQ(whole.size(), 4u);
    ASSERT_EQ(listed.size(), whole.size());
    // Gathers the fields that both reads must agree on. The bank account, the receipt, the stamps
    // and the sync mark are left out, as a list record need not hold them.
    const auto shown = [](const Expense& e) {
        return std::make_tuple(e.id, e.expenseId, e.vendorId, e.expenseDate.toMSecsSinceEpoch(), e.expenseCategory,
                               e.customCategory, e.amount, e.description, e.paymentMode, e.vendorName, e.referenceNo,
                               e.journalEntryId, e.isDeleted);
    };
    for (std::size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown(listed[i]), shown(whole[i]));
        EXPECT_EQ(listed[i].expenseDate, whole[i].expenseDate);
    }
    EXPECT_TRUE(whole[0].journalEntryId);
    EXPECT_FALSE(whole[3].journalEntryId);
}

TEST_F(ExpensesServiceTest, AnEditedListRecordKeepsWhatTheListDoesNotRead) {
    const Expense e = service.createExpense(rent(800));
    settle();
    abc.conn().execute(QStringLiteral("UPDATE expenses SET bank_account_id = 'BANK-1', "
                                      "receipt_image_path = '/receipts/r1.jpg'"));
    const std::vector<Expense> listed =
        service.getExpenseListBetween(e.expenseDate.addDays(-1), e.expenseDate.addDays(1));
    ASSERT_EQ(listed.size(), 1u);
    Expense edited = listed.front();
    edited.amount = 950;
    edited.description = QStringLiteral("revised");
    abc.clock.advanceMs(5000);
    userId = QStringLiteral("U2");
    // The record comes from the list, so its own bank account and receipt are not to be relied on.
    // The update must keep those of the stored row, or saving an edit made in the list would wipe
    // them.
    service.updateExpense(edited);
    settle();

    const auto stored = row(e.expenseId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->amount, 950);
    EXPECT_EQ(stored->description, QStringLiteral("revised"));
    EXPECT_EQ(stored->expenseDate, e.expenseDate);
    EXPECT_EQ(stored->bankAccountId, QStringLiteral("BANK-1"));
    EXPECT_EQ(stored->receiptImagePath, QStringLiteral("/receipts/r1.jpg"));
    EXPECT_EQ(stored->createdAt, e.createdAt);
    EXPECT_EQ(stored->createdBy, QStringLiteral("U1"));
    EXPECT_EQ(stored->lastModifiedBy, QStringLiteral("U2"));
    EXPECT_EQ(stored->lastModifiedAt, abc.clock.now());
    EXPECT_FALSE(stored->isDeleted);
}

TEST_F(ExpensesServiceTest, DeletingFindsDeletedExpensesAndIgnoresUnknownOnes) {
    const Expense e = service.createExpense(rent(800));
    settle();
    const int nudges = abc.gateway.nudges();
    const qint64 rows = expenseRows();

    service.softDeleteExpense(QStringLiteral("V1-EXP-ABC-0000000000000-100"));
    settle();
    EXPECT_EQ(abc.gateway.nudges(), nudges);
    EXPECT_EQ(expenseRows(), rows);

    abc.clock.advanceMs(60000);
    userId = QStringLiteral("U2");
    service.softDeleteExpense(e.expenseId);
    settle();
    const auto first = row(e.expenseId);
    ASSERT_TRUE(first && first->isDeleted);
    EXPECT_EQ(first->lastModifiedBy, QStringLiteral("U2"));
    EXPECT_TRUE(abc.entries(QStringLiteral("expense"), e.expenseId).empty());
    EXPECT_TRUE(first->journalEntryId); // keeps the id of the withdrawn entry
    EXPECT_GT(abc.gateway.nudges(), nudges);

    // Deleting again finds it and stamps it afresh.
    abc.clock.advanceMs(60000);
    service.softDeleteExpense(e.expenseId);
    settle();
    EXPECT_EQ(row(e.expenseId)->lastModifiedAt, abc.clock.now());
    // Reading by id returns deleted expenses, unlike the two reads by date.
    ASSERT_TRUE(service.getExpenseById(e.expenseId));
    EXPECT_TRUE(service.getExpenseById(e.expenseId)->isDeleted);
}

TEST_F(ExpensesServiceTest, AnUpdateKeepsWhoMadeItAndIsUploadedAgain) {
    const Expense e = service.createExpense(rent(800));
    settle();
    // Marks the row as uploaded, so that the record read next carries isSynced as true. The update
    // has to clear the mark itself and not copy it from the record.
    abc.conn().execute(QStringLiteral("UPDATE expenses SET is_synced = 1"));
    Expense edited = *service.getExpenseById(e.expenseId);
    ASSERT_TRUE(edited.isSynced);
    edited.amount = 950;
    abc.clock.advanceMs(5000);
    userId = QStringLiteral("U2");
    service.updateExpense(edited);
    settle();
    const auto stored = row(e.expenseId);
    EXPECT_FALSE(stored->isSynced);
    EXPECT_EQ(stored->amount, 950);
    EXPECT_EQ(stored->createdAt, e.createdAt);
    EXPECT_EQ(stored->createdBy, QStringLiteral("U1"));
    EXPECT_EQ(stored->vendorId, kVendor);
    EXPECT_EQ(stored->lastModifiedBy, QStringLiteral("U2"));
    EXPECT_EQ(stored->lastModifiedAt, abc.clock.now());
}

// ---- one entry per expense ----

TEST_F(ExpensesServiceTest, WritesMadeBeforeTheirPostingsRunEndWithTheLastVersion) {
    struct Case {
        const char* name;
        bool together; // both writes inside one outer transaction: no posting runs in between
    };
    for (const Case& c : {Case{"one after the other", false}, Case{"before either posting", true}}) {
        SCOPED_TRACE(c.name);
        QString editedId, deletedId;
        const auto writes = [&] {
            Expense edited = service.createExpense(rent(1000));
            editedId = edited.expenseId;
            // Moves the clock so that the edited version has a later lastModifiedAt than the
            // created one; the next test shows that a posting of an older version leaves the row
            // alone.
            abc.clock.advanceMs(10);
            edited.amount = 1250;
            service.updateExpense(edited);

            deletedId = service.createExpense(rent(700)).expenseId;
            abc.clock.advanceMs(10);
            service.softDeleteExpense(deletedId);
        };
        if (c.together)
            abc.conn().transaction(writes);
        else
            writes();
        // In the second case the postings of the created versions, 1000 and 700, start when the
        // edit and the deletion are already stored.
        settle();

        const auto live = abc.entries(QStringLiteral("expense"), editedId);
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(posted(live.front()), (std::vector<Posted>{{QStringLiteral("5201"), 'D', 125000},
                                                             {QStringLiteral("1001"), 'C', 125000}}));
        EXPECT_EQ(row(editedId)->amount, 1250);
        EXPECT_EQ(row(editedId)->journalEntryId, live.front().entryId);

        EXPECT_TRUE(row(deletedId)->isDeleted);
        // Holds also when the posting for the creation runs after the deletion: it must not bring
        // an entry back.
        EXPECT_TRUE(abc.entries(QStringLiteral("expense"), deletedId).empty());
    }
}

TEST_F(ExpensesServiceTest, APostingOfAnOlderVersionWritesNothingToTheExpense) {
    const Expense first = service.createExpense(rent(1000));
    settle();
    // Clears the link and sets the upload mark, so that a write by the older posting would show in
    // either of them.
    abc.conn().execute(QStringLiteral("UPDATE expenses SET journal_entry_id = NULL, is_synced = 1"));
    Expense newer = first;
    newer.amount = 1100;
    newer.lastModifiedAt = first.lastModifiedAt.addSecs(30);
    newer.lastModifiedBy = QStringLiteral("U2");
    newer.isSynced = true;
    abc.app.expensesDao().upsertExpense(ExpenseMapper::toCompanion(newer));

    // Called directly, so the result is there without settle. An older version still counts as
    // success; it just leaves the row as it is.
    EXPECT_TRUE(abc.bridge.bridgeExpense(first));
    const auto stored = row(first.expenseId);
    EXPECT_EQ(stored->amount, 1100);
    EXPECT_EQ(stored->lastModifiedBy, QStringLiteral("U2"));
    EXPECT_FALSE(stored->journalEntryId);
    EXPECT_TRUE(stored->isSynced);

    // The version stored learns its entry, and only the link and the upload mark change.
    EXPECT_TRUE(abc.bridge.bridgeExpense(newer));
    const auto linked = row(first.expenseId);
    EXPECT_TRUE(linked->journalEntryId);
    // The link itself is news for the upload, so the mark is cleared although the stamps stay.
    EXPECT_FALSE(linked->isSynced);
    EXPECT_EQ(linked->lastModifiedAt, newer.lastModifiedAt);
    EXPECT_EQ(linked->lastModifiedBy, QStringLiteral("U2"));
}

TEST_F(ExpensesServiceTest, AnAmountOfNoPaisaWithdrawsThePosting) {
    Expense e = service.createExpense(rent(400));
    settle();
    ASSERT_EQ(abc.entries(QStringLiteral("expense"), e.expenseId).size(), 1u);
    // 0.004 is 0.4 of a paisa, which rounds to 0. With nothing left to post, the earlier entry of
    // 40000 paise must go.
    e.amount = 0.004;
    service.updateExpense(e);
    settle();
    EXPECT_TRUE(abc.entries(QStringLiteral("expense"), e.expenseId).empty());
}

// ---- refusals ----

TEST_F(ExpensesServiceTest, RefusedWritesStoreTellAndPostNothing) {
    const Expense stored = service.createExpense(rent(300));
    settle();
    const int nudges = abc.gateway.nudges();
    const qint64 rows = expenseRows();
    const qint64 entries = abc.countRows(QStringLiteral("journal_entries"));
    Expense edited = stored;
    edited.amount = 9999;

    struct Case {
        const char* name;
        std::function<void()> setUp;
        QString message;
    };
    const std::vector<Case> cases{
        {"a cashier", [&] { role = QStringLiteral("cashier"); }, AppErrorHandler::kForbidden},
        {"no open database", [&] { open = false; }, DatabaseService::kNotInitialized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an administrator with an open database. Without this reset the
        // second case would still run as a cashier and could be refused for the wrong reason.
        role = QStringLiteral("admin");
        open = true;
        c.setUp();
        const std::vector<std::pair<const char*, std::function<void()>>> calls{
            {"create", [&] { service.createExpense(rent(50)); }},
            {"update", [&] { service.updateExpense(edited); }},
            {"delete", [&] { service.softDeleteExpense(stored.expenseId); }},
        };
        for (const auto& [what, call] : calls) {
            SCOPED_TRACE(what);
            try {
                call();
                ADD_FAILURE() << "the call did not fail";
            } catch (const AppException& e) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
        // Gives a posting started by mistake the time to finish, so that it would show in the
        // counts below.
        settle();
        EXPECT_EQ(expenseRows(), rows);
        EXPECT_EQ(abc.gateway.nudges(), nudges);
        EXPECT_EQ(abc.countRows(QStringLiteral("journal_entries")), entries);
    }
    open = true;
    EXPECT_EQ(row(stored.expenseId)->amount, 300);
    EXPECT_FALSE(row(stored.expenseId)->isDeleted);
    // Reading needs no right, but an open database.
    role = QStringLiteral("cashier");
    EXPECT_TRUE(service.getExpenseById(stored.expenseId));
    open = false;
    // Both ends are the expense's own date, a range that holds it, so the exception comes from the
    // closed database and not from the dates.
    EXPECT_THROW(service.getExpensesBetween(stored.expenseDate, stored.expenseDate), AppException);
}

} // namespace
} // namespace books_test
