/*
 * Converts an expense to and from JSON and makes changed copies of it. One table of key and member
 * pairs drives both writing and reading, so the two directions cannot drift apart. copyWith works
 * from its own list of fields and does not use that table.
 */
#include "models/expense.h"

#include "models/record_json.h"
#include "models/record_update.h"

namespace {
using recordjson::field;
// A member missing here is neither written nor read. `id` is such a member: it stays out of the
// JSON, and an expense from fromJson has id 0. The keys are part of the data format, so renaming
// one breaks the reading of JSON written before.
const auto kFields = std::tuple{
    field("expenseId", &Expense::expenseId),           field("vendorId", &Expense::vendorId),
    field("expenseDate", &Expense::expenseDate),       field("expenseCategory", &Expense::expenseCategory),
    field("customCategory", &Expense::customCategory), field("amount", &Expense::amount),
    field("description", &Expense::description),       field("paymentMode", &Expense::paymentMode),
    field("bankAccountId", &Expense::bankAccountId),   field("vendorName", &Expense::vendorName),
    field("referenceNo", &Expense::referenceNo),       field("receiptImagePath", &Expense::receiptImagePath),
    field("journalEntryId", &Expense::journalEntryId), field("createdAt", &Expense::createdAt),
    field("createdBy", &Expense::createdBy),           field("lastModifiedAt", &Expense::lastModifiedAt),
    field("lastModifiedBy", &Expense::lastModifiedBy), field("isSynced", &Expense::isSynced),
    field("isDeleted", &Expense::isDeleted),
};

} // namespace

// Starts from a full copy, so fields without a counterpart in Changes, such as expenseId, vendorId
// and createdAt, carry over untouched. A field added to Changes has no effect until it gets a line
// here.
Expense Expense::copyWith(const Changes& c) const {
    Expense copy = *this;
    replaceIfGiven(copy.expenseDate, c.expenseDate);
    replaceIfGiven(copy.expenseCategory, c.expenseCategory);
    replaceIfGiven(copy.customCategory, c.customCategory);
    replaceIfGiven(copy.amount, c.amount);
    replaceIfGiven(copy.description, c.description);
    replaceIfGiven(copy.paymentMode, c.paymentMode);
    replaceIfGiven(copy.vendorName, c.vendorName);
    replaceIfGiven(copy.referenceNo, c.referenceNo);
    replaceIfGiven(copy.journalEntryId, c.journalEntryId);
    replaceIfGiven(copy.lastModifiedAt, c.lastModifiedAt);
    replaceIfGiven(copy.lastModifiedBy, c.lastModifiedBy);
    replaceIfGiven(copy.isSynced, c.isSynced);
    replaceIfGiven(copy.isDeleted, c.isDeleted);
    return copy;
}

OrderedJson Expense::toJson() const { return recordjson::writeFields(*this, kFields); }

Expense Expense::fromJson(const QJsonObject& json, const QDateTime& now) {
    // Building from `now` first gives the three date fields valid values before the JSON is read
    // over them.
    Expense e(now);
    recordjson::readFields(e, json, kFields);
    return e;
}
