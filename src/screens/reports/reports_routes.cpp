/*
 * Adds the two sales report pages to the router, each built anew from the context when its route
 * is opened.
 */
#include "screens/reports/reports_routes.h"

#include "config/app_router.h"
#include "screens/reports/daily_sales_report_screen.h"
#include "screens/reports/user_performance_screen.h"

void registerReportsRoutes(AppRouter& router, AppContext& context) {
    // The builders keep this pointer after the call returns, so the context must outlive the
    // routes.
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/reports/daily-sales"),
        [ctx](const RouteRequest&) -> QWidget* { return new DailySalesReportScreen(*ctx); }, QStringLiteral("/"));
    router.addRoute(
        QStringLiteral("/reports/user-performance"),
        [ctx](const RouteRequest&) -> QWidget* { return new UserPerformanceScreen(*ctx); }, QStringLiteral("/"));
}
