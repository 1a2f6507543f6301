#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "utils/http_failure.h"
#include "utils/ordered_json.h"

class QIODevice;
class QObject;
class Preferences;
class SecurityUtils;
class SystemTime;
class CloudHttpClient;

// Time limits of one request, in milliseconds; none means no limit. Connect covers reaching the
// server, send the writing of the request, receive the longest silence while the answer arrives,
// total the whole call however the server paces it.
struct HttpTimeouts {
    std::optional<int> connectMs;
    std::optional<int> sendMs;
    std::optional<int> receiveMs;
    std::optional<int> totalMs;
};

// Lets another thread stop a request in flight; the call then fails with kind Cancelled.
class HttpCancelToken {
public:
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

private:
    friend class CloudHttpClient;
    // Polled by the exchange in flight, which then stops.
    std::atomic<bool> m_cancelled{false};
};

struct HttpRequest {
    QByteArray method = "GET";
    // Relative to the client's base address, without a leading "/" (e.g. "users/ADM-1").
    QString path;
    // The path is already percent-encoded: a segment that holds "/" travels as "%2F" and is
    // signed as its decoded text.
    bool pathEncoded = false;
    QList<QPair<QString, QString>> query;
    // Sent as JSON; a body of kind String is sent (and signed) as that text, unchanged.
    std::optional<OrderedJson> body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Limits of this request; an unset one takes the client's.
    HttpTimeouts timeouts;
    // Set on a replay and on calls whose 401 is an answer: such a request is never refreshed.
    bool isRetry = false;
    std::shared_ptr<HttpCancelToken> cancel;

    static HttpRequest get(QString path);
    static HttpRequest post(QString path, std::optional<OrderedJson> body = std::nullopt);
    static HttpRequest put(QString path, std::optional<OrderedJson> body = std::nullopt);
    static HttpRequest del(QString path);

    // Replaces every header of that name (compared without case).
    void setHeader(const QByteArray& name, const QByteArray& value);
    std::optional<QByteArray> header(const QByteArray& name) const;
    // "Authorization: Bearer <token>".
    void setBearer(const QString& token);
    // The bearer token the request carries, if any.
    std::optional<QString> bearer() const;
    // The last segment of the path, or none when the path has none.
    std::optional<QString> lastPathSegment() const;
};

// Hooks of a client, run on every request in the order they were given. A failure hook may answer
// in place of the failure (a replay through the same client) or rethrow another failure.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual void onRequest(HttpRequest&) {}
    virtual void onResponse(const HttpRequest&, const HttpResponse&) {}
    virtual std::optional<HttpResponse> onFailure(HttpRequest&, const HttpFailure&, const CloudHttpClient&) {
        return std::nullopt;
    }
};

struct HttpClientOptions {
    // The largest answer body kept in memory (a JSON answer); a larger one fails the call.
    static constexpr qint64 kDefaultMaxBodyBytes = 32LL * 1024 * 1024;

    // Scheme, host and base path; request paths are resolved under it.
    QUrl baseUrl;
    HttpTimeouts timeouts;
    QList<QPair<QByteArray, QByteArray>> defaultHeaders;
    // Off for every call that carries a password, code, token or signature: a redirect would send
    // them to wherever it points, so it is an answer (a failure) instead. When on, only redirects
    // that are not less secure are followed.
    bool followRedirects = false;
    // Answers written to a sink (downloads) are bounded by their caller instead.
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;
    // The program's close (CloudSettings::closing): once set, a call in flight ends as cancelled
    // and every later one fails so at once, nothing sent.
    std::shared_ptr<const std::atomic<bool>> closing;
};

// A blocking HTTP/1.1 client. Each call opens a connection of its own (TLS for https) and runs a
// local event loop until the whole answer, a time-out or a cancellation; it must not be called on
// the GUI thread. Safe to use from several threads at once.
class CloudHttpClient {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    CloudHttpClient(HttpClientOptions options, std::vector<std::shared_ptr<HttpInterceptor>> interceptors = {});

    // The answer of a 2xx status; any other outcome throws HttpFailure (after the failure hooks).
    HttpResponse send(HttpRequest request) const;
    // The same, writing the body into `sink` as it arrives (rawBody stays empty); `progress` gets
    // the bytes so far and the total (-1 when unknown).
    HttpResponse download(HttpRequest request, QIODevice& sink, const Progress& progress = {}) const;

    const HttpClientOptions& options() const { return m_options; }

private:
    HttpResponse run(HttpRequest& request, QIODevice* sink, const Progress& progress) const;
    HttpResponse transport(const HttpRequest& request, QIODevice* sink, const Progress& progress) const;

    HttpClientOptions m_options;
    std::vector<std::shared_ptr<HttpInterceptor>> m_interceptors;
};

// What a token refresh came to. Refused: the cloud answered no (or there was nothing to refresh
// with), so the session is over. Unreachable: no answer came (a time-out, no connection, an answer
// cut short), so the session is kept and the calls waiting on the refresh fail with that failure.
struct RefreshOutcome {
    enum class Result { Refreshed, Refused, Unreachable };
    Result result = Result::Refused;
    std::optional<HttpFailure> failure;

    static RefreshOutcome refreshed() { return {Result::Refreshed, std::nullopt}; }
    static RefreshOutcome refused() { return {Result::Refused, std::nullopt}; }
    static RefreshOutcome unreachable(HttpFailure failure) { return {Result::Unreachable, std::move(failure)}; }
    // A failed refresh call: unreachable when the server gave no answer, else refused.
    static RefreshOutcome ofFailure(const HttpFailure& failure) {
        return failure.response() ? refused() : unreachable(failure);
    }
};

// The access token of the session and its refresh, shared by every client that sends the token.
// Concurrent 401s share one refresh: a caller that finds a refresh running waits for its outcome,
// and one whose token has already been replaced by a refresh replays with the new token at once.
class SessionTokens {
public:
    using TokenReader = std::function<std::optional<QString>()>;
    // Obtains and stores a new token pair. Called by one thread at a time.
    using Refresher = std::function<RefreshOutcome()>;

    SessionTokens(TokenReader readToken, Refresher refresh);

    std::optional<QString> accessToken() const;
    // After a 401 to a request that carried `tokenUsed`: Refreshed when a token newer than it is
    // stored. When the cloud refuses the refresh of the token the session holds now, the
    // session-refused handler runs once for it, whichever client's call met the 401.
    RefreshOutcome refreshAfterUnauthorized(const std::optional<QString>& tokenUsed);
    // What ends a session the cloud no longer accepts (the session's sign-out).
    void setOnSessionRefused(std::function<void()> handler);

private:
    TokenReader m_readToken;
    Refresher m_refresh;
    std::function<void()> m_onSessionRefused;
    QMutex m_mutex;
    QWaitCondition m_done;
    bool m_running = false;
    quint64 m_generation = 0;
    RefreshOutcome m_lastOutcome;
};

// Adds X-App-Fingerprint. Session: GET/DELETE sign the last path segment (as data and fallback),
// other methods the body. Refresh: the body, "refresh" as fallback. Bearer: first sets the stored
// access token as bearer when there is one, then signs the body with the last path segment as
// fallback for GET.
class SignatureInterceptor : public HttpInterceptor {
public:
    enum class Mode { Session, Refresh, Bearer };
    SignatureInterceptor(const SecurityUtils& security, Mode mode, SessionTokens* tokens = nullptr);
    void onRequest(HttpRequest& request) override;

private:
    const SecurityUtils& m_security;
    Mode m_mode;
    SessionTokens* m_tokens;
};

// Feeds the Date header of every successful answer to the server-corrected clock. A time before
// 2024 or after 2100 is no clock's reading: it is logged and ignored.
class ServerTimeInterceptor : public HttpInterceptor {
public:
    explicit ServerTimeInterceptor(SystemTime& systemTime);
    // Whether a server time may correct the clock.
    static bool plausible(const QDateTime& serverTime);
    void onResponse(const HttpRequest& request, const HttpResponse& response) override;

private:
    SystemTime& m_systemTime;
};

// On a 401 to a request that may be refreshed: refresh once (shared, see SessionTokens), then
// replay the request through the same client with the new token and answer with the replay's
// outcome. When the cloud refuses the refresh, `onRefreshFailed` runs (the session client signs
// out there) and the 401 goes to the caller; when the refresh got no answer, the caller gets that
// network failure and the session stays. Requests with isRetry set, and requests to `answerOnlyPaths`
// (sign-in and the other calls made without a session), are never refreshed.
class RefreshAndReplayInterceptor : public HttpInterceptor {
public:
    RefreshAndReplayInterceptor(SessionTokens& tokens, QString logTag, std::function<void()> onRefreshFailed = {},
                                QStringList answerOnlyPaths = {});
    std::optional<HttpResponse> onFailure(HttpRequest& request, const HttpFailure& failure,
                                          const CloudHttpClient& client) override;

private:
    SessionTokens& m_tokens;
    QString m_logTag;
    std::function<void()> m_onRefreshFailed;
    QStringList m_answerOnlyPaths;
};

// Where the cloud and the download site are, and how long a call to them may take. Both are settings; the values below are defaults.
struct CloudSettings {
    static inline const QString kApiBaseKey = QStringLiteral("cloud_api_base");
    static inline const QString kDownloadBaseKey = QStringLiteral("download_site_base");
    static inline const QString kDefaultApiBase = QStringLiteral("https://api.norvel.cloud");
    static inline const QString kDefaultDownloadBase = QStringLiteral("https://downloads.norvel.cloud");
    static inline const QString kPincodeBaseKey = QStringLiteral("pincode_service_base");
    static inline const QString kDefaultPincodeBase = QStringLiteral("https://pincode.norvel.cloud");
    // The generative-AI service the scanners send their photos to.
    static inline const QString kAiServiceBaseKey = QStringLiteral("ai_service_base");
    static inline const QString kDefaultAiServiceBase = QStringLiteral("https://ai.norvel.cloud");

    QUrl apiBase = QUrl(kDefaultApiBase);
    QUrl downloadBase = QUrl(kDefaultDownloadBase);
    // The pincode web service (district and state of a postal code).
    QUrl pincodeBase = QUrl(kDefaultPincodeBase);
    QUrl aiServiceBase = QUrl(kDefaultAiServiceBase);
    // The longest a whole cloud call may take, however the server paces its answer.
    int callLimitMs = 30000;
    // Set by the context when the program closes; every client made from these settings shares it
    // (HttpClientOptions::closing), so no cloud call holds the close.
    std::shared_ptr<std::atomic<bool>> closing;

    // The preferences' values where present and acceptable (see checkedAddress), else the defaults;
    // a refused value is logged.
    static CloudSettings fromPreferences(const Preferences& preferences);
    // A cloud or download address as every source of it must give it: https, or plain http only to
    // this machine (a stand-in), since passwords and tokens travel to it. None, with the reason in
    // `error`, for anything else.
    static std::optional<QUrl> checkedAddress(const QString& text, QString* error = nullptr);
};

// The cloud clients of the session, built as they must be configured.
namespace CloudClients {
// Session-client paths whose 401 is an answer, never an expired session.
QStringList answerOnlyPaths();

// cloud API base + /api/v1/auth/; 15 s connect and receive; JSON headers; session signature,
// server time, refresh-and-replay with `onRefreshFailed` (sign-out, started without waiting).
std::unique_ptr<CloudHttpClient> session(const CloudSettings& settings, const SecurityUtils& security,
                                         SystemTime& systemTime, SessionTokens& tokens,
                                         std::function<void()> onRefreshFailed);
// cloud API base + /api/v1/auth/; 15 s connect and receive; refresh signature only. One per refresh.
std::unique_ptr<CloudHttpClient> refresh(const CloudSettings& settings, const SecurityUtils& security);
// cloud API base + /api/v1/sync/; 10 s connect, 15 s receive; bearer signature.
std::unique_ptr<CloudHttpClient> directive(const CloudSettings& settings, const SecurityUtils& security,
                                           SessionTokens& tokens);
// cloud API base + /api/v1/auth/; 15 s connect and receive; bearer signature; refresh-and-replay
// without sign-out; no server time.
std::unique_ptr<CloudHttpClient> shopProfile(const CloudSettings& settings, const SecurityUtils& security,
                                             SessionTokens& tokens);
// `base` + `path` as a base address ending in "/".
QUrl under(const QUrl& base, const QString& path, QUrl::ParsingMode mode = QUrl::DecodedMode);
} // namespace CloudClients
