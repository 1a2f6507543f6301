/*
 * Builds ledger transactions from given values and converts them to and from JSON. All paths start
 * from the constructor that takes `now`, which fills the date fields, and then lay the given or
 * read values over it. Writing and reading share one field table.
 */
#include "models/financial_transaction.h"

#include "models/record_json.h"

namespace {
using recordjson::field;
using T = FinancialTransaction;
// The order here is the order of the keys in the written JSON. A new member of the struct must be
// added here as well, or it is lost on the way through JSON.
const auto kFields = std::tuple{
    field("transactionId", &T::transactionId),
    field("date", &T::date),
    field("type", &T::type),
    field("entityType", &T::entityType),
    field("entityId", &T::entityId),
    field("entityName", &T::entityName),
    field("debitAmount", &T::debitAmount),
    field("creditAmount", &T::creditAmount),
    field("referenceId", &T::referenceId),
    field("referenceNo", &T::referenceNo),
    field("description", &T::description),
    field("paymentMode", &T::paymentMode),
    field("bankAccountId", &T::bankAccountId),
    field("bankAccountName", &T::bankAccountName),
    field("vendorId", &T::vendorId),
    field("createdAt", &T::createdAt),
    field("createdBy", &T::createdBy),
    field("lastModifiedAt", &T::lastModifiedAt),
    field("lastModifiedBy", &T::lastModifiedBy),
    field("isSynced", &T::isSynced),
    field("isDeleted", &T::isDeleted),
    field("deletedAt", &T::deletedAt),
    field("deletedBy", &T::deletedBy),
};
} // namespace

FinancialTransaction FinancialTransaction::create(const CreateArgs& args, const QDateTime& now) {
    FinancialTransaction t(now);
    t.transactionId = args.transactionId;
    // A default QDateTime is invalid, so a caller that sets no date gets `now`. A given date moves
    // only `date`: an entry dated last week still has createdAt and lastModifiedAt at `now`.
    if (args.date.isValid()) // left out: the record's default, now
        t.date = args.date;
    t.type = args.type;
    t.entityType = args.entityType;
    t.entityId = args.entityId;
    t.entityName = args.entityName;
    t.debitAmount = args.debitAmount;
    t.creditAmount = args.creditAmount;
    t.referenceId = args.referenceId;
    t.referenceNo = args.referenceNo;
    t.description = args.description;
    t.paymentMode = args.paymentMode;
    t.bankAccountId = args.bankAccountId;
    t.bankAccountName = args.bankAccountName;
    t.vendorId = args.vendorId;
    t.createdBy = args.createdBy;
    // There is no separate argument for the modifier: a new record was last changed by the one who
    // created it.
    t.lastModifiedBy = args.createdBy;
    return t;
}

OrderedJson FinancialTransaction::toJson() const { return recordjson::writeFields(*this, kFields); }

FinancialTransaction FinancialTransaction::fromJson(const QJsonObject& json, const QDateTime& now) {
    // The constructor sets `date`, createdAt and lastModifiedAt to `now` before the JSON values
    // are read in.
    FinancialTransaction t(now);
    recordjson::readFields(t, json, kFields);
    return t;
}
