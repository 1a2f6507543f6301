#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "cloud_standin_server.h"
#include "services/session/app_version_service.h"
#include "support/fixtures.h"
#include "utils/preferences.h"

namespace {

const QString kPolicyPath = QStringLiteral("/downloads/version.json");

TEST(AppVersionCompare, VersionsCompareByTheirNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // A missing part counts as zero, so 1.2 equals 1.2.0 and the empty text equals 0. Characters
    // that are not digits drop out without splitting the part: 3+4 reads as 34, and 0-beta as 0.
    // Leading zeros carry no weight, so 01 equals 1.
    const std::vector<Case> cases = {
        {"1.2", "1.2.0", 0},
        {"1.10", "1.9", 1},
        {"2.0-beta", "2.0", 0},
        {"3+4", "34", 0},
        {"1.4.2", "1.4.10", -1},
        {"1.4.2", "1.4", 1},
        {"", "0", 0},
        {"01.2", "1.2", 0},
        // Parts longer than any integer type compare by their digits, not as 0 or a wrapped number.
        {"1.99999999999999999999", "1.0", 1},
        {"1.99999999999999999999", "1.5", 1},
        {"2.123456789012345678901", "2.123456789012345678900", 1},
        {"3.000000000000000000000000007", "3.7", 0},
        {"9223372036854775808", "9223372036854775807", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppVersionService::compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected)
            << c.a << " vs " << c.b;
}

class AppVersionServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on with a
        // server that did not start.
        ASSERT_NE(server.start(), 0);
        preferences = std::make_unique<Preferences>(folder.path());
        options.downloadBase = server.baseUrl();
        options.installerFolder = folder.file(QStringLiteral("updates"));
        options.installedVersion = QStringLiteral("1.4.2");
        options.allowLoopbackHttpForTests = true;
    }

    AppVersionService makeService() const { return AppVersionService(*preferences, options); }

    CloudStandinServer server;
    // Declared before preferences so that it is destroyed after them: the folder still exists
    // while the Preferences object goes away.
    TempFolder folder;
    std::unique_ptr<Preferences> preferences;
    AppVersionService::Options options;
};

TEST_F(AppVersionServiceTest, PolicyDecidesWhatIsRequiredAndIsCached) {
    struct Case {
        const char* name;
        QJsonObject policy;
        bool required;
        bool available;
    };
    // The installed version is 1.4.2. It is below 1.4.10 because 2 is less than 10, so an update
    // is required; against a minimum of 1.4 it has an extra part and passes. The last policy has
    // no latestVersion, so an update is required although no newer version is known.
    const std::vector<Case> cases = {
        {"below the minimum", {{"minimumVersion", "1.4.10"}, {"latestVersion", "1.5"}}, true, true},
        {"above a shorter minimum", {{"minimumVersion", "1.4"}, {"latestVersion", "1.4.2"}}, false, false},
        {"numeric minimum as text", {{"minimumVersion", 2}}, true, false},
    };
    for (const auto& c : cases) {
        server.setVersionPolicy(c.policy);
        AppVersionService service = makeService();
        // The result tells whether a latest version is known, not whether the policy was read: the
        // last case returns false and still stores its minimum.
        EXPECT_EQ(service.checkForUpdates(), c.policy.contains(QStringLiteral("latestVersion"))) << c.name;
        EXPECT_EQ(service.isUpdateRequired(), c.required) << c.name;
        EXPECT_EQ(service.isNewerVersionAvailable(), c.available) << c.name;
        // Only init() is called here, without a check, so the same answers must come from the
        // cached policy.
        AppVersionService restarted = makeService();
        restarted.init();
        EXPECT_EQ(restarted.isUpdateRequired(), c.required) << c.name;
        EXPECT_EQ(restarted.minimumVersion(), service.minimumVersion()) << c.name;
    }
    EXPECT_EQ(preferences->getString(AppVersionService::kMinVersionKey), QStringLiteral("2"));
    EXPECT_FALSE(preferences->contains(AppVersionService::kChangelogKey));
}

TEST_F(AppVersionServiceTest, NumericVersionsAreReadInTheirShortestForm) {
    struct Case {
        QJsonValue minimum;
        QString text;
        bool required;
    };
    // Installed: 1.4.2.
    const std::vector<Case> cases = {
        {1.4, QStringLiteral("1.4"), false},
        {1.5, QStringLiteral("1.5"), true},
        {0.1, QStringLiteral("0.1"), false},
        {2, QStringLiteral("2"), true},
    };
    for (const auto& c : cases) {
        // A JSON number arrives as a double. Its text must be 1.4 and not a longer expansion, and
        // 2 without a decimal part, since that text is both compared and stored.
        server.setVersionPolicy({{"minimumVersion", c.minimum}, {"latestVersion", c.minimum}});
        AppVersionService service = makeService();
        ASSERT_TRUE(service.checkForUpdates());
        EXPECT_EQ(service.minimumVersion(), c.text);
        EXPECT_EQ(service.latestVersion(), c.text);
        EXPECT_EQ(service.isUpdateRequired(), c.required) << c.text.toStdString();
        EXPECT_EQ(preferences->getString(AppVersionService::kMinVersionKey), c.text);
    }
}

TEST_F(AppVersionServiceTest, AnInstallerSizeNoNumberTypeHoldsIsNoSize) {
    const QByteArray installer("MZ-small");
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
    server.setInstaller(installer, false);
    // 1e300 and 9.3e18 exceed the largest signed 64-bit integer, about 9.22e18; the others are
    // negative or fractional. The digest is right each time, so the size alone must stop the
    // download.
    for (const double size : {1e300, 9.3e18, -1.0, 12.5}) {
        server.setVersionPolicy({{"latestVersion", "1.5"}, {"installerSize", size}, {"installerSha256", digest}});
        AppVersionService service = makeService();
        ASSERT_TRUE(service.checkForUpdates());
        EXPECT_FALSE(preferences->contains(AppVersionService::kInstallerSizeKey)) << size;
        try {
            service.downloadUpdate();
            ADD_FAILURE() << "an installer of unknown size was kept: " << size;
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The update cannot be verified. Please check for updates again."))
                << size;
        }
    }
}

TEST_F(AppVersionServiceTest, UnreachableOrInsecureSiteKeepsTheCachedPolicy) {
    server.setVersionPolicy({{"minimumVersion", "1.5"}, {"latestVersion", "1.6"}, {"changelog", "fixes"}});
    AppVersionService service = makeService();
    ASSERT_TRUE(service.checkForUpdates());

    CloudStandinServer::Override down;
    down.status = 503;
    server.setOverride("GET", kPolicyPath, down);
    // Still true during the 503, because the latest version cached by the first check remains
    // known.
    EXPECT_TRUE(service.checkForUpdates());
    EXPECT_EQ(service.changelog(), QStringLiteral("fixes"));

    // Without the test switch plain http is refused before anything is sent.
    server.clearOverrides();
    // A version that would show up if the strict service did fetch the policy; it has to stay at
    // the cached 1.6.
    server.setVersionPolicy({{"latestVersion", "9.9"}});
    server.clearRequests();
    options.allowLoopbackHttpForTests = false;
    AppVersionService strict = makeService();
    strict.init();
    EXPECT_TRUE(strict.checkForUpdates());
    EXPECT_EQ(strict.latestVersion(), QStringLiteral("1.6"));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_THROW(strict.downloadUpdate(), AppException);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AppVersionServiceTest, InstallerIsKeptOnlyWhenSizeAndDigestMatchThePolicy) {
    const QByteArray installer = QByteArray("MZ-installer-").repeated(5000);
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
    const QString target = QDir(options.installerFolder).filePath(AppVersionService::kInstallerFileName);
    struct Case {
        const char* name;
        QJsonValue size;
        QJsonValue sha256;
        bool kept;
    };
    // The installer is 13 bytes repeated 5000 times, 65,000 in all, so the wrong sizes are 65,001
    // and 64,900. Both come with the right digest, which shows that size is checked in its own
    // right. The matching case stands last because it leaves a file in the folder that the refused
    // cases expect to be empty.
    const std::vector<Case> cases = {
        {"digest mismatch", qint64(installer.size()), QString(64, u'a'), false},
        {"size larger than served", qint64(installer.size() + 1), digest, false},
        {"size smaller than served", qint64(installer.size() - 100), digest, false},
        {"policy without a digest", qint64(installer.size()), QJsonValue(), false},
        {"matching", qint64(installer.size()), digest, true},
    };
    for (const auto& c : cases) {
        QJsonObject policy{{"latestVersion", "1.5"}, {"installerSize", c.size}};
        if (!c.sha256.isUndefined()) policy.insert(QStringLiteral("installerSha256"), c.sha256);
        server.setVersionPolicy(policy);
        server.setInstaller(installer, false);
        AppVersionService service = makeService();
        ASSERT_TRUE(service.checkForUpdates()) << c.name;
        qint64 lastReceived = 0;
        if (!c.kept) {
            EXPECT_THROW(service.downloadUpdate(), AppException) << c.name;
            EXPECT_FALSE(QFile::exists(target)) << c.name;
            // Nothing half-written is left behind either.
            EXPECT_TRUE(QDir(options.installerFolder).entryList(QDir::Files).isEmpty()) << c.name;
            continue;
        }
        const QString path = service.downloadUpdate([&](qint64 received, qint64) { lastReceived = received; });
        EXPECT_EQ(path, target);
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), installer);
        EXPECT_EQ(lastReceived, installer.size());
        // The mask picks out the read and write bits of group and others; none may be set on the
        // folder.
        EXPECT_EQ(QFile::permissions(options.installerFolder) &
                      (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions());
    }
}

} // namespace
