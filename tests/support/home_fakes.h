/*
 * Fakes of the home services that write the commands they receive as short texts into one shared
 * CallLog, so their order can be checked across services. The fakes hold the log by reference, so
 * it must outlive them. What the code under test reads back, such as the sync status or the unread
 * count, is set by the test and is not logged; the two setters store the new value before they
 * emit their signal.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <stdexcept>

#include "providers/home_services.h"

// One log of the calls of every fake, so a test sees their order across them.
class CallLog {
public:
    void add(const QString& call) {
        QMutexLocker lock(&m_mutex);
        m_calls << call;
    }
    QStringList calls() const {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // Compares whole entries, so "start" does not match "chat.start".
    bool has(const QString& call) const { return calls().contains(call); }
    void clear() {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }

private:
    mutable QMutex m_mutex;
    QStringList m_calls;
};

class RecordingHomeSync : public HomeSync {
public:
    explicit RecordingHomeSync(CallLog& log) : m_log(log) {}

    void start() override {
        // Logged before the throw, so a start that fails still shows in the log.
        m_log.add(QStringLiteral("start"));
        if (failStart) throw std::runtime_error("port 45450 is busy");
    }
    void startAutoSync() override { m_log.add(QStringLiteral("startAutoSync")); }
    void stopAutoSync() override { m_log.add(QStringLiteral("stopAutoSync")); }
    void triggerLoginSync() override { m_log.add(QStringLiteral("triggerLoginSync")); }
    void triggerLogoutSync() override { m_log.add(QStringLiteral("triggerLogoutSync")); }
    Status status() const override {
        QMutexLocker lock(&m_mutex);
        return m_status;
    }
    QStringList activePeerIds() const override { return peers; }

    // On the GUI thread, as the engine's notifications come.
    void setStatus(const Status& status) {
        {
            // The inner block frees the mutex before the signal goes out. A directly connected
            // slot that calls status() takes the same non-recursive mutex and would otherwise
            // deadlock.
            QMutexLocker lock(&m_mutex);
            m_status = status;
        }
        Q_EMIT changed();
    }

    bool failStart = false;
    QStringList peers;

private:
    CallLog& m_log;
    mutable QMutex m_mutex;
    Status m_status;
};

class RecordingChat : public HomeChat {
public:
    explicit RecordingChat(CallLog& log) : m_log(log) {}
    void start() override { m_log.add(QStringLiteral("chat.start")); }
    int unreadCount() const override { return m_unread; }
    void setUnread(int unread) {
        m_unread = unread;
        // Emitted even when the count is the same as before.
        Q_EMIT unreadChanged();
    }

private:
    CallLog& m_log;
    int m_unread = 0;
};

class RecordingTaxonomy : public TaxonomyCheck {
public:
    explicit RecordingTaxonomy(CallLog& log) : m_log(log) {}
    void checkLocalTaxonomy() override { m_log.add(QStringLiteral("checkLocalTaxonomy")); }

private:
    CallLog& m_log;
};

class RecordingAdminJobs : public AdminStartupJobs {
public:
    explicit RecordingAdminJobs(CallLog& log) : m_log(log) {}
    // The entry is shorter than the method's name; a test has to look for "backfill".
    void backfillHistoricalTransactions() override { m_log.add(QStringLiteral("backfill")); }
    void runDailyExpiryCheckIfDue() override { m_log.add(QStringLiteral("expiryCheck")); }

private:
    CallLog& m_log;
};
