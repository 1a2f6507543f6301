/*
 * Defines the two tables the header declares, each with a business key besides its row id; only
 * the bank accounts are marked as vendor-scoped.
 */
#include "database/tables/vendor_tables.h"

#include "database/core/table_impl.h"

QUARNO_DEFINE_TABLE(VendorsTable, VendorRow, VendorsCompanion, "Vendors", "vendors", QUARNO_COLUMNS_VENDORS,
                    TableTraits{.businessKey = {VendorRow::Columns::vendorId}})
QUARNO_DEFINE_TABLE(BankAccountsTable, BankAccountRow, BankAccountsCompanion, "BankAccounts", "bank_accounts",
                    QUARNO_COLUMNS_BANK_ACCOUNTS,
                    TableTraits{.businessKey = {BankAccountRow::Columns::accountId}, .vendorScoped = true})
