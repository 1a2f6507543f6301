#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class AppDatabase;
struct TableChange;
class QThread;
class QTimer;
class SyncService;

// When the engine's cloud work runs by itself: the table watch and its upload debounce (an upload
// 2 s after the last write to a watched table), the automatic backup's schedule (a start delay of
// 0 to 59 s by user, then every 300 s) and the connectivity listener. The timers live on one network
// thread of the scheduler's own; the uploads they start run on its pool, never on that thread or
// the GUI thread. Every method is safe from any thread.
class SyncScheduler {
public:
    struct Options {
        int debounceMs = 2000;
        int autoBackupPeriodMs = 300000;
        // One second of the start delay.
        int startDelayUnitMs = 1000;
    };

    // The tables whose writes start an upload, by their names in the schema.
    static const QStringList& watchedTables();

    explicit SyncScheduler(SyncService& sync);
    SyncScheduler(SyncService& sync, Options options);
    // Shuts down and waits for the uploads it started.
    ~SyncScheduler();
    SyncScheduler(const SyncScheduler&) = delete;
    SyncScheduler& operator=(const SyncScheduler&) = delete;

    // Moves the table watch to `database` (none: no watch). A file that does not open is left
    // unwatched; never throws.
    void onDatabaseInitialized(const std::shared_ptr<AppDatabase>& database);
    // Arms (or re-arms) the upload debounce; nothing while nobody is signed in or while paused.
    void triggerImmediateSync();

    // Arms the automatic backup after the user's start delay; `force` drops an armed one first.
    void startAutoSync(bool force = false);
    void stopAutoSync();
    bool isAutoSyncArmed() const;

    // The LAN side's start marks the engine started; pause and resume act only on a started engine.
    void setStarted(bool started);
    // Stops the timers; a waiting upload is dropped. The table watch stays, silent while paused.
    void pauseNetworkActivity();
    void resumeNetworkActivity();
    bool isPaused() const { return m_paused.load(); }
    bool isOnline() const { return m_online.load(); }

    // The connectivity listener: offline stops the automatic backup; back online after being
    // offline catches up with the cloud and re-arms it. A change between two kinds of connection
    // is no change.
    void onConnectivityChanged(bool online);

    // Stops everything: timers, the table watch; nothing fires afterwards.
    void shutdown();
    // Waits until the uploads started so far have ended.
    void waitForWork();

private:
    void onThread(std::function<void()> work, bool wait) const;
    void removeWatch();
    void runOnPool(std::function<void()> work, const QString& errorPrefix);
    void armAutoSync();

    SyncService& m_sync;
    Options m_options;
    std::unique_ptr<QThread> m_thread;
    QObject* m_context = nullptr; // lives on m_thread; the timers are its children
    QTimer* m_debounce = nullptr;
    QTimer* m_autoSync = nullptr;
    QThreadPool m_pool;

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_online{true};
    std::atomic<bool> m_autoArmed{false};

    // The database calls its listeners outside its own lock, so a call of the watch can be under way,
    // or about to start, when the watch is removed: the listener reaches this scheduler only through
    // its guard, which the removal closes after any call holding it has ended.
    struct WatchGuard {
        std::mutex mutex;
        bool open = true;
    };
    void onWatchedChanges(const std::vector<TableChange>& changes);

    std::mutex m_watchMutex;
    // Held while watched (the database service's hook lets go of it at the next database).
    std::shared_ptr<AppDatabase> m_watched;
    std::shared_ptr<WatchGuard> m_watchGuard;
    int m_listenerId = 0;
};
