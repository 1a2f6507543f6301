#include "services/cloud/cloud_http_client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>
#include <QUrlQuery>

#include "utils/preferences.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"

namespace {

// One network manager per thread: a manager may only be used in the thread that made it.
QNetworkAccessManager& threadManager() {
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData()) managers.setLocalData(new QNetworkAccessManager);
    return *managers.localData();
}

bool onGuiThread() {
    // Only a GUI application has a thread that must never wait; tests on a plain core application
    // may call from their main thread.
    auto* app = QCoreApplication::instance();
    return app && app->inherits("QGuiApplication") && QThread::currentThread() == app->thread();
}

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
    default: return QStringLiteral("Receiving the answer timed out.");
    }
}

// Qt numbers the errors of the connection itself (refused, closed, host not found, TLS, proxy
// and network-session failures) below 200.
bool isConnectionError(QNetworkReply::NetworkError error) { return int(error) > 0 && int(error) < 200; }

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
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

HttpFailureKind kindOfNetworkError(QNetworkReply::NetworkError error) {
    if (error == QNetworkReply::OperationCanceledError) return HttpFailureKind::Cancelled;
    if (error == QNetworkReply::TimeoutError) return HttpFailureKind::ConnectionTimeout;
    if (isConnectionError(error)) return HttpFailureKind::ConnectionError;
    return HttpFailureKind::Unknown;
}

} // namespace

// ---- HttpCancelToken ----

void HttpCancelToken::cancel() {
    m_cancelled.store(true);
    QMutexLocker lock(&m_mutex);
    if (m_reply) QMetaObject::invokeMethod(m_reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
}

void HttpCancelToken::attach(QNetworkReply* reply) {
    QMutexLocker lock(&m_mutex);
    m_reply = reply;
}

void HttpCancelToken::detach() {
    QMutexLocker lock(&m_mutex);
    m_reply.clear();
}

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
    if (!value || !value->startsWith("Bearer ")) return std::nullopt;
    return QString::fromUtf8(value->mid(7));
}

std::optional<QString> HttpRequest::lastPathSegment() const {
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty()) return std::nullopt;
    if (pathEncoded) return QUrl::fromPercentEncoding(segments.last().toUtf8());
    return segments.last();
}

// ---- CloudHttpClient ----

CloudHttpClient::CloudHttpClient(HttpClientOptions options, std::vector<std::shared_ptr<HttpInterceptor>> interceptors)
    : m_options(std::move(options)), m_interceptors(std::move(interceptors)) {}

HttpResponse CloudHttpClient::send(HttpRequest request) const { return run(request, nullptr, {}); }

HttpResponse CloudHttpClient::download(HttpRequest request, QIODevice& sink, const Progress& progress) const {
    return run(request, &sink, progress);
}

HttpResponse CloudHttpClient::run(HttpRequest& request, QIODevice* sink, const Progress& progress) const {
    for (const auto& interceptor : m_interceptors) interceptor->onRequest(request);
    try {
        HttpResponse response = transport(request, sink, progress);
        for (const auto& interceptor : m_interceptors) interceptor->onResponse(request, response);
        return response;
    } catch (const HttpFailure& failure) {
        for (const auto& interceptor : m_interceptors)
            if (auto replaced = interceptor->onFailure(request, failure, *this)) return std::move(*replaced);
        throw;
    }
}

HttpResponse CloudHttpClient::transport(const HttpRequest& request, QIODevice* sink, const Progress& progress) const {
    if (onGuiThread()) {
        qDebug() << "CloudHttpClient: refused a blocking call on the GUI thread:" << request.method << request.path;
        throw HttpFailure(HttpFailureKind::Unknown, QStringLiteral("A network call was made on the GUI thread."));
    }
    if (request.cancel && request.cancel->isCancelled())
        throw HttpFailure(HttpFailureKind::Cancelled, QStringLiteral("The request was cancelled."));

    QUrl url = CloudClients::under(m_options.baseUrl, request.path,
                                   request.pathEncoded ? QUrl::TolerantMode : QUrl::DecodedMode);
    if (url.path().endsWith(QLatin1Char('/')) && !request.path.endsWith(QLatin1Char('/'))) {
        if (request.pathEncoded)
            url.setPath(url.path(QUrl::FullyEncoded).chopped(1), QUrl::TolerantMode);
        else
            url.setPath(url.path().chopped(1), QUrl::DecodedMode);
    }
    if (!request.query.isEmpty()) {
        QUrlQuery query;
        for (const auto& [key, value] : request.query)
            query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(key)),
                               QString::fromUtf8(QUrl::toPercentEncoding(value)));
        url.setQuery(query);
    }

    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                m_options.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                          : QNetworkRequest::ManualRedirectPolicy);
    QList<QPair<QByteArray, QByteArray>> headers = m_options.defaultHeaders;
    for (const auto& [name, value] : request.headers) replaceHeader(headers, name, value);
    if (request.body && !findHeader(headers, "Content-Type"))
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    for (const auto& [name, value] : headers) networkRequest.setRawHeader(name, value);

    const auto pick = [](const std::optional<int>& own, const std::optional<int>& client) {
        return own ? own : client;
    };
    const HttpTimeouts limits{pick(request.timeouts.connectMs, m_options.timeouts.connectMs),
                              pick(request.timeouts.sendMs, m_options.timeouts.sendMs),
                              pick(request.timeouts.receiveMs, m_options.timeouts.receiveMs),
                              pick(request.timeouts.totalMs, m_options.timeouts.totalMs)};

    QNetworkAccessManager& manager = threadManager();
    const QByteArray method = request.method.toUpper();
    QNetworkReply* reply = request.body ? manager.sendCustomRequest(networkRequest, method, bodyBytes(*request.body))
                                        : manager.sendCustomRequest(networkRequest, method);
    std::unique_ptr<QNetworkReply> owner(reply);
    if (request.cancel) {
        request.cancel->attach(reply);
        if (request.cancel->isCancelled()) reply->abort();
    }

    enum class Phase { Connecting, Sending, Receiving } phase = Phase::Connecting;
    std::optional<HttpFailureKind> timedOut;
    bool sinkFailed = false;
    bool oversized = false;
    qint64 bodyBytes = 0;
    QByteArray buffered;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // However the server paces its bytes, the call ends here.
    QTimer whole;
    whole.setSingleShot(true);
    const auto arm = [&](const std::optional<int>& ms) {
        if (ms)
            timer.start(*ms);
        else
            timer.stop();
    };
    const auto enterReceiving = [&] {
        if (phase != Phase::Receiving) {
            phase = Phase::Receiving;
        }
        arm(limits.receiveMs);
    };
    const auto succeeded = [&] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return status >= 200 && status <= 299;
    };

    const auto timeOut = [&] {
        timedOut = phase == Phase::Connecting ? HttpFailureKind::ConnectionTimeout
                   : phase == Phase::Sending  ? HttpFailureKind::SendTimeout
                                              : HttpFailureKind::ReceiveTimeout;
        reply->abort();
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, timeOut);
    QObject::connect(&whole, &QTimer::timeout, &loop, timeOut);
    const auto keepsInMemory = [&] { return !(sink && succeeded()); };
    const auto refuseLarge = [&] {
        oversized = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64) {
        if (phase == Phase::Receiving || sent <= 0) return;
        phase = Phase::Sending;
        arm(limits.sendMs);
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, enterReceiving);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        enterReceiving();
        // An announced size beyond what the call keeps fails at once, before any byte is read.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (keepsInMemory() && length.isValid() && length.toLongLong() > m_options.maxBodyBytes) refuseLarge();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        enterReceiving();
        const QByteArray chunk = reply->readAll();
        bodyBytes += chunk.size();
        if (keepsInMemory() && buffered.size() + chunk.size() > m_options.maxBodyBytes) {
            refuseLarge();
            return;
        }
        if (sink && succeeded()) {
            if (!sinkFailed && sink->write(chunk) != chunk.size()) {
                sinkFailed = true;
                reply->abort();
            }
        } else {
            buffered += chunk;
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        enterReceiving();
        if (progress && succeeded()) progress(received, total);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    arm(limits.connectMs);
    if (limits.totalMs) whole.start(*limits.totalMs);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    whole.stop();
    if (request.cancel) request.cancel->detach();
    const QByteArray rest = oversized ? QByteArray() : reply->readAll();
    bodyBytes += rest.size();
    if (keepsInMemory() && buffered.size() + rest.size() > m_options.maxBodyBytes) oversized = true;
    if (oversized) {
        // Never an answer: nothing of it is read as one.
    } else if (sink && succeeded() && !sinkFailed) {
        if (sink->write(rest) != rest.size()) sinkFailed = true;
    } else {
        buffered += rest;
    }

    if (timedOut) throw HttpFailure(*timedOut, timeoutDescription(*timedOut));
    if (oversized) throw tooLarge();
    if (sinkFailed)
        throw HttpFailure(HttpFailureKind::Unknown, QStringLiteral("The download could not be written to disk."));
    if (request.cancel && request.cancel->isCancelled())
        throw HttpFailure(HttpFailureKind::Cancelled, QStringLiteral("The request was cancelled."));

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) {
        const auto error = reply->error();
        const HttpFailureKind kind = kindOfNetworkError(error);
        throw HttpFailure(kind, reply->errorString(), std::nullopt, error == QNetworkReply::SslHandshakeFailedError);
    }
    // The status came but the body did not all come: a part of an answer is no answer.
    if (isConnectionError(reply->error())) throw cutShort();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool encoded = !reply->rawHeader("Content-Encoding").isEmpty() &&
                         reply->rawHeader("Content-Encoding").compare("identity", Qt::CaseInsensitive) != 0;
    if (announced.isValid() && !encoded && method != "HEAD" && bodyBytes < announced.toLongLong()) throw cutShort();

    HttpResponse response;
    response.statusCode = statusAttribute.toInt();
    for (const auto& [name, value] : reply->rawHeaderPairs()) response.headers.append(qMakePair(name.toLower(), value));
    response.rawBody = buffered;
    if (!buffered.isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(buffered, &parseError);
        if (parseError.error == QJsonParseError::NoError)
            response.body = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        // Qt takes a chunked answer whose connection closed as it read as whole, last chunk or not;
        // a JSON answer that then does not read was cut.
        const bool chunked = reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
        const bool json = reply->header(QNetworkRequest::ContentTypeHeader).toString().contains(
            QLatin1String("json"), Qt::CaseInsensitive);
        if (chunked && json && parseError.error != QJsonParseError::NoError) throw cutShort();
    }
    if (response.statusCode < 200 || response.statusCode > 299) {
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

RefreshOutcome SessionTokens::refreshAfterUnauthorized(const std::optional<QString>& tokenUsed) {
    QMutexLocker lock(&m_mutex);
    if (m_running) {
        const quint64 generation = m_generation;
        while (m_running && generation == m_generation) m_done.wait(&m_mutex);
        return m_lastOutcome;
    }
    // A refresh that finished after this request was sent has already replaced its token.
    const auto current = accessToken();
    if (current && tokenUsed && *current != *tokenUsed) return RefreshOutcome::refreshed();
    m_running = true;
    lock.unlock();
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
    m_lastOutcome = outcome;
    m_done.wakeAll();
    return outcome;
}

// ---- interceptors ----

SignatureInterceptor::SignatureInterceptor(const SecurityUtils& security, Mode mode, SessionTokens* tokens)
    : m_security(security), m_mode(mode), m_tokens(tokens) {}

void SignatureInterceptor::onRequest(HttpRequest& request) {
    const QByteArray method = request.method.toUpper();
    std::optional<OrderedJson> data = request.body;
    std::optional<QString> fallback;
    switch (m_mode) {
    case Mode::Session:
        if (method == "GET" || method == "DELETE") {
            fallback = request.lastPathSegment();
            data = fallback ? std::optional<OrderedJson>(OrderedJson(*fallback)) : std::nullopt;
        }
        break;
    case Mode::Refresh: fallback = QStringLiteral("refresh"); break;
    case Mode::Bearer:
        if (m_tokens)
            if (const auto token = m_tokens->accessToken()) request.setBearer(*token);
        if (method == "GET") fallback = request.lastPathSegment();
        break;
    }
    request.setHeader(SecurityUtils::kFingerprintHeader.toLatin1(),
                      m_security.calculateFingerprint(data, fallback).toLatin1());
}

ServerTimeInterceptor::ServerTimeInterceptor(SystemTime& systemTime) : m_systemTime(systemTime) {}

bool ServerTimeInterceptor::plausible(const QDateTime& serverTime) {
    static const QDateTime earliest(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    static const QDateTime latest(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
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
    if (failure.statusCode() != 401 || request.isRetry) return std::nullopt;
    QString path = request.path;
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    if (m_answerOnlyPaths.contains(path)) return std::nullopt;
    qDebug().noquote() << m_logTag + QStringLiteral(": 401 Unauthorized detected on ") + request.path +
                              QStringLiteral(". Attempting token refresh...");
    request.isRetry = true;
    const RefreshOutcome outcome = m_tokens.refreshAfterUnauthorized(request.bearer());
    if (outcome.result == RefreshOutcome::Result::Refreshed) {
        if (const auto token = m_tokens.accessToken()) {
            HttpRequest replay = request;
            replay.setBearer(*token);
            return client.send(std::move(replay));
        }
    }
    if (outcome.result == RefreshOutcome::Result::Unreachable && outcome.failure) {
        qDebug().noquote() << m_logTag + QStringLiteral(": the token refresh got no answer; the session is kept.");
        throw *outcome.failure;
    }
    qDebug().noquote() << m_logTag + QStringLiteral(": Token refresh failed. Triggering logout redirect.");
    if (m_onRefreshFailed) m_onRefreshFailed();
    return std::nullopt;
}

// ---- settings and the clients ----

std::optional<QUrl> CloudSettings::checkedAddress(const QString& text, QString* error) {
    const QUrl url(text, QUrl::StrictMode);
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
    const auto take = [&](const QString& key, QUrl& target) {
        const auto text = preferences.getString(key);
        if (!text || text->isEmpty()) return;
        QString error;
        if (const auto url = checkedAddress(*text, &error)) {
            target = *url;
            return;
        }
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

QStringList answerOnlyPaths() {
    return {QStringLiteral("login"),      QStringLiteral("refresh"),      QStringLiteral("otp/send"),
            QStringLiteral("otp/verify"), QStringLiteral("verify-email"), QStringLiteral("password/reset"),
            QStringLiteral("register")};
}

QUrl under(const QUrl& base, const QString& path, QUrl::ParsingMode mode) {
    QUrl url = base;
    QString joined = base.path(mode == QUrl::DecodedMode ? QUrl::FullyDecoded : QUrl::FullyEncoded);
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
    options.timeouts.totalMs = settings.callLimitMs;
    options.defaultHeaders = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    return std::make_unique<CloudHttpClient>(
        options, std::vector<std::shared_ptr<HttpInterceptor>>{
                     std::make_shared<SignatureInterceptor>(security, SignatureInterceptor::Mode::Session),
                     std::make_shared<ServerTimeInterceptor>(systemTime),
                     std::make_shared<RefreshAndReplayInterceptor>(tokens, QStringLiteral("AuthService"),
                                                                   std::move(onRefreshFailed), answerOnlyPaths())});
}

std::unique_ptr<CloudHttpClient> refresh(const CloudSettings& settings, const SecurityUtils& security) {
    HttpClientOptions options;
    options.baseUrl = under(settings.apiBase, QStringLiteral("api/v1/auth"));
    // Every call waiting on the refresh waits as long as it: it gets the ordinary limits.
    options.timeouts.connectMs = 15000;
    options.timeouts.receiveMs = 15000;
    options.timeouts.totalMs = settings.callLimitMs;
    return std::make_unique<CloudHttpClient>(
        options, std::vector<std::shared_ptr<HttpInterceptor>>{
                     std::make_shared<SignatureInterceptor>(security, SignatureInterceptor::Mode::Refresh)});
}

std::unique_ptr<CloudHttpClient> directive(const CloudSettings& settings, const SecurityUtils& security,
                                           SessionTokens& tokens) {
    HttpClientOptions options;
    options.baseUrl = under(settings.apiBase, QStringLiteral("api/v1/sync"));
    options.timeouts.connectMs = 10000;
    options.timeouts.receiveMs = 15000;
    options.timeouts.totalMs = settings.callLimitMs;
    return std::make_unique<CloudHttpClient>(
        options, std::vector<std::shared_ptr<HttpInterceptor>>{
                     std::make_shared<SignatureInterceptor>(security, SignatureInterceptor::Mode::Bearer, &tokens)});
}

std::unique_ptr<CloudHttpClient> shopProfile(const CloudSettings& settings, const SecurityUtils& security,
                                             SessionTokens& tokens) {
    HttpClientOptions options;
    options.baseUrl = under(settings.apiBase, QStringLiteral("api/v1/auth"));
    options.timeouts.connectMs = 15000;
    options.timeouts.receiveMs = 15000;
    options.timeouts.totalMs = settings.callLimitMs;
    return std::make_unique<CloudHttpClient>(
        options, std::vector<std::shared_ptr<HttpInterceptor>>{
                     std::make_shared<SignatureInterceptor>(security, SignatureInterceptor::Mode::Bearer, &tokens),
                     std::make_shared<RefreshAndReplayInterceptor>(tokens, QStringLiteral("VendorService"))});
}

} // namespace CloudClients
