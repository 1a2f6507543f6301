#include "screens/staff/staff_routes.h"

#include "config/app_router.h"
#include "screens/staff/attendance_management_screen.h"
#include "screens/staff/payroll_run_screen.h"
#include "screens/staff/staff_list_screen.h"

void registerStaffRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/attendance"),
        [ctx](const RouteRequest&) -> QWidget* { return new AttendanceManagementScreen(*ctx); }, QStringLiteral("/"));
    router.addRoute(
        QStringLiteral("/staff"), [ctx](const RouteRequest&) -> QWidget* { return new StaffListScreen(*ctx); },
        QStringLiteral("/"));
    router.addRoute(
        QStringLiteral("/payroll"), [ctx](const RouteRequest&) -> QWidget* { return new PayrollRunScreen(*ctx); },
        QStringLiteral("/"));
}
