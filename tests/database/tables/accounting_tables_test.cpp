// The books, the money ledger with its reconciliation queue, and the expense book: shape, defaults,
// keys, the stored enumerations, the row-id upsert and the ids of journal lines.

#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "database/core/table_ops.h"
#include "database/tables/accounting_tables.h"
#include "support/fixtures.h"
#include "support/table_shape.h"

using namespace table_shape;

namespace {

// Creates six tables in the fixture's database and checks them against hand-written expectations.
// Rows go in through companions, where a field left unset takes its column default, and come back
// either as typed rows or as raw SQL values. The raw reads pin the stored form, which a matching
// mistake in writing and reading would otherwise hide. GoogleTest builds a new fixture object and
// runs SetUp for each test, and the tests count on starting with empty tables, since several of
// them compare exact row counts. Journal lines take one extra step: their ids are worked out by a
// separate function before the insert.
class AccountingTablesTest : public KeyedDatabaseTest {
protected:
    // The base SetUp has to run first because the script below already uses db. The six create
    // statements are joined into one string, which works because each one carries its own closing
    // semicolon.
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        db->executeScript(
            AccountRow::schema().createStatement() + JournalEntryRow::schema().createStatement() +
            JournalEntryLineRow::schema().createStatement() + FinancialTransactionRow::schema().createStatement() +
            UnreconciledTransactionRow::schema().createStatement() + ExpenseRow::schema().createStatement());
    }

    // Takes the table name as a plain literal and narrows the result to int, so that expectations
    // can compare it with ordinary integer literals.
    int count(const char* table) { return int(rowCount(*db, QLatin1String(table))); }

    // Sets the id and the name and nothing else, so the type, balance side, flags and dates are
    // left to the column defaults. Tests that need another field, such as the row id or the
    // account code, assign it on the returned companion.
    static AccountsCompanion account(const QString& id, const QString& name) {
        AccountsCompanion c;
        c.accountId = id;
        c.accountName = name;
        return c;
    }

    // Each argument can be left out separately: std::nullopt leaves the sort order unset, and a
    // null QString leaves the line id unset. The test is isNull and not isEmpty on purpose,
    // because an empty but non-null text must reach the companion as a set value for the "empty
    // text is no id" case. The entry id is the same text that the journal line test uses as its
    // entry, and that test compares the saved rows with it.
    static JournalEntryLinesCompanion line(std::optional<qint64> sortOrder, const QString& lineId = QString()) {
        JournalEntryLinesCompanion c;
        c.entryId = QStringLiteral("V1-JE-T1-1700000000000");
        if (sortOrder) c.sortOrder = *sortOrder;
        if (!lineId.isNull()) c.lineId = lineId;
        return c;
    }
};

TEST_F(AccountingTablesTest, TablesHaveTheDeclaredColumnsKeysAndChecks) {
    // Every table is listed as its schema, its columns in order and its table-level unique sets. A
    // column reads as SQL name, field name, SQL type, whether it is NOT NULL, and its default. The
    // default is SQL text, so a string default keeps its own quotes, as in 'Asset', while nullptr
    // means no default clause. NOT NULL together with nullptr therefore marks a column that an
    // insert must name, as the first three columns of the unreconciled table show. The two names
    // can differ by more than case: entity_name belongs to the field transactionEntityName.
    const std::vector<Table> tables = {
        {AccountRow::schema(),
         {rowId(),
          key("account_id", "accountId"),
          {"vendor_id", "vendorId", "TEXT", true, "''"},
          {"account_code", "accountCode", "TEXT", true, "''"},
          {"account_name", "accountName", "TEXT", true, "''"},
          {"account_type", "accountType", "TEXT", true, "'Asset'"},
          {"account_sub_type", "accountSubType", "TEXT", false, nullptr},
          {"normal_balance", "normalBalance", "TEXT", true, "'Debit'"},
          flag("is_system", "isSystem", "0"),
          flag("is_active", "isActive", "1"),
          {"opening_balance", "openingBalance", "REAL", true, "0.0"},
          {"parent_account_id", "parentAccountId", "TEXT", false, nullptr},
          date("created_at", "createdAt"),
          {"created_by", "createdBy", "TEXT", true, "'system'"},
          date("last_modified_at", "lastModifiedAt"),
          flag("is_synced", "isSynced", "0"),
          flag("is_deleted", "isDeleted", "0")},
         {}},
        {JournalEntryRow::schema(),
         {rowId(),
          key("entry_id", "entryId"),
          {"vendor_id", "vendorId", "TEXT", true, "''"},
          date("entry_date", "entryDate"),
          {"narration", "narration", "TEXT", true, "''"},
          {"reference_type", "referenceType", "TEXT", true, "'manual'"},
          {"reference_id", "referenceId", "TEXT", false, nullptr},
          flag("is_posted", "isPosted", "1"),
          date("created_at", "createdAt"),
          {"created_by", "createdBy", "TEXT", true, "''"},
          date("last_modified_at", "lastModifiedAt"),
          {"last_modified_by", "lastModifiedBy", "TEXT", true, "''"},
          flag("is_synced", "isSynced", "0"),
          flag("is_deleted", "isDeleted", "0")},
         {}},
        {JournalEntryLineRow::schema(),
         {rowId(),
          key("line_id", "lineId"),
          {"entry_id", "entryId", "TEXT", true, "''"},
          {"vendor_id", "vendorId", "TEXT", true, "''"},
          {"account_id", "accountId", "TEXT", true, "''"},
          {"account_name", "accountName", "TEXT", true, "''"},
          {"debit_amount", "debitAmount", "REAL", true, "0.0"},
          {"credit_amount", "creditAmount", "REAL", true, "0.0"},
          {"description", "description", "TEXT", false, nullptr},
          {"sort_order", "sortOrder", "INTEGER", true, "0"},
          date("created_at", "createdAt")},
         {}},
        {FinancialTransactionRow::schema(),
         {rowId(),
          key("transaction_id", "transactionId"),
          date("date", "date"),
          {"type", "type", "INTEGER", true, "0"},
          {"entity_type", "entityType", "INTEGER", true, "0"},
          {"entity_id", "entityId", "TEXT", true, "''"},
          {"entity_name", "transactionEntityName", "TEXT", true, "''"},
          {"debit_amount", "debitAmount", "REAL", true, "0.0"},
          {"credit_amount", "creditAmount", "REAL", true, "0.0"},
          {"reference_id", "referenceId", "TEXT", false, nullptr},
          {"reference_no", "referenceNo", "TEXT", false, nullptr},
          {"description", "description", "TEXT", true, "''"},
          {"payment_mode", "paymentMode", "TEXT", true, "''"},
          {"bank_account_id", "bankAccountId", "TEXT", false, nullptr},
          {"bank_account_name", "bankAccountName", "TEXT", false, nullptr},
          {"vendor_id", "vendorId", "TEXT", true, "''"},
          date("created_at", "createdAt"),
          {"created_by", "createdBy", "TEXT", true, "''"},
          date("last_modified_at", "lastModifiedAt"),
          {"last_modified_by", "lastModifiedBy", "TEXT", true, "''"},
          flag("is_synced", "isSynced", "0"),
          flag("is_deleted", "isDeleted", "0"),
          {"deleted_at", "deletedAt", "INTEGER", false, nullptr},
          {"deleted_by", "deletedBy", "TEXT", false, nullptr}},
         {}},
        {UnreconciledTransactionRow::schema(),
         {rowId(),
          {"transaction_id", "transactionId", "TEXT", true, nullptr},
          {"entity_type", "entityType", "TEXT", true, nullptr},
          {"vendor_id", "vendorId", "TEXT", true, nullptr},
          date("last_modified_at", "lastModifiedAt")},
         {{"transaction_id", "entity_type"}}},
        {ExpenseRow::schema(),
         {rowId(),
          key("expense_id", "expenseId"),
          {"vendor_id", "vendorId", "TEXT", true, "''"},
          date("expense_date", "expenseDate"),
          {"expense_category", "expenseCategory", "TEXT", true, "'Misc'"},
          {"custom_category", "customCategory", "TEXT", false, nullptr},
          {"amount", "amount", "REAL", true, "0.0"},
          {"description", "description", "TEXT", false, nullptr},
          {"payment_mode", "paymentMode", "TEXT", true, "'cash'"},
          {"bank_account_id", "bankAccountId", "TEXT", false, nullptr},
          {"vendor_name", "vendorName", "TEXT", false, nullptr},
          {"reference_no", "referenceNo", "TEXT", false, nullptr},
          {"receipt_image_path", "receiptImagePath", "TEXT", false, nullptr},
          {"journal_entry_id", "journalEntryId", "TEXT", false, nullptr},
          date("created_at", "createdAt"),
          {"created_by", "createdBy", "TEXT", true, "''"},
          date("last_modified_at", "lastModifiedAt"),
          {"last_modified_by", "lastModifiedBy", "TEXT", true, "''"},
          flag("is_synced", "isSynced", "0"),
          flag("is_deleted", "isDeleted", "0")},
         {}},
    };
    for (const Table& t : tables) expectShape(*db, t);

    // The one table-level unique set, written after the columns.
    EXPECT_TRUE(UnreconciledTransactionRow::schema().createStatement().endsWith(QStringLiteral(
        "\"last_modified_at\" INTEGER NOT NULL DEFAULT 0, UNIQUE (\"transaction_id\", \"entity_type\"));")));
    // The same pair must also be available as data: one inner list for each unique set, holding
    // SQL column names and not field names.
    EXPECT_EQ(UnreconciledTransactionsTable().uniqueKeys(),
              (std::vector<QStringList>{{QStringLiteral("transaction_id"), QStringLiteral("entity_type")}}));
    // A key on a single column is not reported here: transaction_id refuses duplicates in this
    // table too, yet the list stays empty.
    EXPECT_TRUE(FinancialTransactionsTable().uniqueKeys().empty());
}

// Each wanted row starts from a default-constructed struct, and the test assigns just the fields
// whose column default differs from that starting value. If a column default changes, the matching
// line here has to change with it.
TEST_F(AccountingTablesTest, InsertsNamingOnlyTheRequiredFieldsTakeTheDefaults) {
    AccountRow wantAccount;
    // The row id is taken from the insert, so the later comparison also proves that the returned
    // id is the stored one. The name is given as a null QString, and wantAccount leaves
    // accountName untouched, so the stored name must read back as equal to an empty one.
    wantAccount.id = sql::insert(*db, account(QStringLiteral("A1"), QString()));
    wantAccount.accountId = QStringLiteral("A1");
    wantAccount.accountType = QStringLiteral("Asset");
    wantAccount.normalBalance = QStringLiteral("Debit");
    wantAccount.isActive = true;
    wantAccount.createdBy = QStringLiteral("system");
    // The date columns default to 0, which reads back as the epoch, not as an invalid or missing
    // date.
    wantAccount.createdAt = wantAccount.lastModifiedAt = epoch();

    // Unlike an account, whose creator defaults to 'system', an entry has an empty creator by
    // default, so createdBy is not set on the wanted row. Entries also start out posted.
    JournalEntriesCompanion entry;
    entry.entryId = QStringLiteral("E1");
    JournalEntryRow wantEntry;
    wantEntry.id = sql::insert(*db, entry);
    wantEntry.entryId = QStringLiteral("E1");
    wantEntry.referenceType = QStringLiteral("manual");
    wantEntry.isPosted = true;
    wantEntry.entryDate = wantEntry.createdAt = wantEntry.lastModifiedAt = epoch();

    JournalEntryLinesCompanion lineOnly;
    lineOnly.lineId = QStringLiteral("L1");
    JournalEntryLineRow wantLine;
    wantLine.id = sql::insert(*db, lineOnly);
    wantLine.lineId = QStringLiteral("L1");
    wantLine.createdAt = epoch();

    FinancialTransactionsCompanion txn;
    txn.transactionId = QStringLiteral("TXN-1");
    FinancialTransactionRow wantTxn;
    wantTxn.id = sql::insert(*db, txn);
    wantTxn.transactionId = QStringLiteral("TXN-1");
    // Both enumeration columns default to 0, so an unnamed type reads as sale and an unnamed
    // entity type as customer. Putting another enumerator first in either enumeration would change
    // what such rows mean.
    wantTxn.type = FinancialTransactionType::sale;
    wantTxn.entityType = EntityType::customer;
    wantTxn.date = wantTxn.createdAt = wantTxn.lastModifiedAt = epoch();

    UnreconciledTransactionRow wantMarker;
    // This table has no defaults for its three texts, so the companion is built through insert,
    // which takes all three as arguments. The date alone is left to its default.
    wantMarker.id = sql::insert(*db, UnreconciledTransactionsCompanion::insert(
                                         QStringLiteral("INV-1"), QStringLiteral("invoice"), QStringLiteral("V1")));
    wantMarker.transactionId = QStringLiteral("INV-1");
    wantMarker.entityType = QStringLiteral("invoice");
    wantMarker.vendorId = QStringLiteral("V1");
    wantMarker.lastModifiedAt = epoch();

    ExpensesCompanion expense;
    expense.expenseId = QStringLiteral("EXP-1");
    ExpenseRow wantExpense;
    wantExpense.id = sql::insert(*db, expense);
    wantExpense.expenseId = QStringLiteral("EXP-1");
    wantExpense.expenseCategory = QStringLiteral("Misc");
    wantExpense.paymentMode = QStringLiteral("cash");
    wantExpense.expenseDate = wantExpense.createdAt = wantExpense.lastModifiedAt = epoch();

    // Being generic, the lambda serves all six row types. A failed ASSERT_EQ returns from the
    // lambda and not from the test, so got[0] is not touched on an empty result and the remaining
    // tables are still checked. Both rows are printed on a mismatch because the comparison covers
    // the whole row at once.
    const auto check = [](const auto& got, const auto& want) {
        ASSERT_EQ(got.size(), 1u);
        EXPECT_GT(got[0].id, 0);
        EXPECT_EQ(got[0], want) << got[0].toString().toStdString() << "\n" << want.toString().toStdString();
    };
    check(sql::select<AccountRow>(*db), wantAccount);
    check(sql::select<JournalEntryRow>(*db), wantEntry);
    check(sql::select<JournalEntryLineRow>(*db), wantLine);
    check(sql::select<FinancialTransactionRow>(*db), wantTxn);
    check(sql::select<UnreconciledTransactionRow>(*db), wantMarker);
    check(sql::select<ExpenseRow>(*db), wantExpense);
    // Reads the column without the row type, to show that the epoch seen above is a stored 0 and
    // not a value supplied while reading.
    EXPECT_EQ(
        db->queryScalar(QStringLiteral("SELECT \"last_modified_at\" FROM \"unreconciled_transactions\"")).integer(), 0);

    struct Required {
        const char* table;
        QStringList fields;
    };
    // For each table, the fields that an insert cannot leave out, given by field name and not by
    // SQL name.
    const std::vector<Required> required = {
        {"accounts", missingOnInsert<AccountsTable>()},
        {"journal_entries", missingOnInsert<JournalEntriesTable>()},
        {"journal_entry_lines", missingOnInsert<JournalEntryLinesTable>()},
        {"financial_transactions", missingOnInsert<FinancialTransactionsTable>()},
        {"unreconciled_transactions", missingOnInsert<UnreconciledTransactionsTable>()},
        {"expenses", missingOnInsert<ExpensesTable>()},
    };
    // Paired with the list above by index, so a table added to one must be added to the other at
    // the same place. The fourth and fifth entries show the difference: a money row needs just its
    // id, while a marker needs three fields.
    const std::vector<QStringList> want = {
        {"accountId"}, {"entryId"}, {"lineId"}, {"transactionId"}, {"transactionId", "entityType", "vendorId"},
        {"expenseId"}};
    for (std::size_t i = 0; i < required.size(); ++i) EXPECT_EQ(required[i].fields, want[i]) << required[i].table;
}

TEST_F(AccountingTablesTest, KeysRefuseDuplicates) {
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    // Each lambda builds its companion afresh on every call, so running it twice sends two
    // identical inserts with no row id carried over from the first.
    const std::vector<Case> cases = {
        {"account", [&] { sql::insert(*db, account(QStringLiteral("A1"), QStringLiteral("Cash"))); }},
        {"journal entry",
         [&] {
             JournalEntriesCompanion c;
             c.entryId = QStringLiteral("E1");
             sql::insert(*db, c);
         }},
        {"journal line with the empty id",
         [&] {
             JournalEntryLinesCompanion c;
             // Wrapping an empty literal gives an empty but non-null string. It counts as a real
             // key value: the first such line is stored and the second is refused, so lines saved
             // without a proper id would collide.
             c.lineId = QString(QLatin1String(""));
             sql::insert(*db, c);
         }},
        {"money row",
         [&] {
             FinancialTransactionsCompanion c;
             c.transactionId = QStringLiteral("T1");
             sql::insert(*db, c);
         }},
        {"expense",
         [&] {
             ExpensesCompanion c;
             c.expenseId = QStringLiteral("X1");
             sql::insert(*db, c);
         }},
        {"marker of the same record and kind",
         [&] {
             sql::insert(*db, UnreconciledTransactionsCompanion::insert(
                                  QStringLiteral("INV-1"), QStringLiteral("invoice"), QStringLiteral("V1")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first write stands outside the try block: it must succeed, and an exception here
        // fails the test instead of passing for the expected refusal.
        c.write();
        try {
            c.write();
            // ADD_FAILURE is not fatal, so the loop goes on and the remaining keys are still
            // tried.
            ADD_FAILURE() << "the second row must be refused";
        } catch (const DatabaseException& e) {
            // SQLITE_CONSTRAINT is the primary result code. An extended code such as
            // SQLITE_CONSTRAINT_UNIQUE is a different number and would not match, so the exception
            // has to carry the primary one.
            EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
        }
    }
    // The same record may wait once under each kind, and accounts may share a code.
    sql::insert(*db, UnreconciledTransactionsCompanion::insert(QStringLiteral("INV-1"), QStringLiteral("transaction"),
                                                               QStringLiteral("V1")));
    // One marker is left from the loop and one was just added. They share INV-1 and V1 and differ
    // in the entity type, which is the second half of the unique pair.
    EXPECT_EQ(count("unreconciled_transactions"), 2);
    AccountsCompanion a2 = account(QStringLiteral("A2"), QStringLiteral("Cash"));
    AccountsCompanion a3 = account(QStringLiteral("A3"), QStringLiteral("Cash again"));
    a2.accountCode = a3.accountCode = QStringLiteral("1001");
    sql::insert(*db, a2);
    sql::insert(*db, a3);
    // A1 from the loop plus A2 and A3, which were both accepted with code 1001.
    EXPECT_EQ(count("accounts"), 3);
}

TEST_F(AccountingTablesTest, RowIdUpsertUpdatesOnlyThroughTheStoredRowId) {
    // With no row id set, the upsert acts as a plain insert and returns the new id.
    const qint64 id = sql::upsertByRowId(*db, account(QStringLiteral("A1"), QStringLiteral("Cash in Hand")));

    AccountsCompanion rename = account(QStringLiteral("A1"), QStringLiteral("Cash"));
    rename.id = id;
    // With the stored row id set, the row is updated in place and the same id comes back.
    EXPECT_EQ(sql::upsertByRowId(*db, rename), id);

    // Without the stored row id the same account id is a second row, which the key refuses.
    AccountsCompanion withoutId = account(QStringLiteral("A1"), QStringLiteral("Petty Cash"));
    EXPECT_THROW(sql::upsertByRowId(*db, withoutId), DatabaseException);
    AccountsCompanion otherRow = withoutId;
    // No row has this id, so nothing is there to update and the write becomes an insert, which
    // then runs into the existing A1. The account id itself never selects the row to update.
    otherRow.id = id + 7;
    EXPECT_THROW(sql::upsertByRowId(*db, otherRow), DatabaseException);

    // Neither refused write may leave a trace: there is still one row, with its old id, and its
    // name is Cash from the rename and not Petty Cash.
    const auto rows = sql::select<AccountRow>(*db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, id);
    EXPECT_EQ(rows[0].accountName, QStringLiteral("Cash"));

    // A new account id without a row id is a normal insert. The check asks for a larger id and not
    // for exactly id + 1, so it does not depend on how the refused writes affected the numbering.
    EXPECT_GT(sql::upsertByRowId(*db, account(QStringLiteral("A2"), QStringLiteral("Bank"))), id);
    EXPECT_EQ(count("accounts"), 2);
}

TEST_F(AccountingTablesTest, JournalLinesGetIdsFromTheirEntryAndSortOrder) {
    const QString entry = QStringLiteral("V1-JE-T1-1700000000000");
    // The ids and sort orders are the expected results, matched by index to the lines, so the
    // three lists of a case need the same length.
    struct Case {
        const char* what;
        std::vector<JournalEntryLinesCompanion> lines;
        QStringList ids;
        std::vector<qint64> sortOrders;
    };
    // A generated id is the entry id, then -L, then the sort order; a line without a sort order
    // uses its position in the list. If that id is taken, the position is appended: two lines with
    // order 3 become -L3 and, at position 1, -L3-1. Ids that lines bring along are reserved before
    // any is generated. In the last case the first line would get -L1, but the second line already
    // owns it, so the first, at position 0, becomes -L1-0.
    const std::vector<Case> cases = {
        {"ids from the sort order",
         {line(0), line(1), line(2)},
         {entry + "-L0", entry + "-L1", entry + "-L2"},
         {0, 1, 2}},
        {"the empty text is no id",
         {line(0, QString(QLatin1String(""))), line(1)},
         {entry + "-L0", entry + "-L1"},
         {0, 1}},
        {"a line's own id is kept", {line(0, QStringLiteral("PEER-L9")), line(1)}, {"PEER-L9", entry + "-L1"}, {0, 1}},
        {"no sort order: the position",
         {line(std::nullopt), line(std::nullopt)},
         {entry + "-L0", entry + "-L1"},
         {0, 1}},
        {"equal sort orders", {line(3), line(3)}, {entry + "-L3", entry + "-L3-1"}, {3, 3}},
        {"a kept id is not handed out again",
         {line(1), line(0, entry + "-L1")},
         {entry + "-L1-0", entry + "-L1"},
         {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases reuse the same entry and so the same ids, such as -L0. Rows left from the
        // previous case would make the inserts fail on the key.
        db->execute(QStringLiteral("DELETE FROM \"journal_entry_lines\""));
        const auto lines = withJournalLineIds(entry, c.lines);
        ASSERT_EQ(lines.size(), c.ids.size());
        db->transaction([&] {
            for (const auto& l : lines) sql::insert(*db, l);
        });
        // Lines are inserted in list order and row ids grow, so ordering by id lets each stored
        // row be compared with the expectation at the same index. Ordering by sort_order would
        // swap the two lines of the last case.
        const auto stored = sql::select<JournalEntryLineRow>(*db, QStringLiteral("ORDER BY \"id\""));
        ASSERT_EQ(stored.size(), c.ids.size()) << "every line of the entry is saved";
        for (std::size_t i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(stored[i].lineId, c.ids[int(i)]);
            // For the lines without a sort order this shows that the position is also written to
            // the column: the column default alone would store 0 for both, not 0 and 1.
            EXPECT_EQ(stored[i].sortOrder, c.sortOrders[i]);
            EXPECT_EQ(stored[i].entryId, entry);
        }
    }
    // Rewriting the same entry gives the same ids, and another entry's lines never meet them.
    const auto again = withJournalLineIds(entry, {line(0), line(1)});
    EXPECT_EQ(again[0].lineId.value(), entry + "-L0");
    // The second entry id is the first one with a digit added, the closest case: the -L between
    // entry and number keeps the generated ids apart.
    const auto other = withJournalLineIds(entry + "1", {line(0)});
    EXPECT_EQ(other[0].lineId.value(), entry + "1-L0");

    EXPECT_THROW(withJournalLineIds(QString(), {line(0)}), AppException) << "ids without the entry would clash";
    // When every line brings its own id, nothing has to be derived, so a missing entry id is
    // accepted.
    EXPECT_NO_THROW(withJournalLineIds(QString(), {line(0, QStringLiteral("PEER-L0"))}));
}

TEST_F(AccountingTablesTest, MoneyEnumerationsStoreTheirPosition) {
    FinancialTransactionsCompanion c;
    c.transactionId = QStringLiteral("T1");
    c.type = FinancialTransactionType::adjustment;
    c.entityType = EntityType::internal;
    c.transactionEntityName = QStringLiteral("Shop");
    sql::insert(*db, c);
    // Read as raw columns, since a round trip through the row type would also succeed if both
    // directions used the same wrong numbers.
    const auto stored =
        db->query(QStringLiteral("SELECT \"type\", \"entity_type\", \"entity_name\" FROM \"financial_transactions\""));
    ASSERT_EQ(stored.size(), 1u);
    // The positions 8 for adjustment and 2 for internal are the storage format. Inserting or
    // reordering enumerators before them would give existing rows another meaning, and these two
    // checks would fail.
    EXPECT_EQ(stored[0].at(0).integer(), 8);
    EXPECT_EQ(stored[0].at(1).integer(), 2);
    EXPECT_EQ(stored[0].at(2).text(), QStringLiteral("Shop"));

    const FinancialTransactionRow row = sql::select<FinancialTransactionRow>(*db).at(0);
    EXPECT_EQ(row.type, FinancialTransactionType::adjustment);
    EXPECT_EQ(row.entityType, EntityType::internal);
    // JSON goes by the field name and not by the column name, so the key is transactionEntityName
    // and entityName must be absent. Enumerations appear there by name, although the table holds
    // numbers.
    const OrderedJson json = row.toJson();
    ASSERT_TRUE(json.find(QStringLiteral("transactionEntityName")));
    EXPECT_EQ(json.find(QStringLiteral("transactionEntityName"))->toString(), QStringLiteral("Shop"));
    EXPECT_FALSE(json.find(QStringLiteral("entityName")));
    EXPECT_EQ(json.find(QStringLiteral("type"))->toString(), QStringLiteral("adjustment"));
    EXPECT_TRUE(row.toString().contains(QStringLiteral("type: FinancialTransactionType.adjustment, "
                                                       "entityType: EntityType.internal")));

    struct Bad {
        const char* column;
        int value;
    };
    // The values lie just outside each range on both sides: type runs from 0 to 8 and entity_type
    // from 0 to 2.
    for (const Bad& bad : std::vector<Bad>{{"type", 9}, {"type", -1}, {"entity_type", 3}, {"entity_type", -1}}) {
        SCOPED_TRACE(std::string(bad.column) + " = " + std::to_string(bad.value));
        // Puts both columns back to valid values first, so that one bad column alone causes the
        // failure. Without it, the type of -1 from the second pass would still be there and the
        // entity_type passes would throw for the wrong reason.
        db->execute(QStringLiteral("UPDATE \"financial_transactions\" SET \"type\" = 8, \"entity_type\" = 2"));
        // A column name cannot be a bound parameter in SQL, so it is filled into the text, while
        // the value is bound. The update itself must go through; it is the read that refuses the
        // number.
        db->execute(QStringLiteral("UPDATE \"financial_transactions\" SET \"%1\" = ?").arg(QLatin1String(bad.column)),
                    {SqlValue(bad.value)});
        EXPECT_THROW(sql::select<FinancialTransactionRow>(*db), RowReadException);
    }
}

} // namespace
