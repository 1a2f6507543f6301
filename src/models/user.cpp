/*
 * Creates login accounts, decides what each may do and turns them into JSON and back. One table of
 * key and member pairs drives both the writer and the reader, so a field is added to both with one
 * line. The two ways of building an account here store the role in lower case; the permission
 * check lowers it again, because the field is public and can be set directly.
 */
#include "models/user.h"

#include <QDebug>

#include "models/record_json.h"

namespace {
using recordjson::field;
// A tuple, because the members differ in type (text, flag, list, date). The keys are the outside
// form: renaming one changes what is written and what is looked for in JSON written before.
const auto kFields = std::tuple{
    field("userId", &User::userId),
    field("passwordHash", &User::passwordHash),
    field("role", &User::role),
    field("vendorId", &User::vendorId),
    field("isActive", &User::isActive),
    field("isBlocked", &User::isBlocked),
    field("permissions", &User::permissions),
    field("fullName", &User::fullName),
    field("phone", &User::phone),
    field("email", &User::email),
    field("panNo", &User::panNo),
    field("aadharNo", &User::aadharNo),
    field("employeeId", &User::employeeId),
    field("location", &User::location),
    field("landmark", &User::landmark),
    field("pincode", &User::pincode),
    field("district", &User::district),
    field("state", &User::state),
    field("bankName", &User::bankName),
    field("accountHolderName", &User::accountHolderName),
    field("accountNo", &User::accountNo),
    field("ifscCode", &User::ifscCode),
    field("lastSyncedAt", &User::lastSyncedAt),
    field("isSynced", &User::isSynced),
    field("isDeleted", &User::isDeleted),
    field("createdAt", &User::createdAt),
    field("lastModifiedAt", &User::lastModifiedAt),
};
} // namespace

// The password hash and the permissions are taken as given: nothing is hashed here, and the role's
// default permissions are not added.
User User::create(const CreateArgs& args, const QDateTime& now) {
    User u(now);
    u.userId = args.userId;
    u.vendorId = args.vendorId;
    u.fullName = args.fullName;
    u.email = args.email;
    u.phone = args.phone;
    u.passwordHash = args.passwordHash;
    u.role = args.role.toLower();
    u.permissions = args.permissions;
    return u;
}

bool User::hasPermission(const QString& key) const {
    // A blocked or deactivated administrator is locked out like anyone else.
    if (isBlocked || !isActive) return false;
    const QString r = role.toLower();
    // Decided before the granted keys are looked at, so an administrator with an empty list still
    // passes.
    if (r == QLatin1String("admin")) return true;
    if (r.isEmpty()) {
        qDebug() << "User: account" << userId << "has no role; no permission granted";
        return false;
    }
    return permissions.contains(key);
}

OrderedJson User::toJson() const { return recordjson::writeFields(*this, kFields); }

User User::fromJson(const QJsonObject& json, const QDateTime& now) {
    User u(now);
    recordjson::readFields(u, json, kFields);
    // Has to follow readFields, which fills the role: "Admin" in the JSON becomes "admin".
    u.role = u.role.toLower();
    return u;
}
