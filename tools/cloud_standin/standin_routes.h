#pragma once

// The stand-in cloud's state and its route families; private to the stand-in. Each API family
// answers its own paths in a file of its own (auth_routes.cpp, user_routes.cpp, ...); a family
// that is added later gets its file, a declaration below and a line in the family table of
// cloud_standin_server.cpp.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "cloud_standin_server.h"

class QHttpServerRequest;

namespace standin {

inline const QString kAuthPrefix = QStringLiteral("/api/v1/auth/");
inline const QString kSyncPrefix = QStringLiteral("/api/v1/sync/");
inline const QString kDownloadsPrefix = QStringLiteral("/downloads/");
inline const QString kInstallerPath = QStringLiteral("/downloads/quarno-shop-windows-setup.exe");
inline const QString kPolicyPath = QStringLiteral("/downloads/version.json");
inline const QString kPincodePrefix = QStringLiteral("/pincode/");
inline const QString kTaxonomyPrefix = QStringLiteral("/api/v1/taxonomy/");

QByteArray base64Url(const QByteArray& bytes);
QString randomDigits(int count);
QString randomToken();
QByteArray httpDate(const QDateTime& time);
QJsonValue textOrNull(const std::optional<QString>& text);
std::optional<QString> optionalText(const QJsonObject& body, const QString& key);
// Where the backup store keeps a vendor's record of a category.
QString syncStoreKey(const QString& vendorId, const QString& category, const QString& key);

extern const QStringList kUserDetailKeys;
extern const QStringList kShopKeys;

// One answer: a status, a body, and how it is sent.
struct Answer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::optional<QByteArray> date;
    bool omitDate = false;
    int delayMs = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<qint64> announcedLength;
    int trickleBytes = 0;
    int trickleIntervalMs = 0;
    bool cutChunked = false;
    std::optional<qsizetype> chunkedCutAt;

    static Answer bytes(int status, QByteArray body, QByteArray contentType = "application/json");
    static Answer json(int status, const QJsonObject& object);
    static Answer message(int status, const QString& text);
};

// Everything the stand-in keeps in memory. Guarded by the server's mutex.
struct State {
    using User = CloudStandinServer::User;
    using Session = CloudStandinServer::Session;

    struct Shop {
        QJsonObject profile;
        QString syncSecret;
    };
    struct CodeSession {
        CloudStandinServer::SentCode sent;
        QDateTime expiresAt;
        bool used = false;
        QString email; // REGISTRATION
    };
    struct ProofToken {
        QString purpose;
        QString userId;
        QString email;
    };
    struct RefreshGrant {
        QString userId;
        QString sessionId;
    };
    struct DirectiveEntry {
        CloudStandinServer::Directive directive;
        QSet<QString> acknowledgedBy;
    };

    QByteArray tokenSecret;
    QHash<QString, Shop> shops;
    QHash<QString, User> users;
    QHash<QString, Session> sessions; // by user id
    QSet<QString> validAccessTokens;
    QHash<QString, RefreshGrant> refreshTokens;
    QHash<QString, CodeSession> codeSessions;
    QList<CloudStandinServer::SentCode> sentCodes;
    QHash<QString, ProofToken> proofTokens;
    QHash<QString, CloudStandinServer::Override> overrides;
    QList<CloudStandinServer::RecordedRequest> requests;
    QList<DirectiveEntry> directives;
    // What the terminals backed up: each record per vendor, category and key, with the server time
    // it arrived; and the keys of each category that "backup" is told to reject.
    struct SyncRecord {
        QString vendorId;
        QString category;
        QString key;
        QJsonObject record;
        QDateTime arrivedAt;
    };
    QHash<QString, SyncRecord> syncStore;
    QHash<QString, QSet<QString>> rejectOnBackup;
    QJsonArray acknowledged;
    QJsonObject versionPolicy;
    // The pincode service's answers, by pincode.
    QHash<QString, QJsonObject> pincodes{
        {QStringLiteral("560001"), QJsonObject{{QStringLiteral("district"), QStringLiteral("Bengaluru Urban")},
                                               {QStringLiteral("state"), QStringLiteral("Karnataka")}}},
        {QStringLiteral("110001"), QJsonObject{{QStringLiteral("district"), QStringLiteral("New Delhi")},
                                               {QStringLiteral("state"), QStringLiteral("Delhi")}}},
    };
    std::optional<QByteArray> installer;
    // The global taxonomy by level (CloudStandinServer::TaxonomyLevel), each node by its id.
    QMap<qint64, QJsonObject> taxonomy[4];
    // The AI endpoints and the model service.
    struct Ai {
        std::optional<QString> model = QStringLiteral("gemini-2.5-flash");
        bool withKey = true;
        QHash<int, CloudStandinServer::AiReply> replies; // by CloudStandinServer::AiScanKind
        QHash<QString, int> usage;                        // by vendor id
        QList<int> usageStatuses;                         // the next usage calls' answers
    } ai;
    // The shops' support tickets (support_routes.cpp): each with its thread, listed newest first.
    struct SupportTicket {
        QJsonObject ticket;
        QJsonArray messages;
    };
    struct Support {
        QHash<QString, SupportTicket> tickets; // by ticket id
        QStringList order;                     // ticket ids, oldest first
        int ticketCounter = 0;
        int messageCounter = 0;
        int refuseNext = 0; // the next ticket calls answered 401
    } support;
    qint64 clockOffsetMs = 0;
    int userCounter = 0;
    int vendorCounter = 0;

    // The server's own clock.
    QDateTime now() const;
    // Tokens as the routes mint them; an account's session is opened on first use.
    QString mintAccess(const QString& userId, const QString& deviceId, qint64 lifetimeSecs);
    QString mintRefresh(const QString& userId, const QString& deviceId);
    // The account of a valid, unexpired bearer token of the account's current session.
    std::optional<QString> authorisedUser(const QHttpServerRequest& request) const;
};

// One request as the route families see it.
struct Exchange {
    Exchange(State& state, const CloudStandinServer::Options& serverOptions, const QHttpServerRequest& req,
             QByteArray requestMethod, QString requestPath)
        : st(state), options(serverOptions), request(req), method(std::move(requestMethod)),
          path(std::move(requestPath)) {}

    State& st;
    const CloudStandinServer::Options& options;
    const QHttpServerRequest& request;
    QByteArray method;
    QString path;
    // The path under "/api/v1/auth/" or "/api/v1/sync/" (empty for others).
    QString tail;
    // The same, percent-encoding kept (a segment may hold "/").
    QString encodedTail;
    bool underAuth = false;
    bool underSync = false;
    QByteArray raw;
    QJsonDocument document;
    QJsonObject body;
    QDateTime now;

    // The signed-in account, looked up once.
    std::optional<QString> signedIn();

private:
    bool m_looked = false;
    std::optional<QString> m_user;
};

// A family answers the requests of its paths and leaves the others (none).
using RouteFamily = std::function<std::optional<Answer>(Exchange&)>;

// Unsigned downloads: the version policy and the installer.
std::optional<Answer> versionRoutes(Exchange& x);
// The pincode service, signed with the application id and the caller's clock; unsigned by the cloud's
// fingerprint.
std::optional<Answer> pincodeRoutes(Exchange& x);
// Sign-in, refresh, one-time codes, registration, password reset, sign-out, ping, sync stamp.
std::optional<Answer> authRoutes(Exchange& x);
// The shop's login users and its profile.
std::optional<Answer> userAndShopRoutes(Exchange& x);
// Directives to terminals.
std::optional<Answer> syncRoutes(Exchange& x);
// "ai/config" and "ai/usage" under the sync API, for a signed-in account.
std::optional<Answer> aiRoutes(Exchange& x);
// The model service: "/v1beta/models/<model>:generateContent?key=...", unsigned, keyed.
std::optional<Answer> aiModelRoutes(Exchange& x);
// The shops' support tickets under "support/tickets", for a signed-in account.
std::optional<Answer> supportRoutes(Exchange& x);
// The global taxonomy: its lists, single nodes, the selected tree, the changes since a time and
// the product-type name check.
std::optional<Answer> taxonomyRoutes(Exchange& x);

} // namespace standin
