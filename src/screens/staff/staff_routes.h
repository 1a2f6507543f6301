#pragma once

class AppContext;
class AppRouter;

// The staff screens' routes: "/attendance", "/staff" (the directory, whose pages open one another as
// pushed screens) and "/payroll" (the month's run, whose slips open as pushed pay slips).
void registerStaffRoutes(AppRouter& router, AppContext& context);
