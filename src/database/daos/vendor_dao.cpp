#include "database/daos/vendor_dao.h"

namespace {

const QString kChangedSince =
    QStringLiteral("WHERE \"vendor_id\" = ? AND (\"last_modified_at\" > ? OR \"is_synced\" = 0)");

} // namespace

std::optional<VendorRow> VendorDao::getVendorById(const QString& vendorId) {
    return sql::selectSingle<VendorRow>(conn(), QStringLiteral("WHERE \"vendor_id\" = ?"), {vendorId});
}

qint64 VendorDao::upsertVendor(const VendorsCompanion& record) {
    if (!record.vendorId.present()) return sql::insert(conn(), record);
    return sql::upsertWhere(conn(), record, QStringLiteral("\"vendor_id\" = ?"), {record.vendorId.value()});
}

std::vector<VendorRow> VendorDao::getVendorsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return sql::select<VendorRow>(conn(), kChangedSince, {vendorId, sinceMs});
}

std::optional<BankAccountRow> VendorDao::getBankAccountById(const QString& accountId) {
    return sql::selectSingle<BankAccountRow>(conn(), QStringLiteral("WHERE \"account_id\" = ?"), {accountId});
}

qint64 VendorDao::upsertBankAccount(const BankAccountsCompanion& record) {
    if (!record.accountId.present()) return sql::insert(conn(), record);
    if (record.vendorId.present())
        return sql::upsertWhere(conn(), record, QStringLiteral("\"account_id\" = ? AND \"vendor_id\" = ?"),
                                {record.accountId.value(), record.vendorId.value()});
    return sql::upsertWhere(conn(), record, QStringLiteral("\"account_id\" = ?"), {record.accountId.value()});
}

qint64 VendorDao::deleteBankAccountById(const QString& accountId) {
    return sql::deleteRows(conn(), BankAccountRow::schema(), QStringLiteral("\"account_id\" = ?"), {accountId});
}

std::vector<BankAccountRow> VendorDao::getBankAccounts(const QString& vendorId) {
    return sql::select<BankAccountRow>(conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_active\" = 1"),
                                       {vendorId});
}

std::vector<BankAccountRow> VendorDao::getBankAccountsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return sql::select<BankAccountRow>(conn(), kChangedSince, {vendorId, sinceMs});
}
