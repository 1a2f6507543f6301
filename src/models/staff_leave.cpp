/*
 * Turns leave applications and yearly leave balances into JSON and back, and makes the changed
 * copies of both. Each record type has one table pairing JSON keys with members, and its toJson
 * and fromJson both go through that table, so the two directions cover the same keys. The copyWith
 * methods leave the source record untouched and return a new value. The two differ on the sync
 * flag: a decided leave is always marked unsynced, while a balance keeps its flag unless the
 * caller passes one.
 */
#include "models/staff_leave.h"

#include "models/record_ids.h"
#include "models/record_json.h"
#include "models/record_update.h"
#include "utils/unique_time.h"

namespace {
using recordjson::field;
using L = StaffLeave;
// The row id is left out on purpose of this table, so it is neither written nor read; a member
// added to StaffLeave needs an entry here to travel in JSON.
const auto kLeaveFields = std::tuple{
    field("leaveId", &L::leaveId),       field("vendorId", &L::vendorId),
    field("staffId", &L::staffId),       field("leaveType", &L::leaveType),
    field("fromDate", &L::fromDate),     field("toDate", &L::toDate),
    field("totalDays", &L::totalDays),   field("reason", &L::reason),
    field("status", &L::status),         field("approvedBy", &L::approvedBy),
    field("approvedAt", &L::approvedAt), field("remarks", &L::remarks),
    field("payImpact", &L::payImpact),   field("createdAt", &L::createdAt),
    field("createdBy", &L::createdBy),   field("lastModifiedAt", &L::lastModifiedAt),
    field("isSynced", &L::isSynced),     field("isDeleted", &L::isDeleted),
};

using B = StaffLeaveBalance;
// As with leaves, the local id has no entry, so a balance read from JSON keeps id 0.
const auto kBalanceFields = std::tuple{
    field("balanceId", &B::balanceId),
    field("vendorId", &B::vendorId),
    field("staffId", &B::staffId),
    field("leaveYear", &B::leaveYear),
    field("elBalance", &B::elBalance),
    field("clBalance", &B::clBalance),
    field("slBalance", &B::slBalance),
    field("coBalance", &B::coBalance),
    field("elAvailed", &B::elAvailed),
    field("clAvailed", &B::clAvailed),
    field("slAvailed", &B::slAvailed),
    field("coAvailed", &B::coAvailed),
    field("lopTaken", &B::lopTaken),
    field("lastUpdatedAt", &B::lastUpdatedAt),
    field("lastModifiedAt", &B::lastModifiedAt),
    field("isSynced", &B::isSynced),
    field("isDeleted", &B::isDeleted),
};
} // namespace

StaffLeave StaffLeave::copyWith(const QString& newStatus, const std::optional<QString>& newApprovedBy,
                                const std::optional<QDateTime>& newApprovedAt, const std::optional<QString>& newRemarks,
                                const QDateTime& newLastModifiedAt) const {
    // Starting from a full copy keeps the dates, day count, reason and payImpact as applied for.
    StaffLeave copy = *this;
    copy.status = newStatus;
    copy.approvedBy = newApprovedBy;
    copy.approvedAt = newApprovedAt;
    copy.remarks = newRemarks;
    copy.lastModifiedAt = newLastModifiedAt;
    // Set whatever the source's flag was, so a leave that had already been synced counts as
    // changed again once decided.
    copy.isSynced = false;
    return copy;
}

QString StaffLeave::makeId(const QString& vendorId, const QString& terminalKey, const QDateTime& now) {
    // With vendor V1, terminal piece T2 and time 1700000000000 the id is V1-LV-T2-1700000000000.
    // Taking the time from the process-wide source keeps two leaves made in the same millisecond
    // apart.
    return vendorId + QStringLiteral("-LV-") + record_ids::terminalPiece(terminalKey) + u'-' +
           QString::number(UniqueMillis::process().next(now));
}

OrderedJson StaffLeave::toJson() const { return recordjson::writeFields(*this, kLeaveFields); }

StaffLeave StaffLeave::fromJson(const QJsonObject& json, const QDateTime& now) {
    // The constructor sets all four of its times to now before the JSON is read over them.
    StaffLeave l(now);
    recordjson::readFields(l, json, kLeaveFields);
    return l;
}

// The day counts given are new totals, not additions: with elAvailed at 3 and 2 more days
// approved, the caller passes 5. A caller changing them must also pass isSynced false if the
// balance is to count as unsynced. lastUpdatedAt cannot be changed here and is carried over.
StaffLeaveBalance StaffLeaveBalance::copyWith(const Changes& c) const {
    StaffLeaveBalance copy = *this;
    replaceIfGiven(copy.elAvailed, c.elAvailed);
    replaceIfGiven(copy.clAvailed, c.clAvailed);
    replaceIfGiven(copy.slAvailed, c.slAvailed);
    replaceIfGiven(copy.coAvailed, c.coAvailed);
    replaceIfGiven(copy.lopTaken, c.lopTaken);
    replaceIfGiven(copy.lastModifiedAt, c.lastModifiedAt);
    replaceIfGiven(copy.isSynced, c.isSynced);
    return copy;
}

OrderedJson StaffLeaveBalance::toJson() const { return recordjson::writeFields(*this, kBalanceFields); }

StaffLeaveBalance StaffLeaveBalance::fromJson(const QJsonObject& json, const QDateTime& now) {
    StaffLeaveBalance b(now);
    recordjson::readFields(b, json, kBalanceFields);
    return b;
}
