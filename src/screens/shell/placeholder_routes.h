#pragma once

class AppContext;
class AppRouter;

// The routes of the domains whose screens have not arrived yet, each route building a placeholder,
// one registration per future domain. Every route nests under the home screen "/" (registered
// before them). When a domain's screens arrive, its own register<Domain>Routes in its screens
// folder takes the place of its line here and in the route list of config/app_routes.cpp.
void registerPurchasingPlaceholders(AppRouter& router, AppContext& context);
void registerSupportPlaceholders(AppRouter& router, AppContext& context);
