#include "services/session/shop_file_check.h"

#include <QDebug>
#include <chrono>
#include <pthread.h>
#include <sched.h>

#include "database/app_database.h"
#include "services/session/database_service.h"
#include "utils/preferences.h"

namespace {

// How long the engine's own check, having given way to the log, waits before it starts over.
constexpr std::chrono::seconds kGiveWayPause{2};

// The check reads the whole file: it gives way to everything else the counter does.
void lowerThisThreadsPriority() {
    sched_param param{};
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
}

} // namespace

ShopFileCheck::ShopFileCheck(DatabaseService& database, Preferences& preferences, Now now)
    : m_database(database), m_preferences(preferences), m_now(std::move(now)), m_fill(database),
      m_gate(std::make_shared<Gate>()) {
    m_gate->check = this;
    const std::weak_ptr<Gate> gate = m_gate;
    const auto through = [gate](auto&& call) {
        if (const std::shared_ptr<Gate> g = gate.lock()) {
            std::lock_guard lock(g->mutex);
            if (g->check) call(*g->check);
        }
    };
    auto events = std::make_shared<ShopFileEvents>();
    events->opening = [through] { through([](ShopFileCheck& c) { c.tell({Status::Stage::opening, 0, {}}); }); };
    events->failed = [through](const QString&) { through([](ShopFileCheck& c) { c.tell({}); }); };
    events->damageReported = [through] { through([](ShopFileCheck& c) { c.requestCheck(true); }); };
    events->damaged = [through] { through([](ShopFileCheck& c) { c.tell({Status::Stage::damaged, 0, {}}); }); };
    m_database.setFileEvents(events, [through](const QString& vendorId, PagesDue due) {
        through([&](ShopFileCheck& c) { c.opened(vendorId, due); });
    });
}

ShopFileCheck::~ShopFileCheck() {
    {
        // Waits for an event being told; none reaches this object after.
        std::lock_guard gateLock(m_gate->mutex);
        m_gate->check = nullptr;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_pending = false;
    }
    m_wake.notify_all();
    // A check under way is stopped; one about to begin meets m_stopping, or the next round's stop.
    for (;;) {
        std::shared_ptr<AppDatabase> checking;
        {
            std::lock_guard lock(m_mutex);
            if (!m_running) break;
            checking = m_checking;
        }
        if (checking) checking->stopPageChecks();
        checking.reset();
        std::unique_lock lock(m_mutex);
        m_idle.wait_for(lock, std::chrono::milliseconds(50), [this] { return !m_running; });
    }
    if (m_thread.joinable()) m_thread.join();
}

QString ShopFileCheck::lastCheckKey(const QString& vendorId) {
    return QStringLiteral("shop_file_checked_at_") + vendorId;
}

void ShopFileCheck::setStatusListener(StatusListener listener) {
    std::lock_guard lock(m_listenerMutex);
    m_listener = std::move(listener);
    if (m_listener) m_listener(m_status);
}

void ShopFileCheck::tell(Status status) {
    std::lock_guard lock(m_listenerMutex);
    // The damaged state stays until a file opens whole: what the file is does not change meanwhile.
    if (m_status.stage == Status::Stage::damaged && status.stage != Status::Stage::damaged && status.vendorId.isEmpty())
        return;
    m_status = status;
    if (m_listener) m_listener(status);
}

bool ShopFileCheck::recentlyChecked(const QString& vendorId) const {
    const std::optional<qint64> at = m_preferences.getInt(lastCheckKey(vendorId));
    if (!at) return false;
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(*at, Qt::UTC);
    const QDateTime now = m_now();
    // A clock set back before the last check does not put the next one off.
    return last <= now && last.addDays(kDaysBetweenChecks) > now;
}

void ShopFileCheck::opened(const QString& vendorId, PagesDue due) {
    tell({Status::Stage::idle, 0, vendorId}); // names the vendor: a file opened whole
    m_fill.fileOpened();
    switch (due) {
    case PagesDue::none: m_preferences.setInt(lastCheckKey(vendorId), m_now().toMSecsSinceEpoch()); return;
    case PagesDue::whenDue:
        if (!recentlyChecked(vendorId)) requestCheck(false);
        return;
    case PagesDue::now: requestCheck(true, true); return;
    }
}

void ShopFileCheck::firstScreenShown() {
    {
        std::lock_guard lock(m_mutex);
        m_firstScreenShown = true;
    }
    m_wake.notify_all();
    m_fill.firstScreenShown();
}

void ShopFileCheck::requestCheck(bool evenIfRecent, bool shown) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_pending = true;
        // After an unclean end the first screen still comes first: the check follows it at once.
        if (shown)
            m_pendingShown = true;
        else
            m_pendingForced = m_pendingForced || evenIfRecent;
        if (!m_thread.joinable()) m_thread = std::thread([this] { work(); });
    }
    m_wake.notify_all();
}

// Under m_mutex. A damage report during use does not wait for the first screen.
bool ShopFileCheck::mayStart() const { return m_pending && (m_firstScreenShown || m_pendingForced); }

void ShopFileCheck::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || mayStart(); });
        if (m_stopping) return;
        const bool shown = m_pendingShown;
        m_pending = m_pendingForced = m_pendingShown = false;
        m_running = true;
        lock.unlock();
        std::shared_ptr<AppDatabase> db;
        if (m_database.hasDatabase()) {
            try {
                db = m_database.db(); // the database service's lock comes before this one's
            } catch (const std::exception&) {
            }
        }
        if (!db) {
            lock.lock();
            m_running = false;
            m_idle.notify_all();
            continue; // no shop open
        }
        lock.lock();
        m_checking = db;
        const bool stopping = m_stopping;
        lock.unlock();
        AppDatabase::PageCheck outcome = AppDatabase::PageCheck::stopped;
        const auto check = [&] {
            try {
                if (stopping) return;
                for (;;) {
                    if (shown)
                        outcome = db->checkPages([this](int percent) { tell({Status::Stage::checking, percent, {}}); });
                    else
                        outcome = db->checkPages();
                    if (outcome != AppDatabase::PageCheck::gaveWay) return;
                    // Only the engine's own check gives way (a file the check cannot read itself):
                    // the bills' log grew while it read; the writer folds it and begins it again
                    // meanwhile, then that check starts over.
                    std::unique_lock pause(m_mutex);
                    if (m_wake.wait_for(pause, kGiveWayPause, [this] { return m_stopping; })) return;
                }
            } catch (const std::exception& e) {
                qDebug().noquote() << "ShopFileCheck: the check of " + db->filePath() +
                                          " did not run: " + QString::fromUtf8(e.what());
            }
        };
        if (shown) {
            // After an unclean end the file is not yet vouched for: the check takes its share of
            // the machine beside the counter's work.
            check();
            if (outcome != AppDatabase::PageCheck::damaged) tell({});
        } else {
            // Otherwise it gives way to everything else the counter does, on a thread of that
            // priority (one lowered cannot be raised again).
            std::thread idle([&] {
                lowerThisThreadsPriority();
                check();
            });
            idle.join();
        }
        if (outcome == AppDatabase::PageCheck::sound)
            m_preferences.setInt(lastCheckKey(db->vendorId()), m_now().toMSecsSinceEpoch());
        lock.lock();
        m_checking.reset();
        lock.unlock();
        db.reset(); // may be the file's last holder: it closes here, with no lock held
        lock.lock();
        m_running = false;
        m_idle.notify_all();
    }
}

void ShopFileCheck::waitUntilIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_stopping || (!m_running && !mayStart()); });
}

bool ShopFileCheck::isDamaged() const {
    try {
        return m_database.db()->isDamaged();
    } catch (const std::exception&) {
        return false;
    }
}
