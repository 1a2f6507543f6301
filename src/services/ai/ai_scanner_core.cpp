/*
 * Carries out the work the scanners share: fetching and caching the model's configuration, sending
 * a photo with its prompt, and digging the JSON object out of the answer. Usage is reported beside
 * the scan on a thread pool, and a report that fails is stored in the database for a later flush.
 * requestReply drives the sequence: it starts a flush, gets the configuration, builds the body,
 * sends it, then starts the report. The cached configuration and the queue's marks are each
 * guarded by their own mutex, because scans and pool tasks may run at the same time.
 */
#include "services/ai/ai_scanner_core.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>

#include "database/app_database.h"
#include "database/daos/pending_ai_usage_dao.h"
#include "services/ai/ai_key_cipher.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "utils/security_utils.h"

namespace {

void log(const AiScannerProfile& profile, const QString& text) { qDebug().noquote() << profile.className + text; }

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The paths "config" and "usage" are resolved under this base. The client is shared with pool
// tasks, so a task keeps it alive even if the scanner that made it is gone.
std::shared_ptr<const CloudHttpClient> aiEndpointsClient(const AiScanEnvironment& env) {
    HttpClientOptions options;
    options.baseUrl = CloudClients::under(env.cloud.apiBase, QStringLiteral("api/v1/sync/ai"));
    options.timeouts.connectMs = env.timeouts.cloudConnectMs;
    options.timeouts.receiveMs = env.timeouts.cloudReceiveMs;
    options.timeouts.totalMs = env.cloud.callLimitMs;
    options.closing = env.cloud.closing;
    options.defaultHeaders = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    // The signature only: each call sets its own bearer, and a 401 is never refreshed or repeated.
    return std::make_shared<CloudHttpClient>(
        options, std::vector<std::shared_ptr<HttpInterceptor>>{
                     std::make_shared<SignatureInterceptor>(*env.security, SignatureInterceptor::Mode::Session)});
}

HttpRequest bearerRequest(HttpRequest request, const QString& token) {
    request.setBearer(token);
    return request;
}

// A callback that is not set, one that returns nothing and an empty token all count as being
// signed out.
QString requireToken(const AiScanEnvironment& env) {
    const auto token = env.accessToken ? env.accessToken() : std::nullopt;
    if (!token || token->isEmpty())
        throw AppException(QStringLiteral("There is no signed-in session to ask the cloud with."));
    return *token;
}

// A failure of the model request said without Qt's own text, which repeats the address and so
// the key in its query: only the kind of the failure and the status.
HttpFailure modelFailure(const HttpFailure& failure) {
    QString text;
    switch (failure.kind()) {
    case HttpFailureKind::ConnectionTimeout:
    case HttpFailureKind::SendTimeout:
    case HttpFailureKind::ReceiveTimeout: text = QStringLiteral("The AI service did not answer in time."); break;
    case HttpFailureKind::Cancelled: text = QStringLiteral("The request was cancelled."); break;
    case HttpFailureKind::BadCertificate:
        text = QStringLiteral("The AI service's certificate was not accepted.");
        break;
    case HttpFailureKind::ConnectionError: text = QStringLiteral("The AI service could not be reached."); break;
    case HttpFailureKind::BadResponse:
        // A refused request with status 429 reads "The AI service answered with status 429.";
        // without a status the answer itself was unreadable.
        text = failure.statusCode()
                   ? QStringLiteral("The AI service answered with status %1.").arg(*failure.statusCode())
                   : QStringLiteral("The AI service's answer could not be read.");
        break;
    case HttpFailureKind::Unknown: text = QStringLiteral("The AI request failed."); break;
    }
    // Only the status code is carried over, so callers can still tell failures apart while the
    // response's body stays behind.
    std::optional<HttpResponse> status;
    if (failure.response()) {
        HttpResponse only;
        only.statusCode = failure.response()->statusCode;
        status = only;
    }
    return HttpFailure(failure.kind(), text, status, failure.tlsHandshakeFailed());
}

} // namespace

// The path is lowered first, so "Photo.PNG" gives "png" and image/png. A path without a dot comes
// back whole from the split, matches nothing and falls through to JPEG, as does an unknown
// extension.
QString aiMimeTypeFromPath(const QString& path) {
    const QString extension = path.toLower().split(u'.').last();
    if (extension == QStringLiteral("png")) return QStringLiteral("image/png");
    if (extension == QStringLiteral("webp")) return QStringLiteral("image/webp");
    if (extension == QStringLiteral("heic")) return QStringLiteral("image/heic");
    if (extension == QStringLiteral("heif")) return QStringLiteral("image/heif");
    return QStringLiteral("image/jpeg");
}

// ---- the usage queue ----

AiUsageQueue::AiUsageQueue(std::shared_ptr<const AiScanEnvironment> environment) : m_env(std::move(environment)) {
    // At most four usage tasks run at once; further ones wait in the pool.
    m_pool.setMaxThreadCount(4);
}

// The tasks capture `this`, so the queue may not go away before they have ended. Destruction can
// therefore block for as long as a usage call takes.
AiUsageQueue::~AiUsageQueue() { m_pool.waitForDone(); }

// The count is taken on the caller's thread, not when the task gets to run. Any flush asked for in
// between then has a higher number and may send the row if this report fails.
void AiUsageQueue::startReport(std::shared_ptr<const CloudHttpClient> client, const AiScannerProfile& profile) {
    const Asked asked = m_flushesAsked.load();
    m_pool.start([this, client = std::move(client), profile, asked] { report(*client, profile, asked); });
}

// Each flush gets the next number and sends marked rows only if their mark is lower. The first
// scan's flush is 1 and its report is marked 1; should that report fail, flush 1 leaves the row
// alone (1 < 1 is false) and the second scan's flush 2 sends it.
void AiUsageQueue::startFlush(std::shared_ptr<const CloudHttpClient> client, const AiScannerProfile& profile) {
    const Asked asked = ++m_flushesAsked;
    m_pool.start([this, client = std::move(client), profile, asked] { flush(*client, profile, asked); });
}

void AiUsageQueue::waitForIdle() { m_pool.waitForDone(); }

// Runs on the calling thread, unlike startReport, and marks a failed report with the count at this
// moment.
void AiUsageQueue::report(const CloudHttpClient& client, const AiScannerProfile& profile) {
    report(client, profile, m_flushesAsked.load());
}

void AiUsageQueue::flush(const CloudHttpClient& client, const AiScannerProfile& profile) {
    flush(client, profile, kEverything);
}

void AiUsageQueue::report(const CloudHttpClient& client, const AiScannerProfile& profile, Asked askedAtStart) {
    // Read before the send, so that a change of session during a slow call does not file the row
    // under another vendor.
    const QString vendorId = m_env->vendorId ? m_env->vendorId() : QString();
    try {
        // The token is asked for inside the try, so a missing session queues the report just as a
        // network failure does.
        client.send(bearerRequest(HttpRequest::post(QStringLiteral("usage")), requireToken(*m_env)));
        return;
    } catch (const std::exception& e) {
        log(profile, QStringLiteral(": usage report failed — queuing for retry: ") + errorText(e));
    }
    try {
        const QDateTime now = m_env->deviceClock->now();
        // Held across the insert, so that no flush reads the row before its mark is kept.
        std::lock_guard lock(m_queuedMutex);
        // The time is cut to whole seconds: 10:15:30.900 is stored as 10:15:30.
        const qint64 row = m_env->database()->pendingAiUsageDao().insertPending(
            vendorId, QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch()));
        m_queuedAfter[row] = askedAtStart;
    } catch (const std::exception& e) {
        log(profile, QStringLiteral(": failed to queue usage: ") + errorText(e));
    }
}

void AiUsageQueue::flush(const CloudHttpClient& client, const AiScannerProfile& profile, Asked askedBefore) {
    // The flush that runs sends what is queued; a second one would send the same rows again.
    std::unique_lock<std::mutex> running(m_flushMutex, std::try_to_lock);
    // Returning at once instead of waiting keeps flushes from piling up in the pool behind a slow
    // one.
    if (!running.owns_lock()) return;
    try {
        const QString vendorId = m_env->vendorId ? m_env->vendorId() : QString();
        const std::shared_ptr<AppDatabase> db = m_env->database();
        std::vector<PendingAiUsageRow> rows;
        {
            // The lock covers only the reading of rows and marks. It is released before the sends,
            // so a failing report can queue its row while a flush waits on the network.
            std::lock_guard lock(m_queuedMutex);
            for (PendingAiUsageRow& row : db->pendingAiUsageDao().getPendingForVendor(vendorId)) {
                const auto queued = m_queuedAfter.find(row.id);
                // Marks live in memory only, so a row left from an earlier run has none and is
                // sent. A row marked at or above this flush's number stays for a later one.
                if (queued == m_queuedAfter.end() || queued->second < askedBefore) rows.push_back(std::move(row));
            }
        }
        if (rows.empty()) return;
        if (profile.logsFlushCount) log(profile, QStringLiteral(": flushing %1 queued usage reports").arg(rows.size()));
        // Asked for after the check for rows, so that an empty queue is no error when nobody is
        // signed in. One token serves the whole flush.
        const QString token = requireToken(*m_env);
        for (const PendingAiUsageRow& row : rows) {
            try {
                // The row is deleted only after its send has returned, so a failed report stays in
                // the database.
                client.send(bearerRequest(HttpRequest::post(QStringLiteral("usage")), token));
                db->pendingAiUsageDao().deletePending(row.id);
            } catch (const std::exception&) {
                // This row and the later ones wait for the next scan.
                return;
            }
            std::lock_guard lock(m_queuedMutex);
            m_queuedAfter.erase(row.id);
        }
    } catch (const std::exception& e) {
        log(profile, profile.flushErrorText + errorText(e));
    }
}

// ---- the scanner ----

AiScanner::AiScanner(AiScannerProfile profile, std::shared_ptr<const AiScanEnvironment> environment,
                     std::shared_ptr<AiUsageQueue> usage)
    : m_profile(std::move(profile)), m_env(std::move(environment)), m_usage(std::move(usage)),
      m_client(aiEndpointsClient(*m_env)) {}

// A null token means the scan cannot be cancelled. The failure has the same kind as a cancelled
// request, so callers handle both in one way.
void AiScanner::throwIfCancelled(const std::shared_ptr<HttpCancelToken>& cancel) {
    if (cancel && cancel->isCancelled())
        throw HttpFailure(HttpFailureKind::Cancelled, QStringLiteral("The request was cancelled."));
}

bool AiScanner::hasConfig() const {
    QMutexLocker lock(&m_mutex);
    return m_config.has_value();
}

// The next fetchConfig finds no cached value and asks the cloud again.
void AiScanner::clearConfig() {
    QMutexLocker lock(&m_mutex);
    m_config.reset();
}

// The mutex is held for the cache look-up and for the store, not during the request. Two first
// scans at once may therefore both fetch, and the later store stands; neither blocks the other for
// the length of a call.
AiConfig AiScanner::fetchConfig(const std::shared_ptr<HttpCancelToken>& cancel) {
    {
        QMutexLocker lock(&m_mutex);
        if (m_config) return *m_config;
    }
    const QString token = requireToken(*m_env);
    // The vendor id is part of the deciphering key, so it has to be the one the cloud sealed for.
    const QString vendorId = m_env->vendorId ? m_env->vendorId() : QString();
    HttpRequest request = bearerRequest(HttpRequest::get(QStringLiteral("config")), token);
    request.cancel = cancel;
    const HttpResponse response = m_client->send(std::move(request));
    if (!response.body.isObject()) throw AppException(QStringLiteral("The AI configuration could not be read."));
    const QJsonObject body = response.body.toObject();
    const QJsonValue sealed = body.value(QStringLiteral("encryptedKey"));
    if (!sealed.isString()) throw AppException(QStringLiteral("The AI configuration has no service key."));
    QString model = AiScanEnvironment::kDefaultModel;
    const QJsonValue named = body.value(QStringLiteral("model"));
    // An absent or null model keeps the default, while a value of another type is an error and not
    // a reason to fall back.
    if (!named.isUndefined() && !named.isNull()) {
        if (!named.isString()) throw AppException(QStringLiteral("The AI configuration names no model."));
        model = named.toString();
    }
    // The name goes into the request's path: only a plain name is taken.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    // The default name passes through the same check. A name such as "a/b" is refused for its
    // slash, which would change the path, and an empty one for its length.
    if (!plainName.match(model).hasMatch())
        throw AppException(QStringLiteral("The AI configuration names a model that cannot be used."));
    const auto key = AiKeyCipher::open(sealed.toString(), AiKeyCipher::configKey(*m_env->security, vendorId));
    if (!key || key->isEmpty()) throw AppException(QStringLiteral("The AI service key could not be deciphered."));
    AiConfig config{QString::fromUtf8(*key), model};
    {
        QMutexLocker lock(&m_mutex);
        // Stored only after all the checks above, so a bad answer is not cached and the next scan
        // asks again.
        m_config = config;
    }
    if (m_profile.logsConfigLoaded) log(m_profile, QStringLiteral(": config loaded, model=") + model);
    return config;
}

// Blocks for the configuration and the model request. Cancellation is tested between the local
// steps, and during the two requests it is passed on through their cancel token.
QJsonObject AiScanner::requestReply(const QString& imagePath, const std::function<QString()>& textPart,
                                    const std::shared_ptr<HttpCancelToken>& cancel) {
    throwIfCancelled(cancel);
    // Comes before this scan's report, so the report's mark is not below this flush's number and
    // the flush cannot send the same usage again. It runs in the background, and its outcome does
    // not affect the scan.
    m_usage->startFlush(m_client, m_profile);
    const AiConfig config = fetchConfig(cancel);
    throwIfCancelled(cancel);
    // Called on this thread and allowed to throw; nothing has gone to the model yet.
    const QString text = textPart();
    QFile image(imagePath);
    if (!image.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("The photo could not be read."));
    const QByteArray data = image.readAll();
    image.close();
    throwIfCancelled(cancel);

    // The body is built from the inside out, because each value is moved into its parent and must
    // be complete by then. The result is contents[0].parts with the photo first and the prompt
    // second, plus generationConfig. Base64 adds a third: a photo of 3 MB becomes 4 MB of text,
    // held in memory beside the raw bytes.
    OrderedJson inlineData = OrderedJson::object();
    inlineData.insert(QStringLiteral("mimeType"), aiMimeTypeFromPath(imagePath));
    inlineData.insert(QStringLiteral("data"), QString::fromLatin1(data.toBase64()));
    OrderedJson imagePart = OrderedJson::object();
    imagePart.insert(QStringLiteral("inlineData"), std::move(inlineData));
    OrderedJson textObject = OrderedJson::object();
    textObject.insert(QStringLiteral("text"), text);
    OrderedJson parts = OrderedJson::array();
    parts.append(std::move(imagePart));
    parts.append(std::move(textObject));
    OrderedJson content = OrderedJson::object();
    content.insert(QStringLiteral("parts"), std::move(parts));
    OrderedJson contents = OrderedJson::array();
    contents.append(std::move(content));
    OrderedJson generation = OrderedJson::object();
    generation.insert(QStringLiteral("responseMimeType"), QStringLiteral("application/json"));
    // A low temperature makes the answers vary less between scans of the same photo.
    generation.insert(QStringLiteral("temperature"), 0.1);
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("contents"), std::move(contents));
    body.insert(QStringLiteral("generationConfig"), std::move(generation));

    // A client of its own for each scan: no signature, no bearer, only the key in the query.
    HttpClientOptions options;
    options.baseUrl = CloudClients::under(m_env->cloud.aiServiceBase, QStringLiteral("v1beta/models"));
    options.timeouts.connectMs = m_env->timeouts.modelConnectMs;
    options.timeouts.receiveMs = m_env->timeouts.modelReceiveMs;
    options.timeouts.totalMs = m_env->timeouts.modelTotalMs;
    options.closing = m_env->cloud.closing;
    const CloudHttpClient model(options);
    HttpRequest request = HttpRequest::post(config.model + QStringLiteral(":generateContent"), std::move(body));
    request.query = {{QStringLiteral("key"), config.apiKey}};
    request.cancel = cancel;
    HttpResponse response;
    try {
        response = model.send(std::move(request));
    } catch (const HttpFailure& failure) {
        // A key or model the service refuses is asked for again on the next scan.
        const auto status = failure.statusCode();
        // Other failures, such as 429, 500 or a timeout, say nothing against the key and keep the
        // cached configuration. The present scan fails either way and is not repeated here.
        if (status == 400 || status == 401 || status == 403) clearConfig();
        // The rewritten failure is thrown instead of the caught one, whose text could carry the
        // key into a log or a message.
        throw modelFailure(failure);
    }
    // Placed before the check of the body: a request the service answered counts as used even when
    // its answer turns out to be unreadable.
    m_usage->startReport(m_client, m_profile);
    if (!response.body.isObject()) throw AppException(QStringLiteral("The AI service's answer could not be read."));
    return response.body.toObject();
}

// Reads candidates[0].content.parts[0].text and parses that text as JSON; further candidates and
// parts are ignored. Two outcomes are kept apart: nullopt when the model gave no text, an
// exception when it gave one that is not what was asked for.
std::optional<QJsonObject> AiScanner::replyObject(const AiScannerProfile& profile, const QJsonObject& reply) {
    const QJsonValue candidates = reply.value(QStringLiteral("candidates"));
    if (!candidates.isArray() || candidates.toArray().isEmpty()) return std::nullopt;
    const QJsonValue content = candidates.toArray().first().toObject().value(QStringLiteral("content"));
    if (!content.isObject()) return std::nullopt;
    const QJsonValue parts = content.toObject().value(QStringLiteral("parts"));
    if (!parts.isArray() || parts.toArray().isEmpty()) return std::nullopt;
    // If the first part is not an object, toObject gives an empty one, so the text is undefined
    // and ends as nullopt below.
    const QJsonValue textValue = parts.toArray().first().toObject().value(QStringLiteral("text"));
    if (!textValue.isUndefined() && !textValue.isNull() && !textValue.isString())
        throw AppException(QStringLiteral("the reply's text is not a text"));
    QString text = textValue.toString();
    if (text.isEmpty()) return std::nullopt;
    if (profile.stripsCodeFences) {
        text = text.trimmed();
        // For "```json", a line break, "{}", a line break and "```", the cut at the first line
        // break removes the language tag with the fence, and the last three characters go next,
        // leaving "{}". Without a line break the opening fence stays and the parse below fails.
        if (text.startsWith(QStringLiteral("```"))) {
            const qsizetype lineBreak = text.indexOf(u'\n');
            if (lineBreak >= 0) text = text.mid(lineBreak);
            text = text.trimmed();
        }
        if (text.endsWith(QStringLiteral("```"))) text = text.chopped(3).trimmed();
    }
    QJsonParseError error;
    // The offset in the error message counts UTF-8 bytes of the text after the fences were
    // removed, not characters of the original reply.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw AppException(
            QStringLiteral("the reply is not JSON (%1 at %2)").arg(error.errorString()).arg(error.offset));
    // A top-level list is valid JSON but is refused, because the callers look up named fields.
    if (!document.isObject()) throw AppException(QStringLiteral("the reply is not a JSON object"));
    return document.object();
}
