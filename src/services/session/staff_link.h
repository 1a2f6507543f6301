#pragma once

#include <QString>

// The staff record a new login user gets, so that the attendance and payroll screens know the
// person. The staff domain registers its implementation with the session services; until one is
// registered a new user simply has no staff record. Blocking; failures are thrown.
class StaffLink {
public:
    virtual ~StaffLink() = default;
    // Creates a staff record linked to `userId` unless one is linked already.
    virtual void createOrLinkStaffForUser(const QString& userId, const QString& name, const QString& phone,
                                          const QString& designation) = 0;
};
