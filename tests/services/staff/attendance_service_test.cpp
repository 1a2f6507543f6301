// The automatic mark of the signed-in login on this counter, over its stored row of the day.

#include "database/daos/misc_dao.h"
#include "database/mappers/attendance_record_mapper.h"
#include "providers/books_services.h"
#include "services/staff/attendance_service.h"
#include "staff_fixture.h"

using namespace staff_tests;

namespace {

// The fixture puts a row for today in the database first and then lets the service meet it, so
// each case differs only in the state of that stored row.
class AttendanceServiceTest : public StaffTest {
protected:
    const QDateTime midnight{kNow.date(), QTime(0, 0)};
    // The id is built by the same makeId scheme for U7, so the stored row and the service's own
    // mark fall on one key.
    QString todaysId() const { return AttendanceRecord::makeId(kVendor, midnight, QStringLiteral("U7")); }
    // Writes today's row as if made an hour before kNow. Calling it again replaces the row under
    // the same id, which lets the cases below run one after another on one database.
    void storeToday(const QString& status, std::optional<QDateTime> checkIn, bool manual, bool deleted) {
        AttendanceRecord r = AttendanceRecord::create({.recordId = todaysId(),
                                                       .userId = QStringLiteral("U7"),
                                                       .vendorId = kVendor,
                                                       .date = midnight,
                                                       .status = status,
                                                       .checkInTime = checkIn,
                                                       .isManual = manual},
                                                      kNow.addSecs(-3600));
        // The flag is set on the finished record, as the create call above is given no value for
        // it.
        r.isDeleted = deleted;
        db().miscDao().upsertAttendanceRecord(AttendanceRecordMapper::toCompanion(r));
    }
    // The result is dereferenced unchecked, so a row must have been stored first.
    AttendanceRecordRow today() { return *db().miscDao().getAttendanceRecord(kVendor, todaysId()); }
};

TEST_F(AttendanceServiceTest, ADeletedRowOfTheDayIsNoMarkAndALiveOneIsKept) {
    struct Case {
        const char* name;
        const char* status;
        bool checkedIn, manual, deleted;
        bool marks;
        const char* statusAfter;
    };
    // In all four cases the expected mark follows the deleted flag alone. Neither the stored
    // status nor the manual flag changes the answer.
    const Case cases[] = {
        {"a deleted automatic mark", "PRESENT", true, false, true, true, "PRESENT"},
        {"a deleted manual absence", "ABSENT", false, true, true, true, "PRESENT"},
        {"a live automatic mark", "PRESENT", true, false, false, false, "PRESENT"},
        {"a live manual absence", "ABSENT", false, true, false, false, "ABSENT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stored check-in lies one hour before kNow, so a check-in equal to kNow can only come
        // from a new mark.
        storeToday(QString::fromLatin1(c.status), c.checkedIn ? std::optional(kNow.addSecs(-3600)) : std::nullopt,
                   c.manual, c.deleted);
        // The sign-in comes before the service is called, because its callback dereferences the
        // current user without a check.
        signInAs(QStringLiteral("U7"), QStringLiteral("cashier"));
        // A service of its own per case: it remembers the days it has marked.
        AttendanceService service(ctx().books().session(), [this] {
            const auto user = ctx().auth().currentUser();
            return AttendanceService::SignedIn{user->userId, user->vendorId, user->fullName, user->role};
        });
        EXPECT_EQ(service.markPresentLocally(), c.marks);
        const AttendanceRecordRow row = today();
        // A new mark takes over the deleted row under its old id and brings it back to life, so
        // the row is live in every case.
        EXPECT_FALSE(row.isDeleted);
        EXPECT_EQ(row.status, QString::fromLatin1(c.statusAfter));
        if (c.marks) {
            EXPECT_EQ(row.checkInTime, kNow);
            // The deleted manual absence ends as an automatic mark: the manual flag of the old row
            // is not carried over.
            EXPECT_FALSE(row.isManual);
        }
    }
}

// A manager's mark of "PRESENT" for today stands for coming in at the time of the mark; for a past
// day it says nothing of the time, so none is recorded.
TEST_F(AttendanceServiceTest, APastDayMarkedPresentHasNoMadeUpCheckInTime) {
    signInAs(QStringLiteral("A"), QStringLiteral("admin"));
    AttendanceService service(ctx().books().session(), [this] {
        const auto user = ctx().auth().currentUser();
        return AttendanceService::SignedIn{user->userId, user->vendorId, user->fullName, user->role};
    });
    struct Case {
        const char* name;
        int daysBack;
        const char* status;
        bool timed;
    };
    for (const Case& c : {Case{"today, present", 0, "PRESENT", true}, Case{"yesterday, present", 1, "PRESENT", false},
                          Case{"last month, present", 31, "PRESENT", false},
                          Case{"today, absent", 0, "ABSENT", false}}) {
        SCOPED_TRACE(c.name);
        // The name is made of the days back and the status, such as S0PRESENT, S1PRESENT,
        // S31PRESENT and S0ABSENT. Both cases of today thus get a row each, and neither meets the
        // other's.
        const QString who = QStringLiteral("S") + QString::number(c.daysBack) + QString::fromLatin1(c.status);
        const AttendanceRecord mark =
            service.markAttendance(who, kNow.date().addDays(-c.daysBack), QString::fromLatin1(c.status));
        // The row is read back from the database, so the check covers what was stored and not just
        // the returned record.
        const AttendanceRecordRow row = *db().miscDao().getAttendanceRecord(kVendor, mark.recordId);
        EXPECT_EQ(row.checkInTime.has_value(), c.timed);
        if (c.timed) {
            EXPECT_EQ(*row.checkInTime, kNow);
        }
        // A mark made through markAttendance is manual and waits to be synced whether or not it
        // has a time.
        EXPECT_TRUE(row.isManual);
        EXPECT_FALSE(row.isSynced);
    }
}

} // namespace
