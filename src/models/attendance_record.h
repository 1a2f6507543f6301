#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "utils/ordered_json.h"

// One person's attendance on one day.
struct AttendanceRecord {
    explicit AttendanceRecord(const QDateTime& now) : date(now), lastModifiedAt(now) {}

    QString recordId;
    // The attendance id: a login account's id, or "STAFF_" and the staff id (Staff::effectiveUserId).
    QString userId;
    QString vendorId;
    QDateTime date;
    std::optional<QDateTime> checkInTime;
    std::optional<QDateTime> checkOutTime;
    // Marked "PRESENT", "ABSENT" or "ON_DUTY"; "HALF_DAY" and "LATE" are known as well. "NOT_MARKED" is
    // only shown for a day without a record, never stored.
    QString status = QStringLiteral("PRESENT");
    bool isManual = false; // marked by hand rather than automatically
    std::optional<QString> remarks;
    QDateTime lastModifiedAt;
    bool isSynced = false;
    bool isDeleted = false;

    struct CreateArgs {
        QString recordId{};
        QString userId{};
        QString vendorId{};
        QDateTime date{};
        QString status{};
        std::optional<QDateTime> checkInTime{};
        bool isManual = false;
    };
    // A mark made at `now`: unsynced, not deleted, no check-out and no remarks.
    static AttendanceRecord create(const CreateArgs& args, const QDateTime& now);

    // "<vendorId>-<yyyyMMdd of the local day>-<attendance id>": one record per person and day.
    static QString makeId(const QString& vendorId, const QDateTime& day, const QString& attendeeId);

    OrderedJson toJson() const;
    static AttendanceRecord fromJson(const QJsonObject& json, const QDateTime& now);
};

// One card of the attendance screen; never stored.
struct StaffAttendanceEntry {
    QString attendeeId;
    QString displayName; // a login account's full name (its id when the name is empty), or the staff name
    QString roleLabel;   // the account's role, or the staff designation
    bool isAppUser;      // false for staff without login, whose card says "Non-App"

    // The first letters of the first and last words of the name, upper case; "?" for a blank name.
    QString initials() const;
};
