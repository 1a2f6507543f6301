#pragma once

class AppContext;
class AppRouter;

// The documents domain's screens: the print engine, "/print-engine" over the settings screen, which
// its "Print Engine" card pushes.
void registerDocumentsRoutes(AppRouter& router, AppContext& context);
