#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class EventThread;
class QAbstractHttpServer;
class QHttpServerRequest;

namespace standin {
struct Answer;
struct State;
} // namespace standin

// A stand-in of the cloud on 127.0.0.1 with a port the system chooses: sign-in, refresh, sign-out,
// ping and sync stamp, single-device sessions with unlock codes, one-time codes, registration,
// password reset, users, the shop profile, directives, the version policy and the installer. State
// is in memory. It checks every request's X-App-Fingerprint and, where a session is needed, the
// bearer token, as the cloud does. Overrides make it misbehave: canned statuses and headers, late,
// trickled or cut-short answers, any Date. It serves from a thread of its own, so callers may block on it;
// every method here is safe from any thread.
class CloudStandinServer {
public:
    struct Options {
        // The signing key shared with the terminals; the build's default when none.
        std::optional<QString> signingKey;
        qint64 accessTokenLifetimeSecs = 3600;
        bool checkSignatures = true;
    };

    struct User {
        QString userId;
        QString password;
        QString vendorId;
        QString role = QStringLiteral("ADMIN"); // upper case, as the cloud keeps it
        QString fullName;
        std::optional<QString> phone;
        std::optional<QString> email;
        bool isActive = true;
        bool isBlocked = false;
        bool emailVerified = true;
        QStringList permissions;
        // employeeId, panNo, aadharNo, location, landmark, pincode, district, state, bankName,
        // accountHolderName, accountNo, ifscCode as they were sent.
        QJsonObject details;
        bool deleted = false;
    };

    // The device that holds a user's session.
    struct Session {
        QString sessionId;
        QString deviceId;
        QString deviceName;
        QString deviceModel;
        QString deviceOs;
        QDateTime lastSeenAt;
        std::optional<QDateTime> lastCloudSyncedAt;
    };

    // A canned answer for one method and path, used in place of the route.
    struct Override {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        // The Date header to send; none sends the server's own.
        std::optional<QByteArray> date;
        bool omitDate = false;
        int delayMs = 0;
        // How many requests it answers; -1 for all.
        int times = -1;
        // Answer through the route after the delay (and with the Date above) instead of `status`/`body`.
        bool passThrough = false;
        // Sent besides the usual ones (a Location for a redirect, say).
        QList<QPair<QByteArray, QByteArray>> headers;
        // Announces this Content-Length, sends what the body holds and closes the connection: an
        // answer cut short when it is larger than the body.
        std::optional<qint64> announcedLength;
        // Sends the body this many bytes at a time, one piece every `trickleIntervalMs`.
        int trickleBytes = 0;
        int trickleIntervalMs = 0;
        // Sends the first half of the body chunked, without the terminating chunk, and closes the
        // connection.
        bool cutChunked = false;
        // Sends the body chunked and closes the connection after this many of its bytes, before the
        // terminating chunk (all of them: every byte but the end of the answer).
        std::optional<qsizetype> chunkedCutAt;
    };

    struct RecordedRequest {
        QByteArray method;
        QString path;
        QString query;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int status = 0;
        // The path as it travelled, percent-encoding kept.
        QString encodedPath;
    };

    // A code the cloud "e-mailed".
    struct SentCode {
        QString purpose;
        QString sessionId;
        QString code;
        QString address;
        QString userId;
        // The address as the answer shows it.
        QString maskedAddress;
    };
    // Told of each code as it is "e-mailed", after the request's state is updated, on the server's
    // thread and outside its lock.
    using CodeListener = std::function<void(const SentCode&)>;

    struct Directive {
        qint64 id = 0;
        QJsonValue idValue = QJsonValue(QJsonValue::Undefined); // sent in place of `id` when set
        QString title;
        QString body;
        bool withTitle = true;
    };

    struct Demo {
        QString vendorId;
        QString userId;
        QString password;
        QString email;
        // A second sign-in of the same shop, so two counters can be tried side by side.
        QString cashierId;
        QString cashierPassword;
    };

    explicit CloudStandinServer(Options options);
    CloudStandinServer();
    ~CloudStandinServer();
    CloudStandinServer(const CloudStandinServer&) = delete;
    CloudStandinServer& operator=(const CloudStandinServer&) = delete;

    // Listens on 127.0.0.1; returns the port (0 when it could not listen).
    quint16 start();
    quint16 port() const;
    // http://127.0.0.1:<port>, the cloud API base and download site base of the terminals under test.
    QUrl baseUrl() const;

    // State.
    void addShop(const QString& vendorId, const QJsonObject& profile, const QString& syncSecret);
    void addUser(const User& user);
    std::optional<User> user(const QString& userId) const;
    QList<User> users() const;
    QJsonObject shop(const QString& vendorId) const;
    std::optional<Session> session(const QString& userId) const;
    // One shop "DEMO Store" with its administrator.
    Demo seedDemo();

    // Tokens, minted as the routes mint them.
    QString issueAccessToken(const QString& userId, const QString& deviceId, qint64 lifetimeSecs);
    QString issueRefreshToken(const QString& userId, const QString& deviceId);
    // Every access token issued so far is refused from now on (as after a key rotation).
    void revokeAccessTokens();

    // Control.
    void setOverride(const QByteArray& method, const QString& path, const Override& answer);
    void clearOverrides();
    // The server's own clock, as an offset to this machine's, used for the Date header and expiry.
    void setClockOffsetMs(qint64 offsetMs);
    void addDirective(const Directive& directive);
    QJsonArray acknowledgedDirectives() const;
    void setVersionPolicy(const QJsonObject& policy);
    // Serves `bytes` as the installer; the policy's installerSize and installerSha256 follow it
    // unless `describeInPolicy` is false.
    void setInstaller(const QByteArray& bytes, bool describeInPolicy = true);

    // The pincode service answers `answer` for `pincode` from now on ("district" and "state", or
    // anything else a test needs); an empty object forgets the pincode.
    void setPincodeAnswer(const QString& pincode, const QJsonObject& answer);

    // The sync store: "backup" answers `key` of `category` as rejected from now on.
    void rejectOnBackup(const QString& category, const QString& key);
    // The record of that vendor, category and key as last backed up, or none.
    std::optional<QJsonObject> backedUpRecord(const QString& vendorId, const QString& category,
                                              const QString& key) const;
    // How many records of the vendor the store holds.
    int backedUpCount(const QString& vendorId) const;
    // The owner renames a category of the shop's own taxonomy from another device: every stored
    // copy of that vendor named `from` takes the name `to` and a newer time, and the next restore
    // hands it out again. Returns how many copies changed.
    int renameShopCategory(const QString& vendorId, const QString& from, const QString& to);
    // The chat relay: `message` (a chat message object, whatever vendor it names) is handed out by
    // the next polls of the terminals of `vendorId`, as if one of its counters had uploaded it.
    void relayChatMessage(const QString& vendorId, const QJsonObject& message);
    // A text message of that user (of the user's shop; a fresh id, the server's time, seen by its
    // sender) relayed as above; gives the message, or an empty object for an unknown user.
    QJsonObject relayChatText(const QString& userId, const QString& text);

    // The cloud's global taxonomy (the same for every shop). The demo seeds a small tree: three
    // categories, each with sub-categories, product types and an attribute definition.
    enum class TaxonomyLevel { Category, SubCategory, ProductType, AttributeDefinition };
    // Puts one node as the cloud sends it (by its "id", replacing one of that id); a node without
    // "lastModifiedAt" is stamped with the server's time.
    void putTaxonomyNode(TaxonomyLevel level, const QJsonObject& node);
    void seedTaxonomy();
    // An edit in the cloud: every global category named `from` takes the name `to` and the server's
    // time, so that the next "sync" hands it out. Returns how many changed.
    int renameTaxonomyCategory(const QString& from, const QString& to);

    // ---- The AI endpoints ("ai/config", "ai/usage") and the model service on the same server ----
    enum class AiScanKind { SaleList, ProductLabel, PurchaseBill };
    // The service key "ai/config" hands out, sealed for the caller's shop; the model service
    // refuses every request that does not carry it.
    static inline const QString kAiServiceKey = QStringLiteral("standin-ai-key-4f1c88d20b7e");
    // How the model answers one kind of scan; the default is the reading of the sample photo.
    struct AiReply {
        // The reply text in place of the sample's reading.
        std::optional<QString> text;
        int status = 200;
        int delayMs = 0;
        // The text comes wrapped in a code fence ("```json" line, the text, "```" line).
        bool fenced = false;
    };
    void setAiReply(AiScanKind kind, const AiReply& reply);
    // What "ai/config" answers: `model` (no "model" key when none) and, unless `withKey` is false,
    // the sealed key.
    void setAiConfig(std::optional<QString> model, bool withKey = true);
    // The next calls of "ai/usage" answer these statuses in turn (a 2xx counts the use); then 200.
    void setAiUsageStatuses(const QList<int>& statuses);
    // The uses "ai/usage" has counted for the shop.
    int aiUsageCount(const QString& vendorId) const;
    // The reading of a sample photo (tests/support/ai_samples), as the model's reply text.
    static QString aiSampleReading(AiScanKind kind);

    // ---- Support tickets ("support/tickets" under the sync API; support_routes.cpp) ----
    // Puts a ticket of `vendorId` as the cloud keeps it: `fields` over the defaults of a new open
    // ticket (its id minted when it names none, its times the server's now). Returns its id.
    QString addSupportTicket(const QString& vendorId, const QJsonObject& fields, const QJsonArray& messages = {});
    // The support team answers: a message of sender type "SUPPORT" ends the thread. False when
    // there is no such ticket.
    bool addSupportReply(const QString& ticketId, const QString& text,
                         const std::optional<QString>& senderName = QStringLiteral("Support Team"));
    // The support team moves the ticket to `status` ("OPEN", "IN_PROGRESS", "RESOLVED", "CLOSED")
    // and, when given, sets its note to the shop. False when there is no such ticket.
    bool setSupportTicketStatus(const QString& ticketId, const QString& status,
                                const std::optional<QString>& adminNote = std::nullopt);
    // The ticket and its thread as the detail call answers them, or none.
    std::optional<QJsonObject> supportTicket(const QString& ticketId) const;
    // The vendor's tickets, newest first.
    QJsonArray supportTickets(const QString& vendorId) const;
    // The next `times` ticket calls are answered 401, as to an expired token.
    void refuseSupportCalls(int times = 1);
    // A line of the program's standard input about tickets ("ticket-reply ID TEXT",
    // "ticket-status ID STATUS [NOTE]"): true when it was one, with what happened in `report`.
    bool supportCommand(const QString& line, QString* report);

    // Observation.
    QList<RecordedRequest> requests() const;
    int requestCount(const QByteArray& method, const QString& path) const;
    void clearRequests();
    QList<SentCode> sentCodes() const;
    // The shop's mailbox: `listener` hears of every code sent from now on.
    void setCodeListener(CodeListener listener);
    std::optional<SentCode> lastCode(const QString& purpose) const;

private:
    standin::Answer handle(const QHttpServerRequest& request);
    // The answer, with the server's lock held.
    standin::Answer answerLocked(const QHttpServerRequest& request);
    standin::Answer route(const QByteArray& method, const QString& path, const QHttpServerRequest& request);
    bool signatureValid(const QByteArray& method, const QString& path, const QString& encodedPath,
                        const QByteArray& body, const QByteArray& signature) const;
    QDateTime serverNow() const;

    Options m_options;
    QString m_signingKey;
    std::unique_ptr<standin::State> m_state;
    CodeListener m_codeListener;
    mutable QMutex m_mutex;
    // Joined whole when the stand-in goes: no part of it outlives its owner.
    std::unique_ptr<EventThread> m_thread;
    QAbstractHttpServer* m_server = nullptr; // lives on m_thread, owned by its context
    quint16 m_port = 0;
};
