#pragma once

#include "database/tables/accounting_tables.h"
#include "models/financial_transaction.h"

// A money-ledger entry and its `financial_transactions` row. The party name lives in the
// row's `transactionEntityName` (column `entity_name`); the two enumerations are stored by
// position by the table.
struct FinancialTransactionMapper {
    static FinancialTransactionsCompanion toCompanion(const FinancialTransaction& transaction);
};

struct FinancialTransactionRowMapper {
    static FinancialTransaction toModel(const FinancialTransactionRow& row);
};
