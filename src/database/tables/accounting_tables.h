/*
 * Describes six tables as column lists and turns each list into a table, a row and a companion
 * type. The same list is used again by QUARNO_DEFINE_TABLE in the source file, so a column's field
 * name, SQL name and type are written once and cannot drift apart. Records refer to one another by
 * text ids: a journal line names its entry and its account, and an expense may name a journal
 * entry. These lists declare no foreign keys for those links, so code that writes or removes one
 * side must keep the other in step.
 */
#pragma once

// The double-entry books (chart of accounts, journal entries and their lines), the money ledger with
// its reconciliation queue, and the expense book.

#include <QString>
#include <vector>

#include "database/core/table.h"
#include "models/enums.h"

// Each X gives the field name, the SQL name, the column type, the SQL default and a further
// constraint, with nullptr for none. Defaults are SQL text, so a text default carries its own
// quotes: "'Asset'" is a string, "0" a number. For a column added later, note that SQLite's ALTER
// TABLE accepts neither a UNIQUE column nor a NOT NULL one without a default. Every line but the
// last ends in a backslash; a double-slash comment inside the list would swallow the lines joined
// after it.
#define QUARNO_COLUMNS_ACCOUNTS(X)                                                                                     \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(accountId, "account_id", TextCol, nullptr, "UNIQUE")                                                             \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(accountCode, "account_code", TextCol, "''", nullptr)                                                             \
    X(accountName, "account_name", TextCol, "''", nullptr)                                                             \
    X(accountType, "account_type", TextCol, "'Asset'", nullptr)                                                        \
    X(accountSubType, "account_sub_type", NullableTextCol, nullptr, nullptr)                                           \
    X(normalBalance, "normal_balance", TextCol, "'Debit'", nullptr)                                                    \
    X(isSystem, "is_system", BoolCol, "0", nullptr)                                                                    \
    X(isActive, "is_active", BoolCol, "1", nullptr)                                                                    \
    X(openingBalance, "opening_balance", RealCol, "0.0", nullptr)                                                      \
    X(parentAccountId, "parent_account_id", NullableTextCol, nullptr, nullptr)                                         \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "'system'", nullptr)                                                           \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

// The row type supplies the Columns names that the table definitions use for keys and indexes. In
// the companion a field can be absent, which is not the same as holding an empty value;
// withJournalLineIds relies on this for sort orders, where an explicit 0 is kept and only an
// absent one is filled in. The last parenthesised argument adds members to the companion, as
// UnreconciledTransactionsTable does with insert(); it is empty here. Its parentheses also keep
// commas within a declaration from splitting it into several macro arguments.
QUARNO_DECLARE_TABLE(AccountsTable, AccountRow, AccountsCompanion, QUARNO_COLUMNS_ACCOUNTS, (), ())

#define QUARNO_COLUMNS_JOURNAL_ENTRIES(X)                                                                              \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(entryId, "entry_id", TextCol, nullptr, "UNIQUE")                                                                 \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(entryDate, "entry_date", DateTimeCol, "0", nullptr)                                                              \
    X(narration, "narration", TextCol, "''", nullptr)                                                                  \
    X(referenceType, "reference_type", TextCol, "'manual'", nullptr)                                                   \
    X(referenceId, "reference_id", NullableTextCol, nullptr, nullptr)                                                  \
    X(isPosted, "is_posted", BoolCol, "1", nullptr)                                                                    \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(JournalEntriesTable, JournalEntryRow, JournalEntriesCompanion, QUARNO_COLUMNS_JOURNAL_ENTRIES, (),
                     ())

// Lines carry no sync state of their own: they are written, replaced and sent with their entry.
#define QUARNO_COLUMNS_JOURNAL_ENTRY_LINES(X)                                                                          \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(lineId, "line_id", TextCol, nullptr, "UNIQUE")                                                                   \
    X(entryId, "entry_id", TextCol, "''", nullptr)                                                                     \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(accountId, "account_id", TextCol, "''", nullptr)                                                                 \
    X(accountName, "account_name", TextCol, "''", nullptr)                                                             \
    X(debitAmount, "debit_amount", RealCol, "0.0", nullptr)                                                            \
    X(creditAmount, "credit_amount", RealCol, "0.0", nullptr)                                                          \
    X(description, "description", NullableTextCol, nullptr, nullptr)                                                   \
    X(sortOrder, "sort_order", IntCol, "0", nullptr)                                                                   \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)

QUARNO_DECLARE_TABLE(JournalEntryLinesTable, JournalEntryLineRow, JournalEntryLinesCompanion,
                     QUARNO_COLUMNS_JOURNAL_ENTRY_LINES, (), ())

// The lines of one entry, ready to be inserted: each line without a line id (absent or the empty
// text) gets "<entryId>-L<sortOrder>", so that an entry with several lines never clashes on the
// unique line_id. A line without a sort order takes its position in the list as its sort order.
// A generated id that another line of the same entry already holds takes "-<position>" after it.
// Lines that bring their own id (those received from another terminal) keep it. Throws an
// AppException when a line needs an id and `entryId` is empty.
std::vector<JournalEntryLinesCompanion> withJournalLineIds(const QString& entryId,
                                                           std::vector<JournalEntryLinesCompanion> lines);

// entity_name is read into transactionEntityName: the row has no field called entityName.
#define QUARNO_COLUMNS_FINANCIAL_TRANSACTIONS(X)                                                                       \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(transactionId, "transaction_id", TextCol, nullptr, "UNIQUE")                                                     \
    X(date, "date", DateTimeCol, "0", nullptr)                                                                         \
    X(type, "type", EnumCol<FinancialTransactionType>, "0", nullptr)                                                   \
    X(entityType, "entity_type", EnumCol<EntityType>, "0", nullptr)                                                    \
    X(entityId, "entity_id", TextCol, "''", nullptr)                                                                   \
    X(transactionEntityName, "entity_name", TextCol, "''", nullptr)                                                    \
    X(debitAmount, "debit_amount", RealCol, "0.0", nullptr)                                                            \
    X(creditAmount, "credit_amount", RealCol, "0.0", nullptr)                                                          \
    X(referenceId, "reference_id", NullableTextCol, nullptr, nullptr)                                                  \
    X(referenceNo, "reference_no", NullableTextCol, nullptr, nullptr)                                                  \
    X(description, "description", TextCol, "''", nullptr)                                                              \
    X(paymentMode, "payment_mode", TextCol, "''", nullptr)                                                             \
    X(bankAccountId, "bank_account_id", NullableTextCol, nullptr, nullptr)                                             \
    X(bankAccountName, "bank_account_name", NullableTextCol, nullptr, nullptr)                                         \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)                                                  \
    X(deletedBy, "deleted_by", NullableTextCol, nullptr, nullptr)

// Only transaction_id is unique: reference_id is indexed but may repeat, so several ledger rows
// can point to one document. Debit and credit are separate columns that both default to 0.0, and
// nothing in the list demands that just one of them is filled. is_deleted is an ordinary flag that
// does not hide a row from SQL, so a query that totals amounts has to take it into account.
// deleted_at and deleted_by are nullable because a live row has neither. An omitted payment_mode
// is stored as empty text here, while the expense book defaults to 'cash'.
QUARNO_DECLARE_TABLE(FinancialTransactionsTable, FinancialTransactionRow, FinancialTransactionsCompanion,
                     QUARNO_COLUMNS_FINANCIAL_TRANSACTIONS, (), ())

// One marker per record and kind whose stock or money effect could not be applied yet. Local to the
// terminal: never sent. entity_type here is free text, unlike the money ledger's enumeration.
#define QUARNO_COLUMNS_UNRECONCILED_TRANSACTIONS(X)                                                                    \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(transactionId, "transaction_id", TextCol, nullptr, nullptr)                                                      \
    X(entityType, "entity_type", TextCol, nullptr, nullptr)                                                            \
    X(vendorId, "vendor_id", TextCol, nullptr, nullptr)                                                                \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)

QUARNO_DECLARE_TABLE(UnreconciledTransactionsTable, UnreconciledTransactionRow, UnreconciledTransactionsCompanion,
                     QUARNO_COLUMNS_UNRECONCILED_TRANSACTIONS, (),
                     (static UnreconciledTransactionsCompanion insert(QString transactionId, QString entityType,
                                                                      QString vendorId,
                                                                      Value<QDateTime> lastModifiedAt = {});))

#define QUARNO_COLUMNS_EXPENSES(X)                                                                                     \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(expenseId, "expense_id", TextCol, nullptr, "UNIQUE")                                                             \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(expenseDate, "expense_date", DateTimeCol, "0", nullptr)                                                          \
    X(expenseCategory, "expense_category", TextCol, "'Misc'", nullptr)                                                 \
    X(customCategory, "custom_category", NullableTextCol, nullptr, nullptr)                                            \
    X(amount, "amount", RealCol, "0.0", nullptr)                                                                       \
    X(description, "description", NullableTextCol, nullptr, nullptr)                                                   \
    X(paymentMode, "payment_mode", TextCol, "'cash'", nullptr)                                                         \
    X(bankAccountId, "bank_account_id", NullableTextCol, nullptr, nullptr)                                             \
    X(vendorName, "vendor_name", NullableTextCol, nullptr, nullptr)                                                    \
    X(referenceNo, "reference_no", NullableTextCol, nullptr, nullptr)                                                  \
    X(receiptImagePath, "receipt_image_path", NullableTextCol, nullptr, nullptr)                                       \
    X(journalEntryId, "journal_entry_id", NullableTextCol, nullptr, nullptr)                                           \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(ExpensesTable, ExpenseRow, ExpensesCompanion, QUARNO_COLUMNS_EXPENSES, (), ())
