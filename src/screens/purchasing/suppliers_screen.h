#pragma once

#include <vector>

#include "models/party.h"
#include "screens/customers/party_list_screen.h"

class AppContext;

// "/suppliers": the shop's suppliers on the party list, 50 to a page, with their count, the active
// ones and what the shop owes them; a card and its edit button open the form, for editors only.
class SuppliersScreen : public PartyListScreen {
    Q_OBJECT
public:
    explicit SuppliersScreen(AppContext& context, QWidget* parent = nullptr);

    std::vector<Supplier> suppliers() const { return partiesAs<Supplier>(); }
    StatTile* payableTile() const { return balanceTile(); }
    void openSupplier(int index) { editParty(index); }
};
