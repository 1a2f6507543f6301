/*
 * Serves the home screen's parts and runs the start-up work of administrators and managers. The
 * sync engine, start-up jobs, analytics and taxonomy check each come from a registered object if
 * there is one, else from one made here over the context's services. The start-up seeds the
 * accounts on the calling thread, then hands two jobs to the pool, and the expiry job ends by
 * sending the dashboard a refresh through an object on the application's thread.
 */
#include "providers/home_services.h"

#include <QCoreApplication>
#include <QDebug>

#include "providers/admin_startup.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/dashboard_notifier.h"
#include "providers/engine_home_sync.h"
#include "providers/inventory_services.h"
#include "providers/report_services.h"
#include "providers/service_registry.h"
#include "services/books/accounting_service.h"
#include "services/reports/analytics_service.h"
#include "services/taxonomy/taxonomy_service.h"
#include "utils/app_exception.h"

namespace {

// Runs one start-up step; a failure is logged and the start-up goes on.
void runStep(const QString& name, const std::function<void()>& step) {
    // The two-argument arg() fills both places in one pass, so a percent sign in the inserted text
    // is not taken for another placeholder.
    try {
        step();
    } catch (const AppException& e) {
        qWarning().noquote() << QStringLiteral("HomeScreen: start-up step failed: %1: %2").arg(name, e.message());
    } catch (const std::exception& e) {
        qWarning().noquote()
            << QStringLiteral("HomeScreen: start-up step failed: %1: %2").arg(name, QString::fromUtf8(e.what()));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("HomeScreen: start-up step failed: %1: unknown error").arg(name);
    }
}

// The start-up's taxonomy step over the context's own taxonomy service.
class LocalTaxonomyCheck : public TaxonomyCheck {
public:
    explicit LocalTaxonomyCheck(TaxonomyService& taxonomy) : m_taxonomy(taxonomy) {}
    void checkLocalTaxonomy() override { m_taxonomy.checkLocalTaxonomy(); }

private:
    TaxonomyService& m_taxonomy;
};

// The dashboard's sales summary, from the reports' analytics.
class ReportSalesAnalytics : public SalesAnalytics {
public:
    explicit ReportSalesAnalytics(AnalyticsService& analytics) : m_analytics(analytics) {}
    SalesSummary getSalesSummary(const QDateTime& from, const QDateTime& to) override {
        return m_analytics.getSalesSummary(from, to);
    }

private:
    AnalyticsService& m_analytics;
};

} // namespace

HomeServices::HomeServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {
    m_jobs.setMaxThreadCount(6);
    // The constructor may run on another thread, and queued calls to this object are delivered on
    // the thread it belongs to. Without an application object it stays where it was made.
    if (QCoreApplication* app = QCoreApplication::instance()) m_gui.moveToThread(app->thread());
}

// The jobs use this object and its members, so the wait has to end before the members are
// destroyed.
HomeServices::~HomeServices() { m_jobs.waitForDone(); }

DashboardNotifier& HomeServices::dashboard() {
    return m_registry.lazy(m_dashboard, [this] { return std::make_unique<DashboardNotifier>(m_context); });
}

HomeSync& HomeServices::sync() {
    // Read at each call: an engine registered later takes over from the one made here, and
    // clearing the registration brings that one back.
    if (HomeSync* registered = m_registeredSync.load()) return *registered;
    return m_registry.lazy(m_engineSync, [this] { return std::make_unique<EngineHomeSync>(m_context); });
}

AdminStartupJobs& HomeServices::adminStartupJobs() {
    if (AdminStartupJobs* registered = m_adminJobs.load()) return *registered;
    return m_registry.lazy(m_ownAdminJobs, [this] { return std::make_unique<AdministratorStartupJobs>(m_context); });
}

SalesAnalytics* HomeServices::salesAnalytics() {
    if (SalesAnalytics* registered = m_analytics.load()) return registered;
    return &m_registry.lazy(m_ownAnalytics, [this]() -> std::unique_ptr<SalesAnalytics> {
        return std::make_unique<ReportSalesAnalytics>(m_context.reports().analytics());
    });
}

TaxonomyCheck* HomeServices::taxonomyCheck() {
    if (TaxonomyCheck* registered = m_taxonomy.load()) return registered;
    return &m_registry.lazy(m_ownTaxonomy, [this]() -> std::unique_ptr<TaxonomyCheck> {
        return std::make_unique<LocalTaxonomyCheck>(m_context.inventory().taxonomy());
    });
}

// No user counts as neither role; the comparison ignores case, so "Admin" passes and "cashier"
// does not.
bool HomeServices::isAdministratorOrManager(const std::optional<User>& user) {
    if (!user) return false;
    const QString role = user->role.toLower();
    return role == QLatin1String("admin") || role == QLatin1String("manager");
}

void HomeServices::runAdministratorStartup(const std::optional<User>& user) {
    if (!isAdministratorOrManager(user)) return;
    AppContext* context = &m_context;
    // Runs to its end on the calling thread before either job is queued, so the jobs find the
    // accounts there unless the step failed.
    runStep(QStringLiteral("AccountingService.seedDefaultAccounts"),
            [context] { context->books().accounting().seedDefaultAccounts(); });
    AdminStartupJobs* jobs = &adminStartupJobs();
    std::function<void()> ready;
    {
        // The lock covers only the copy. The prerequisite may block for long, and holding the
        // mutex through it would stall whoever sets or reads it.
        std::lock_guard lock(m_prerequisiteMutex);
        ready = m_prerequisite;
    }
    // Both jobs call their own copy of the prerequisite, possibly at the same time on two pool
    // threads, so it must bear concurrent and repeated calls.
    m_jobs.start([jobs, ready] {
        if (ready) ready();
        runStep(QStringLiteral("JournalBridgeService.backfillHistoricalTransactions"),
                [jobs] { jobs->backfillHistoricalTransactions(); });
    });
    m_jobs.start([this, jobs, ready] {
        if (ready) ready();
        runStep(QStringLiteral("BatchExpiryService.runDailyExpiryCheckIfDue"),
                [jobs] { jobs->runDailyExpiryCheckIfDue(); });
        // A batch written off now must leave the expiry watch at once, not at the next reload.
        QMetaObject::invokeMethod(
            &m_gui, [this] { dashboard().invalidate(); }, Qt::QueuedConnection);
    });
}

std::function<void()> HomeServices::startupPrerequisite() const {
    // Gives a copy, so the caller can run it without the lock and a later replacement does not
    // affect it.
    std::lock_guard lock(m_prerequisiteMutex);
    return m_prerequisite;
}

void HomeServices::setStartupPrerequisite(std::function<void()> waitUntilReady) {
    // Jobs already queued keep the function they copied; the new one counts from the next
    // start-up.
    std::lock_guard lock(m_prerequisiteMutex);
    m_prerequisite = std::move(waitUntilReady);
}
