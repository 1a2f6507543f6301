/*
 * Registers the sales list and the invoice detail with the router, each as a factory that builds a
 * new screen per call.
 */
#include "screens/invoices/invoices_routes.h"

#include "config/app_router.h"
#include "providers/app_context.h"
#include "screens/invoices/invoice_detail_screen.h"
#include "screens/invoices/invoices_screen.h"

void registerInvoicesRoutes(AppRouter& router, AppContext& context) {
    // The factories keep this pointer, so the context must outlive the router's use of them.
    AppContext* ctx = &context;
    const QString invoices = QStringLiteral("/invoices");
    router.addRoute(
        invoices, [ctx](const RouteRequest&) -> QWidget* { return new InvoicesScreen(*ctx, 0); }, QStringLiteral("/"));
    router.addRoute(
        kInvoiceDetailRoute,
        [ctx](const RouteRequest&, const std::optional<Invoice>& invoice) -> QWidget* {
            if (invoice) return new InvoiceDetailScreen(*ctx, *invoice, InvoiceDetailScreen::platformFor(*ctx));
            return new InvoicesScreen(*ctx, 0);
        },
        invoices);
}
