#pragma once

class AppContext;
class AppRouter;

// "/create-invoice", the billing screen: a new bill, or the draft `Invoice` given as argument (or a
// `CreateInvoiceScreen::Args`); "?scan=ai" opens the AI sale scan right after the screen shows.
// "/create-invoice/ai-scan" is the scan page it opens.
void registerBillingRoutes(AppRouter& router, AppContext& context);
