#pragma once

#include "config/app_router.h"

class AppContext;
struct Invoice;

inline const Route<Invoice, bool> kInvoiceDetailRoute{QStringLiteral("/invoices/detail")};

// "/invoices", the sales list, and "/invoices/detail", the detail of the `Invoice` given as argument
// (without one, the sales list again). Pushing the detail completes with true once the bill changed.
void registerInvoicesRoutes(AppRouter& router, AppContext& context);
