#include "screens/home/home_startup.h"

#include <QThreadPool>
#include <QTimer>
#include <memory>

#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "providers/dashboard_notifier.h"
#include "providers/home_services.h"
#include "services/session/auth_service.h"
#include "utils/app_exception.h"
#include "utils/error_text.h"

namespace {

void logStepFailure(const QString& step, const std::exception_ptr& error) {
    qWarning().noquote() << QStringLiteral("HomeScreen: start-up step failed: %1: %2").arg(step, errorText(error));
}

// Runs an awaited step; a failure is logged and the start-up goes on.
template <class Step>
void awaitStep(const QString& name, Step step) {
    try {
        step();
    } catch (...) {
        logStepFailure(name, std::current_exception());
    }
}

// Starts a step on the home screen's pool without waiting for it; its failure is logged.
void startStep(QThreadPool& pool, const QString& name, std::function<void()> step) {
    pool.start([name, step = std::move(step)] { awaitStep(name, step); });
}

void skipped(const QString& step) {
    qInfo().noquote() << QStringLiteral("HomeScreen: %1 is not available on this terminal; skipped").arg(step);
}

// How long the bill's rehearsal waits for the dashboard's first figures on a home that shows none.
constexpr int kRehearsalLatestMs = 3000;

// Once the first figures are in, never before them, a bill is rehearsed on the writer and undone,
// so that the first one at the counter costs about what the next ones do.
void rehearseFirstBillAfterFigures(AppContext& context) {
    AppContext* ctx = &context;
    auto begun = std::make_shared<bool>(false); // read and set on the GUI thread only
    const auto begin = [ctx, begun] {
        if (*begun) return;
        *begun = true;
        startStep(ctx->home().jobs(), QStringLiteral("BillingServices.rehearseFirstBill"),
                  [ctx] { ctx->billing().rehearseFirstBill(); });
    };
    DashboardNotifier& dashboard = ctx->home().dashboard();
    // Figures shown before the history's are still being read: their load has not ended.
    const DashboardNotifier::Phase phase = dashboard.phase();
    const bool whole = phase == DashboardNotifier::Phase::error ||
                       (phase == DashboardNotifier::Phase::data && !dashboard.value()->historyPending);
    if (whole) {
        begin();
        return;
    }
    QObject::connect(&dashboard, &DashboardNotifier::loaded, &dashboard, begin, Qt::SingleShotConnection);
    QTimer::singleShot(kRehearsalLatestMs, &dashboard, begin);
}

} // namespace

namespace HomeStartup {

void run(AppContext& context, std::function<void()> syncStarted) {
    AppContext* ctx = &context;
    HomeSync* sync = &ctx->home().sync();
    // One sequence on the pool: only the LAN side's start and the account seeding are waited for,
    // and a failed step is logged and passed, so the steps after it still run.
    ctx->home().jobs().start([ctx, sync, syncStarted = std::move(syncStarted)] {
        awaitStep(QStringLiteral("SyncService.start"), [sync] { sync->start(); });
        QMetaObject::invokeMethod(sync, syncStarted, Qt::QueuedConnection);

        HomeServices& home = ctx->home();
        if (TaxonomyCheck* taxonomy = home.taxonomyCheck())
            startStep(home.jobs(), QStringLiteral("TaxonomyService.checkLocalTaxonomy"),
                      [taxonomy] { taxonomy->checkLocalTaxonomy(); });
        else
            skipped(QStringLiteral("TaxonomyService.checkLocalTaxonomy"));
        if (HomeChat* chat = home.chat())
            startStep(home.jobs(), QStringLiteral("ChatService.start"), [chat] { chat->start(); });
        else
            skipped(QStringLiteral("ChatService.start"));
        startStep(home.jobs(), QStringLiteral("SyncService.startAutoSync"), [sync] { sync->startAutoSync(); });

        const std::optional<User> user = ctx->auth().currentUser();
        if (user)
            startStep(home.jobs(), QStringLiteral("SyncService.triggerLoginSync"),
                      [sync] { sync->triggerLoginSync(); });
        home.runAdministratorStartup(user);
    });
    rehearseFirstBillAfterFigures(*ctx);
}

} // namespace HomeStartup
