#pragma once

#include <memory>

class AppContext;
class BatchExpiryService;
class ProductService;
class ProductSuggestionService;
class RefillService;
class ServiceRegistry;
class StockMaintenanceService;
class StockReconciler;
class TaxonomyService;
class VendorTaxonomyProvider;
class VendorTaxonomyService;
struct BooksSession;

// The catalogue and its stock: the product catalogue and the reconciler through which documents
// from elsewhere (and the edits of returns) move batches once, over the session's database and
// signed-in user.
class InventoryServices {
public:
    InventoryServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    ProductService& products();
    StockReconciler& stockReconciler();
    BatchExpiryService& batchExpiry();
    // Names customers asked for that the catalogue lacks.
    ProductSuggestionService& suggestions();
    // The refill reminders derived from the sales lines that carry a duration.
    RefillService& refills();
    // The shop's own categories, sub-categories and product types as the product form reads them,
    // and whether the shop's selected part of the taxonomy is ready.
    TaxonomyService& taxonomy();
    // The writer of the shop's own taxonomy for the open database (made again for another one);
    // throws the not-initialized failure when none is open.
    std::shared_ptr<VendorTaxonomyService> vendorTaxonomy();
    // Whether the cloud backups the taxonomy's changes started have all finished.
    bool vendorTaxonomyBackupsDone();

    // ---- Repair job (the settings' "Recalculate Stock" and the convergence checks call it) ----
    // Batch availability re-derived from the documents, reservations cleared, product totals
    // brought in line.
    StockMaintenanceService& stockMaintenance();

    // The program is closing: the daily expiry check and the stock recalculation end before their
    // next step, made now or later.
    void stopLongJobs();

private:
    BooksSession session();
    VendorTaxonomyProvider& vendorTaxonomyProvider();

    ServiceRegistry& m_registry;
    AppContext& m_context;

    ProductService* m_products = nullptr;
    StockReconciler* m_reconciler = nullptr;
    BatchExpiryService* m_batchExpiry = nullptr;
    ProductSuggestionService* m_suggestions = nullptr;
    RefillService* m_refills = nullptr;
    StockMaintenanceService* m_stockMaintenance = nullptr;
    TaxonomyService* m_taxonomy = nullptr;
    bool m_closing = false; // under the registry's lock
    VendorTaxonomyProvider* m_vendorTaxonomy = nullptr;
};
