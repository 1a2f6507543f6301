#include "services/session/app_version_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QTemporaryFile>
#include <cmath>
#include <limits>

#include "services/cloud/cloud_http_client.h"
#include "utils/app_exception.h"
#include "utils/preferences.h"

namespace {

std::optional<QString> textOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        return d == std::floor(d) && std::abs(d) < 9e15 ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default: return std::nullopt;
    }
}

std::vector<qint64> versionParts(const QString& version) {
    std::vector<qint64> parts;
    for (const QString& part : version.split(QLatin1Char('.'))) {
        QString digits;
        for (const QChar c : part)
            if (c >= u'0' && c <= u'9') digits += c;
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        parts.push_back(ok ? n : 0);
    }
    return parts;
}

bool isSha256Hex(const QString& text) {
    if (text.size() != 64) return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    return true;
}

} // namespace

AppVersionService::AppVersionService(Preferences& preferences, Options options)
    : m_preferences(preferences), m_options(std::move(options)),
      m_installedVersion(m_options.installedVersion.isEmpty() ? QCoreApplication::applicationVersion()
                                                              : m_options.installedVersion) {}

void AppVersionService::init() {
    Policy p;
    p.minimumVersion = m_preferences.getString(kMinVersionKey);
    p.latestVersion = m_preferences.getString(kLatestVersionKey);
    p.forceUpdateMessage = m_preferences.getString(kForceMessageKey);
    p.changelog = m_preferences.getString(kChangelogKey);
    p.installerSize = m_preferences.getInt(kInstallerSizeKey);
    p.installerSha256 = m_preferences.getString(kInstallerSha256Key);
    {
        QMutexLocker lock(&m_mutex);
        m_policy = p;
    }
    qDebug().noquote() << QStringLiteral("AppVersionService: cached policy min=%1 latest=%2")
                              .arg(p.minimumVersion.value_or(QStringLiteral("none")),
                                   p.latestVersion.value_or(QStringLiteral("none")));
}

bool AppVersionService::siteAllowed() const {
    const QUrl& base = m_options.downloadBase;
    if (base.scheme() == QStringLiteral("https") && !base.host().isEmpty()) return true;
    return m_options.allowLoopbackHttpForTests && base.scheme() == QStringLiteral("http") &&
           base.host() == QStringLiteral("127.0.0.1");
}

bool AppVersionService::checkForUpdates() {
    try {
        if (!siteAllowed()) throw AppException(QStringLiteral("the download site is not an https address"));
        HttpClientOptions options;
        options.baseUrl = m_options.downloadBase;
        options.timeouts.connectMs = 8000;
        options.timeouts.receiveMs = 8000;
        const HttpResponse response = CloudHttpClient(options).send(HttpRequest::get(kPolicyPath));
        if (response.statusCode == 200 && response.body.isObject())
            applyPolicy(response.body.toObject());
        else if (response.statusCode == 200)
            qDebug() << "AppVersionService: the policy file is not a JSON object; the cached policy stays";
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("AppVersionService: checkForUpdates failed (non-fatal): ") +
                                  QString::fromUtf8(e.what());
    }
    return latestVersion().has_value();
}

void AppVersionService::applyPolicy(const QJsonObject& policy) {
    Policy p;
    p.minimumVersion = textOf(policy.value(QStringLiteral("minimumVersion")));
    p.latestVersion = textOf(policy.value(QStringLiteral("latestVersion")));
    p.forceUpdateMessage = textOf(policy.value(QStringLiteral("forceUpdateMessage")));
    p.changelog = textOf(policy.value(QStringLiteral("changelog")));
    const QJsonValue size = policy.value(QStringLiteral("installerSize"));
    if (size.isDouble() && size.toDouble() >= 0 && size.toDouble() == std::floor(size.toDouble()))
        p.installerSize = qint64(size.toDouble());
    const QJsonValue digest = policy.value(QStringLiteral("installerSha256"));
    if (digest.isString() && isSha256Hex(digest.toString())) p.installerSha256 = digest.toString().toLower();
    {
        QMutexLocker lock(&m_mutex);
        m_policy = p;
    }
    const auto keep = [this](const QString& key, const std::optional<QString>& value) {
        if (value)
            m_preferences.setString(key, *value);
        else
            m_preferences.remove(key);
    };
    keep(kMinVersionKey, p.minimumVersion);
    keep(kLatestVersionKey, p.latestVersion);
    keep(kForceMessageKey, p.forceUpdateMessage);
    keep(kChangelogKey, p.changelog);
    if (p.installerSize)
        m_preferences.setInt(kInstallerSizeKey, *p.installerSize);
    else
        m_preferences.remove(kInstallerSizeKey);
    keep(kInstallerSha256Key, p.installerSha256);
    qDebug().noquote() << QStringLiteral("AppVersionService: policy min=%1 latest=%2")
                              .arg(p.minimumVersion.value_or(QStringLiteral("none")),
                                   p.latestVersion.value_or(QStringLiteral("none")));
}

int AppVersionService::compareVersions(const QString& a, const QString& b) {
    const auto x = versionParts(a);
    const auto y = versionParts(b);
    const size_t n = std::max(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        const qint64 p = i < x.size() ? x[i] : 0;
        const qint64 q = i < y.size() ? y[i] : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

bool AppVersionService::isUpdateRequired() const {
    const auto minimum = minimumVersion();
    return minimum && compareVersions(m_installedVersion, *minimum) < 0;
}

bool AppVersionService::isNewerVersionAvailable() const {
    const auto latest = latestVersion();
    return latest && compareVersions(m_installedVersion, *latest) < 0;
}

std::optional<QString> AppVersionService::minimumVersion() const {
    QMutexLocker lock(&m_mutex);
    return m_policy.minimumVersion;
}

std::optional<QString> AppVersionService::latestVersion() const {
    QMutexLocker lock(&m_mutex);
    return m_policy.latestVersion;
}

std::optional<QString> AppVersionService::forceUpdateMessage() const {
    QMutexLocker lock(&m_mutex);
    return m_policy.forceUpdateMessage;
}

std::optional<QString> AppVersionService::changelog() const {
    QMutexLocker lock(&m_mutex);
    return m_policy.changelog;
}

QString AppVersionService::downloadUpdate(const Progress& progress) {
    if (!siteAllowed()) throw AppException(QStringLiteral("Updates can only be downloaded over a secure connection."));
    std::optional<qint64> expectedSize;
    std::optional<QString> expectedDigest;
    {
        QMutexLocker lock(&m_mutex);
        expectedSize = m_policy.installerSize;
        expectedDigest = m_policy.installerSha256;
    }
    if (!expectedSize || !expectedDigest)
        throw AppException(QStringLiteral("The update cannot be verified. Please check for updates again."));

    QDir folder(m_options.installerFolder);
    if (m_options.installerFolder.isEmpty() || !folder.mkpath(QStringLiteral(".")))
        throw AppException(QStringLiteral("The update folder could not be created."));
    QFile::setPermissions(folder.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QTemporaryFile part(folder.filePath(QStringLiteral("download-XXXXXX.part")));
    if (!part.open()) throw AppException(QStringLiteral("The update could not be saved."));
    QCryptographicHash digest(QCryptographicHash::Sha256);
    qint64 written = 0;
    // Hashes as it writes, and stops a download that runs past the size the policy gives.
    class HashingSink : public QIODevice {
    public:
        HashingSink(QIODevice& file, QCryptographicHash& hash, qint64& count)
            : m_file(file), m_hash(hash), m_count(count) {
            open(QIODevice::WriteOnly);
        }

    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char* data, qint64 size) override {
            const qint64 n = m_file.write(data, size);
            if (n > 0) {
                m_hash.addData(QByteArrayView(data, n));
                m_count += n;
            }
            return n;
        }

    private:
        QIODevice& m_file;
        QCryptographicHash& m_hash;
        qint64& m_count;
    } sink(part, digest, written);

    HttpClientOptions options;
    options.baseUrl = m_options.downloadBase;
    options.timeouts.receiveMs = 1800 * 1000;
    HttpRequest request = HttpRequest::get(kInstallerPath);
    request.cancel = std::make_shared<HttpCancelToken>();
    bool oversized = false;
    try {
        CloudHttpClient(options).download(request, sink, [&](qint64 received, qint64 total) {
            if (received > *expectedSize) {
                oversized = true;
                request.cancel->cancel();
            }
            if (progress) progress(received, total);
        });
    } catch (const HttpFailure&) {
        if (!oversized) throw;
    }
    part.flush();
    const QString actual = QString::fromLatin1(digest.result().toHex());
    if (oversized || written != *expectedSize) {
        qDebug() << "AppVersionService: refused the installer: its size does not match the policy";
        throw AppException(QStringLiteral("The downloaded update is incomplete or damaged. Please try again."));
    }
    if (actual != *expectedDigest) {
        qDebug() << "AppVersionService: refused the installer: its SHA-256 does not match the policy";
        throw AppException(QStringLiteral("The downloaded update is incomplete or damaged. Please try again."));
    }
    const QString target = folder.filePath(kInstallerFileName);
    QFile::remove(target);
    if (!part.rename(target)) throw AppException(QStringLiteral("The update could not be saved."));
    part.setAutoRemove(false);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return target;
}
