/*
 * Makes a new PrintEngineScreen on each run of the route's builder; the context is captured by
 * pointer, so it must outlive the router.
 */
#include "screens/documents/documents_routes.h"

#include "config/app_router.h"
#include "screens/documents/print_engine_screen.h"

void registerDocumentsRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/print-engine"), [ctx](const RouteRequest&) -> QWidget* { return new PrintEngineScreen(*ctx); },
        QStringLiteral("/settings"));
}
