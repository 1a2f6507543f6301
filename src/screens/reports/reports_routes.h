#pragma once

class AppContext;
class AppRouter;

// The sales reports' routes, under the home page: "/reports/daily-sales" (a day's sales by staff
// member and payment mode) and "/reports/user-performance" (each user's figures for a period).
void registerReportsRoutes(AppRouter& router, AppContext& context);
