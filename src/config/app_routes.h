#pragma once

#include <memory>

class AppContext;
class AppRouter;

// The application's router: every route of the application registered, the redirect on the
// signed-in user and the update-required flag, and a re-run of the redirect whenever either
// changes. The first location is "/" (opened by the caller with go()).
std::unique_ptr<AppRouter> createAppRouter(AppContext& context);

// The route table alone, for a router the caller made.
void registerAppRoutes(AppRouter& router, AppContext& context);
