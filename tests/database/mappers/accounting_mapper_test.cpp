// The account, journal entry and line, money-ledger and expense mappers.

#include <gtest/gtest.h>

#include "database/daos/accounting_dao.h"
#include "database/mappers/account_mapper.h"
#include "database/mappers/expense_mapper.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "database/mappers/journal_entry_mapper.h"
#include "support/mapper_round_trip.h"

using namespace mapper_round_trip;

namespace {

TEST(AccountingMapperRoundTrip, Account) { expectRoundTrips<AccountMapper, AccountRowMapper, AccountRow>({}); }

TEST(AccountingMapperRoundTrip, JournalEntry) {
    Family family;
    // The entry model has a lines list that its own row has no column for, so the check is told
    // about this member. Without that, the model and the row would seem to disagree.
    family.extraMembers = {QStringLiteral("lines")};
    expectRoundTrips<JournalEntryMapper, JournalEntryRowMapper, JournalEntryRow>(family);
}

TEST(AccountingMapperRoundTrip, JournalEntryLine) {
    expectRoundTrips<JournalEntryLineMapper, JournalEntryLineRowMapper, JournalEntryLineRow>({});
}

TEST(AccountingMapperRoundTrip, FinancialTransaction) {
    Family family;
    // The model calls this field entityName while the other side calls it transactionEntityName.
    // The pair tells the shared check that both names stand for one value.
    family.renames = {{QStringLiteral("transactionEntityName"), QStringLiteral("entityName")}};
    expectRoundTrips<FinancialTransactionMapper, FinancialTransactionRowMapper, FinancialTransactionRow>(family);
}

TEST(AccountingMapperRoundTrip, Expense) { expectRoundTrips<ExpenseMapper, ExpenseRowMapper, ExpenseRow>({}); }

// Gives each test its own encrypted-by-passphrase database in a temporary folder, so row counts
// and ids start afresh in each test.
class AccountingMapperTest : public ::testing::Test {
protected:
    AccountingMapperTest()
        : app(QStringLiteral("VND-ACC"), folder.path(), [](const QString&) { return kTestPassphrase; }) {}

    // The folder must be declared before the database. Members are built in this order and app's
    // initialiser calls folder.path(), and they are destroyed in reverse, so the database goes
    // before the folder it lives in.
    TempFolder folder;
    AppDatabase app;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
};

// Saves an entry with three lines, then reads the entry and the lines back separately. The entry's
// row mapper gives a model with an empty list, so code that needs the lines must select them
// itself.
TEST_F(AccountingMapperTest, JournalEntryTravelsWithoutItsLines) {
    Database& db = app.connection();
    JournalEntry entry(at);
    entry.entryId = QStringLiteral("VND-ACC-JE-T1-1765800000000");
    entry.narration = QStringLiteral("Sale INV-1");
    for (int i = 0; i < 3; ++i) {
        JournalEntryLine line(at);
        line.accountId = QStringLiteral("ACC-%1").arg(i);
        line.debitAmount = i == 0 ? 300.0 : 0.0;
        line.creditAmount = i == 0 ? 0.0 : 150.0;
        line.sortOrder = i;
        entry.lines.push_back(line);
    }
    // Saved the way the books save an entry: its lines go with it, and the save names the new ones.
    std::vector<JournalEntryLinesCompanion> lines;
    for (const JournalEntryLine& line : entry.linesForSaving())
        lines.push_back(JournalEntryLineMapper::toCompanion(line));
    app.accountingDao().saveJournalEntryWithLines(JournalEntryMapper::toCompanion(entry), lines);

    // The count has no WHERE clause, so it also proves that no line was saved twice or under
    // another entry.
    EXPECT_EQ(db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM journal_entry_lines")).integer(), 3);
    const auto row =
        sql::selectSingle<JournalEntryRow>(db, QStringLiteral("WHERE entry_id = ?"), {SqlValue(entry.entryId)});
    ASSERT_TRUE(row.has_value());
    EXPECT_TRUE(JournalEntryRowMapper::toModel(*row).lines.empty());

    // SQL promises no row order without ORDER BY. Sorting by sort_order, which was set to 0, 1 and
    // 2, lines each row up with the same index in entry.lines.
    const auto lineRows = sql::select<JournalEntryLineRow>(db, QStringLiteral("WHERE entry_id = ? ORDER BY sort_order"),
                                                           {SqlValue(entry.entryId)});
    ASSERT_EQ(lineRows.size(), 3u);
    for (std::size_t i = 0; i < lineRows.size(); ++i) {
        const JournalEntryLine back = JournalEntryLineRowMapper::toModel(lineRows[i]);
        EXPECT_EQ(back.id, lineRows[i].id);
        // A line id is derived from the entry id and the line's position, so the expected id is
        // built from the same two parts instead of being read from the entry in memory.
        EXPECT_EQ(back.lineId, JournalEntryLine::makeLineId(entry.entryId, qint64(i)));
        EXPECT_EQ(back.accountId, entry.lines[i].accountId);
        EXPECT_EQ(back.creditAmount, entry.lines[i].creditAmount);
    }
}

TEST_F(AccountingMapperTest, TransactionKindsAreStoredByPosition) {
    struct Case {
        FinancialTransactionType type;
        EntityType entityType;
        qint64 storedType;
        qint64 storedEntityType;
    };
    // The expected numbers are written out, not cast from the enums. Moving or inserting an
    // enumerator would change the meaning of rows already stored, and such a change makes these
    // cases fail: refundGiven must stay 6 and supplier must stay 1.
    const std::vector<Case> cases = {
        {FinancialTransactionType::refundGiven, EntityType::supplier, 6, 1},
        {FinancialTransactionType::sale, EntityType::customer, 0, 0},
        {FinancialTransactionType::adjustment, EntityType::internal, 8, 2},
        {FinancialTransactionType::paymentReceived, EntityType::customer, 4, 0},
    };
    Database& db = app.connection();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedType);
        FinancialTransaction t(at);
        // All cases share one database, so each gets its own id, TXN-1 to TXN-4, and each query
        // below finds just one row.
        t.transactionId = QStringLiteral("TXN-%1").arg(++n);
        t.type = c.type;
        t.entityType = c.entityType;
        t.entityName = QStringLiteral("Sharma Traders");
        sql::insert(db, FinancialTransactionMapper::toCompanion(t));

        // Reads the bare columns without the row mapper. A wrong number written and then read back
        // by the same wrong rule would cancel out in a round trip, and only this query would show
        // it.
        const auto raw =
            db.query(QStringLiteral(
                         "SELECT type, entity_type, entity_name FROM financial_transactions WHERE transaction_id = ?"),
                     {SqlValue(t.transactionId)});
        ASSERT_EQ(raw.size(), 1u);
        EXPECT_EQ(raw.front().at(0).integer(), c.storedType);
        EXPECT_EQ(raw.front().at(1).integer(), c.storedEntityType);
        EXPECT_EQ(raw.front().at(2).toText(), t.entityName);

        const auto row = sql::selectSingle<FinancialTransactionRow>(db, QStringLiteral("WHERE transaction_id = ?"),
                                                                    {SqlValue(t.transactionId)});
        ASSERT_TRUE(row.has_value());
        const FinancialTransaction back = FinancialTransactionRowMapper::toModel(*row);
        EXPECT_EQ(back.type, c.type);
        EXPECT_EQ(back.entityType, c.entityType);
        EXPECT_EQ(back.entityName, t.entityName);
    }
}

} // namespace
