/*
 * Keeps one attendance record per person and day, under an id made from the vendor, the day's
 * local midnight and the person. The automatic mark and the mark by hand build that id the same
 * way and so meet on the same record, where a mark by hand takes precedence over the automatic
 * one. The page's day is put together from logins, linked members and members without a login, and
 * then matched with the stored records by attendee id. Both kinds of mark ask for the peers to be
 * nudged once the write is committed.
 */
#include "services/staff/attendance_service.h"

#include <QDebug>
#include <mutex>

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "database/daos/staff_dao.h"
#include "database/daos/user_dao.h"
#include "database/mappers/attendance_record_mapper.h"
#include "services/staff/staff_rights.h"
#include "utils/app_exception.h"

AttendanceService::AttendanceService(BooksSession session, std::function<SignedIn()> signedIn)
    : m_session(std::move(session)), m_signedIn(std::move(signedIn)) {}

QDateTime AttendanceService::midnight(const QDate& day) { return QDateTime(day, QTime(0, 0)); }

// ---- the automatic mark ----------------------------------------------------------------------------

bool AttendanceService::markPresentLocally() {
    const SignedIn who = m_signedIn ? m_signedIn() : SignedIn{};
    if (who.userId.trimmed().isEmpty()) return false;
    if (who.role.toLower() == QStringLiteral("admin")) return false;
    if (who.vendorId.isEmpty()) return false;
    // The lock is held through the whole of markIfDue(), so the look into m_done, the read of the
    // record and the write belong to one call. A second call in that time returns false at once.
    const std::unique_lock<QMutex> lock(m_markMutex, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    return markIfDue(who);
}

bool AttendanceService::markIfDue(const SignedIn& who) {
    const QDateTime now = m_session.now();
    // The day is taken from local time, so the mark changes over at the shop's midnight and not at
    // that of UTC.
    const QDate day = now.toLocalTime().date();
    const QString recordId = AttendanceRecord::makeId(who.vendorId, midnight(day), who.userId);
    // The id contains the day and the user, so a new day or another login is not held back by an
    // earlier entry.
    if (m_done.contains(recordId)) return false;

    const auto db = m_session.database();
    MiscDao& dao = db->miscDao();
    const auto stored = dao.getAttendanceRecord(who.vendorId, recordId);
    AttendanceRecord record(now);
    // A deleted row of the day is no mark: the day is marked afresh over it (the write finds it by
    // its record id).
    const bool live = stored && !stored->isDeleted;
    if (!live) {
        record = AttendanceRecord::create({.recordId = recordId,
                                           .userId = who.userId,
                                           .vendorId = who.vendorId,
                                           .date = midnight(day),
                                           .status = QStringLiteral("PRESENT"),
                                           .checkInTime = now,
                                           .isManual = false},
                                          now);
    } else {
        record = AttendanceRecordRowMapper::toModel(*stored);
        // A record set by hand stays as it is even without a check-in time: someone marked
        // "ABSENT" by hand is not turned into present by being signed in.
        if (record.checkInTime || record.isManual) {
            m_done.insert(recordId);
            return false;
        }
        // Only the check-in is filled in here; the status of the stored record is kept.
        record.checkInTime = now;
        record.lastModifiedAt = now;
        record.isSynced = false;
    }
    dao.upsertAttendanceRecord(AttendanceRecordMapper::toCompanion(record));
    // Remembered only after the write has returned: if it throws, the next call tries this day
    // again.
    m_done.insert(recordId);
    db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
    if (!live)
        qDebug().noquote() << "Auto-Attendance: Marked PRESENT for " + (who.fullName.isEmpty() ? who.userId : who.fullName) +
                                  " at " + now.toString(Qt::ISODate);
    return true;
}

// ---- the attendance page ---------------------------------------------------------------------------

AttendanceService::Day AttendanceService::loadDay(const QDate& day) {
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    Day out;
    for (const UserRow& user : db->userDao().getAllUsersForVendor(vendorId)) {
        // Administrators are left out here as in the automatic mark, whatever the case of the
        // role's letters.
        if (user.role.toLower() == QStringLiteral("admin")) continue;
        if (user.userId.trimmed().isEmpty()) continue;
        out.entries.push_back(
            {user.userId, user.fullName.isEmpty() ? user.userId : user.fullName, user.role, true});
    }
    // A member linked to a login that has not reached this terminal's users yet still has a line,
    // under the login's id, as the payroll counts that member's days.
    QSet<QString> listed;
    for (const StaffAttendanceEntry& e : out.entries) listed.insert(e.attendeeId);
    for (const StaffRow& member : db->staffDao().getActiveStaff(vendorId)) {
        // namesUser() has to be tested first, because what follows dereferences the optional user
        // id.
        if (!staff_rights::namesUser(member.userId) || listed.contains(*member.userId)) continue;
        if (db->userDao().getUserById(*member.userId)) continue; // known here: admin, deleted or listed
        // Two members linked to the same login get one line, that of the member read first.
        listed.insert(*member.userId);
        out.entries.push_back({*member.userId, member.name, member.designation, true});
    }
    // The prefix keeps a staff id apart from the login ids in the same list: staff id "12" is
    // attended as "STAFF_12". The page's marks must be made under that same id, since loadDay()
    // asks for the records by it.
    for (const StaffRow& member : db->staffDao().getNonAppStaff(vendorId))
        out.entries.push_back({QStringLiteral("STAFF_") + member.staffId, member.name, member.designation, false});

    QStringList ids;
    for (const StaffAttendanceEntry& e : out.entries) ids << e.attendeeId;
    for (const AttendanceRecordRow& row : db->miscDao().getDailyAttendanceForIds(vendorId, midnight(day), ids)) {
        if (row.isDeleted) continue;
        // Keyed by the id the entries carry. A person with no live record that day has no key
        // here, which is how an unmarked person shows.
        out.records.insert(row.userId, AttendanceRecordRowMapper::toModel(row));
    }
    return out;
}

AttendanceRecord AttendanceService::markAttendance(const QString& attendeeId, const QDate& day,
                                                   const QString& status) {
    // The checks come ahead of the transaction, so a refused mark writes nothing.
    staff_rights::require(m_session, QStringLiteral("attendance_manage"));
    if (attendeeId.trimmed().isEmpty()) throw ValidationException(QStringLiteral("Nobody to mark."));
    if (!kManualStatuses.contains(status)) throw ValidationException(QStringLiteral("Unknown status: ") + status);
    const QString vendorId = m_session.vendorId();
    const QString recordId = AttendanceRecord::makeId(vendorId, midnight(day), attendeeId);
    const QDateTime now = m_session.now();
    const auto db = m_session.database();
    MiscDao& dao = db->miscDao();
    // Declared outside the transaction so that the record built in it can be returned; both
    // branches below replace this first value.
    AttendanceRecord record(now);
    // The read and the write share a transaction, so the record changed is the one just read.
    db->connection().transaction([&] {
        const auto stored = dao.getAttendanceRecord(vendorId, recordId);
        if (stored && !stored->isDeleted) {
            record = AttendanceRecordRowMapper::toModel(*stored);
        } else {
            record = AttendanceRecord::create({.recordId = recordId,
                                               .userId = attendeeId,
                                               .vendorId = vendorId,
                                               .date = midnight(day),
                                               .status = status,
                                               .checkInTime = std::nullopt,
                                               .isManual = true},
                                              now);
        }
        // Applied to new and stored records alike. Changing a "PRESENT" with a 9:05 check-in to
        // "HALF_DAY" keeps 9:05, while earlier remarks are dropped. From here on the automatic
        // mark leaves the day alone.
        record.status = status;
        record.isManual = true;
        record.remarks = std::nullopt;
        record.lastModifiedAt = now;
        record.isSynced = false;
        // Present today, the mark stands for coming in now; a past day's mark says nothing of when,
        // so no time of day is made up for it.
        if (status == QStringLiteral("PRESENT") && !record.checkInTime && day == now.date()) record.checkInTime = now;
        dao.upsertAttendanceRecord(AttendanceRecordMapper::toCompanion(record));
        db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
    });
    return record;
}
