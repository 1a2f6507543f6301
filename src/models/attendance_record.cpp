/*
 * Turns attendance records to and from JSON and makes their ids. The field table below drives both
 * directions: toJson and fromJson hand the same table to recordjson.
 */
#include "models/attendance_record.h"

#include "models/record_json.h"

namespace {
using recordjson::field;
using A = AttendanceRecord;
// Each entry ties a JSON key to its member. A member added to the record is neither written nor
// read until it has an entry here.
const auto kFields = std::tuple{
    field("recordId", &A::recordId),       field("userId", &A::userId),
    field("vendorId", &A::vendorId),       field("date", &A::date),
    field("checkInTime", &A::checkInTime), field("checkOutTime", &A::checkOutTime),
    field("status", &A::status),           field("isManual", &A::isManual),
    field("remarks", &A::remarks),         field("lastModifiedAt", &A::lastModifiedAt),
    field("isSynced", &A::isSynced),       field("isDeleted", &A::isDeleted),
};
} // namespace

AttendanceRecord AttendanceRecord::create(const CreateArgs& args, const QDateTime& now) {
    AttendanceRecord r(now);
    r.recordId = args.recordId;
    r.userId = args.userId;
    r.vendorId = args.vendorId;
    // The constructor has already set the date to now, so an invalid one must not overwrite it.
    if (args.date.isValid()) // left out: the record's default, now
        r.date = args.date;
    // Taken as given: an empty status replaces the default "PRESENT" too.
    r.status = args.status;
    r.checkInTime = args.checkInTime;
    r.isManual = args.isManual;
    return r;
}

// The day is the local one: 20:00 UTC at UTC+05:30 is 01:30 of the next day, and the id carries
// that next day.
QString AttendanceRecord::makeId(const QString& vendorId, const QDateTime& day, const QString& attendeeId) {
    return vendorId + u'-' + day.toLocalTime().toString(QStringLiteral("yyyyMMdd")) + u'-' + attendeeId;
}

OrderedJson AttendanceRecord::toJson() const { return recordjson::writeFields(*this, kFields); }

AttendanceRecord AttendanceRecord::fromJson(const QJsonObject& json, const QDateTime& now) {
    AttendanceRecord r(now);
    recordjson::readFields(r, json, kFields);
    return r;
}

QString StaffAttendanceEntry::initials() const {
    const QString name = displayName.trimmed();
    if (name.isEmpty()) return QStringLiteral("?");
    // A doubled space inside the name only adds an empty middle word, which is never used: "front
    // desk" gives "FD". A single word gives one letter.
    const QStringList words = name.split(u' ');
    // Neither end word is empty once the name is trimmed.
    QString result = words.first().left(1);
    if (words.size() > 1) result += words.last().left(1);
    return result.toUpper();
}
