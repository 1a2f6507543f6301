/*
 * Sets up the return detail for a sales return by handing the shared base the sales service's
 * calls, the print routine and the members to read.
 */
#include "screens/returns/sales_return_detail_screen.h"

#include "providers/billing_services.h"
#include "screens/returns/create_return_screen.h"
#include "services/billing/sales_return_service.h"

// The return is copied into the base, not moved: the header is built from it in the same call, and
// the language does not fix which argument is evaluated first.
SalesReturnDetailScreen::SalesReturnDetailScreen(AppContext& context, SalesReturn salesReturn, QWidget* parent)
    : ReturnDetailScreen(context,
                         returnDetailKind<SalesReturnEdit>(ReturnDirection::sales, context,
                                                           context.billing().salesReturns(),
                                                           &SalesReturnService::getReturnItems,
                                                           &SalesReturnService::deleteReturn,
                                                           &PdfService::printSalesReturn, &SalesReturnLineItem::rate),
                         returnDetailHeader(salesReturn, &SalesReturn::customerName), salesReturn, parent) {}
