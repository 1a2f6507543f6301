#pragma once

class AppContext;
class AppRouter;

// "/ledger": the money page on a route of its own, with refresh counter 0 (the home screen hosts
// the same page as its "FINANCIALS" page). Nested under the home screen "/".
void registerLedgerRoutes(AppRouter& router, AppContext& context);
