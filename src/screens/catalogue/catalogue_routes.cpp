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
#include "widgets/system_url_opener.h"

void registerCatalogueRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    const QString home = QStringLiteral("/");
    const QString products = QStringLiteral("/products");
    router.addRoute(
        products, [ctx](const RouteRequest&) -> QWidget* { return new ProductsScreen(*ctx); }, home);
    router.addRoute(
        kProductDetailRoute,
        [ctx](const RouteRequest&, const std::optional<Product>& product) -> QWidget* {
            if (product) return new ProductDetailScreen(*ctx, *product);
            return new ProductsScreen(*ctx);
        },
        products);
    router.addRoute(
        QStringLiteral("/product-suggestions"),
        [ctx](const RouteRequest&) -> QWidget* { return new ProductSuggestionsScreen(*ctx); }, home);
    router.addRoute(
        QStringLiteral("/low-stock"), [ctx](const RouteRequest&) -> QWidget* { return new LowStockScreen(*ctx); },
        home);
    router.addRoute(
        QStringLiteral("/inventory-loss"),
        [ctx](const RouteRequest&) -> QWidget* { return new InventoryLossScreen(*ctx); }, home);
    router.addRoute(
        QStringLiteral("/refill-alerts"),
        [ctx](const RouteRequest&) -> QWidget* {
            return new RefillAlertsScreen(*ctx, std::make_shared<SystemUrlOpener>());
        },
        home);
    router.addRoute(
        QStringLiteral("/vendor-taxonomy"),
        [ctx](const RouteRequest&) -> QWidget* { return new VendorTaxonomyManagerScreen(*ctx); }, home);
}
