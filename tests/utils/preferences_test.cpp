#include "utils/preferences.h"

#include <QFile>
#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace {

TEST(Preferences, ValuesSurviveIntoAnotherInstanceOverTheSameFolder) {
    TempFolder folder;
    {
        Preferences first(folder.path());
        first.setString(QStringLiteral("last_login_identifier"), QStringLiteral("asha, counter 2"));
        first.setInt(QStringLiteral("server_time_offset"), -90123);
        first.setBool(QStringLiteral("flag"), true);
        first.setString(QStringLiteral("gone"), QStringLiteral("x"));
        first.remove(QStringLiteral("gone"));
    }
    Preferences second(folder.path());
    EXPECT_EQ(second.getString(QStringLiteral("last_login_identifier")), QStringLiteral("asha, counter 2"));
    EXPECT_EQ(second.getInt(QStringLiteral("server_time_offset")), -90123);
    EXPECT_EQ(second.getBool(QStringLiteral("flag")), true);
    EXPECT_FALSE(second.contains(QStringLiteral("gone")));
    EXPECT_EQ(second.getString(QStringLiteral("gone")), std::nullopt);
}

TEST(Preferences, TypedReadsOfForeignTextGiveNone) {
    TempFolder folder;
    Preferences preferences(folder.path());
    preferences.setString(QStringLiteral("k"), QStringLiteral("12abc"));
    EXPECT_EQ(preferences.getInt(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(preferences.getBool(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(preferences.getInt(QStringLiteral("absent")), std::nullopt);
}

TEST(Preferences, AFileThatCannotBeWrittenIsAnError) {
    TempFolder folder;
    // The folder named is a regular file, so nothing can be created inside it.
    const QString blocked = folder.file(QStringLiteral("not-a-folder"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Preferences preferences(blocked);
    EXPECT_THROW(preferences.setString(QStringLiteral("terminal_key"), QStringLiteral("AB1")), PreferencesException);
}

} // namespace
