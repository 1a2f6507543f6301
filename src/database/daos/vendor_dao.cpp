/*
 * Serves the shop profile and its bank accounts as thin wrappers over the shared sql and
 * base-class helpers: both kinds of record are upserted by key and picked for sync by
 * changedSince, while only bank accounts can be removed here.
 */
#include "database/daos/vendor_dao.h"

std::optional<VendorRow> VendorDao::getVendorById(const QString& vendorId) { return getByKey<VendorRow>({vendorId}); }

qint64 VendorDao::upsertVendor(const VendorsCompanion& record) { return upsertByKey(record); }

std::vector<VendorRow> VendorDao::getVendorsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<VendorRow>(vendorId, sinceMs);
}

std::optional<BankAccountRow> VendorDao::getBankAccountById(const QString& accountId) {
    return sql::selectSingle<BankAccountRow>(conn(), QStringLiteral("WHERE \"account_id\" = ?"), {accountId});
}

qint64 VendorDao::upsertBankAccount(const BankAccountsCompanion& record) {
    return upsertByKey(record, sql::VendorScope::WhenPresent);
}

// The row itself goes, so getBankAccountsModifiedSince has nothing left to report for it. An
// unknown id removes nothing and gives 0.
qint64 VendorDao::deleteBankAccountById(const QString& accountId) {
    return sql::deleteRows(conn(), BankAccountRow::schema(), QStringLiteral("\"account_id\" = ?"), {accountId});
}

std::vector<BankAccountRow> VendorDao::getBankAccounts(const QString& vendorId) {
    return sql::select<BankAccountRow>(conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_active\" = 1"),
                                       {vendorId});
}

std::vector<BankAccountRow> VendorDao::getBankAccountsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<BankAccountRow>(vendorId, sinceMs);
}
