#include "screens/returns/sales_returns_routes.h"

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "screens/returns/create_return_screen.h"
#include "screens/returns/invoice_search_delegate.h"
#include "screens/returns/sales_return_detail_screen.h"
#include "screens/returns/sales_returns_screen.h"

void registerSalesReturnsRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    const QString list = QStringLiteral("/sales-returns");
    router.addRoute(
        list, [ctx](const RouteRequest&) -> QWidget* { return new SalesReturnsScreen(*ctx); }, QStringLiteral("/"));
    // Opened with the return to show; without one it is the list again.
    router.addRoute(
        QStringLiteral("/sales-returns/detail"),
        [ctx](const RouteRequest& r) -> QWidget* {
            if (const auto ret = r.extraAs<SalesReturn>()) return new SalesReturnDetailScreen(*ctx, *ret);
            return new SalesReturnsScreen(*ctx);
        },
        list);
    const QString entry = QStringLiteral("/sales-returns/create");
    router.addRoute(
        entry,
        [ctx](const RouteRequest& r) -> QWidget* { return new CreateReturnScreen(*ctx, r.extraAs<SalesReturnEdit>()); },
        list);
    router.addRoute(
        QStringLiteral("/sales-returns/create/invoices"),
        [ctx](const RouteRequest&) -> QWidget* { return new InvoiceSearchDelegate(ctx->billing().salesReturns()); },
        entry);
}
