#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

class Preferences;

// The highest running number each terminal has given, kept in the preferences so that a number is
// never given twice, not even after the bills that carried it were deleted or pruned. Writing the
// preferences file costs more than storing a bill, so a raised mark is written behind, on a thread
// of its own, keeping only the latest value of each key; flush() waits for it. Until it is written
// the bills themselves carry the number, so a crash in that window loses nothing a later run cannot
// read back from the stored numbers.
class HighWaterMarks {
public:
    explicit HighWaterMarks(Preferences& preferences);
    ~HighWaterMarks(); // writes what is pending
    HighWaterMarks(const HighWaterMarks&) = delete;
    HighWaterMarks& operator=(const HighWaterMarks&) = delete;

    // The key's mark, or 0: the stored one (read once), or a higher one raised since.
    qint64 read(const QString& key);
    // Raises the key's mark to `value` (never lowers it); written soon after.
    void raise(const QString& key, qint64 value);
    // Returns once every raise so far is in the preferences.
    void flush();

private:
    static constexpr std::chrono::milliseconds kWriteInterval{250};
    void run();

    Preferences& m_preferences;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::map<QString, qint64> m_pending;
    std::map<QString, qint64> m_latest;
    bool m_writing = false;
    bool m_urgent = false;
    bool m_stop = false;
    std::thread m_worker;
};
