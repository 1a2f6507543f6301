/*
 * Keeps one factory for the whole process and makes the steps from it; a later registration
 * replaces the earlier one.
 */
#include "screens/billing/billing_flows.h"


namespace {

// A function-local static is constructed on first use, so registering works even during static
// initialisation.
BillingFlowsFactory& registeredFactory() {
    static BillingFlowsFactory factory;
    return factory;
}

} // namespace

void registerBillingFlows(BillingFlowsFactory factory) { registeredFactory() = std::move(factory); }

std::unique_ptr<BillingFlows> makeBillingFlows(const BillingFlowHost& host) {
    const BillingFlowsFactory& factory = registeredFactory();
    if (!factory) {
        qWarning() << "Billing: no product or customer steps are registered; their keys do nothing";
        return nullptr;
    }
    return factory(host);
}
