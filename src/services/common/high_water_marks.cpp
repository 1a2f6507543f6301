/*
 * Keeps each key's highest value in memory and lets one worker thread copy raised values to the
 * preferences. raise() updates both m_latest, which read() answers from, and m_pending, which
 * run() empties batch by batch. One mutex guards the maps and flags, and is released while the
 * preferences are written so that callers need not wait for the file.
 */
#include "services/common/high_water_marks.h"

#include <QDebug>
#include <algorithm>

#include "utils/preferences.h"

// The thread starts in this initializer and uses the other members at once, so m_worker must stay
// the last one declared.
HighWaterMarks::HighWaterMarks(Preferences& preferences) : m_preferences(preferences), m_worker([this] { run(); }) {}

HighWaterMarks::~HighWaterMarks() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // run() returns only when stopping with nothing pending, so the join waits for the last batch.
    m_worker.join();
}

qint64 HighWaterMarks::read(const QString& key) {
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_latest.find(key); it != m_latest.end()) return it->second;
    }
    // Read from the file once per key; the writer keeps the file at or below what is known here.
    const qint64 stored = m_preferences.getInt(key).value_or(0);
    std::lock_guard lock(m_mutex);
    qint64& slot = m_latest[key];
    // The lock was released during the file read, so a raise may have come first; the larger value
    // is kept.
    slot = std::max(slot, stored);
    return slot;
}

void HighWaterMarks::raise(const QString& key, qint64 value) {
    {
        std::lock_guard lock(m_mutex);
        qint64& slot = m_pending[key];
        slot = std::max(slot, value);
        qint64& latest = m_latest[key];
        latest = std::max(latest, value);
    }
    m_wake.notify_all();
}

void HighWaterMarks::flush() {
    std::unique_lock lock(m_mutex);
    m_urgent = true;
    m_wake.notify_all();
    m_written.wait(lock, [this] { return m_pending.empty() && !m_writing; });
    m_urgent = false;
}

void HighWaterMarks::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_pending.empty(); });
        if (m_pending.empty() && m_stop) return;
        std::map<QString, qint64> batch;
        batch.swap(m_pending);
        m_writing = true;
        lock.unlock();
        for (const auto& [key, value] : batch) {
            try {
                // A mark already as high in the preferences is left alone, so writing never lowers
                // one.
                if (value > m_preferences.getInt(key).value_or(0)) m_preferences.setInt(key, value);
            } catch (const std::exception& e) {
                qWarning() << "HighWaterMarks: mark" << key << "not written:" << e.what();
            }
        }
        lock.lock();
        m_writing = false;
        m_written.notify_all();
        // At most a few writes a second while bills come fast; a flush or the end does not wait.
        m_wake.wait_for(lock, kWriteInterval, [this] { return m_stop || m_urgent; });
    }
}
