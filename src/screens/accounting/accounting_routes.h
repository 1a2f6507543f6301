#pragma once

class AppContext;
class AppRouter;

// "/chart-of-accounts" and "/journal": the chart of accounts and the journal on routes of their own,
// nested under the home screen "/" (which also hosts them as its "CHART OF ACCOUNTS" and "JOURNAL"
// pages).
void registerAccountingRoutes(AppRouter& router, AppContext& context);
