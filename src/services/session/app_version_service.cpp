/*
 * Keeps a version policy fetched from a download site, answers from it whether the installed
 * version is too old or merely behind, and downloads an installer that must match the policy's
 * size and SHA-256. init() loads the policy last stored in the preferences, checkForUpdates()
 * replaces it in memory and in the preferences, and the getters and comparisons work on the copy
 * in memory. That copy is touched only under m_mutex, while network and preference calls run
 * outside the lock. downloadUpdate() needs a size and digest in memory, so one of the two loading
 * calls has to come first.
 */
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
#include "services/session/session_helpers.h"
#include "utils/app_exception.h"
#include "utils/preferences.h"

namespace {

using session_helpers::jsonValueText;

// The largest installer size taken from a policy: every whole number up to it is exact in a double.
constexpr double kLargestInstallerSize = 9007199254740992.0;

// Each part's digits without leading zeros ("" for 0): compared as digit strings, a part of any
// length keeps its value, where a 64-bit number would overflow.
std::vector<QString> versionParts(const QString& version) {
    std::vector<QString> parts;
    for (const QString& part : version.split(QLatin1Char('.'))) {
        QString digits;
        // Characters other than digits are skipped and the digits around them join, so "2-rc3"
        // becomes "23".
        for (const QChar c : part)
            if (c >= u'0' && c <= u'9' && !(digits.isEmpty() && c == u'0')) digits += c;
        // A part without digits is still pushed, which keeps the positions aligned: "1.0.5" gives
        // "1", "" and "5".
        parts.push_back(digits);
    }
    return parts;
}

// Without leading zeros the longer string is the larger number, so only equal lengths need a
// character comparison: "10" beats "9" by length, "21" beats "19" at the first digit. Both
// arguments must come from versionParts(), or a leading zero would count as length.
int compareDigits(const QString& a, const QString& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool isSha256Hex(const QString& text) {
    if (text.size() != 64) return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    return true;
}

} // namespace

// Members are initialised in the order the class declares them, so m_options is already filled
// when m_installedVersion reads it; the parameter itself has been moved from by then. The
// application's version is read once here and must be set before.
AppVersionService::AppVersionService(Preferences& preferences, Options options)
    : m_preferences(preferences), m_options(std::move(options)),
      m_installedVersion(m_options.installedVersion.isEmpty() ? QCoreApplication::applicationVersion()
                                                              : m_options.installedVersion) {}

// The stored values are collected before the lock is taken and then put in place as one policy, so
// a reader on another thread never sees half of it.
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

// Guards both the policy check and the download. The loopback exception compares the host as text,
// so "localhost" is refused even in tests.
bool AppVersionService::siteAllowed() const {
    const QUrl& base = m_options.downloadBase;
    if (base.scheme() == QStringLiteral("https") && !base.host().isEmpty()) return true;
    return m_options.allowLoopbackHttpForTests && base.scheme() == QStringLiteral("http") &&
           base.host() == QStringLiteral("127.0.0.1");
}

// The result speaks of the policy in memory, not of this call: when the fetch fails but a cached
// latest version exists, it is still true.
bool AppVersionService::checkForUpdates() {
    try {
        if (!siteAllowed()) throw AppException(QStringLiteral("the download site is not an https address"));
        HttpClientOptions options;
        options.baseUrl = m_options.downloadBase;
        options.timeouts.connectMs = 8000;
        options.timeouts.receiveMs = 8000;
        options.timeouts.totalMs = kPolicyCallLimitMs;
        options.closing = m_options.closing;
        // Nothing secret goes with the policy or the installer, and both are checked for what they
        // are, so the site may point to a mirror (never from https down to http).
        options.followRedirects = true;
        const HttpResponse response = CloudHttpClient(options).send(HttpRequest::get(kPolicyPath));
        // A status other than 200 that does not throw passes both branches and leaves the policy
        // as it was.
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

// The policy is replaced as a whole, never merged: an installer size or digest that is absent or
// unusable stays unset and clears the earlier one, so a new size is never paired with an old
// digest.
void AppVersionService::applyPolicy(const QJsonObject& policy) {
    Policy p;
    p.minimumVersion = jsonValueText(policy.value(QStringLiteral("minimumVersion")));
    p.latestVersion = jsonValueText(policy.value(QStringLiteral("latestVersion")));
    p.forceUpdateMessage = jsonValueText(policy.value(QStringLiteral("forceUpdateMessage")));
    p.changelog = jsonValueText(policy.value(QStringLiteral("changelog")));
    const QJsonValue size = policy.value(QStringLiteral("installerSize"));
    const double bytes = size.toDouble(-1);
    // The range is checked before the cast, because converting a double that does not fit a qint64
    // is undefined. The floor test refuses fractions: 1024 passes, 1024.5 does not.
    if (size.isDouble() && bytes >= 0 && bytes <= kLargestInstallerSize && bytes == std::floor(bytes))
        p.installerSize = qint64(bytes);
    else if (!size.isUndefined() && !size.isNull())
        qDebug() << "AppVersionService: the policy's installerSize is not a size; the installer cannot be verified";
    const QJsonValue digest = policy.value(QStringLiteral("installerSha256"));
    // Lower case is needed because the digest is later compared, case-sensitively, with the output
    // of toHex().
    if (digest.isString() && isSha256Hex(digest.toString())) p.installerSha256 = digest.toString().toLower();
    {
        QMutexLocker lock(&m_mutex);
        m_policy = p;
    }
    // An absent value removes its key; otherwise the next init() would bring back a value from an
    // earlier policy.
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

// The shorter version is padded with empty parts: for "1.2" against "1.2.1" the first two parts
// tie, then "" against "1" gives -1. "1.2" and "1.2.0" are equal.
int AppVersionService::compareVersions(const QString& a, const QString& b) {
    const auto x = versionParts(a);
    const auto y = versionParts(b);
    const size_t n = std::max(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        const int order = compareDigits(i < x.size() ? x[i] : QString(), i < y.size() ? y[i] : QString());
        if (order != 0) return order;
    }
    return 0;
}

// With no known minimum nothing is required, and a version equal to the minimum may still run.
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

std::optional<AppVersionService::InstallerExpectation> AppVersionService::installerExpectation() const {
    // Both values are read under one lock so that they come from the same policy; half a pair
    // counts as none.
    QMutexLocker lock(&m_mutex);
    if (!m_policy.installerSize || !m_policy.installerSha256) return std::nullopt;
    return InstallerExpectation{*m_policy.installerSize, *m_policy.installerSha256};
}

bool AppVersionService::installerMatches(const QString& path, const InstallerExpectation& expected) {
    QFile file(path);
    bool matches = false;
    // The size is compared first, which spares hashing a file that cannot match.
    if (file.open(QIODevice::ReadOnly) && file.size() == expected.size) {
        QCryptographicHash digest(QCryptographicHash::Sha256);
        matches = digest.addData(&file) && QString::fromLatin1(digest.result().toHex()) == expected.sha256;
    }
    // Closed before the removal below, since Windows does not delete a file that is still open
    // here.
    file.close();
    if (!matches && QFile::exists(path)) QFile::remove(path);
    return matches;
}

// Data is hashed while it streams into a temporary file, and a new file gets the final name only
// after its size and digest have matched.
QString AppVersionService::downloadUpdate(const Progress& progress) {
    if (!siteAllowed()) throw AppException(QStringLiteral("Updates can only be downloaded over a secure connection."));
    std::optional<qint64> expectedSize;
    std::optional<QString> expectedDigest;
    {
        // A copy is taken so that a policy applied during the download does not change what this
        // download is measured against.
        QMutexLocker lock(&m_mutex);
        expectedSize = m_policy.installerSize;
        expectedDigest = m_policy.installerSha256;
    }
    if (!expectedSize || !expectedDigest)
        throw AppException(QStringLiteral("The update cannot be verified. Please check for updates again."));

    QDir folder(m_options.installerFolder);
    // An empty folder setting is refused because QDir would take it as the current directory.
    if (m_options.installerFolder.isEmpty() || !folder.mkpath(QStringLiteral(".")))
        throw AppException(QStringLiteral("The update folder could not be created."));
    QFile::setPermissions(folder.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The temporary file deletes itself when destroyed, so each throw below also clears the
    // partial download. It lies in the target folder so that the rename stays on one file system.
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
            // Only the bytes the file accepted are hashed and counted, so after a short write both
            // still describe what is on disk.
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
    options.followRedirects = true;
    options.closing = m_options.closing;
    HttpRequest request = HttpRequest::get(kInstallerPath);
    request.cancel = std::make_shared<HttpCancelToken>();
    bool oversized = false;
    try {
        CloudHttpClient(options).download(request, sink, [&](qint64 received, qint64 total) {
            // With an expected size of 1000, a progress report of 1200 stops the transfer. The
            // flag is set before the cancel so that the catch below can tell this stop from a
            // network failure.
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
    // Compares the bytes written, not those received, so a short write to disk is refused here
    // too.
    if (oversized || written != *expectedSize) {
        qDebug() << "AppVersionService: refused the installer: its size does not match the policy";
        throw AppException(QStringLiteral("The downloaded update is incomplete or damaged. Please try again."));
    }
    if (actual != *expectedDigest) {
        qDebug() << "AppVersionService: refused the installer: its SHA-256 does not match the policy";
        throw AppException(QStringLiteral("The downloaded update is incomplete or damaged. Please try again."));
    }
    const QString target = folder.filePath(kInstallerFileName);
    // Frees the name for the rename when an earlier installer is still there.
    QFile::remove(target);
    if (!part.rename(target)) throw AppException(QStringLiteral("The update could not be saved."));
    // Automatic removal follows the file to its new name; left on, it would delete the finished
    // installer when this method returns.
    part.setAutoRemove(false);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return target;
}
