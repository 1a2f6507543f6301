/*
 * Binds the column lists of the header to their SQL table names, keys and indexes, and prepares
 * journal lines and reconciliation markers for insertion. Lines pass through withJournalLineIds
 * before they are stored, because line_id is unique and has no default. The functions here touch
 * no database: they fill in companions and hand them back.
 */
#include "database/tables/accounting_tables.h"

#include <QSet>

#include "database/core/table_impl.h"
#include "models/journal_entry.h"
#include "utils/app_exception.h"

// In five of these tables the business key is one column that the header declares UNIQUE.
// UnreconciledTransactionsTable uses a pair, so one transaction id may wait under two entity types
// but not twice under the same one; its uniqueKeys entry enforces that. Indexes listed here are
// made by SchemaMigration::createIndexes when a file lacks them, without a change of the stored
// version.
QUARNO_DEFINE_TABLE(AccountsTable, AccountRow, AccountsCompanion, "Accounts", "accounts", QUARNO_COLUMNS_ACCOUNTS,
                    TableTraits{.businessKey = {AccountRow::Columns::accountId}, .vendorScoped = true})
QUARNO_DEFINE_TABLE(JournalEntriesTable, JournalEntryRow, JournalEntriesCompanion, "JournalEntries", "journal_entries",
                    QUARNO_COLUMNS_JOURNAL_ENTRIES,
                    TableTraits{
                        .businessKey = {JournalEntryRow::Columns::entryId},
                        .vendorScoped = true,
                        .indexes = {{JournalEntryRow::Columns::referenceId}, {JournalEntryRow::Columns::entryDate}}})
QUARNO_DEFINE_TABLE(JournalEntryLinesTable, JournalEntryLineRow, JournalEntryLinesCompanion, "JournalEntryLines",
                    "journal_entry_lines", QUARNO_COLUMNS_JOURNAL_ENTRY_LINES,
                    TableTraits{.businessKey = {JournalEntryLineRow::Columns::lineId},
                                .vendorScoped = true,
                                .indexes = {{JournalEntryLineRow::Columns::entryId}}})
QUARNO_DEFINE_TABLE(FinancialTransactionsTable, FinancialTransactionRow, FinancialTransactionsCompanion,
                    "FinancialTransactions", "financial_transactions", QUARNO_COLUMNS_FINANCIAL_TRANSACTIONS,
                    TableTraits{.businessKey = {FinancialTransactionRow::Columns::transactionId},
                                .vendorScoped = true,
                                .indexes = {{FinancialTransactionRow::Columns::entityId},
                                            {FinancialTransactionRow::Columns::referenceId},
                                            {FinancialTransactionRow::Columns::date}}})
QUARNO_DEFINE_TABLE(UnreconciledTransactionsTable, UnreconciledTransactionRow, UnreconciledTransactionsCompanion,
                    "UnreconciledTransactions", "unreconciled_transactions", QUARNO_COLUMNS_UNRECONCILED_TRANSACTIONS,
                    TableTraits{.uniqueKeys = {{UnreconciledTransactionRow::Columns::transactionId,
                                                UnreconciledTransactionRow::Columns::entityType}},
                                .businessKey = {UnreconciledTransactionRow::Columns::transactionId,
                                                UnreconciledTransactionRow::Columns::entityType},
                                .vendorScoped = true})
QUARNO_DEFINE_TABLE(ExpensesTable, ExpenseRow, ExpensesCompanion, "Expenses", "expenses", QUARNO_COLUMNS_EXPENSES,
                    TableTraits{.businessKey = {ExpenseRow::Columns::expenseId},
                                .vendorScoped = true,
                                .indexes = {{ExpenseRow::Columns::expenseDate}}})

namespace {

bool hasLineId(const JournalEntryLinesCompanion& line) {
    return line.lineId.present() && !line.lineId.value().isEmpty();
}

} // namespace

// Works on its own copy of the list and keeps its order. Own ids are gathered in a first pass, so
// an early line cannot be given an id that a later line brings: if the second line brings "E1-L0",
// the first gets "E1-L0-0".
std::vector<JournalEntryLinesCompanion> withJournalLineIds(const QString& entryId,
                                                           std::vector<JournalEntryLinesCompanion> lines) {
    // Ids the lines brought with them are kept and must not be handed out again.
    QSet<QString> taken;
    for (const auto& line : lines)
        if (hasLineId(line)) taken.insert(line.lineId.value());

    for (std::size_t position = 0; position < lines.size(); ++position) {
        JournalEntryLinesCompanion& line = lines[position];
        // Done before the skip below, so lines with their own id get an order too, and before the
        // id is built from it.
        if (!line.sortOrder.present()) line.sortOrder = qint64(position);
        if (hasLineId(line)) continue;
        // Reached only by a line that needs an id; an empty entry id is accepted when every line
        // brings its own.
        if (entryId.isEmpty())
            throw AppException(QStringLiteral("A journal line cannot be given an id without the id of its entry."));
        // With sort order 2 at positions 0 and 1, entry E1 yields "E1-L2" and then "E1-L2-1". The
        // suffix is added again while the result is taken, so the id grows until it is free.
        QString id = JournalEntryLine::makeLineId(entryId, line.sortOrder.value());
        // Two lines of one entry with the same sort order: the position tells them apart.
        while (taken.contains(id)) id += u'-' + QString::number(position);
        taken.insert(id);
        line.lineId = id;
    }
    return lines;
}

// The three texts are required arguments because their columns declare no default. The time may
// stay absent, its column having the default 0, and the row id is left unset.
UnreconciledTransactionsCompanion UnreconciledTransactionsCompanion::insert(QString transactionId, QString entityType,
                                                                            QString vendorId,
                                                                            Value<QDateTime> lastModifiedAt) {
    UnreconciledTransactionsCompanion c;
    c.transactionId = std::move(transactionId);
    c.entityType = std::move(entityType);
    c.vendorId = std::move(vendorId);
    c.lastModifiedAt = std::move(lastModifiedAt);
    return c;
}
