/*
 * Decides when the sync service runs: soon after a local change, periodically, and when the
 * connection returns. The timers live on a thread of their own and are touched only there, through
 * onThread, while the sync work itself runs on a small pool so that it does not hold up the
 * timers. Database changes arrive on the writing thread and merely restart the debounce timer.
 * Atomic flags for online, paused, stopped and armed are shared by these threads and are checked
 * again when posted work finally runs, since they may have changed meanwhile.
 */
#include "services/sync/sync_scheduler.h"

#include <QDebug>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/tables/accounting_tables.h"
#include "database/tables/catalogue_tables.h"
#include "database/tables/challan_tables.h"
#include "database/tables/invoice_tables.h"
#include "database/tables/party_tables.h"
#include "database/tables/payroll_tables.h"
#include "database/tables/return_tables.h"
#include "database/tables/staff_tables.h"
#include "database/tables/stock_tables.h"
#include "database/tables/user_tables.h"
#include "database/tables/vendor_tables.h"
#include "services/sync/sync_service.h"

// Built once on first use. The language makes that initialisation thread-safe, which matters
// because change listeners call this from writing threads.
const QStringList& SyncScheduler::watchedTables() {
    // Taken from the table declarations, so a renamed table is still watched.
    static const QStringList kNames{
        ProductRow::schema().sqlName,
        ProductBatchRow::schema().sqlName,
        InvoiceRow::schema().sqlName,
        CustomerRow::schema().sqlName,
        SupplierRow::schema().sqlName,
        FinancialTransactionRow::schema().sqlName,
        SalesReturnRow::schema().sqlName,
        PurchaseReturnRow::schema().sqlName,
        ProcurementChallanRow::schema().sqlName,
        PaymentRow::schema().sqlName,
        InvoiceStatusHistoryRow::schema().sqlName,
        DamageRecordRow::schema().sqlName,
        UserRow::schema().sqlName,
        VendorRow::schema().sqlName,
        BankAccountRow::schema().sqlName,
        AttendanceRecordRow::schema().sqlName,
        StaffRow::schema().sqlName,
        SalaryStructureRow::schema().sqlName,
        PayrollRunRow::schema().sqlName,
        PaySlipRow::schema().sqlName,
        StaffLeaveRow::schema().sqlName,
        StaffLeaveBalanceRow::schema().sqlName,
        SalaryAdvanceRow::schema().sqlName,
        AccountRow::schema().sqlName,
        JournalEntryRow::schema().sqlName,
        ExpenseRow::schema().sqlName,
    };
    return kNames;
}

SyncScheduler::SyncScheduler(SyncService& sync) : SyncScheduler(sync, Options{}) {}

// The thread must be running before the blocking call below, which would otherwise wait forever.
// That call returns after both timers exist, so other methods may rely on the pointers.
SyncScheduler::SyncScheduler(SyncService& sync, Options options)
    : m_sync(sync), m_options(options), m_thread(std::make_unique<QThread>()) {
    m_thread->setObjectName(QStringLiteral("sync-network"));
    m_thread->start();
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    onThread(
        [this] {
            // Created on the network thread because a QTimer may be started and stopped only from
            // the thread it belongs to; the context owns it.
            m_debounce = new QTimer(m_context);
            m_debounce->setSingleShot(true);
            QObject::connect(m_debounce, &QTimer::timeout, m_context, [this] {
                // Checked when the timer fires: a pause, a shutdown or a lost connection may have
                // come after it was started.
                if (m_paused.load() || m_stopped.load()) return;
                if (!m_online.load()) return;
                runOnPool([this] { m_sync.backupToServer(); },
                          QStringLiteral("SyncService: Immediate sync trigger error: "));
            });
            m_autoSync = new QTimer(m_context);
            QObject::connect(m_autoSync, &QTimer::timeout, m_context, [this] {
                if (m_stopped.load()) return;
                runOnPool([this] { m_sync.performAutoBackup(); },
                          QStringLiteral("Auto-backup timer: unexpected error — "));
            });
        },
        true);
    // Two tasks may run side by side, such as a periodic backup and a reconnect catch-up; further
    // ones queue.
    m_pool.setMaxThreadCount(2);
}

// The order matters. Timers are stopped first so that they start no new work, then the pool is
// drained because its tasks use this object. The context and its timers are deleted on their own
// thread while it still runs, and the thread ends last.
SyncScheduler::~SyncScheduler() {
    shutdown();
    m_pool.waitForDone();
    onThread([this] { delete m_context; }, true);
    m_thread->quit();
    m_thread->wait();
}

// Runs the work at once if already on the network thread, where a blocking post would wait for
// itself. Otherwise wait decides whether to return after the work is done or as soon as it is
// posted.
void SyncScheduler::onThread(std::function<void()> work, bool wait) const {
    if (QThread::currentThread() == m_thread.get()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(m_context, std::move(work), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

// Standard exceptions are logged and end here, since one leaving a pool task would bring down the
// program.
void SyncScheduler::runOnPool(std::function<void()> work, const QString& errorPrefix) {
    m_pool.start([work = std::move(work), errorPrefix] {
        try {
            work();
        } catch (const std::exception& e) {
            qDebug().noquote() << errorPrefix + QString::fromUtf8(e.what());
        }
    });
}

// Waits for pool work alone; a timer still running can start more afterwards.
void SyncScheduler::waitForWork() { m_pool.waitForDone(); }

void SyncScheduler::removeWatch() {
    std::lock_guard lock(m_watchMutex);
    // Never opens the file again: a closed connection took its listeners with it (and a damaged
    // file set aside must not be made anew under its old name).
    if (const auto old = m_watched; old && m_listenerId) {
        if (Database* open = old->openedConnection()) {
            try {
                open->removeChangeListener(m_listenerId);
            } catch (const std::exception&) {
            }
        }
    }
    if (m_watchGuard) {
        // Waits for a call of the watch under way on a writing thread; a later one finds it closed.
        std::lock_guard closing(m_watchGuard->mutex);
        // From here on a late call of the listener does nothing. The listener shares ownership of
        // the guard, so the mutex it locks still exists after the reset below.
        m_watchGuard->open = false;
    }
    m_watchGuard.reset();
    m_watched.reset();
    m_listenerId = 0;
}

// The old watch is removed first, also when the new database is null. In that case the stopped
// flag is left as it was.
void SyncScheduler::onDatabaseInitialized(const std::shared_ptr<AppDatabase>& database) {
    removeWatch();
    if (!database) return;
    // A new database after a shutdown brings the watch back.
    m_stopped.store(false);
    std::lock_guard lock(m_watchMutex);
    // Each watch has its own guard, so closing an old one cannot silence the new one.
    auto guard = std::make_shared<WatchGuard>();
    try {
        // Runs on the writing thread after its commit: it only compares names and posts to the timers.
        m_listenerId = database->connection().addChangeListener([this, guard](const TableChangeSet& changes) {
            std::lock_guard held(guard->mutex);
            if (guard->open) onWatchedChanges(changes);
        });
    } catch (const std::exception& e) {
        // A file that does not open (damaged, refused) takes no writes to watch; the next file
        // installed brings the watch back.
        qDebug().noquote() << "SyncScheduler: the shop's file is not watched: " + QString::fromUtf8(e.what());
        return;
    }
    // Remembered only once the listener is in place; after a failure nothing counts as watched.
    m_watched = database;
    m_watchGuard = guard;
}

// Changes committed while a sync is running are ignored, so the sync's own writes do not set off
// another one. The first watched table is enough: a commit touching invoices and payments makes
// one request.
void SyncScheduler::onWatchedChanges(const TableChangeSet& changes) {
    if (m_stopped.load() || m_sync.isSyncing() || !m_sync.isCloudSyncEligible()) return;
    const QStringList& watched = watchedTables();
    for (const TableChange& change : changes) {
        if (!watched.contains(change.table)) continue;
        qDebug() << "SyncService: Synced table modified locally. Triggering immediate sync.";
        triggerImmediateSync();
        return;
    }
}

// Posts without waiting, because the caller may be a writing thread inside the change listener.
void SyncScheduler::triggerImmediateSync() {
    if (m_stopped.load() || m_paused.load() || !m_sync.isCloudSyncEligible()) return;
    onThread(
        [this] {
            if (m_stopped.load() || m_paused.load()) return;
            // Starting a running timer begins its delay anew, so a burst ends in one backup. With
            // a delay of 2000 ms, changes at 0 and 1500 ms give one run at 3500 ms.
            m_debounce->start(m_options.debounceMs);
        },
        false);
}

bool SyncScheduler::isAutoSyncArmed() const { return m_autoArmed.load(); }

// Without force an armed timer is left running; with force it is stopped and a new start delay
// begins.
void SyncScheduler::startAutoSync(bool force) {
    if (m_paused.load() || m_stopped.load()) return;
    onThread(
        [this, force] {
            if (force) {
                m_autoSync->stop();
                m_autoArmed.store(false);
            }
            if (m_autoArmed.load()) return;
            // A delay of 30 with a unit of 1000 ms waits 30000 ms before the timer is armed.
            const int wait = SyncService::autoBackupStartDelaySecs(m_sync.currentUserId()) * m_options.startDelayUnitMs;
            QTimer::singleShot(wait, m_context, [this] {
                if (m_stopped.load() || m_paused.load()) return;
                // Offline at the end of the delay leaves the timer disarmed; onConnectivityChanged
                // starts over once the connection is back.
                if (!m_online.load()) {
                    m_autoSync->stop();
                    m_autoArmed.store(false);
                    return;
                }
                // Several delays can be pending after repeated starts: the first to end arms the
                // timer and the others stop here.
                if (m_autoArmed.load()) return;
                armAutoSync();
            });
        },
        false);
}

// Must run on the network thread. The first backup comes one full period after this, not at once.
void SyncScheduler::armAutoSync() {
    m_autoSync->start(m_options.autoBackupPeriodMs);
    m_autoArmed.store(true);
}

// On return the timer is stopped, but a backup already handed to the pool carries on.
void SyncScheduler::stopAutoSync() {
    onThread(
        [this] {
            m_autoSync->stop();
            m_autoArmed.store(false);
        },
        true);
}

void SyncScheduler::setStarted(bool started) { m_started.store(started); }

void SyncScheduler::pauseNetworkActivity() {
    // The exchange lets only the first of several pauses do the work. Before the scheduler is
    // started the flag is not touched at all.
    if (!m_started.load() || m_paused.exchange(true)) return;
    qDebug() << "SyncService: Pausing network activity/timers.";
    onThread(
        [this] {
            m_autoSync->stop();
            m_autoArmed.store(false);
            m_debounce->stop();
        },
        true);
}

// Acts only after a real pause. Changes made during it started no debounce, and this restarts just
// the periodic timer.
void SyncScheduler::resumeNetworkActivity() {
    if (!m_started.load() || !m_paused.exchange(false)) return;
    qDebug() << "SyncService: Resuming network activity/timers.";
    startAutoSync(true);
}

void SyncScheduler::onConnectivityChanged(bool online) {
    if (m_stopped.load()) return;
    // The previous state is needed to tell a real reconnect from a repeated online report, which
    // would otherwise run the catch-up again.
    const bool wasOnline = m_online.exchange(online);
    if (!online) {
        qDebug() << "SyncService: Offline. Disabling background auto-sync timer.";
        stopAutoSync();
        return;
    }
    // Coming online during a pause only records the state; the timer starts with
    // resumeNetworkActivity.
    if (wasOnline || m_paused.load()) return;
    runOnPool([this] { m_sync.onConnectivityRestored(); }, QStringLiteral("SyncService: reconnect catch-up failed: "));
    qDebug() << "SyncService: Online. Starting background auto-sync timer.";
    startAutoSync(true);
}

// The stopped flag is set before the watch and timers are taken down, so work already posted sees
// it and gives up. Pool work is not awaited here. Calling it twice is harmless, as happens when
// the destructor follows an explicit call, and installing a database lifts the stop.
void SyncScheduler::shutdown() {
    m_started.store(false);
    m_paused.store(false);
    m_stopped.store(true);
    removeWatch();
    onThread(
        [this] {
            m_autoSync->stop();
            m_autoArmed.store(false);
            m_debounce->stop();
        },
        true);
    m_sync.resetTransferState();
}
