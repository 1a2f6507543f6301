/*
 * Sets up the shared party list for customers by handing it the service and its calls to list,
 * search and delete; the list's behaviour itself comes from PartyListScreen.
 */
#include "screens/customers/customers_screen.h"

#include "providers/app_context.h"
#include "providers/customer_services.h"
#include "services/customers/customer_service.h"

CustomersScreen::CustomersScreen(AppContext& context, QWidget* parent)
    : PartyListScreen(context,
                      partyListKind(PartySide::customers, context.customers().customers(),
                                    &CustomerService::getAllCustomers, &CustomerService::searchCustomers,
                                    &CustomerService::deleteCustomer),
                      parent) {}
