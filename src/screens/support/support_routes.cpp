/*
 * Registers a factory that builds a new list screen per request; it keeps a pointer to the
 * context, which must outlive it.
 */
#include "screens/support/support_routes.h"

#include "config/app_router.h"
#include "screens/support/support_tickets_screen.h"

void registerSupportRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/support-tickets"),
        [ctx](const RouteRequest&) -> QWidget* { return new SupportTicketsScreen(*ctx); }, QStringLiteral("/"));
}
