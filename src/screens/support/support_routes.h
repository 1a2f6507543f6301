#pragma once

class AppContext;
class AppRouter;

// "/support-tickets", the list the user guide's support banner opens; the thread and the new-ticket
// form are pushed from it without routes of their own.
void registerSupportRoutes(AppRouter& router, AppContext& context);
