/*
 * Registers the catalogue's paths with the router, each with the path of its parent and a factory
 * that makes a new screen. Screens that need nothing but the context go through addScreen(), while
 * those tied to a view right go through gatedScreen() with that right. The factories keep a
 * pointer to the context, so it must outlive their use by the router.
 */
#include "screens/catalogue/catalogue_routes.h"

#include "config/app_router.h"
#include "providers/app_context.h"
#include "screens/catalogue/inventory_loss_screen.h"
#include "screens/catalogue/low_stock_screen.h"
#include "screens/catalogue/product_detail_screen.h"
#include "screens/catalogue/product_suggestions_screen.h"
#include "screens/catalogue/products_screen.h"
#include "screens/catalogue/refill_alerts_screen.h"
#include "screens/taxonomy/vendor_taxonomy_manager_screen.h"
#include "widgets/screen_rights.h"
#include "services/session/auth_service.h"
#include "widgets/system_url_opener.h"

namespace {

// A screen made from the shop's context alone, on a route of its own.
template <class Screen>
void addScreen(AppRouter& router, AppContext* ctx, const QString& path, const QString& parent) {
    // The pointer is captured by value, because the factory runs after this call has returned.
    router.addRoute(path, [ctx](const RouteRequest&) -> QWidget* { return new Screen(*ctx); }, parent);
}

} // namespace

void registerCatalogueRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    const QString home = QStringLiteral("/");
    const QString products = QStringLiteral("/products");
    addScreen<ProductsScreen>(router, ctx, products, home);
    router.addRoute(
        kProductDetailRoute,
        [ctx](const RouteRequest&, const std::optional<Product>& product) -> QWidget* {
            if (product) return new ProductDetailScreen(*ctx, *product);
            return new ProductsScreen(*ctx);
        },
        products);
    // The path comes from the route constant in the header, so callers that open the route and
    // this registration cannot drift apart.
    addScreen<ProductSuggestionsScreen>(router, ctx, kProductSuggestionsRoute.path, home);
    router.addRoute(QStringLiteral("/low-stock"),
                    screen_rights::gatedScreen<LowStockScreen>(context, screen_rights::lowStock), home);
    router.addRoute(QStringLiteral("/inventory-loss"),
                    screen_rights::gatedScreen<InventoryLossScreen>(context, screen_rights::inventoryLoss), home);
    // This screen also needs a way to open links, so it has a factory of its own, which makes a
    // new opener for each screen.
    router.addRoute(
        QStringLiteral("/refill-alerts"),
        [ctx](const RouteRequest&) -> QWidget* {
            return new RefillAlertsScreen(*ctx, std::make_shared<SystemUrlOpener>());
        },
        home);
    router.addRoute(QStringLiteral("/vendor-taxonomy"),
                    screen_rights::gatedScreen<VendorTaxonomyManagerScreen>(context, screen_rights::taxonomy), home);
}
