#pragma once

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "database/daos/dao_base.h"
#include "utils/app_exception.h"

// A sign-in text that names more than one account that could sign in: no password is checked
// against either of them.
class AmbiguousCredentialException : public AppException {
public:
    using AppException::AppException;
};

// The shop's login accounts: the offline sign-in, the user administration, the dashboard counts and
// the sync engine's change sets and merges. Roles are written and compared in lower case.
class UserDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    static inline const QString kAmbiguousCredentialMessage = QStringLiteral(
        "More than one account matches this user name, so it cannot be checked offline. Sign in with your user id "
        "or while online.");

    // The one account that may sign in (active, not blocked, not deleted) whose user id, e-mail or
    // phone is exactly `credential`; within `vendorId` when it is given. Throws
    // AmbiguousCredentialException when two or more accounts match.
    std::optional<UserRow> findByCredential(const QString& credential, const QString& vendorId = QString());
    // Whatever the vendor.
    std::optional<UserRow> getUserById(const QString& userId);

    // Updates the stored user of the record's user id, else inserts; gives the row id. A record that
    // carries a vendor id only updates that vendor's user: a user id of another shop fails on
    // uniqueness instead of being taken over. Atomic on its own.
    qint64 upsertUser(const UsersCompanion& record);
    // One upsert per record in list order, all in one transaction of its own (a savepoint inside the
    // caller's): the list is written whole or not at all.
    void upsertUsers(const std::vector<UsersCompanion>& records);
    // Whatever the vendor; ids are de-duplicated and sent 500 to a query, rows in slice order.
    std::vector<UserRow> getUsersByIds(const QStringList& userIds);

    // Users not deleted, inactive and blocked ones included.
    std::vector<UserRow> getAllUsersForVendor(const QString& vendorId);
    // The same users' ids and full names alone, for a report that only names them.
    void forEachUserNameForVendor(const QString& vendorId,
                                  const std::function<void(QString&& userId, QString&& fullName)>& visit);
    // Active users, whatever their deleted mark.
    std::vector<UserRow> getActiveUsersForVendor(const QString& vendorId);
    // A live user of the role; the first found when there are more.
    std::optional<UserRow> getManagerForVendor(const QString& vendorId);
    std::optional<UserRow> getAdminForVendor(const QString& vendorId);

    // The user can no longer sign in and is sent again; only a user of `vendorId` is touched.
    void softDeleteUser(const QString& userId, const QString& vendorId);
    // Every row of the file, of every vendor, deleted ones included.
    int getUserCount();
    // Changed after `sinceMs`, or not yet synced; deleted rows included so that deletions travel.
    std::vector<UserRow> getUsersModifiedSince(const QString& vendorId, qint64 sinceMs);
};
