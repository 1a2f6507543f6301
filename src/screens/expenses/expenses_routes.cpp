/*
 * Registers the route that builds a new expense list with its back arrow on each request; the
 * context is held by address and must outlive the route.
 */
#include "screens/expenses/expenses_routes.h"

#include "config/app_router.h"
#include "screens/expenses/expense_list_screen.h"

void registerExpensesRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/expenses"),
        [ctx](const RouteRequest&) -> QWidget* {
            ExpenseListScreen::Options options;
            options.closable = true;
            return new ExpenseListScreen(*ctx, std::move(options));
        },
        QStringLiteral("/"));
}
