/*
 * Builds the sales list by pairing the sales direction with the service's page call and the member
 * that holds the customer's name.
 */
#include "screens/returns/sales_returns_screen.h"

#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "services/billing/sales_return_service.h"

SalesReturnsScreen::SalesReturnsScreen(AppContext& context, QWidget* parent)
    : ReturnListScreen(context,
                       returnListKind(ReturnDirection::sales, context.billing().salesReturns(),
                                      &SalesReturnService::getAllReturns, &SalesReturn::customerName),
                       parent) {}
