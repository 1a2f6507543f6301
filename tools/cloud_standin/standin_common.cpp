// What the route families share: small helpers, the answers, the state and its tokens.
#include <QHttpServerRequest>
#include <QLocale>
#include <QRandomGenerator>
#include <QUuid>

#include "standin_routes.h"
#include "utils/security_utils.h"

namespace standin {

// The alphabet has no "." and the padding is dropped, so the dots in a token can only be the
// separators between its parts.
QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Returns text, not a number, so leading zeros count: four digits may come out as "0042". A count
// of zero or less gives an empty string.
QString randomDigits(int count) {
    QString out;
    for (int i = 0; i < count; ++i) out += QChar(u'0' + char16_t(QRandomGenerator::system()->bounded(10)));
    return out;
}

QString randomToken() {
    QByteArray bytes(32, Qt::Uninitialized);
    // The array starts uninitialised, so each byte must be written here. The 32 bytes then encode
    // to 43 characters.
    for (auto& b : bytes) b = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(base64Url(bytes));
}

// The C locale keeps day and month names English on any machine. The "GMT" is literal text, so the
// time must be turned to UTC first.
QByteArray httpDate(const QDateTime& time) {
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

QJsonValue textOrNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// The 0x1f separator keeps "ab" + "c" apart from "a" + "bc", as long as no part holds that
// character.
QString syncStoreKey(const QString& vendorId, const QString& category, const QString& key) {
    return vendorId + QChar(0x1f) + category + QChar(0x1f) + key;
}

// A missing key, a null and a number all give none, but an empty string still counts as a value.
std::optional<QString> optionalText(const QJsonObject& body, const QString& key) {
    const QJsonValue v = body.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// A const at namespace scope is local to its file by default; the extern declaration in the header
// is what lets the other files link to this list.
const QStringList kUserDetailKeys = {
    QStringLiteral("employeeId"),        QStringLiteral("panNo"),     QStringLiteral("aadharNo"),
    QStringLiteral("location"),          QStringLiteral("landmark"),  QStringLiteral("pincode"),
    QStringLiteral("district"),          QStringLiteral("state"),     QStringLiteral("bankName"),
    QStringLiteral("accountHolderName"), QStringLiteral("accountNo"), QStringLiteral("ifscCode")};

const QStringList kShopKeys = {
    QStringLiteral("businessName"), QStringLiteral("gstNumber"), QStringLiteral("tradeLicense"),
    QStringLiteral("address"),      QStringLiteral("location"),  QStringLiteral("landmark"),
    QStringLiteral("pincode"),      QStringLiteral("district"),  QStringLiteral("state"),
    QStringLiteral("phone"),        QStringLiteral("email"),     QStringLiteral("website"),
    QStringLiteral("latitude"),     QStringLiteral("longitude"), QStringLiteral("lastModifiedAt")};

// ---- answers ----

Answer Answer::bytes(int status, QByteArray body, QByteArray contentType) {
    // The fields not set here keep their defaults, so the answer goes out whole and at once unless
    // the caller changes it.
    Answer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

Answer Answer::json(int status, const QJsonObject& object) {
    return bytes(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

Answer Answer::message(int status, const QString& text) {
    return json(status, QJsonObject{{QStringLiteral("message"), text}});
}

// ---- state ----

QDateTime State::now() const { return QDateTime::currentDateTimeUtc().addMSecs(clockOffsetMs); }

// Builds a signed JWT and also records it in validAccessTokens. authorisedUser demands both, so
// taking a token out of the set voids it before it expires.
QString State::mintAccess(const QString& userId, const QString& deviceId, qint64 lifetimeSecs) {
    const User u = users.value(userId);
    // operator[] adds an empty session for a new user, and the empty id marks it as not yet
    // opened. An open session keeps its id and device, and deviceId is then ignored.
    Session& s = sessions[userId];
    if (s.sessionId.isEmpty()) {
        s.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        s.deviceId = deviceId;
        s.lastSeenAt = now();
    }
    const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    // The random "jti" keeps two tokens minted in the same second different. Both times come from
    // now(), so moving clockOffsetMs ages the tokens.
    const QJsonObject claims{{QStringLiteral("sub"), userId},
                             {QStringLiteral("vendorId"), u.vendorId},
                             {QStringLiteral("sid"), s.sessionId},
                             {QStringLiteral("jti"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                             {QStringLiteral("iat"), now().toSecsSinceEpoch()},
                             {QStringLiteral("exp"), now().toSecsSinceEpoch() + lifetimeSecs}};
    const QByteArray payload = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    // The helper returns hex, while a JWT carries the raw digest in base64url, hence the step
    // through fromHex.
    const QByteArray signature = base64Url(QByteArray::fromHex(
        SecurityUtils::hmacSha256Hex(QString::fromLatin1(tokenSecret), QString::fromLatin1(header + "." + payload))
            .toLatin1()));
    const QString token = QString::fromLatin1(header + "." + payload + "." + signature);
    validAccessTokens.insert(token);
    return token;
}

// Shares the account's session with mintAccess, whichever runs first opening it. The token itself
// is random and carries nothing; its user and session are found through refreshTokens.
QString State::mintRefresh(const QString& userId, const QString& deviceId) {
    Session& s = sessions[userId];
    if (s.sessionId.isEmpty()) {
        s.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        s.deviceId = deviceId;
        s.lastSeenAt = now();
    }
    const QString token = randomToken();
    refreshTokens.insert(token, {userId, s.sessionId});
    return token;
}

std::optional<QString> State::authorisedUser(const QHttpServerRequest& request) const {
    QByteArray authorization;
    for (const auto& [name, value] : request.headers())
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0) authorization = value;
    if (!authorization.startsWith("Bearer ")) return std::nullopt;
    const QString token = QString::fromLatin1(authorization.mid(7));
    if (!validAccessTokens.contains(token)) return std::nullopt;
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) return std::nullopt;
    const QByteArray expected = base64Url(QByteArray::fromHex(
        SecurityUtils::hmacSha256Hex(QString::fromLatin1(tokenSecret), parts[0] + QLatin1Char('.') + parts[1])
            .toLatin1()));
    if (!SecurityUtils::constantTimeEquals(QString::fromLatin1(expected), parts[2])) return std::nullopt;
    // The claims are read only once the signature over them has matched.
    const QJsonObject claims =
        QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding)).object();
    // A missing "exp" reads as 0 and so counts as expired. A token minted at 1000 for 60 seconds
    // is refused from 1060 on.
    if (claims.value(QStringLiteral("exp")).toInteger() <= now().toSecsSinceEpoch()) return std::nullopt;
    const QString userId = claims.value(QStringLiteral("sub")).toString();
    // The account is looked up on each call, so blocking or deleting it stops tokens already
    // handed out.
    const auto user = users.constFind(userId);
    if (user == users.cend() || user->deleted || user->isBlocked || !user->isActive) return std::nullopt;
    // One device per account: a token of a session that has been taken over or ended is void.
    const auto session = sessions.constFind(userId);
    if (session == sessions.cend() || session->sessionId != claims.value(QStringLiteral("sid")).toString())
        return std::nullopt;
    return userId;
}

// A separate flag is needed because none is a valid result too; without it a failed lookup would
// be repeated.
std::optional<QString> Exchange::signedIn() {
    if (!m_looked) {
        m_user = st.authorisedUser(request);
        m_looked = true;
    }
    return m_user;
}

} // namespace standin
