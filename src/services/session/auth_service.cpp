/*
 * Holds the signed-in user, restores the stored session at start, renews its tokens and tells
 * listeners when the user changes. initialize() brings a session back only after its checks pass;
 * from then on the expiry timer, a refused token refresh or a refused ping ends it through
 * endSession(), as logout() does. Requests go through m_session, which gets its tokens from this
 * object, except the refresh, which uses a client of its own. State shared between threads is
 * guarded by m_mutex, which is released before listeners, hooks and requests run. Background steps
 * use this object, so the destructor waits for them.
 */
#include "services/session/auth_service.h"

#include <QDebug>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <climits>
#include <cmath>

#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "services/session/database_service.h"
#include "services/session/session_helpers.h"
#include "utils/clock.h"
#include "utils/device_id_service.h"
#include "utils/preferences.h"
#include "utils/secure_storage_wrapper.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"

using namespace session_helpers;

namespace {

// Stored times are range-checked at +/- 8.64e15 ms; an expiry is seconds.
constexpr double kLatestExpirySeconds = 8.64e12;

// The "exp" claim of a JSON Web Token, read without checking its signature. Throws when the token
// has not three parts, its payload is not a JSON object or it has no numeric "exp".
qint64 tokenExpirySeconds(const QString& token) {
    // Empty parts are kept by the split, so "a..c" passes the count and fails further down, where
    // its empty payload is not a JSON object.
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) throw AppException(QStringLiteral("the token does not have three parts"));
    // JSON Web Tokens leave out the '=' padding; the loop restores it to a multiple of four, so a
    // payload of 10 characters gains two.
    QByteArray encoded = parts[1].toLatin1();
    while (encoded.size() % 4) encoded.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::Base64UrlEncoding |
                                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw AppException(QStringLiteral("the token's payload is not Base64url"));
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded);
    if (!doc.isObject()) throw AppException(QStringLiteral("the token's payload is not a JSON object"));
    const QJsonValue exp = doc.object().value(QStringLiteral("exp"));
    if (!exp.isDouble()) throw AppException(QStringLiteral("the token carries no expiry"));
    // Beyond the range of stored times an expiry is no time at all (and its milliseconds would not
    // fit a 64-bit number).
    const double seconds = exp.toDouble();
    // The negated comparison also turns away NaN. At the limit, the callers' multiplication by
    // 1000 gives 8.64e15, which fits a qint64.
    if (!(std::abs(seconds) <= kLatestExpirySeconds))
        throw AppException(QStringLiteral("the token's expiry is out of range"));
    return qint64(seconds);
}

} // namespace

// The timer lives in this object's thread, so the other methods reach it through invokeMethod.
// m_tokens must exist before m_session, which is built on it and through it reads and renews the
// tokens.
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
            // INT_MAX milliseconds are about 24.9 days, so a token valid for 30 days fires once
            // after that time and is re-armed for the other 5.1. A remainder of a second or less
            // counts as expired.
            if (remaining > 1000) {
                m_expiryTimer->start(int(std::min<qint64>(remaining, INT_MAX)));
                return;
            }
        }
        qDebug() << "AuthService: Token expired. Logging out automatically.";
        // logout() sends a request and waits for it, so it must not run on the timer's thread.
        startInBackground([this] { logout(); });
    });
    m_tokens =
        std::make_unique<SessionTokens>([this] { return getAuthToken(); }, [this] { return refreshTokenOutcome(); });
    // Whichever client's call meets the refusal (an upload, a lookup, the session's own), the
    // session ends as a sign-out does.
    m_tokens->setOnSessionRefused([this] {
        qDebug() << "AuthService: Token refresh failed. Triggering logout redirect.";
        // This runs inside the call that met the refusal; ending the session in the background
        // lets that call return without waiting for the sign-out request.
        endRefusedSession(false);
    });
    m_session = CloudClients::session(m_deps.cloud, m_deps.security, m_deps.systemTime, *m_tokens, {});
}

// Several calls may meet the refusal at once: m_endingRefused lets the first one end the session
// and turns the others away. With nobody signed in, only the cloud flag is cleared.
void AuthService::endRefusedSession(bool now) {
    {
        QMutexLocker lock(&m_mutex);
        m_cloudSession = false;
        if (m_endingRefused || !m_currentUser) return;
        m_endingRefused = true;
    }
    // The flag is reset after endSession() has cleared the user, so a refusal that arrives late
    // finds nobody signed in and stops at the check above.
    const auto end = [this] {
        endSession(kSignedInElsewhere);
        QMutexLocker lock(&m_mutex);
        m_endingRefused = false;
    };
    if (now)
        end();
    else
        startInBackground(end);
}

// Empty after a plain logout(); kSignedInElsewhere after a refused session.
QString AuthService::signOutNotice() const {
    QMutexLocker lock(&m_mutex);
    return m_signOutNotice;
}

// Both fields are needed, because endSession() clears the flag at its start and the user only
// after the sign-out request.
bool AuthService::hasCloudSession() const {
    QMutexLocker lock(&m_mutex);
    return m_cloudSession && m_currentUser.has_value();
}

AuthService::~AuthService() { m_background.waitForDone(); }

// An exception must not escape a pool task, so it is logged here; whoever queued the step does not
// learn that it failed.
void AuthService::startInBackground(std::function<void()> work) {
    m_background.start([work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& e) {
            qDebug().noquote() << "AuthService: background step failed: " + errorText(e);
        }
    });
}

// Must not be called from a background step, which would then wait for itself.
void AuthService::waitForBackgroundWork() { m_background.waitForDone(); }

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

// The pointer is copied under the lock but used after it, so setSyncGateway() does not stop a call
// already under way; the gateway must outlive such calls.
SyncGateway* AuthService::syncGateway() const {
    QMutexLocker lock(&m_mutex);
    return m_deps.sync;
}

void AuthService::setSyncGateway(SyncGateway* sync) {
    QMutexLocker lock(&m_mutex);
    m_deps.sync = sync;
}

// ---------------------------------------------------------------------------------------------
// Session

std::optional<QString> AuthService::getAuthToken() { return m_deps.secureStorage.read(kAuthTokenKey); }

// The user is set only after the session record, the token's expiry and the database row have been
// checked, so listeners never hear of a session that fails one of them. A failed check logs out
// and so clears what is stored, while a database that is not ready leaves it in place for a later
// attempt.
void AuthService::initialize() {
    try {
        if (m_deps.preferences.contains(kAuthTokenKey)) {
            for (const QString& key : {kAuthTokenKey, kRefreshTokenKey}) {
                // Written to the secure store before the preference is removed, so an interruption
                // between the two leaves at least one copy.
                if (const auto v = m_deps.preferences.getString(key)) m_deps.secureStorage.write(key, *v);
                m_deps.preferences.remove(key);
            }
            qDebug() << "Auth migration: Moved tokens to secure storage.";
        }

        const auto userId = m_deps.preferences.getString(kCurrentUserIdKey);
        if (!userId) return;
        // The preference only names a user; the secure store must hold that user's session record
        // (read from the store itself, never from a leftover preference).
        if (m_deps.secureStorage.readStored(kSessionUserKey) != *userId) {
            qDebug().noquote() << "AuthService: [LOCAL AUTH] No session record for " + *userId + "; nobody signed in";
            logout();
            return;
        }
        const auto token = getAuthToken();
        if (token) {
            bool expired;
            try {
                // The claim is in seconds, the clock in milliseconds. An expiry equal to the
                // present moment already counts as expired.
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
        {
            QMutexLocker lock(&m_mutex);
            // Without a stored token the user is still signed in, but with no cloud session and no
            // logout timer.
            m_cloudSession = token.has_value();
        }
        // Comes before setCurrentUser() so that the LAN key is already in place when listeners
        // hear of the user.
        takeStoredLanKeyFor(user);
        setCurrentUser(user);
        if (token) scheduleLogout(*token);
        // Finds out early whether the server still accepts this session, without holding up the
        // start.
        startInBackground([this] { sendPing(); });
        qDebug().noquote() << "AuthService: [LOCAL AUTH] ✓ Session restored for " + user.userId;
    } catch (const std::exception& e) {
        qDebug().noquote() << "AuthService: session restore failed: " + errorText(e);
        logout();
    }
}

bool AuthService::refreshToken() { return refreshTokenOutcome().result == RefreshOutcome::Result::Refreshed; }

// Reports through the outcome: a missing refresh token, a status other than 200 or an answer
// lacking either token is a refusal, while an HttpFailure is left to ofFailure() to classify.
RefreshOutcome AuthService::refreshTokenOutcome() {
    const auto refresh = m_deps.secureStorage.read(kRefreshTokenKey);
    if (!refresh) {
        qDebug() << "AuthService: [TOKEN REFRESH] No refresh token in secure storage — cannot refresh.";
        return RefreshOutcome::refused();
    }
    try {
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("refreshToken"), *refresh);
        body.insert(QStringLiteral("deviceId"), m_deps.deviceId.getOrCreate());
        // A separate client is used because a call on m_session may be the very one waiting for
        // this refresh.
        const auto client = CloudClients::refresh(m_deps.cloud, m_deps.security);
        const HttpResponse response = client->send(HttpRequest::post(QStringLiteral("refresh"), body));
        if (response.statusCode != 200) {
            qDebug() << "AuthService: [TOKEN REFRESH] ✗ Unexpected status" << response.statusCode;
            return RefreshOutcome::refused();
        }
        const QJsonObject o = response.body.toObject();
        const auto token = textOf(o, QStringLiteral("token"));
        const auto newRefresh = textOf(o, QStringLiteral("refreshToken"));
        if (!token || !newRefresh) {
            qDebug() << "AuthService: [TOKEN REFRESH] ✗ Answer without a token pair";
            return RefreshOutcome::refused();
        }
        // Nothing is stored until both tokens are known to be there, so half an answer does not
        // overwrite the old pair.
        m_deps.secureStorage.write(kAuthTokenKey, *token);
        m_deps.secureStorage.write(kRefreshTokenKey, *newRefresh);
        // Replaces the timer that was set for the old token's expiry.
        scheduleLogout(*token);
        qDebug() << "AuthService: [TOKEN REFRESH] ✓ New token pair stored";
        return RefreshOutcome::refreshed();
    } catch (const HttpFailure& failure) {
        qDebug().noquote() << "AuthService: [TOKEN REFRESH] ✗ " + errorText(failure);
        return RefreshOutcome::ofFailure(failure);
    } catch (const std::exception& e) {
        qDebug().noquote() << "AuthService: [TOKEN REFRESH] ✗ " + errorText(e);
        return RefreshOutcome::refused();
    }
}

// The earlier timer is cancelled first, so a token whose expiry cannot be read leaves no automatic
// logout scheduled.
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
    // A QTimer may only be started from its own thread; invokeMethod calls directly when already
    // there and queues the call otherwise.
    QMetaObject::invokeMethod(m_expiryTimer, [timer = m_expiryTimer, interval] { timer->start(interval); });
}

void AuthService::cancelLogoutTimer() {
    {
        QMutexLocker lock(&m_mutex);
        m_tokenExpiry.reset();
        m_logoutInMs.reset();
    }
    // From another thread this stop is queued ahead of the start that scheduleLogout() queues
    // after it, so it does not undo that start.
    QMetaObject::invokeMethod(m_expiryTimer, [timer = m_expiryTimer] { timer->stop(); });
}

// The time left as it was when scheduleLogout() ran, not a running countdown; empty when no logout
// is scheduled.
std::optional<qint64> AuthService::scheduledLogoutInMs() const {
    QMutexLocker lock(&m_mutex);
    return m_logoutInMs;
}

// Listeners are copied under the lock and called without it, so a listener may call back into this
// object, which would otherwise deadlock on m_mutex. The shared pointers keep a listener alive
// even if it is unsubscribed meanwhile.
void AuthService::setCurrentUser(const std::optional<User>& user) {
    std::vector<std::shared_ptr<Listener>> listeners;
    {
        QMutexLocker lock(&m_mutex);
        m_currentUser = user;
        m_pingSubscribed = user.has_value();
        for (const auto& [id, l] : m_listeners) listeners.push_back(l);
    }
    const Qt::HANDLE self = QThread::currentThreadId();
    for (const auto& listener : listeners) {
        {
            // Checking and registering happen in one locked step: either unsubscribe() came first
            // and the listener is skipped, or the call is on record and unsubscribe() waits for
            // it.
            QMutexLocker lock(&m_mutex);
            if (listener->removed) continue;
            listener->callers.push_back(self);
        }
        // Left however the call ends, so an unsubscribe waiting for it goes on.
        struct Leave {
            AuthService& auth;
            Listener& listener;
            Qt::HANDLE self;
            ~Leave() {
                QMutexLocker lock(&auth.m_mutex);
                auto& callers = listener.callers;
                // Removes a single entry, because a thread is listed twice when its listener
                // causes another change of user from inside the call.
                callers.erase(std::find(callers.begin(), callers.end(), self));
                auth.m_listenerLeft.wakeAll();
            }
        } leave{*this, *listener, self};
        listener->call(user);
    }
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
        // A 401 ends the session on this thread; other failures, such as being offline, say
        // nothing about the session and are ignored.
        if (failure.statusCode() == 401) {
            qDebug() << "AuthService: Device superseded during ping. Automatically logging out.";
            endRefusedSession(true);
        }
    } catch (const std::exception&) {
    }
}

void AuthService::logout() { endSession(QString()); }

// The order matters: hooks and the sign-out request run while the user is still set and the token
// still stored, since the request needs that token. Failures in either are logged and do not stop
// the local sign-out.
void AuthService::endSession(const QString& notice) {
    qDebug() << "AuthService: [LOCAL AUTH] Logging out";
    {
        // Set before anyone hears that nobody is signed in, so the sign-in screen finds it.
        QMutexLocker lock(&m_mutex);
        m_cloudSession = false;
        m_signOutNotice = notice;
    }
    cancelLogoutTimer();
    std::vector<std::function<void()>> hooks;
    {
        QMutexLocker lock(&m_mutex);
        // Copied so that a hook may itself call addSignOutHook(); one added that way first runs at
        // the next sign-out.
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
    // A failure here must not skip the removals below: without the kSessionUserKey record
    // initialize() restores nobody, even if the preference still names a user.
    try {
        m_deps.preferences.remove(kCurrentUserIdKey);
    } catch (const std::exception& e) {
        qDebug().noquote() << "AuthService: could not clear the signed-in user: " + errorText(e);
    }
    m_deps.secureStorage.remove(kSessionUserKey);
    m_deps.secureStorage.remove(kAuthTokenKey);
    m_deps.secureStorage.remove(kRefreshTokenKey);
    // The shop's LAN key stays stored for the next sign-in of its users, online or offline; with
    // nobody signed in the LAN side exchanges nothing.
    m_deps.security.setLanSyncSecret(QString());
}

void AuthService::takeStoredLanKeyFor(const User& user) {
    const auto secret = m_deps.secureStorage.read(kLanSyncSecretKey);
    if (!secret || secret->isEmpty()) return;
    // A key stored before its shop was recorded beside it can only be of the shop signed in then,
    // whose file this counter opens.
    const auto shop = m_deps.secureStorage.read(kLanSyncShopKey);
    // With neither a recorded shop nor a current one this is empty and matches no user, because a
    // user without a shop is refused first. A key recorded for shop A is likewise deleted when a
    // user of shop B signs in.
    const QString keyShop = shop ? *shop : m_deps.database.currentVendorId().value_or(QString());
    if (user.vendorId.isEmpty() || keyShop != user.vendorId) {
        qDebug() << "AuthService: [LAN SYNC] The stored LAN key is another shop's; it is deleted";
        forgetLanKey();
        return;
    }
    // From now on the key is judged by this record instead of by the database that happens to be
    // open.
    if (!shop) m_deps.secureStorage.write(kLanSyncShopKey, keyShop);
    m_deps.security.setLanSyncSecret(*secret);
}

// The shop record goes together with the key; left behind, it would be taken as the shop of a
// later key stored without one.
void AuthService::forgetLanKey() {
    m_deps.secureStorage.remove(kLanSyncSecretKey);
    m_deps.secureStorage.remove(kLanSyncShopKey);
    m_deps.security.setLanSyncSecret(QString());
}

// Waits for the answer on the caller's thread, but a failure is only logged, and without a token
// nothing is sent.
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

void AuthService::setUnsentCarry(UnsentCarry carry) {
    QMutexLocker lock(&m_mutex);
    m_unsentCarry = std::move(carry);
}

// Hooks run in the order they were added, on the thread that ends the session, which may be a
// background one.
void AuthService::addSignOutHook(std::function<void()> hook) {
    QMutexLocker lock(&m_mutex);
    m_signOutHooks.push_back(std::move(hook));
}

// The listener is not told of the present user; it first hears of the next change.
int AuthService::subscribe(UserListener listener) {
    QMutexLocker lock(&m_mutex);
    const int id = m_nextListenerId++;
    m_listeners.emplace(id, std::make_shared<Listener>(Listener{std::move(listener), {}, false}));
    return id;
}

// On return no other thread is inside the listener and none will enter it, so what it captured may
// be destroyed. The caller must not hold a lock that the listener needs, or both wait forever. An
// unknown id does nothing.
void AuthService::unsubscribe(int id) {
    QMutexLocker lock(&m_mutex);
    const auto it = m_listeners.find(id);
    if (it == m_listeners.end()) return;
    const std::shared_ptr<Listener> listener = it->second;
    m_listeners.erase(it);
    listener->removed = true;
    // A listener that unsubscribes itself does not wait for its own call.
    const Qt::HANDLE self = QThread::currentThreadId();
    // Checked again after each wake, because the signal is shared by all listeners and may
    // announce the end of another one's call. The wait releases m_mutex, which the leaving caller
    // needs.
    const auto othersInside = [&] {
        return std::any_of(listener->callers.begin(), listener->callers.end(),
                           [self](Qt::HANDLE caller) { return caller != self; });
    };
    while (othersInside()) m_listenerLeft.wait(&m_mutex);
}

// Code that needs several fields of one user should take this copy, since the user may change
// between two of the single-field getters.
std::optional<User> AuthService::currentUser() const {
    QMutexLocker lock(&m_mutex);
    return m_currentUser;
}

// Empty when nobody is signed in, as with the vendor, role and name below.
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

// The role is compared without regard to case, so "Admin" counts too, but an inactive or blocked
// administrator does not.
bool AuthService::isActiveAdministrator() const {
    QMutexLocker lock(&m_mutex);
    return m_currentUser && m_currentUser->isActive && !m_currentUser->isBlocked &&
           m_currentUser->role.toLower() == QLatin1String("admin");
}
