/*
 * Sets up the shared party form for customers by handing it the CustomerService calls and Customer
 * fields to work with; a customer to edit travels in a std::any, and an empty optional means a new
 * one.
 */
#include "screens/customers/add_customer_screen.h"

#include "services/customers/customer_service.h"

AddCustomerScreen::AddCustomerScreen(Services services, std::optional<Customer> editing, QWidget* parent)
    : PartyFormScreen(partyFormKind(PartySide::customers, services, &CustomerService::getCustomer,
                                    &CustomerService::findPotentialDuplicates, &CustomerService::generateCustomerId,
                                    &CustomerService::saveCustomer, &Customer::customerId, &Customer::creditLimit),
                      services.vendors, services.pincode,
                      editing ? std::optional<std::any>(*editing) : std::nullopt, parent) {}
