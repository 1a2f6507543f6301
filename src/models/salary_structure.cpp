/*
 * Converts a salary structure to JSON and back through one field table, and makes unsynced copies
 * of it. Reading lays the object's usable members over a record that already has the defaults, so
 * an incomplete object still gives a filled-in structure.
 */
#include "models/salary_structure.h"

#include "models/record_json.h"

namespace {
using recordjson::field;
using S = SalaryStructure;
// A field added to the struct is neither written nor read until it is listed here; `id` is left
// out, so it is 0 after reading.
const auto kFields = std::tuple{
    field("structureId", &S::structureId),
    field("vendorId", &S::vendorId),
    field("staffId", &S::staffId),
    field("effectiveFrom", &S::effectiveFrom),
    field("effectiveTo", &S::effectiveTo),
    field("salaryType", &S::salaryType),
    field("totalCTC", &S::totalCTC),
    field("grossMonthly", &S::grossMonthly),
    field("basicPay", &S::basicPay),
    field("gradePay", &S::gradePay),
    field("daPercent", &S::daPercent),
    field("hraPercent", &S::hraPercent),
    field("conveyance", &S::conveyance),
    field("medicalAllowance", &S::medicalAllowance),
    field("specialAllowance", &S::specialAllowance),
    field("childEduAllowance", &S::childEduAllowance),
    field("lta", &S::lta),
    field("nightShiftAllowance", &S::nightShiftAllowance),
    field("otRatePerHour", &S::otRatePerHour),
    field("incentiveType", &S::incentiveType),
    field("incentiveAmount", &S::incentiveAmount),
    field("commissionPercent", &S::commissionPercent),
    field("bonusPercent", &S::bonusPercent),
    field("customAllowancesJson", &S::customAllowancesJson),
    field("isPfApplicable", &S::isPfApplicable),
    field("pfContributionType", &S::pfContributionType),
    field("voluntaryPfAmount", &S::voluntaryPfAmount),
    field("isEsiApplicable", &S::isEsiApplicable),
    field("isPtApplicable", &S::isPtApplicable),
    field("isTdsApplicable", &S::isTdsApplicable),
    field("dailyWageRate", &S::dailyWageRate),
    field("hourlyRate", &S::hourlyRate),
    field("pieceRate", &S::pieceRate),
    field("workingDaysPerMonth", &S::workingDaysPerMonth),
    field("standardHoursPerDay", &S::standardHoursPerDay),
    field("notes", &S::notes),
    field("createdAt", &S::createdAt),
    field("createdBy", &S::createdBy),
    field("lastModifiedAt", &S::lastModifiedAt),
    field("isSynced", &S::isSynced),
    field("isDeleted", &S::isDeleted),
};
} // namespace

SalaryStructure SalaryStructure::copyWith() const {
    SalaryStructure copy = *this;
    // The copy keeps every other field, including structureId and `id`, so it still names the same
    // structure.
    copy.isSynced = false;
    return copy;
}

OrderedJson SalaryStructure::toJson() const { return recordjson::writeFields(*this, kFields); }

SalaryStructure SalaryStructure::fromJson(const QJsonObject& json, const QDateTime& now) {
    // Defaults that are not zero matter here: without an hraPercent member, or with a null one,
    // the result is 40, while an explicit 0 gives 0. `now` likewise fills effectiveFrom, createdAt
    // and lastModifiedAt when they are missing.
    SalaryStructure s(now);
    recordjson::readFields(s, json, kFields);
    return s;
}
