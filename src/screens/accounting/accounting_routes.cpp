#include "screens/accounting/accounting_routes.h"

#include "config/app_router.h"
#include "screens/accounting/chart_of_accounts_screen.h"
#include "screens/accounting/journal_screen.h"

void registerAccountingRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/chart-of-accounts"),
        [ctx](const RouteRequest&) -> QWidget* { return new ChartOfAccountsScreen(*ctx); }, QStringLiteral("/"));
    router.addRoute(
        QStringLiteral("/journal"), [ctx](const RouteRequest&) -> QWidget* { return new JournalScreen(*ctx); },
        QStringLiteral("/"));
}
