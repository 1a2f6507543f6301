#pragma once

#include <optional>

#include "config/app_router.h"
#include "models/party.h"
#include "screens/customers/party_form_screen.h"

class CustomerService;

// The customer form ("/customers/add", "/customers/edit") on the party form: an edit works on the
// customer as stored, read again by its id, and its credit limit may change; a new customer starts
// in the shop's location. Closes with the saved Customer as its result.
class AddCustomerScreen : public PartyFormScreen, public ClosesWith<Customer> {
    Q_OBJECT
public:
    enum Field { Name, Phone, Email, Gst, CreditLimit, Address, City, Pincode, District, State, kFieldCount };
    using Services = PartyFormServices<CustomerService>;

    static inline const QString kCreated = QStringLiteral("New customer profile created");
    static inline const QString kUpdated = QStringLiteral("Customer records updated");

    AddCustomerScreen(Services services, std::optional<Customer> editing, QWidget* parent = nullptr);

protected:
    void closeWithSaved(const std::any& saved) override { finish(std::any_cast<const Customer&>(saved)); }
};
