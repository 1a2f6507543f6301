#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <optional>

#include "models/invoice.h"

class AppContext;
class HubReservation;
class InvoiceCreationNotifier;
class InvoiceService;
class QObject;
class SalesReturnService;
class ServiceRegistry;

// Billing: the invoice service over the session's database and signed-in user, holding the books'
// money ledger and posting rules and the catalogue's stock reconciler; and the carts of the billing
// screens.
class BillingServices {
public:
    BillingServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    InvoiceService& invoices();
    // Customers' returns against the shop's bills, with the cloud's copy of a bill not held here.
    SalesReturnService& salesReturns();

    // The LAN side registers its hub reservation while it runs (none: bills are sold on this
    // terminal's own stock check). It must outlive its registration.
    void setHubReservation(HubReservation* hub) { m_hub.store(hub); }
    // The registered hub, only while the shop's LAN key is held.
    HubReservation* hubReservation();
    // A bill being saved waits for the shop's counters to choose a hub or for its election to settle.
    bool billWaitsForHub() const;

    // Rehearses a bill on the open shop's writer and undoes it (InvoiceService::rehearseBill), so
    // that the counter's first bill after an opening finds its statements and pages warm; given up
    // at the close. Blocking.
    void rehearseFirstBill();
    // From now on a rehearsal under way gives way at its next statement, and none starts.
    void stopLongJobs() { m_closing = true; }

    // A cart for a billing screen, owned by `parent`: a new bill, or the invoice to edit.
    InvoiceCreationNotifier* makeCart(const QString& shopState, const std::optional<Invoice>& existing,
                                      QObject* parent);

private:
    ServiceRegistry& m_registry;
    AppContext& m_context;
    std::atomic<HubReservation*> m_hub{nullptr};
    std::atomic<bool> m_closing{false};
    // A rehearsal that gave way is tried again after a pause, a few times at most.
    static constexpr int kRehearsalTries = 10;
    static constexpr int kRehearsalPauseMs = 100;

    InvoiceService* m_invoices = nullptr;
    SalesReturnService* m_salesReturns = nullptr;
};
