#include "screens/shell/shell_routes.h"

#include "config/app_router.h"
#include "screens/shell/placeholder_screen.h"

void registerShellRoutes(AppRouter& router, AppContext&) {
    const QString home = QStringLiteral("/");
    router.addRoute(home, PlaceholderScreen::builder(QStringLiteral("HomeScreen"), QStringLiteral("Home")));
    // Nested under "/": going back returns to the home screen.
    router.addRoute(QStringLiteral("/dashboard"),
                    PlaceholderScreen::builder(QStringLiteral("DashboardScreen"), QStringLiteral("Dashboard")), home);
    // Top level: the only screen a terminal that must update may open.
    router.addRoute(QStringLiteral("/force-update"),
                    PlaceholderScreen::builder(QStringLiteral("ForceUpdateScreen"), QStringLiteral("Update Required")));
}
