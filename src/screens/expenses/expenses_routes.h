#pragma once

class AppContext;
class AppRouter;

// "/expenses": the expense list over the screen that opened it, with a back arrow.
void registerExpensesRoutes(AppRouter& router, AppContext& context);
