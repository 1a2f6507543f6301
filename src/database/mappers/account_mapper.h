#pragma once

#include "database/tables/accounting_tables.h"
#include "models/account.h"

// An account of the chart of accounts and its `accounts` row. The record carries no row id.
struct AccountMapper {
    static AccountsCompanion toCompanion(const Account& account);
};

struct AccountRowMapper {
    static Account toModel(const AccountRow& row);
};
