#pragma once

class AppContext;
class AppRouter;

// The staff screens' routes: "/attendance" and "/staff" (the directory, whose pages open one another
// as pushed screens).
void registerStaffRoutes(AppRouter& router, AppContext& context);
