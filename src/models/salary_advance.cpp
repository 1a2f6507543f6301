/*
 * Converts a salary advance to JSON and back through one field table. `toJson` writes the keys in
 * table order, and `fromJson` overwrites a fresh record with the usable members of the object.
 */
#include "models/salary_advance.h"

#include "models/record_json.h"

namespace {
using recordjson::field;
using S = SalaryAdvance;
// `id` is not listed, so it is not written, and a record read back has id 0.
const auto kFields = std::tuple{
    field("advanceId", &S::advanceId),
    field("vendorId", &S::vendorId),
    field("staffId", &S::staffId),
    field("staffName", &S::staffName),
    field("advanceDate", &S::advanceDate),
    field("advanceAmount", &S::advanceAmount),
    field("purpose", &S::purpose),
    field("totalEMIs", &S::totalEMIs),
    field("emiAmount", &S::emiAmount),
    field("paidEMIs", &S::paidEMIs),
    field("balanceAmount", &S::balanceAmount),
    field("status", &S::status),
    field("paymentMode", &S::paymentMode),
    field("bankAccountId", &S::bankAccountId),
    field("financialTxnId", &S::financialTxnId),
    field("journalEntryId", &S::journalEntryId),
    field("closedAt", &S::closedAt),
    field("createdAt", &S::createdAt),
    field("createdBy", &S::createdBy),
    field("lastModifiedAt", &S::lastModifiedAt),
    field("isSynced", &S::isSynced),
    field("isDeleted", &S::isDeleted),
};
} // namespace

OrderedJson SalaryAdvance::toJson() const { return recordjson::writeFields(*this, kFields); }

SalaryAdvance SalaryAdvance::fromJson(const QJsonObject& json, const QDateTime& now) {
    // `now` remains as advanceDate, createdAt or lastModifiedAt where the JSON has no readable
    // date for it.
    SalaryAdvance s(now);
    recordjson::readFields(s, json, kFields);
    return s;
}
