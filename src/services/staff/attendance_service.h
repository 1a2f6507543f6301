#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

#include "models/attendance_record.h"
#include "services/common/books_session.h"

// Daily attendance: the automatic mark of whoever is signed in here once the terminal hears another
// counter of the shop, and the attendance page's day of every login but the administrators and of
// every active member without a login, with its marks by hand.
//
// Blocking (database); the page's operations fail with the database service's not-initialized
// message when no vendor database is open.
class AttendanceService {
public:
    // The signed-in user as the automatic mark needs it; every text "" when nobody is.
    struct SignedIn {
        QString userId;
        QString vendorId;
        QString fullName;
        QString role;
    };

    // One day of the page: the people in list order (logins in stored order, then members without a
    // login by name) and their records of that day by attendance id.
    struct Day {
        std::vector<StaffAttendanceEntry> entries;
        QHash<QString, AttendanceRecord> records;
    };

    static inline const QStringList kManualStatuses = {QStringLiteral("PRESENT"), QStringLiteral("ON_DUTY"),
                                                       QStringLiteral("ABSENT"), QStringLiteral("HALF_DAY")};

    AttendanceService(BooksSession session, std::function<SignedIn()> signedIn);

    // Marks the signed-in user present for today with the time of this call as check-in, unless the
    // day's record has a check-in already or was set by hand; an administrator, nobody signed in or
    // an empty shop marks nobody. One mark runs at a time (a call meeting one in progress does
    // nothing), and a day found done is remembered, so the calls of every datagram read the
    // database once a day. Gives whether it wrote. Failures are thrown and nothing is remembered.
    bool markPresentLocally();

    Day loadDay(const QDate& day);
    // Needs "attendance_manage". Sets the person's record of that day to one of kManualStatuses,
    // by hand: a first "PRESENT" without check-in time takes now as check-in; other statuses keep
    // the check-in there is. Gives the record as stored.
    AttendanceRecord markAttendance(const QString& attendeeId, const QDate& day, const QString& status);

    // Local midnight of the day: the value every record of that day is stored under.
    static QDateTime midnight(const QDate& day);

private:
    bool markIfDue(const SignedIn& who);

    BooksSession m_session;
    std::function<SignedIn()> m_signedIn;
    // Taken with tryLock only, and never while waiting on another lock: the datagrams' marks skip
    // rather than queue.
    QMutex m_markMutex;
    // Record ids found done (under m_markMutex).
    QSet<QString> m_done;
};
