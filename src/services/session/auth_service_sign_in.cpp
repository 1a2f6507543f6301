// Sign-in: through the cloud, offline against the stored users, and with an unlock code that moves
// the account's session to this terminal; storing the new session and the shop profile with it;
// the stored password forms.
#include <QCryptographicHash>
#include <QDebug>
#include <QMutexLocker>
#include <algorithm>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <crypt.h>

#include "database/daos/user_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/user_mapper.h"
#include "database/mappers/vendor_mapper.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/session_helpers.h"
#include "utils/device_id_service.h"
#include "utils/error_handler.h"
#include "utils/preferences.h"
#include "utils/secure_storage_wrapper.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"

using namespace session_helpers;

namespace {

// Lock time in the store: local time, ISO 8601 with milliseconds, no zone.
QString lockText(const QDateTime& t) { return t.toLocalTime().toString(Qt::ISODateWithMs); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Passwords

QString AuthService::sha256Hex(const QString& password) {
    // The 32 bytes of the digest become 64 lower-case hex characters, the form canVerifyHere's
    // second pattern accepts. UTF-8 fixes the bytes of non-ASCII passwords, so the same text gives
    // the same hash.
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString AuthService::hashPassword(const QString& password) {
    // A fresh random salt goes into each hash, so hashing the same password twice gives two
    // different strings. Compare through verifyPassword, never by hashing again and testing for
    // equality.
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    QByteArray random(16, '\0');
    // The 16 bytes are filled as four 32-bit numbers from the system's generator. The buffer's
    // size must stay a multiple of four for this range to cover it exactly.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(random.data()),
                                         reinterpret_cast<quint32*>(random.data() + random.size()));
    // The cost is a power of two: 10 means 1024 rounds, and each step up doubles the time of every
    // sign-in. The cost is written into the hash, so changing it here leaves older hashes
    // checkable.
    if (!crypt_gensalt_rn("$2b$", 10, random.constData(), random.size(), salt, sizeof salt))
        throw AppException(QStringLiteral("Password hashing is not available on this system."));
    // The work area is large, so it is kept on the heap and not on a worker's stack, and
    // make_unique zeroes it as crypt_r expects. The result points into it, so it must live until
    // `out` has been copied.
    auto data = std::make_unique<crypt_data>();
    const char* out = crypt_r(password.toUtf8().constData(), salt, data.get());
    // crypt_r can report failure by a string starting with '*' as well as by null. Without the
    // second test such a marker would be stored as if it were a hash.
    if (!out || out[0] == '*') throw AppException(QStringLiteral("Password hashing is not available on this system."));
    return QString::fromLatin1(out);
}

bool AuthService::verifyPassword(const QString& password, const QString& storedHash, bool* legacy) {
    // Cleared first, so a caller's old value cannot survive a failed check and trigger a rehash.
    if (legacy) *legacy = false;
    if (storedHash.startsWith(QLatin1String("$2a$")) || storedHash.startsWith(QLatin1String("$2b$"))) {
        auto data = std::make_unique<crypt_data>();
        const QByteArray setting = storedHash.toLatin1();
        // The stored hash serves as the setting: crypt_r takes the version, the cost and the salt
        // from its front and, for the right password, gives the same string back. Hashes of
        // another cost are therefore checked correctly too.
        const char* out = crypt_r(password.toUtf8().constData(), setting.constData(), data.get());
        if (!out || out[0] == '*') return false;
        return SecurityUtils::constantTimeEquals(QString::fromLatin1(out), storedHash);
    }
    const bool match = SecurityUtils::constantTimeEquals(sha256Hex(password), storedHash);
    // Set only on a match, so offlineLogin replaces an old hash only with a password that has just
    // been proved right.
    if (match && legacy) *legacy = true;
    return match;
}

bool AuthService::canVerifyHere(const QString& storedHash) {
    // Checks the shape only: four characters of version, two digits of cost with a '$', then 22 of
    // salt and 31 of hash, 60 in all. Other prefixes such as "$2y$" fit neither pattern and count
    // as not checkable here, in line with verifyPassword.
    static const QRegularExpression bcrypt(QStringLiteral("^\\$2[ab]\\$\\d{2}\\$[./A-Za-z0-9]{53}$"));
    static const QRegularExpression sha256(QStringLiteral("^[0-9a-f]{64}$"));
    return bcrypt.match(storedHash).hasMatch() || sha256.match(storedHash).hasMatch();
}

QString AuthService::notSignedInHereYet(const QString& typedId) {
    return typedId + QStringLiteral(" has not signed in on this counter yet: sign in once while the internet is up.");
}

// ---------------------------------------------------------------------------------------------
// Sign-in

std::optional<QDateTime> AuthService::lockoutUntil() {
    // The copy in memory is taken first and the mutex released, so the secure store is not read
    // with the lock held. The result may lie in the past; login() compares it with the clock.
    std::optional<QDateTime> held;
    {
        QMutexLocker lock(&m_mutex);
        held = m_lockedUntil;
    }
    const auto text = m_deps.secureStorage.read(kLockoutUntilKey);
    if (!text) return held;
    // The text has no zone, so it is read back as local time, just as lockText wrote it. The two
    // formats have to change together.
    QDateTime until = QDateTime::fromString(*text, Qt::ISODateWithMs);
    // An unreadable time is an error and not "no lock": login() turns the exception into a
    // refusal, so a damaged entry does not open the way to more tries.
    if (!until.isValid()) throw AppException(QStringLiteral("the stored lock time cannot be read"));
    // The later of the two times wins. With 10:15 in memory and 10:05 in the store the lock lasts
    // until 10:15.
    return held && *held > until ? held : std::optional<QDateTime>(until);
}

// Both copies have to go, the one in memory and the one in the store. The readers take the larger
// of the two, so one left behind would bring the old count or lock back.
void AuthService::clearLockout() {
    {
        QMutexLocker lock(&m_mutex);
        m_failedAttempts = 0;
        m_lockedUntil.reset();
    }
    m_deps.secureStorage.remove(kFailedAttemptsKey);
    m_deps.secureStorage.remove(kLockoutUntilKey);
}

int AuthService::countFailedAttempt() {
    // A missing entry counts as 0, and so does a text that is not a number, since toLongLong()
    // gives 0 for it. The count in memory then decides.
    const qint64 stored = m_deps.secureStorage.read(kFailedAttemptsKey).value_or(QStringLiteral("0")).toLongLong();
    qint64 count;
    {
        QMutexLocker lock(&m_mutex);
        // The larger count goes on: 2 stored and 3 in memory give 4. The clamp keeps odd stored
        // values in range, so -7 gives 1 and 99 gives 6, and the int returned is always between 1
        // and 6.
        count = std::clamp<qint64>(std::max(stored, m_failedAttempts), 0, kMaxFailedAttempts) + 1;
        m_failedAttempts = count;
    }
    m_deps.secureStorage.write(kFailedAttemptsKey, QString::number(count));
    // The count is not reset when a lock runs out. After five failures and the wait, the next
    // wrong password gives 6 and locks again at once; a successful sign-in clears it.
    if (count >= kMaxFailedAttempts) {
        // 900 seconds: a fifth failure at 10:00:00 locks until 10:15:00. kAccountLocked says "15
        // minutes" as fixed text, so it has to follow a change of the constant.
        const QDateTime until = m_deps.systemTime.now().addSecs(kLockoutSeconds);
        {
            QMutexLocker lock(&m_mutex);
            m_lockedUntil = until;
        }
        m_deps.secureStorage.write(kLockoutUntilKey, lockText(until));
    }
    return int(count);
}

void AuthService::recordSession(const User& user, bool withCloud) {
    {
        // Set before setCurrentUser, so listeners told of the new user already find the right
        // answer from hasCloudSession(). The lock ends with this block because listeners are
        // called with no lock held.
        QMutexLocker lock(&m_mutex);
        m_cloudSession = withCloud;
        m_signOutNotice.clear();
    }
    // Start-up restores a session only from this record, never from the preference alone.
    m_deps.secureStorage.write(kSessionUserKey, user.userId);
    // The LAN side comes up for this user with the shop's key, before anyone hears of the sign-in.
    takeStoredLanKeyFor(user);
    setCurrentUser(user);
    m_deps.preferences.setString(kCurrentUserIdKey, user.userId);
}

LoginResult AuthService::login(const QString& username, const QString& password) {
    try {
        // The lock is checked before anything is sent, so while it lasts the cloud sign-in is
        // refused too, even with the right password. Wrong passwords are counted in offlineLogin
        // alone; a refusal by the cloud adds none.
        if (const auto until = lockoutUntil()) {
            const QDateTime now = m_deps.systemTime.now();
            if (now < *until) {
                // Whole minutes plus one, so the text never says 0: with 59 seconds left it shows
                // 1, with 60 seconds 2.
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
        // The cloud has accepted the password, so earlier wrong tries made offline no longer
        // count.
        clearLockout();
        return remote;
    }
    // A refusal the cloud gave is final: trying the stored hash next could let in a password the
    // cloud no longer accepts. The restore offer also arrives with this flag set, so it reaches
    // the screen instead of turning into an offline sign-in.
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
    // Without an open shop database there are no stored users to check against, so the first
    // sign-in on a counter needs the cloud.
    if (!m_deps.database.hasDatabase()) {
        r.message = kFirstLoginNeedsServer;
        return r;
    }
    const auto db = m_deps.database.db();
    UserDao& users = db->userDao();
    const auto row = users.findByCredential(username);
    // An unknown name returns before countFailedAttempt, so a mistyped name does not use up one of
    // the five tries.
    if (!row) {
        qDebug() << "AuthService: [LOCAL AUTH] ✗ No stored user for the name typed";
        r.message = kUserNotFoundLocally;
        return r;
    }
    User user = UserRowMapper::toModel(*row);
    // A user restored from the cloud who never signed in here carries no password this counter can
    // check: no password typed could be wrong, so none counts towards the lock.
    if (!canVerifyHere(user.passwordHash)) {
        qDebug().noquote() << "AuthService: [LOCAL AUTH] ✗ No password of " + user.userId + " is held here";
        r.message = notSignedInHereYet(username);
        return r;
    }
    bool legacy = false;
    if (!verifyPassword(password, user.passwordHash, &legacy)) {
        const int count = countFailedAttempt();
        qDebug() << "AuthService: [LOCAL AUTH] ✗ Wrong password, attempt" << count;
        if (count >= kMaxFailedAttempts) {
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
        // The model is brought up to date as well, because the same object goes on to
        // recordSession and back to the caller.
        user.passwordHash = rehash.passwordHash.value();
        qDebug() << "AuthService: [LOCAL AUTH] Stored password hash upgraded to bcrypt";
    }
    clearLockout();
    // False marks a session the cloud did not grant. No token is stored and no expiry sign-out is
    // armed here, unlike in saveAuthData.
    recordSession(user, false);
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
        // Never asks to take over a session held elsewhere: that case comes back as the 409
        // handled below, and the account is moved with an unlock code through loginWithUnlock.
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
        // A body that is not an object becomes an empty one here, so the check for the token
        // catches it as well.
        const QJsonObject answer = response.body.toObject();
        const auto token = textOf(answer, QStringLiteral("token"));
        if (!token || !answer.value(QStringLiteral("user")).isObject())
            throw AppException(QStringLiteral("the server's answer carries no session"));
        // Nothing is stored yet; the answer is only gathered. The values must follow the field
        // order of HeldSignIn: the refresh token and the LAN secret have the same type, so
        // swapping them would still compile.
        HeldSignIn held{password, textOf(answer, QStringLiteral("refreshToken")),
                        textOf(answer, QStringLiteral("syncSecret")), *token,
                        answer.value(QStringLiteral("user")).toObject()};
        return completeOrOfferRestore(held);
    } catch (const HttpFailure& failure) {
        const auto& response = failure.response();
        // This flag decides what login() does next: no response at all means the cloud was not
        // reached, and the stored users are tried.
        r.serverResponded = response.has_value();
        // An error page or any other body that is not a JSON object gives an empty object, so the
        // lookups below find nothing instead of failing.
        const QJsonObject body = response && response->body.isObject() ? response->body.toObject() : QJsonObject();
        const auto bodyMessage = textOf(body, QStringLiteral("message"));
        if (response && response->statusCode == 409) {
            r.sessionConflict = true;
            r.message = bodyMessage.value_or(QStringLiteral("Account is active on another device."));
            // A missing, empty or unreadable time just leaves the field unset, so a bad date
            // cannot hide the conflict itself. Good ones are turned to local time: 10:00 UTC shows
            // as 15:30 on a counter at UTC+5:30.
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
        // A 403 can have other causes, and only the wording of the message tells them apart. Case
        // does not matter, so "Email Not Verified" matches, but a server text phrased differently
        // ends in the general failure below.
        if (response && response->statusCode == 403 &&
            bodyMessage.value_or(QString()).toLower().contains(QLatin1String("not verified"))) {
            r.needsVerification = true;
            // Safe to dereference: the phrase can be found only when a message was there, since
            // the fallback is an empty text.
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

LoginResult AuthService::completeOrOfferRestore(HeldSignIn& held) {
    QString carried;
    // Once the offer is made, `held` has been moved into m_heldSignIn and is empty for practical
    // purposes. It may be used only on the path where false came back.
    if (!offerRestoreIfDamaged(held, &carried)) return completeSignIn(held);
    LoginResult r;
    r.serverResponded = true;
    r.restoreOffered = true;
    // The full stop is added here, so the carry's sentence has to come without one. With nothing
    // to report the plain offer is shown.
    r.message = carried.isEmpty() ? kRestoreOffer : kRestoreOffer + QLatin1Char(' ') + carried + QLatin1Char('.');
    return r;
}

bool AuthService::offerRestoreIfDamaged(HeldSignIn& held, QString* carried) {
    // Going through QVariant accepts the id as a number too: 42 becomes "42", where a plain
    // toString() on the JSON value would give an empty text.
    const QString vendorId = held.user.value(QStringLiteral("vendorId")).toVariant().toString();
    // The shop has to be opened before the question about damage, which is asked of the file the
    // database service now has at hand.
    if (!vendorId.isEmpty()) m_deps.database.initialize(vendorId);
    if (!m_deps.database.isShopFileDamaged()) return false;
    // Nothing of the session is stored into a file that refuses it; the user chooses.
    qDebug() << "AuthService: [CLOUD AUTH] The shop's file is damaged; the restore is offered";
    // The function is copied under the lock and called after it. It reads a whole file's rows, and
    // calling it with the mutex held would block the other threads, and deadlock if it asked this
    // service for anything that takes the mutex.
    std::function<QString(const QString&)> read;
    {
        QMutexLocker lock(&m_mutex);
        read = m_unsentCarry.read;
    }
    // What the damaged file holds that the cloud lacks is read now, while the file is still here.
    if (read) *carried = read(held.user.value(QStringLiteral("role")).toString().toLower());
    QMutexLocker lock(&m_mutex);
    // One answer is held at a time; a newer offer replaces an older one that nobody answered.
    m_heldSignIn = std::move(held);
    return true;
}

LoginResult AuthService::completeSignIn(const HeldSignIn& answer) {
    // Exceptions are let through: each path into this method has a handler that turns them into a
    // "Login error" result.
    const User user = saveAuthData(answer.password, answer.refreshToken, answer.syncSecret, answer.accessToken,
                                   answer.user);
    qDebug() << "AuthService: [CLOUD AUTH] ✓ Login successful";
    LoginResult r;
    r.success = true;
    r.message = kLoginOk;
    r.user = user;
    return r;
}

LoginResult AuthService::acceptRestoreOffer() {
    std::optional<HeldSignIn> held;
    {
        QMutexLocker lock(&m_mutex);
        // Taken out in one step under the lock, so of two calls at the same time only one gets the
        // answer and the file is set aside once. The offer is used up even when a later step
        // fails, and the user then has to sign in again.
        held.swap(m_heldSignIn);
    }
    LoginResult r;
    if (!held) {
        r.message = QStringLiteral("Login error: no sign-in waits for the restore");
        return r;
    }
    try {
        // Has to come before completeSignIn, which opens the shop again and needs the damaged file
        // out of the way. If this throws, nothing of the new session has been stored yet.
        const QString kept = m_deps.database.setAsideDamagedFile();
        qDebug().noquote() << "AuthService: [CLOUD AUTH] The damaged shop file was kept as " + kept;
        // The shop starts afresh on this counter: its LAN key comes again with the sign-in.
        forgetLanKey();
        std::function<QString(const QString&)> keptAt;
        {
            QMutexLocker lock(&m_mutex);
            keptAt = m_unsentCarry.kept;
        }
        // Told before completeSignIn, because that already announces the user to the listeners and
        // pushes through the sync engine, and the carry should know the kept file by then.
        const QString notice = keptAt ? keptAt(kept) : QString();
        r = completeSignIn(*held);
        // Set after completeSignIn, whose result replaces the whole of `r`; a notice put in
        // earlier would be lost.
        r.notice = notice;
        // login() clears the lock only when the sign-in succeeds at once. This one was finished
        // later, so the clearing is done here.
        clearLockout();
        return r;
    } catch (const std::exception& e) {
        r = LoginResult();
        r.message = QStringLiteral("Login error: ") + errorText(e);
        qDebug().noquote() << "AuthService: [CLOUD AUTH] ✗ " + r.message;
        return r;
    }
}

void AuthService::declineRestoreOffer() {
    QMutexLocker lock(&m_mutex);
    // Drops the password and tokens kept in memory with the answer. Accepting afterwards finds
    // nothing and says that no sign-in waits.
    m_heldSignIn.reset();
}

User AuthService::saveAuthData(const QString& password, const std::optional<QString>& refreshToken,
                               const std::optional<QString>& syncSecret, const QString& accessToken,
                               const QJsonObject& u) {
    m_deps.secureStorage.write(kAuthTokenKey, accessToken);
    if (refreshToken) m_deps.secureStorage.write(kRefreshTokenKey, *refreshToken);

    const QString vendorId = u.value(QStringLiteral("vendorId")).toVariant().toString();
    // The cloud's key replaces the one kept; without one, a kept key of this shop serves on (the
    // sign-in takes it), another shop's is deleted there.
    const std::optional<QString> secret = syncSecret ? syncSecret : textOf(u, QStringLiteral("syncSecret"));
    if (secret && !secret->isEmpty()) {
        // The key and the id of its shop are written as a pair, since takeStoredLanKeyFor decides
        // by that id whether a kept key may serve the user. Both must be in place before
        // recordSession runs it.
        m_deps.secureStorage.write(kLanSyncSecretKey, *secret);
        m_deps.secureStorage.write(kLanSyncShopKey, vendorId);
        m_deps.security.setLanSyncSecret(*secret);
    }

    // After an accepted restore this call finds the damaged file gone and opens the shop afresh.
    // An answer without a shop id goes on with the database already open, and fails on the next
    // line when there is none.
    if (!vendorId.isEmpty()) m_deps.database.initialize(vendorId);
    if (!m_deps.database.hasDatabase()) throw AppException(DatabaseService::kNotInitialized);
    const auto db = m_deps.database.db();
    UserDao& users = db->userDao();

    const QString userId = u.value(QStringLiteral("userId")).toString();
    // The id has to be a text: a number gives an empty string here and is refused, unlike the
    // shop's id above. Without it the row would have no key.
    if (userId.isEmpty()) throw AppException(QStringLiteral("the server's answer names no user"));
    const auto role = textOf(u, QStringLiteral("role"));
    const QDateTime now = m_deps.systemTime.now();
    const auto stored = users.getUserById(userId);
    // The stored row is the starting point, so what the cloud's answer leaves out keeps its local
    // value.
    User user = stored ? UserRowMapper::toModel(*stored) : User(now);
    if (!stored) {
        User::CreateArgs args;
        args.userId = userId;
        // A cloud account without a role gets no rights here, never the administrator's.
        args.role = role.value_or(QString());
        if (!role) qDebug().noquote() << "AuthService: [CLOUD AUTH] account " + userId + " came without a role";
        args.vendorId = vendorId;
        // "ADMIN" is only a display name for an account that came without one; the rights come
        // from `role`.
        args.fullName = textOf(u, QStringLiteral("fullName")).value_or(QStringLiteral("ADMIN"));
        args.phone = textOf(u, QStringLiteral("phone"));
        args.email = textOf(u, QStringLiteral("email"));
        user = User::create(args, now);
    } else {
        if (auto v = textOf(u, QStringLiteral("fullName"))) user.fullName = *v;
        if (role) user.role = role->toLower();
        // contains() separates a missing key from an empty value: a missing one keeps the shop
        // already stored, a present one replaces it.
        if (u.contains(QStringLiteral("vendorId"))) user.vendorId = vendorId;
        if (auto v = textOf(u, QStringLiteral("phone"))) user.phone = v;
        if (auto v = textOf(u, QStringLiteral("email"))) user.email = v;
    }
    // Each cloud sign-in stores the password it just used, so the offline check follows a change
    // made in the cloud, and the earlier password stops working on this counter.
    user.passwordHash = hashPassword(password);
    // Only a JSON true or false is taken. Otherwise the fallback applies and not the stored value,
    // so an answer without these keys makes the user active and unblocked.
    const auto flag = [&](const QString& key, bool fallback) {
        const auto v = u.value(key);
        return v.isBool() ? v.toBool() : fallback;
    };
    user.isActive = flag(QStringLiteral("isActive"), true);
    user.isBlocked = flag(QStringLiteral("isBlocked"), false);
    // A missing list keeps the stored permissions, while an empty array takes them all away.
    // Entries that are not texts are dropped.
    if (u.value(QStringLiteral("permissions")).isArray()) {
        QStringList keys;
        for (const auto& k : u.value(QStringLiteral("permissions")).toArray())
            if (k.isString()) keys << k.toString();
        user.permissions = keys;
    }
    // Pairs each JSON key with the field it fills, so another optional text needs one more entry
    // here and no new code. A key without a text leaves the field as it was.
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

    // The order matters: the row is in the database before anyone hears of the user, and
    // fetchShopProfile compares the answer with the current user's shop, which is set here.
    recordSession(user, true);
    scheduleLogout(accessToken);
    fetchShopProfile(accessToken);
    try {
        // A failed push must not undo a sign-in that is already complete, so it is only logged.
        pushUser(user.userId);
    } catch (const std::exception& e) {
        qDebug().noquote() << "AuthService: [CLOUD SYNC] ✗ User push failed (stays unsynced): " + errorText(e);
    }
    return user;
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
        // toString() would turn a number into an empty text and pass it off as a missing id, so a
        // wrong kind is reported as an error first. A missing or empty id then ends the copy
        // quietly.
        if (!idValue.isString() && !idValue.isUndefined() && !idValue.isNull())
            throw AppException(QStringLiteral("the shop profile's vendorId is not a text"));
        const QString vendorId = idValue.toString();
        if (vendorId.isEmpty()) return;
        // The answer names the record it writes: only the signed-in user's shop may be written.
        if (vendorId != currentVendorId()) {
            qDebug().noquote() << "AuthService: fetchShopProfile: the answer is for another shop (" + vendorId +
                                      "); nothing stored";
            return;
        }

        const auto db = m_deps.database.db();

        VendorDao& vendors = db->vendorDao();
        const auto row = vendors.getVendorById(vendorId);
        // The stored record is the base, so keys the cloud does not send keep their local values.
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
        // Two tables, because a pointer to a plain text member and one to an optional text member
        // are different types and cannot share an array.
        const std::pair<const char*, QString Vendor::*> plain[] = {
            {"businessName", &Vendor::businessName}, {"gstNumber", &Vendor::gstNumber}, {"address", &Vendor::address},
            {"location", &Vendor::location},         {"landmark", &Vendor::landmark},   {"pincode", &Vendor::pincode},
            {"district", &Vendor::district},         {"state", &Vendor::state},         {"phone", &Vendor::phone},
        };
        const std::pair<const char*, std::optional<QString> Vendor::*> optional[] = {
            {"tradeLicense", &Vendor::tradeLicense}, {"email", &Vendor::email}, {"website", &Vendor::website}};
        // Changes go to a copy in memory until upsertVendor, so when text() throws at a later key
        // the stored record is still untouched.
        for (const auto& [key, member] : plain)
            if (auto v = text(key)) vendor.*member = *v;
        for (const auto& [key, member] : optional)
            if (auto v = text(key)) vendor.*member = v;
        for (const auto& [key, member] :
             {std::pair{"latitude", &Vendor::latitude}, std::pair{"longitude", &Vendor::longitude}}) {
            const QJsonValue v = o.value(QString::fromLatin1(key));
            // Coordinates are treated more gently than the texts: a value that is not a number,
            // such as "12.9" in quotes, is skipped and the stored one stays.
            if (v.isDouble()) vendor.*member = v.toDouble();
        }
        const auto when = [&](const char* key) -> std::optional<QDateTime> {
            const auto t = text(key);
            if (!t) return std::nullopt;
            const QDateTime parsed = QDateTime::fromString(*t, Qt::ISODateWithMs);
            // Stricter than the dates of a session conflict in loginRemote: here an unreadable
            // date fails the whole copy, since the value would be stored.
            if (!parsed.isValid())
                throw AppException(QStringLiteral("the shop profile's %1 is not a date").arg(QString::fromLatin1(key)));
            return parsed.toLocalTime();
        };
        const auto created = when("createdAt");
        const auto modified = when("lastModifiedAt");
        // A creation date before 2000 is taken for one never set: 1970 is replaced by the cloud's
        // date, 2023 stays. An invalid date has the year 0 and is replaced too.
        if (created && vendor.createdAt.date().year() < 2000) vendor.createdAt = *created;
        if (modified) vendor.lastModifiedAt = *modified;
        // The values have just come from the cloud, so the row is stored as already matching it.
        vendor.isSynced = true;
        vendors.upsertVendor(VendorMapper::toCompanion(vendor));
        qDebug().noquote() << "AuthService: [LOCAL DB] ✓ Shop profile stored for " + vendorId;
    } catch (const std::exception& e) {
        // The profile is an addition to the sign-in: a failure is logged, the stored record stays,
        // and saveAuthData goes on.
        qDebug().noquote() << "AuthService: fetchShopProfile error: " + errorText(e);
    }
}

// ---------------------------------------------------------------------------------------------
// Unlock sign-in

OtpSendResult AuthService::requestSessionUnlock(const QString& credential) {
    try {
        const QString deviceId = m_deps.deviceId.getOrCreate();
        const auto info = m_deps.deviceId.getDeviceInfo();
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("purpose"), OtpPurpose::sessionUnlock);
        body.insert(QStringLiteral("credential"), credential);
        body.insert(QStringLiteral("deviceId"), deviceId);
        body.insert(QStringLiteral("deviceName"), info.value(QStringLiteral("deviceName")));
        body.insert(QStringLiteral("deviceModel"), info.value(QStringLiteral("deviceModel")));
        body.insert(QStringLiteral("deviceOs"), info.value(QStringLiteral("deviceOs")));
        return readCodeSession(m_session->send(answerOnlyCall(QStringLiteral("otp/send"), body)));
    } catch (const HttpFailure& failure) {
        const auto m = failure.response() ? failure.response()->bodyMessage() : std::nullopt;
        // Without a message from the server, which includes no answer at all, the fixed text is
        // thrown, so the screen always has something to show.
        throw AppException(m.value_or(QStringLiteral("Failed to send unlock code")));
    }
}

LoginResult AuthService::loginWithUnlock(const QString& password, const QString& otp, const QString& unlockSessionId,
                                         const QString& username) {
    LoginResult r;
    try {
        const QString deviceId = m_deps.deviceId.getOrCreate();
        const auto info = m_deps.deviceId.getDeviceInfo();
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("username"), username);
        body.insert(QStringLiteral("password"), password);
        body.insert(QStringLiteral("deviceId"), deviceId);
        body.insert(QStringLiteral("unlockSessionId"), unlockSessionId);
        body.insert(QStringLiteral("unlockOtp"), otp);
        body.insert(QStringLiteral("deviceName"), info.value(QStringLiteral("deviceName")));
        body.insert(QStringLiteral("deviceModel"), info.value(QStringLiteral("deviceModel")));
        body.insert(QStringLiteral("deviceOs"), info.value(QStringLiteral("deviceOs")));
        qDebug() << "AuthService: [CLOUD AUTH] Signing in with an unlock code";
        const HttpResponse response = m_session->send(answerOnlyCall(QStringLiteral("login"), body));
        if (response.statusCode != 200) {
            r.message = QStringLiteral("Login failed");
            return r;
        }
        const QJsonObject o = answerObject(response);
        const auto token = o.value(QStringLiteral("token"));
        // Stops before the shop's file is opened or anything is held, so an answer without a token
        // or user changes nothing here.
        if (!token.isString() || !o.value(QStringLiteral("user")).isObject()) malformed(QStringLiteral("no session"));
        const auto text = [&](const char* key) -> std::optional<QString> {
            const auto v = o.value(QString::fromLatin1(key));
            return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        HeldSignIn held{password, text("refreshToken"), text("syncSecret"), token.toString(),
                        o.value(QStringLiteral("user")).toObject()};
        // Joins the path of loginRemote, so a damaged shop file leads to the same offer, and
        // acceptRestoreOffer can finish this sign-in without asking for the code again.
        return completeOrOfferRestore(held);
    } catch (const HttpFailure& failure) {
        const auto& response = failure.response();
        r = LoginResult();
        // Tells a code or password the server refused from a server that was not reached; the
        // message alone would be "Login failed" for both when no text came.
        r.serverResponded = response.has_value();
        const QJsonObject body = response && response->body.isObject() ? response->body.toObject() : QJsonObject();
        const auto m = body.value(QStringLiteral("message"));
        r.message = m.isString() ? m.toString() : QStringLiteral("Login failed");
        const auto otpFailed = body.value(QStringLiteral("otpFailed"));
        // Lets the screen ask for the code again instead of the password. Anything but a JSON true
        // counts as false.
        r.otpFailed = otpFailed.isBool() && otpFailed.toBool();
        return r;
    } catch (const std::exception& e) {
        r = LoginResult();
        r.message = QStringLiteral("Login error: ") + errorText(e);
        return r;
    }
}
