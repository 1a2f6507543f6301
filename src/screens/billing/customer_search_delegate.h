#pragma once

#include <memory>

#include "models/party.h"
#include "screens/customers/customers_routes.h"
#include "widgets/record_search_page.h"

namespace billing {

class CustomerLookup;

// The customer form of a new customer; it closes with the saved Customer, or nothing.
inline const auto& kNewCustomerRoute = kAddCustomerRoute;
inline const auto& kEditCustomerRoute = ::kEditCustomerRoute;

// The billing screen's customer search page: the shop's first customers by name for an empty query,
// else those matching it; closes with the chosen Customer, or nothing. When nothing matches, its
// "Register New Customer" button opens the customer form, and the customer saved there is the
// page's choice.
class CustomerSearchDelegate : public RecordSearchPage<Customer> {
    Q_OBJECT
public:
    explicit CustomerSearchDelegate(std::shared_ptr<CustomerLookup> customers, QWidget* parent = nullptr);

    // The phone line of a customer row.
    static QString contactLine(const Customer& customer);

protected:
    void rebuild(const QString& query, quint64 generation) override;
    QVariant rowData(int index, int role) const override;

private:
    void registerNewCustomer();

    std::shared_ptr<CustomerLookup> m_customers;
};

} // namespace billing
