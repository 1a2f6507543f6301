#pragma once

class AppContext;
class AppRouter;

// The staff screens' routes: "/attendance".
void registerStaffRoutes(AppRouter& router, AppContext& context);
