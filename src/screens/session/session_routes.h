#pragma once

class AppContext;
class AppRouter;

// The session's routes: the sign-in routes (top level, the ones a signed-out terminal may open)
// and the profile, user and permission screens, nested under the home screen "/" (registered
// before them).
void registerSessionRoutes(AppRouter& router, AppContext& context);
