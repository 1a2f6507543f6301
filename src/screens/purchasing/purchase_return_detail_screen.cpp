/*
 * Sets up the shared return detail screen for purchase returns by handing it the service calls,
 * the print method and the line rate to use.
 */
#include "screens/purchasing/purchase_return_detail_screen.h"

#include "providers/purchasing_services.h"
#include "services/purchasing/purchase_return_service.h"

// purchaseReturn is passed on without a move, since the header is read from it in the same call.
PurchaseReturnDetailScreen::PurchaseReturnDetailScreen(AppContext& context, PurchaseReturn purchaseReturn,
                                                       QWidget* parent)
    : ReturnDetailScreen(context,
                         returnDetailKind<PurchaseReturnEdit>(
                             ReturnDirection::purchase, context, context.purchasing().purchaseReturns(),
                             &PurchaseReturnService::getReturnItems, &PurchaseReturnService::deletePurchaseReturn,
                             &PdfService::printPurchaseReturn, &PurchaseReturnLineItem::costRate),
                         returnDetailHeader(purchaseReturn, &PurchaseReturn::supplierName), purchaseReturn, parent) {}
