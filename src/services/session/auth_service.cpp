#include "services/session/auth_service.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <climits>
#include <crypt.h>

#include "database/daos/user_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/user_mapper.h"
#include "database/mappers/vendor_mapper.h"
#include "services/session/database_service.h"
#include "utils/clock.h"
#include "utils/device_id_service.h"
#include "utils/error_handler.h"
#include "utils/preferences.h"
#include "utils/secure_storage_wrapper.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"

namespace {

QString errorText(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}

// A text member of a JSON object; none when absent, null or not a text.
std::optional<QString> textOf(const QJsonObject& o, const QString& key) {
    const auto v = o.value(key);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

// The "exp" claim of a JSON Web Token, read without checking its signature. Throws when the token
// has not three parts, its payload is not a JSON object or it has no numeric "exp".
qint64 tokenExpirySeconds(const QString& token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) throw AppException(QStringLiteral("the token does not have three parts"));
    QByteArray encoded = parts[1].toLatin1();
    while (encoded.size() % 4) encoded.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::Base64UrlEncoding |
                                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw AppException(QStringLiteral("the token's payload is not Base64url"));
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded);
    if (!doc.isObject()) throw AppException(QStringLiteral("the token's payload is not a JSON object"));
    const QJsonValue exp = doc.object().value(QStringLiteral("exp"));
    if (!exp.isDouble()) throw AppException(QStringLiteral("the token carries no expiry"));
    return qint64(exp.toDouble());
}

// Lock time in the store: local time, ISO 8601 with milliseconds, no zone.
QString lockText(const QDateTime& t) { return t.toLocalTime().toString(Qt::ISODateWithMs); }

} // namespace

AuthService::AuthService(Dependencies deps) : m_deps(std::move(deps)), m_expiryTimer(new QTimer(this)) {
    m_expiryTimer->setSingleShot(true);
    connect(m_expiryTimer, &QTimer::timeout, this, [this] {
        std::optional<QDateTime> expiry;
        {
            QMutexLocker lock(&m_mutex);
            expiry = m_tokenExpiry;
        }
        // A timer longer than its interval allows is re-armed until the expiry is really reached.
        if (expiry) {
            const qint64 remaining = m_deps.systemTime.now().msecsTo(*expiry);
            if (remaining > 1000) {
                m_expiryTimer->start(int(std::min<qint64>(remaining, INT_MAX)));
                return;
            }
        }
        qDebug() << "AuthService: Token expired. Logging out automatically.";
        startInBackground([this] { logout(); });
    });
    m_tokens = std::make_unique<SessionTokens>([this] { return getAuthToken(); }, [this] { return refreshToken(); });
    m_session = CloudClients::session(m_deps.cloud, m_deps.security, m_deps.systemTime, *m_tokens, [this] {
        qDebug() << "AuthService: Token refresh failed. Triggering logout redirect.";
        startInBackground([this] { logout(); });
    });
}

AuthService::~AuthService() { m_background.waitForDone(); }

void AuthService::startInBackground(std::function<void()> work) {
    m_background.start([work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& e) {
            qDebug().noquote() << "AuthService: background step failed: " + errorText(e);
        }
    });
}

void AuthService::waitForBackgroundWork() { m_background.waitForDone(); }

// ---------------------------------------------------------------------------------------------
// Passwords

QString AuthService::sha256Hex(const QString& password) {
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString AuthService::hashPassword(const QString& password) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    QByteArray random(16, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(random.data()),
                                         reinterpret_cast<quint32*>(random.data() + random.size()));
    if (!crypt_gensalt_rn("$2b$", 10, random.constData(), random.size(), salt, sizeof salt))
        throw AppException(QStringLiteral("Password hashing is not available on this system."));
    auto data = std::make_unique<crypt_data>();
    const char* out = crypt_r(password.toUtf8().constData(), salt, data.get());
    if (!out || out[0] == '*') throw AppException(QStringLiteral("Password hashing is not available on this system."));
    return QString::fromLatin1(out);
}

bool AuthService::verifyPassword(const QString& password, const QString& storedHash, bool* legacy) {
    if (legacy) *legacy = false;
    if (storedHash.startsWith(QLatin1String("$2a$")) || storedHash.startsWith(QLatin1String("$2b$"))) {
        auto data = std::make_unique<crypt_data>();
        const QByteArray setting = storedHash.toLatin1();
        const char* out = crypt_r(password.toUtf8().constData(), setting.constData(), data.get());
        if (!out || out[0] == '*') return false;
        return SecurityUtils::constantTimeEquals(QString::fromLatin1(out), storedHash);
    }
    const bool match = SecurityUtils::constantTimeEquals(sha256Hex(password), storedHash);
    if (match && legacy) *legacy = true;
    return match;
}

// ---------------------------------------------------------------------------------------------
// Sign-in

std::optional<QDateTime> AuthService::lockoutUntil() {
    const auto text = m_deps.secureStorage.read(kLockoutUntilKey);
    if (!text) return std::nullopt;
    QDateTime until = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!until.isValid()) throw AppException(QStringLiteral("the stored lock time cannot be read"));
    return until;
}

void AuthService::clearLockout() {
    m_deps.secureStorage.remove(kFailedAttemptsKey);
    m_deps.secureStorage.remove(kLockoutUntilKey);
}

LoginResult AuthService::login(const QString& username, const QString& password) {
    try {
        if (const auto until = lockoutUntil()) {
            const QDateTime now = m_deps.systemTime.now();
            if (now < *until) {
                const qint64 minutes = now.msecsTo(*until) / 60000 + 1;
                LoginResult r;
                r.message = QStringLiteral("Too many failed attempts. Please try again in %1 minutes.").arg(minutes);
                return r;
            }
        }
    } catch (const std::exception& e) {
        LoginResult r;
        r.message = QStringLiteral("Login error: ") + errorText(e);
        return r;
    }

    LoginResult remote = loginRemote(username, password);
    if (remote.success) {
        clearLockout();
        return remote;
    }
    if (remote.serverResponded) return remote;

    qDebug() << "AuthService: [LOCAL AUTH] Cloud unreachable; checking the stored users";
    try {
        return offlineLogin(username, password);
    } catch (const std::exception& e) {
        LoginResult r;
        r.message = QStringLiteral("Login error: ") + errorText(e);
        return r;
    }
}

LoginResult AuthService::offlineLogin(const QString& username, const QString& password) {
    LoginResult r;
    if (!m_deps.database.hasDatabase()) {
        r.message = kFirstLoginNeedsServer;
        return r;
    }
    const auto db = m_deps.database.db();
    UserDao& users = db->userDao();
    const auto row = users.findByCredential(username);
    if (!row) {
        qDebug() << "AuthService: [LOCAL AUTH] ✗ No stored user for the name typed";
        r.message = kUserNotFoundLocally;
        return r;
    }
    User user = UserRowMapper::toModel(*row);
    bool legacy = false;
    if (!verifyPassword(password, user.passwordHash, &legacy)) {
        const qint64 count =
            m_deps.secureStorage.read(kFailedAttemptsKey).value_or(QStringLiteral("0")).toLongLong() + 1;
        m_deps.secureStorage.write(kFailedAttemptsKey, QString::number(count));
        qDebug() << "AuthService: [LOCAL AUTH] ✗ Wrong password, attempt" << count;
        if (count >= kMaxFailedAttempts) {
            m_deps.secureStorage.write(kLockoutUntilKey, lockText(m_deps.systemTime.now().addSecs(kLockoutSeconds)));
            r.message = kAccountLocked;
        } else {
            r.message = QStringLiteral("Invalid password. Attempt %1 of %2.").arg(count).arg(kMaxFailedAttempts);
        }
        return r;
    }
    if (legacy) {
        // The old unsalted form is accepted this once and replaced by bcrypt.
        UsersCompanion rehash;
        rehash.userId = user.userId;
        rehash.passwordHash = hashPassword(password);
        users.upsertUser(rehash);
        user.passwordHash = rehash.passwordHash.value();
        qDebug() << "AuthService: [LOCAL AUTH] Stored password hash upgraded to bcrypt";
    }
    clearLockout();
    setCurrentUser(user);
    m_deps.preferences.setString(kCurrentUserIdKey, user.userId);
    qDebug().noquote() << "AuthService: [LOCAL AUTH] ✓ Offline login for " + user.userId;
    r.success = true;
    r.message = kOfflineLoginOk;
    r.user = user;
    return r;
}

LoginResult AuthService::loginRemote(const QString& username, const QString& password) {
    LoginResult r;
    try {
        const QString deviceId = m_deps.deviceId.getOrCreate();
        const auto info = m_deps.deviceId.getDeviceInfo();
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("username"), username);
        body.insert(QStringLiteral("password"), password);
        body.insert(QStringLiteral("deviceId"), deviceId);
        body.insert(QStringLiteral("forceSwitch"), false);
        body.insert(QStringLiteral("deviceName"), info.value(QStringLiteral("deviceName")));
        body.insert(QStringLiteral("deviceModel"), info.value(QStringLiteral("deviceModel")));
        body.insert(QStringLiteral("deviceOs"), info.value(QStringLiteral("deviceOs")));
        HttpRequest request = HttpRequest::post(QStringLiteral("login"), body);
        // A 401 here is the answer to the password, not an expired session.
        request.isRetry = true;
        qDebug() << "AuthService: [CLOUD AUTH] Signing in";
        const HttpResponse response = m_session->send(request);
        if (response.statusCode != 200) {
            r.serverResponded = true;
            r.message = QStringLiteral("Invalid credentials");
            return r;
        }
        const QJsonObject answer = response.body.toObject();
        const auto token = textOf(answer, QStringLiteral("token"));
        if (!token || !answer.value(QStringLiteral("user")).isObject())
            throw AppException(QStringLiteral("the server's answer carries no session"));
        const User user = saveAuthData(password, textOf(answer, QStringLiteral("refreshToken")),
                                       textOf(answer, QStringLiteral("syncSecret")), *token,
                                       answer.value(QStringLiteral("user")).toObject());
        qDebug() << "AuthService: [CLOUD AUTH] ✓ Login successful";
        r.success = true;
        r.message = kLoginOk;
        r.user = user;
        return r;
    } catch (const HttpFailure& failure) {
        const auto& response = failure.response();
        r.serverResponded = response.has_value();
        const QJsonObject body = response && response->body.isObject() ? response->body.toObject() : QJsonObject();
        const auto bodyMessage = textOf(body, QStringLiteral("message"));
        if (response && response->statusCode == 409) {
            r.sessionConflict = true;
            r.message = bodyMessage.value_or(QStringLiteral("Account is active on another device."));
            const auto when = [&](const QString& key) -> std::optional<QDateTime> {
                const auto text = textOf(body, key);
                if (!text || text->isEmpty()) return std::nullopt;
                const QDateTime t = QDateTime::fromString(*text, Qt::ISODateWithMs);
                if (!t.isValid()) return std::nullopt;
                return t.toLocalTime();
            };
            const auto nonEmpty = [&](const QString& key) -> std::optional<QString> {
                const auto text = textOf(body, key);
                if (!text || text->isEmpty()) return std::nullopt;
                return text;
            };
            r.lastCloudSyncedAt = when(QStringLiteral("lastCloudSyncedAt"));
            r.sessionLastSeenAt = when(QStringLiteral("sessionLastSeenAt"));
            r.role = textOf(body, QStringLiteral("role"));
            r.conflictDeviceName = nonEmpty(QStringLiteral("conflictDeviceName"));
            r.conflictDeviceModel = nonEmpty(QStringLiteral("conflictDeviceModel"));
            r.conflictDeviceOs = nonEmpty(QStringLiteral("conflictDeviceOs"));
            qDebug() << "AuthService: [CLOUD AUTH] ✗ Session active on another device";
            return r;
        }
        if (response && response->statusCode == 403 &&
            bodyMessage.value_or(QString()).toLower().contains(QLatin1String("not verified"))) {
            r.needsVerification = true;
            r.message = *bodyMessage;
            r.username = username;
            return r;
        }
        r.message = bodyMessage ? *bodyMessage : AppErrorHandler::toUserMessage(failure);
        qDebug().noquote() << "AuthService: [CLOUD AUTH] ✗ Login failed: " + r.message;
        return r;
    } catch (const std::exception& e) {
        r = LoginResult();
        r.message = QStringLiteral("Login error: ") + errorText(e);
        qDebug().noquote() << "AuthService: [CLOUD AUTH] ✗ " + r.message;
        return r;
    }
}

User AuthService::saveAuthData(const QString& password, const std::optional<QString>& refreshToken,
                               const std::optional<QString>& syncSecret, const QString& accessToken,
                               const QJsonObject& u) {
    m_deps.secureStorage.write(kAuthTokenKey, accessToken);
    if (refreshToken) m_deps.secureStorage.write(kRefreshTokenKey, *refreshToken);

    const std::optional<QString> secret = syncSecret ? syncSecret : textOf(u, QStringLiteral("syncSecret"));
    if (secret && !secret->isEmpty()) {
        m_deps.secureStorage.write(kLanSyncSecretKey, *secret);
        m_deps.security.setLanSyncSecret(*secret);
    }

    const QString vendorId = u.value(QStringLiteral("vendorId")).toVariant().toString();
    if (!vendorId.isEmpty()) m_deps.database.initialize(vendorId);
    if (!m_deps.database.hasDatabase()) throw AppException(DatabaseService::kNotInitialized);
    const auto db = m_deps.database.db();
    UserDao& users = db->userDao();

    const QString userId = u.value(QStringLiteral("userId")).toString();
    if (userId.isEmpty()) throw AppException(QStringLiteral("the server's answer names no user"));
    const auto role = textOf(u, QStringLiteral("role"));
    const QDateTime now = m_deps.systemTime.now();
    const auto stored = users.getUserById(userId);
    User user = stored ? UserRowMapper::toModel(*stored) : User(now);
    if (!stored) {
        User::CreateArgs args;
        args.userId = userId;
        // A cloud account without a role gets no rights here, never the administrator's.
        args.role = role.value_or(QString());
        if (!role) qDebug().noquote() << "AuthService: [CLOUD AUTH] account " + userId + " came without a role";
        args.vendorId = vendorId;
        args.fullName = textOf(u, QStringLiteral("fullName")).value_or(QStringLiteral("ADMIN"));
        args.phone = textOf(u, QStringLiteral("phone"));
        args.email = textOf(u, QStringLiteral("email"));
        user = User::create(args, now);
    } else {
        if (auto v = textOf(u, QStringLiteral("fullName"))) user.fullName = *v;
        if (role) user.role = role->toLower();
        if (u.contains(QStringLiteral("vendorId"))) user.vendorId = vendorId;
        if (auto v = textOf(u, QStringLiteral("phone"))) user.phone = v;
        if (auto v = textOf(u, QStringLiteral("email"))) user.email = v;
    }
    user.passwordHash = hashPassword(password);
    const auto flag = [&](const QString& key, bool fallback) {
        const auto v = u.value(key);
        return v.isBool() ? v.toBool() : fallback;
    };
    user.isActive = flag(QStringLiteral("isActive"), true);
    user.isBlocked = flag(QStringLiteral("isBlocked"), false);
    if (u.value(QStringLiteral("permissions")).isArray()) {
        QStringList keys;
        for (const auto& k : u.value(QStringLiteral("permissions")).toArray())
            if (k.isString()) keys << k.toString();
        user.permissions = keys;
    }
    const std::pair<const char*, std::optional<QString> User::*> texts[] = {
        {"employeeId", &User::employeeId}, {"panNo", &User::panNo},
        {"aadharNo", &User::aadharNo},     {"location", &User::location},
        {"landmark", &User::landmark},     {"pincode", &User::pincode},
        {"district", &User::district},     {"state", &User::state},
        {"bankName", &User::bankName},     {"accountHolderName", &User::accountHolderName},
        {"accountNo", &User::accountNo},   {"ifscCode", &User::ifscCode},
    };
    for (const auto& [key, member] : texts)
        if (auto v = textOf(u, QString::fromLatin1(key))) user.*member = v;

    users.upsertUser(UserMapper::toCompanion(user));
    qDebug().noquote() << "AuthService: [LOCAL DB] ✓ Stored the signed-in user " + user.userId;

    setCurrentUser(user);
    m_deps.preferences.setString(kCurrentUserIdKey, user.userId);
    scheduleLogout(accessToken);
    fetchShopProfile(accessToken);
    try {
        pushUser(user.userId);
    } catch (const std::exception& e) {
        qDebug().noquote() << "AuthService: [CLOUD SYNC] ✗ User push failed (stays unsynced): " + errorText(e);
    }
    return user;
}

void AuthService::pushUser(const QString& userId) {
    SyncGateway* sync = syncGateway();
    if (!sync) {
        qDebug().noquote() << "AuthService: [CLOUD SYNC] No sync engine yet; " + userId + " waits for the next backup";
        return;
    }
    sync->syncUserToCloud(userId);
}

void AuthService::nudgePeers(const char* tag) {
    SyncGateway* sync = syncGateway();
    qDebug().noquote() << QStringLiteral("AuthService: %1 [LAN] Nudging peers").arg(QString::fromLatin1(tag));
    if (sync) sync->broadcastPeerSyncRequest();
}

SyncGateway* AuthService::syncGateway() const {
    QMutexLocker lock(&m_mutex);
    return m_deps.sync;
}

void AuthService::setSyncGateway(SyncGateway* sync) {
    QMutexLocker lock(&m_mutex);
    m_deps.sync = sync;
}

// ---------------------------------------------------------------------------------------------
// Shop profile at sign-in

void AuthService::fetchShopProfile(const QString& accessToken) {
    qDebug() << "AuthService: Fetching shop profile...";
    try {
        HttpRequest request = HttpRequest::get(QStringLiteral("shop"));
        request.setBearer(accessToken);
        const HttpResponse response = m_session->send(request);
        if (response.statusCode != 200) return;
        qDebug() << "AuthService: Shop profile fetch successful";
        if (!response.body.isObject()) throw AppException(QStringLiteral("the shop profile is not a JSON object"));
        const QJsonObject o = response.body.toObject();
        const QJsonValue idValue = o.value(QStringLiteral("vendorId"));
        if (!idValue.isString() && !idValue.isUndefined() && !idValue.isNull())
            throw AppException(QStringLiteral("the shop profile's vendorId is not a text"));
        const QString vendorId = idValue.toString();
        if (vendorId.isEmpty()) return;

        const auto db = m_deps.database.db();
        VendorDao& vendors = db->vendorDao();
        const auto row = vendors.getVendorById(vendorId);
        Vendor vendor = row ? VendorRowMapper::toModel(*row) : Vendor(m_deps.systemTime.now());
        vendor.vendorId = vendorId;

        // A present value must be of its kind; a wrong kind fails the whole copy.
        const auto text = [&](const char* key) -> std::optional<QString> {
            const QJsonValue v = o.value(QString::fromLatin1(key));
            if (v.isUndefined() || v.isNull()) return std::nullopt;
            if (!v.isString())
                throw AppException(QStringLiteral("the shop profile's %1 is not a text").arg(QString::fromLatin1(key)));
            return v.toString();
        };
        const std::pair<const char*, QString Vendor::*> plain[] = {
            {"businessName", &Vendor::businessName}, {"gstNumber", &Vendor::gstNumber}, {"address", &Vendor::address},
            {"location", &Vendor::location},         {"landmark", &Vendor::landmark},   {"pincode", &Vendor::pincode},
            {"district", &Vendor::district},         {"state", &Vendor::state},         {"phone", &Vendor::phone},
        };
        const std::pair<const char*, std::optional<QString> Vendor::*> optional[] = {
            {"tradeLicense", &Vendor::tradeLicense}, {"email", &Vendor::email}, {"website", &Vendor::website}};
        for (const auto& [key, member] : plain)
            if (auto v = text(key)) vendor.*member = *v;
        for (const auto& [key, member] : optional)
            if (auto v = text(key)) vendor.*member = v;
        for (const auto& [key, member] :
             {std::pair{"latitude", &Vendor::latitude}, std::pair{"longitude", &Vendor::longitude}}) {
            const QJsonValue v = o.value(QString::fromLatin1(key));
            if (v.isDouble()) vendor.*member = v.toDouble();
        }
        const auto when = [&](const char* key) -> std::optional<QDateTime> {
            const auto t = text(key);
            if (!t) return std::nullopt;
            const QDateTime parsed = QDateTime::fromString(*t, Qt::ISODateWithMs);
            if (!parsed.isValid())
                throw AppException(QStringLiteral("the shop profile's %1 is not a date").arg(QString::fromLatin1(key)));
            return parsed.toLocalTime();
        };
        const auto created = when("createdAt");
        const auto modified = when("lastModifiedAt");
        if (created && vendor.createdAt.date().year() < 2000) vendor.createdAt = *created;
        if (modified) vendor.lastModifiedAt = *modified;
        vendor.isSynced = true;
        vendors.upsertVendor(VendorMapper::toCompanion(vendor));
        qDebug().noquote() << "AuthService: [LOCAL DB] ✓ Shop profile stored for " + vendorId;
    } catch (const std::exception& e) {
        qDebug().noquote() << "AuthService: fetchShopProfile error: " + errorText(e);
    }
}

// ---------------------------------------------------------------------------------------------
// Session

std::optional<QString> AuthService::getAuthToken() { return m_deps.secureStorage.read(kAuthTokenKey); }

void AuthService::initialize() {
    try {
        if (m_deps.preferences.contains(kAuthTokenKey)) {
            for (const QString& key : {kAuthTokenKey, kRefreshTokenKey}) {
                if (const auto v = m_deps.preferences.getString(key)) m_deps.secureStorage.write(key, *v);
                m_deps.preferences.remove(key);
            }
            qDebug() << "Auth migration: Moved tokens to secure storage.";
        }
        if (const auto secret = m_deps.secureStorage.read(kLanSyncSecretKey)) m_deps.security.setLanSyncSecret(*secret);

        const auto userId = m_deps.preferences.getString(kCurrentUserIdKey);
        if (!userId) return;
        const auto token = getAuthToken();
        if (token) {
            bool expired;
            try {
                expired = tokenExpirySeconds(*token) * 1000 <= m_deps.deviceClock.now().toMSecsSinceEpoch();
            } catch (const std::exception& e) {
                // A token that cannot be read cannot be trusted to be alive.
                qDebug().noquote() << "AuthService: stored access token unreadable (" + errorText(e) + ")";
                expired = true;
            }
            if (expired) {
                qDebug() << "Session expired during initialization.";
                logout();
                return;
            }
        }
        if (!m_deps.database.hasDatabase()) {
            qDebug() << "AuthService: [LOCAL DB] Database not ready; session not restored";
            return;
        }
        const auto row = m_deps.database.db()->userDao().getUserById(*userId);
        if (!row) {
            logout();
            return;
        }
        const User user = UserRowMapper::toModel(*row);
        if (!user.isActive) {
            logout();
            return;
        }
        setCurrentUser(user);
        if (token) scheduleLogout(*token);
        startInBackground([this] { sendPing(); });
        qDebug().noquote() << "AuthService: [LOCAL AUTH] ✓ Session restored for " + user.userId;
    } catch (const std::exception& e) {
        qDebug().noquote() << "AuthService: session restore failed: " + errorText(e);
        logout();
    }
}

bool AuthService::refreshToken() {
    const auto refresh = m_deps.secureStorage.read(kRefreshTokenKey);
    if (!refresh) {
        qDebug() << "AuthService: [TOKEN REFRESH] No refresh token in secure storage — cannot refresh.";
        return false;
    }
    try {
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("refreshToken"), *refresh);
        body.insert(QStringLiteral("deviceId"), m_deps.deviceId.getOrCreate());
        const auto client = CloudClients::refresh(m_deps.cloud, m_deps.security);
        const HttpResponse response = client->send(HttpRequest::post(QStringLiteral("refresh"), body));
        if (response.statusCode != 200) {
            qDebug() << "AuthService: [TOKEN REFRESH] ✗ Unexpected status" << response.statusCode;
            return false;
        }
        const QJsonObject o = response.body.toObject();
        const auto token = textOf(o, QStringLiteral("token"));
        const auto newRefresh = textOf(o, QStringLiteral("refreshToken"));
        if (!token || !newRefresh) {
            qDebug() << "AuthService: [TOKEN REFRESH] ✗ Answer without a token pair";
            return false;
        }
        m_deps.secureStorage.write(kAuthTokenKey, *token);
        m_deps.secureStorage.write(kRefreshTokenKey, *newRefresh);
        scheduleLogout(*token);
        qDebug() << "AuthService: [TOKEN REFRESH] ✓ New token pair stored";
        return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "AuthService: [TOKEN REFRESH] ✗ " + errorText(e);
        return false;
    }
}

void AuthService::scheduleLogout(const QString& accessToken) {
    cancelLogoutTimer();
    qint64 expMs;
    try {
        expMs = tokenExpirySeconds(accessToken) * 1000;
    } catch (const std::exception& e) {
        qDebug().noquote() << "Error scheduling logout: " + errorText(e);
        return;
    }
    const QDateTime expiry = QDateTime::fromMSecsSinceEpoch(expMs);
    const qint64 remaining = m_deps.systemTime.now().msecsTo(expiry);
    if (remaining < 0) {
        startInBackground([this] { logout(); });
        return;
    }
    qDebug().noquote() << QStringLiteral("Scheduling automatic logout in %1 minutes").arg(remaining / 60000);
    {
        QMutexLocker lock(&m_mutex);
        m_tokenExpiry = expiry;
        m_logoutInMs = remaining;
    }
    const int interval = int(std::min<qint64>(remaining, INT_MAX));
    QMetaObject::invokeMethod(m_expiryTimer, [timer = m_expiryTimer, interval] { timer->start(interval); });
}

void AuthService::cancelLogoutTimer() {
    {
        QMutexLocker lock(&m_mutex);
        m_tokenExpiry.reset();
        m_logoutInMs.reset();
    }
    QMetaObject::invokeMethod(m_expiryTimer, [timer = m_expiryTimer] { timer->stop(); });
}

std::optional<qint64> AuthService::scheduledLogoutInMs() const {
    QMutexLocker lock(&m_mutex);
    return m_logoutInMs;
}

void AuthService::setCurrentUser(const std::optional<User>& user) {
    std::vector<UserListener> listeners;
    {
        QMutexLocker lock(&m_mutex);
        m_currentUser = user;
        m_pingSubscribed = user.has_value();
        for (const auto& [id, l] : m_listeners) listeners.push_back(l);
    }
    for (const auto& l : listeners) l(user);
}

bool AuthService::isPingSubscribed() const {
    QMutexLocker lock(&m_mutex);
    return m_pingSubscribed;
}

void AuthService::connectivityChanged(ConnectivityKind kind) {
    if (kind == ConnectivityKind::None || !isPingSubscribed() || !isLoggedIn()) return;
    startInBackground([this] { sendPing(); });
}

void AuthService::sendPing() {
    const auto token = getAuthToken();
    if (!token) return;
    try {
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("deviceId"), m_deps.deviceId.getOrCreate());
        HttpRequest request = HttpRequest::post(QStringLiteral("ping"), body);
        request.setBearer(*token);
        request.isRetry = true;
        m_session->send(request);
    } catch (const HttpFailure& failure) {
        if (failure.statusCode() == 401) {
            qDebug() << "AuthService: Device superseded during ping. Automatically logging out.";
            logout();
        }
    } catch (const std::exception&) {
    }
}

void AuthService::logout() {
    qDebug() << "AuthService: [LOCAL AUTH] Logging out";
    cancelLogoutTimer();
    std::vector<std::function<void()>> hooks;
    {
        QMutexLocker lock(&m_mutex);
        hooks = m_signOutHooks;
    }
    for (const auto& hook : hooks) {
        try {
            hook();
        } catch (const std::exception& e) {
            qDebug().noquote() << "AuthService: sign-out step failed: " + errorText(e);
        }
    }
    if (const auto token = getAuthToken()) {
        try {
            HttpRequest request = HttpRequest::post(QStringLiteral("logout"));
            request.setBearer(*token);
            request.isRetry = true;
            request.timeouts.sendMs = 5000;
            request.timeouts.receiveMs = 5000;
            m_session->send(request);
        } catch (const std::exception& e) {
            qDebug().noquote() << "AuthService: [CLOUD AUTH] Sign-out call failed (ignored): " + errorText(e);
        }
    }
    setCurrentUser(std::nullopt);
    try {
        m_deps.preferences.remove(kCurrentUserIdKey);
    } catch (const std::exception& e) {
        qDebug().noquote() << "AuthService: could not clear the signed-in user: " + errorText(e);
    }
    m_deps.secureStorage.remove(kAuthTokenKey);
    m_deps.secureStorage.remove(kRefreshTokenKey);
    m_deps.secureStorage.remove(kLanSyncSecretKey);
    m_deps.security.setLanSyncSecret(QString());
}

void AuthService::stampCloudSync() {
    const auto token = getAuthToken();
    if (!token) return;
    try {
        HttpRequest request = HttpRequest::post(QStringLiteral("stamp-sync"));
        request.setBearer(*token);
        m_session->send(request);
    } catch (const std::exception& e) {
        qDebug().noquote() << "AuthService: stampCloudSync failed (non-fatal): " + errorText(e);
    }
}

void AuthService::addSignOutHook(std::function<void()> hook) {
    QMutexLocker lock(&m_mutex);
    m_signOutHooks.push_back(std::move(hook));
}

int AuthService::subscribe(UserListener listener) {
    QMutexLocker lock(&m_mutex);
    const int id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void AuthService::unsubscribe(int id) {
    QMutexLocker lock(&m_mutex);
    m_listeners.erase(id);
}

std::optional<User> AuthService::currentUser() const {
    QMutexLocker lock(&m_mutex);
    return m_currentUser;
}

QString AuthService::currentUserId() const {
    QMutexLocker lock(&m_mutex);
    return m_currentUser ? m_currentUser->userId : QString();
}

QString AuthService::currentVendorId() const {
    QMutexLocker lock(&m_mutex);
    return m_currentUser ? m_currentUser->vendorId : QString();
}

QString AuthService::currentUserRole() const {
    QMutexLocker lock(&m_mutex);
    return m_currentUser ? m_currentUser->role : QString();
}

QString AuthService::currentUserName() const {
    QMutexLocker lock(&m_mutex);
    return m_currentUser ? m_currentUser->fullName : QString();
}

bool AuthService::isLoggedIn() const {
    QMutexLocker lock(&m_mutex);
    return m_currentUser.has_value();
}

bool AuthService::hasPermission(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return m_currentUser && m_currentUser->hasPermission(key);
}

bool AuthService::isActiveAdministrator() const {
    QMutexLocker lock(&m_mutex);
    return m_currentUser && m_currentUser->isActive && !m_currentUser->isBlocked &&
           m_currentUser->role.toLower() == QLatin1String("admin");
}
