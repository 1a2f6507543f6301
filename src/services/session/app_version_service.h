#pragma once

#include <QMutex>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Preferences;
class QJsonObject;

// The maker's version policy: the lowest version that may still run, the newest one, a message for
// a forced update, a changelog, and the size and SHA-256 of the installer. The last policy seen is
// kept in memory and in the preferences. The policy and the installer are fetched over https only,
// and the installer is kept only when it matches the policy.
class AppVersionService {
public:
    static inline const QString kMinVersionKey = QStringLiteral("avs_min_version");
    static inline const QString kLatestVersionKey = QStringLiteral("avs_latest_version");
    static inline const QString kForceMessageKey = QStringLiteral("avs_force_message");
    static inline const QString kChangelogKey = QStringLiteral("avs_changelog");
    static inline const QString kInstallerSizeKey = QStringLiteral("avs_installer_size");
    static inline const QString kInstallerSha256Key = QStringLiteral("avs_installer_sha256");
    static inline const QString kPolicyPath = QStringLiteral("downloads/version.json");
    static inline const QString kInstallerPath = QStringLiteral("downloads/quarno-shop-windows-setup.exe");
    static inline const QString kInstallerFileName = QStringLiteral("quarno-shop-update.exe");
    // The policy fetch's whole-call limit; the installer download has only its silence limit.
    static constexpr int kPolicyCallLimitMs = 30000;

    struct Options {
        // The download site (a setting).
        QUrl downloadBase;
        // A folder only this user may read and write; the installer is saved there.
        QString installerFolder;
        // The running version; the application's version when empty.
        QString installedVersion;
        // Tests only: also accept plain http to 127.0.0.1.
        bool allowLoopbackHttpForTests = false;
        // The program's close (CloudSettings::closing), which ends a check or a download in flight.
        std::shared_ptr<const std::atomic<bool>> closing;
    };
    using Progress = std::function<void(qint64 received, qint64 total)>;

    AppVersionService(Preferences& preferences, Options options);

    // Loads the cached policy from the preferences.
    void init();
    // Fetches and applies the policy; true when a latest version is known afterwards. Never fails.
    bool checkForUpdates();
    bool isUpdateRequired() const;
    bool isNewerVersionAvailable() const;
    // Downloads the installer into the private folder and returns its path. Throws HttpFailure
    // when the download fails and AppException when the site is not https, the policy gives no
    // size or digest, or the file does not match them (the file is then not kept).
    QString downloadUpdate(const Progress& progress = {});

    std::optional<QString> minimumVersion() const;
    std::optional<QString> latestVersion() const;
    std::optional<QString> forceUpdateMessage() const;
    std::optional<QString> changelog() const;

    // What the policy says the installer is, as a download is checked against it.
    struct InstallerExpectation {
        qint64 size = 0;
        QString sha256; // lower-case hex
    };
    std::optional<InstallerExpectation> installerExpectation() const;
    // Reads the file at `path` again and tells whether its size and SHA-256 are the expected ones.
    // A file that does not match, or cannot be read, is deleted.
    static bool installerMatches(const QString& path, const InstallerExpectation& expected);
    QString installedVersion() const { return m_installedVersion; }

    // -1, 0 or 1; parts compared by the numbers their digits spell (of any length), a missing or
    // digit-less part as 0.
    static int compareVersions(const QString& a, const QString& b);

private:
    struct Policy {
        std::optional<QString> minimumVersion;
        std::optional<QString> latestVersion;
        std::optional<QString> forceUpdateMessage;
        std::optional<QString> changelog;
        std::optional<qint64> installerSize;
        std::optional<QString> installerSha256;
    };

    bool siteAllowed() const;
    void applyPolicy(const QJsonObject& policy);

    Preferences& m_preferences;
    Options m_options;
    QString m_installedVersion;
    mutable QMutex m_mutex;
    Policy m_policy;
};
