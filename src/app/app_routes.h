#pragma once

#include <memory>

class AppContext;
class AppRouter;

// The application's router: every route of the application registered, the redirect on the
// signed-in user and the update-required flag, and a re-run of the redirect whenever either
// changes. The first location is "/" (opened by the caller with go()).
std::unique_ptr<AppRouter> createAppRouter(AppContext& context);

// Every domain's routes, for a router the caller made. Each domain registers its own routes with a
// register<Domain>Routes(router, context) in its screens folder; this only lists them.
void registerAppRoutes(AppRouter& router, AppContext& context);
