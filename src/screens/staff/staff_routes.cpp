#include "screens/staff/staff_routes.h"

#include "config/app_router.h"
#include "screens/staff/attendance_management_screen.h"
#include "screens/staff/payroll_run_screen.h"
#include "screens/staff/staff_list_screen.h"
#include "providers/app_context.h"
#include "widgets/screen_rights.h"
#include "services/session/auth_service.h"

void registerStaffRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/attendance"),
        [ctx](const RouteRequest&) -> QWidget* {
            return screen_rights::gated(ctx->auth(), screen_rights::attendance,
                                        [ctx] { return new AttendanceManagementScreen(*ctx); });
        }, QStringLiteral("/"));
    router.addRoute(
        QStringLiteral("/staff"), [ctx](const RouteRequest&) -> QWidget* {
            return screen_rights::gated(ctx->auth(), screen_rights::staff, [ctx] { return new StaffListScreen(*ctx); });
        },
        QStringLiteral("/"));
    router.addRoute(
        QStringLiteral("/payroll"), [ctx](const RouteRequest&) -> QWidget* {
            return screen_rights::gated(ctx->auth(), screen_rights::payroll, [ctx] { return new PayrollRunScreen(*ctx); });
        },
        QStringLiteral("/"));
}
