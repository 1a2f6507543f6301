#pragma once

#include <vector>

#include "models/party.h"
#include "screens/customers/party_list_screen.h"

class AppContext;

// "/customers": the shop's customers on the party list, 20 to a page, with their count, the active
// ones and what they owe; a card opens the customer's detail, its buttons the form and the deletion.
class CustomersScreen : public PartyListScreen {
    Q_OBJECT
public:
    static inline const QString kDeleted = QStringLiteral("Customer deleted successfully");

    explicit CustomersScreen(AppContext& context, QWidget* parent = nullptr);

    std::vector<Customer> customers() const { return partiesAs<Customer>(); }
    StatTile* outstandingTile() const { return balanceTile(); }
    void openCustomer(int index) { openParty(index); }
    void editCustomer(int index) { editParty(index); }
};
