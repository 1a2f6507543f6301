#include "cloud_standin_server.h"

#include <QAbstractHttpServer>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

#include "standin_http_server.h"
#include "standin_routes.h"
#include "utils/event_thread.h"
#include "utils/ordered_json.h"
#include "utils/secure_storage.h"
#include "utils/security_utils.h"
#include "models/permissions.h"

using standin::Answer;
using standin::State;

namespace {

// A shop account as a backed-up "users" record, the form a counter's change set carries it in. The
// password never leaves the cloud: a counter keeps a hash only of a password typed on it.
QJsonObject accountRecord(const State::User& u, const QString& at) {
    QJsonObject record{{QStringLiteral("userId"), u.userId},
                       {QStringLiteral("role"), u.role},
                       {QStringLiteral("vendorId"), u.vendorId},
                       {QStringLiteral("isActive"), u.isActive},
                       {QStringLiteral("isBlocked"), u.isBlocked},
                       {QStringLiteral("permissions"), QJsonArray::fromStringList(u.permissions)},
                       {QStringLiteral("fullName"), u.fullName},
                       {QStringLiteral("phone"), standin::textOrNull(u.phone)},
                       {QStringLiteral("email"), standin::textOrNull(u.email)},
                       {QStringLiteral("isDeleted"), u.deleted},
                       {QStringLiteral("createdAt"), at},
                       {QStringLiteral("lastModifiedAt"), at}};
    for (const auto& key : standin::kUserDetailKeys)
        record.insert(key, u.details.value(key).isUndefined() ? QJsonValue(QJsonValue::Null) : u.details.value(key));
    return record;
}

// The API families, asked in this order; the first that knows a path answers it.
const standin::RouteFamily kFamilies[] = {standin::authRoutes,    standin::userAndShopRoutes, standin::aiRoutes,
                                          standin::supportRoutes, standin::syncRoutes,        standin::taxonomyRoutes};

} // namespace

// ---- lifecycle ----

CloudStandinServer::CloudStandinServer() : CloudStandinServer(Options{}) {}

CloudStandinServer::CloudStandinServer(Options options)
    : m_options(std::move(options)), m_state(std::make_unique<State>()) {
    // Without a key of its own it signs as the terminals do by default (the build's setting).
    m_signingKey = m_options.signingKey.value_or(QString());
    m_state->tokenSecret = standin::randomToken().toLatin1();
}

CloudStandinServer::~CloudStandinServer() {
    // The server is the thread context's child: it is deleted on its own thread before the join.
    if (m_thread) m_thread->stop();
}

quint16 CloudStandinServer::start() {
    if (m_thread) return m_port;
    m_thread = std::make_unique<EventThread>(QStringLiteral("cloud-standin"));
    QObject* context = m_thread->context();
    m_thread->runAndWait([this, context] {
        auto* server = new StandinHttpServer([this](const QHttpServerRequest& request, QTcpSocket* socket) {
            const Answer answer = handle(request);
            if (answer.delayMs <= 0) {
                StandinHttpServer::writeAnswer(socket, answer);
                return;
            }
            QPointer<QTcpSocket> alive(socket);
            QTimer::singleShot(answer.delayMs, m_server, [alive, answer] {
                if (alive && alive->state() == QAbstractSocket::ConnectedState)
                    StandinHttpServer::writeAnswer(alive.data(), answer);
            });
        });
        server->setParent(context);
        m_server = server;
        m_port = server->listen(QHostAddress::LocalHost, 0);
    });
    if (m_port == 0) qDebug() << "CloudStandinServer: could not listen on 127.0.0.1";
    return m_port;
}

quint16 CloudStandinServer::port() const { return m_port; }

QUrl CloudStandinServer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

QDateTime CloudStandinServer::serverNow() const { return m_state->now(); }

// ---- state and control ----

void CloudStandinServer::addShop(const QString& vendorId, const QJsonObject& profile, const QString& syncSecret) {
    QMutexLocker lock(&m_mutex);
    QJsonObject p = profile;
    p.insert(QStringLiteral("vendorId"), vendorId);
    m_state->shops.insert(vendorId, {p, syncSecret});
}

void CloudStandinServer::addUser(const User& user) {
    QMutexLocker lock(&m_mutex);
    m_state->users.insert(user.userId, user);
}

std::optional<CloudStandinServer::User> CloudStandinServer::user(const QString& userId) const {
    QMutexLocker lock(&m_mutex);
    const auto it = m_state->users.constFind(userId);
    return it == m_state->users.cend() ? std::nullopt : std::optional<User>(*it);
}

QList<CloudStandinServer::User> CloudStandinServer::users() const {
    QMutexLocker lock(&m_mutex);
    return m_state->users.values();
}

QJsonObject CloudStandinServer::shop(const QString& vendorId) const {
    QMutexLocker lock(&m_mutex);
    return m_state->shops.value(vendorId).profile;
}

std::optional<CloudStandinServer::Session> CloudStandinServer::session(const QString& userId) const {
    QMutexLocker lock(&m_mutex);
    const auto it = m_state->sessions.constFind(userId);
    return it == m_state->sessions.cend() ? std::nullopt : std::optional<Session>(*it);
}

CloudStandinServer::Demo CloudStandinServer::seedDemo() {
    Demo demo{QStringLiteral("VND-DEMO01"), QStringLiteral("ADMDEMO01"),
              QStringLiteral("demo1234"),   QStringLiteral("owner@demo-store.test"),
              QStringLiteral("CSHDEMO01"),  QStringLiteral("cash1234")};
    addShop(demo.vendorId,
            QJsonObject{{QStringLiteral("businessName"), QStringLiteral("DEMO Store")},
                        {QStringLiteral("gstNumber"), QStringLiteral("29ABCDE1234F1ZW")},
                        {QStringLiteral("tradeLicense"), QJsonValue::Null},
                        {QStringLiteral("address"), QStringLiteral("12 Market Road")},
                        {QStringLiteral("location"), QStringLiteral("Jayanagar")},
                        {QStringLiteral("landmark"), QStringLiteral("Near the bus stand")},
                        {QStringLiteral("pincode"), QStringLiteral("560041")},
                        {QStringLiteral("district"), QStringLiteral("Bengaluru Urban")},
                        {QStringLiteral("state"), QStringLiteral("Karnataka")},
                        {QStringLiteral("phone"), QStringLiteral("9876543210")},
                        {QStringLiteral("email"), demo.email},
                        {QStringLiteral("website"), QJsonValue::Null},
                        {QStringLiteral("latitude"), 12.925},
                        {QStringLiteral("longitude"), 77.5938},
                        {QStringLiteral("createdAt"), QStringLiteral("2024-01-15T10:00:00.000")},
                        {QStringLiteral("lastModifiedAt"), QStringLiteral("2024-01-15T10:00:00.000")}},
            standin::randomToken());
    User admin;
    admin.userId = demo.userId;
    admin.password = demo.password;
    admin.vendorId = demo.vendorId;
    admin.role = QStringLiteral("ADMIN");
    admin.fullName = QStringLiteral("Demo Owner");
    admin.phone = QStringLiteral("9876543210");
    admin.email = demo.email;
    addUser(admin);
    User cashier;
    cashier.userId = demo.cashierId;
    cashier.password = demo.cashierPassword;
    cashier.vendorId = demo.vendorId;
    cashier.role = QStringLiteral("CASHIER");
    cashier.fullName = QStringLiteral("Demo Cashier");
    cashier.phone = QStringLiteral("9876500001");
    cashier.email = QStringLiteral("cashier@demo-store.test");
    // What a cashier of a new shop may do: the role's own keys, so the demo cashier can bill.
    cashier.permissions = permissions::roleDefaults(cashier.role);
    addUser(cashier);
    seedTaxonomy();
    // The shop's accounts are part of its copy in the cloud, as if the owner's first counter had
    // backed them up when the shop was set up: every counter's restore lists both of them.
    {
        QMutexLocker lock(&m_mutex);
        const QString setUpAt = QStringLiteral("2024-01-15T10:00:00.000");
        for (const User* account : {&admin, &cashier})
            m_state->syncStore.insert(standin::syncStoreKey(demo.vendorId, QStringLiteral("users"), account->userId),
                                      {demo.vendorId, QStringLiteral("users"), account->userId,
                                       accountRecord(*account, setUpAt), m_state->now()});
    }
    return demo;
}

QString CloudStandinServer::issueAccessToken(const QString& userId, const QString& deviceId, qint64 lifetimeSecs) {
    QMutexLocker lock(&m_mutex);
    return m_state->mintAccess(userId, deviceId, lifetimeSecs);
}

QString CloudStandinServer::issueRefreshToken(const QString& userId, const QString& deviceId) {
    QMutexLocker lock(&m_mutex);
    return m_state->mintRefresh(userId, deviceId);
}

void CloudStandinServer::revokeAccessTokens() {
    QMutexLocker lock(&m_mutex);
    m_state->validAccessTokens.clear();
}

void CloudStandinServer::setOverride(const QByteArray& method, const QString& path, const Override& answer) {
    QMutexLocker lock(&m_mutex);
    m_state->overrides.insert(QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path, answer);
}

void CloudStandinServer::clearOverrides() {
    QMutexLocker lock(&m_mutex);
    m_state->overrides.clear();
}

void CloudStandinServer::setClockOffsetMs(qint64 offsetMs) {
    QMutexLocker lock(&m_mutex);
    m_state->clockOffsetMs = offsetMs;
}

void CloudStandinServer::addDirective(const Directive& directive) {
    QMutexLocker lock(&m_mutex);
    m_state->directives.append({directive, {}});
}

QJsonArray CloudStandinServer::acknowledgedDirectives() const {
    QMutexLocker lock(&m_mutex);
    return m_state->acknowledged;
}

void CloudStandinServer::setVersionPolicy(const QJsonObject& policy) {
    QMutexLocker lock(&m_mutex);
    m_state->versionPolicy = policy;
}

void CloudStandinServer::setInstaller(const QByteArray& bytes, bool describeInPolicy) {
    QMutexLocker lock(&m_mutex);
    m_state->installer = bytes;
    if (describeInPolicy) {
        m_state->versionPolicy.insert(QStringLiteral("installerSize"), qint64(bytes.size()));
        m_state->versionPolicy.insert(
            QStringLiteral("installerSha256"),
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    }
}

void CloudStandinServer::rejectOnBackup(const QString& category, const QString& key) {
    QMutexLocker lock(&m_mutex);
    m_state->rejectOnBackup[category].insert(key);
}

std::optional<QJsonObject> CloudStandinServer::backedUpRecord(const QString& vendorId, const QString& category,
                                                              const QString& key) const {
    QMutexLocker lock(&m_mutex);
    const auto it = m_state->syncStore.constFind(vendorId + QChar(0x1f) + category + QChar(0x1f) + key);
    return it == m_state->syncStore.cend() ? std::nullopt : std::optional<QJsonObject>(it->record);
}

int CloudStandinServer::renameShopCategory(const QString& vendorId, const QString& from, const QString& to) {
    QMutexLocker lock(&m_mutex);
    const QDateTime now = m_state->now();
    int renamed = 0;
    for (auto& r : m_state->syncStore) {
        if (r.vendorId != vendorId || r.category != QLatin1String("vendorCategories") ||
            r.record.value(QStringLiteral("name")).toString() != from)
            continue;
        r.record.insert(QStringLiteral("name"), to);
        // Kept in the form the terminal sent, so that the copy reads back as a terminal's would.
        const QJsonValue was = r.record.value(QStringLiteral("updatedAt"));
        r.record.insert(QStringLiteral("updatedAt"), was.isDouble()
                                                         ? QJsonValue(double(now.toMSecsSinceEpoch()))
                                                         : QJsonValue(now.toUTC().toString(Qt::ISODateWithMs)));
        r.arrivedAt = now;
        ++renamed;
    }
    return renamed;
}

void CloudStandinServer::relayChatMessage(const QString& vendorId, const QJsonObject& message) {
    QMutexLocker lock(&m_mutex);
    const QString category = QStringLiteral("chatMessages");
    const QString key = message.value(QStringLiteral("messageId")).toString();
    // Kept under the shop it was relayed for, whatever vendor the message itself names.
    m_state->syncStore.insert(standin::syncStoreKey(vendorId, category, key),
                              {vendorId, category, key, message, m_state->now()});
}

QJsonObject CloudStandinServer::relayChatText(const QString& userId, const QString& text) {
    QJsonObject message;
    {
        QMutexLocker lock(&m_mutex);
        const auto user = m_state->users.constFind(userId);
        if (user == m_state->users.cend()) return {};
        const QString at = m_state->now().toUTC().toString(Qt::ISODateWithMs);
        message = QJsonObject{{QStringLiteral("messageId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                              {QStringLiteral("vendorId"), user->vendorId},
                              {QStringLiteral("senderId"), user->userId},
                              {QStringLiteral("senderName"), user->fullName},
                              {QStringLiteral("content"), text},
                              {QStringLiteral("type"), QStringLiteral("text")},
                              {QStringLiteral("attachmentJson"), QJsonValue::Null},
                              {QStringLiteral("replyToMessageId"), QJsonValue::Null},
                              {QStringLiteral("replyToContent"), QJsonValue::Null},
                              {QStringLiteral("replyToSenderName"), QJsonValue::Null},
                              {QStringLiteral("mentionedUserIds"), QJsonArray()},
                              {QStringLiteral("seenByUserIds"), QJsonArray{user->userId}},
                              {QStringLiteral("isDeleted"), false},
                              {QStringLiteral("timestamp"), at},
                              {QStringLiteral("lastModifiedAt"), at},
                              {QStringLiteral("createdAt"), at}};
    }
    relayChatMessage(message.value(QStringLiteral("vendorId")).toString(), message);
    return message;
}

int CloudStandinServer::backedUpCount(const QString& vendorId) const {
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const auto& r : m_state->syncStore) n += r.vendorId == vendorId ? 1 : 0;
    return n;
}

QList<CloudStandinServer::RecordedRequest> CloudStandinServer::requests() const {
    QMutexLocker lock(&m_mutex);
    return m_state->requests;
}

int CloudStandinServer::requestCount(const QByteArray& method, const QString& path) const {
    QMutexLocker lock(&m_mutex);
    int count = 0;
    for (const auto& r : m_state->requests)
        if (r.method == method.toUpper() && r.path == path) ++count;
    return count;
}

void CloudStandinServer::clearRequests() {
    QMutexLocker lock(&m_mutex);
    m_state->requests.clear();
}

QList<CloudStandinServer::SentCode> CloudStandinServer::sentCodes() const {
    QMutexLocker lock(&m_mutex);
    return m_state->sentCodes;
}

std::optional<CloudStandinServer::SentCode> CloudStandinServer::lastCode(const QString& purpose) const {
    QMutexLocker lock(&m_mutex);
    for (auto it = m_state->sentCodes.crbegin(); it != m_state->sentCodes.crend(); ++it)
        if (it->purpose == purpose) return *it;
    return std::nullopt;
}

void CloudStandinServer::setAiReply(AiScanKind kind, const AiReply& reply) {
    QMutexLocker lock(&m_mutex);
    m_state->ai.replies.insert(int(kind), reply);
}

void CloudStandinServer::setAiConfig(std::optional<QString> model, bool withKey) {
    QMutexLocker lock(&m_mutex);
    m_state->ai.model = std::move(model);
    m_state->ai.withKey = withKey;
}

void CloudStandinServer::setAiUsageStatuses(const QList<int>& statuses) {
    QMutexLocker lock(&m_mutex);
    m_state->ai.usageStatuses = statuses;
}

int CloudStandinServer::aiUsageCount(const QString& vendorId) const {
    QMutexLocker lock(&m_mutex);
    return m_state->ai.usage.value(vendorId);
}

void CloudStandinServer::setPincodeAnswer(const QString& pincode, const QJsonObject& answer) {
    QMutexLocker lock(&m_mutex);
    if (answer.isEmpty())
        m_state->pincodes.remove(pincode);
    else
        m_state->pincodes.insert(pincode, answer);
}

// ---- checks ----

bool CloudStandinServer::signatureValid(const QByteArray& method, const QString& path, const QString& encodedPath,
                                        const QByteArray& body, const QByteArray& signature) const {
    const QString key = m_signingKey.isEmpty() ? QString() : m_signingKey;
    MemorySecureStore unused;
    SecurityUtils signer(unused, key.isEmpty() ? std::nullopt : std::optional<QString>(key));
    QStringList accepted;
    // The last segment as it travelled, decoded: an id holding "/" is one segment ("a%2Fb").
    const QStringList encodedSegments = encodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString lastSegment =
        encodedSegments.isEmpty() ? QString() : QUrl::fromPercentEncoding(encodedSegments.last().toUtf8());
    if (method == "GET" || method == "DELETE") {
        accepted << signer.calculateFingerprint(OrderedJson(lastSegment), lastSegment);
    } else if (QString::fromUtf8(body).trimmed().isEmpty()) {
        accepted << signer.calculateFingerprint(std::nullopt, std::nullopt);
        if (path == standin::kAuthPrefix + QStringLiteral("refresh"))
            accepted << signer.calculateFingerprint(std::nullopt, QStringLiteral("refresh"));
    } else {
        // A body built as JSON is signed in its canonical form; one sent as ready text, as it is.
        if (const auto parsed = OrderedJson::parse(body); parsed && parsed->kind() != OrderedJson::Kind::String)
            accepted << signer.calculateFingerprint(*parsed, std::nullopt);
        accepted << signer.calculateFingerprint(OrderedJson(QString::fromUtf8(body)), std::nullopt);
    }
    const QString given = QString::fromLatin1(signature);
    bool ok = false;
    for (const auto& expected : accepted) ok = SecurityUtils::constantTimeEquals(expected, given) || ok;
    return ok;
}

// ---- routing ----

Answer CloudStandinServer::handle(const QHttpServerRequest& request) {
    QMutexLocker lock(&m_mutex);
    const qsizetype codesBefore = m_state->sentCodes.size();
    Answer answer = answerLocked(request);
    const QList<SentCode> sent = m_state->sentCodes.mid(codesBefore);
    const CodeListener listener = m_codeListener;
    lock.unlock();
    if (listener)
        for (const SentCode& code : sent) listener(code);
    return answer;
}

void CloudStandinServer::setCodeListener(CodeListener listener) {
    QMutexLocker lock(&m_mutex);
    m_codeListener = std::move(listener);
}

Answer CloudStandinServer::answerLocked(const QHttpServerRequest& request) {
    const QByteArray method = [&] {
        switch (request.method()) {
        case QHttpServerRequest::Method::Get: return QByteArray("GET");
        case QHttpServerRequest::Method::Post: return QByteArray("POST");
        case QHttpServerRequest::Method::Put: return QByteArray("PUT");
        case QHttpServerRequest::Method::Delete: return QByteArray("DELETE");
        case QHttpServerRequest::Method::Patch: return QByteArray("PATCH");
        default: return QByteArray("OTHER");
        }
    }();
    const QString path = request.url().path(QUrl::FullyDecoded);
    RecordedRequest record{method,         path, request.url().query(QUrl::FullyDecoded), request.headers(),
                           request.body(), 0,    request.url().path(QUrl::FullyEncoded)};

    Answer answer;
    const QString overrideKey = QString::fromLatin1(method) + QLatin1Char(' ') + path;
    auto it = m_state->overrides.find(overrideKey);
    std::optional<Override> chosen;
    if (it != m_state->overrides.end()) {
        chosen = *it;
        if (it->times > 0 && --it->times == 0) m_state->overrides.erase(it);
    }
    if (chosen && !chosen->passThrough) {
        answer.status = chosen->status;
        answer.body = chosen->body;
        answer.contentType = chosen->contentType;
    } else {
        answer = route(method, path, request);
        // A person driving terminals against the stand-in sees why a call was refused; only the
        // stand-in's own message is printed, never what the caller sent.
        if (answer.status >= 400)
            qInfo().noquote()
                << QStringLiteral("cloud_standin: %1 %2 refused %3: %4")
                       .arg(QString::fromLatin1(method), path, QString::number(answer.status),
                            QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("message")).toString());
    }
    if (chosen) {
        answer.date = chosen->date;
        answer.omitDate = chosen->omitDate;
        answer.delayMs = chosen->delayMs;
        answer.headers = chosen->headers;
        answer.announcedLength = chosen->announcedLength;
        answer.trickleBytes = chosen->trickleBytes;
        answer.trickleIntervalMs = chosen->trickleIntervalMs;
        answer.cutChunked = chosen->cutChunked;
        answer.chunkedCutAt = chosen->chunkedCutAt;
    }
    if (answer.omitDate)
        answer.date.reset();
    else if (!answer.date)
        answer.date = standin::httpDate(serverNow());
    record.status = answer.status;
    m_state->requests.append(record);
    return answer;
}

Answer CloudStandinServer::route(const QByteArray& method, const QString& path, const QHttpServerRequest& request) {
    standin::Exchange x(*m_state, m_options, request, method, path);
    if (auto answer = standin::versionRoutes(x)) return *answer;
    if (auto answer = standin::pincodeRoutes(x)) return *answer;
    if (auto answer = standin::aiModelRoutes(x)) return *answer;

    x.underAuth = path.startsWith(standin::kAuthPrefix);
    x.underSync = path.startsWith(standin::kSyncPrefix);
    if (!x.underAuth && !x.underSync && !path.startsWith(standin::kTaxonomyPrefix))
        return Answer::message(404, QStringLiteral("Not found"));

    x.raw = request.body();
    if (m_options.checkSignatures) {
        QByteArray signature;
        for (const auto& [name, value] : request.headers())
            if (name.compare("X-App-Fingerprint", Qt::CaseInsensitive) == 0) signature = value;
        if (!signatureValid(method, path, request.url().path(QUrl::FullyEncoded), x.raw, signature))
            return Answer::message(403, QStringLiteral("Invalid request signature"));
    }
    x.document = QJsonDocument::fromJson(x.raw);
    x.body = x.document.object();
    x.tail = path.mid((x.underAuth ? standin::kAuthPrefix : standin::kSyncPrefix).size());
    x.encodedTail =
        request.url().path(QUrl::FullyEncoded).mid((x.underAuth ? standin::kAuthPrefix : standin::kSyncPrefix).size());
    x.now = m_state->now();

    for (const auto& family : kFamilies)
        if (auto answer = family(x)) return *answer;
    // An unknown path: without a session the caller learns nothing about what exists.
    if (!x.signedIn()) return Answer::message(401, QStringLiteral("Unauthorized"));
    return Answer::message(404, QStringLiteral("Not found"));
}
