#include "screens/purchasing/add_supplier_screen.h"

#include "services/purchasing/supplier_service.h"

// A supplier is edited as handed in: no stored copy is read first.
AddSupplierScreen::AddSupplierScreen(Services services, std::optional<Supplier> editing, QWidget* parent)
    : PartyFormScreen(partyFormKind<SupplierService, Supplier>(
                          PartySide::suppliers, services, nullptr, &SupplierService::findPotentialDuplicates,
                          &SupplierService::generateSupplierId, &SupplierService::saveSupplier,
                          &Supplier::supplierId, &Supplier::outstandingBalance),
                      services.vendors, services.pincode,
                      editing ? std::optional<std::any>(*editing) : std::nullopt, parent) {}
