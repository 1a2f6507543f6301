#pragma once

class AppContext;
class AppRouter;

// "/chart-of-accounts": the chart of accounts on a route of its own, nested under the home screen
// "/" (which also hosts it as its "CHART OF ACCOUNTS" page).
void registerAccountingRoutes(AppRouter& router, AppContext& context);
