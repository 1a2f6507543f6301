/*
 * Creates, edits, soft-deletes and lists the login users of the signed-in user's shop, keeping the
 * cloud's records and the local user table in step. A change is checked against the caller's
 * rights first, then goes to the cloud with the session token, then to the local row, and ends
 * with a nudge to the peers. Creating needs a token because the cloud assigns the user id, while
 * updating and deleting also work without one. The current user, shop and token are asked of the
 * AuthService when needed and not kept here.
 */
#include "services/session/user_admin_service.h"

#include <QDebug>

#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/session_helpers.h"
#include "utils/system_time.h"

using session_helpers::errorText;

namespace {

// An unset value gives a default-constructed OrderedJson, so its key stays in the body instead of
// being left out. A text that is set but empty is sent as an empty text.
OrderedJson textOrNull(const std::optional<QString>& v) { return v ? OrderedJson(*v) : OrderedJson(); }

// Keeps the order and any duplicates of the list; an empty list gives an empty array.
OrderedJson keysArray(const QStringList& keys) {
    OrderedJson a = OrderedJson::array();
    for (const auto& k : keys) a.append(k);
    return a;
}

} // namespace

// Only references are kept, so the three objects must outlive this service.
UserAdminService::UserAdminService(AuthService& auth, DatabaseService& database, SystemTime& systemTime)
    : m_auth(auth), m_database(database), m_systemTime(systemTime) {}

// The gate for creating and deleting, called before either touches the database or the cloud.
// updateUser has its own branching instead, because people may also save their own profile.
void UserAdminService::requireAdministrator() const {
    if (!m_auth.isActiveAdministrator()) {
        qDebug() << "UserAdminService: [ACCESS CONTROL] ✗ Refused: the signed-in user is not the shop administrator";
        throw AppException(kManageUsersDenied);
    }
}

// Keeps a shop to one administrator and one manager when updateUser gives someone a role. It
// expects user.role in lower case already, since it compares it with lower-case literals. Other
// roles have no limit.
void UserAdminService::checkRoleSlots(const User& user, const std::optional<User>& stored) {
    // An unchanged role takes no new slot, so nothing is looked up: a stored "Manager" saved as
    // "manager" passes here. Without a stored row the slot is checked in any case.
    if (stored && stored->role.toLower() == user.role) return;
    const auto db = m_database.db();
    UserDao& users = db->userDao();
    if (user.role == QLatin1String("admin")) {
        const auto admin = users.getAdminForVendor(user.vendorId);
        // Only a different holder is a conflict. If M1 is the manager and C2 is saved as manager,
        // the ids differ and the save is refused.
        if (admin && admin->userId != user.userId) throw AppException(kOneAdministrator);
    } else if (user.role == QLatin1String("manager")) {
        const auto manager = users.getManagerForVendor(user.vendorId);
        if (manager && manager->userId != user.userId) throw AppException(kOneManager);
    }
}

// The route for callers who are not the active administrator. It accepts only the caller's own
// record, with role, permissions, active and blocked state and shop unchanged; the remaining
// fields, such as name, phone or bank details, may differ.
void UserAdminService::checkSelfEdit(const User& user, const std::optional<User>& stored) const {
    // Anyone may keep their own profile; only the administrator may change who can do what.
    const auto current = m_auth.currentUser();
    if (!current || current->userId != user.userId) throw AppException(kManageUsersDenied);
    // The database row is the state to compare with; the session's copy serves only when there is
    // no row for this user.
    const User& before = stored ? *stored : *current;
    // Only the earlier role is lowered here, because updateUser has already lowered the new one.
    // Permissions are compared as lists, so the same keys in another order count as a change.
    if (user.role != before.role.toLower() || user.permissions != before.permissions ||
        user.isActive != before.isActive || user.isBlocked != before.isBlocked || user.vendorId != before.vendorId) {
        qDebug() << "UserAdminService: [PERSONAL PROFILE] ✗ Refused: own role, rights or state changed";
        throw AppException(kManageUsersDenied);
    }
}

// Runs the checks, asks the cloud to create the user, then stores a local row under the id the
// cloud returned. If the cloud step fails, no local row is written.
User UserAdminService::createUser(const NewUserInput& in) {
    qDebug() << "UserAdminService: [ACCESS CONTROL] Creating a user with role" << in.role;
    requireAdministrator();
    if (in.vendorId != m_auth.currentVendorId()) throw AppException(kManageUsersDenied);
    // Roles are kept and compared in lower case, so "ADMIN" is the administrator too.
    const QString role = in.role.toLower();
    // A new user has no id yet, so any holder of the slot is a conflict. That is why
    // checkRoleSlots, which compares ids, is not used here.
    if (role == QLatin1String("admin")) {
        if (m_database.db()->userDao().getAdminForVendor(in.vendorId)) throw AppException(kOneAdministrator);
    } else if (role == QLatin1String("manager")) {
        if (m_database.db()->userDao().getManagerForVendor(in.vendorId)) throw AppException(kOneManager);
    }
    // Without a token there can be no cloud id and so no row to store, which is why a user cannot
    // be created offline.
    const auto token = m_auth.getAuthToken();
    if (!token) throw AppException(kAuthRequiredForUsers);

    OrderedJson body = OrderedJson::object();
    // The cloud keeps its own hash of the password, so it receives the password itself.
    body.insert(QStringLiteral("passwordHash"), in.password);
    // The cloud gets the role in upper case and the local row keeps it in lower case: "Manager" is
    // sent as "MANAGER" and stored as "manager".
    body.insert(QStringLiteral("role"), role.toUpper());
    body.insert(QStringLiteral("fullName"), in.fullName);
    body.insert(QStringLiteral("phone"), textOrNull(in.phone));
    body.insert(QStringLiteral("email"), textOrNull(in.email));
    body.insert(QStringLiteral("permissions"), keysArray(in.permissions));
    // Pairs each JSON key with the address of its input field, which stays valid for the whole
    // call. A field added here also needs its line in the copy to the User below, or it would be
    // sent but not stored locally.
    const std::pair<const char*, const std::optional<QString>*> details[] = {
        {"employeeId", &in.employeeId}, {"panNo", &in.panNo},
        {"aadharNo", &in.aadharNo},     {"location", &in.location},
        {"landmark", &in.landmark},     {"pincode", &in.pincode},
        {"district", &in.district},     {"state", &in.state},
        {"bankName", &in.bankName},     {"accountHolderName", &in.accountHolderName},
        {"accountNo", &in.accountNo},   {"ifscCode", &in.ifscCode},
    };
    for (const auto& [key, value] : details) body.insert(QString::fromLatin1(key), textOrNull(*value));

    HttpRequest request = HttpRequest::post(QStringLiteral("users"), body);
    request.setBearer(*token);
    QString userId;
    try {
        const HttpResponse response = m_auth.sessionClient().send(request);
        const auto id = response.body.toObject().value(QStringLiteral("userId"));
        // Success takes both a 200 or 201 and a non-empty text as userId. A 200 whose userId is a
        // number still counts as a failure, since the local row is keyed by that text.
        if ((response.statusCode != 200 && response.statusCode != 201) || !id.isString() || id.toString().isEmpty())
            throw AppException(QStringLiteral("Cloud user creation failed: ") + response.bodyText());
        userId = id.toString();
    } catch (const HttpFailure& failure) {
        const auto& response = failure.response();
        QString message;
        // Picks the most specific text at hand: the answer's body, then the failure's own message,
        // then a fixed sentence. A failure with no response therefore shows its own message if it
        // has one.
        if (response && !response->rawBody.isEmpty())
            message = response->bodyText();
        else if (!failure.message().isEmpty())
            message = failure.message();
        else
            message = QStringLiteral("Network error during user creation");
        qDebug().noquote() << "UserAdminService: [ACCESS CONTROL] [CLOUD AUTH_DB] ✗ " + message;
        throw AppException(message);
    }
    qDebug().noquote() << "UserAdminService: [ACCESS CONTROL] [CLOUD AUTH_DB] ✓ Cloud assigned " + userId;

    User::CreateArgs args;
    args.userId = userId;
    args.vendorId = in.vendorId;
    args.fullName = in.fullName;
    args.email = in.email;
    args.phone = in.phone;
    // The local row gets a hash computed here; the typed password itself is not put into the User.
    args.passwordHash = AuthService::hashPassword(in.password);
    args.role = role;
    args.permissions = in.permissions;
    User user = User::create(args, m_systemTime.now());
    user.employeeId = in.employeeId;
    user.panNo = in.panNo;
    user.aadharNo = in.aadharNo;
    user.location = in.location;
    user.landmark = in.landmark;
    user.pincode = in.pincode;
    user.district = in.district;
    user.state = in.state;
    user.bankName = in.bankName;
    user.accountHolderName = in.accountHolderName;
    user.accountNo = in.accountNo;
    user.ifscCode = in.ifscCode;
    // The cloud was just given the same fields, so the row starts as synced and, unlike in
    // updateUser, no pushUser follows.
    user.isSynced = true;
    m_database.db()->userDao().upsertUser(UserMapper::toCompanion(user));
    qDebug().noquote() << "UserAdminService: [ACCESS CONTROL] [LOCAL DB] ✓ Stored " + userId;
    m_auth.nudgePeers("[ACCESS CONTROL]");
    return user;
}

// Checks the change against the stored row, sends it to the cloud if there is a token, then saves
// it locally and refreshes the session. The role is lowered in the caller's object first, because
// the later comparisons rely on it.
void UserAdminService::updateUser(User& user) {
    qDebug().noquote() << "UserAdminService: [PERSONAL PROFILE] Saving user " + user.userId;
    user.role = user.role.toLower();
    const auto db = m_database.db();
    UserDao& users = db->userDao();
    const auto row = users.getUserById(user.userId);
    // Empty when the user has no local row; the checks then have no earlier state to compare with,
    // and the upsert adds the row.
    const std::optional<User> stored = row ? std::optional<User>(UserRowMapper::toModel(*row)) : std::nullopt;
    if (m_auth.isActiveAdministrator()) {
        // Both the new and the stored shop must be the administrator's own, so an edit can neither
        // move a user to another shop nor take one over from there.
        if (user.vendorId != m_auth.currentVendorId() || (stored && stored->vendorId != m_auth.currentVendorId()))
            throw AppException(kManageUsersDenied);
        // A stored administrator must stay an active, unblocked administrator, which also keeps
        // administrators from demoting themselves. Their other details can still be edited.
        if (stored && stored->role.toLower() == QLatin1String("admin") &&
            (user.role != QLatin1String("admin") || user.isBlocked || !user.isActive))
            throw AppException(kAdministratorUnrestricted);
        checkRoleSlots(user, stored);
    } else {
        checkSelfEdit(user, stored);
    }

    if (const auto token = m_auth.getAuthToken()) {
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("fullName"), user.fullName);
        body.insert(QStringLiteral("role"), user.role.toUpper());
        body.insert(QStringLiteral("isActive"), user.isActive);
        body.insert(QStringLiteral("isBlocked"), user.isBlocked);
        body.insert(QStringLiteral("permissions"), keysArray(user.permissions));
        body.insert(QStringLiteral("phone"), textOrNull(user.phone));
        body.insert(QStringLiteral("email"), textOrNull(user.email));
        // The same twelve keys that createUser sends, read through member pointers; a detail added
        // in one place belongs in the other too.
        const std::pair<const char*, std::optional<QString> User::*> details[] = {
            {"employeeId", &User::employeeId}, {"panNo", &User::panNo},
            {"aadharNo", &User::aadharNo},     {"location", &User::location},
            {"landmark", &User::landmark},     {"pincode", &User::pincode},
            {"district", &User::district},     {"state", &User::state},
            {"bankName", &User::bankName},     {"accountHolderName", &User::accountHolderName},
            {"accountNo", &User::accountNo},   {"ifscCode", &User::ifscCode},
        };
        for (const auto& [key, member] : details) body.insert(QString::fromLatin1(key), textOrNull(user.*member));
        HttpRequest request = HttpRequest::put(QStringLiteral("users/") + user.userId, body);
        request.setBearer(*token);
        // A failure goes to the caller with nothing saved.
        const HttpResponse response = m_auth.sessionClient().send(request);
        // Only a 200 sets the flag; another status that is returned rather than thrown leaves it
        // as the caller had it.
        if (response.statusCode == 200) user.isSynced = true;
        qDebug() << "UserAdminService: [PERSONAL PROFILE] [CLOUD AUTH_DB] ✓ Cloud answered" << response.statusCode;
    } else {
        user.isSynced = false;
        qDebug() << "UserAdminService: [PERSONAL PROFILE] [CLOUD AUTH_DB] No session token; saving offline";
    }

    // An error from the local steps is held back so that the peers are nudged either way, then
    // rethrown unchanged.
    std::exception_ptr failure;
    try {
        user.lastModifiedAt = m_systemTime.now();
        // An empty hash means no new password was given. Without this line the upsert would
        // replace the stored hash with an empty one.
        if (stored && user.passwordHash.isEmpty()) user.passwordHash = stored->passwordHash;
        users.upsertUser(UserMapper::toCompanion(user));
        qDebug() << "UserAdminService: [PERSONAL PROFILE] [LOCAL DB] ✓ Saved";
        // Done after the upsert, so a failed save leaves the session's user as it was.
        if (user.userId == m_auth.currentUserId()) {
            m_auth.setCurrentUser(user);
            qDebug() << "UserAdminService: [PERSONAL PROFILE] [SESSION] ✓ Session user refreshed";
        }
        // Only the id is handed over, not the record, so the row has to be written first.
        if (m_auth.isLoggedIn() && m_auth.getAuthToken()) m_auth.pushUser(user.userId);
    } catch (...) {
        failure = std::current_exception();
    }
    m_auth.nudgePeers("[PERSONAL PROFILE]");
    if (failure) std::rethrow_exception(failure);
}

// Removes a user by marking the local row deleted, with the cloud removal tried first. An id
// without a local row still goes through both steps, but is not pushed afterwards.
void UserAdminService::deleteUser(const QString& userId) {
    qDebug().noquote() << "UserAdminService: [ACCESS CONTROL] Removing user " + userId;
    requireAdministrator();
    const QString vendorId = m_auth.currentVendorId();
    const auto db = m_database.db();
    UserDao& users = db->userDao();
    const auto row = users.getUserById(userId);
    if (row) {
        // The role is tested before the shop, so an administrator's account is refused with this
        // text whichever shop it belongs to.
        if (row->role.toLower() == QLatin1String("admin")) throw AppException(kAdministratorNotDeletable);
        if (row->vendorId != vendorId) throw AppException(kManageUsersDenied);
    }
    if (const auto token = m_auth.getAuthToken()) {
        // A failed removal in the cloud must not stop the local one, so the error is only logged.
        try {
            HttpRequest request = HttpRequest::del(QStringLiteral("users/") + userId);
            request.setBearer(*token);
            m_auth.sessionClient().send(request);
            qDebug() << "UserAdminService: [ACCESS CONTROL] [CLOUD AUTH_DB] ✓ Removed in the cloud";
        } catch (const std::exception& e) {
            qDebug().noquote()
                << "UserAdminService: [ACCESS CONTROL] [CLOUD AUTH_DB] ✗ Cloud removal failed (ignored): " +
                       errorText(e);
        }
    }
    users.softDeleteUser(userId, vendorId);
    qDebug() << "UserAdminService: [ACCESS CONTROL] [LOCAL DB] ✓ Soft-deleted";
    if (row && m_auth.isLoggedIn() && m_auth.getAuthToken()) m_auth.pushUser(userId);
    m_auth.nudgePeers("[ACCESS CONTROL]");
}

std::vector<User> UserAdminService::getShopUsers() {
    // The closed database is the error the panel shows, so it is reached before the signed-in shop.
    const auto db = m_database.db();
    const QString vendorId = m_auth.currentVendorId();
    if (vendorId.isEmpty()) return {};
    std::vector<User> users;
    for (const UserRow& row : db->userDao().getAllUsersForVendor(vendorId))
        users.push_back(UserRowMapper::toModel(row));
    return users;
}

// Differs from getShopUsers only in the query, which leaves the choice of active users to the DAO.
std::vector<User> UserAdminService::getActiveShopUsers() {
    // The closed database is the error the panel shows, so it is reached before the signed-in shop.
    const auto db = m_database.db();
    const QString vendorId = m_auth.currentVendorId();
    if (vendorId.isEmpty()) return {};
    std::vector<User> users;
    for (const UserRow& row : db->userDao().getActiveUsersForVendor(vendorId))
        users.push_back(UserRowMapper::toModel(row));
    return users;
}

// Passes no shop id, so unlike the two lists it needs nobody signed in.
int UserAdminService::getUsersCount() { return m_database.db()->userDao().getUserCount(); }
