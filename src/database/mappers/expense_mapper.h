#pragma once

#include "database/tables/accounting_tables.h"
#include "models/expense.h"

// An expense and its `expenses` row.
struct ExpenseMapper {
    static ExpensesCompanion toCompanion(const Expense& expense);
};

struct ExpenseRowMapper {
    static Expense toModel(const ExpenseRow& row);
    // The same, taking the row's texts over instead of sharing them.
    static Expense toModelMoved(ExpenseRow&& row);
};
