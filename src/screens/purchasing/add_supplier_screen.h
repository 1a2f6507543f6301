#pragma once

#include <optional>

#include "config/app_router.h"
#include "models/party.h"
#include "screens/customers/party_form_screen.h"
#include "utils/contact_checks.h"

class SupplierService;

// The supplier form ("/suppliers/add") on the party form: registers a new supplier, whose balance
// field is its opening balance, or edits the one handed in, whose balance is shown and cannot be
// changed. Closes with the saved Supplier.
class AddSupplierScreen : public PartyFormScreen, public ClosesWith<Supplier> {
    Q_OBJECT
public:
    enum Field { Name, Phone, Email, Gst, Balance, Address, City, Pincode, District, State, kFieldCount };
    using Services = PartyFormServices<SupplierService>;

    static inline const QString kRequired = ContactChecks::kRequired;
    static inline const QString kBadPhone = ContactChecks::kBadPhone;
    static inline const QString kBadEmail = ContactChecks::kBadEmail;
    static inline const QString kBadGst = ContactChecks::kBadGst;

    AddSupplierScreen(Services services, std::optional<Supplier> editing, QWidget* parent = nullptr);

protected:
    void closeWithSaved(const std::any& saved) override { finish(std::any_cast<const Supplier&>(saved)); }
};
