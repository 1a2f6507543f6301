#pragma once

#include "config/app_router.h"

class AppContext;
struct Invoice;
struct SalesReturn;
struct SalesReturnEdit;

inline const Route<SalesReturn, bool> kSalesReturnDetailRoute{QStringLiteral("/sales-returns/detail")};
inline const Route<SalesReturnEdit, bool> kCreateSalesReturnRoute{QStringLiteral("/sales-returns/create")};
inline const Route<void, Invoice> kSalesReturnInvoiceSearchRoute{QStringLiteral("/sales-returns/create/invoices")};

// The customers' returns: the list "/sales-returns" (the settings card "Sales Returns"), a return's
// detail "/sales-returns/detail" (a SalesReturn), the entry "/sales-returns/create" (a new return, or
// the edit of a SalesReturnEdit) and its invoice lookup "/sales-returns/create/invoices" (closes with
// the chosen Invoice).
void registerSalesReturnsRoutes(AppRouter& router, AppContext& context);
