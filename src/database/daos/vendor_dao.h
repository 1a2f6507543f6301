#pragma once

#include <optional>
#include <vector>

#include "database/daos/dao_base.h"

// The shop profile and the shop's bank accounts: the shop-profile and sign-in services, and the sync
// engine's change sets and merges.
class VendorDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    std::optional<VendorRow> getVendorById(const QString& vendorId);
    // Updates the profile of the record's vendor id, else inserts; gives the row id. Atomic on its own.
    qint64 upsertVendor(const VendorsCompanion& record);
    // Changed after `sinceMs`, or not yet synced.
    std::vector<VendorRow> getVendorsModifiedSince(const QString& vendorId, qint64 sinceMs);

    std::optional<BankAccountRow> getBankAccountById(const QString& accountId);
    // Updates the stored account of the record's account id, else inserts; gives the row id. A record
    // that carries a vendor id only updates that vendor's account: an account id of another shop
    // fails on uniqueness instead of being taken over. Atomic on its own.
    qint64 upsertBankAccount(const BankAccountsCompanion& record);
    // Gives the number of rows removed (the sync merge's handling of a deleted account).
    qint64 deleteBankAccountById(const QString& accountId);
    // The vendor's active accounts, whatever their deleted mark.
    std::vector<BankAccountRow> getBankAccounts(const QString& vendorId);
    std::vector<BankAccountRow> getBankAccountsModifiedSince(const QString& vendorId, qint64 sinceMs);
};
