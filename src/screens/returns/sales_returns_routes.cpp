/*
 * Registers the sales returns pages: list, detail, entry and invoice lookup. Each builder first
 * asks for the returns permission and gives the denial page without it, so a path opened directly
 * meets the same check as one reached from the list. The last argument of each registration is the
 * path one step above the route.
 */
#include "screens/returns/sales_returns_routes.h"

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "screens/returns/create_return_screen.h"
#include "screens/returns/invoice_search_delegate.h"
#include "screens/returns/sales_return_detail_screen.h"
#include "screens/returns/sales_returns_screen.h"
#include "services/session/auth_service.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kReturnsKey = QStringLiteral("settings_sales_returns");

// What a user without the returns key finds on every returns route, however it was reached.
QWidget* accessDenied() {
    // Made without a parent, like the screens the builders return, so whoever receives the page
    // has to take it over.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("accessDenied"));
    auto* layout = new QVBoxLayout(page);
    // This stretch and the equal one at the end keep the texts in the vertical middle.
    layout->addStretch(1);
    auto* lock = plainLabel(QStringLiteral("🔒"), page, Role::symbol);
    layout->addWidget(lock, 0, Qt::AlignHCenter);
    auto* heading = plainLabel(QStringLiteral("Access Denied"), page, Role::title);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QStringLiteral("You do not have permission to perform this action."), page), 0,
                      Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

} // namespace

void registerSalesReturnsRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    // Asked each time a route is built, not once at registration, so a change of user or rights
    // counts from the next opening. The builders keep the context's pointer, so the context must
    // outlive them.
    const auto allowed = [ctx] { return ctx->auth().hasPermission(kReturnsKey); };
    const QString list = QStringLiteral("/sales-returns");
    router.addRoute(
        list,
        [ctx, allowed](const RouteRequest&) -> QWidget* {
            if (!allowed()) return accessDenied();
            return new SalesReturnsScreen(*ctx);
        },
        QStringLiteral("/"));
    // Opened with the return to show; without one it is the list again.
    router.addRoute(
        kSalesReturnDetailRoute,
        [ctx, allowed](const RouteRequest&, const std::optional<SalesReturn>& ret) -> QWidget* {
            if (!allowed()) return accessDenied();
            if (ret) return new SalesReturnDetailScreen(*ctx, *ret);
            return new SalesReturnsScreen(*ctx);
        },
        list);
    const QString& entry = kCreateSalesReturnRoute.path;
    router.addRoute(
        kCreateSalesReturnRoute,
        [ctx, allowed](const RouteRequest&, const std::optional<SalesReturnEdit>& editing) -> QWidget* {
            if (!allowed()) return accessDenied();
            // An empty `editing` is passed on as it is: the same screen serves a new return and an
            // edit.
            return new CreateReturnScreen(*ctx, editing);
        },
        list);
    router.addRoute(
        kSalesReturnInvoiceSearchRoute,
        [ctx, allowed](const RouteRequest&) -> QWidget* {
            if (!allowed()) return accessDenied();
            return new InvoiceSearchDelegate(ctx->billing().salesReturns());
        },
        entry);
}
