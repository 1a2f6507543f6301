/*
 * Builds the application's router from a fixed table of registration functions. createAppRouter()
 * makes the router with a redirect that consults the context's notifiers, runs the table over it,
 * then ties its refresh to the router notifier. The router only borrows the context, which
 * therefore has to outlive it.
 */
#include "app/app_routes.h"

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/auth_notifier.h"
#include "providers/router_notifier.h"
#include "providers/version_notifier.h"
#include "screens/accounting/accounting_routes.h"
#include "screens/billing/billing_steps.h"
#include "screens/customers/customers_routes.h"
#include "screens/catalogue/catalogue_routes.h"
#include "screens/catalogue/product_form_routes.h"
#include "screens/chat/chat_routes.h"
#include "screens/billing/billing_routes.h"
#include "screens/expenses/expenses_routes.h"
#include "screens/guide/guide_routes.h"
#include "screens/invoices/invoices_routes.h"
#include "screens/ledger/ledger_routes.h"
#include "screens/purchasing/purchasing_routes.h"
#include "screens/reports/reports_routes.h"
#include "screens/returns/sales_returns_routes.h"
#include "screens/session/session_routes.h"
#include "screens/settings/settings_routes.h"
#include "screens/staff/staff_routes.h"
#include "screens/support/support_routes.h"
#include "screens/shell/shell_routes.h"
#include "screens/sync/sync_routes.h"
#include "screens/users/users_routes.h"

namespace {

using DomainRoutes = void (*)(AppRouter&, AppContext&);

// In registration order: a route's parent must be registered before it, and the shell's home "/"
// is the parent of the other domains' nested routes, so the shell comes first.
constexpr DomainRoutes kDomainRoutes[] = {
    registerShellRoutes,
    registerSessionRoutes,
    registerGuideRoutes,
    registerSyncRoutes,
    registerSettingsRoutes,
    registerUsersRoutes,
    registerPurchasingRoutes,
    registerBillingSearchRoutes,
    registerCustomersRoutes,
    registerCatalogueRoutes,
    registerProductFormRoutes,
    registerBillingRoutes,
    registerInvoicesRoutes,
    registerSalesReturnsRoutes,
    registerLedgerRoutes,
    registerAccountingRoutes,
    registerExpensesRoutes,
    registerStaffRoutes,
    registerSupportRoutes,
    registerReportsRoutes,
    registerChatRoutes,
};

} // namespace

// Keeps no record of earlier calls, so a second call on the same router would run every
// registration again.
void registerAppRoutes(AppRouter& router, AppContext& context) {
    for (const DomainRoutes registerDomain : kDomainRoutes) registerDomain(router, context);
}

std::unique_ptr<AppRouter> createAppRouter(AppContext& context) {
    // The redirect outlives this function, so it captures these pointers by value; references to
    // the locals would dangle after the return.
    AuthNotifier* auth = &context.authState();
    VersionNotifier* version = &context.versionState();
    auto router = std::make_unique<AppRouter>([auth, version](const QString& location) {
        // Both flags are read at each evaluation, not when the router is made, so a later sign-in
        // or sign-out counts at the next one.
        return appRedirect(location, auth->isSignedIn(), version->updateRequired());
    });
    registerAppRoutes(*router, context);
    // With the router as receiver, Qt drops the connection when the router is destroyed, even if
    // the notifier lives on.
    QObject::connect(&context.routerNotifier(), &RouterNotifier::changed, router.get(), &AppRouter::refresh);
    return router;
}
