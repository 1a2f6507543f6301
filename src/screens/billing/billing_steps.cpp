/*
 * Connects the cart flows and the two search pages to the places that look them up: the step
 * factory and the router.
 */
#include "screens/billing/billing_steps.h"

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/customer_services.h"
#include "providers/inventory_services.h"
#include "screens/billing/billing_flows.h"
#include "screens/billing/cart_flows.h"
#include "screens/billing/customer_lookup.h"
#include "screens/billing/customer_search_delegate.h"
#include "screens/billing/product_search_delegate.h"

void installBillingFlows() {
    registerBillingFlows([](const BillingFlowHost& host) -> std::unique_ptr<BillingFlows> {
        return std::make_unique<billing::CartFlows>(host);
    });
}

void registerBillingSearchRoutes(AppRouter& router, AppContext& context) {
    // The route lambdas keep this pointer, so the context has to outlive the routes. Services are
    // fetched when a page opens, not at registration.
    AppContext* ctx = &context;
    router.addRoute(
        billing::kProductSearchRoute,
        [ctx](const RouteRequest&) -> QWidget* {
            return new billing::ProductSearchDelegate(ctx->inventory().products(), ctx->terminology());
        },
        QStringLiteral("/"));
    // The page is given a look-up built over the customer service, not the service itself.
    router.addRoute(
        billing::kCustomerSearchRoute,
        [ctx](const RouteRequest&) -> QWidget* {
            return new billing::CustomerSearchDelegate(billing::storedCustomerLookup(ctx->customers().customers()));
        },
        QStringLiteral("/"));
}
