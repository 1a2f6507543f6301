/*
 * Keeps a signed millisecond offset between the device clock and a server's time, and adds it to
 * the device clock's reading when asked for the time. init() fills the offset from the
 * preferences, syncWithServer() replaces it and writes it back, and now() reads it through an
 * atomic, with no lock. A process-wide pointer lets code that holds no instance read the installed
 * one through currentNow(). parseHttpDate() uses none of this state: it turns a header's text into
 * a UTC time of the kind syncWithServer() takes.
 */
#include "utils/system_time.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTimeZone>
#include <cstdlib>

#include "utils/clock.h"
#include "utils/preferences.h"

namespace {

// Not owned: setCurrent() only swaps the pointer, so an installed instance must be taken out
// before it is destroyed.
std::atomic<SystemTime*> g_current{nullptr};

int monthNumber(const QString& name) {
    static const QStringList months{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                    QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                    QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                    QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    return int(months.indexOf(name)) + 1; // 0 when unknown
}

// Month 0 is monthNumber()'s answer for an unknown name. Values out of range, such as 31 Feb or
// 24:00:00, give no time instead of rolling over.
std::optional<QDateTime> utcDateTime(int year, int month, int day, int hour, int minute, int second) {
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (month == 0 || !date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

} // namespace

SystemTime::SystemTime(Preferences& preferences, const Clock& clock) : m_preferences(preferences), m_clock(clock) {}

void SystemTime::init() {
    // A sync also sets the flag, so an init() that comes after one does not put the older stored
    // offset back.
    if (m_loaded.load()) return;
    m_offsetMs.store(m_preferences.getInt(kOffsetKey).value_or(0));
    m_loaded.store(true);
}

QDateTime SystemTime::now() const { return m_clock.now().addMSecs(m_offsetMs.load()).toLocalTime(); }

void SystemTime::syncWithServer(const QDateTime& serverTime) {
    if (!serverTime.isValid()) {
        qDebug() << "SystemTime: ✗ ignored an invalid server time";
        return;
    }
    // Measured from the raw device clock, not from now(), so the old offset does not enter the new
    // one. A server at 12:00:10 and a device at 12:00:00 give +10000; a device that runs ahead
    // gives a negative offset.
    const qint64 offset = serverTime.toMSecsSinceEpoch() - m_clock.now().toMSecsSinceEpoch();
    const qint64 shift = offset - m_offsetMs.load();
    // Before anything is loaded there is no earlier offset to compare with, so a first sync logs
    // no shift.
    if (m_loaded.load() && std::llabs(shift) > kNotableShiftMs)
        qDebug().noquote() << QStringLiteral("SystemTime: server offset shifted by %1 ms").arg(shift);
    m_offsetMs.store(offset);
    m_preferences.setInt(kOffsetKey, offset);
    m_loaded.store(true);
}

SystemTime* SystemTime::setCurrent(SystemTime* instance) { return g_current.exchange(instance); }

QDateTime SystemTime::currentNow() {
    if (const SystemTime* instance = g_current.load()) return instance->now();
    return QDateTime::currentDateTime();
}

std::optional<QDateTime> parseHttpDate(const QString& header, int currentYear) {
    const QString text = header.trimmed();
    // Sun, 06 Nov 1994 08:49:37 GMT
    static const QRegularExpression imf(QStringLiteral(
        R"(^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\d{2}) ([A-Z][a-z]{2}) (\d{4}) (\d{2}):(\d{2}):(\d{2}) GMT$)"));
    // Sunday, 06-Nov-94 08:49:37 GMT
    static const QRegularExpression rfc850(QStringLiteral(
        R"(^(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), (\d{2})-([A-Z][a-z]{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) GMT$)"));
    // Sun Nov  6 08:49:37 1994
    static const QRegularExpression asctime(QStringLiteral(
        R"(^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) ([A-Z][a-z]{2}) ([ \d]\d) (\d{2}):(\d{2}):(\d{2}) (\d{4})$)"));

    // The asctime form pads a one-digit day with a space, so " 6" is trimmed and read as 6.
    auto number = [](const QRegularExpressionMatch& m, int group) { return m.captured(group).trimmed().toInt(); };

    if (const auto m = imf.match(text); m.hasMatch())
        return utcDateTime(number(m, 3), monthNumber(m.captured(2)), number(m, 1), number(m, 4), number(m, 5),
                           number(m, 6));
    if (const auto m = rfc850.match(text); m.hasMatch()) {
        // A two-digit year more than 50 years ahead belongs to the last century with those digits.
        int year = (currentYear / 100) * 100 + number(m, 3);
        // With currentYear 2024, "94" first becomes 2094, which is past 2074, and ends as 1994;
        // "70" becomes 2070 and stays.
        if (year > currentYear + 50) year -= 100;
        return utcDateTime(year, monthNumber(m.captured(2)), number(m, 1), number(m, 4), number(m, 5), number(m, 6));
    }
    if (const auto m = asctime.match(text); m.hasMatch())
        return utcDateTime(number(m, 6), monthNumber(m.captured(1)), number(m, 2), number(m, 3), number(m, 4),
                           number(m, 5));
    return std::nullopt;
}
