/*
 * Sends blocking cloud calls and keeps their session alive. A request passes through the client's
 * request hooks, is turned into an absolute URL, merged headers and time limits, and goes out
 * through httpExchange; the outcome comes back as a 2xx response or as a thrown HttpFailure.
 * Failure hooks may answer in place of such a failure, which is how a 401 leads to a token refresh
 * and a replay. Clients built on one SessionTokens share its mutex-guarded refresh state, so calls
 * refused at the same time wait for a single refresh. The builder functions at the end fix each
 * client's base path, limits and hook order, and leave redirects off.
 */
#include "services/cloud/cloud_http_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QUrlQuery>
#include <algorithm>

#include "utils/http_transport.h"
#include "utils/preferences.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"

namespace {

bool onGuiThread() {
    // Only a GUI application has a thread that must never wait; tests on a plain core application
    // may call from their main thread.
    auto* app = QCoreApplication::instance();
    // The class is looked up by name, so no GUI header is needed here. Without an application
    // object the answer is false and calls are let through.
    return app && app->inherits("QGuiApplication") && QThread::currentThread() == app->thread();
}

// Leaves exactly one header of that name. The new one goes to the end of the list, so a replaced
// header does not keep its old position.
void replaceHeader(QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name, const QByteArray& value) {
    headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append(qMakePair(name, value));
}

std::optional<QByteArray> findHeader(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

QByteArray bodyBytes(const OrderedJson& body) {
    return body.kind() == OrderedJson::Kind::String ? body.toString().toUtf8() : body.toJson();
}

QString timeoutDescription(HttpFailureKind kind) {
    switch (kind) {
    case HttpFailureKind::ConnectionTimeout: return QStringLiteral("The connection to the server timed out.");
    case HttpFailureKind::SendTimeout: return QStringLiteral("Sending the request timed out.");
    // Every kind other than the two above gets the receiving text, so a new time-out kind needs
    // its own case to be described differently.
    default: return QStringLiteral("Receiving the answer timed out.");
    }
}

HttpFailure tooLarge() {
    return HttpFailure(HttpFailureKind::BadResponse,
                       QStringLiteral("The server's answer is larger than this call accepts."));
}

HttpFailure cutShort() {
    return HttpFailure(HttpFailureKind::BadResponse,
                       QStringLiteral("The server's answer ended before its announced length."));
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    // QHostAddress parses literal addresses and looks nothing up, so a host name other than
    // localhost gives a null address and does not count as loopback, whatever it would resolve to.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Not an HTTP answer: without a status nothing came that can be called an answer.
HttpFailure unreadable(HttpFailureKind kind) {
    return HttpFailure(kind, QStringLiteral("The server's answer could not be read."));
}

// Counted per call: hops 0 to 49 may each follow a redirect, and the 51st exchange throws if it is
// answered with yet another one.
constexpr int kMaxRedirects = 50;

// Where a redirect answer sends the request, when it is to be followed: only a whole answer, only
// to http or https, never from https down to http. 303 (and 301 or 302 to a POST) become a GET
// without body; 307 and 308 repeat the request as it was. The bearer token stays with its host.
std::optional<HttpExchangeRequest> redirectTarget(const HttpExchangeRequest& from, const HttpExchangeOutcome& outcome) {
    static const QList<int> redirects{301, 302, 303, 307, 308};
    if (!outcome.complete || !redirects.contains(outcome.status)) return std::nullopt;
    // When the answer carries several Location headers, the last one wins.
    std::optional<QByteArray> location;
    for (const auto& [name, value] : outcome.headers)
        if (name.compare("Location", Qt::CaseInsensitive) == 0) location = value;
    if (!location || location->isEmpty()) return std::nullopt;
    const QUrl target = from.url.resolved(QUrl::fromEncoded(*location));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty()) return std::nullopt;
    // An http target is accepted only when the current hop is http as well; going up from http to
    // https is allowed.
    if (scheme != QStringLiteral("https") && !(scheme == QStringLiteral("http") && from.url.scheme() == scheme))
        return std::nullopt;
    HttpExchangeRequest next = from;
    next.url = target;
    // Only POST changes on 301 and 302: a PUT answered with 302 is repeated as a PUT with its
    // body, while a 303 turns it into a GET.
    const bool toGet =
        outcome.status == 303 || ((outcome.status == 301 || outcome.status == 302) && from.method == "POST");
    if (toGet && from.method != "HEAD") {
        next.method = "GET";
        next.body.reset();
        // Content-Type described the body that was just dropped, so it goes with it.
        next.headers.removeIf([](const auto& h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
    }
    const bool sameOrigin =
        target.scheme() == from.url.scheme() && target.host() == from.url.host() && target.port() == from.url.port();
    if (!sameOrigin)
        next.headers.removeIf([](const auto& h) { return h.first.compare("Authorization", Qt::CaseInsensitive) == 0; });
    return next;
}

} // namespace

// ---- HttpCancelToken ----

void HttpCancelToken::cancel() { m_cancelled.store(true); }

// ---- HttpRequest ----

HttpRequest HttpRequest::get(QString path) {
    HttpRequest r;
    r.method = "GET";
    r.path = std::move(path);
    return r;
}

HttpRequest HttpRequest::post(QString path, std::optional<OrderedJson> body) {
    HttpRequest r;
    r.method = "POST";
    r.path = std::move(path);
    r.body = std::move(body);
    return r;
}

HttpRequest HttpRequest::put(QString path, std::optional<OrderedJson> body) {
    // Built as a POST to share the handling of path and body; only the method differs.
    HttpRequest r = post(std::move(path), std::move(body));
    r.method = "PUT";
    return r;
}

HttpRequest HttpRequest::del(QString path) {
    HttpRequest r;
    r.method = "DELETE";
    r.path = std::move(path);
    return r;
}

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value) { replaceHeader(headers, name, value); }

std::optional<QByteArray> HttpRequest::header(const QByteArray& name) const { return findHeader(headers, name); }

void HttpRequest::setBearer(const QString& token) { setHeader("Authorization", "Bearer " + token.toUtf8()); }

std::optional<QString> HttpRequest::bearer() const {
    const auto value = header("Authorization");
    // The match is case-sensitive and includes the space, hence the 7 characters cut off below. A
    // header of another scheme gives none, as if no token were carried.
    if (!value || !value->startsWith("Bearer ")) return std::nullopt;
    return QString::fromUtf8(value->mid(7));
}

std::optional<QString> HttpRequest::lastPathSegment() const {
    // Splitting comes before decoding, so an encoded slash stays inside its segment: with
    // pathEncoded set, "shops/a%2Fb" gives "a/b", not "b". Empty parts are skipped, so
    // "users/ADM-1/" still gives "ADM-1".
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty()) return std::nullopt;
    if (pathEncoded) return QUrl::fromPercentEncoding(segments.last().toUtf8());
    return segments.last();
}

// ---- CloudHttpClient ----

CloudHttpClient::CloudHttpClient(HttpClientOptions options, std::vector<std::shared_ptr<HttpInterceptor>> interceptors)
    : m_options(std::move(options)), m_interceptors(std::move(interceptors)) {}

// The request is taken by value because the hooks change it (headers, bearer, isRetry); the
// caller's own copy stays as it was.
HttpResponse CloudHttpClient::send(HttpRequest request) const { return run(request, nullptr, {}); }

HttpResponse CloudHttpClient::download(HttpRequest request, QIODevice& sink, const Progress& progress) const {
    return run(request, &sink, progress);
}

// Runs one call with its hooks around it. Since transport throws for every status outside 2xx,
// response hooks see successes only and a 401 reaches the failure hooks.
HttpResponse CloudHttpClient::run(HttpRequest& request, QIODevice* sink, const Progress& progress) const {
    // Outside the try block: what a request hook throws goes straight to the caller and is not
    // offered to the failure hooks.
    for (const auto& interceptor : m_interceptors) interceptor->onRequest(request);
    try {
        HttpResponse response = transport(request, sink, progress);
        for (const auto& interceptor : m_interceptors) interceptor->onResponse(request, response);
        return response;
    } catch (const HttpFailure& failure) {
        // The first hook that returns a response ends the search, and later hooks are not asked. A
        // hook may also throw, and its failure then replaces this one.
        for (const auto& interceptor : m_interceptors)
            if (auto replaced = interceptor->onFailure(request, failure, *this)) return std::move(*replaced);
        // No hook answered, so the original failure goes on unchanged, together with the response
        // it may carry.
        throw;
    }
}

// Makes the exchange itself, without hooks: checks whether the call may start, builds the request,
// follows redirects if allowed, then turns the outcome into a response or a failure.
HttpResponse CloudHttpClient::transport(const HttpRequest& request, QIODevice* sink, const Progress& progress) const {
    if (onGuiThread()) {
        qDebug() << "CloudHttpClient: refused a blocking call on the GUI thread:" << request.method << request.path;
        throw HttpFailure(HttpFailureKind::Unknown, QStringLiteral("A network call was made on the GUI thread."));
    }
    // Checked before anything is built or sent, so a token cancelled in advance, or a program
    // already closing, costs no connection.
    if ((request.cancel && request.cancel->isCancelled()) || (m_options.closing && m_options.closing->load()))
        throw HttpFailure(HttpFailureKind::Cancelled, QStringLiteral("The request was cancelled."));

    QUrl url = CloudClients::under(m_options.baseUrl, request.path,
                                   request.pathEncoded ? QUrl::TolerantMode : QUrl::DecodedMode);
    // under() ends its result with "/", which is right for a base but would change a request's
    // address. For "users/ADM-1" the added slash is taken off again; a path that was given with
    // one keeps it.
    if (url.path().endsWith(QLatin1Char('/')) && !request.path.endsWith(QLatin1Char('/'))) {
        // An encoded path must be read and written back in encoded form. Through the decoded form,
        // "%2F" would become a real "/" and split the segment in two.
        if (request.pathEncoded)
            url.setPath(url.path(QUrl::FullyEncoded).chopped(1), QUrl::TolerantMode);
        else
            url.setPath(url.path().chopped(1), QUrl::DecodedMode);
    }
    if (!request.query.isEmpty()) {
        QUrlQuery query;
        // QUrlQuery takes its items as already encoded text and leaves characters such as "+" as
        // they are. Encoding key and value first keeps them whole: "a&b" travels as "a%26b" and
        // "a+b" as "a%2Bb".
        for (const auto& [key, value] : request.query)
            query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(key)),
                               QString::fromUtf8(QUrl::toPercentEncoding(value)));
        url.setQuery(query);
    }

    HttpExchangeRequest exchange;
    exchange.url = url;
    exchange.method = request.method.toUpper();
    QList<QPair<QByteArray, QByteArray>> headers = m_options.defaultHeaders;
    // The client's defaults come first, so a header of the request replaces the default of the
    // same name instead of being sent beside it.
    for (const auto& [name, value] : request.headers) replaceHeader(headers, name, value);
    if (request.body && !findHeader(headers, "Content-Type"))
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // The framing of the request is the exchange's own.
    headers.removeIf([](const auto& h) {
        for (const char* own : {"Host", "Content-Length", "Transfer-Encoding", "Connection"})
            if (h.first.compare(own, Qt::CaseInsensitive) == 0) return true;
        return false;
    });
    exchange.headers = headers;
    if (request.body) exchange.body = bodyBytes(*request.body);

    // Limits are chosen one by one, not as a set. A request that sets only receiveMs to 60000 on
    // the session client still gets that client's connect limit of 15000 and its total limit.
    const auto pick = [](const std::optional<int>& own, const std::optional<int>& client) {
        return own ? own : client;
    };
    const HttpTimeouts limits{pick(request.timeouts.connectMs, m_options.timeouts.connectMs),
                              pick(request.timeouts.sendMs, m_options.timeouts.sendMs),
                              pick(request.timeouts.receiveMs, m_options.timeouts.receiveMs),
                              pick(request.timeouts.totalMs, m_options.timeouts.totalMs)};
    // Started once, before the first hop, so the total limit spans all redirects of the call.
    QElapsedTimer elapsed;
    elapsed.start();

    HttpExchangeOutcome outcome;
    HttpExchangeHooks hooks;
    hooks.sink = sink;
    hooks.progress = progress;
    // The exchange gets a bare pointer to the flag. The request's shared pointer keeps the token
    // alive until the call returns, and m_options does the same for the closing flag.
    if (request.cancel) hooks.cancelled = &request.cancel->m_cancelled;
    hooks.closing = m_options.closing.get();
    for (int hop = 0;; ++hop) {
        HttpExchangeLimits exchangeLimits{limits.connectMs, limits.sendMs, limits.receiveMs, std::nullopt,
                                          m_options.maxBodyBytes};
        // Each hop gets what is left of the total: with 30000 allowed and 12000 used, the next one
        // has 18000. The floor of 0 keeps an overspent limit from going negative. The other three
        // limits start afresh on each hop.
        if (limits.totalMs) exchangeLimits.totalMs = std::max<qint64>(0, *limits.totalMs - elapsed.elapsed());
        outcome = httpExchange(exchange, exchangeLimits, hooks);
        const auto next = m_options.followRedirects ? redirectTarget(exchange, outcome) : std::nullopt;
        if (!next) break;
        if (hop >= kMaxRedirects)
            throw HttpFailure(HttpFailureKind::Unknown, QStringLiteral("The server redirected too many times."));
        exchange = *next;
    }

    // From here on the order decides which failure is reported. Specific causes are tested before
    // the general "no head" and "not complete" checks, so a time-out that also cut the answer
    // short is reported as a time-out.
    if (outcome.refusedHeader)
        throw HttpFailure(
            HttpFailureKind::Unknown,
            QStringLiteral("A header of the request holds a line break or is malformed; nothing was sent."));
    if (outcome.timedOut) throw HttpFailure(*outcome.timedOut, timeoutDescription(*outcome.timedOut));
    if (outcome.oversized) throw tooLarge();
    if (outcome.sinkFailed)
        throw HttpFailure(HttpFailureKind::Unknown, QStringLiteral("The download could not be written to disk."));
    // The token is read once more, so a cancel that arrives just as the exchange ends still
    // discards the answer.
    if (outcome.cancelled || (request.cancel && request.cancel->isCancelled()))
        throw HttpFailure(HttpFailureKind::Cancelled, QStringLiteral("The request was cancelled."));
    // Without a status line and headers there is no answer at all: bytes that made no sense give
    // kind Unknown, everything else is a connection error with its text and whether the TLS
    // handshake failed.
    if (!outcome.headRead) {
        if (outcome.unreadable) throw unreadable(HttpFailureKind::Unknown);
        throw HttpFailure(HttpFailureKind::ConnectionError, outcome.connectionError, std::nullopt,
                          outcome.tlsHandshakeFailed);
    }
    if (outcome.unreadable) throw unreadable(HttpFailureKind::BadResponse);
    // The status came but the body did not all come: a part of an answer is no answer, whether it
    // fell short of its length, lacked its last chunk or was broken off by the connection.
    if (!outcome.complete) throw cutShort();

    HttpResponse response;
    response.statusCode = outcome.status;
    // Names are stored in lower case, the spelling in which ServerTimeInterceptor asks for "date".
    for (const auto& [name, value] : outcome.headers) response.headers.append(qMakePair(name.toLower(), value));
    response.rawBody = outcome.body;
    if (!outcome.body.isEmpty()) {
        // Parsing is tried whatever the content type says. Text that is not JSON is no failure:
        // body stays unset and the bytes remain in rawBody.
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(outcome.body, &parseError);
        if (parseError.error == QJsonParseError::NoError)
            response.body = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    // Tested only after the response is filled, so the failure carries status, headers and body.
    // RefreshOutcome::ofFailure depends on this to tell a refusal from a server that gave no
    // answer. A redirect that was not followed ends here too.
    if (response.statusCode < 200 || response.statusCode > 299) {
        // Copied first because response is moved from in the same call, where the order in which
        // arguments are evaluated is not fixed.
        const int status = response.statusCode;
        throw HttpFailure(HttpFailureKind::BadResponse,
                          QStringLiteral("The server answered with status %1.").arg(status), std::move(response));
    }
    return response;
}

// ---- SessionTokens ----

SessionTokens::SessionTokens(TokenReader readToken, Refresher refresh)
    : m_readToken(std::move(readToken)), m_refresh(std::move(refresh)) {}

std::optional<QString> SessionTokens::accessToken() const { return m_readToken ? m_readToken() : std::nullopt; }

// Three ways through: wait for a refresh already running, find the token already replaced, or run
// the refresh in this thread and publish its outcome to the waiters.
RefreshOutcome SessionTokens::refreshAfterUnauthorized(const std::optional<QString>& tokenUsed) {
    QMutexLocker lock(&m_mutex);
    if (m_running) {
        // The generation tells a finished refresh from a new one. If another thread starts the
        // next refresh before this waiter wakes, m_running is true again, but the changed number
        // still lets it leave. It also guards against spurious wake-ups.
        const quint64 generation = m_generation;
        while (m_running && generation == m_generation) m_done.wait(&m_mutex);
        return m_lastOutcome;
    }
    // A refresh that finished after this request was sent has already replaced its token.
    const auto current = accessToken();
    // Example: two calls go out with token A, and the first 401 refreshes it to B. The second 401
    // arrives later, finds B stored instead of A, and replays without a refresh of its own. The
    // token reader runs under the mutex here, so it must not call back into the locking methods of
    // this object.
    if (current && tokenUsed && *current != *tokenUsed) return RefreshOutcome::refreshed();
    // Set before the mutex is released, which is what keeps a second thread from starting its own
    // refresh.
    m_running = true;
    // The refresh may take as long as a network call. Later callers must be able to take the mutex
    // meanwhile to join the wait.
    lock.unlock();
    // Starts as Refused, the default of RefreshOutcome, and stays so when no refresher was given.
    RefreshOutcome outcome;
    try {
        if (m_refresh) outcome = m_refresh();
    } catch (const std::exception& e) {
        qDebug() << "SessionTokens: the token refresh failed:" << e.what();
        outcome = RefreshOutcome::refused();
    }
    lock.relock();
    m_running = false;
    ++m_generation;
    // Stored before the wake-up and under the mutex, since the waiters return this value.
    m_lastOutcome = outcome;
    m_done.wakeAll();
    // Copied under the mutex but called after its release, so the handler may use this object
    // without locking itself out. Waiters have returned above, so only the thread that ran the
    // refresh calls it.
    const std::function<void()> onRefused = m_onSessionRefused;
    lock.unlock();
    // Only the session's own token refused ends it: a call sent without one (an offline sign-in
    // holds none) or with a token the session no longer holds says nothing about the session now.
    if (outcome.result == RefreshOutcome::Result::Refused && onRefused && tokenUsed && current == tokenUsed)
        onRefused();
    return outcome;
}

void SessionTokens::setOnSessionRefused(std::function<void()> handler) {
    QMutexLocker lock(&m_mutex);
    m_onSessionRefused = std::move(handler);
}

// ---- interceptors ----

SignatureInterceptor::SignatureInterceptor(const SecurityUtils& security, Mode mode, SessionTokens* tokens)
    : m_security(security), m_mode(mode), m_tokens(tokens) {}

// Must run on each send, replays included: the fingerprint is calculated from the request as it
// stands then, and setHeader puts it in place of the one a replay copied along.
void SignatureInterceptor::onRequest(HttpRequest& request) {
    const QByteArray method = request.method.toUpper();
    std::optional<OrderedJson> data = request.body;
    std::optional<QString> fallback;
    switch (m_mode) {
    case Mode::Session:
        if (method == "GET" || method == "DELETE") {
            fallback = request.lastPathSegment();
            // The segment serves as both data and fallback: a GET of "users/ADM-1" signs "ADM-1".
            // A path without segments leaves both empty.
            data = fallback ? std::optional<OrderedJson>(OrderedJson(*fallback)) : std::nullopt;
        }
        break;
    case Mode::Refresh: fallback = QStringLiteral("refresh"); break;
    case Mode::Bearer:
        // Without a stored token the request keeps whatever Authorization header it already had.
        if (m_tokens)
            if (const auto token = m_tokens->accessToken()) request.setBearer(*token);
        // Here the segment is only the fallback; the data stays the body, unlike in Session mode.
        if (method == "GET") fallback = request.lastPathSegment();
        break;
    }
    request.setHeader(SecurityUtils::kFingerprintHeader.toLatin1(),
                      m_security.calculateFingerprint(data, fallback).toLatin1());
}

// Only a reference is kept, so the clock must outlive every client that holds this interceptor.
ServerTimeInterceptor::ServerTimeInterceptor(SystemTime& systemTime) : m_systemTime(systemTime) {}

bool ServerTimeInterceptor::plausible(const QDateTime& serverTime) {
    static const QDateTime earliest(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    static const QDateTime latest(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
    // Both bounds are included: midnight UTC on 1 January 2100 still passes, one second later does
    // not.
    return serverTime.isValid() && serverTime >= earliest && serverTime <= latest;
}

void ServerTimeInterceptor::onResponse(const HttpRequest&, const HttpResponse& response) {
    const auto date = response.header("date");
    if (!date) return;
    // A two-digit year is placed by this system's own year, not the bare device clock's.
    const auto parsed = parseHttpDate(QString::fromLatin1(*date), m_systemTime.now().date().year());
    if (!parsed) {
        qDebug().noquote() << QStringLiteral("Error parsing server date header: not an HTTP date: ") +
                                  QString::fromLatin1(*date);
        return;
    }
    if (!plausible(*parsed)) {
        qDebug().noquote() << QStringLiteral("ServerTimeInterceptor: ignored a server time outside 2024-2100: ") +
                                  QString::fromLatin1(*date);
        return;
    }
    // The answer itself has arrived in full. An exception passed on from here would make a
    // successful call fail over its Date header.
    try {
        m_systemTime.syncWithServer(*parsed);
    } catch (const std::exception& e) {
        qDebug() << "ServerTimeInterceptor: the server time could not be kept:" << e.what();
    }
}

RefreshAndReplayInterceptor::RefreshAndReplayInterceptor(SessionTokens& tokens, QString logTag,
                                                         std::function<void()> onRefreshFailed,
                                                         QStringList answerOnlyPaths)
    : m_tokens(tokens), m_logTag(std::move(logTag)), m_onRefreshFailed(std::move(onRefreshFailed)),
      m_answerOnlyPaths(std::move(answerOnlyPaths)) {}

std::optional<HttpResponse> RefreshAndReplayInterceptor::onFailure(HttpRequest& request, const HttpFailure& failure,
                                                                   const CloudHttpClient& client) {
    // The isRetry test is what ends the recursion: a replay that is answered with 401 again comes
    // back here and is left alone.
    if (failure.statusCode() != 401 || request.isRetry) return std::nullopt;
    // Leading slashes are stripped as under() does, so "/login" and "login" are treated alike. The
    // comparison after that is exact, including case and a trailing slash.
    QString path = request.path;
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    if (m_answerOnlyPaths.contains(path)) return std::nullopt;
    qDebug().noquote() << m_logTag + QStringLiteral(": 401 Unauthorized detected on ") + request.path +
                              QStringLiteral(". Attempting token refresh...");
    // Set before the copy for the replay is made, so the replay carries it too.
    request.isRetry = true;
    // The bearer still in the request is the token that was refused; SessionTokens compares it
    // with the stored one to see whether a refresh has already happened.
    const RefreshOutcome outcome = m_tokens.refreshAfterUnauthorized(request.bearer());
    if (outcome.result == RefreshOutcome::Result::Refreshed) {
        if (const auto token = m_tokens.accessToken()) {
            // The replay goes through send(), so all hooks run again and it is signed anew. The
            // bearer is set here because Session mode does not set one. If the replay fails, its
            // failure reaches the caller in place of the first 401.
            HttpRequest replay = request;
            replay.setBearer(*token);
            return client.send(std::move(replay));
        }
    }
    // Throwing replaces the 401 with the network failure, so the caller does not take a lost
    // connection for a refused session.
    if (outcome.result == RefreshOutcome::Result::Unreachable && outcome.failure) {
        qDebug().noquote() << m_logTag + QStringLiteral(": the token refresh got no answer; the session is kept.");
        throw *outcome.failure;
    }
    qDebug().noquote() << m_logTag + QStringLiteral(": Token refresh failed. Triggering logout redirect.");
    // Also reached when the refresh reported success but no token is stored. Returning none then
    // lets run() rethrow the 401.
    if (m_onRefreshFailed) m_onRefreshFailed();
    return std::nullopt;
}

// ---- settings and the clients ----

std::optional<QUrl> CloudSettings::checkedAddress(const QString& text, QString* error) {
    const QUrl url(text, QUrl::StrictMode);
    // Puts the reason in front of the refused text, which is why the messages end in a colon and a
    // space. A caller that wants no reason passes no pointer.
    const auto refuse = [&](const QString& why) -> std::optional<QUrl> {
        if (error) *error = why + text;
        return std::nullopt;
    };
    if (!url.isValid() || url.host().isEmpty()) return refuse(QStringLiteral("not a valid address: "));
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https") || (scheme == QStringLiteral("http") && isLoopbackHost(url.host())))
        return url;
    return refuse(QStringLiteral("the cloud must be reached over https (plain http only on 127.0.0.1): "));
}

CloudSettings CloudSettings::fromPreferences(const Preferences& preferences) {
    CloudSettings settings;
    // A missing or empty preference keeps the default silently, while a refused one keeps it and
    // is logged. The target is written only on success, so it still holds the default when the
    // message prints it.
    const auto take = [&](const QString& key, QUrl& target) {
        const auto text = preferences.getString(key);
        if (!text || text->isEmpty()) return;
        QString error;
        if (const auto url = checkedAddress(*text, &error)) {
            target = *url;
            return;
        }
        // The three values are filled in by one arg() call. Chained calls could take a "%2" inside
        // the refused address for a placeholder.
        qDebug().noquote() << QStringLiteral("CloudSettings: refused the address in %1 (%2); the default %3 is used")
                                  .arg(key, error, target.toString());
    };
    take(kApiBaseKey, settings.apiBase);
    take(kDownloadBaseKey, settings.downloadBase);
    take(kPincodeBaseKey, settings.pincodeBase);
    take(kAiServiceBaseKey, settings.aiServiceBase);
    return settings;
}

namespace CloudClients {

// Relative to the session client's base path and without leading slashes, the form in which the
// failure hook compares them.
QStringList answerOnlyPaths() {
    return {QStringLiteral("login"),      QStringLiteral("refresh"),      QStringLiteral("otp/send"),
            QStringLiteral("otp/verify"), QStringLiteral("verify-email"), QStringLiteral("password/reset"),
            QStringLiteral("register")};
}

QUrl under(const QUrl& base, const QString& path, QUrl::ParsingMode mode) {
    QUrl url = base;
    // The base path is read in the same form in which the joined path is written. Mixing the two
    // would encode a "%" twice or decode an encoded slash.
    QString joined = base.path(mode == QUrl::DecodedMode ? QUrl::FullyDecoded : QUrl::FullyEncoded);
    // Joins by appending, so the last segment of the base is kept whether or not it ends in "/". A
    // bare host with "api/v1/auth" gives "/api/v1/auth/".
    if (!joined.endsWith(QLatin1Char('/'))) joined += QLatin1Char('/');
    QString tail = path;
    while (tail.startsWith(QLatin1Char('/'))) tail.remove(0, 1);
    joined += tail;
    if (!joined.endsWith(QLatin1Char('/'))) joined += QLatin1Char('/');
    url.setPath(joined, mode);
    return url;
}

std::unique_ptr<CloudHttpClient> session(const CloudSettings& settings, const SecurityUtils& security,
                                         SystemTime& systemTime, SessionTokens& tokens,
                                         std::function<void()> onRefreshFailed) {
    HttpClientOptions options;
    options.baseUrl = under(settings.apiBase, QStringLiteral("api/v1/auth"));
    options.timeouts.connectMs = 15000;
    options.timeouts.receiveMs = 15000;
    // No send limit is set, so the writing of a request is bounded by this total alone.
    options.timeouts.totalMs = settings.callLimitMs;
    options.closing = settings.closing;
    options.defaultHeaders = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    return std::make_unique<CloudHttpClient>(
        options, std::vector<std::shared_ptr<HttpInterceptor>>{
                     std::make_shared<SignatureInterceptor>(security, SignatureInterceptor::Mode::Session),
                     std::make_shared<ServerTimeInterceptor>(systemTime),
                     std::make_shared<RefreshAndReplayInterceptor>(tokens, QStringLiteral("AuthService"),
                                                                   std::move(onRefreshFailed), answerOnlyPaths())});
}

// Has no refresh-and-replay hook on purpose: a 401 to the refresh call would otherwise ask
// SessionTokens for a refresh while one is running, and the thread would wait for itself.
std::unique_ptr<CloudHttpClient> refresh(const CloudSettings& settings, const SecurityUtils& security) {
    HttpClientOptions options;
    options.baseUrl = under(settings.apiBase, QStringLiteral("api/v1/auth"));
    // Every call waiting on the refresh waits as long as it: it gets the ordinary limits.
    options.timeouts.connectMs = 15000;
    options.timeouts.receiveMs = 15000;
    options.timeouts.totalMs = settings.callLimitMs;
    options.closing = settings.closing;
    return std::make_unique<CloudHttpClient>(
        options, std::vector<std::shared_ptr<HttpInterceptor>>{
                     std::make_shared<SignatureInterceptor>(security, SignatureInterceptor::Mode::Refresh)});
}

// Without a replay hook, a 401 goes to the caller as a failure and starts no refresh here.
std::unique_ptr<CloudHttpClient> directive(const CloudSettings& settings, const SecurityUtils& security,
                                           SessionTokens& tokens) {
    HttpClientOptions options;
    options.baseUrl = under(settings.apiBase, QStringLiteral("api/v1/sync"));
    options.timeouts.connectMs = 10000;
    options.timeouts.receiveMs = 15000;
    options.timeouts.totalMs = settings.callLimitMs;
    options.closing = settings.closing;
    return std::make_unique<CloudHttpClient>(
        options, std::vector<std::shared_ptr<HttpInterceptor>>{
                     std::make_shared<SignatureInterceptor>(security, SignatureInterceptor::Mode::Bearer, &tokens)});
}

// A 401 on any path of this client may start a refresh, since no answer-only paths are given.
// There is no callback of its own either; the handler in SessionTokens still runs when the refresh
// of the current token is refused.
std::unique_ptr<CloudHttpClient> shopProfile(const CloudSettings& settings, const SecurityUtils& security,
                                             SessionTokens& tokens) {
    HttpClientOptions options;
    options.baseUrl = under(settings.apiBase, QStringLiteral("api/v1/auth"));
    options.timeouts.connectMs = 15000;
    options.timeouts.receiveMs = 15000;
    options.timeouts.totalMs = settings.callLimitMs;
    options.closing = settings.closing;
    return std::make_unique<CloudHttpClient>(
        options, std::vector<std::shared_ptr<HttpInterceptor>>{
                     std::make_shared<SignatureInterceptor>(security, SignatureInterceptor::Mode::Bearer, &tokens),
                     std::make_shared<RefreshAndReplayInterceptor>(tokens, QStringLiteral("VendorService"))});
}

} // namespace CloudClients
