#include "screens/shell/placeholder_routes.h"

#include "config/app_router.h"
#include "screens/shell/placeholder_screen.h"
#include "screens/shell/transaction_recording_extra.h"

namespace {

const QString kHome = QStringLiteral("/");

AppRouter::ScreenBuilder placeholder(const char* screenName, const char* title) {
    return PlaceholderScreen::builder(QString::fromLatin1(screenName), QString::fromLatin1(title));
}

} // namespace

void registerCustomersPlaceholders(AppRouter& router, AppContext&) {
    // The customer master has its own routes (registerCustomersRoutes); the money screens of the same
    // domain have not arrived.
    //
    // Without an argument it is a second home screen on top of the first. The stand-in names the
    // kind of transaction it was opened for.
    router.addRoute(
        QStringLiteral("/transaction-recording"),
        [](const RouteRequest& r) -> QWidget* {
            if (const auto extra = r.extraAs<TransactionRecordingExtra>())
                return new PlaceholderScreen(QStringLiteral("TransactionRecordingScreen"),
                                             QStringLiteral("Record Transaction: %1").arg(storedEnumName(extra->type)),
                                             r.location);
            if (r.extra.has_value())
                return new PlaceholderScreen(QStringLiteral("TransactionRecordingScreen"),
                                             QStringLiteral("Record Transaction"), r.location);
            return new PlaceholderScreen(QStringLiteral("HomeScreen"), QStringLiteral("Home"), r.location);
        },
        kHome);
    router.addRoute(QStringLiteral("/dues"), placeholder("DuesScreen", "Dues"), kHome);
}

void registerCataloguePlaceholders(AppRouter& router, AppContext&) {
    // The product form's label scan; it answers nothing until the AI scan arrives.
    router.addRoute(QStringLiteral("/ai-product-scan"), placeholder("AiProductScanScreen", "AI Product Scan"), kHome);
    router.addRoute(QStringLiteral("/vendor-taxonomy"),
                    placeholder("VendorTaxonomyManagerScreen", "Product Categories"), kHome);
}

void registerPurchasingPlaceholders(AppRouter& router, AppContext&) {
    // The goods receipt's bill scan; it reports nothing saved until the AI scan arrives.
    router.addRoute(QStringLiteral("/ai-purchase-scan"), placeholder("AiPurchaseScanScreen", "Scan Purchase Bill"),
                    kHome);
}

void registerChatPlaceholders(AppRouter& router, AppContext&) {
    router.addRoute(QStringLiteral("/chat"), placeholder("ChatScreen", "Team Chat"), kHome);
}

void registerSupportPlaceholders(AppRouter& router, AppContext&) {
    // Opened above the user guide by its support banner.
    router.addRoute(QStringLiteral("/support-tickets"), placeholder("SupportTicketsScreen", "Support Tickets"), kHome);
}
