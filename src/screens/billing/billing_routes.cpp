#include "screens/billing/billing_routes.h"

#include "screens/billing/billing_steps.h"

#include "config/app_router.h"
#include "providers/app_context.h"
#include "screens/billing/create_invoice_screen.h"
#include "providers/ai_services.h"
#include "providers/inventory_services.h"
#include "screens/ai/ai_scan_screen.h"

void registerBillingRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    const QString& billing = kCreateInvoiceRoute.path;
    router.addRoute(
        kCreateInvoiceRoute,
        [ctx](const RouteRequest& r, const std::optional<CreateInvoiceScreen::Args>& given) -> QWidget* {
            CreateInvoiceScreen::Args args = given.value_or(CreateInvoiceScreen::Args{});
            if (r.query.queryItemValue(QStringLiteral("scan")) == QStringLiteral("ai")) args.openAiScanOnStart = true;
            return new CreateInvoiceScreen(*ctx, std::move(args));
        },
        QStringLiteral("/"));
    // The AI sale scan closes with the lines for the cart (std::vector<AiMatchedItem>), or nothing.
    router.addRoute(
        CreateInvoiceScreen::kAiScanRoute,
        [ctx](const RouteRequest&) -> QWidget* {
            AiScanScreen::Services services{ctx->ai().scan(), ctx->inventory().products(),
                                            ctx->inventory().suggestions()};
            return new AiScanScreen(services, ImagePicker::current());
        },
        billing);

    // The screen opens its product and customer steps through the seam; these are the real ones.
    installBillingFlows();
}
