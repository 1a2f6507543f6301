#include "database/mappers/expense_mapper.h"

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

Expense ExpenseRowMapper::toModel(const ExpenseRow& row) {
    Expense e(row.createdAt);
    e.id = row.id;
    e.expenseId = row.expenseId;
    e.vendorId = row.vendorId;
    e.expenseDate = row.expenseDate;
    e.expenseCategory = row.expenseCategory;
    e.customCategory = row.customCategory;
    e.amount = row.amount;
    e.description = row.description;
    e.paymentMode = row.paymentMode;
    e.bankAccountId = row.bankAccountId;
    e.vendorName = row.vendorName;
    e.referenceNo = row.referenceNo;
    e.receiptImagePath = row.receiptImagePath;
    e.journalEntryId = row.journalEntryId;
    e.createdAt = row.createdAt;
    e.createdBy = row.createdBy;
    e.lastModifiedAt = row.lastModifiedAt;
    e.lastModifiedBy = row.lastModifiedBy;
    e.isSynced = row.isSynced;
    e.isDeleted = row.isDeleted;
    return e;
}
