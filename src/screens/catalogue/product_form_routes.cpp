/*
 * Ties three routes to functions that build their screens: the product form, the label scan and
 * the camera barcode page. The first two take their services from the application context inside
 * the builder, so these are looked up when a screen is built and not at registration.
 */
#include "screens/catalogue/product_form_routes.h"

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "providers/ai_services.h"
#include "screens/ai/ai_product_scan_screen.h"
#include "screens/catalogue/add_product_screen.h"
#include "widgets/device_parts.h"

void registerProductFormRoutes(AppRouter& router, AppContext& context) {
    // The builders keep a copy of this pointer after the function has returned, so the context
    // must outlive every use of these routes.
    AppContext* ctx = &context;
    const QString home = QStringLiteral("/");
    router.addRoute(
        kAddProductRoute,
        [ctx](const RouteRequest&, const std::optional<AddProductScreen::Opening>& opening) -> QWidget* {
            AddProductScreen::Services services{ctx->inventory().products(), ctx->vendors(), ctx->terminology(),
                                                ctx->inventory().taxonomy(), ctx->auth(),    ctx->database()};
            // The screen is made without a parent, so whoever runs the builder takes charge of it.
            return new AddProductScreen(services, opening.value_or(AddProductScreen::Opening{}));
        },
        home);
    // The label scan closes with the reviewed AiProductScanResult, or nothing.
    router.addRoute(
        AddProductScreen::kAiScanRoute,
        [ctx](const RouteRequest&) -> QWidget* {
            AiProductScanScreen::Services services{ctx->ai().productScan(), ctx->inventory().taxonomy()};
            return new AiProductScanScreen(services, ImagePicker::current());
        },
        home);
    router.addRoute(
        AddProductScreen::kCameraRoute,
        [](const RouteRequest&, const std::optional<QString>& title) -> QWidget* {
            return DeviceParts::get().barcodeScanner(title.value_or(QStringLiteral("Scan Barcode")));
        },
        home);
}
