/*
 * Registers a factory that builds a SettingsScreen for a request; it keeps a pointer to `context`,
 * which must outlive it.
 */
#include "screens/settings/settings_routes.h"

#include "config/app_router.h"
#include "screens/settings/settings_screen.h"

void registerSettingsRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/settings"),
        [ctx](const RouteRequest& r) -> QWidget* { return new SettingsScreen(*ctx, r.router); }, QStringLiteral("/"));
}
