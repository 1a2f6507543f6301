/*
 * Converts an Account to its change-set JSON and back through one shared field table, so that both
 * directions use the same keys, and builds the ids of system and shop-added accounts.
 */
#include "models/account.h"

#include "models/record_ids.h"
#include "models/record_json.h"
#include "utils/unique_time.h"

namespace {
using recordjson::field;
// The order here is the key order of the JSON. A member without an entry is neither written nor
// read back.
const auto kFields = std::tuple{
    field("accountId", &Account::accountId),
    field("vendorId", &Account::vendorId),
    field("accountCode", &Account::accountCode),
    field("accountName", &Account::accountName),
    field("accountType", &Account::accountType),
    field("accountSubType", &Account::accountSubType),
    field("normalBalance", &Account::normalBalance),
    field("isSystem", &Account::isSystem),
    field("isActive", &Account::isActive),
    field("openingBalance", &Account::openingBalance),
    field("parentAccountId", &Account::parentAccountId),
    field("createdAt", &Account::createdAt),
    field("createdBy", &Account::createdBy),
    field("lastModifiedAt", &Account::lastModifiedAt),
    field("isSynced", &Account::isSynced),
    field("isDeleted", &Account::isDeleted),
};
} // namespace

// Uses no time or terminal: "V1" and "1001" give "V1-ACC-SYS-1001" wherever it is called.
QString Account::systemAccountId(const QString& vendorId, const QString& accountCode) {
    return vendorId + QStringLiteral("-ACC-SYS-") + accountCode;
}

QString Account::makeId(const QString& vendorId, const QString& terminalKey, const QDateTime& now) {
    return vendorId + QStringLiteral("-ACC-") + record_ids::terminalPiece(terminalKey) + u'-' +
           QString::number(UniqueMillis::process().next(now));
}

OrderedJson Account::toJson() const { return recordjson::writeFields(*this, kFields); }

Account Account::fromJson(const QJsonObject& json, const QDateTime& now) {
    // Starting from a record built at now gives createdAt and lastModifiedAt a value even when the
    // JSON lacks them.
    Account a(now);
    recordjson::readFields(a, json, kFields);
    return a;
}
