#include "cloud_standin_server.h"

#include <QAbstractHttpServer>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include "utils/ordered_json.h"
#include "utils/security_utils.h"
#include "utils/secure_storage.h"

namespace {

const QString kAuthPrefix = QStringLiteral("/api/v1/auth/");
const QString kSyncPrefix = QStringLiteral("/api/v1/sync/");
const QString kDownloadsPrefix = QStringLiteral("/downloads/");
const QString kInstallerPath = QStringLiteral("/downloads/quarno-shop-windows-setup.exe");
const QString kPolicyPath = QStringLiteral("/downloads/version.json");

QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString randomDigits(int count) {
    QString out;
    for (int i = 0; i < count; ++i) out += QChar(u'0' + char16_t(QRandomGenerator::system()->bounded(10)));
    return out;
}

QString randomToken() {
    QByteArray bytes(32, Qt::Uninitialized);
    for (auto& b : bytes) b = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(base64Url(bytes));
}

QByteArray httpDate(const QDateTime& time) {
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

QString maskEmail(const QString& email) {
    const int at = int(email.indexOf(QLatin1Char('@')));
    if (at <= 0) return QStringLiteral("***");
    return email.left(1) + QStringLiteral("***") + email.mid(at);
}

// A JSON reader that keeps the kind of every number, as the signature was made over it.
class OrderedReader {
public:
    explicit OrderedReader(const QByteArray& text) : m_text(QString::fromUtf8(text)) {}

    std::optional<OrderedJson> read() {
        auto value = parseValue();
        skipSpace();
        if (!value || m_pos != m_text.size()) return std::nullopt;
        return value;
    }

private:
    void skipSpace() {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t' || m_text[m_pos] == u'\n' || m_text[m_pos] == u'\r'))
            ++m_pos;
    }
    bool take(QStringView word) {
        if (m_text.mid(m_pos, word.size()) != word) return false;
        m_pos += word.size();
        return true;
    }
    std::optional<OrderedJson> parseValue() {
        skipSpace();
        if (m_pos >= m_text.size()) return std::nullopt;
        const QChar c = m_text[m_pos];
        if (c == u'{') return parseObject();
        if (c == u'[') return parseArray();
        if (c == u'"') {
            auto s = parseString();
            return s ? std::optional<OrderedJson>(OrderedJson(*s)) : std::nullopt;
        }
        if (take(u"true")) return OrderedJson(true);
        if (take(u"false")) return OrderedJson(false);
        if (take(u"null")) return OrderedJson(nullptr);
        return parseNumber();
    }
    std::optional<OrderedJson> parseNumber() {
        const qsizetype start = m_pos;
        bool real = false;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == u'.' || c == u'e' || c == u'E')
                real = true;
            else if (!(c.isDigit() || c == u'-' || c == u'+'))
                break;
            ++m_pos;
        }
        const QString token = m_text.mid(start, m_pos - start);
        bool ok = false;
        if (!real) {
            const qint64 i = token.toLongLong(&ok);
            if (ok) return OrderedJson(i);
        }
        const double d = token.toDouble(&ok);
        return ok ? std::optional<OrderedJson>(OrderedJson(d)) : std::nullopt;
    }
    std::optional<QString> parseString() {
        ++m_pos;
        QString out;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos++];
            if (c == u'"') return out;
            if (c != u'\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size()) return std::nullopt;
            const QChar e = m_text[m_pos++];
            switch (e.unicode()) {
            case u'"': out += u'"'; break;
            case u'\\': out += u'\\'; break;
            case u'/': out += u'/'; break;
            case u'b': out += u'\b'; break;
            case u'f': out += u'\f'; break;
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            case u't': out += u'\t'; break;
            case u'u': {
                bool ok = false;
                const ushort code = m_text.mid(m_pos, 4).toUShort(&ok, 16);
                if (!ok) return std::nullopt;
                m_pos += 4;
                out += QChar(code);
                break;
            }
            default: return std::nullopt;
            }
        }
        return std::nullopt;
    }
    std::optional<OrderedJson> parseArray() {
        ++m_pos;
        OrderedJson array = OrderedJson::array();
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == u']') {
            ++m_pos;
            return array;
        }
        while (true) {
            auto item = parseValue();
            if (!item) return std::nullopt;
            array.append(std::move(*item));
            skipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == u',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == u']') {
                ++m_pos;
                return array;
            }
            return std::nullopt;
        }
    }
    std::optional<OrderedJson> parseObject() {
        ++m_pos;
        OrderedJson object = OrderedJson::object();
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == u'}') {
            ++m_pos;
            return object;
        }
        while (true) {
            skipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != u'"') return std::nullopt;
            auto key = parseString();
            skipSpace();
            if (!key || m_pos >= m_text.size() || m_text[m_pos] != u':') return std::nullopt;
            ++m_pos;
            auto value = parseValue();
            if (!value) return std::nullopt;
            object.insert(*key, std::move(*value));
            skipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == u',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == u'}') {
                ++m_pos;
                return object;
            }
            return std::nullopt;
        }
    }

    QString m_text;
    qsizetype m_pos = 0;
};

QJsonValue textOrNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

std::optional<QString> optionalText(const QJsonObject& body, const QString& key) {
    const QJsonValue v = body.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

const QStringList kUserDetailKeys = {
    QStringLiteral("employeeId"),        QStringLiteral("panNo"),     QStringLiteral("aadharNo"),
    QStringLiteral("location"),          QStringLiteral("landmark"),  QStringLiteral("pincode"),
    QStringLiteral("district"),          QStringLiteral("state"),     QStringLiteral("bankName"),
    QStringLiteral("accountHolderName"), QStringLiteral("accountNo"), QStringLiteral("ifscCode")};

const QStringList kShopKeys = {
    QStringLiteral("businessName"), QStringLiteral("gstNumber"), QStringLiteral("tradeLicense"),
    QStringLiteral("address"),      QStringLiteral("location"),  QStringLiteral("landmark"),
    QStringLiteral("pincode"),      QStringLiteral("district"),  QStringLiteral("state"),
    QStringLiteral("phone"),        QStringLiteral("email"),     QStringLiteral("website"),
    QStringLiteral("latitude"),     QStringLiteral("longitude"), QStringLiteral("lastModifiedAt")};

} // namespace

// ---- state ----

struct CloudStandinServer::Answer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::optional<QByteArray> date;
    bool omitDate = false;
    int delayMs = 0;

    static Answer bytes(int status, QByteArray body, QByteArray contentType = "application/json") {
        Answer a;
        a.status = status;
        a.body = std::move(body);
        a.contentType = std::move(contentType);
        return a;
    }
    static Answer json(int status, const QJsonObject& object) {
        return bytes(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    static Answer message(int status, const QString& text) {
        return json(status, QJsonObject{{QStringLiteral("message"), text}});
    }
};

struct CloudStandinServer::State {
    struct Shop {
        QJsonObject profile;
        QString syncSecret;
    };
    struct CodeSession {
        SentCode sent;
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
        Directive directive;
        QSet<QString> acknowledgedBy;
    };

    QByteArray tokenSecret;
    QHash<QString, Shop> shops;
    QHash<QString, User> users;
    QHash<QString, Session> sessions; // by user id
    QSet<QString> validAccessTokens;
    QHash<QString, RefreshGrant> refreshTokens;
    QHash<QString, CodeSession> codeSessions;
    QList<SentCode> sentCodes;
    QHash<QString, ProofToken> proofTokens;
    QHash<QString, Override> overrides;
    QList<RecordedRequest> requests;
    QList<DirectiveEntry> directives;
    QJsonArray acknowledged;
    QJsonObject versionPolicy;
    std::optional<QByteArray> installer;
    qint64 clockOffsetMs = 0;
    int userCounter = 0;
    int vendorCounter = 0;
};

// Answers every request through the stand-in and writes the answer itself, so that a delayed
// answer to a client that has gone away is simply dropped.
class StandinHttpServer : public QAbstractHttpServer {
public:
    using Handler = std::function<void(const QHttpServerRequest&, QTcpSocket*)>;
    explicit StandinHttpServer(Handler handler) : m_handler(std::move(handler)) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        m_handler(request, socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    Handler m_handler;
};

namespace {

void writeAnswer(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body,
                 const std::optional<QByteArray>& date) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (date) out += "Date: " + *date + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    out += body;
    socket->write(out);
}

} // namespace

// ---- lifecycle ----

CloudStandinServer::CloudStandinServer() : CloudStandinServer(Options{}) {}

CloudStandinServer::CloudStandinServer(Options options)
    : m_options(std::move(options)), m_state(std::make_unique<State>()) {
    // Without a key of its own it signs as the terminals do by default (the build's setting).
    m_signingKey = m_options.signingKey.value_or(QString());
    m_state->tokenSecret = randomToken().toLatin1();
}

CloudStandinServer::~CloudStandinServer() {
    if (m_thread) {
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    }
}

quint16 CloudStandinServer::start() {
    if (m_thread) return m_port;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("cloud-standin"));
    m_thread->start();
    auto* anchor = new QObject;
    anchor->moveToThread(m_thread.get());
    QMetaObject::invokeMethod(
        anchor,
        [this] {
            auto* server = new StandinHttpServer([this](const QHttpServerRequest& request, QTcpSocket* socket) {
                const Answer answer = handle(request);
                const auto date = answer.omitDate
                                      ? std::nullopt
                                      : std::optional<QByteArray>(answer.date.value_or(httpDate(serverNow())));
                if (answer.delayMs <= 0) {
                    writeAnswer(socket, answer.status, answer.contentType, answer.body, date);
                    return;
                }
                QPointer<QTcpSocket> alive(socket);
                QTimer::singleShot(answer.delayMs, m_server, [alive, answer, date] {
                    if (alive && alive->state() == QAbstractSocket::ConnectedState)
                        writeAnswer(alive.data(), answer.status, answer.contentType, answer.body, date);
                });
            });
            m_server = server;
            m_port = server->listen(QHostAddress::LocalHost, 0);
        },
        Qt::BlockingQueuedConnection);
    anchor->deleteLater();
    if (m_port == 0) qDebug() << "CloudStandinServer: could not listen on 127.0.0.1";
    return m_port;
}

quint16 CloudStandinServer::port() const { return m_port; }

QUrl CloudStandinServer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

QDateTime CloudStandinServer::serverNow() const {
    return QDateTime::currentDateTimeUtc().addMSecs(m_state->clockOffsetMs);
}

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
    Demo demo{QStringLiteral("VND-DEMO01"), QStringLiteral("DEMO-ADMIN"), QStringLiteral("demo1234"),
              QStringLiteral("owner@demo-store.test")};
    addShop(demo.vendorId,
            QJsonObject{{QStringLiteral("businessName"), QStringLiteral("DEMO Store")},
                        {QStringLiteral("gstNumber"), QStringLiteral("29ABCDE1234F1Z5")},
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
            randomToken());
    User admin;
    admin.userId = demo.userId;
    admin.password = demo.password;
    admin.vendorId = demo.vendorId;
    admin.role = QStringLiteral("ADMIN");
    admin.fullName = QStringLiteral("Demo Owner");
    admin.phone = QStringLiteral("9876543210");
    admin.email = demo.email;
    addUser(admin);
    return demo;
}

QString CloudStandinServer::issueAccessToken(const QString& userId, const QString& deviceId, qint64 lifetimeSecs) {
    QMutexLocker lock(&m_mutex);
    return mintAccess(userId, deviceId, lifetimeSecs);
}

QString CloudStandinServer::issueRefreshToken(const QString& userId, const QString& deviceId) {
    QMutexLocker lock(&m_mutex);
    return mintRefresh(userId, deviceId);
}

QString CloudStandinServer::mintAccess(const QString& userId, const QString& deviceId, qint64 lifetimeSecs) {
    const User u = m_state->users.value(userId);
    Session& s = m_state->sessions[userId];
    if (s.sessionId.isEmpty()) {
        s.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        s.deviceId = deviceId;
        s.lastSeenAt = serverNow();
    }
    const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const QJsonObject claims{{QStringLiteral("sub"), userId},
                             {QStringLiteral("vendorId"), u.vendorId},
                             {QStringLiteral("sid"), s.sessionId},
                             {QStringLiteral("jti"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                             {QStringLiteral("iat"), serverNow().toSecsSinceEpoch()},
                             {QStringLiteral("exp"), serverNow().toSecsSinceEpoch() + lifetimeSecs}};
    const QByteArray payload = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray signature =
        base64Url(QByteArray::fromHex(SecurityUtils::hmacSha256Hex(QString::fromLatin1(m_state->tokenSecret),
                                                                   QString::fromLatin1(header + "." + payload))
                                          .toLatin1()));
    const QString token = QString::fromLatin1(header + "." + payload + "." + signature);
    m_state->validAccessTokens.insert(token);
    return token;
}

QString CloudStandinServer::mintRefresh(const QString& userId, const QString& deviceId) {
    Session& s = m_state->sessions[userId];
    if (s.sessionId.isEmpty()) {
        s.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        s.deviceId = deviceId;
        s.lastSeenAt = serverNow();
    }
    const QString token = randomToken();
    m_state->refreshTokens.insert(token, {userId, s.sessionId});
    return token;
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

// ---- checks ----

bool CloudStandinServer::signatureValid(const QByteArray& method, const QString& path, const QByteArray& body,
                                        const QByteArray& signature) const {
    const QString key = m_signingKey.isEmpty() ? QString() : m_signingKey;
    MemorySecureStore unused;
    SecurityUtils signer(unused, key.isEmpty() ? std::nullopt : std::optional<QString>(key));
    QStringList accepted;
    const QString lastSegment = path.split(QLatin1Char('/'), Qt::SkipEmptyParts)
                                    .value(int(path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size()) - 1);
    if (method == "GET" || method == "DELETE") {
        accepted << signer.calculateFingerprint(OrderedJson(lastSegment), lastSegment);
    } else if (QString::fromUtf8(body).trimmed().isEmpty()) {
        accepted << signer.calculateFingerprint(std::nullopt, std::nullopt);
        if (path == kAuthPrefix + QStringLiteral("refresh"))
            accepted << signer.calculateFingerprint(std::nullopt, QStringLiteral("refresh"));
    } else {
        // A body built as JSON is signed in its canonical form; one sent as ready text, as it is.
        if (const auto parsed = OrderedReader(body).read(); parsed && parsed->kind() != OrderedJson::Kind::String)
            accepted << signer.calculateFingerprint(*parsed, std::nullopt);
        accepted << signer.calculateFingerprint(OrderedJson(QString::fromUtf8(body)), std::nullopt);
    }
    const QString given = QString::fromLatin1(signature);
    bool ok = false;
    for (const auto& expected : accepted) ok = SecurityUtils::constantTimeEquals(expected, given) || ok;
    return ok;
}

std::optional<QString> CloudStandinServer::authorisedUser(const QHttpServerRequest& request) {
    QByteArray authorization;
    for (const auto& [name, value] : request.headers())
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0) authorization = value;
    if (!authorization.startsWith("Bearer ")) return std::nullopt;
    const QString token = QString::fromLatin1(authorization.mid(7));
    if (!m_state->validAccessTokens.contains(token)) return std::nullopt;
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) return std::nullopt;
    const QByteArray expected = base64Url(QByteArray::fromHex(
        SecurityUtils::hmacSha256Hex(QString::fromLatin1(m_state->tokenSecret), parts[0] + QLatin1Char('.') + parts[1])
            .toLatin1()));
    if (!SecurityUtils::constantTimeEquals(QString::fromLatin1(expected), parts[2])) return std::nullopt;
    const QJsonObject claims =
        QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding)).object();
    if (claims.value(QStringLiteral("exp")).toInteger() <= serverNow().toSecsSinceEpoch()) return std::nullopt;
    const QString userId = claims.value(QStringLiteral("sub")).toString();
    const auto user = m_state->users.constFind(userId);
    if (user == m_state->users.cend() || user->deleted || user->isBlocked || !user->isActive) return std::nullopt;
    // One device per account: a token of a session that has been taken over or ended is void.
    const auto session = m_state->sessions.constFind(userId);
    if (session == m_state->sessions.cend() || session->sessionId != claims.value(QStringLiteral("sid")).toString())
        return std::nullopt;
    return userId;
}

// ---- routing ----

CloudStandinServer::Answer CloudStandinServer::handle(const QHttpServerRequest& request) {
    QMutexLocker lock(&m_mutex);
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
    RecordedRequest record{method, path, request.url().query(QUrl::FullyDecoded), request.headers(), request.body(), 0};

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
    }
    if (chosen) {
        answer.date = chosen->date;
        answer.omitDate = chosen->omitDate;
        answer.delayMs = chosen->delayMs;
    }
    record.status = answer.status;
    m_state->requests.append(record);
    return answer;
}

CloudStandinServer::Answer CloudStandinServer::route(const QByteArray& method, const QString& path,
                                                     const QHttpServerRequest& request) {
    State& st = *m_state;
    const QByteArray raw = request.body();
    const QJsonDocument document = QJsonDocument::fromJson(raw);
    const QJsonObject body = document.object();

    if (path == kPolicyPath && method == "GET") {
        if (st.versionPolicy.isEmpty()) return Answer::message(404, QStringLiteral("Not found"));
        return Answer::json(200, st.versionPolicy);
    }
    if (path == kInstallerPath && method == "GET") {
        if (!st.installer) return Answer::message(404, QStringLiteral("Not found"));
        return Answer::bytes(200, *st.installer, "application/octet-stream");
    }
    if (path.startsWith(kDownloadsPrefix)) return Answer::message(404, QStringLiteral("Not found"));

    const bool auth = path.startsWith(kAuthPrefix);
    const bool sync = path.startsWith(kSyncPrefix);
    if (!auth && !sync) return Answer::message(404, QStringLiteral("Not found"));

    if (m_options.checkSignatures) {
        QByteArray signature;
        for (const auto& [name, value] : request.headers())
            if (name.compare("X-App-Fingerprint", Qt::CaseInsensitive) == 0) signature = value;
        if (!signatureValid(method, path, raw, signature))
            return Answer::message(403, QStringLiteral("Invalid request signature"));
    }

    const QString tail = path.mid((auth ? kAuthPrefix : kSyncPrefix).size());
    const auto now = serverNow();
    const auto findUser = [&](const QString& credential) -> User* {
        for (auto& u : st.users) {
            if (u.deleted) continue;
            if (u.userId == credential || (u.email && u.email->compare(credential, Qt::CaseInsensitive) == 0) ||
                (u.phone && *u.phone == credential))
                return &u;
        }
        return nullptr;
    };
    const auto userJson = [&](const User& u) {
        QJsonObject o{{QStringLiteral("userId"), u.userId},
                      {QStringLiteral("vendorId"), u.vendorId},
                      {QStringLiteral("role"), u.role},
                      {QStringLiteral("fullName"), u.fullName},
                      {QStringLiteral("phone"), textOrNull(u.phone)},
                      {QStringLiteral("email"), textOrNull(u.email)},
                      {QStringLiteral("isActive"), u.isActive},
                      {QStringLiteral("isBlocked"), u.isBlocked},
                      {QStringLiteral("permissions"), QJsonArray::fromStringList(u.permissions)}};
        for (const auto& key : kUserDetailKeys)
            o.insert(key, u.details.value(key).isUndefined() ? QJsonValue(QJsonValue::Null) : u.details.value(key));
        return o;
    };
    const auto mintSession = [&](const User& u, const QString& deviceId, const QJsonObject& device) {
        Session s;
        s.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        s.deviceId = deviceId;
        s.deviceName = device.value(QStringLiteral("deviceName")).toString();
        s.deviceModel = device.value(QStringLiteral("deviceModel")).toString();
        s.deviceOs = device.value(QStringLiteral("deviceOs")).toString();
        s.lastSeenAt = now;
        if (const auto old = st.sessions.constFind(u.userId); old != st.sessions.cend())
            s.lastCloudSyncedAt = old->lastCloudSyncedAt;
        st.sessions.insert(u.userId, s);
        const QString access = mintAccess(u.userId, deviceId, m_options.accessTokenLifetimeSecs);
        const QString refresh = mintRefresh(u.userId, deviceId);
        return QJsonObject{{QStringLiteral("token"), access},
                           {QStringLiteral("refreshToken"), refresh},
                           {QStringLiteral("syncSecret"), st.shops.value(u.vendorId).syncSecret},
                           {QStringLiteral("user"), userJson(u)}};
    };
    const auto proofToken = [&](const QString& purpose, const QString& userId, const QString& email) {
        const QString token = randomToken();
        st.proofTokens.insert(token, {purpose, userId, email});
        return token;
    };
    const auto sendCode = [&](const QString& purpose, const QString& userId, const QString& address) {
        State::CodeSession cs;
        cs.sent = {purpose, QUuid::createUuid().toString(QUuid::WithoutBraces), randomDigits(6), address, userId};
        cs.expiresAt = now.addSecs(300);
        cs.email = address;
        st.codeSessions.insert(cs.sent.sessionId, cs);
        st.sentCodes.append(cs.sent);
        return Answer::json(200, QJsonObject{{QStringLiteral("sessionId"), cs.sent.sessionId},
                                             {QStringLiteral("expiresIn"), 300},
                                             {QStringLiteral("maskedEmail"), maskEmail(address)},
                                             {QStringLiteral("message"), QStringLiteral("OTP sent")}});
    };
    const auto shopEmail = [&](const User& u) {
        const QString e = st.shops.value(u.vendorId).profile.value(QStringLiteral("email")).toString();
        return e.isEmpty() ? u.email.value_or(QString()) : e;
    };

    if (auth && tail == QStringLiteral("login") && method == "POST") {
        User* u = findUser(body.value(QStringLiteral("username")).toString());
        if (!u || u->password != body.value(QStringLiteral("password")).toString())
            return Answer::message(401, QStringLiteral("Invalid credentials"));
        if (u->isBlocked || !u->isActive)
            return Answer::message(403, QStringLiteral("Your account has been blocked. Contact your administrator."));
        if (!u->emailVerified)
            return Answer::message(403, QStringLiteral("Email not verified. Please verify your email to continue."));
        const QString deviceId = body.value(QStringLiteral("deviceId")).toString();
        bool unlocked = false;
        if (body.contains(QStringLiteral("unlockSessionId"))) {
            auto cs = st.codeSessions.find(body.value(QStringLiteral("unlockSessionId")).toString());
            if (cs == st.codeSessions.end() || cs->used || cs->expiresAt < now ||
                cs->sent.purpose != "SESSION_UNLOCK" || cs->sent.userId != u->userId ||
                cs->sent.code != body.value(QStringLiteral("unlockOtp")).toString())
                return Answer::json(
                    401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid or expired unlock code")},
                                     {QStringLiteral("otpFailed"), true}});
            cs->used = true;
            unlocked = true;
        }
        const auto held = st.sessions.constFind(u->userId);
        const bool elsewhere = held != st.sessions.cend() && !held->deviceId.isEmpty() && held->deviceId != deviceId;
        if (elsewhere && !unlocked && !body.value(QStringLiteral("forceSwitch")).toBool()) {
            QJsonObject conflict{{QStringLiteral("message"), QStringLiteral("Account is active on another device.")},
                                 {QStringLiteral("sessionLastSeenAt"), held->lastSeenAt.toString(Qt::ISODateWithMs)},
                                 {QStringLiteral("role"), u->role},
                                 {QStringLiteral("conflictDeviceName"), held->deviceName},
                                 {QStringLiteral("conflictDeviceModel"), held->deviceModel},
                                 {QStringLiteral("conflictDeviceOs"), held->deviceOs}};
            conflict.insert(QStringLiteral("lastCloudSyncedAt"),
                            held->lastCloudSyncedAt ? QJsonValue(held->lastCloudSyncedAt->toString(Qt::ISODateWithMs))
                                                    : QJsonValue(QJsonValue::Null));
            return Answer::json(409, conflict);
        }
        return Answer::json(200, mintSession(*u, deviceId, body));
    }

    if (auth && tail == QStringLiteral("refresh") && method == "POST") {
        const QString given = body.value(QStringLiteral("refreshToken")).toString();
        const auto grant = st.refreshTokens.constFind(given);
        if (grant == st.refreshTokens.cend()) return Answer::message(401, QStringLiteral("Invalid refresh token"));
        const State::RefreshGrant g = *grant;
        st.refreshTokens.remove(given);
        const auto s = st.sessions.constFind(g.userId);
        const auto u = st.users.constFind(g.userId);
        if (s == st.sessions.cend() || s->sessionId != g.sessionId || u == st.users.cend() || u->deleted ||
            u->isBlocked || !u->isActive)
            return Answer::message(401, QStringLiteral("Session ended"));
        const QString deviceId = s->deviceId;
        const QString access = mintAccess(g.userId, deviceId, m_options.accessTokenLifetimeSecs);
        const QString refresh = mintRefresh(g.userId, deviceId);
        return Answer::json(200,
                            QJsonObject{{QStringLiteral("token"), access}, {QStringLiteral("refreshToken"), refresh}});
    }

    if (auth && tail == QStringLiteral("otp/send") && method == "POST") {
        const QString purpose = body.value(QStringLiteral("purpose")).toString();
        if (purpose == QStringLiteral("REGISTRATION")) {
            const QString email = body.value(QStringLiteral("email")).toString().trimmed();
            if (email.isEmpty() || !email.contains(QLatin1Char('@')))
                return Answer::message(400, QStringLiteral("A valid email is required"));
            if (findUser(email))
                return Answer::message(409, QStringLiteral("An account with this email already exists."));
            return sendCode(purpose, QString(), email);
        }
        if (purpose == QStringLiteral("EMAIL_VERIFICATION") || purpose == QStringLiteral("PASSWORD_RESET") ||
            purpose == QStringLiteral("SESSION_UNLOCK")) {
            const User* u = findUser(body.value(QStringLiteral("credential")).toString());
            if (!u) return Answer::message(404, QStringLiteral("Account not found"));
            return sendCode(purpose, u->userId, shopEmail(*u));
        }
        return Answer::message(400, QStringLiteral("Unknown purpose"));
    }

    if (auth && tail == QStringLiteral("otp/verify") && method == "POST") {
        auto cs = st.codeSessions.find(body.value(QStringLiteral("sessionId")).toString());
        if (cs == st.codeSessions.end() || cs->used || cs->expiresAt < now)
            return Answer::message(400, QStringLiteral("OTP expired. Please request a new one."));
        if (cs->sent.code != body.value(QStringLiteral("otp")).toString())
            return Answer::message(400, QStringLiteral("Invalid OTP. Please try again."));
        cs->used = true;
        const QString token = proofToken(cs->sent.purpose, cs->sent.userId, cs->email);
        return Answer::json(200, QJsonObject{{QStringLiteral("verified"), true},
                                             {QStringLiteral("token"), token},
                                             {QStringLiteral("message"), QStringLiteral("OTP verified")}});
    }

    const auto spendProof = [&](const QString& key, const QString& purpose) -> std::optional<State::ProofToken> {
        const auto it = st.proofTokens.constFind(body.value(key).toString());
        if (it == st.proofTokens.cend() || it->purpose != purpose) return std::nullopt;
        const State::ProofToken proof = *it;
        st.proofTokens.remove(body.value(key).toString());
        return proof;
    };

    if (auth && tail == QStringLiteral("verify-email") && method == "POST") {
        const auto proof = spendProof(QStringLiteral("verifyEmailToken"), QStringLiteral("EMAIL_VERIFICATION"));
        if (!proof || !st.users.contains(proof->userId))
            return Answer::message(400, QStringLiteral("Invalid or expired verification token"));
        st.users[proof->userId].emailVerified = true;
        return Answer::message(200, QStringLiteral("Email verified"));
    }

    if (auth && tail == QStringLiteral("password/reset") && method == "POST") {
        const QString password = body.value(QStringLiteral("newPassword")).toString();
        if (password.isEmpty()) return Answer::message(400, QStringLiteral("A new password is required"));
        const auto proof = spendProof(QStringLiteral("resetToken"), QStringLiteral("PASSWORD_RESET"));
        if (!proof || !st.users.contains(proof->userId))
            return Answer::message(400, QStringLiteral("Invalid or expired reset token"));
        st.users[proof->userId].password = password;
        return Answer::message(200, QStringLiteral("Password reset successful"));
    }

    if (auth && tail == QStringLiteral("register") && method == "POST") {
        const auto proof = spendProof(QStringLiteral("registrationToken"), QStringLiteral("REGISTRATION"));
        const QString email = body.value(QStringLiteral("email")).toString();
        if (!proof || proof->email.compare(email, Qt::CaseInsensitive) != 0)
            return Answer::message(400, QStringLiteral("Invalid or expired registration token"));
        for (const auto& key : {QStringLiteral("businessName"), QStringLiteral("password"), QStringLiteral("phone")})
            if (body.value(key).toString().isEmpty()) return Answer::message(400, key + QStringLiteral(" is required"));
        const QString vendorId = QStringLiteral("VND-%1").arg(++st.vendorCounter, 6, 10, QLatin1Char('0'));
        QJsonObject profile{{QStringLiteral("vendorId"), vendorId}};
        for (const auto& key : kShopKeys)
            profile.insert(key, body.value(key).isUndefined() ? QJsonValue(QJsonValue::Null) : body.value(key));
        profile.insert(QStringLiteral("address"), body.value(QStringLiteral("location")));
        profile.insert(QStringLiteral("createdAt"), now.toLocalTime().toString(Qt::ISODateWithMs));
        profile.insert(QStringLiteral("lastModifiedAt"), now.toLocalTime().toString(Qt::ISODateWithMs));
        st.shops.insert(vendorId, {profile, randomToken()});
        User admin;
        admin.userId = QStringLiteral("ADM-%1").arg(++st.userCounter, 4, 10, QLatin1Char('0'));
        admin.password = body.value(QStringLiteral("password")).toString();
        admin.vendorId = vendorId;
        admin.role = QStringLiteral("ADMIN");
        admin.fullName = body.value(QStringLiteral("businessName")).toString();
        admin.phone = body.value(QStringLiteral("phone")).toString();
        admin.email = email;
        st.users.insert(admin.userId, admin);
        QJsonObject answer = mintSession(admin, QString(), QJsonObject());
        answer.insert(QStringLiteral("message"), QStringLiteral("Registration successful"));
        return Answer::json(201, answer);
    }

    // Everything below needs a session.
    const auto userId = authorisedUser(request);
    if (!userId) return Answer::message(401, QStringLiteral("Unauthorized"));
    User& me = st.users[*userId];

    if (auth && tail == QStringLiteral("logout") && method == "POST") {
        const QString sid = st.sessions.value(*userId).sessionId;
        st.sessions.remove(*userId);
        for (auto it = st.refreshTokens.begin(); it != st.refreshTokens.end();)
            it = it->sessionId == sid ? st.refreshTokens.erase(it) : std::next(it);
        return Answer::message(200, QStringLiteral("Logged out"));
    }
    if (auth && tail == QStringLiteral("ping") && method == "POST") {
        Session& s = st.sessions[*userId];
        if (!s.deviceId.isEmpty() && s.deviceId != body.value(QStringLiteral("deviceId")).toString())
            return Answer::message(401, QStringLiteral("Device superseded"));
        if (s.deviceId.isEmpty()) s.deviceId = body.value(QStringLiteral("deviceId")).toString();
        s.lastSeenAt = now;
        return Answer::message(200, QStringLiteral("pong"));
    }
    if (auth && tail == QStringLiteral("stamp-sync") && method == "POST") {
        st.sessions[*userId].lastCloudSyncedAt = now;
        return Answer::message(200, QStringLiteral("Stamped"));
    }

    const bool isAdmin = me.role.compare(QStringLiteral("ADMIN"), Qt::CaseInsensitive) == 0;
    if (auth && tail == QStringLiteral("users") && method == "POST") {
        if (!isAdmin) return Answer::message(403, QStringLiteral("Only an administrator can create users."));
        const QString role = body.value(QStringLiteral("role")).toString().toUpper();
        if (role != "ADMIN" && role != "MANAGER" && role != "CASHIER" && role != "DELIVERY_PERSON")
            return Answer::message(400, QStringLiteral("Unknown role"));
        if (role == "ADMIN" || role == "MANAGER")
            for (const auto& other : st.users)
                if (!other.deleted && other.vendorId == me.vendorId && other.role == role)
                    return Answer::message(409, role == "ADMIN"
                                                    ? QStringLiteral("Only one administrator is allowed per shop.")
                                                    : QStringLiteral("Only one manager is allowed per shop."));
        if (body.value(QStringLiteral("passwordHash")).toString().isEmpty())
            return Answer::message(400, QStringLiteral("A password is required"));
        const QString prefix = role == "ADMIN"     ? QStringLiteral("ADM")
                               : role == "MANAGER" ? QStringLiteral("MGR")
                               : role == "CASHIER" ? QStringLiteral("CSH")
                                                   : QStringLiteral("DLV");
        User created;
        created.userId = QStringLiteral("%1-%2").arg(prefix).arg(++st.userCounter, 4, 10, QLatin1Char('0'));
        created.password = body.value(QStringLiteral("passwordHash")).toString();
        created.vendorId = me.vendorId;
        created.role = role;
        created.fullName = body.value(QStringLiteral("fullName")).toString();
        created.phone = optionalText(body, QStringLiteral("phone"));
        created.email = optionalText(body, QStringLiteral("email"));
        for (const auto& p : body.value(QStringLiteral("permissions")).toArray()) created.permissions << p.toString();
        for (const auto& key : kUserDetailKeys)
            if (body.contains(key)) created.details.insert(key, body.value(key));
        st.users.insert(created.userId, created);
        return Answer::json(201, QJsonObject{{QStringLiteral("userId"), created.userId},
                                             {QStringLiteral("message"), QStringLiteral("User created")}});
    }
    if (auth && tail.startsWith(QStringLiteral("users/")) && (method == "PUT" || method == "DELETE")) {
        const QString targetId = tail.mid(6);
        auto target = st.users.find(targetId);
        if (target == st.users.end() || target->deleted || target->vendorId != me.vendorId)
            return Answer::message(404, QStringLiteral("User not found"));
        if (!isAdmin && targetId != me.userId)
            return Answer::message(403, QStringLiteral("Only an administrator can change other users."));
        if (method == "DELETE") {
            if (target->role == "ADMIN")
                return Answer::message(403, QStringLiteral("The Administrator account cannot be deleted."));
            target->deleted = true;
            target->isActive = false;
            st.sessions.remove(targetId);
            return Answer::message(200, QStringLiteral("User deleted"));
        }
        if (body.contains(QStringLiteral("fullName")))
            target->fullName = body.value(QStringLiteral("fullName")).toString();
        if (body.value(QStringLiteral("role")).isString())
            target->role = body.value(QStringLiteral("role")).toString().toUpper();
        if (body.value(QStringLiteral("isActive")).isBool())
            target->isActive = body.value(QStringLiteral("isActive")).toBool();
        if (body.value(QStringLiteral("isBlocked")).isBool())
            target->isBlocked = body.value(QStringLiteral("isBlocked")).toBool();
        if (body.value(QStringLiteral("permissions")).isArray()) {
            target->permissions.clear();
            for (const auto& p : body.value(QStringLiteral("permissions")).toArray())
                target->permissions << p.toString();
        }
        if (body.contains(QStringLiteral("phone"))) target->phone = optionalText(body, QStringLiteral("phone"));
        if (body.contains(QStringLiteral("email"))) target->email = optionalText(body, QStringLiteral("email"));
        for (const auto& key : kUserDetailKeys)
            if (body.contains(key)) target->details.insert(key, body.value(key));
        return Answer::message(200, QStringLiteral("User updated"));
    }
    if (auth && tail == QStringLiteral("shop") && method == "GET") {
        if (!st.shops.contains(me.vendorId)) return Answer::message(404, QStringLiteral("Shop not found"));
        return Answer::json(200, st.shops.value(me.vendorId).profile);
    }
    if (auth && tail == QStringLiteral("shop") && method == "PUT") {
        if (!st.shops.contains(me.vendorId)) return Answer::message(404, QStringLiteral("Shop not found"));
        if (body.value(QStringLiteral("vendorId")).toString() != me.vendorId)
            return Answer::message(403, QStringLiteral("This is not your shop."));
        if (!isAdmin && me.role != "MANAGER")
            return Answer::message(403, QStringLiteral("Only an administrator or manager can edit the shop profile."));
        QJsonObject& profile = st.shops[me.vendorId].profile;
        for (const auto& key : kShopKeys)
            if (body.contains(key)) profile.insert(key, body.value(key));
        return Answer::message(200, QStringLiteral("Shop updated"));
    }

    if (sync && tail == QStringLiteral("directives") && method == "GET") {
        const QString terminalId = QUrlQuery(request.url()).queryItemValue(QStringLiteral("terminalId"));
        if (terminalId.isEmpty()) return Answer::message(400, QStringLiteral("terminalId is required"));
        QJsonArray notifications;
        for (const auto& entry : st.directives) {
            if (entry.acknowledgedBy.contains(terminalId)) continue;
            QJsonObject n{{QStringLiteral("id"), entry.directive.idValue.isUndefined() ? QJsonValue(entry.directive.id)
                                                                                       : entry.directive.idValue},
                          {QStringLiteral("body"), entry.directive.body}};
            if (entry.directive.withTitle) n.insert(QStringLiteral("title"), entry.directive.title);
            notifications.append(n);
        }
        return Answer::json(200, QJsonObject{{QStringLiteral("notifications"), notifications}});
    }
    if (sync && tail == QStringLiteral("directives/ack") && method == "POST") {
        const QString terminalId = QUrlQuery(request.url()).queryItemValue(QStringLiteral("terminalId"));
        if (terminalId.isEmpty() || !document.isArray())
            return Answer::message(400, QStringLiteral("terminalId and a list of ids are required"));
        for (const auto& id : document.array()) {
            st.acknowledged.append(id);
            for (auto& entry : st.directives)
                if (entry.directive.idValue.isUndefined() && id.isDouble() &&
                    qint64(id.toDouble()) == entry.directive.id)
                    entry.acknowledgedBy.insert(terminalId);
        }
        return Answer::message(200, QStringLiteral("Acknowledged"));
    }

    return Answer::message(404, QStringLiteral("Not found"));
}
