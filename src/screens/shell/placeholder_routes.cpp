#include "screens/shell/placeholder_routes.h"

#include "config/app_router.h"
#include "screens/shell/placeholder_screen.h"

namespace {

const QString kHome = QStringLiteral("/");

AppRouter::ScreenBuilder placeholder(const char* screenName, const char* title) {
    return PlaceholderScreen::builder(QString::fromLatin1(screenName), QString::fromLatin1(title));
}

} // namespace

void registerPurchasingPlaceholders(AppRouter& router, AppContext&) {
    // The goods receipt's bill scan; it reports nothing saved until the AI scan arrives.
    router.addRoute(QStringLiteral("/ai-purchase-scan"), placeholder("AiPurchaseScanScreen", "Scan Purchase Bill"),
                    kHome);
}

void registerSupportPlaceholders(AppRouter& router, AppContext&) {
    // Opened above the user guide by its support banner.
    router.addRoute(QStringLiteral("/support-tickets"), placeholder("SupportTicketsScreen", "Support Tickets"), kHome);
}
