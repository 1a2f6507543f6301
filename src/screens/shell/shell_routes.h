#pragma once

class AppContext;
class AppRouter;

// The shell's routes: the home screen "/" (the parent of every nested route of the other domains,
// so it is registered first), the dashboard and the update-required screen.
void registerShellRoutes(AppRouter& router, AppContext& context);
