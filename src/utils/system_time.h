#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>
#include <optional>

class Clock;
class Preferences;

// The clock of the whole system: the device clock shifted by the offset to the cloud server's time,
// learnt from the server's responses and kept across restarts under "server_time_offset".
class SystemTime {
public:
    static inline const QString kOffsetKey = QStringLiteral("server_time_offset");
    // A change of the learnt offset larger than this is worth a log line.
    static constexpr qint64 kNotableShiftMs = 5000;

    SystemTime(Preferences& preferences, const Clock& clock);

    // Loads the stored offset once; later calls do nothing. Preference failures are not caught.
    void init();
    // The device clock's time plus the offset, as local time.
    QDateTime now() const;
    // Learns the offset from the server's current time and stores it. An invalid time is ignored.
    // Preference failures are not caught.
    void syncWithServer(const QDateTime& serverTime);

    qint64 offsetMs() const { return m_offsetMs.load(); }
    bool isLoaded() const { return m_loaded.load(); }

    // The process-wide clock that record defaults and id builders read. The application context
    // installs its instance; with none installed it is the device clock with no offset, learning
    // nothing and storing nothing. setCurrent returns the instance it replaces.
    static SystemTime* setCurrent(SystemTime* instance);
    static QDateTime currentNow();

private:
    Preferences& m_preferences;
    const Clock& m_clock;
    std::atomic<qint64> m_offsetMs{0};
    std::atomic<bool> m_loaded{false};
};

// An HTTP Date header in any of the three forms a server may send (IMF-fixdate, the obsolete
// RFC 850 form with a two-digit year, and the asctime form), as UTC. None when it is none of them.
std::optional<QDateTime> parseHttpDate(const QString& header, int currentYear = QDate::currentDate().year());
