#pragma once

#include "config/app_router.h"
#include "screens/billing/create_invoice_screen.h"

class AppContext;

inline const Route<CreateInvoiceScreen::Args, bool> kCreateInvoiceRoute{QStringLiteral("/create-invoice")};

// "/create-invoice", the billing screen: a new bill, or the draft given in its
// `CreateInvoiceScreen::Args`); "?scan=ai" opens the AI sale scan right after the screen shows.
// "/create-invoice/ai-scan" is the scan page it opens.
void registerBillingRoutes(AppRouter& router, AppContext& context);
