#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "database/daos/dao_base.h"

class TextPool;

// What the expense list reads of an expense: what it shows, searches, sums, exports and edits, not
// the bank account, receipt image, maker or stamps of the whole row.
struct ExpenseListRow {
    qint64 id = 0;
    QString expenseId;
    QDateTime expenseDate;
    QString expenseCategory;
    std::optional<QString> customCategory;
    double amount = 0;
    std::optional<QString> description;
    QString paymentMode;
    std::optional<QString> vendorName;
    std::optional<QString> referenceNo;
    std::optional<QString> journalEntryId;
};

// The shop's expense book.
class ExpensesDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    static constexpr int kPageSize = 100;

    // Writes onto the row of the record's row id; else onto the stored expense of its vendor and
    // expense id (keeping that row's row id); else inserts. Gives the row id written.
    qint64 upsertExpense(const ExpensesCompanion& record);
    // Stores the journal entry that posts an expense on the one version it was posted from: only
    // while the stored row is live and still carries `lastModifiedAtMs`; marks it for upload and
    // keeps its modification stamps. Gives whether a row was written.
    bool linkJournalEntry(const QString& vendorId, const QString& expenseId, qint64 lastModifiedAtMs,
                          const QString& journalEntryId);
    std::optional<ExpenseRow> getExpenseById(const QString& vendorId, const QString& expenseId);
    // Live expenses, newest expense date first (ties by expense id), 100 to a page: the page after
    // `after` (an expense's date and id) or the first.
    std::vector<ExpenseRow> getAllExpenses(const QString& vendorId, const std::optional<PageKey>& after = std::nullopt);
    // Both ends included, oldest first.
    std::vector<ExpenseRow> getExpensesBetween(const QString& vendorId, qint64 fromMs, qint64 toMs);
    // The same rows in the same order, each handed over as it is read.
    void forEachExpenseBetween(const QString& vendorId, qint64 fromMs, qint64 toMs,
                               const std::function<void(ExpenseRow&&)>& visit);
    // The same expenses in the same order with only the list's columns.
    void forEachListedExpenseBetween(const QString& vendorId, qint64 fromMs, qint64 toMs,
                                     const std::function<void(ExpenseListRow&&)>& visit);
    std::vector<ExpenseRow> getExpensesModifiedSince(const QString& vendorId, qint64 sinceMs);
};
