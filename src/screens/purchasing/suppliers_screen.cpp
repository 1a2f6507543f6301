/*
 * Sets the shared party list up for suppliers by handing it the supplier service with its list,
 * search and delete methods; all other behaviour comes from PartyListScreen.
 */
#include "screens/purchasing/suppliers_screen.h"

#include "providers/app_context.h"
#include "providers/purchasing_services.h"
#include "services/purchasing/supplier_service.h"

SuppliersScreen::SuppliersScreen(AppContext& context, QWidget* parent)
    : PartyListScreen(context,
                      partyListKind(PartySide::suppliers, context.purchasing().suppliers(),
                                    &SupplierService::getAllSuppliers, &SupplierService::searchSuppliers,
                                    &SupplierService::deleteSupplier),
                      parent) {}
