#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "models/user.h"
#include "services/cloud/cloud_http_client.h"
#include "services/session/login_result.h"
#include "services/session/one_time_codes.h"
#include "services/common/sync_gateway.h"

class Clock;
class DatabaseService;
class DeviceIdService;
class Preferences;
class SecureStorageWrapper;
class SecurityUtils;
class SystemTime;

// The platform's network state as the session cares about it.
enum class ConnectivityKind { None, Wifi, Ethernet, Mobile, Other };

// Sign-in (cloud, offline and with an unlock code) and the session: the signed-in user, the tokens
// and their refresh, the expiry sign-out, the device ping and sign-out. It owns the session's cloud
// client, which the account calls (AccountService) and the user administration (UserAdminService)
// go through. Every operation that talks to the cloud or the database blocks and must not run on
// the GUI thread; the object itself lives on the thread that made it (its expiry timer runs there).
// State is guarded, so operations may be called from several worker threads.
class AuthService : public QObject {
public:
    struct Dependencies {
        DatabaseService& database;
        SecureStorageWrapper& secureStorage;
        Preferences& preferences;
        SecurityUtils& security;
        DeviceIdService& deviceId;
        SystemTime& systemTime;
        // The device's own clock: start-up compares the token's expiry with it.
        const Clock& deviceClock;
        CloudSettings cloud;
        SyncGateway* sync = nullptr;
    };

    // Keys of the stores.
    static inline const QString kAuthTokenKey = QStringLiteral("auth_token");
    static inline const QString kRefreshTokenKey = QStringLiteral("refresh_token");
    static inline const QString kLanSyncSecretKey = QStringLiteral("lan_sync_secret");
    // In the secure store beside the LAN key: the shop it is the key of.
    static inline const QString kLanSyncShopKey = QStringLiteral("lan_sync_secret_vendor");
    static inline const QString kCurrentUserIdKey = QStringLiteral("current_user_id");
    // In the secure store: the user whose session this terminal holds (cloud or offline sign-in).
    static inline const QString kSessionUserKey = QStringLiteral("session_user_id");
    static inline const QString kFailedAttemptsKey = QStringLiteral("failed_login_attempts");
    static inline const QString kLockoutUntilKey = QStringLiteral("login_lockout_until");

    static constexpr int kMaxFailedAttempts = 5;
    static constexpr int kLockoutSeconds = 900;

    // Texts the screens show.
    static inline const QString kFirstLoginNeedsServer = QStringLiteral(
        "Unable to reach the Quarno server. If your internet is connected, your firewall or antivirus may be "
        "blocking this app — please allow Quarno in your security software and try again. A server connection is "
        "required for first-time login.");
    static inline const QString kUserNotFoundLocally = QStringLiteral("User not found locally");
    static inline const QString kAccountLocked =
        QStringLiteral("Invalid password. Account locked for 15 minutes due to multiple failures.");
    static inline const QString kOfflineLoginOk = QStringLiteral("Offline login successful");
    static inline const QString kLoginOk = QStringLiteral("Login successful");
    // What the sign-in screen says after the cloud refused this counter's session.
    static inline const QString kSignedInElsewhere =
        QStringLiteral("Signed out: this account was signed in on another device.");
    // What an online sign-in asks when this counter's file of the shop is damaged.
    static inline const QString kRestoreOfferTitle = QStringLiteral("The shop's file is damaged");
    static inline const QString kRestoreOffer = QStringLiteral(
        "The shop's database file on this counter is damaged, so nothing more is written into it. Restore the "
        "shop from the cloud into a new file? The damaged file is kept beside it, renamed with today's date.");

    explicit AuthService(Dependencies deps);
    ~AuthService() override;

    // ---- sign-in ----
    // Cloud first; offline against the stored users only when the cloud did not answer. Never throws.
    LoginResult login(const QString& username, const QString& password);
    // The cloud sign-in alone. Never throws.
    LoginResult loginRemote(const QString& username, const QString& password);
    // Stores a new cloud session (tokens, LAN key, the vendor's database, the user, the shop
    // profile) and gives the now current user. Throws when no vendor database could be opened.
    User saveAuthData(const QString& password, const std::optional<QString>& refreshToken,
                      const std::optional<QString>& syncSecret, const QString& accessToken, const QJsonObject& user);
    // Has the cloud e-mail a code that moves the account's session to this terminal. Throws
    // AppException with the text to show.
    OtpSendResult requestSessionUnlock(const QString& credential);
    // Signs in with that code. Never throws.
    LoginResult loginWithUnlock(const QString& password, const QString& otp, const QString& unlockSessionId,
                                const QString& username);
    // After a cloud sign-in or an unlock sign-in answered with `restoreOffered` (the shop's file
    // here is damaged, nothing was stored): accepting sets the damaged file aside, makes a new one
    // and completes that sign-in into it, so the sign-in's restore fills it from the cloud;
    // declining forgets the answer and the file stays refused. Never throws.
    LoginResult acceptRestoreOffer();
    void declineRestoreOffer();

    // The stored form of a local password: bcrypt, cost 10, "$2b$".
    static QString hashPassword(const QString& password);
    // Whether `password` matches a stored hash: bcrypt ("$2a$"/"$2b$"), or the SHA-256 hex form of
    // rows written before bcrypt (`legacy` is then set, and the caller replaces it).
    static bool verifyPassword(const QString& password, const QString& storedHash, bool* legacy = nullptr);
    // Lower-case hex SHA-256 of the UTF-8 bytes: the old stored form, accepted once.
    static QString sha256Hex(const QString& password);
    // Whether a stored hash is one this counter can check a password against (bcrypt or the old
    // SHA-256 form); a user restored from the cloud who never signed in here has none.
    static bool canVerifyHere(const QString& storedHash);
    // The offline refusal of a user whose password this counter cannot check, naming the id typed.
    static QString notSignedInHereYet(const QString& typedId);

    // ---- the session ----
    // Start-up restore: moves tokens left in the preferences, restores the LAN key and the signed-in
    // user. Never throws.
    void initialize();
    std::optional<QString> getAuthToken();
    // Obtains and stores a new token pair; false when there is no refresh token or the cloud
    // refuses. Never signs out by itself.
    bool refreshToken();
    // The same, telling a refusal from a refresh that got no answer.
    RefreshOutcome refreshTokenOutcome();
    // Ends the session. Never throws.
    void logout();
    // Why the last session ended when the user did not end it (kSignedInElsewhere), for the sign-in
    // screen; empty otherwise, and again once anyone signs in or out.
    QString signOutNotice() const;
    // Someone is signed in with a session the cloud accepts (signed in online, its token not
    // refused); false for an offline sign-in and from the moment the cloud refuses the session.
    bool hasCloudSession() const;
    // Tells the cloud that this account has just synced. Never throws.
    void stampCloudSync();
    // The platform's network changed: while signed in, any state but none sends a device ping.
    void connectivityChanged(ConnectivityKind kind);
    // Copies the cloud's shop record into the local database. Never throws.
    void fetchShopProfile(const QString& accessToken);

    std::optional<User> currentUser() const;
    QString currentUserId() const;
    QString currentVendorId() const;
    QString currentUserRole() const;
    QString currentUserName() const;
    bool isLoggedIn() const;
    // False when nobody is signed in; else the signed-in user's permission.
    bool hasPermission(const QString& key) const;
    // The signed-in user is an active, unblocked administrator.
    bool isActiveAdministrator() const;

    // Listeners of the current user; each change is sent to every listener on the thread that made
    // it, with no lock held. Gives an id for unsubscribe, which returns once no other thread is
    // inside that listener: after it, the listener is never called again.
    using UserListener = std::function<void(const std::optional<User>&)>;
    int subscribe(UserListener listener);
    void unsubscribe(int id);

    // Run by sign-out before the session is cleared (the AI services forget their configuration).
    void addSignOutHook(std::function<void()> hook);
    // What a restore after damage carries from the damaged file into the new one (the sync
    // engine's part, given once it is made): `read` reads the open damaged file's rows not yet
    // uploaded, as a user of `role` may send them, and gives the offer's sentence on them; `kept` is
    // told where the file was set aside and gives what the screen says of the rows left there.
    struct UnsentCarry {
        std::function<QString(const QString& role)> read;
        std::function<QString(const QString& keptPath)> kept;
    };
    void setUnsentCarry(UnsentCarry carry);
    void setSyncGateway(SyncGateway* sync);
    SyncGateway* syncGateway() const;

    // The access token and its shared refresh, for the other cloud clients that send the token.
    SessionTokens& sessionTokens() { return *m_tokens; }
    // The session's client (cloud API base + /api/v1/auth/), shared by the account calls and the
    // user administration.
    const CloudHttpClient& sessionClient() const { return *m_session; }
    // Pushes the stored user through the sync engine; without one the row waits for the next
    // backup. Failures of the push are thrown.
    void pushUser(const QString& userId);
    // Tells the peers to pull (through the sync engine, when there is one). `tag` marks the log line.
    void nudgePeers(const char* tag);
    const CloudSettings& cloudSettings() const { return m_deps.cloud; }

    // The sign-out the expiry timer will start, in ms from when it was armed; none when no timer is
    // armed.
    std::optional<qint64> scheduledLogoutInMs() const;
    // Waits for the work this service started without waiting (pings, sign-outs).
    void waitForBackgroundWork();

    // Internal steps, public for the state holders and tests.
    void setCurrentUser(const std::optional<User>& user);
    void scheduleLogout(const QString& accessToken);
    void sendPing();
    bool isPingSubscribed() const;

private:
    LoginResult offlineLogin(const QString& username, const QString& password);
    // The user is now signed in on this terminal: the session record, the current user, the
    // preference; `withCloud` for a session the cloud granted.
    void recordSession(const User& user, bool withCloud);
    // The cloud refused the session (another device holds the account now): signed out as a
    // sign-out does, at once or in the background, once however many calls met the refusal,
    // leaving kSignedInElsewhere for the sign-in screen. Unsent changes stay queued in the shop's
    // file for the next sign-in.
    void endRefusedSession(bool now);
    // The sign-out itself, leaving `notice` for the sign-in screen.
    void endSession(const QString& notice);
    // The shop's LAN key kept on this counter, put in effect for a user of that shop about to be
    // signed in; a key of another shop is deleted.
    void takeStoredLanKeyFor(const User& user);
    void forgetLanKey();
    int countFailedAttempt();
    std::optional<QDateTime> lockoutUntil();
    void clearLockout();
    void cancelLogoutTimer();
    void startInBackground(std::function<void()> work);

    // A cloud sign-in held back by a damaged shop file until the user answers the restore offer.
    struct HeldSignIn {
        QString password;
        std::optional<QString> refreshToken;
        std::optional<QString> syncSecret;
        QString accessToken;
        QJsonObject user;
    };
    LoginResult completeSignIn(const HeldSignIn& answer);
    // Opens the answer's shop; when its file is damaged, holds the answer for the restore offer
    // and says so.
    bool offerRestoreIfDamaged(HeldSignIn& held, QString* carried);
    // The sign-in the server answered: completed, or held for the restore offer when the shop's
    // file is damaged.
    LoginResult completeOrOfferRestore(HeldSignIn& held);

    Dependencies m_deps;
    std::optional<HeldSignIn> m_heldSignIn; // under m_mutex
    std::unique_ptr<SessionTokens> m_tokens;
    std::unique_ptr<CloudHttpClient> m_session;

    mutable QMutex m_mutex;
    std::optional<User> m_currentUser;
    bool m_cloudSession = false;
    bool m_endingRefused = false;
    QString m_signOutNotice;
    bool m_pingSubscribed = false;
    std::optional<QDateTime> m_tokenExpiry;
    std::optional<qint64> m_logoutInMs;
    // The failed tries and the lock, also kept here: a secure store that refuses them must not
    // lift the lockout.
    qint64 m_failedAttempts = 0;
    std::optional<QDateTime> m_lockedUntil;
    // A listener and the threads inside it now (under m_mutex).
    struct Listener {
        UserListener call;
        std::vector<Qt::HANDLE> callers;
        bool removed = false;
    };
    std::map<int, std::shared_ptr<Listener>> m_listeners;
    QWaitCondition m_listenerLeft;
    int m_nextListenerId = 1;
    std::vector<std::function<void()>> m_signOutHooks;
    UnsentCarry m_unsentCarry;

    QTimer* m_expiryTimer;
    QThreadPool m_background;
};
