#pragma once

class AppContext;
class AppRouter;

// Registers the billing screen's product and customer steps (the cart flows) as the ones
// makeBillingFlows hands out.
void installBillingFlows();

// The billing screen's product and customer search pages, nested under "/".
void registerBillingSearchRoutes(AppRouter& router, AppContext& context);
