/*
 * Checks where the device id comes from and where it ends up, using a temporary preferences folder
 * and an in-memory secure store that can be told to fail. The secure store is asked first, then
 * the preferences, and a new id is made only when neither has one. A second part checks the device
 * description, with the platform facts supplied by a callback.
 */
#include "utils/device_id_service.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "support/fixtures.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"

namespace {

const QString kKey = QStringLiteral("quarno_device_id");
// Differs from `kKeptId`, so the id returned shows which of the two places it was taken from.
const QString kStoredId = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
const QString kKeptId = QStringLiteral("6fa459ea-ee8a-4ca4-894e-db77e160355e");

// Fixes the version digit at 4 and the variant digit at 8, 9, a or b, and takes lower case only.
bool isUuidV4(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return form.match(text).hasMatch();
}

TEST(DeviceIdService, FindsCopiesOrCreatesTheIdAndKeepsIt) {
    struct Case {
        const char* name;
        std::optional<QString> inStore;
        std::optional<QString> inPreferences;
        bool storeFails;
        std::optional<QString> expected; // none: a new id is expected
        bool storeHoldsIdAfter;
    };
    const std::vector<Case> cases{
        {"secure store has it", kStoredId, kKeptId, false, kStoredId, true},
        {"only the preferences have it", std::nullopt, kKeptId, false, kKeptId, true},
        {"empty text in the store", QString(), kKeptId, false, kKeptId, true},
        {"nowhere yet", std::nullopt, std::nullopt, false, std::nullopt, true},
        {"store unavailable, preferences have it", std::nullopt, kKeptId, true, kKeptId, false},
        {"store unavailable, nowhere yet", std::nullopt, std::nullopt, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        Preferences preferences(folder.path());
        MemorySecureStore store;
        // Both places are filled before the failures are switched on, so the set-up writes are not
        // affected by them.
        if (c.inStore) store.write(kKey, *c.inStore);
        if (c.inPreferences) preferences.setString(kKey, *c.inPreferences);
        if (c.storeFails) store.setFailures({true, true, true});
        DeviceIdService service(store, preferences);

        const QString id = service.getOrCreate();
        if (c.expected)
            EXPECT_EQ(id, *c.expected);
        else
            EXPECT_TRUE(isUuidV4(id)) << id.toStdString();

        // It never changes once made, and the next start finds it.
        EXPECT_EQ(service.getOrCreate(), id);
        // Reads the same folder through a new object, so an id held only in the first object's
        // memory would not be found. The store still fails here in the rows that ask for it, which
        // leaves the preferences as the only source.
        Preferences restartedPreferences(folder.path());
        EXPECT_EQ(DeviceIdService(store, restartedPreferences).getOrCreate(), id);

        // Failures are lifted so that the read shows what the store really holds.
        store.setFailures({});
        EXPECT_EQ(store.read(kKey) == id, c.storeHoldsIdAfter);
        // An id that was not in the store at the start must be in the preferences at the end,
        // whether it was kept there or newly made.
        if (!c.inStore) {
            EXPECT_EQ(restartedPreferences.getString(kKey), id);
        }
    }
}

TEST(DeviceIdService, DescribesTheComputerOrGivesEmptyTexts) {
    TempFolder folder;
    Preferences preferences(folder.path());
    MemorySecureStore store;

    // One computer name fills both the name and the model, and the build number is put in brackets
    // after the system's name.
    DeviceIdService known(store, preferences, [] {
        return DeviceIdService::PlatformFacts{QStringLiteral("COUNTER-2"), QStringLiteral("Windows 11 Pro"),
                                              QStringLiteral("22631")};
    });
    const auto info = known.getDeviceInfo();
    EXPECT_EQ(info.size(), 3);
    EXPECT_EQ(info.value(QStringLiteral("deviceName")), QStringLiteral("COUNTER-2"));
    EXPECT_EQ(info.value(QStringLiteral("deviceModel")), QStringLiteral("COUNTER-2"));
    EXPECT_EQ(info.value(QStringLiteral("deviceOs")), QStringLiteral("Windows 11 Pro (Build 22631)"));

    // The return type is spelled out because a body that only throws would be deduced as void.
    DeviceIdService unavailable(store, preferences, []() -> DeviceIdService::PlatformFacts {
        throw std::runtime_error("no device information service");
    });
    const auto empty = unavailable.getDeviceInfo();
    EXPECT_EQ(empty.size(), 3);
    for (const QString& key :
         {QStringLiteral("deviceName"), QStringLiteral("deviceModel"), QStringLiteral("deviceOs")}) {
        // `value` gives an empty text for an absent key as well, so presence is checked first.
        ASSERT_TRUE(empty.contains(key)) << key.toStdString();
        EXPECT_EQ(empty.value(key), QString()) << key.toStdString();
    }
}

} // namespace
