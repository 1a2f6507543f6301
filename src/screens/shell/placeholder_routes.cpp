#include "screens/shell/placeholder_routes.h"

#include "config/app_router.h"
#include "screens/shell/placeholder_screen.h"

namespace {

const QString kHome = QStringLiteral("/");

AppRouter::ScreenBuilder placeholder(const char* screenName, const char* title) {
    return PlaceholderScreen::builder(QString::fromLatin1(screenName), QString::fromLatin1(title));
}

} // namespace

void registerCataloguePlaceholders(AppRouter& router, AppContext&) {
    // The product form's label scan; it answers nothing until the AI scan arrives.
    router.addRoute(QStringLiteral("/ai-product-scan"), placeholder("AiProductScanScreen", "AI Product Scan"), kHome);
}

void registerChatPlaceholders(AppRouter& router, AppContext&) {
    router.addRoute(QStringLiteral("/chat"), placeholder("ChatScreen", "Team Chat"), kHome);
}
