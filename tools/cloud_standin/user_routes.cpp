// The users and shop family: the shop's login users and its profile, for a signed-in account. As
// the cloud does, it keeps one administrator and one manager per shop whatever the letter case of
// a role, lets a user change only their own profile (never their role, rights or state), keeps the
// administrator unrestricted, and lets only the administrator edit the shop profile.
#include "standin_routes.h"

namespace standin {

namespace {

using User = State::User;

// All role checks go through this comparison, so "manager" and "MANAGER" count as the same role
// wherever a rule depends on it.
bool hasRole(const QString& role, const char* wanted) {
    return role.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

bool isAdministrator(const User& u) { return hasRole(u.role, "ADMIN"); }

bool isKnownRole(const QString& role) {
    return hasRole(role, "ADMIN") || hasRole(role, "MANAGER") || hasRole(role, "CASHIER") ||
           hasRole(role, "DELIVERY_PERSON");
}

// The shop's one-of-a-kind roles: a 409 when another live user of the shop already holds `role`.
std::optional<Answer> slotTaken(const State& st, const QString& vendorId, const QString& role,
                                const QString& exceptId) {
    // Roles other than these two are unlimited and return at once. Deleted users free their place,
    // but blocked or inactive ones still hold it. exceptId leaves out the user being changed, who
    // must not be in conflict with themselves.
    const bool admin = hasRole(role, "ADMIN");
    if (!admin && !hasRole(role, "MANAGER")) return std::nullopt;
    for (const auto& other : st.users)
        if (!other.deleted && other.vendorId == vendorId && other.userId != exceptId &&
            hasRole(other.role, admin ? "ADMIN" : "MANAGER"))
            return Answer::message(409, admin ? QStringLiteral("Only one administrator is allowed per shop.")
                                              : QStringLiteral("Only one manager is allowed per shop."));
    return std::nullopt;
}

// A value that is not an array gives an empty list, so changeUser checks isArray() first to tell
// "no permissions" from "not sent".
QStringList keysOf(const QJsonValue& array) {
    QStringList keys;
    for (const auto& p : array.toArray()) keys << p.toString();
    return keys;
}

Answer createUser(State& st, const User& me, const QJsonObject& body) {
    const bool isAdmin = isAdministrator(me);
    // All refusals come before the counter is raised and the user inserted, so a failed request
    // uses up no number and leaves no partial user.
    if (!isAdmin) return Answer::message(403, QStringLiteral("Only an administrator can create users."));
    // Stored in capitals whatever the request used. The exact comparisons that choose the prefix
    // below depend on it.
    const QString role = body.value(QStringLiteral("role")).toString().toUpper();
    if (!isKnownRole(role)) return Answer::message(400, QStringLiteral("Unknown role"));
    // The new user has no id yet, so nobody is left out of the search.
    if (auto taken = slotTaken(st, me.vendorId, role, QString())) return *taken;
    if (body.value(QStringLiteral("passwordHash")).toString().isEmpty())
        return Answer::message(400, QStringLiteral("A password is required"));
    const QString prefix = role == "ADMIN"     ? QStringLiteral("ADM")
                           : role == "MANAGER" ? QStringLiteral("MGR")
                           : role == "CASHIER" ? QStringLiteral("CSH")
                                               : QStringLiteral("DLV");
    User created;
    // The counter is raised first and padded to four digits: after 6, a new manager becomes
    // MGR-0007. It is shared by all roles and shops, so the number alone is already distinct;
    // beyond 9999 the id simply grows longer.
    created.userId = QStringLiteral("%1-%2").arg(prefix).arg(++st.userCounter, 4, 10, QLatin1Char('0'));
    created.password = body.value(QStringLiteral("passwordHash")).toString();
    created.vendorId = me.vendorId;
    created.role = role;
    created.fullName = body.value(QStringLiteral("fullName")).toString();
    created.phone = optionalText(body, QStringLiteral("phone"));
    created.email = optionalText(body, QStringLiteral("email"));
    for (const auto& p : body.value(QStringLiteral("permissions")).toArray()) created.permissions << p.toString();
    // Only the listed detail keys are taken over, and other members of the body are ignored.
    for (const auto& key : kUserDetailKeys)
        if (body.contains(key)) created.details.insert(key, body.value(key));
    st.users.insert(created.userId, created);
    return Answer::json(201, QJsonObject{{QStringLiteral("userId"), created.userId},
                                         {QStringLiteral("message"), QStringLiteral("User created")}});
}

Answer changeUser(State& st, const User& me, const QByteArray& method, const QString& targetId,
                  const QJsonObject& body) {
    const bool isAdmin = isAdministrator(me);
    // The iterator points into the state, so the assignments further down change the stored user
    // directly.
    auto target = st.users.find(targetId);
    // A user of another shop gets the same 404 as an unknown one, so the answer does not reveal
    // that the id exists.
    if (target == st.users.end() || target->deleted || target->vendorId != me.vendorId)
        return Answer::message(404, QStringLiteral("User not found"));
    if (!isAdmin && targetId != me.userId)
        return Answer::message(403, QStringLiteral("Only an administrator can change other users."));
    if (method == "DELETE") {
        if (isAdministrator(*target))
            return Answer::message(403, QStringLiteral("The Administrator account cannot be deleted."));
        // The record stays in the map and is only marked: its id remains occupied, slotTaken no
        // longer counts it, and further requests for it get the 404 above. Removing the session
        // entry signs the user out.
        target->deleted = true;
        target->isActive = false;
        st.sessions.remove(targetId);
        return Answer::message(200, QStringLiteral("User deleted"));
    }
    const QJsonValue roleValue = body.value(QStringLiteral("role"));
    // Members that are absent or of the wrong type fall back to the current value. A PUT with only
    // a fullName thus shows no change of role, state or rights and passes the checks below.
    const QString role = roleValue.isString() ? roleValue.toString().toUpper() : target->role;
    const bool active = body.value(QStringLiteral("isActive")).toBool(target->isActive);
    const bool blocked = body.value(QStringLiteral("isBlocked")).toBool(target->isBlocked);
    const QStringList permissions = body.value(QStringLiteral("permissions")).isArray()
                                        ? keysOf(body.value(QStringLiteral("permissions")))
                                        : target->permissions;
    // A different letter case alone is no change, so the stored spelling is then kept.
    const bool roleChanged = role.compare(target->role, Qt::CaseInsensitive) != 0;
    if (!isKnownRole(role)) return Answer::message(400, QStringLiteral("Unknown role"));
    // Compares values and not the mere presence of members, so a user may send their full profile
    // back unchanged. The permission lists are compared in order: the same keys in another order
    // count as a change.
    if (!isAdmin && (roleChanged || active != target->isActive || blocked != target->isBlocked ||
                     permissions != target->permissions))
        return Answer::message(403, QStringLiteral("Only the Shop Administrator can manage users and permissions."));
    // This holds for the administrator's own request too: the role cannot be given up, nor the
    // account blocked or deactivated, through this route.
    if (isAdministrator(*target) && (!hasRole(role, "ADMIN") || blocked || !active))
        return Answer::message(
            403, QStringLiteral("Administrators have all permissions by default and cannot be restricted."));
    // The place is checked only on a real change, so an ordinary edit of the manager is not
    // measured against the one-manager rule.
    if (roleChanged)
        if (auto taken = slotTaken(st, target->vendorId, role, target->userId)) return *taken;

    // The writing starts here, after the last refusal, so a rejected request leaves the user
    // exactly as before. Members missing from the body keep their stored values.
    if (body.contains(QStringLiteral("fullName"))) target->fullName = body.value(QStringLiteral("fullName")).toString();
    if (roleChanged) target->role = role;
    target->isActive = active;
    target->isBlocked = blocked;
    target->permissions = permissions;
    if (body.contains(QStringLiteral("phone"))) target->phone = optionalText(body, QStringLiteral("phone"));
    if (body.contains(QStringLiteral("email"))) target->email = optionalText(body, QStringLiteral("email"));
    for (const auto& key : kUserDetailKeys)
        if (body.contains(key)) target->details.insert(key, body.value(key));
    return Answer::message(200, QStringLiteral("User updated"));
}

Answer updateShop(State& st, const User& me, const QJsonObject& body) {
    const bool isAdmin = isAdministrator(me);
    if (!st.shops.contains(me.vendorId)) return Answer::message(404, QStringLiteral("Shop not found"));
    // The body must name the caller's own shop, so leaving vendorId out is refused as well, even
    // for the administrator.
    if (body.value(QStringLiteral("vendorId")).toString() != me.vendorId)
        return Answer::message(403, QStringLiteral("This is not your shop."));
    if (!isAdmin)
        return Answer::message(
            403, QStringLiteral("Access Denied: Only the Shop Administrator can modify the business profile."));
    // The operator [] would create a missing shop; the contains() check above rules that out.
    QJsonObject& profile = st.shops[me.vendorId].profile;
    // The body is merged into the profile: listed keys that are present overwrite, even with null,
    // and all others stay as they are.
    for (const auto& key : kShopKeys)
        if (body.contains(key)) profile.insert(key, body.value(key));
    return Answer::message(200, QStringLiteral("Shop updated"));
}

} // namespace

std::optional<Answer> userAndShopRoutes(Exchange& x) {
    if (!x.underAuth) return std::nullopt;
    const QString& tail = x.tail;
    const QByteArray& method = x.method;
    const bool users = tail == QStringLiteral("users") && method == "POST";
    const bool oneUser = tail.startsWith(QStringLiteral("users/")) && (method == "PUT" || method == "DELETE");
    const bool shop = tail == QStringLiteral("shop") && (method == "GET" || method == "PUT");
    // This comes before the sign-in check so that other paths under the same prefix are passed on
    // instead of being answered with a 401.
    if (!users && !oneUser && !shop) return std::nullopt;
    const auto userId = x.signedIn();
    if (!userId) return Answer::message(401, QStringLiteral("Unauthorized"));
    State& st = x.st;
    // A copy, so the caller's role and shop stay fixed for the whole request even when changeUser
    // edits that same user in the map.
    const User me = st.users.value(*userId);

    if (users) return createUser(st, me, x.body);
    // The 6 is the length of "users/", so users/MGR-0007 leaves MGR-0007.
    if (oneUser) return changeUser(st, me, method, tail.mid(6), x.body);
    // Any signed-in user of the shop may read its profile; the administrator check applies only to
    // the PUT in updateShop.
    if (method == "GET") {
        if (!st.shops.contains(me.vendorId)) return Answer::message(404, QStringLiteral("Shop not found"));
        return Answer::json(200, st.shops.value(me.vendorId).profile);
    }
    return updateShop(st, me, x.body);
}

} // namespace standin
