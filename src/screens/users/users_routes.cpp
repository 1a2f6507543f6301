/*
 * Maps the users path to a factory that builds a new screen per call; the captured context must
 * outlive the route.
 */
#include "screens/users/users_routes.h"

#include "config/app_router.h"
#include "screens/users/users_screen.h"

void registerUsersRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/users"), [ctx](const RouteRequest&) -> QWidget* { return new UsersScreen(*ctx); },
        QStringLiteral("/"));
}
