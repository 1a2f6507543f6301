#include "screens/shell/shell_routes.h"

#include "config/app_router.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/home/home_screen.h"
#include "screens/shell/update_screen.h"
#include "screens/shell/system_file_opener.h"

void registerShellRoutes(AppRouter& router, AppContext& context) {
    const QString home = QStringLiteral("/");
    AppContext* ctx = &context;
    router.addRoute(home, [ctx](const RouteRequest& r) -> QWidget* { return new HomeScreen(*ctx, r.router); });
    // Nested under "/": going back returns to the home screen.
    router.addRoute(
        QStringLiteral("/dashboard"),
        [ctx](const RouteRequest& r) -> QWidget* { return new DashboardScreen(*ctx, r.router); }, home);
    // The settings' "Software Update".
    router.addRoute(
        QStringLiteral("/update"),
        [ctx](const RouteRequest&) -> QWidget* {
            return new UpdateScreen(*ctx, false, std::make_shared<SystemFileOpener>());
        },
        home);
    // Top level: the only screen a terminal that must update may open.
    router.addRoute(QStringLiteral("/force-update"), [ctx](const RouteRequest&) -> QWidget* {
        return new UpdateScreen(*ctx, true, std::make_shared<SystemFileOpener>());
    });
}
