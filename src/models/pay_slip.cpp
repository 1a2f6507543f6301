/*
 * Turns a pay slip into JSON and back through a single table of names and members. No amount is
 * worked out or checked here: totals such as grossEarnings and netPay are carried as stored,
 * beside the parts they are made of.
 */
#include "models/pay_slip.h"

#include "models/record_json.h"

namespace {
using recordjson::field;
using P = PaySlip;
// Both directions use this table, so a member added to PaySlip is lost on the way through JSON
// until it is listed here. The quoted names are the JSON keys, which are case-sensitive ("epfEPS",
// "totalCTCThisMonth"); renaming one means JSON written under the old name no longer fills that
// member. The local row id is not listed.
const auto kFields = std::tuple{
    field("slipId", &P::slipId),
    field("vendorId", &P::vendorId),
    field("runId", &P::runId),
    field("staffId", &P::staffId),
    field("staffName", &P::staffName),
    field("employeeCode", &P::employeeCode),
    field("designation", &P::designation),
    field("department", &P::department),
    field("state", &P::state),
    field("taxRegime", &P::taxRegime),
    field("payMonth", &P::payMonth),
    field("workingDays", &P::workingDays),
    field("presentDays", &P::presentDays),
    field("lopDays", &P::lopDays),
    field("otHours", &P::otHours),
    field("pieceCount", &P::pieceCount),
    field("basicPay", &P::basicPay),
    field("gradePay", &P::gradePay),
    field("da", &P::da),
    field("hra", &P::hra),
    field("conveyance", &P::conveyance),
    field("medicalAllowance", &P::medicalAllowance),
    field("specialAllowance", &P::specialAllowance),
    field("childEduAllowance", &P::childEduAllowance),
    field("lta", &P::lta),
    field("nightShiftAllowance", &P::nightShiftAllowance),
    field("otPay", &P::otPay),
    field("incentive", &P::incentive),
    field("commission", &P::commission),
    field("bonus", &P::bonus),
    field("customEarningsJson", &P::customEarningsJson),
    field("grossEarnings", &P::grossEarnings),
    field("lopDeduction", &P::lopDeduction),
    field("epfEmployee", &P::epfEmployee),
    field("esiEmployee", &P::esiEmployee),
    field("professionalTax", &P::professionalTax),
    field("tds", &P::tds),
    field("advanceRecovery", &P::advanceRecovery),
    field("customDeductionsJson", &P::customDeductionsJson),
    field("totalDeductions", &P::totalDeductions),
    field("netPay", &P::netPay),
    field("epfEmployer", &P::epfEmployer),
    field("epfEPS", &P::epfEPS),
    field("edli", &P::edli),
    field("esiEmployer", &P::esiEmployer),
    field("gratuity", &P::gratuity),
    field("totalCTCThisMonth", &P::totalCTCThisMonth),
    field("paymentStatus", &P::paymentStatus),
    field("paidDate", &P::paidDate),
    field("paymentMode", &P::paymentMode),
    field("bankAccountId", &P::bankAccountId),
    field("transactionRef", &P::transactionRef),
    field("financialTxnId", &P::financialTxnId),
    field("journalEntryId", &P::journalEntryId),
    field("createdAt", &P::createdAt),
    field("createdBy", &P::createdBy),
    field("lastModifiedAt", &P::lastModifiedAt),
    field("lastModifiedBy", &P::lastModifiedBy),
    field("isSynced", &P::isSynced),
    field("isDeleted", &P::isDeleted),
    field("statutoryTablesVersion", &P::statutoryTablesVersion),
};
} // namespace

OrderedJson PaySlip::toJson() const { return recordjson::writeFields(*this, kFields); }

PaySlip PaySlip::fromJson(const QJsonObject& json, const QDateTime& now) {
    // The constructor puts now into createdAt and lastModifiedAt, and the member defaults, such as
    // 26 working days and "pending", are in place before the fields are read over them. The id
    // stays 0, as the table has none.
    PaySlip p(now);
    recordjson::readFields(p, json, kFields);
    return p;
}
