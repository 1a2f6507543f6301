#pragma once

class AppContext;
class AppRouter;

// The shop's users: "/users", the access control list, under the home route. The user form has
// no route: the list pushes it.
void registerUsersRoutes(AppRouter& router, AppContext& context);
