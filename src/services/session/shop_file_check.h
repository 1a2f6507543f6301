#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "database/shop_file_marks.h"
#include "services/session/store_fill.h"

class AppDatabase;
class DatabaseService;
class Preferences;

// Keeps the open shop file checked page by page without making the counter wait: after a clean end
// the check runs in the background at the lowest priority, once the first screen is drawn and at
// most once in seven days; after an unclean end at once after the first screen, at normal priority,
// with its progress shown; at once when the engine reports damage during use. What the opening and
// the checks are doing goes to one status listener (the window's "Opening the shop's file…", the
// check's percent after an unclean end, the damaged-file banner). The derived stores an opening left empty are filled
// after the first screen too (StoreFill).
class ShopFileCheck {
public:
    static constexpr qint64 kDaysBetweenChecks = 7;

    struct Status {
        enum class Stage { idle, opening, checking, damaged };
        Stage stage = Stage::idle;
        int percent = 0; // while checking after an unclean end
        QString vendorId; // the file that opened, on the idle after an opening
    };
    using StatusListener = std::function<void(const Status&)>;
    using Now = std::function<QDateTime()>;

    // Installs itself on every file the database service opens from now on.
    ShopFileCheck(DatabaseService& database, Preferences& preferences, Now now);
    // Stops a check under way and waits for its thread.
    ~ShopFileCheck();
    ShopFileCheck(const ShopFileCheck&) = delete;
    ShopFileCheck& operator=(const ShopFileCheck&) = delete;

    // Called on whatever thread the file is opened or checked on; must only post. Told the status
    // of now at once. Setting another (or none) waits for a call under way.
    void setStatusListener(StatusListener listener);
    // From now on a due check may start (before, it waits: the first screen comes first).
    void firstScreenShown();
    // Waits until no check runs nor is waiting to start (tests and benchmarks).
    void waitUntilIdle();
    // The background fill of the stores the opening left empty.
    StoreFill& storeFill() { return m_fill; }
    // Whether the file of the open shop was found damaged.
    bool isDamaged() const;
    // The preference that keeps a shop's last page-by-page check that found its file whole.
    static QString lastCheckKey(const QString& vendorId);

private:
    // What the files' events reach: this object while it lives, nothing after.
    struct Gate {
        std::mutex mutex;
        ShopFileCheck* check = nullptr;
    };
    void opened(const QString& vendorId, PagesDue due);
    void requestCheck(bool evenIfRecent, bool shown = false);
    void work();
    bool mayStart() const;
    void tell(Status status);
    bool recentlyChecked(const QString& vendorId) const;

    DatabaseService& m_database;
    Preferences& m_preferences;
    Now m_now;
    StoreFill m_fill;

    // Guards everything below; never held while a check or a listener runs.
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::mutex m_listenerMutex; // held while the listener is told; a leaf
    StatusListener m_listener;
    Status m_status;
    bool m_firstScreenShown = false;
    bool m_pending = false;       // a check waits for the first screen or for the running one
    bool m_pendingForced = false; // ... and is due whatever the last check's time, and starts at once
    bool m_pendingShown = false;  // ... after an unclean end: at normal priority, its progress told
    bool m_running = false;
    bool m_stopping = false;
    std::shared_ptr<AppDatabase> m_checking; // the file being checked, to stop it at the end
    std::shared_ptr<Gate> m_gate;
    std::condition_variable m_wake;
    std::thread m_thread; // made at the first check asked for, ended by the destructor
};
