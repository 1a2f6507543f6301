#include "screens/billing/billing_routes.h"

#include "screens/billing/billing_steps.h"

#include "config/app_router.h"
#include "providers/app_context.h"
#include "screens/billing/create_invoice_screen.h"
#include "screens/shell/placeholder_screen.h"

void registerBillingRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    const QString billing = QStringLiteral("/create-invoice");
    router.addRoute(
        billing,
        [ctx](const RouteRequest& r) -> QWidget* {
            CreateInvoiceScreen::Args args;
            if (const auto given = r.extraAs<CreateInvoiceScreen::Args>())
                args = *given;
            else if (const auto draft = r.extraAs<Invoice>())
                args.invoice = *draft;
            if (r.query.queryItemValue(QStringLiteral("scan")) == QStringLiteral("ai")) args.openAiScanOnStart = true;
            return new CreateInvoiceScreen(*ctx, std::move(args));
        },
        QStringLiteral("/"));
    // The AI sale scan has not arrived: it closes with no lines, so nothing is added.
    router.addRoute(
        CreateInvoiceScreen::kAiScanRoute,
        PlaceholderScreen::builder(QStringLiteral("AiScanScreen"), QStringLiteral("Scan Prescription / List (AI)")),
        billing);

    // The screen opens its product and customer steps through the seam; these are the real ones.
    installBillingFlows();
}
