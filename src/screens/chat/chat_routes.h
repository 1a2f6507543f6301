#pragma once

class AppContext;
class AppRouter;

// "/chat", the team chat, opened by the home screen's chat button and the dashboard's tile.
void registerChatRoutes(AppRouter& router, AppContext& context);
