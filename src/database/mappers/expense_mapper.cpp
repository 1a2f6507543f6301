/*
 * Converts expenses to write records and rows back to expenses. The copying and the moving read
 * share one template, so a new column needs a line in toCompanion and one in expenseFromRow. The
 * local id travels one way: it is read from the row but not put into the record.
 */
#include "database/mappers/expense_mapper.h"

#include <utility>

ExpensesCompanion ExpenseMapper::toCompanion(const Expense& expense) {
    ExpensesCompanion c;
    c.expenseId = expense.expenseId;
    c.vendorId = expense.vendorId;
    c.expenseDate = expense.expenseDate;
    c.expenseCategory = expense.expenseCategory;
    c.customCategory = expense.customCategory;
    c.amount = expense.amount;
    c.description = expense.description;
    c.paymentMode = expense.paymentMode;
    c.bankAccountId = expense.bankAccountId;
    c.vendorName = expense.vendorName;
    c.referenceNo = expense.referenceNo;
    c.receiptImagePath = expense.receiptImagePath;
    c.journalEntryId = expense.journalEntryId;
    c.createdAt = expense.createdAt;
    c.createdBy = expense.createdBy;
    c.lastModifiedAt = expense.lastModifiedAt;
    c.lastModifiedBy = expense.lastModifiedBy;
    c.isSynced = expense.isSynced;
    c.isDeleted = expense.isDeleted;
    return c;
}

namespace {
// Row is deduced as a const reference for toModel and as plain ExpenseRow for toModelMoved, so
// std::forward makes each text a copy or a move. Forward a member only once: a second read could
// find it emptied.
template <class Row>
Expense expenseFromRow(Row&& row) {
    // The row's creation time enters the model only here; no assignment below repeats it.
    Expense e(row.createdAt);
    e.id = row.id;
    e.expenseId = std::forward<Row>(row).expenseId;
    e.vendorId = std::forward<Row>(row).vendorId;
    e.expenseDate = row.expenseDate;
    e.expenseCategory = std::forward<Row>(row).expenseCategory;
    e.customCategory = std::forward<Row>(row).customCategory;
    e.amount = row.amount;
    e.description = std::forward<Row>(row).description;
    e.paymentMode = std::forward<Row>(row).paymentMode;
    e.bankAccountId = std::forward<Row>(row).bankAccountId;
    e.vendorName = std::forward<Row>(row).vendorName;
    e.referenceNo = std::forward<Row>(row).referenceNo;
    e.receiptImagePath = std::forward<Row>(row).receiptImagePath;
    e.journalEntryId = std::forward<Row>(row).journalEntryId;
    e.createdBy = std::forward<Row>(row).createdBy;
    e.lastModifiedAt = row.lastModifiedAt;
    e.lastModifiedBy = std::forward<Row>(row).lastModifiedBy;
    e.isSynced = row.isSynced;
    e.isDeleted = row.isDeleted;
    return e;
}
} // namespace

// A named parameter is an lvalue, so without std::move the template would copy.
Expense ExpenseRowMapper::toModelMoved(ExpenseRow&& row) { return expenseFromRow(std::move(row)); }

Expense ExpenseRowMapper::toModel(const ExpenseRow& row) { return expenseFromRow(row); }
