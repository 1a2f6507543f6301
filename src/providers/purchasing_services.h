#pragma once

class AppContext;
class ChallanService;
class PurchaseReturnService;
class ScannedPurchaseBooking;
class ServiceRegistry;
class SupplierService;
struct BooksSession;

// Purchasing: the supplier master, purchase returns and purchase challans, over the session's
// database and signed-in user, with the books that record what the shop owes its suppliers and the
// stock reconciler that moves the returned batches.
class PurchasingServices {
public:
    PurchasingServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    SupplierService& suppliers();
    PurchaseReturnService& purchaseReturns();
    ChallanService& challans();
    // The booking of a supplier's bill read from a photo.
    ScannedPurchaseBooking& scannedPurchases();

private:
    BooksSession session();

    ServiceRegistry& m_registry;
    AppContext& m_context;

    SupplierService* m_suppliers = nullptr;
    PurchaseReturnService* m_returns = nullptr;
    ChallanService* m_challans = nullptr;
    ScannedPurchaseBooking* m_scanned = nullptr;
};
