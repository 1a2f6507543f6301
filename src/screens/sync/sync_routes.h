#pragma once

class AppContext;
class AppRouter;

// "/sync": the sync engine's screen.
void registerSyncRoutes(AppRouter& router, AppContext& context);
