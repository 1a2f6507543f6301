/*
 * Checks how cloud settings take their two base addresses from the preferences. Each case stores
 * one address under both keys, loads the settings, and expects either that address with no refusal
 * logged, or the built-in defaults with a refusal that names each key.
 */
#include <gtest/gtest.h>

#include "services/cloud/cloud_http_client.h"
#include "support/fixtures.h"
#include "support/log_capture.h"
#include "utils/preferences.h"

namespace {

// Passwords and tokens travel to this address, so a preference is held to the command line's rule.
TEST(CloudSettings, AnAddressFromThePreferencesIsHttpsOrThisMachine) {
    struct Case {
        const char* address;
        bool accepted;
    };
    // The host counts as a whole: 127.0.0.1.shop.example starts like the loopback address but is
    // another machine, so a prefix test would let it through. A loopback host does not rescue a
    // scheme such as ftp either.
    const std::vector<Case> cases = {
        {"https://api.shop.example", true},
        {"HTTPS://api.shop.example/base", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:9000", true},
        {"http://[::1]:9000", true},
        {"http://api.shop.example", false},
        {"http://127.0.0.1.shop.example", false},
        {"http://192.168.1.20:8080", false},
        {"ftp://127.0.0.1", false},
        {"https://", false},
        {"not an address", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // A fresh folder for each case keeps a stored address from leaking into the next one.
        TempFolder folder;
        Preferences preferences(folder.path());
        preferences.setString(CloudSettings::kApiBaseKey, QString::fromLatin1(c.address));
        preferences.setString(CloudSettings::kDownloadBaseKey, QString::fromLatin1(c.address));
        // Opened before the settings are read, because the refusal is logged during that read.
        LogCapture logs;
        const CloudSettings settings = CloudSettings::fromPreferences(preferences);
        if (c.accepted) {
            EXPECT_EQ(settings.apiBase, QUrl(QString::fromLatin1(c.address)));
            EXPECT_EQ(settings.downloadBase, QUrl(QString::fromLatin1(c.address)));
            EXPECT_FALSE(logs.contains(QStringLiteral("refused")));
        } else {
            EXPECT_EQ(settings.apiBase, QUrl(CloudSettings::kDefaultApiBase));
            EXPECT_EQ(settings.downloadBase, QUrl(CloudSettings::kDefaultDownloadBase));
            EXPECT_TRUE(
                logs.contains(QStringLiteral("CloudSettings: refused the address in ") + CloudSettings::kApiBaseKey));
            EXPECT_TRUE(logs.contains(QStringLiteral("CloudSettings: refused the address in ") +
                                      CloudSettings::kDownloadBaseKey));
        }
    }
}

} // namespace
