/*
 * Holds the logic of a staff record: the user id its attendance goes under, changed copies, and
 * the JSON form. `copyWith` leaves the original untouched and applies only the changes that are
 * given. `toJson` and `fromJson` share one field table, so a key is written and read under the
 * same name.
 */
#include "models/staff.h"

#include "models/record_json.h"
#include "models/record_update.h"

namespace {
using recordjson::field;
// The order here is the order of the keys in the written JSON. A member missing from this table
// would be lost on a round trip without any error.
const auto kFields = std::tuple{
    field("staffId", &Staff::staffId),
    field("vendorId", &Staff::vendorId),
    field("employeeCode", &Staff::employeeCode),
    field("userId", &Staff::userId),
    field("name", &Staff::name),
    field("phone", &Staff::phone),
    field("email", &Staff::email),
    field("designation", &Staff::designation),
    field("department", &Staff::department),
    field("employmentType", &Staff::employmentType),
    field("salaryType", &Staff::salaryType),
    field("joiningDate", &Staff::joiningDate),
    field("confirmationDate", &Staff::confirmationDate),
    field("resignationDate", &Staff::resignationDate),
    field("panNo", &Staff::panNo),
    field("aadharNo", &Staff::aadharNo),
    field("pfAccountNo", &Staff::pfAccountNo),
    field("esiNo", &Staff::esiNo),
    field("bankName", &Staff::bankName),
    field("accountHolderName", &Staff::accountHolderName),
    field("accountNo", &Staff::accountNo),
    field("ifscCode", &Staff::ifscCode),
    field("state", &Staff::state),
    field("taxRegime", &Staff::taxRegime),
    field("isActive", &Staff::isActive),
    field("createdAt", &Staff::createdAt),
    field("createdBy", &Staff::createdBy),
    field("lastModifiedAt", &Staff::lastModifiedAt),
    field("lastModifiedBy", &Staff::lastModifiedBy),
    field("isSynced", &Staff::isSynced),
    field("isDeleted", &Staff::isDeleted),
    field("deletedAt", &Staff::deletedAt),
    field("deletedBy", &Staff::deletedBy),
    field("gender", &Staff::gender),
    field("priorPay", &Staff::priorPay),
};
} // namespace

QString Staff::effectiveUserId() const {
    // A blank link names no login: its attendance is the member's own.
    if (userId && !userId->trimmed().isEmpty()) return *userId;
    // The prefix marks an id derived from the staff id: staffId "7" without a link gives
    // "STAFF_7".
    return QStringLiteral("STAFF_") + staffId;
}

Staff Staff::copyWith(const Changes& c) const {
    // Starting from a full copy carries over what `Changes` does not touch below, such as staffId,
    // userId, isActive and the deletion fields.
    Staff copy = *this;
    replaceIfGiven(copy.name, c.name);
    replaceIfGiven(copy.phone, c.phone);
    replaceIfGiven(copy.email, c.email);
    replaceIfGiven(copy.designation, c.designation);
    replaceIfGiven(copy.department, c.department);
    replaceIfGiven(copy.employmentType, c.employmentType);
    replaceIfGiven(copy.salaryType, c.salaryType);
    replaceIfGiven(copy.joiningDate, c.joiningDate);
    replaceIfGiven(copy.panNo, c.panNo);
    replaceIfGiven(copy.aadharNo, c.aadharNo);
    replaceIfGiven(copy.pfAccountNo, c.pfAccountNo);
    replaceIfGiven(copy.esiNo, c.esiNo);
    replaceIfGiven(copy.bankName, c.bankName);
    replaceIfGiven(copy.accountHolderName, c.accountHolderName);
    replaceIfGiven(copy.accountNo, c.accountNo);
    replaceIfGiven(copy.ifscCode, c.ifscCode);
    replaceIfGiven(copy.state, c.state);
    replaceIfGiven(copy.taxRegime, c.taxRegime);
    if (c.gender) copy.gender = *c.gender;
    replaceIfGiven(copy.lastModifiedAt, c.lastModifiedAt);
    replaceIfGiven(copy.lastModifiedBy, c.lastModifiedBy);
    // Neither the sync flag nor the modification stamp changes by itself: a caller whose edit must
    // count as unsynced has to pass isSynced as false, along with lastModifiedAt and
    // lastModifiedBy.
    replaceIfGiven(copy.isSynced, c.isSynced);
    replaceIfGiven(copy.priorPay, c.priorPay);
    return copy;
}

OrderedJson Staff::toJson() const { return recordjson::writeFields(*this, kFields); }

Staff Staff::fromJson(const QJsonObject& json, const QDateTime& now) {
    // Members that are missing or of the wrong kind keep what the constructor set, so an object
    // with only a name still gives a record.
    Staff s(now);
    recordjson::readFields(s, json, kFields);
    return s;
}
