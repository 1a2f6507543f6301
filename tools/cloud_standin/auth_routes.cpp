// The sign-in and session family: sign-in (with its single-device sessions and unlock codes),
// refresh, one-time codes, e-mail verification, password reset, registration, and for a signed-in
// account sign-out, the device ping and the sync stamp.
#include <QUuid>

#include "standin_routes.h"

namespace standin {

namespace {

using User = State::User;
using Session = State::Session;

QString maskEmail(const QString& email) {
    const int at = int(email.indexOf(QLatin1Char('@')));
    if (at <= 0) return QStringLiteral("***");
    return email.left(1) + QStringLiteral("***") + email.mid(at);
}

QJsonObject userJson(const User& u) {
    QJsonObject o{{QStringLiteral("userId"), u.userId},
                  {QStringLiteral("vendorId"), u.vendorId},
                  {QStringLiteral("role"), u.role},
                  {QStringLiteral("fullName"), u.fullName},
                  {QStringLiteral("phone"), textOrNull(u.phone)},
                  {QStringLiteral("email"), textOrNull(u.email)},
                  {QStringLiteral("isActive"), u.isActive},
                  {QStringLiteral("isBlocked"), u.isBlocked},
                  {QStringLiteral("permissions"), QJsonArray::fromStringList(u.permissions)}};
    for (const auto& key : kUserDetailKeys)
        o.insert(key, u.details.value(key).isUndefined() ? QJsonValue(QJsonValue::Null) : u.details.value(key));
    return o;
}

class AuthRoutes {
public:
    explicit AuthRoutes(Exchange& x) : m_exchange(x), m_state(x.st), m_body(x.body), m_now(x.now) {}

    Answer login();
    Answer refresh();
    Answer sendOtp();
    Answer verifyOtp();
    Answer verifyEmail();
    Answer resetPassword();
    Answer registerShop();
    // With a signed-in account.
    Answer logout(const QString& userId);
    Answer ping(const QString& userId);
    Answer stampSync(const QString& userId);

private:
    User* findUser(const QString& credential);
    QJsonObject mintSession(const User& u, const QString& deviceId, const QJsonObject& device);
    QString proofToken(const QString& purpose, const QString& userId, const QString& email);
    Answer sendCode(const QString& purpose, const QString& userId, const QString& address);
    QString shopEmail(const User& u) const;
    std::optional<State::ProofToken> spendProof(const QString& key, const QString& purpose);

    Exchange& m_exchange;
    State& m_state;
    const QJsonObject& m_body;
    const QDateTime& m_now;
};

User* AuthRoutes::findUser(const QString& credential) {
    for (auto& u : m_state.users) {
        if (u.deleted) continue;
        if (u.userId == credential || (u.email && u.email->compare(credential, Qt::CaseInsensitive) == 0) ||
            (u.phone && *u.phone == credential))
            return &u;
    }
    return nullptr;
}

QJsonObject AuthRoutes::mintSession(const User& u, const QString& deviceId, const QJsonObject& device) {
    Session s;
    s.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    s.deviceId = deviceId;
    s.deviceName = device.value(QStringLiteral("deviceName")).toString();
    s.deviceModel = device.value(QStringLiteral("deviceModel")).toString();
    s.deviceOs = device.value(QStringLiteral("deviceOs")).toString();
    s.lastSeenAt = m_now;
    if (const auto old = m_state.sessions.constFind(u.userId); old != m_state.sessions.cend())
        s.lastCloudSyncedAt = old->lastCloudSyncedAt;
    m_state.sessions.insert(u.userId, s);
    const QString access = m_state.mintAccess(u.userId, deviceId, m_exchange.options.accessTokenLifetimeSecs);
    const QString refresh = m_state.mintRefresh(u.userId, deviceId);
    return QJsonObject{{QStringLiteral("token"), access},
                       {QStringLiteral("refreshToken"), refresh},
                       {QStringLiteral("syncSecret"), m_state.shops.value(u.vendorId).syncSecret},
                       {QStringLiteral("user"), userJson(u)}};
}

QString AuthRoutes::proofToken(const QString& purpose, const QString& userId, const QString& email) {
    const QString token = randomToken();
    m_state.proofTokens.insert(token, {purpose, userId, email});
    return token;
}

Answer AuthRoutes::sendCode(const QString& purpose, const QString& userId, const QString& address) {
    State::CodeSession cs;
    cs.sent = {purpose,           QUuid::createUuid().toString(QUuid::WithoutBraces), randomDigits(6), address, userId,
               maskEmail(address)};
    cs.expiresAt = m_now.addSecs(300);
    cs.email = address;
    m_state.codeSessions.insert(cs.sent.sessionId, cs);
    m_state.sentCodes.append(cs.sent);
    return Answer::json(200, QJsonObject{{QStringLiteral("sessionId"), cs.sent.sessionId},
                                         {QStringLiteral("expiresIn"), 300},
                                         {QStringLiteral("maskedEmail"), cs.sent.maskedAddress},
                                         {QStringLiteral("message"), QStringLiteral("OTP sent")}});
}

QString AuthRoutes::shopEmail(const User& u) const {
    const QString e = m_state.shops.value(u.vendorId).profile.value(QStringLiteral("email")).toString();
    return e.isEmpty() ? u.email.value_or(QString()) : e;
}

std::optional<State::ProofToken> AuthRoutes::spendProof(const QString& key, const QString& purpose) {
    const auto it = m_state.proofTokens.constFind(m_body.value(key).toString());
    if (it == m_state.proofTokens.cend() || it->purpose != purpose) return std::nullopt;
    const State::ProofToken proof = *it;
    m_state.proofTokens.remove(m_body.value(key).toString());
    return proof;
}

Answer AuthRoutes::login() {
    User* u = findUser(m_body.value(QStringLiteral("username")).toString());
    if (!u || u->password != m_body.value(QStringLiteral("password")).toString())
        return Answer::message(401, QStringLiteral("Invalid credentials"));
    if (u->isBlocked || !u->isActive)
        return Answer::message(403, QStringLiteral("Your account has been blocked. Contact your administrator."));
    if (!u->emailVerified)
        return Answer::message(403, QStringLiteral("Email not verified. Please verify your email to continue."));
    const QString deviceId = m_body.value(QStringLiteral("deviceId")).toString();
    bool unlocked = false;
    if (m_body.contains(QStringLiteral("unlockSessionId"))) {
        auto cs = m_state.codeSessions.find(m_body.value(QStringLiteral("unlockSessionId")).toString());
        if (cs == m_state.codeSessions.end() || cs->used || cs->expiresAt < m_now ||
            cs->sent.purpose != "SESSION_UNLOCK" || cs->sent.userId != u->userId ||
            cs->sent.code != m_body.value(QStringLiteral("unlockOtp")).toString())
            return Answer::json(
                401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid or expired unlock code")},
                                 {QStringLiteral("otpFailed"), true}});
        cs->used = true;
        unlocked = true;
    }
    const auto held = m_state.sessions.constFind(u->userId);
    const bool elsewhere = held != m_state.sessions.cend() && !held->deviceId.isEmpty() && held->deviceId != deviceId;
    if (elsewhere && !unlocked && !m_body.value(QStringLiteral("forceSwitch")).toBool()) {
        QJsonObject conflict{{QStringLiteral("message"), QStringLiteral("Account is active on another device.")},
                             {QStringLiteral("sessionLastSeenAt"), held->lastSeenAt.toString(Qt::ISODateWithMs)},
                             {QStringLiteral("role"), u->role},
                             {QStringLiteral("conflictDeviceName"), held->deviceName},
                             {QStringLiteral("conflictDeviceModel"), held->deviceModel},
                             {QStringLiteral("conflictDeviceOs"), held->deviceOs}};
        conflict.insert(QStringLiteral("lastCloudSyncedAt"),
                        held->lastCloudSyncedAt ? QJsonValue(held->lastCloudSyncedAt->toString(Qt::ISODateWithMs))
                                                : QJsonValue(QJsonValue::Null));
        return Answer::json(409, conflict);
    }
    return Answer::json(200, mintSession(*u, deviceId, m_body));
}

Answer AuthRoutes::refresh() {
    const QString given = m_body.value(QStringLiteral("refreshToken")).toString();
    const auto grant = m_state.refreshTokens.constFind(given);
    if (grant == m_state.refreshTokens.cend()) return Answer::message(401, QStringLiteral("Invalid refresh token"));
    const State::RefreshGrant g = *grant;
    m_state.refreshTokens.remove(given);
    const auto s = m_state.sessions.constFind(g.userId);
    const auto u = m_state.users.constFind(g.userId);
    if (s == m_state.sessions.cend() || s->sessionId != g.sessionId || u == m_state.users.cend() || u->deleted ||
        u->isBlocked || !u->isActive)
        return Answer::message(401, QStringLiteral("Session ended"));
    const QString deviceId = s->deviceId;
    const QString access = m_state.mintAccess(g.userId, deviceId, m_exchange.options.accessTokenLifetimeSecs);
    const QString refresh = m_state.mintRefresh(g.userId, deviceId);
    return Answer::json(200, QJsonObject{{QStringLiteral("token"), access}, {QStringLiteral("refreshToken"), refresh}});
}

Answer AuthRoutes::sendOtp() {
    const QString purpose = m_body.value(QStringLiteral("purpose")).toString();
    if (purpose == QStringLiteral("REGISTRATION")) {
        const QString email = m_body.value(QStringLiteral("email")).toString().trimmed();
        if (email.isEmpty() || !email.contains(QLatin1Char('@')))
            return Answer::message(400, QStringLiteral("A valid email is required"));
        if (findUser(email)) return Answer::message(409, QStringLiteral("An account with this email already exists."));
        return sendCode(purpose, QString(), email);
    }
    if (purpose == QStringLiteral("EMAIL_VERIFICATION") || purpose == QStringLiteral("PASSWORD_RESET") ||
        purpose == QStringLiteral("SESSION_UNLOCK")) {
        const User* u = findUser(m_body.value(QStringLiteral("credential")).toString());
        if (!u) return Answer::message(404, QStringLiteral("Account not found"));
        return sendCode(purpose, u->userId, shopEmail(*u));
    }
    return Answer::message(400, QStringLiteral("Unknown purpose"));
}

Answer AuthRoutes::verifyOtp() {
    auto cs = m_state.codeSessions.find(m_body.value(QStringLiteral("sessionId")).toString());
    if (cs == m_state.codeSessions.end() || cs->used || cs->expiresAt < m_now)
        return Answer::message(400, QStringLiteral("OTP expired. Please request a new one."));
    if (cs->sent.code != m_body.value(QStringLiteral("otp")).toString())
        return Answer::message(400, QStringLiteral("Invalid OTP. Please try again."));
    cs->used = true;
    const QString token = proofToken(cs->sent.purpose, cs->sent.userId, cs->email);
    return Answer::json(200, QJsonObject{{QStringLiteral("verified"), true},
                                         {QStringLiteral("token"), token},
                                         {QStringLiteral("message"), QStringLiteral("OTP verified")}});
}

Answer AuthRoutes::verifyEmail() {
    const auto proof = spendProof(QStringLiteral("verifyEmailToken"), QStringLiteral("EMAIL_VERIFICATION"));
    if (!proof || !m_state.users.contains(proof->userId))
        return Answer::message(400, QStringLiteral("Invalid or expired verification token"));
    m_state.users[proof->userId].emailVerified = true;
    return Answer::message(200, QStringLiteral("Email verified"));
}

Answer AuthRoutes::resetPassword() {
    const QString password = m_body.value(QStringLiteral("newPassword")).toString();
    if (password.isEmpty()) return Answer::message(400, QStringLiteral("A new password is required"));
    const auto proof = spendProof(QStringLiteral("resetToken"), QStringLiteral("PASSWORD_RESET"));
    if (!proof || !m_state.users.contains(proof->userId))
        return Answer::message(400, QStringLiteral("Invalid or expired reset token"));
    m_state.users[proof->userId].password = password;
    return Answer::message(200, QStringLiteral("Password reset successful"));
}

Answer AuthRoutes::registerShop() {
    const auto proof = spendProof(QStringLiteral("registrationToken"), QStringLiteral("REGISTRATION"));
    const QString email = m_body.value(QStringLiteral("email")).toString();
    if (!proof || proof->email.compare(email, Qt::CaseInsensitive) != 0)
        return Answer::message(400, QStringLiteral("Invalid or expired registration token"));
    for (const auto& key : {QStringLiteral("businessName"), QStringLiteral("password"), QStringLiteral("phone")})
        if (m_body.value(key).toString().isEmpty()) return Answer::message(400, key + QStringLiteral(" is required"));
    const QString vendorId = QStringLiteral("VND-%1").arg(++m_state.vendorCounter, 6, 10, QLatin1Char('0'));
    QJsonObject profile{{QStringLiteral("vendorId"), vendorId}};
    for (const auto& key : kShopKeys)
        profile.insert(key, m_body.value(key).isUndefined() ? QJsonValue(QJsonValue::Null) : m_body.value(key));
    profile.insert(QStringLiteral("address"), m_body.value(QStringLiteral("location")));
    profile.insert(QStringLiteral("createdAt"), m_now.toLocalTime().toString(Qt::ISODateWithMs));
    profile.insert(QStringLiteral("lastModifiedAt"), m_now.toLocalTime().toString(Qt::ISODateWithMs));
    m_state.shops.insert(vendorId, {profile, randomToken()});
    User admin;
    admin.userId = QStringLiteral("ADM%1").arg(++m_state.userCounter, 6, 10, QLatin1Char('0'));
    admin.password = m_body.value(QStringLiteral("password")).toString();
    admin.vendorId = vendorId;
    admin.role = QStringLiteral("ADMIN");
    admin.fullName = m_body.value(QStringLiteral("businessName")).toString();
    admin.phone = m_body.value(QStringLiteral("phone")).toString();
    admin.email = email;
    m_state.users.insert(admin.userId, admin);
    QJsonObject answer = mintSession(admin, QString(), QJsonObject());
    answer.insert(QStringLiteral("message"), QStringLiteral("Registration successful"));
    return Answer::json(201, answer);
}

Answer AuthRoutes::logout(const QString& userId) {
    const QString sid = m_state.sessions.value(userId).sessionId;
    m_state.sessions.remove(userId);
    for (auto it = m_state.refreshTokens.begin(); it != m_state.refreshTokens.end();)
        it = it->sessionId == sid ? m_state.refreshTokens.erase(it) : std::next(it);
    return Answer::message(200, QStringLiteral("Logged out"));
}

Answer AuthRoutes::ping(const QString& userId) {
    Session& s = m_state.sessions[userId];
    if (!s.deviceId.isEmpty() && s.deviceId != m_body.value(QStringLiteral("deviceId")).toString())
        return Answer::message(401, QStringLiteral("Device superseded"));
    if (s.deviceId.isEmpty()) s.deviceId = m_body.value(QStringLiteral("deviceId")).toString();
    s.lastSeenAt = m_now;
    return Answer::message(200, QStringLiteral("pong"));
}

Answer AuthRoutes::stampSync(const QString& userId) {
    m_state.sessions[userId].lastCloudSyncedAt = m_now;
    return Answer::message(200, QStringLiteral("Stamped"));
}

} // namespace

std::optional<Answer> authRoutes(Exchange& x) {
    if (!x.underAuth || x.method != "POST") return std::nullopt;
    AuthRoutes routes(x);
    const QString& tail = x.tail;
    using Open = Answer (AuthRoutes::*)();
    const std::pair<const char*, Open> open[] = {
        {"login", &AuthRoutes::login},
        {"refresh", &AuthRoutes::refresh},
        {"otp/send", &AuthRoutes::sendOtp},
        {"otp/verify", &AuthRoutes::verifyOtp},
        {"verify-email", &AuthRoutes::verifyEmail},
        {"password/reset", &AuthRoutes::resetPassword},
        {"register", &AuthRoutes::registerShop},
    };
    for (const auto& [name, handler] : open)
        if (tail == QLatin1String(name)) return (routes.*handler)();

    using Signed = Answer (AuthRoutes::*)(const QString&);
    const std::pair<const char*, Signed> withSession[] = {
        {"logout", &AuthRoutes::logout},
        {"ping", &AuthRoutes::ping},
        {"stamp-sync", &AuthRoutes::stampSync},
    };
    for (const auto& [name, handler] : withSession) {
        if (tail != QLatin1String(name)) continue;
        const auto userId = x.signedIn();
        if (!userId) return Answer::message(401, QStringLiteral("Unauthorized"));
        return (routes.*handler)(*userId);
    }
    return std::nullopt;
}

} // namespace standin
