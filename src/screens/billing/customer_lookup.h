#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "models/party.h"

class CustomerService;

namespace billing {

// The customer reads billing's customer search page makes: the signed-in shop's customers that are
// not deleted, by name. Blocking; called off the GUI thread; failures are thrown.
class CustomerLookup {
public:
    virtual ~CustomerLookup() = default;
    virtual std::vector<Customer> getAllCustomers(int limit = 50) = 0;
    // Those whose name, phone, e-mail or GST number contains `text` as given.
    virtual std::vector<Customer> searchCustomers(const QString& text, int limit = 50) = 0;
};

// The shop's customers as the customer service reads them (none when nobody is signed in).
std::shared_ptr<CustomerLookup> storedCustomerLookup(CustomerService& customers);

} // namespace billing
