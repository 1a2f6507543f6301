#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "models/prior_pay.h"
#include "models/staff.h"
#include "services/common/books_session.h"
#include "services/session/staff_link.h"

// The shop's staff records: the lists, one member, a new member with a fresh staff id and the next
// employee code, edits, and the record every non-administrator login gets. Every query is scoped to
// the signed-in user's shop; every write tells the other terminals once it has committed. Nothing
// here deactivates or deletes a member.
//
// Blocking (database); every operation fails with the database service's not-initialized message
// when no vendor database is open.
class StaffService : public StaffLink {
public:
    // What the add-staff form gives; what it leaves out takes these defaults.
    struct NewStaff {
        QString name;
        QString phone;
        QString designation;
        QDateTime joiningDate;
        std::optional<QString> email;
        std::optional<QString> department;
        QString employmentType = QStringLiteral("permanent");
        QString salaryType = QStringLiteral("consolidated");
        std::optional<QString> panNo;
        std::optional<QString> aadharNo;
        std::optional<QString> pfAccountNo;
        std::optional<QString> esiNo;
        std::optional<QString> bankName;
        std::optional<QString> accountHolderName;
        std::optional<QString> accountNo;
        std::optional<QString> ifscCode;
        QString state;
        QString taxRegime = QStringLiteral("new_regime");
        std::optional<QString> gender; // "female" or "male"; none when not given
        // The login this member is; a blank id is none.
        std::optional<QString> userId;
    };

    explicit StaffService(BooksSession session);

    // Live staff by name.
    std::vector<Staff> getAllStaff();
    std::vector<Staff> getActiveStaff();
    // Deleted or not.
    std::optional<Staff> getStaffById(const QString& staffId);

    // Needs "staff_manage". The member as written (row id still 0): active, unsynced, stamped now by
    // the signed-in user, under "<vendor>-STAFF-<terminal key or UNK>-<ms>-<100..999>".
    Staff createStaff(const NewStaff& member);
    // Needs "staff_manage". Writes the record over its stored row, stamped now by the signed-in user
    // and unsynced; the active state, exit dates and deletion stay as the record holds them.
    void updateStaff(const Staff& staff);
    // Needs "staff_manage". Replaces what the member was paid in the tax year starting in April of
    // `taxYear` before the first slip here with `stretches` (none: nothing entered for that year),
    // the other years kept; stretches outside that year or not whole are refused with
    // ValidationException and nothing is written. Gives the record as written.
    Staff setPriorPay(const QString& staffId, int taxYear, const std::vector<PriorPay>& stretches);
    // The system's own step after a login is created: a member linked to the user unless one is
    // (a deleted one counts). Checks no right; a blank user id links nobody.
    void createOrLinkStaffForUser(const QString& userId, const QString& name, const QString& phone,
                                  const QString& designation) override;

    // "EMP" and one more than the highest number among codes written exactly "EMP<digits>", at
    // least four digits: EMP0001 for none.
    static QString nextEmployeeCode(const std::vector<Staff>& staff);

private:
    Staff insertStaff(const NewStaff& member);

    BooksSession m_session;
};
