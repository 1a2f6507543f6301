/*
 * Checks a clock that adds a learnt server offset to the device's time, and the parser for the
 * HTTP date headers that offset comes from. A sync takes server time minus device time, applies it
 * at once and writes it to the preferences; init loads the stored figure after a restart, but only
 * if none has been loaded or learnt before. The device clock is a fixed one moved by hand, so the
 * results are exact to the millisecond.
 */
#include "utils/system_time.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <vector>

#include "support/fixtures.h"
#include "support/log_capture.h"
#include "utils/preferences.h"

namespace {

// 2025-12-15 12:00:00.123 UTC: a device time with a sub-second part.
constexpr qint64 kDeviceMs = 1765800000123LL;

// The C locale keeps day and month names in English whatever the computer's language, and the
// conversion to UTC makes the literal GMT true. The format has no milliseconds, so they are lost.
QString httpDate(const QDateTime& time) {
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
}

// The clock under test is given the preferences and the device clock, so it is declared after both
// and destroyed before them.
class SystemTimeTest : public ::testing::Test {
protected:
    TempFolder folder;
    Preferences preferences{folder.path()};
    FixedClock clock{QDateTime::fromMSecsSinceEpoch(kDeviceMs)};
    SystemTime time{preferences, clock};
};

TEST_F(SystemTimeTest, WithoutServerContactItIsTheDeviceClock) {
    EXPECT_EQ(time.now(), clock.now());
    time.init();
    EXPECT_TRUE(time.isLoaded());
    EXPECT_EQ(time.now(), clock.now());
    // The time is worked out anew at each call, so moving the device clock shows at once.
    clock.advanceMs(2500);
    EXPECT_EQ(time.now(), clock.now());
}

TEST_F(SystemTimeTest, OffsetFromADateHeaderRunsAheadAlsoAfterARestart) {
    time.init();
    const auto server = parseHttpDate(httpDate(clock.now().addSecs(90)));
    ASSERT_TRUE(server.has_value());
    time.syncWithServer(*server);

    // The header carries whole seconds, so the device's 123 ms are not part of the offset.
    const qint64 expectedOffset = 90000 - 123;
    // 89877 ms: the header says 90 seconds ahead but has dropped the 123 ms that the device clock
    // still counts.
    EXPECT_EQ(time.offsetMs(), expectedOffset);
    EXPECT_EQ(time.now().toMSecsSinceEpoch(), kDeviceMs + expectedOffset);
    clock.advanceMs(1000);
    EXPECT_EQ(time.now().toMSecsSinceEpoch(), kDeviceMs + 1000 + expectedOffset);

    // A fresh instance over the same folder stands in for the restarted process and has to find
    // the offset on disk.
    Preferences restartedPreferences(folder.path());
    SystemTime restarted(restartedPreferences, clock);
    EXPECT_EQ(restarted.now(), clock.now()); // before init: the device clock
    restarted.init();
    EXPECT_EQ(restarted.now().toMSecsSinceEpoch(), clock.now().toMSecsSinceEpoch() + expectedOffset);
}

TEST_F(SystemTimeTest, NegativeOffsetIsStoredAndApplied) {
    time.syncWithServer(clock.now().addSecs(-30));
    EXPECT_EQ(time.now().toMSecsSinceEpoch(), kDeviceMs - 30000);
    EXPECT_EQ(Preferences(folder.path()).getInt(QStringLiteral("server_time_offset")), -30000);
}

TEST_F(SystemTimeTest, InitLoadsOnceAndNeverOverridesALearntOffset) {
    preferences.setInt(QStringLiteral("server_time_offset"), 4000);
    time.init();
    EXPECT_EQ(time.offsetMs(), 4000);
    // The stored value is changed behind the clock's back to show that a second init does not read
    // it again.
    preferences.setInt(QStringLiteral("server_time_offset"), 9999);
    time.init();
    EXPECT_EQ(time.offsetMs(), 4000);

    Preferences freshPreferences(folder.path());
    SystemTime learntFirst(freshPreferences, clock);
    // Learning an offset counts as loading one, so the init below has nothing left to do.
    learntFirst.syncWithServer(clock.now().addMSecs(-700));
    freshPreferences.setInt(QStringLiteral("server_time_offset"), 1234);
    learntFirst.init(); // the sync engine's later init must not bring back a stale value
    EXPECT_EQ(learntFirst.offsetMs(), -700);
}

TEST_F(SystemTimeTest, OnlyAShiftBeyondFiveSecondsIsLogged) {
    struct Case {
        qint64 shiftMs;
        bool loadedBefore;
        bool logged;
    };
    // The limit is exclusive in both directions: a shift of exactly 5000 ms stays quiet and 5001
    // ms is logged.
    const std::vector<Case> cases{
        {5000, true, false}, {5001, true, true},    {-5000, true, false},
        {-5001, true, true}, {60000, false, false}, // the first offset learnt in a process is no shift
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shiftMs);
        TempFolder caseFolder;
        Preferences casePreferences(caseFolder.path());
        casePreferences.setInt(QStringLiteral("server_time_offset"), 200);
        SystemTime caseTime(casePreferences, clock);
        if (c.loadedBefore) caseTime.init();
        LogCapture log;
        // The shift is measured from the offset in force, so the loaded 200 ms is added first: for
        // 5001 the server is put 5201 ms ahead. Without init the offset in force is still zero,
        // whatever the preferences hold.
        caseTime.syncWithServer(clock.now().addMSecs((c.loadedBefore ? 200 : 0) + c.shiftMs));
        EXPECT_EQ(log.contains(QStringLiteral("SystemTime: server offset shifted by")), c.logged)
            << log.joined().toStdString();
    }
}

TEST_F(SystemTimeTest, AnInvalidServerTimeChangesNothing) {
    time.syncWithServer(clock.now().addSecs(10));
    // An unset QDateTime is invalid, as from a header that could not be read; both the offset in
    // use and the stored one must survive it.
    time.syncWithServer(QDateTime());
    EXPECT_EQ(time.offsetMs(), 10000);
    EXPECT_EQ(preferences.getInt(QStringLiteral("server_time_offset")), 10000);
}

TEST_F(SystemTimeTest, NowIsLocalTimeWhateverTheDeviceClockGives) {
    // The device clock now hands out UTC times, so a local result cannot simply have been passed
    // through from it.
    clock.set(QDateTime::fromMSecsSinceEpoch(kDeviceMs, QTimeZone::utc()));
    time.syncWithServer(clock.now().addSecs(5));
    const QDateTime now = time.now();
    EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(now.toMSecsSinceEpoch(), kDeviceMs + 5000);
}

TEST_F(SystemTimeTest, ProcessWideNowFollowsTheInstalledClock) {
    time.syncWithServer(clock.now().addSecs(90));
    SystemTime* previous = SystemTime::setCurrent(&time);
    EXPECT_EQ(SystemTime::currentNow().toMSecsSinceEpoch(), kDeviceMs + 90000);
    // The installed pointer outlives this test while the fixture's clock does not, so the previous
    // one has to be put back.
    SystemTime::setCurrent(previous);
}

TEST(HttpDate, ReadsTheThreeFormsAServerMaySend) {
    const QDateTime expected(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc());
    // The three differ in more than order: the second has a two-digit year, and the third names no
    // zone and pads a one-digit day with a space.
    const std::vector<QString> forms{
        QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT"),
        QStringLiteral("Sunday, 06-Nov-94 08:49:37 GMT"),
        QStringLiteral("Sun Nov  6 08:49:37 1994"),
    };
    for (const QString& form : forms) {
        SCOPED_TRACE(form.toStdString());
        const auto parsed = parseHttpDate(form, 2026);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }
}

TEST(HttpDate, TwoDigitYearsAreNeverFarInTheFuture) {
    struct Case {
        QString header;
        int year;
    };
    // The second argument of the parser is the current year, 2026 here. 76 may be 2076, exactly 50
    // years ahead, but 77 would be 51 ahead and so becomes 1977.
    const std::vector<Case> cases{
        {QStringLiteral("Monday, 15-Dec-25 12:00:00 GMT"), 2025},
        {QStringLiteral("Friday, 15-Dec-76 12:00:00 GMT"), 2076},
        {QStringLiteral("Sunday, 15-Dec-77 12:00:00 GMT"), 1977},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        const auto parsed = parseHttpDate(c.header, 2026);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->date().year(), c.year);
    }
}

TEST(HttpDate, RejectsWhatIsNoHttpDate) {
    // Each text must be refused outright: an impossible day or hour is not carried over into the
    // next one, and a missing or foreign zone is not taken for GMT.
    const std::vector<QString> bad{
        QString(),
        QStringLiteral("2025-12-15T12:00:00Z"),
        QStringLiteral("Sun, 06 Nov 1994 08:49:37"),     // no zone
        QStringLiteral("Sun, 06 Nov 1994 08:49:37 IST"), // not GMT
        QStringLiteral("Sun, 31 Feb 1994 08:49:37 GMT"), // no such day
        QStringLiteral("Sun, 06 Foo 1994 08:49:37 GMT"), // no such month
        QStringLiteral("Sun, 06 Nov 1994 24:49:37 GMT"), // no such hour
    };
    for (const QString& header : bad) EXPECT_EQ(parseHttpDate(header, 2026), std::nullopt) << header.toStdString();
}

} // namespace
