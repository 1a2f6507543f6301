/*
 * Registers the "/guide" route with a factory that builds a new GuideScreen on each call.
 */
#include "screens/guide/guide_routes.h"

#include "config/app_router.h"
#include "providers/app_context.h"
#include "screens/guide/guide_screen.h"
#include "utils/permission_requester.h"

void registerGuideRoutes(AppRouter& router, AppContext& context) {
    // The factory keeps this pointer, so the terminology service must outlive the route.
    TerminologyService* terms = &context.terminology();
    router.addRoute(
        QStringLiteral("/guide"),
        [terms](const RouteRequest&) -> QWidget* {
            return new GuideScreen(*terms, std::make_shared<DesktopPermissionRequester>());
        },
        QStringLiteral("/"));
}
