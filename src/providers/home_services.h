#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include "models/user.h"
#include "services/reports/analytics_records.h"

class AppContext;
class DashboardNotifier;
class ServiceRegistry;

// What the home screen asks of the sync engine: the LAN side's start, the automatic backup, the
// sign-in and sign-out syncs, and the state its banner, panel and refresh follow. The blocking calls
// never run on the GUI thread; `changed` comes on the GUI thread.
class HomeSync : public QObject {
    Q_OBJECT
public:
    struct Status {
        bool isSyncing = false;
        bool isRestoringArchive = false;
        // The text of a long sync step; empty when none.
        QString syncStatusMessage;
        qint64 pendingRecordCount = 0;
        bool hasEverSynced = false;
        // The cloud did not answer its last call, though the network may be up.
        bool cloudUnreachable = false;
    };

    using QObject::QObject;

    // Brings the LAN side up once. Blocking; may throw.
    virtual void start() = 0;
    // Arms the automatic backup (an armed one stays).
    virtual void startAutoSync() = 0;
    virtual void stopAutoSync() = 0;
    // The sign-in sequence. Blocking; never throws.
    virtual void triggerLoginSync() = 0;
    // Uploads what is pending before the user leaves. Blocking; never throws.
    virtual void triggerLogoutSync() = 0;

    virtual Status status() const = 0;
    // The user ids of the counters heard on the shop's network.
    virtual QStringList activePeerIds() const = 0;

Q_SIGNALS:
    void changed();
};

// The check that the shop's categories are present. Blocking.
class TaxonomyCheck {
public:
    virtual ~TaxonomyCheck() = default;
    virtual void checkLocalTaxonomy() = 0;
};

// The team chat as the home screen knows it: its start and the count of messages this user has not
// seen. `unreadChanged` comes on the GUI thread.
class HomeChat : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Does its work on the first call only. Blocking.
    virtual void start() = 0;
    virtual int unreadCount() const = 0;

Q_SIGNALS:
    void unreadChanged();
};

// The jobs an administrator's or manager's sign-in starts once the system accounts are there: the
// one-time journal rebuild and the daily expiry check. Each blocks and keeps its own once-only rule.
class AdminStartupJobs {
public:
    virtual ~AdminStartupJobs() = default;
    virtual void backfillHistoricalTransactions() = 0;
    virtual void runDailyExpiryCheckIfDue() = 0;
};

// The sales analytics the dashboard carries. Blocking; failures are thrown.
class SalesAnalytics {
public:
    virtual ~SalesAnalytics() = default;
    virtual SalesSummary getSalesSummary(const QDateTime& from, const QDateTime& to) = 0;
};

// The home screen's domain: the dashboard's figures, the sync engine as the home screen sees it,
// and the participants later parts of the system register (each must outlive its registration).
// Until one registers, its step is skipped and the skip logged.
class HomeServices {
public:
    HomeServices(ServiceRegistry& registry, AppContext& context);
    // Waits for the jobs it ran.
    ~HomeServices();

    // The pool of the home screen's start-up steps and the dashboard's loads: the context waits for
    // it before it takes down the services those jobs use.
    QThreadPool& jobs() { return m_jobs; }
    void waitForJobs() { m_jobs.waitForDone(); }

    // The administrators' part of the first start-up after a sign-in: for a user whose role is
    // "admin" or "manager", waits for the seeding of the system accounts, then starts the journal
    // backfill and the daily expiry check on the jobs pool without waiting for them (the dashboard
    // reads its figures again once the check has written off what expired). Anyone else
    // starts nothing. Blocking (the seeding); a failed step is logged and the next still starts.
    void runAdministratorStartup(const std::optional<User>& user);
    // Work those jobs wait for before they start, on their own pool thread: the demo shop's seeding,
    // so that the documents it writes at a sign-in are already there for that sign-in's checks.
    // Replaces an earlier one; an empty function removes it. The dashboard's figures wait for it too.
    void setStartupPrerequisite(std::function<void()> waitUntilReady);
    // The registered prerequisite; empty when none.
    std::function<void()> startupPrerequisite() const;
    static bool isAdministratorOrManager(const std::optional<User>& user);

    DashboardNotifier& dashboard();
    // The registered sync engine, or the one over the session's engine (made on first use).
    HomeSync& sync();

    void setSync(HomeSync* sync) { m_registeredSync.store(sync); }
    void setTaxonomyCheck(TaxonomyCheck* check) { m_taxonomy.store(check); }
    void setChat(HomeChat* chat) { m_chat.store(chat); }
    void setAdminStartupJobs(AdminStartupJobs* jobs) { m_adminJobs.store(jobs); }
    void setSalesAnalytics(SalesAnalytics* analytics) { m_analytics.store(analytics); }

    // The registered check, or the one over this context's taxonomy service (made on first use).
    TaxonomyCheck* taxonomyCheck();
    HomeChat* chat() const { return m_chat.load(); }
    // The registered jobs, or the ones over this context's books and stock (made on first use).
    AdminStartupJobs& adminStartupJobs();
    // The registered analytics, or the ones over this context's reports (made on first use).
    SalesAnalytics* salesAnalytics();

private:
    ServiceRegistry& m_registry;
    AppContext& m_context;

    std::atomic<HomeSync*> m_registeredSync{nullptr};
    std::atomic<TaxonomyCheck*> m_taxonomy{nullptr};
    std::atomic<HomeChat*> m_chat{nullptr};
    std::atomic<AdminStartupJobs*> m_adminJobs{nullptr};
    std::atomic<SalesAnalytics*> m_analytics{nullptr};

    mutable std::mutex m_prerequisiteMutex; // field lock
    std::function<void()> m_prerequisite;

    QThreadPool m_jobs;
    // Lives on the GUI thread: a job's word for the dashboard is delivered there, and dropped with it.
    QObject m_gui;
    HomeSync* m_engineSync = nullptr;
    AdminStartupJobs* m_ownAdminJobs = nullptr;
    TaxonomyCheck* m_ownTaxonomy = nullptr;
    SalesAnalytics* m_ownAnalytics = nullptr;
    DashboardNotifier* m_dashboard = nullptr;
};
