/*
 * Adds the route "/chat", which builds a new ChatScreen when opened; the context is held by
 * pointer and must outlive the route.
 */
#include "screens/chat/chat_routes.h"

#include "config/app_router.h"
#include "screens/chat/chat_screen.h"

void registerChatRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/chat"), [ctx](const RouteRequest&) -> QWidget* { return new ChatScreen(*ctx); },
        QStringLiteral("/"));
}
