/*
 * Moves a payroll run to its next status by way of a copy, and carries runs to and from JSON
 * through one field table. The status is not checked here: copyWith takes any text, so the caller
 * keeps the order draft, finalized, disbursed. Totals are carried as stored, not summed.
 */
#include "models/payroll_run.h"

#include "models/record_json.h"
#include "models/record_update.h"

namespace {
using recordjson::field;
using R = PayrollRun;
// A member missing from this table is neither written nor read; the local row id is left out, so a
// run read back has id 0.
const auto kFields = std::tuple{
    field("runId", &R::runId),
    field("vendorId", &R::vendorId),
    field("payMonth", &R::payMonth),
    field("runDate", &R::runDate),
    field("status", &R::status),
    field("totalGrossEarnings", &R::totalGrossEarnings),
    field("totalDeductions", &R::totalDeductions),
    field("totalNetPay", &R::totalNetPay),
    field("totalEmployerEPF", &R::totalEmployerEPF),
    field("totalEmployerESI", &R::totalEmployerESI),
    field("totalGratuity", &R::totalGratuity),
    field("staffCount", &R::staffCount),
    field("notes", &R::notes),
    field("finalizedAt", &R::finalizedAt),
    field("finalizedBy", &R::finalizedBy),
    field("disbursedAt", &R::disbursedAt),
    field("disbursedBy", &R::disbursedBy),
    field("journalEntryId", &R::journalEntryId),
    field("paidFromCash", &R::paidFromCash),
    field("paidFromBankAccountId", &R::paidFromBankAccountId),
    field("createdAt", &R::createdAt),
    field("createdBy", &R::createdBy),
    field("lastModifiedAt", &R::lastModifiedAt),
    field("lastModifiedBy", &R::lastModifiedBy),
    field("isSynced", &R::isSynced),
    field("isDeleted", &R::isDeleted),
};
} // namespace

PayrollRun PayrollRun::copyWith(const QString& newStatus, const QDateTime& newLastModifiedAt,
                                const Stamps& stamps) const {
    PayrollRun copy = *this;
    copy.status = newStatus;
    copy.lastModifiedAt = newLastModifiedAt;
    // A disbursal that gives only the disbursed pair keeps the finalized pair set earlier.
    replaceIfGiven(copy.finalizedAt, stamps.finalizedAt);
    replaceIfGiven(copy.finalizedBy, stamps.finalizedBy);
    replaceIfGiven(copy.disbursedAt, stamps.disbursedAt);
    replaceIfGiven(copy.disbursedBy, stamps.disbursedBy);
    // The copy of a synced run would otherwise still count as synced, although its status has
    // changed.
    copy.isSynced = false;
    return copy;
}

PayrollRun PayrollRun::copyWith(const QString& newStatus, const QDateTime& newLastModifiedAt) const {
    // Empty stamps leave all four values alone. This is an overload because Stamps{} cannot serve
    // as a default argument inside PayrollRun: the nested type's member initializers are not
    // usable until the outer class is complete.
    return copyWith(newStatus, newLastModifiedAt, Stamps{});
}

OrderedJson PayrollRun::toJson() const { return recordjson::writeFields(*this, kFields); }

PayrollRun PayrollRun::fromJson(const QJsonObject& json, const QDateTime& now) {
    PayrollRun r(now);
    recordjson::readFields(r, json, kFields);
    return r;
}
