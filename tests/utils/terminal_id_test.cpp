/*
 * Tests how a TerminalId comes by its key: init() uses the one stored under terminal_key in
 * Preferences, or else draws three characters and stores them. A scripted draw function makes the
 * drawn key predictable, and a second Preferences on the same folder plays the restarted program.
 * The last test takes init()'s work in two steps: take() puts the key in memory and store() writes
 * it.
 */
#include "utils/terminal_id.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <vector>

#include "support/fixtures.h"
#include "utils/preferences.h"

namespace {

// Hands out the given indexes in turn.
TerminalId::Draw sequence(std::vector<int> picks) {
    // The position sits behind a shared pointer so that copies of the lambda go on from one
    // another, and so that its const call operator can still advance it.
    auto next = std::make_shared<size_t>(0);
    return [picks = std::move(picks), next](int bound) {
        EXPECT_EQ(bound, 36);
        // at() throws once the picks run out, so sequence({}) makes any unwanted draw fail the
        // test.
        return picks.at((*next)++);
    };
}

TEST(TerminalId, LoadsOrDrawsTheKeyOnce) {
    struct Case {
        const char* name;
        std::optional<QString> stored;
        std::vector<int> picks;
        QString expected;
    };
    // The indexes count through the letters and then the digits: 0 is A, 35 is 9 and 26 is 0,
    // hence A90.
    const std::vector<Case> cases{
        {"new installation draws three characters", std::nullopt, {0, 35, 26}, QStringLiteral("A90")},
        {"stored key is used", QStringLiteral("K7Q"), {}, QStringLiteral("K7Q")},
        {"stored key of unusual length is used unchanged", QStringLiteral("ABCDE"), {}, QStringLiteral("ABCDE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        Preferences preferences(folder.path());
        if (c.stored) preferences.setString(QStringLiteral("terminal_key"), *c.stored);
        TerminalId terminal(preferences, sequence(c.picks));

        // Even with a key already stored, none is visible before init().
        EXPECT_EQ(terminal.key(), std::nullopt);
        EXPECT_EQ(terminal.keyOrUnknown(), QStringLiteral("UNK"));

        terminal.init();
        EXPECT_EQ(terminal.key(), c.expected);
        EXPECT_EQ(terminal.keyOrUnknown(), c.expected);

        // The next start finds the same key and draws nothing.
        Preferences restartedPreferences(folder.path());
        TerminalId restarted(restartedPreferences, sequence({}));
        restarted.init();
        EXPECT_EQ(restarted.key(), c.expected);

        // Loaded once: a later change of the preference does not move the key of this process.
        preferences.setString(QStringLiteral("terminal_key"), QStringLiteral("ZZZ"));
        terminal.init();
        EXPECT_EQ(terminal.key(), c.expected);
    }
}

TEST(TerminalId, DrawnKeyIsStoredAndTakenFromTheAlphabet) {
    TempFolder folder;
    Preferences preferences(folder.path());
    TerminalId terminal(preferences);
    terminal.init();

    const QString key = terminal.key().value_or(QString());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z0-9]{3}$")).match(key).hasMatch()) << key.toStdString();
    EXPECT_EQ(Preferences(folder.path()).getString(QStringLiteral("terminal_key")), key);
}

TEST(TerminalId, PreferenceFailureReachesTheCaller) {
    TempFolder folder;
    // A plain file stands where Preferences is given a folder, so its storage fails during init()
    // and no key may remain in memory.
    const QString blocked = folder.file(QStringLiteral("not-a-folder"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Preferences preferences(blocked);
    TerminalId terminal(preferences, sequence({1, 2, 3}));
    EXPECT_THROW(terminal.init(), PreferencesException);
    EXPECT_EQ(terminal.key(), std::nullopt);
}

TEST(TerminalId, ProcessWideKeyIsUnknownUntilAnInstanceIsInstalled) {
    TempFolder folder;
    Preferences preferences(folder.path());
    preferences.setString(QStringLiteral("terminal_key"), QStringLiteral("T01"));
    TerminalId terminal(preferences);

    // The current instance is process-wide. The earlier one is put back at the end because
    // terminal is a local and dies with this test.
    TerminalId* previous = TerminalId::setCurrent(nullptr);
    EXPECT_EQ(TerminalId::currentKeyOrUnknown(), QStringLiteral("UNK"));
    TerminalId::setCurrent(&terminal);
    EXPECT_EQ(TerminalId::currentKeyOrUnknown(), QStringLiteral("UNK")); // installed, not yet loaded
    terminal.init();
    EXPECT_EQ(TerminalId::currentKeyOrUnknown(), QStringLiteral("T01"));
    TerminalId::setCurrent(previous);
}

} // namespace

TEST(TerminalId, ADrawnKeyIsCarriedAtOnceAndKeptOnlyOnceStored) {
    TempFolder folder;
    Preferences preferences(folder.path());
    TerminalId terminal(preferences, sequence({1, 2, 3}));
    ASSERT_TRUE(terminal.take());
    EXPECT_EQ(terminal.keyOrUnknown(), QStringLiteral("BCD")) << "ids made before the write carry the key";
    // The second take() must not draw: the script holds three picks, and a fourth would throw.
    EXPECT_TRUE(terminal.take()) << "taken again, it is still to be stored";
    EXPECT_EQ(Preferences(folder.path()).getString(QStringLiteral("terminal_key")), std::nullopt);

    terminal.store();
    EXPECT_FALSE(terminal.take());
    Preferences restartedPreferences(folder.path());
    TerminalId restarted(restartedPreferences, sequence({}));
    EXPECT_FALSE(restarted.take()) << "a stored key is loaded, never drawn again";
    EXPECT_EQ(restarted.key(), QStringLiteral("BCD"));
}
