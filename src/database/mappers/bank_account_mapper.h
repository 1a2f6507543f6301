#pragma once

#include "database/tables/vendor_tables.h"
#include "models/bank_account.h"

// One of the shop's bank accounts and its `bank_accounts` row. None of its texts is nullable: an
// empty UPI id is stored as the empty text.
struct BankAccountMapper {
    static BankAccountsCompanion toCompanion(const BankAccount& account);
};

struct BankAccountRowMapper {
    static BankAccount toModel(const BankAccountRow& row);
};
