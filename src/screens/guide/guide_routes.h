#pragma once

class AppContext;
class AppRouter;

// "/guide": the user guide, nested under the home screen.
void registerGuideRoutes(AppRouter& router, AppContext& context);
