#pragma once

class AppContext;
class AppRouter;

// "/settings": the back-office hub, nested under "/".
void registerSettingsRoutes(AppRouter& router, AppContext& context);
