#pragma once

class AppContext;
class AppRouter;

// The customers' returns: the list "/sales-returns" (the settings card "Sales Returns"), a return's
// detail "/sales-returns/detail" (a SalesReturn), the entry "/sales-returns/create" (a new return, or
// the edit of a SalesReturnEdit) and its invoice lookup "/sales-returns/create/invoices" (closes with
// the chosen Invoice).
void registerSalesReturnsRoutes(AppRouter& router, AppContext& context);
