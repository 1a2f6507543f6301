/*
 * Registers the ledger page with a factory that keeps a pointer to the context, which must outlive
 * it.
 */
#include "screens/ledger/ledger_routes.h"

#include "config/app_router.h"
#include "screens/ledger/ledger_screen.h"

void registerLedgerRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/ledger"), [ctx](const RouteRequest&) -> QWidget* { return new LedgerScreen(*ctx, 0); },
        QStringLiteral("/"));
}
