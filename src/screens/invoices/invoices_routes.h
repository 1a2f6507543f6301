#pragma once

class AppContext;
class AppRouter;

// "/invoices", the sales list, and "/invoices/detail", the detail of the `Invoice` given as argument
// (without one, the sales list again). Pushing the detail completes with true once the bill changed.
void registerInvoicesRoutes(AppRouter& router, AppContext& context);
