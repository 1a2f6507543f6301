/*
 * Ties three paths to staff screens, each wrapped by screen_rights::gatedScreen with a right of
 * its own, and hands all three the same "/" as the last argument.
 */
#include "screens/staff/staff_routes.h"

#include "config/app_router.h"
#include "screens/staff/attendance_management_screen.h"
#include "screens/staff/payroll_run_screen.h"
#include "screens/staff/staff_list_screen.h"
#include "providers/app_context.h"
#include "widgets/screen_rights.h"
#include "services/session/auth_service.h"

void registerStaffRoutes(AppRouter& router, AppContext& context) {
    const QString home = QStringLiteral("/");
    // Screen type and right are chosen together on each route; a route added here needs both.
    router.addRoute(QStringLiteral("/attendance"),
                    screen_rights::gatedScreen<AttendanceManagementScreen>(context, screen_rights::attendance), home);
    router.addRoute(QStringLiteral("/staff"),
                    screen_rights::gatedScreen<StaffListScreen>(context, screen_rights::staff), home);
    router.addRoute(QStringLiteral("/payroll"),
                    screen_rights::gatedScreen<PayrollRunScreen>(context, screen_rights::payroll), home);
}
