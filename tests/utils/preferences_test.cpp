/*
 * Checks a small key-value store kept in a folder: what is written through one instance is read
 * back through another, text that does not fit the asked type reads as none, and a failed write
 * throws. The wording of the failure is tested apart from the disk, through a function that takes
 * the free space and file size as arguments, so a full disk need not be produced.
 */
#include "utils/preferences.h"

#include <QFile>
#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace {

TEST(Preferences, ValuesSurviveIntoAnotherInstanceOverTheSameFolder) {
    TempFolder folder;
    {
        // This instance is destroyed at the end of the block, before the second one opens, so the
        // values checked below can only have come from the folder.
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
    // The whole text has to be a number: the leading 12 must not be taken as the value.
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
        // Opening for writing creates the file, and the end of the block closes it before the
        // preferences are pointed at it.
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Preferences preferences(blocked);
    try {
        preferences.setString(QStringLiteral("terminal_key"), QStringLiteral("AB1"));
        // Reached only when setString returns normally; without it a write that silently failed
        // would pass the test.
        ADD_FAILURE() << "the write should have failed";
    } catch (const PreferencesException& e) {
        // This disk has room: the failure is the path's.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Preferences: could not save terminal_key to ")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral(": access denied"))) << e.message().toStdString();
    }
}

// The settings store reports every failed write as access denied; a disk without room for the
// file's next copy is named as the cause instead.
TEST(Preferences, AWriteThatFailsOnAFullDiskSaysSo) {
    struct Case {
        const char* name;
        bool malformed;
        std::optional<qint64> bytesFree;
        qint64 fileBytes;
        const char* text;
    };
    // The margin is 64 KiB, so a 2000-byte file needs 67536 bytes free: 67535 counts as full and
    // 67536 does not. Unknown free space is never reported as full, and a malformed file is named
    // first even with nothing free.
    const Case cases[] = {
        {"room to spare", false, qint64(1) << 30, 2000, "access denied"},
        {"nothing free", false, 0, 2000, "the disk is full"},
        {"less than a copy and its margin", false, 2000 + 64 * 1024 - 1, 2000, "the disk is full"},
        {"just enough", false, 2000 + 64 * 1024, 2000, "access denied"},
        {"free space unknown", false, std::nullopt, 2000, "access denied"},
        {"a malformed file", true, 0, 2000, "malformed file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Preferences::failureText(c.malformed, c.bytesFree, c.fileBytes), QString::fromLatin1(c.text)) << c.name;
}

} // namespace
