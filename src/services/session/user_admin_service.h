#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "models/user.h"

class AuthService;
class DatabaseService;
class SystemTime;

// The fields of a new login user (the user form's input); texts are passed as typed.
struct NewUserInput {
    QString password;
    QString role;
    QString vendorId;
    QString fullName;
    QStringList permissions;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> employeeId;
    std::optional<QString> panNo;
    std::optional<QString> aadharNo;
    std::optional<QString> location;
    std::optional<QString> landmark;
    std::optional<QString> pincode;
    std::optional<QString> district;
    std::optional<QString> state;
    std::optional<QString> bankName;
    std::optional<QString> accountHolderName;
    std::optional<QString> accountNo;
    std::optional<QString> ifscCode;
};

// The shop's login users: listed from the shop's database, created through the cloud (which gives the
// login id), changed and removed locally first and carried to the cloud by the sync engine. Every
// change checks what the users screen and the user form check, so no caller can do more than those
// screens allow. Blocking; never on the GUI thread.
class UserAdminService {
public:
    static inline const QString kManageUsersDenied =
        QStringLiteral("Only the Shop Administrator can manage users and permissions.");
    static inline const QString kAdministratorUnrestricted =
        QStringLiteral("Administrators have all permissions by default and cannot be restricted.");
    static inline const QString kOneAdministrator = QStringLiteral("Only one administrator is allowed per shop.");
    static inline const QString kOneManager = QStringLiteral("Only one manager is allowed per shop.");
    static inline const QString kAuthRequiredForUsers = QStringLiteral("Authentication required to create users.");
    static inline const QString kAdministratorNotDeletable =
        QStringLiteral("The Administrator account cannot be deleted.");

    UserAdminService(AuthService& auth, DatabaseService& database, SystemTime& systemTime);

    // The signed-in user's shop's users that are not deleted, and those of them marked active, in
    // stored order; none while nobody is signed in.
    std::vector<User> getShopUsers();
    std::vector<User> getActiveShopUsers();

    // Each throws AppException with the text to show.
    User createUser(const NewUserInput& input);
    // Saves a changed user; `user` is changed in place (isSynced, lastModifiedAt, passwordHash).
    void updateUser(User& user);
    void deleteUser(const QString& userId);
    int getUsersCount();

private:
    void requireAdministrator() const;
    void checkRoleSlots(const User& user, const std::optional<User>& stored);
    void checkSelfEdit(const User& user, const std::optional<User>& stored) const;

    AuthService& m_auth;
    DatabaseService& m_database;
    SystemTime& m_systemTime;
};
