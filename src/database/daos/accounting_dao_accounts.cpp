// The chart of accounts' rows.
#include "database/daos/accounting_dao.h"

#include "database/core/converters.h"
#include "database/core/row_view.h"
#include "utils/app_exception.h"

namespace {
// Its one placeholder is the vendor's, so a query built on this condition binds vendorId first and
// its own values after it.
const QString kLiveAccounts = QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0");
} // namespace

std::vector<AccountRow> AccountingDao::getAllAccounts(const QString& vendorId) {
    return sql::select<AccountRow>(
        conn(), QStringLiteral("WHERE ") + kLiveAccounts + QStringLiteral(" ORDER BY \"account_code\" ASC"),
        {vendorId});
}

std::vector<AccountRow> AccountingDao::getActiveAccounts(const QString& vendorId) {
    return sql::select<AccountRow>(conn(),
                                   QStringLiteral("WHERE ") + kLiveAccounts +
                                       QStringLiteral(" AND \"is_active\" = 1 ORDER BY \"account_code\" ASC"),
                                   {vendorId});
}

std::vector<AccountRow> AccountingDao::getLiveAccountsWithCode(const QString& vendorId, const QString& accountCode) {
    // No LIMIT and no ORDER BY: several live accounts sharing the code all come back, in no
    // promised order.
    return sql::select<AccountRow>(
        conn(), QStringLiteral("WHERE ") + kLiveAccounts + QStringLiteral(" AND \"account_code\" = ?"),
        {vendorId, accountCode});
}

std::optional<AccountRow> AccountingDao::getAccountByCode(const QString& vendorId, const QString& accountCode) {
    // Without an ORDER BY, which row LIMIT 1 picks among accounts sharing the code is left to the
    // engine.
    return sql::selectSingle<AccountRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"account_code\" = ? LIMIT 1"), {vendorId, accountCode});
}

std::optional<AccountRow> AccountingDao::getAccountById(const QString& vendorId, const QString& accountId) {
    return getByKey<AccountRow>({vendorId, accountId});
}

qint64 AccountingDao::countAccountsHeld(const QString& vendorId, const QStringList& accountIds) {
    if (accountIds.isEmpty()) return 0;
    // The vendor goes in first because its placeholder precedes those of the IN list.
    SqlParams params{vendorId};
    for (const QString& id : accountIds) params.emplace_back(id);
    // IN tests each stored row once, so repeated ids add nothing: for A, A, B with both stored,
    // three ids are bound and the count is 2. All ids go into one statement, so SQLite's limit on
    // bound values caps the list.
    return conn()
        .queryScalar(QStringLiteral("SELECT COUNT(DISTINCT \"account_id\") FROM \"accounts\" WHERE \"vendor_id\" = ? AND "
                                    "\"account_id\" IN (") +
                         sql::placeholders(std::size_t(accountIds.size())) + u')',
                     params)
        .integer();
}

qint64 AccountingDao::upsertAccount(const AccountsCompanion& record) {
    SqlParams params;
    // keyCondition also fills params, so it has to run before the upsert that binds them.
    const QString where = keyCondition("account_id", record.accountId, record.vendorId, params);
    return sql::upsertByRowIdOrKey(conn(), record, where, params);
}

void AccountingDao::upsertAccountBatch(const std::vector<AccountsCompanion>& records) {
    // A later record for the same account writes over what an earlier one stored.
    writeAll(records, [this](const AccountsCompanion& record) { upsertAccount(record); });
}

std::vector<AccountRow> AccountingDao::getAccountsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<AccountRow>(vendorId, sinceMs);
}

