#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "database/daos/dao_base.h"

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
    // Live expenses, newest expense date first, 100 to a page.
    std::vector<ExpenseRow> getAllExpenses(const QString& vendorId, int offset = 0);
    // Both ends included, oldest first.
    std::vector<ExpenseRow> getExpensesBetween(const QString& vendorId, qint64 fromMs, qint64 toMs);
    // The same rows in the same order, each handed over as it is read.
    void forEachExpenseBetween(const QString& vendorId, qint64 fromMs, qint64 toMs,
                               const std::function<void(ExpenseRow&&)>& visit);
    std::vector<ExpenseRow> getExpensesModifiedSince(const QString& vendorId, qint64 sinceMs);
};
