/*
 * Sets up the shared return list for purchase returns, giving it the service call that loads them
 * and the supplier name as the party shown.
 */
#include "screens/purchasing/purchase_returns_screen.h"

#include "providers/app_context.h"
#include "providers/purchasing_services.h"
#include "services/purchasing/purchase_return_service.h"

PurchaseReturnsScreen::PurchaseReturnsScreen(AppContext& context, QWidget* parent)
    : ReturnListScreen(context,
                       returnListKind(ReturnDirection::purchase, context.purchasing().purchaseReturns(),
                                      &PurchaseReturnService::getAllReturns, &PurchaseReturn::supplierName),
                       parent) {}
