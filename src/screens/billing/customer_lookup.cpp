/*
 * Adapts the customer service to the small read interface of the billing search page: both reads
 * and their limits pass straight through, so results and exceptions reach the caller unchanged.
 */
#include "screens/billing/customer_lookup.h"

#include "services/customers/customer_service.h"

namespace billing {

namespace {

class StoredCustomerLookup : public CustomerLookup {
public:
    explicit StoredCustomerLookup(CustomerService& customers) : m_customers(customers) {}

    std::vector<Customer> getAllCustomers(int limit) override { return m_customers.getAllCustomers(limit); }
    std::vector<Customer> searchCustomers(const QString& text, int limit) override {
        return m_customers.searchCustomers(text, limit);
    }

private:
    // Held by reference, so the service must outlive every lookup handed out by
    // storedCustomerLookup.
    CustomerService& m_customers;
};

} // namespace

std::shared_ptr<CustomerLookup> storedCustomerLookup(CustomerService& customers) {
    return std::make_shared<StoredCustomerLookup>(customers);
}

} // namespace billing
